// Executing one block, in the order a Fanuc-type control does: the block
// is read into a scratch command first, then the modes of its modal groups
// are set (so that a G91 anywhere in the block counts for every word of
// it), then its one non-modal command (G04, G10, G28, G30, G52, G53, G92)
// or else the motion its axis words make, and last its M codes (calls,
// returns, the end).

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "machine/block_steps.h"
#include "machine/conversion_causes.h"
#include "machine/m_codes.h"
#include "machine/word_use.h"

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
        if (sim.any_block) end_program(sim, ProgramEnd::Percent);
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
    if (block.unread != StopReason::None) {
        sim.fate = BlockFate::Refused;
        stop_simulation(sim, block.unread, block.detail);
        return false;
    }
    note_reading(sim);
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
        end_program(sim, ProgramEnd::ProgramNumber);
    }
    return true;
}

// --- Lathe programs ---------------------------------------------------------

// Whether the block holds what only a lathe reads, and so stopped the run:
// the tools read mill programs, and a lathe's G90 X48. Z-30. is a turning
// cycle, its X a diameter. G50 S is a lathe's spindle speed limit (on a
// mill G50 cancels scaling and takes no S); U and W without
// V or Y, are a lathe's incremental words.
bool refused_as_lathe_program(Simulator& sim, const Command& command) {
    const char* sign = nullptr;
    if (command.in(ModalGroup::Scaling) == GCode::G50 && command.has('S')) {
        sign = "a lathe program: G50 S limits a lathe's spindle speed; the tools read mills";
    } else if ((command.has('U') || command.has('W')) && !command.has('V') && !command.has('Y') &&
               command.in(ModalGroup::NonModal) != GCode::G04) {
        sign = "a lathe program: U and W, a lathe's incremental X and Z; the tools read mills";
    }
    if (sign == nullptr) return false;
    stop_simulation(sim, StopReason::NotFollowed, sign);
    return true;
}

// --- M codes --------------------------------------------------------------

void note_assumed_m_code(Simulator& sim, long code) {
    for (int i = 0; i < sim.assumed_m_count; ++i) {
        if (sim.assumed_m[i].code != code) continue;
        ++sim.assumed_m[i].count;
        return;
    }
    if (sim.assumed_m_count == kAssumedMCodes) {
        sim.assumed_m_more = true;
        return;
    }
    sim.assumed_m[sim.assumed_m_count++] = {code, sim.line.number, 1};
}

// Reads each M code of the block by the table of its control (m_codes.h):
// a builder's code is noted, one the control rejects or that changes the
// flow by machine data stops the run. Returns false where it stopped.
bool read_m_codes(Simulator& sim, const Command& command) {
    for (int i = 0; i < command.m_count; ++i) {
        long code = command.m[i];
        MCodeReading reading = m_code_reading(code, sim.readers);
        char text[2 * kStopDetailLength];
        if (!sim.setup.control_named) {
            // Without --control the rules are Fanuc's: a code only LinuxCNC or
            // grbl reads is a builder's, but one that changes the flow there
            // (M70 to M73) asks for the control.
            MCodeReading fanuc = m_code_reading(code, kFanuc | kHaas);
            if (fanuc.what == MClass::Builder && reading.what == MClass::Flow) {
                std::snprintf(text, sizeof text, "M%ld (%s), LinuxCNC's: name the control with --control", code,
                              reading.name);
                stop_simulation(sim, StopReason::NotFollowed, text);
                return false;
            }
            reading = fanuc;
        }
        switch (reading.what) {
            case MClass::Flow:
            case MClass::NoPath:
                break;
            case MClass::Builder:
                note_assumed_m_code(sim, code);
                break;
            case MClass::Refused:
                // A call from outside the file is named by the program flow.
                if (code == 198) break;
                std::snprintf(text, sizeof text, "M%ld (%s), which the simulation does not follow", code, reading.name);
                stop_simulation(sim, StopReason::NotFollowed, text);
                return false;
            case MClass::Unknown: {
                // Another control's code is named by what it does there.
                MCodeReading elsewhere = m_code_reading(code, kAllControls & ~sim.readers);
                if (elsewhere.what != MClass::Builder && elsewhere.what != MClass::Unknown) {
                    std::snprintf(text, sizeof text, "M%ld (%s)", code, elsewhere.name);
                    stop_simulation(sim, StopReason::CodeOfAnotherControl, text);
                    return false;
                }
                std::snprintf(text, sizeof text, "M%ld, which %s rejects (\"%s\")", code, sim.rules->name,
                              reading.name);
                stop_simulation(sim, StopReason::NotFollowed, text);
                return false;
            }
        }
    }
    return true;
}

