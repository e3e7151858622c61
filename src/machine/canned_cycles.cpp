// Canned cycles as a Fanuc-type control runs them: each hole from three
// levels (the initial level where the cycles began, the R level and the
// bottom), repeated K or L times. In G91 R counts from the initial level,
// Z from the R level, and X and Y step from hole to hole; in G90 a repeat
// drills the same place again. LinuxCNC drills along the axis across the
// plane: in G18 Y is the depth and Z and X place the hole, in G19 X is the
// depth and Y and Z place it (interp_cycles.cc, convert_cycle_zx and
// convert_cycle_yz).

#include <cmath>
#include <cstdio>

#include "machine/block_steps.h"

namespace ncabs::machine {

namespace {

bool pecks(GCode cycle) {
    return cycle == GCode::G73 || cycle == GCode::G83;
}
bool dwells(GCode cycle) {
    return cycle == GCode::G82 || cycle == GCode::G89;
}

// Takes the words the cycle keeps for its later holes: R, the depth, Q and
// P. Returns false when the run stopped.
bool keep_cycle_words(Simulator& sim, const Command& command, char depth_letter) {
    CycleState& cycle = sim.modal.cycle;
    if (command.has('R')) {
        cycle.r = command.of('R');
        cycle.have_r = true;
        cycle.r_given = true;
    }
    if (command.has(depth_letter)) {
        cycle.z = command.of(depth_letter);
        cycle.have_z = true;
        cycle.depth_given = true;
    }
    if (command.has('Q') || command.has('I')) cycle.peck_given = true;
    if (command.has('Q')) {
        cycle.peck = dimension(sim, command, 'Q');
        cycle.peck_reduce = 0.0;
        cycle.peck_least = 0.0;
    }
    if ((command.has('J') || command.has('K')) && !command.has('I') && pecks(cycle.code) && sim.rules->peck_ijk) {
        // Haas gives J and K with the I they shrink.
        stop_simulation(sim, StopReason::NotFollowed, "J or K in a peck cycle block without the I they go with");
        return false;
    }
    if (command.has('I') && pecks(cycle.code)) {
        // Haas: I first, J less each time, at least K.
        if (!sim.rules->peck_ijk || command.has('Q')) {
            stop_simulation(sim, StopReason::NotFollowed,
                            sim.rules->peck_ijk ? "I and Q in one peck cycle block, two ways of giving the pecks"
                                                : "I in a peck cycle, Haas's first peck: name it with --control haas");
            return false;
        }
        cycle.peck = dimension(sim, command, 'I');
        cycle.peck_reduce = command.has('J') ? dimension(sim, command, 'J') : 0.0;
        cycle.peck_least = command.has('K') ? dimension(sim, command, 'K') : 0.0;
        if (cycle.peck_reduce > 0.0 && !(cycle.peck_least > 0.0)) {
            stop_simulation(sim, StopReason::NotFollowed,
                            "a peck cycle with I and J and no K above 0, whose pecks end");
            return false;
        }
    }
    if (command.has('P')) {
        cycle.dwell = seconds_of(sim, command.of('P'), true);
        cycle.dwell_given = true;
    }
    // LinuxCNC keeps no word of an earlier cycle code (interp_cycles.cc,
    // convert_cycle and convert_cycle_xy).
    if (sim.rules->new_cycle_needs_words) {
        bool dwelling = cycle.code == GCode::G82 || cycle.code == GCode::G86 || cycle.code == GCode::G88 ||
                        cycle.code == GCode::G89;
        char depth[8] = "depth ";
        depth[6] = depth_letter;
        const char* missing = !cycle.r_given                           ? "R"
                              : !cycle.depth_given                     ? depth
                              : pecks(cycle.code) && !cycle.peck_given ? "peck Q"
                              : dwelling && !cycle.dwell_given         ? "dwell P"
                                                                       : nullptr;
        if (missing != nullptr) {
            char code[kGCodeTextLength];
            g_code_text(cycle.code, code);
            char text[kStopDetailLength];
            std::snprintf(text, sizeof text, "%.8s without its %s, which LinuxCNC rejects", code, missing);
            stop_simulation(sim, StopReason::NotFollowed, text);
            return false;
        }
    }
    if (!cycle.have_z) {
        stop_simulation(sim, StopReason::CycleWithoutDepth);
        return false;
    }
    // A peck of nothing never reaches the bottom; a control refuses it.
    if (pecks(cycle.code) && !(cycle.peck > 0.0)) {
        stop_simulation(sim, StopReason::PeckMissing);
        return false;
    }
    return true;
}

// The holes of the block: its K or L count, as the control reads one, 1
// without one. Returns -1 when the run stopped.
long hole_count(Simulator& sim, const Command& command) {
    const ControlRules& rules = *sim.rules;
    // Haas's K of a peck cycle given by I is its smallest peck; beside Q it
    // is read by nothing.
    bool peck_k = rules.peck_ijk && pecks(sim.modal.cycle.code) && command.has('I');
    if (command.has('K') && !rules.repeat_k && !peck_k) {
        // Haas reads K as the smallest peck of G73 and G83, LinuxCNC
        // rejects it.
        char text[kStopDetailLength];
        std::snprintf(text, sizeof text, "K in a canned cycle block, which %s does not read as a repeat count",
                      rules.name);
        stop_simulation(sim, StopReason::CycleWordNotFollowed, text);
        return -1;
    }
    char count_letter = repeat_letter(sim, command);
    if (count_letter == 0) return 1;
    long repeats = 0;
    if (!whole_number(command.of(count_letter), repeats) || repeats < 0) {
        stop_simulation(sim, StopReason::RepeatNotWhole);
        return -1;
    }
    if (repeats == 0 && !rules.zero_repeat) {
        char text[kStopDetailLength];
        std::snprintf(text, sizeof text, "%c0, which %s rejects", count_letter, rules.name);
        stop_simulation(sim, StopReason::CycleWordNotFollowed, text);
        return -1;
    }
    if (repeats > 1) note_cause(sim, count_letter == 'K' ? Cause::CycleRepeat : Cause::CycleRepeatL);
    return repeats;
}

}  // namespace

char repeat_letter(const Simulator& sim, const Command& command) {
    const ControlRules& rules = *sim.rules;
    return command.has('K') && rules.repeat_k ? 'K' : command.has('L') && rules.repeat_l ? 'L' : 0;
}

void start_holes(Simulator& sim, const Command& command) {
    CycleState& cycle = sim.modal.cycle;
    Plane plane = sim.modal.plane;
    if (plane != Plane::XY && !sim.rules->cycles_in_any_plane) {
        stop_simulation(sim, StopReason::CycleOutsideXY);
        return;
    }
    // The initial level and the depth kept from holes in another plane lie
    // along another axis.
    if (cycle.initial_level_set && cycle.plane != plane) {
        stop_simulation(sim, StopReason::NotFollowed, "a canned cycle that goes on in another plane");
        return;
    }
    PlaneAxes axes = plane_axes(plane);
    const char letters[2] = {kAxisLetters[axes.first], kAxisLetters[axes.second]};
    if (!keep_cycle_words(sim, command, kAxisLetters[axes.across])) return;
    long holes = hole_count(sim, command);
    if (holes < 0) return;
    if (would_pass_step_limit(sim, holes, sim.line.number, "the holes of this block")) return;
    bool in_g91 = incremental(sim.modal);
    if (in_g91) note_cause(sim, Cause::CycleIncremental);
    // In G91 the place steps from where the tool is, and R counts from the
    // initial level, where the tool is along the drilling axis.
    unsigned named =
        (command.has(letters[0]) ? 1u << axes.first : 0u) | (command.has(letters[1]) ? 1u << axes.second : 0u);
    if (in_g91 && reads_unknown_start(sim, named | 1u << axes.across)) return;
    if (!in_g91) sim.from_start &= ~named;

    HoleJob& job = sim.holes;
    job = HoleJob{};
    job.holes_left = holes;
    job.incremental = in_g91;
    job.plane = plane;
    job.line = sim.line.number;
    double scale = unit_scale(sim.modal);
    double per_unit = increments_per_unit(sim);
    double r = cycle.have_r ? number_value(cycle.r, per_unit) * scale : 0.0;
    double z = number_value(cycle.z, per_unit) * scale;
    const int place_axes[2] = {axes.first, axes.second};
    double place[2];
    for (int i = 0; i < 2; ++i) place[i] = command.has(letters[i]) ? dimension(sim, command, letters[i]) : 0.0;
    for (int set = 0; set < kDataSets; ++set) {
        const Point& origin = sim.origin[set];
        const Point& at = sim.machine[set].position;
        if (!cycle.initial_level_set) cycle.initial_level[set] = at.v[axes.across];
        double r_level = !cycle.have_r ? cycle.initial_level[set]
                         : in_g91      ? cycle.initial_level[set] + r
                                       : origin.v[axes.across] + r;
        job.r_level[set] = r_level;
        job.bottom[set] = in_g91 ? r_level + z : origin.v[axes.across] + z;
        for (int i = 0; i < 2; ++i) {
            int axis = place_axes[i];
            job.step[set][i] = place[i];
            job.target[set][i] = command.has(letters[i]) ? origin.v[axis] + place[i] : at.v[axis];
        }
    }
    cycle.initial_level_set = true;
    cycle.plane = plane;
    // rs274ngc rejects a bottom above R; the Fanuc-type manuals say nothing
    // of it, and the hole is made as its levels give.
    for (int set = 0; set < kDataSets && sim.rules->bottom_below_r; ++set) {
        if (job.bottom[set] <= job.r_level[set] + 1e-9) continue;
        job.holes_left = 0;
        stop_simulation(sim, StopReason::NotFollowed, "a canned cycle whose bottom lies above its R level");
        return;
    }
    // Where neither G98 nor G99 was given, LinuxCNC returns as its startup
    // code says: known only where both return to the same level.
    if (sim.rules->return_level_configured && !sim.modal.return_level_given &&
        std::fabs(job.r_level[0] - cycle.initial_level[0]) > 1e-9) {
        job.holes_left = 0;
        stop_simulation(sim, StopReason::NotFollowed,
                        "a canned cycle without G98 or G99: LinuxCNC's startup code sets its return");
    }
}

void next_hole(Simulator& sim) {
    HoleJob& job = sim.holes;
    const CycleState& cycle = sim.modal.cycle;
    PlaneAxes axes = plane_axes(job.plane);
    const int place_axes[2] = {axes.first, axes.second};
    --job.holes_left;
    for (int set = 0; set < kDataSets; ++set) {
        Point& at = sim.machine[set].position;
        for (int i = 0; i < 2; ++i) {
            int axis = place_axes[i];
            at.v[axis] = job.incremental ? at.v[axis] + job.step[set][i] : job.target[set][i];
        }
        // Back to the R level in G99; in G98 to the initial level, or to
        // the R level when the cycles began below it.
        double initial = cycle.initial_level[set];
        bool to_r = sim.modal.return_level == ReturnLevel::R || initial < job.r_level[set];
        at.v[axes.across] = to_r ? job.r_level[set] : initial;
    }
    Motion& motion = new_motion(sim, MotionKind::Hole);
    motion.line = job.line;
    motion.plane = job.plane;
    motion.cycle = cycle.code;
    motion.repeat = ++job.holes_made;
    motion.peck = pecks(cycle.code) ? cycle.peck : 0.0;
    motion.peck_reduce = pecks(cycle.code) ? cycle.peck_reduce : 0.0;
    motion.peck_least = pecks(cycle.code) ? cycle.peck_least : 0.0;
    motion.seconds = dwells(cycle.code) ? cycle.dwell : 0.0;
    for (int set = 0; set < kDataSets; ++set) {
        motion.r_level[set] = job.r_level[set];
        motion.bottom[set] = job.bottom[set];
        motion.initial_level[set] = cycle.initial_level[set];
    }
}

}  // namespace ncabs::machine
