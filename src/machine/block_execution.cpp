// Executing one block, in the order a Fanuc-type control does: the block
// is read into a scratch command first, then the modes of its modal groups
// are set (so that a G91 anywhere in the block counts for every word of
// it), then its one non-modal command (G04, G10, G28, G30, G52, G53, G92)
// or else the motion its axis words make, and last its M codes (calls,
// returns, the end).

#include <cmath>
#include <cstring>

#include "machine/block_steps.h"
#include "machine/conversion_causes.h"

namespace ncabs::machine {

namespace {

// An arc by I, J, K ends where it starts, and is a full circle, when the
// two points lie closer than this (millimetres): far below any increment a
// program can write, far above the rounding of the sums that reach them.
constexpr double kSamePoint = 1e-6;

// A half circle by R whose rounded end points lie a hair further apart
// than its diameter is still a half circle, up to this (millimetres).
constexpr double kRadiusSlack = 0.002;

// --- Reading --------------------------------------------------------------

// Notes what the lenient reading of the block read otherwise than ncabs.
void note_reading(Simulator& sim) {
    unsigned notes = sim.block.notes;
    if ((notes & NoteLowerCase) != 0) note_cause(sim, Cause::LowerCase);
    if ((notes & NoteBlankInWord) != 0) note_cause(sim, Cause::BlankInWord);
    if ((notes & NotePlusSign) != 0) note_cause(sim, Cause::PlusSign);
    if ((notes & NoteSemicolonWords) != 0) note_cause(sim, Cause::SemicolonWords);
}

// Whether the block read into sim.block is executed at all: a "%" line, a
// block skipped by block delete and an empty block are not; a block no
// control reads stops the run.
bool block_takes_effect(Simulator& sim) {
    Block& block = sim.block;
    note_conversion_causes(sim);
    if (block.percent) {
        // The tape's start, or its end once the program has run.
        sim.fate = BlockFate::Percent;
        if (sim.any_block) end_program(sim);
        return false;
    }
    if ((block.notes & NoteBlockDelete) != 0) {
        sim.saw_block_delete = true;
        if (sim.setup.block_delete) {
            sim.fate = BlockFate::Skipped;
            note_cause(sim, Cause::BlockDeleteSkipped);
            return false;
        }
    }
    note_reading(sim);
    if (block.unread != StopReason::None) {
        sim.fate = BlockFate::Refused;
        stop_simulation(sim, block.unread);
        return false;
    }
    sim.fate = block.count > 0 ? BlockFate::Executed : BlockFate::Blank;
    return block.count > 0;
}

// Another program's number: the main program ends before it, and a
// subprogram that reaches it has no M99. Returns whether it ended the run.
bool meets_program_number(Simulator& sim, const Command& command) {
    if (!command.has('O') || !sim.any_block) return false;
    if (sim.depth > 0) {
        stop_simulation(sim, StopReason::SubprogramWithoutReturn);
    } else {
        end_program(sim);
    }
    return true;
}

// --- Modes ----------------------------------------------------------------

void set_units(Simulator& sim, const Command& command) {
    GCode units = command.in(ModalGroup::Units);
    if (units == GCode::G20) sim.modal.units = Units::Inches;
    if (units == GCode::G21) sim.modal.units = Units::Millimetres;
}

// The mode line, the first block that holds G90, G91 or G92: there ncabs
// took the start from its G92, or from the prompts. A typed start is in the
// unit the mode line selects, and in the work coordinates in force before
// it. Returns false when the run stops for want of a start.
bool take_start(Simulator& sim, const Command& command) {
    bool g92 = command.in(ModalGroup::NonModal) == GCode::G92;
    if (sim.started || (command.in(ModalGroup::Distance) == GCode::None && !g92)) return true;
    sim.started = true;
    sim.mode_line = sim.line.number;
    if (g92) {
        if (!(command.has('X') && command.has('Y') && command.has('Z'))) note_cause(sim, Cause::G92MissingAxis);
        return true;
    }
    const StartPosition& start = sim.setup.start;
    if (!start.given) {
        if (!sim.setup.require_start) return true;  // it runs from wherever the machine stands
        stop_simulation(sim, StopReason::NeedsStart);
        return false;
    }
    double scale = unit_scale(sim.modal);
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        for (int a = 0; a < 3; ++a)
            m.g92.v[a] = m.position.v[a] - m.data.work_offset[sim.modal.work].v[a] - m.g52.v[a] - start.xyz[a] * scale;
    }
    sim.start_applied = true;
    update_origin(sim);
    return true;
}

void select_work_coordinates(Simulator& sim, const Command& command, GCode code) {
    int work = static_cast<int>(code) - static_cast<int>(GCode::G54);
    if (incremental(sim.modal)) {
        note_cause(sim, Cause::OffsetWhileIncremental);
    } else if (work != sim.modal.work && !(command.has('X') && command.has('Y') && command.has('Z'))) {
        // An axis the block does not name keeps its machine position, which
        // the new offset turns into another work position.
        note_cause(sim, Cause::OffsetMissingAxis);
    }
    sim.modal.work = work;
    update_origin(sim);
}

void set_modes(Simulator& sim, const Command& command) {
    ModalState& modal = sim.modal;
    switch (command.in(ModalGroup::Plane)) {
        case GCode::G17:
            modal.plane = Plane::XY;
            break;
        case GCode::G18:
            modal.plane = Plane::ZX;
            break;
        case GCode::G19:
            modal.plane = Plane::YZ;
            break;
        default:
            break;
    }
    GCode distance = command.in(ModalGroup::Distance);
    if (distance == GCode::G90) modal.distance = Distance::Absolute;
    if (distance == GCode::G91) modal.distance = Distance::Incremental;
    GCode level = command.in(ModalGroup::ReturnLevel);
    if (level == GCode::G98) modal.return_level = ReturnLevel::Initial;
    if (level == GCode::G99) modal.return_level = ReturnLevel::R;
    GCode work = command.in(ModalGroup::WorkCoordinates);
    if (work != GCode::None) select_work_coordinates(sim, command, work);
    GCode cycle = command.in(ModalGroup::Cycle);
    if (cycle == GCode::G80) {
        modal.cycle.code = GCode::None;
        modal.cycle.initial_level_set = false;
    } else if (cycle != GCode::None) {
        if (modal.cycle.code == GCode::None) modal.cycle.initial_level_set = false;
        modal.cycle.code = cycle;
    }
    GCode motion = command.in(ModalGroup::Motion);
    if (motion != GCode::None) {
        modal.motion = motion;
        modal.cycle.code = GCode::None;
        modal.cycle.initial_level_set = false;
    }
}

// --- Motions --------------------------------------------------------------

void move_straight(Simulator& sim, const Point target[kDataSets], MotionKind kind) {
    for (int set = 0; set < kDataSets; ++set) sim.machine[set].position = target[set];
    new_motion(sim, kind);
}

void move_arc(Simulator& sim, const Command& command, const Point target[kDataSets]) {
    PlaneAxes axes = plane_axes(sim.modal.plane);
    bool clockwise = sim.modal.motion == GCode::G02;
    bool by_radius = command.has('R');
    double radius = by_radius ? dimension(sim, command, 'R') : 0.0;
    double offset[2] = {command.has(axes.first_offset) ? dimension(sim, command, axes.first_offset) : 0.0,
                        command.has(axes.second_offset) ? dimension(sim, command, axes.second_offset) : 0.0};
    double centre[kDataSets][2];
    bool full_circle = false;
    for (int set = 0; set < kDataSets; ++set) {
        const Point& from = sim.machine[set].position;
        double s1 = from.v[axes.first], s2 = from.v[axes.second];
        double e1 = target[set].v[axes.first], e2 = target[set].v[axes.second];
        double c1 = s1 + offset[0], c2 = s2 + offset[1];
        if (by_radius) {
            double d1 = e1 - s1, d2 = e2 - s2;
            double chord = std::sqrt(d1 * d1 + d2 * d2);
            if (chord == 0.0) {
                stop_simulation(sim, StopReason::ArcWithoutCentre);
                return;
            }
            double r = std::fabs(radius);
            double half = chord / 2.0;
            double h2 = r * r - half * half;
            if (h2 < 0.0) {
                if (half - r > kRadiusSlack) {
                    stop_simulation(sim, StopReason::ArcRadiusTooShort);
                    return;
                }
                h2 = 0.0;
            }
            double h = std::sqrt(h2);
            // Left of the chord for a counter-clockwise arc of at most half
            // a turn; a negative R takes the longer arc on the other side.
            double side = (clockwise ? -1.0 : 1.0) * (radius < 0.0 ? -1.0 : 1.0);
            c1 = s1 + d1 / 2.0 - side * h * d2 / chord;
            c2 = s2 + d2 / 2.0 + side * h * d1 / chord;
        } else if (std::fabs(e1 - s1) < kSamePoint && std::fabs(e2 - s2) < kSamePoint) {
            full_circle = true;
        }
        centre[set][0] = c1;
        centre[set][1] = c2;
    }
    for (int set = 0; set < kDataSets; ++set) sim.machine[set].position = target[set];
    Motion& motion = new_motion(sim, MotionKind::Arc);
    motion.plane = sim.modal.plane;
    motion.clockwise = clockwise;
    motion.full_circle = full_circle;
    motion.by_radius = by_radius;
    motion.radius = radius;
    for (int set = 0; set < kDataSets; ++set) {
        motion.centre[set][0] = centre[set][0];
        motion.centre[set][1] = centre[set][1];
    }
}

// Whether the block calls a subprogram or a label (M98, M97).
bool calls_a_program(const Command& command) {
    for (int i = 0; i < command.m_count; ++i)
        if (command.m[i] == 98 || command.m[i] == 97) return true;
    return false;
}

void run_motion(Simulator& sim, Command& command) {
    if (sim.modal.cycle.code != GCode::None) {
        if (command.in(ModalGroup::Cycle) != GCode::None || has_axis_words(command) || command.has('R')) {
            if (calls_a_program(command)) {
                stop_simulation(sim, StopReason::CallInHoleBlock);
                return;
            }
            if (command.has('A') || command.has('B') || command.has('C')) {
                stop_simulation(sim, StopReason::RotaryAxisInCycle);
                return;
            }
            start_holes(sim, command);
        }
        return;
    }
    if (!has_axis_words(command)) return;
    read_axis_words(sim, command);
    Point target[kDataSets];
    axis_targets(sim, command, target);
    GCode motion = sim.modal.motion;
    if (motion == GCode::G02 || motion == GCode::G03) {
        move_arc(sim, command, target);
    } else {
        move_straight(sim, target, motion == GCode::G00 ? MotionKind::Rapid : MotionKind::Feed);
    }
}

// --- Non-modal commands ---------------------------------------------------

void dwell(Simulator& sim, const Command& command) {
    bool by_axis_word = !command.has('P') && (command.has('X') || command.has('U'));
    if (by_axis_word) note_cause(sim, Cause::DwellWithX);
    double seconds = 0.0;
    if (command.has('P')) {
        seconds = seconds_of(command.of('P'), true);
    } else if (by_axis_word) {
        seconds = seconds_of(command.of(command.has('X') ? 'X' : 'U'), false);
    }
    new_motion(sim, MotionKind::Dwell).seconds = seconds;
}

void reference_return(Simulator& sim, const Command& command, int which) {
    note_cause(sim, Cause::ReferenceReturn);
    if (command.axes == 0) return;  // no axis named: none moves
    Point middle[kDataSets];
    axis_targets(sim, command, middle);
    move_straight(sim, middle, MotionKind::Rapid);
    Point home[kDataSets];
    for (int set = 0; set < kDataSets; ++set) {
        home[set] = sim.machine[set].position;
        for (int a = 0; a < kAxes; ++a)
            if (command.names(a)) home[set].v[a] = sim.machine[set].data.reference[which].v[a];
    }
    move_straight(sim, home, MotionKind::Rapid);
}

void second_reference_return(Simulator& sim, const Command& command) {
    long p = 2;
    if (command.has('P') && (!whole_number(command.of('P'), p) || p < 2 || p > 4)) {
        stop_simulation(sim, StopReason::SecondReferenceBadP);
        return;
    }
    reference_return(sim, command, static_cast<int>(p) - 1);
}

void machine_move(Simulator& sim, const Command& command) {
    if (incremental(sim.modal)) {
        stop_simulation(sim, StopReason::MachineMoveIncremental);
        return;
    }
    note_cause(sim, Cause::MachineCoordinates);
    if (command.axes == 0) return;
    Point target[kDataSets];
    for (int set = 0; set < kDataSets; ++set) {
        target[set] = sim.machine[set].position;
        for (int a = 0; a < kAxes; ++a)
            if (command.names(a)) target[set].v[a] = command.axis[a];
    }
    move_straight(sim, target, MotionKind::Rapid);
}

void set_coordinates(Simulator& sim, const Command& command) {
    if (sim.moved) note_cause(sim, Cause::BodyG92);
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        for (int a = 0; a < kAxes; ++a)
            if (command.names(a))
                m.g92.v[a] = m.position.v[a] - m.data.work_offset[sim.modal.work].v[a] - m.g52.v[a] - command.axis[a];
    }
    update_origin(sim);
}