// --- Modes ----------------------------------------------------------------

// LinuxCNC's M70 to M73, which rs274ngc runs with the M codes of the
// spindle's group, before the block's G codes: M70 saves the modes at
// this call level, M73 too and marks them for restoring at its return, M71
// forgets them, M72 restores them ("Cannot restore context from invalid
// stack frame - missing M70/M73?" where none are saved). Returns false
// where the run stopped.
// Counts the blocks that set a mode rs274ngc's restore_settings sets again
// and the simulation does not keep: length and radius compensation, the
// feed mode, the spindle mode, the path mode, the spindle, the coolant, the
// overrides. A restore after one of them is refused: the expansion could
// not write it.
void note_unkept_modes(Simulator& sim, const Command& command) {
    if (!sim.rules->saves_modes) return;
    bool unkept =
        command.in(ModalGroup::LengthComp) != GCode::None || command.in(ModalGroup::RadiusComp) != GCode::None ||
        command.in(ModalGroup::FeedMode) != GCode::None || command.in(ModalGroup::SpindleMode) != GCode::None ||
        command.in(ModalGroup::PathMode) != GCode::None || command.has('S');
    for (int i = 0; i < command.m_count; ++i) {
        long code = command.m[i];
        unkept = unkept || (code >= 3 && code <= 5) || (code >= 7 && code <= 9) || (code >= 48 && code <= 53);
    }
    if (unkept) ++sim.unkept_mode_changes;
}

bool save_or_restore_modes(Simulator& sim, const Command& command) {
    if (!sim.rules->saves_modes) return true;
    SavedModes& saved = sim.saved_modes[sim.depth];
    for (int i = 0; i < command.m_count; ++i) {
        long code = command.m[i];
        if (code == 70 || code == 73) {
            saved.valid = true;
            saved.modal = sim.modal;
            saved.unkept_mode_changes = sim.unkept_mode_changes;
            // At the top level M73 saves, with nothing to return to.
            saved.restore_on_return = code == 73 && sim.depth > 0;
        } else if (code == 71) {
            saved.valid = false;
        } else if (code == 72) {
            // rs274ngc restores the modes by running blocks of its own, and
            // the words of the block that holds M72 are lost in it (rs274
            // of LinuxCNC 2.9 moves nothing for M72 X2).
            for (int k = 0; k < sim.block.count; ++k) {
                if (sim.block.words[k].letter == 'N' || (sim.block.words[k].letter == 'M' && command.m_count == 1))
                    continue;
                stop_simulation(sim, StopReason::NotFollowed,
                                "M72 with other words, which LinuxCNC then loses: give M72 a line of its own");
                return false;
            }
            if (!saved.valid) {
                stop_simulation(sim, StopReason::NotFollowed,
                                "M72 with no modes saved by M70 or M73 at its call level");
                return false;
            }
            if (!restore_modes(sim, saved)) return false;
            sim.restored_before_words = true;
        }
    }
    return true;
}

void set_units(Simulator& sim, const Command& command) {
    GCode code = command.in(ModalGroup::Units);
    if (code == GCode::None) return;
    Units units = code == GCode::G20 ? Units::Inches : Units::Millimetres;
    // ncabs adds increments as numbers, whatever their unit.
    if (units != sim.modal.units && sim.ncabs_started && sim.moved) note_cause(sim, Cause::UnitSwitch);
    sim.modal.units = units;
}

// The mode line, the first block that holds G90, G91 or G92: where ncabs
// takes its start, from its G92 or from the prompts. The reports read it;
// the control knows nothing of it.
void note_mode_line(Simulator& sim, const Command& command) {
    if (sim.mode_line != 0) return;
    bool g92 = command.in(ModalGroup::NonModal) == GCode::G92;
    if (command.in(ModalGroup::Distance) == GCode::None && !g92) return;
    sim.mode_line = sim.line.number;
    sim.mode_line_g92 = g92;
    if (g92 && !(command.has('X') && command.has('Y') && command.has('Z'))) note_cause(sim, Cause::G92MissingAxis);
}

// Whether the block is a canned cycle block that drills no hole (K0, L0):
// it keeps the cycle's data, and the Z where it stands as the initial
// level, but moves nothing.
bool drills_nothing(const Simulator& sim, const Command& command) {
    if (!is_cycle(command.in(ModalGroup::Cycle)) && sim.modal.cycle.code == GCode::None) return false;
    char letter = repeat_letter(sim, command);
    long repeats = -1;
    return letter != 0 && whole_number(command.of(letter), repeats) && repeats == 0;
}

