// Planning a block: the targets of its axis words under both sets of
// machine data and from the other start, and the form it can be written
// in: absolute, in a run left in G91, or not at all without a start.

#include <cmath>
#include <cstdio>

#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

namespace {

double axis_scale(const Simulator& sim, int axis) {
    return is_rotary(axis) ? 1.0 : unit_scale(sim.modal);
}

}  // namespace

double position_of(const Simulator& sim, int set, int axis) {
    return (sim.machine[set].position.v[axis] - sim.origin[set].v[axis]) / axis_scale(sim, axis);
}

// Asked of every axis after every block: no division.
bool known(const Simulator& sim, int axis) {
    double apart = (sim.machine[0].position.v[axis] - sim.origin[0].v[axis]) -
                   (sim.machine[1].position.v[axis] - sim.origin[1].v[axis]);
    return std::fabs(apart) <= kSame * axis_scale(sim, axis);
}

bool same(double a, double b) {
    return std::fabs(a - b) <= kSame;
}

// Controls read at most nine digits before the point, and a double holds a
// position of a billion or more only to thousandths or worse: such a
// position is refused, never written approximately.
constexpr double kLargestWritten = 1.0e9;

// The block's own axes are asked: the others stand where an earlier
// block left them.
bool within_written_range(Writer& w, const Simulator& a, const double* levels, const char* level_letters,
                          int level_count) {
    char letter = 0;
    double value = 0.0;
    for (int axis = 0; axis < kAxes && letter == 0; ++axis) {
        if (!a.command.names(axis)) continue;
        double at = position_of(a, 0, axis);
        if (known(a, axis) && !(std::fabs(at) < kLargestWritten)) {
            letter = kAxisLetters[axis];
            value = at;
        }
    }
    for (int i = 0; i < level_count && letter == 0; ++i) {
        if (!(std::fabs(levels[i]) < kLargestWritten)) {
            letter = level_letters[i];
            value = levels[i];
        }
    }
    if (letter == 0) return true;
    char message[200];
    std::snprintf(message, sizeof message,
                  "%c reaches %.0f here, beyond the nine digits before the point that a control reads; it "
                  "cannot be written absolute",
                  letter, value);
    refuse(w, a, a.line.number, message);
    return false;
}