void local_offset(Simulator& sim, const Command& command) {
    for (int set = 0; set < kDataSets; ++set)
        for (int a = 0; a < kAxes; ++a)
            if (command.names(a)) sim.machine[set].g52.v[a] = command.axis[a];
    update_origin(sim);
}

void set_offset(Simulator& sim, const Command& command) {
    long l = 0, p = 0;
    if (!command.has('L') || !command.has('P') || !whole_number(command.of('L'), l) ||
        !whole_number(command.of('P'), p) || (l != 2 && l != 20) || p < 1 || p > 6) {
        stop_simulation(sim, StopReason::OffsetSettingNotFollowed);
        return;
    }
    if (command.axes != 0) note_cause(sim, Cause::OffsetTableWrite);
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        for (int a = 0; a < kAxes; ++a) {
            if (!command.names(a)) continue;
            double& offset = m.data.work_offset[p - 1].v[a];
            if (l == 2) {
                offset = incremental(sim.modal) ? offset + command.axis[a] : command.axis[a];
            } else {
                // L20: the offset that makes the point where the tool is read as the value.
                offset = m.position.v[a] - m.g52.v[a] - m.g92.v[a] - command.axis[a];
            }
        }
    }
    update_origin(sim);
}

void run_non_modal(Simulator& sim, Command& command, GCode code) {
    if (code != GCode::G04) read_axis_words(sim, command);
    switch (code) {
        case GCode::G04:
            dwell(sim, command);
            break;
        case GCode::G10:
            set_offset(sim, command);
            break;
        case GCode::G28:
            reference_return(sim, command, 0);
            break;
        case GCode::G30:
            second_reference_return(sim, command);
            break;
        case GCode::G52:
            local_offset(sim, command);
            break;
        case GCode::G53:
            machine_move(sim, command);
            break;
        case GCode::G92:
            set_coordinates(sim, command);
            break;
        default:
            break;
    }
}