// Whether the block moves the tool (or dwells: a motion too) or reads
// where it stands. A cycle block that drills nothing reads only the Z
// where the tool stands, which is the start's until a block moves it: the
// start is taken later, and that Z with it.
bool reads_position(const Simulator& sim, const Command& command, GCode non_modal) {
    switch (non_modal) {
        case GCode::G04:
        case GCode::G28:
        case GCode::G30:
        case GCode::G53:
        case GCode::G92:
            return true;
        case GCode::G10: {
            long l = 0;
            return command.has('L') && whole_number(command.of('L'), l) && l == 20;
        }
        case GCode::None:
            break;
        default:
            return false;  // a local offset, an offset setting
    }
    if (drills_nothing(sim, command)) return false;
    if (has_axis_words(command) || is_cycle(command.in(ModalGroup::Cycle))) return true;
    return sim.modal.cycle.code != GCode::None && command.has('R');  // a hole where the tool is
}

// The start: where the tool stands when the program begins. Nothing has
// moved it before the first block that moves the tool or reads where it
// stands, so it is put there then, and the Start event given out. Its
// numbers are read in the unit that block selects, and in the work
// coordinates in force before it: the operator reads it off the control's
// display before the program selects others.
void take_start(Simulator& sim, const Command& command, GCode non_modal) {
    sim.start_taken = true;
    sim.start_line = sim.line.number;
    const StartPosition& start = sim.setup.start;
    if (!start.given) {
        sim.from_start = 1u << AxisX | 1u << AxisY | 1u << AxisZ;
        give_start(sim);
        return;
    }
    double scale = unit_scale(sim.modal);
    for (int set = 0; set < kDataSets; ++set)
        for (int a = 0; a < 3; ++a) sim.machine[set].position.v[a] = sim.origin[set].v[a] + start.xyz[a] * scale;
    // A cycle block that drilled nothing before took the level where the
    // tool stood, which was the start's.
    if (sim.modal.cycle.initial_level_set) {
        int across = plane_axes(sim.modal.cycle.plane).across;
        for (int set = 0; set < kDataSets; ++set)
            sim.modal.cycle.initial_level[set] = sim.machine[set].position.v[across];
    }
    // A G92 that names X, Y and Z sets the position whatever the start.
    bool g92_sets_all = non_modal == GCode::G92 && command.has('X') && command.has('Y') && command.has('Z');
    sim.start_applied = !g92_sets_all;
    give_start(sim);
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
    if (level != GCode::None) modal.return_level_given = true;
    GCode work = command.in(ModalGroup::WorkCoordinates);
    if (work != GCode::None) select_work_coordinates(sim, command, work);
    GCode cycle = command.in(ModalGroup::Cycle);
    if (cycle == GCode::G80) {
        modal.motion_ended = sim.rules->g80_ends_motion;
        modal.cycle.code = GCode::None;
        modal.cycle.initial_level_set = false;
    } else if (cycle != GCode::None) {
        if (modal.cycle.code == GCode::None) modal.cycle.initial_level_set = false;
        if (modal.cycle.code != cycle) {
            modal.cycle.r_given = false;
            modal.cycle.depth_given = false;
            modal.cycle.peck_given = false;
            modal.cycle.dwell_given = false;
        }
        modal.cycle.code = cycle;
    }
    GCode motion = command.in(ModalGroup::Motion);
    if (motion != GCode::None || is_cycle(cycle)) modal.motion_ended = false;
    if (motion != GCode::None) {
        modal.motion = motion;
        modal.cycle.code = GCode::None;
        modal.cycle.initial_level_set = false;
    }
}

// Counts the dimension words with digits and no point, once for each line
// of the file however often a call runs it: the controls read them in
// different units.
void count_words_without_point(Simulator& sim, const Command& command) {
    if (sim.line.number <= sim.furthest_line) return;
    sim.furthest_line = sim.line.number;
    for (int i = 0; i < sim.block.count; ++i) {
        const Word& word = sim.block.words[i];
        if (word.number.point || word.number.digits == 0) continue;  // 0 is 0 in any unit
        if (!is_dimension_word(sim, command, word.letter)) continue;
        if (sim.words_without_point++ == 0) sim.first_without_point = sim.line.number;
    }
}

// --- Motions --------------------------------------------------------------

void move_straight(Simulator& sim, const Point target[kDataSets], MotionKind kind) {
    for (int set = 0; set < kDataSets; ++set) sim.machine[set].position = target[set];
    new_motion(sim, kind);
}