namespace {

// The form of a block with targets: absolute where every target is the
// same under both data sets and both starts; in a run where one depends on
// the machine data, a rotary axis turns the long way, or a zero increment
// depends on the start; refused where only a start would tell.
void classify(const Writer& w, const Simulator& a, Plan& plan) {
    plan.form = Form::Absolute;
    if (!incremental(a.modal)) return;
    for (int i = 0; i < plan.count; ++i) {
        const Target& t = plan.targets[i];
        char letter = kAxisLetters[t.axis];
        if (!same(t.at[0], t.at[1]) && plan.kind == BlockKind::OffsetSetting) {
            std::snprintf(plan.why, sizeof plan.why,
                          "the work offset it adds to is the control's own, which the program has not set");
            plan.form = Form::Run;
            return;
        }
        if (!same(t.at[0], t.at[1])) {
            const char* reason =
                w.unknown_why[t.axis] != nullptr ? w.unknown_why[t.axis] : "the machine's own position at the start";
            if (w.unknown_line[t.axis] > 0) {
                std::snprintf(plan.why, sizeof plan.why, "%c depends on %s at line %ld", letter, reason,
                              w.unknown_line[t.axis]);
            } else {
                std::snprintf(plan.why, sizeof plan.why, "%c depends on %s", letter, reason);
            }
            plan.form = Form::Run;
            return;
        }
        if (is_rotary(t.axis) && (std::fabs(t.at[0]) > 360.0 || std::fabs(t.increment) >= 180.0)) {
            std::snprintf(plan.why, sizeof plan.why,
                          "%c turns to %.3f degrees, which a control that rolls over at 360 would reach the short way",
                          letter, t.at[0]);
            plan.form = Form::Run;
            return;
        }
        if (t.has_other_start && !same(t.at[0], t.other_start)) {
            if (t.increment == 0.0) {
                std::snprintf(plan.why, sizeof plan.why, "%c depends on the start, which no --start gave", letter);
                plan.form = Form::Run;
                return;
            }
            std::snprintf(plan.why, sizeof plan.why,
                          "%c here depends on where the tool stands at the start; give it with --start X,Y,Z", letter);
            plan.form = Form::NeedsStart;
            return;
        }
        // Rounded, the position would be a little off, and a G92 at it
        // would carry that into every later position: a repeat of it grows.
        if (w.units_changed && !written_exactly(t.at[0], decimals_of(w, a))) {
            std::snprintf(plan.why, sizeof plan.why,
                          "%c has no exact absolute value in six decimals here, where millimetres and inches meet",
                          letter);
            plan.form = Form::Run;
            return;
        }
    }
}

Target& add_target(Plan& plan, const Simulator* b, int axis, double increment) {
    Target& t = plan.targets[plan.count++];
    t.axis = axis;
    for (double& at : t.at) at = 0.0;
    t.other_start = 0.0;
    t.has_other_start = b != nullptr;
    t.increment = increment;
    return t;
}

// Where the block's axis words take the tool.
void plan_move(const Simulator& a, const Simulator* b, Plan& plan) {
    const Command& command = a.command;
    for (int axis = 0; axis < kAxes; ++axis) {
        if (!command.names(axis)) continue;
        Target& t = add_target(plan, b, axis, incremental(a.modal) ? command.axis[axis] : 1.0);
        for (int set = 0; set < kDataSets; ++set) t.at[set] = position_of(a, set, axis);
        if (b != nullptr) t.other_start = position_of(*b, 0, axis);
    }
}

// The intermediate point of G28 or G30: the first of its two moves.
void plan_intermediate(const Writer& w, const Simulator& a, const Simulator* b, Plan& plan) {
    const Command& command = a.command;
    bool g91 = incremental(a.modal);
    for (int axis = 0; axis < kAxes; ++axis) {
        if (!command.names(axis)) continue;
        Target& t = add_target(plan, b, axis, g91 ? command.axis[axis] : 1.0);
        double scale = axis_scale(a, axis);
        for (int set = 0; set < kDataSets; ++set) {
            double from = g91 ? w.before[set].v[axis] : a.origin[set].v[axis];
            t.at[set] = (from + command.axis[axis] - a.origin[set].v[axis]) / scale;
        }
        if (b != nullptr) {
            double from = g91 ? w.before_b.v[axis] : b->origin[0].v[axis];
            t.other_start = (from + command.axis[axis] - b->origin[0].v[axis]) / scale;
        }
    }
}

// G10 L2 in G91 adds to the offset: its targets are the offset it makes.
void plan_offset(const Simulator& a, const Simulator* b, Plan& plan) {
    const Command& command = a.command;
    long l = 0, p = 0;
    if (!command.has('L') || !command.has('P') || !whole_number(command.of('L'), l) ||
        !whole_number(command.of('P'), p) || l != 2 || p < 0 || p > 6)
        return;
    if (p == 0) p = a.modal.work + 1;  // the work coordinates in force (LinuxCNC, grbl)
    for (int axis = 0; axis < kAxes; ++axis) {
        if (!command.names(axis)) continue;
        Target& t = add_target(plan, b, axis, command.axis[axis]);
        double scale = axis_scale(a, axis);
        for (int set = 0; set < kDataSets; ++set) t.at[set] = a.machine[set].data.work_offset[p - 1].v[axis] / scale;
        if (b != nullptr) t.other_start = b->machine[0].data.work_offset[p - 1].v[axis] / scale;
    }
}

// The first hole's place and levels.
void plan_cycle(const Simulator& a, const Simulator* b, Plan& plan) {
    const Command& command = a.command;
    const HoleJob& job = a.holes;
    double unit = unit_scale(a.modal);
    // The hole is placed on the plane's two axes; its levels lie across it.
    PlaneAxes axes = plane_axes(job.plane);
    const int place_axes[2] = {axes.first, axes.second};
    for (int i = 0; i < 2; ++i) {
        int axis = place_axes[i];
        if (!command.has(kAxisLetters[axis])) continue;
        Target& t = add_target(plan, b, axis, job.step[0][i]);
        for (int set = 0; set < kDataSets; ++set)
            t.at[set] = (a.machine[set].position.v[axis] + job.step[set][i] - a.origin[set].v[axis]) / unit;
        if (b != nullptr)
            t.other_start = (b->machine[0].position.v[axis] + b->holes.step[0][i] - b->origin[0].v[axis]) / unit;
    }
    int across = axes.across;
    for (int level = 0; level < 2; ++level) {
        Target& t = add_target(plan, b, across, 1.0);
        for (int set = 0; set < kDataSets; ++set)
            t.at[set] = ((level == 0 ? job.r_level[set] : job.bottom[set]) - a.origin[set].v[across]) / unit;
        if (b != nullptr)
            t.other_start = ((level == 0 ? b->holes.r_level[0] : b->holes.bottom[0]) - b->origin[0].v[across]) / unit;
    }
}

}  // namespace

void plan_block(const Writer& w, const Simulator& a, const Simulator* b, Plan& plan) {
    const Command& command = a.command;
    GCode non_modal = command.in(ModalGroup::NonModal);
    plan.kind = BlockKind::Other;
    plan.count = 0;
    if (non_modal == GCode::None) {
        bool holes = a.modal.cycle.code != GCode::None &&
                     (command.in(ModalGroup::Cycle) != GCode::None || has_axis_words(command) || command.has('R'));
        if (holes) {
            plan.kind = BlockKind::Cycle;
            plan_cycle(a, b, plan);
        } else if (has_axis_words(command)) {
            plan.kind = BlockKind::Move;
            plan_move(a, b, plan);
        }
    } else if ((non_modal == GCode::G28 || non_modal == GCode::G30) && command.axes != 0) {
        plan.kind = BlockKind::ReferenceReturn;
        plan_intermediate(w, a, b, plan);
    } else if (non_modal == GCode::G10 && command.axes != 0) {
        plan.kind = BlockKind::OffsetSetting;
        plan_offset(a, b, plan);
    }
    classify(w, a, plan);
}

}  // namespace ncabs::expand