// --- Program flow ---------------------------------------------------------

void call(Simulator& sim, const Command& command, long code) {
    long p = 0, repeats = 1;
    if (!command.has('P') || !whole_number(command.of('P'), p) || p < 0) {
        stop_simulation(sim, StopReason::CallWithoutNumber);
        return;
    }
    if (command.has('L')) {
        if (!whole_number(command.of('L'), repeats) || repeats < 0) {
            stop_simulation(sim, StopReason::RepeatNotWhole);
            return;
        }
    } else if (code == 98 && p > 9999) {
        // The older form: the digits before the last four count the calls.
        repeats = p / 10000;
        p %= 10000;
    }
    if (code == 98) {
        call_program(sim, p, repeats);
    } else {
        call_label(sim, p, repeats);
    }
}

void run_program_flow(Simulator& sim, const Command& command) {
    for (int i = 0; i < command.m_count && sim.state == RunState::Running; ++i) {
        long code = command.m[i];
        if (code == 2 || code == 30) {
            end_program(sim);
        } else if (code == 98 || code == 97) {
            call(sim, command, code);
        } else if (code == 99) {
            if (command.has('P')) {
                stop_simulation(sim, StopReason::ReturnToLabel);
            } else {
                return_from_program(sim);
            }
        } else if (code == 198 || code == 96) {
            stop_simulation(sim, StopReason::CallOutsideFile);
        }
    }
}

}  // namespace