// LinuxCNC's polar coordinates in G17 (find_ends, interp_find.cc): in G90
// @ is the distance from the program's zero and ^ the angle in degrees,
// either taken from where the tool stands where it is not given; in G91
// each adds to the tool's own distance and angle. Sets X and Y of target,
// and names them in the command for the writer. Returns false where the
// run stopped, with rs274ngc's reason.
bool polar_target(Simulator& sim, Command& command, Point target[kDataSets]) {
    const char* refusal = nullptr;
    if (sim.modal.plane != Plane::XY) refusal = "Cannot use polar coordinate except in G17 plane";
    if (command.has('X') || command.has('Y')) refusal = "Cannot specify X or Y words with polar coordinate";
    bool g91 = incremental(sim.modal);
    double scale = unit_scale(sim.modal);
    // Where the words take the distance or the angle from where the tool
    // stands, that place must be one under both sets of machine data.
    if (g91 || !command.has('@') || !command.has('^')) {
        for (int a = AxisX; a <= AxisY; ++a) {
            double first = sim.machine[0].position.v[a] - sim.origin[0].v[a];
            double second = sim.machine[1].position.v[a] - sim.origin[1].v[a];
            if (std::fabs(first - second) > 1e-9)
                refusal = "polar words from where the tool stands, which depends on the machine data here";
        }
    }
    double radius_word = command.has('@') ? number_value(command.of('@'), increments_per_unit(sim)) : 0.0;
    constexpr double kPi = 3.14159265358979323846;
    double angle_word = command.has('^') ? number_value(command.of('^'), 1.0) * kPi / 180.0 : 0.0;
    for (int set = 0; set < kDataSets && refusal == nullptr; ++set) {
        const Point& origin = sim.origin[set];
        double x = (sim.machine[set].position.v[AxisX] - origin.v[AxisX]) / scale;
        double y = (sim.machine[set].position.v[AxisY] - origin.v[AxisY]) / scale;
        // At the zero, a hair away by the rounding of sums, no angle is there.
        bool at_zero = std::fabs(x) < 1e-9 && std::fabs(y) < 1e-9;
        double radius = std::hypot(y, x), angle = std::atan2(y, x);
        if (g91) {
            if (at_zero) refusal = "G91 motion with polar coordinates is indeterminate when at the origin";
            radius += radius_word;
            angle += angle_word;
        } else {
            if (!command.has('^') && at_zero) refusal = "Must specify angle in polar coordinate if at the origin";
            if (command.has('@')) radius = radius_word;
            if (command.has('^')) angle = angle_word;
        }
        target[set].v[AxisX] = origin.v[AxisX] + radius * std::cos(angle) * scale;
        target[set].v[AxisY] = origin.v[AxisY] + radius * std::sin(angle) * scale;
        for (int a = AxisX; a <= AxisY; ++a)
            command.axis[a] = g91 ? target[set].v[a] - sim.machine[set].position.v[a] : target[set].v[a] - origin.v[a];
    }
    if (refusal != nullptr) {
        stop_simulation(sim, StopReason::NotFollowed, refusal);
        return false;
    }
    command.axes |= 1u << AxisX | 1u << AxisY;
    if (!g91 && command.has('@') && command.has('^')) sim.from_start &= ~(1u << AxisX | 1u << AxisY);
    return true;
}

// Whether an arc by I, J, K ends on its circle as nearly as the control
// asks: the radii from the centre to its start and to its end may differ
// only so much. Stops the run where they differ more.
bool end_on_circle(Simulator& sim, double start1, double start2, double end1, double end2) {
    double at_start = std::hypot(start1, start2);
    double at_end = std::hypot(end1, end2);
    double difference = std::fabs(at_end - at_start);
    bool inches = sim.modal.units == Units::Inches;
    if (accepts_arc_radii(*sim.rules, difference, std::fmax(at_start, at_end), inches)) return true;
    double unit = unit_scale(sim.modal);
    char text[kStopDetailLength];
    std::snprintf(text, sizeof text,
                  inches ? "radius %.4f at its start, %.4f at its end, more than %s accepts"
                         : "radius %.3f at its start, %.3f at its end, more than %s accepts",
                  at_start / unit, at_end / unit, sim.rules->name);
    stop_simulation(sim, StopReason::ArcEndOffCircle, text);
    return false;
}

// Whether a code of the block other than its arc reads its P: a call or a
// return, G64's tolerance, a look-ahead mode's switch.
bool p_read_beside_arc(const Command& command) {
    for (int i = 0; i < command.m_count; ++i)
        if (command.m[i] == 97 || command.m[i] == 98 || command.m[i] == 99) return true;
    return command.in(ModalGroup::PathMode) == GCode::G64 || command.in(ModalGroup::Preview) != GCode::None;
}

// The whole turns an arc makes before its own sweep: LinuxCNC's P on G2
// and G3 counts its turns, 1 or more (rs274ngc, interp_check.cc); the
// other controls read no P there. Returns -1 where the run stopped.
long extra_turns_of(Simulator& sim, const Command& command) {
    if (!command.has('P')) return 0;
    if (p_read_beside_arc(command)) {
        // rs274ngc reads P as the arc's turns whatever else reads it.
        stop_simulation(sim, StopReason::NotFollowed, "P on G02 or G03 that another code of this block reads too");
        return -1;
    }
    if (!sim.rules->arc_turns || sim.readers != control_bit(sim.setup.control)) {
        stop_simulation(sim, StopReason::NotFollowed,
                        sim.setup.control_named ? "P on G02 or G03, which no code of this block reads"
                                                : "P on G02 or G03, an arc's turns under --control linuxcnc alone");
        return -1;
    }
    double p = number_value(command.of('P'), 1.0);
    double turns = std::round(p);
    if (std::fabs(turns - p) > 0.001 || turns < 1.0 || turns > 1e6) {
        char text[2 * kStopDetailLength];
        std::snprintf(text, sizeof text, "P%g on G02 or G03: LinuxCNC's turns are a whole number from 1", p);
        stop_simulation(sim, StopReason::NotFollowed, text);
        return -1;
    }
    return static_cast<long>(turns) - 1;
}

void move_arc(Simulator& sim, const Command& command, const Point target[kDataSets]) {
    long extra_turns = extra_turns_of(sim, command);
    if (extra_turns < 0) return;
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
        } else if (set == 0 && !end_on_circle(sim, s1 - c1, s2 - c2, e1 - c1, e2 - c2)) {
            return;
        }
        centre[set][0] = c1;
        centre[set][1] = c2;
    }
    for (int set = 0; set < kDataSets; ++set) sim.machine[set].position = target[set];
    Motion& motion = new_motion(sim, MotionKind::Arc);
    motion.plane = sim.modal.plane;
    motion.clockwise = clockwise;
    motion.full_circle = full_circle;
    motion.extra_turns = extra_turns;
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
    if (sim.modal.motion_ended) {
        stop_simulation(sim, StopReason::NotFollowed,
                        "axis words with no motion in force after G80, which the control rejects");
        return;
    }
    read_axis_words(sim, command);
    bool polar = (command.letters & kPolarBits) != 0;
    constexpr unsigned kPlaneXY = 1u << AxisX | 1u << AxisY;
    // LinuxCNC's polar words read where the tool stands, but for @ and ^
    // both in G90.
    bool polar_reads = polar && (incremental(sim.modal) || !command.has('@') || !command.has('^'));
    if ((incremental(sim.modal) || polar_reads) && reads_unknown_start(sim, command.axes | (polar ? kPlaneXY : 0u)))
        return;
    if (!incremental(sim.modal)) sim.from_start &= ~command.axes;
    Point target[kDataSets];
    axis_targets(sim, command, target);
    if (polar && !polar_target(sim, command, target)) return;
    GCode motion = sim.modal.motion;
    if (motion == GCode::G02 || motion == GCode::G03) {
        move_arc(sim, command, target);
    } else {
        move_straight(sim, target, motion == GCode::G00 ? MotionKind::Rapid : MotionKind::Feed);
    }
}

// --- Non-modal commands ---------------------------------------------------