// --- Steps shared with the canned cycles -----------------------------------

double dimension(Simulator& sim, const Command& command, char letter) {
    const WordNumber& n = command.of(letter);
    bool inch = sim.modal.units == Units::Inches;
    if (inch && !n.point && n.digits != 0) note_cause(sim, Cause::InchWithoutPoint);  // 0 is 0 in any increment
    // ncabs writes three decimals: a fourth digit that is not 0 is lost.
    if (n.point && n.decimals > 3 && letter != 'Q') {
        std::uint64_t beyond = 1;
        for (int i = 3; i < n.decimals; ++i) beyond *= 10;
        if (n.digits % beyond != 0) note_cause(sim, Cause::MoreThanThreeDecimals);
    }
    return number_value(n, inch ? 10000.0 : 1000.0) * unit_scale(sim.modal);
}

double seconds_of(const WordNumber& number, bool is_p) {
    if (is_p && !number.point) return static_cast<double>(number.digits) / 1000.0;
    return number_value(number, 1000.0);
}

void read_axis_words(Simulator& sim, Command& command) {
    command.axes = 0;
    if (!has_axis_words(command)) return;
    for (int a = 0; a < kAxes; ++a) {
        char letter = kAxisLetters[a];
        if (!command.has(letter)) continue;
        command.axes |= 1u << a;
        command.axis[a] = is_rotary(a) ? number_value(command.of(letter), 1000.0) : dimension(sim, command, letter);
    }
}