// An axis word beside a code that moves nothing: LinuxCNC and grbl move by
// it in the motion mode in force once the code has run (rs274ngc's
// enhance_block, which rejects it only where no motion mode is in force;
// grbl's gc_execute_line, where axis words take the motion mode), and Fanuc
// and Haas read no such word. Stops the run, naming the word and the code;
// returns false where the block holds none.
bool refuse_axis_word_beside(Simulator& sim, const Command& command, const char* code, bool x_is_time) {
    for (char letter : {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'}) {
        if (!command.has(letter) || (x_is_time && (letter == 'X' || letter == 'U'))) continue;
        bool fanuc_reading = (sim.readers & (kFanuc | kHaas)) != 0;
        const char* why = fanuc_reading                    ? "no code of this block reads"
                          : (sim.readers & kLinuxCnc) != 0 ? "LinuxCNC takes for a move after it"
                                                           : "grbl takes for a move after it";
        char text[kStopDetailLength];
        std::snprintf(text, sizeof text, "%c beside %s, which %s", letter, code, why);
        stop_simulation(sim, StopReason::NotFollowed, text);
        return true;
    }
    return false;
}

void dwell(Simulator& sim, const Command& command) {
    // Fanuc and Haas dwell by P or by X (U on a lathe); LinuxCNC and grbl by
    // P alone.
    bool fanuc_reading = (sim.readers & (kFanuc | kHaas)) != 0;
    if (refuse_axis_word_beside(sim, command, "G04", fanuc_reading)) return;
    if (command.has('P') && (command.has('X') || command.has('U'))) {
        stop_simulation(sim, StopReason::NotFollowed, "G04 with both P and X, two times of one dwell");
        return;
    }
    // Found by fuzz_expand: X and U, which the time was taken from X of.
    if (command.has('X') && command.has('U')) {
        stop_simulation(sim, StopReason::NotFollowed, "G04 with both X and U, two times of one dwell");
        return;
    }
    bool by_axis_word = !command.has('P') && (command.has('X') || command.has('U'));
    if (by_axis_word) note_cause(sim, Cause::DwellWithX);
    double seconds = 0.0;
    if (command.has('P')) {
        seconds = seconds_of(sim, command.of('P'), true);
    } else if (by_axis_word) {
        seconds = seconds_of(sim, command.of(command.has('X') ? 'X' : 'U'), false);
    }
    new_motion(sim, MotionKind::Dwell).seconds = seconds;
}

void reference_return(Simulator& sim, const Command& command, int which) {
    note_cause(sim, Cause::ReferenceReturn);
    if (command.axes == 0) return;  // no axis named: none moves
    Point middle[kDataSets];
    axis_targets(sim, command, middle);
    move_straight(sim, middle, MotionKind::Rapid);
    sim.from_start &= ~command.axes;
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
    // Haas and grbl read G53's words as machine positions whatever the
    // distance mode; LinuxCNC refuses G53 in G91.
    if (incremental(sim.modal) && sim.rules->g53_in_g91 == MachineMoveInG91::Refused) {
        if (sim.setup.control_named) {
            stop_simulation(sim, StopReason::MachineMoveIncremental);
        } else {
            stop_simulation(sim, StopReason::NotFollowed, "G53 in G91, machine positions under --control haas or grbl");
        }
        return;
    }
    note_cause(sim, Cause::MachineCoordinates);
    if (command.axes == 0) return;
    sim.from_start &= ~command.axes;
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
    sim.from_start &= ~command.axes;
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        for (int a = 0; a < kAxes; ++a)
            if (command.names(a))
                m.g92.v[a] = m.position.v[a] - m.data.work_offset[sim.modal.work].v[a] - m.g52.v[a] - command.axis[a];
        m.g92_saved = m.g92;
    }
    sim.modal.g92_applied = true;
    sim.g92_parameters_set = true;
    update_origin(sim);
}

void local_offset(Simulator& sim, const Command& command) {
    bool in_g92 = sim.rules->g52_in_g92_offset;
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        for (int a = 0; a < kAxes; ++a) {
            if (!command.names(a)) continue;
            // LinuxCNC keeps the local offset in the G92 offset.
            (in_g92 ? m.g92 : m.g52).v[a] = command.axis[a];
        }
        if (in_g92) m.g92_saved = m.g92;
    }
    if (in_g92) {
        // LinuxCNC sets every axis's parameter, the named ones to their words.
        sim.modal.g92_applied = true;
        sim.g92_parameters_set = true;
    }
    update_origin(sim);
}

void set_offset(Simulator& sim, const Command& command) {
    long l = 0, p = 0;
    if (!command.has('L') || !command.has('P') || !whole_number(command.of('L'), l) ||
        !whole_number(command.of('P'), p) || (l != 2 && l != 20) || p < 0 || p > 6) {
        stop_simulation(sim, StopReason::OffsetSettingNotFollowed);
        return;
    }
    if (command.has('R')) {
        // LinuxCNC's G10 L2 R rotates the coordinates, which is not followed.
        stop_simulation(sim, StopReason::NotFollowed, "R on G10, a rotation of the work coordinates");
        return;
    }
    bool fanuc_haas = (sim.readers & (kFanuc | kHaas)) != 0;
    bool linuxcnc_grbl = (sim.readers & (kLinuxCnc | kGrbl)) != 0;
    if (l == 20 && fanuc_haas) {
        // Fanuc's G10 L20 writes the additional work coordinates (G54.1
        // Pn), Haas's its G110 to G129, which are refused where selected;
        // LinuxCNC and grbl read it as an offset set from where the tool is.
        if (!linuxcnc_grbl) return;
        stop_simulation(sim, StopReason::NotFollowed,
                        "G10 L20, other offsets on Fanuc and Haas: name the control with --control");
        return;
    }
    if (p == 0) {
        // LinuxCNC and grbl: the work coordinates in force; Fanuc and Haas:
        // the external offset, which shifts them all.
        if (fanuc_haas) {
            stop_simulation(sim, StopReason::NotFollowed, "G10 L2 P0, the external work offset, which is not followed");
            return;
        }
        p = sim.modal.work + 1;
    }
    if (command.axes != 0) note_cause(sim, Cause::OffsetTableWrite);
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        for (int a = 0; a < kAxes; ++a) {
            if (!command.names(a)) continue;
            double& offset = m.data.work_offset[p - 1].v[a];
            if (l == 2) {
                // Fanuc and Haas add in G91; LinuxCNC and grbl set.
                bool adds = incremental(sim.modal) && sim.rules->offset_adds_in_g91;
                offset = adds ? offset + command.axis[a] : command.axis[a];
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
        case GCode::G92_1:
        case GCode::G92_2:
        case GCode::G92_3:
            // Fanuc's G92.1 is another code: without --control the numbers
            // around it would be read as Fanuc's.
            if (!sim.setup.control_named) {
                char text[kStopDetailLength];
                std::snprintf(text, sizeof text, "G92.%d, LinuxCNC's or grbl's: name the control with --control",
                              code == GCode::G92_1   ? 1
                              : code == GCode::G92_2 ? 2
                                                     : 3);
                stop_simulation(sim, StopReason::NotFollowed, text);
                break;
            }
            if (refuse_axis_word_beside(sim, command,
                                        code == GCode::G92_1   ? "G92.1"
                                        : code == GCode::G92_2 ? "G92.2"
                                                               : "G92.3",
                                        false))
                break;
            set_g92_offsets(sim, code);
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
    } else if (code == 98 && p > 9999 && sim.rules->packed_call_count) {
        // Fanuc's form: the digits before the last four count the calls.
        repeats = p / 10000;
        p %= 10000;
    }
    if (code == 98) {
        call_program(sim, p, repeats);
    } else {
        call_label(sim, p, repeats);
    }
}

// Whether the control reads the program flow code: M97 is Haas's, and grbl
// reads no call. Stops the run where it does not.
bool reads_flow_code(Simulator& sim, long code) {
    const ControlRules& rules = *sim.rules;
    bool read = code == 97 ? rules.label_calls : rules.subprograms;
    if (read) return true;
    char text[kStopDetailLength];
    std::snprintf(text, sizeof text,
                  code == 97   ? "M97 (local subprogram call)"
                  : code == 98 ? "M98 (subprogram call)"
                               : "M99 (subprogram return)");
    stop_simulation(sim, StopReason::CodeOfAnotherControl, text);
    return false;
}

void run_program_flow(Simulator& sim, const Command& command) {
    for (int i = 0; i < command.m_count && sim.state == RunState::Running; ++i) {
        long code = command.m[i];
        if ((code == 97 || code == 98 || code == 99) && !reads_flow_code(sim, code)) return;
        if (code == 2 || code == 30) {
            end_program(sim, ProgramEnd::EndCode);
        } else if (code == 98 || code == 97) {
            call(sim, command, code);
        } else if (code == 99) {
            if (command.has('P')) {
                long label = 0;
                char text[kStopDetailLength];
                bool fanuc_reading = !sim.setup.control_named || sim.setup.control == Control::Fanuc ||
                                     sim.setup.control == Control::Haas;
                if (fanuc_reading && whole_number(command.of('P'), label)) {
                    return_to_label(sim, label);
                    continue;
                }
                if (whole_number(command.of('P'), label)) {
                    std::snprintf(text, sizeof text, "M99 P%ld, to the block N%ld", label, label);
                } else {
                    std::snprintf(text, sizeof text, "M99 with a P");
                }
                stop_simulation(sim, StopReason::ReturnToLabel, text);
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

void take_start_here(Simulator& sim) {
    Command none;
    none.reset();
    take_start(sim, none, GCode::None);
}

// For ncabs-check's original whose mode line is no G92 line, ncabs asked
// for the start there: the run stops where it is read and not given.
bool reads_unknown_start(Simulator& sim, unsigned axes) {
    unsigned unknown = axes & sim.from_start;
    if (unknown == 0 || !sim.setup.require_start || sim.mode_line_g92) return false;
    char letter[2] = {unknown & 1u ? 'X' : unknown & 2u ? 'Y' : 'Z', '\0'};
    stop_simulation(sim, StopReason::NeedsStart, letter);
    return true;
}

double dimension_value(const Simulator& sim, char letter, const WordNumber& number) {
    bool rotary = letter == 'A' || letter == 'B' || letter == 'C';
    return number_value(number, rotary ? (sim.rules->whole_units ? 1.0 : 1000.0) : increments_per_unit(sim));
}

bool holes_block(const Simulator& sim, const Command& command) {
    return sim.modal.cycle.code != GCode::None &&
           (command.in(ModalGroup::Cycle) != GCode::None || has_axis_words(command) || command.has('R'));
}

bool is_dimension_word(const Simulator& sim, const Command& command, char letter) {
    if (command.in(ModalGroup::NonModal) == GCode::G04) return false;  // X and U are a time
    bool holes = holes_block(sim, command);
    bool arc = (sim.modal.motion == GCode::G02 || sim.modal.motion == GCode::G03) && !holes;
    switch (letter) {
        case 'X':
        case 'Y':
        case 'Z':
        case 'A':
        case 'B':
        case 'C':
            return true;
        case 'I':
        case 'J':
            return arc || holes;
        case 'K':
            return arc;  // in a block that drills, a repeat count
        case 'R':
            return arc || holes;
        case 'Q':
            return holes;  // elsewhere a mode's switch: G05.1 Q1
        default:
            return false;
    }
}

double increments_per_unit(const Simulator& sim) {
    if (sim.rules->whole_units) return 1.0;
    return sim.modal.units == Units::Inches ? 10000.0 : 1000.0;
}

double dimension(Simulator& sim, const Command& command, char letter) {
    const WordNumber& n = command.of(letter);
    bool inch = sim.modal.units == Units::Inches;
    if (inch && !n.point && n.digits != 0 && !sim.rules->whole_units) note_cause(sim, Cause::InchWithoutPoint);
    if (!n.point && n.digits != 0 && sim.rules->whole_units && sim.ncabs_started)
        note_cause(sim, Cause::WholeUnitsWithoutPoint);
    // ncabs writes three decimals: a fourth digit that is not 0 is lost.
    if (n.point && n.decimals > 3 && letter != 'Q') {
        std::uint64_t beyond = 1;
        for (int i = 3; i < n.decimals; ++i) beyond *= 10;
        if (n.digits % beyond != 0) note_cause(sim, Cause::MoreThanThreeDecimals);
    }
    return number_value(n, increments_per_unit(sim)) * unit_scale(sim.modal);
}

double seconds_of(const Simulator& sim, const WordNumber& number, bool is_p) {
    if (sim.rules->whole_units || (is_p && sim.rules->dwell_p == DwellP::Seconds)) return number_value(number, 1.0);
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
        command.axis[a] =
            is_rotary(a) ? dimension_value(sim, letter, command.of(letter)) : dimension(sim, command, letter);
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
    StopReason refused = read_command(sim.block, sim.readers, command);
    if (refused != StopReason::None) {
        sim.fate = BlockFate::Refused;
        stop_simulation(sim, refused, command.detail);
        return;
    }
    if (meets_program_number(sim, command)) return;
    sim.any_block = true;
    if (!read_m_codes(sim, command)) return;
    if (refused_as_lathe_program(sim, command)) return;
    char unread = unread_letter(sim, command);
    if (unread != '\0') {
        char text[kStopDetailLength];
        if ((unread == '@' || unread == '^') && (sim.readers & kLinuxCnc) == 0) {
            std::snprintf(text, sizeof text, "%c (LinuxCNC's polar %s)", unread, unread == '@' ? "radius" : "angle");
            stop_simulation(sim, StopReason::CodeOfAnotherControl, text);
            return;
        }
        std::snprintf(text, sizeof text, "%c, which no code of this block reads", unread);
        stop_simulation(sim, StopReason::NotFollowed, text);
        return;
    }

    GCode non_modal = command.in(ModalGroup::NonModal);
    if ((command.letters & kUnfollowedAxisBits) != 0 && non_modal != GCode::G04) {
        stop_simulation(sim, StopReason::UnfollowedAxis);
        return;
    }
    // rs274ngc takes F before the M codes: M70 F500 saves F500.
    if (command.has('F')) sim.modal.feed = number_value(command.of('F'), 1.0);
    note_unkept_modes(sim, command);
    if (!save_or_restore_modes(sim, command)) return;
    set_units(sim, command);
    note_mode_line(sim, command);
    if (!sim.start_taken && reads_position(sim, command, non_modal)) take_start(sim, command, non_modal);
    set_modes(sim, command);
    count_words_without_point(sim, command);
    give_block(sim);
    if (non_modal != GCode::None) {
        run_non_modal(sim, command, non_modal);
    } else {
        run_motion(sim, command);
    }
    if (sim.state == RunState::Running) run_program_flow(sim, command);
}

}  // namespace ncabs::machine