void axis_targets(Simulator& sim, const Command& command, Point target[kDataSets]) {
    bool incremental_words = incremental(sim.modal);
    constexpr unsigned kRotaryAxes = 1u << AxisA | 1u << AxisB | 1u << AxisC;
    if (incremental_words && (command.axes & kRotaryAxes) != 0) note_cause(sim, Cause::RotaryIncremental);
    for (int set = 0; set < kDataSets; ++set) {
        target[set] = sim.machine[set].position;
        const Point& base = incremental_words ? sim.machine[set].position : sim.origin[set];
        for (int a = 0; a < kAxes; ++a)
            if (command.names(a)) target[set].v[a] = base.v[a] + command.axis[a];
    }
}

void execute_block(Simulator& sim) {
    if (!block_takes_effect(sim)) return;
    Command& command = sim.command;
    command.reset();
    StopReason refused = read_command(sim.block, command);
    if (refused != StopReason::None) {
        sim.fate = BlockFate::Refused;
        stop_simulation(sim, refused);
        return;
    }
    if (meets_program_number(sim, command)) return;
    sim.any_block = true;

    set_units(sim, command);
    if (!take_start(sim, command)) return;
    set_modes(sim, command);

    GCode non_modal = command.in(ModalGroup::NonModal);
    if ((command.letters & kUnfollowedAxisBits) != 0 && non_modal != GCode::G04) {
        stop_simulation(sim, StopReason::UnfollowedAxis);
        return;
    }
    if (non_modal != GCode::None) {
        run_non_modal(sim, command, non_modal);
    } else {
        run_motion(sim, command);
    }
    if (sim.state == RunState::Running) run_program_flow(sim, command);
}

}  // namespace ncabs::machine
