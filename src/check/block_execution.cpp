// Executing one block, in the order a Fanuc-type control does: the modal
// settings first (units, plane, distance mode, return level, work offset,
// motion mode), then the one non-modal command of the block (G04, G10, G28,
// G30, G52, G53, G92), else the motion its axis words make, and last the
// block's M codes (calls, returns, the end).

#include <cmath>
#include <cstring>

#include "check/simulator.h"

namespace ncabs::check {

// Stops with this reason when the program sets no start and none was given.
extern const char* const kNeedsStart;
const char* const kNeedsStart = "the program sets no start with G92";

namespace {

constexpr double kInch = 25.4;

// An arc by I, J, K ends where it starts, and is a full circle, when the
// two points lie closer than this (millimetres): far below any increment a
// program can write, far above the rounding of the sums that reach them.
constexpr double kSamePoint = 1e-6;

// The words of a block by letter, pointing into the block.
struct Command {
    int g[8];  // G codes, as ten times their number (G91.1 is 911)
    int g_count = 0;
    long m[4];
    int m_count = 0;
    std::uint32_t letters = 0;  // bit i: the letter 'A' + i is present
    const WordNumber* word[26];
    bool has(char letter) const { return (letters >> (letter - 'A') & 1u) != 0; }
    const WordNumber& of(char letter) const { return *word[letter - 'A']; }
};

constexpr std::uint32_t kAxisLetterBits = 1u << ('X' - 'A') | 1u << ('Y' - 'A') | 1u << ('Z' - 'A') |
                                          1u << ('A' - 'A') | 1u << ('B' - 'A') | 1u << ('C' - 'A');
constexpr std::uint32_t kUnfollowedAxisBits = 1u << ('U' - 'A') | 1u << ('V' - 'A') | 1u << ('W' - 'A');

// The axis of a letter, or -1.
int axis_of(char letter) {
    switch (letter) {
        case 'X':
            return 0;
        case 'Y':
            return 1;
        case 'Z':
            return 2;
        case 'A':
            return 3;
        case 'B':
            return 4;
        case 'C':
            return 5;
        default:
            return -1;
    }
}

bool is_rotary(int axis) {
    return axis >= 3 && axis <= 5;
}

bool gather(Simulator& sim, Command& command) {
    for (int i = 0; i < sim.block.count; ++i) {
        const Word& word = sim.block.words[i];
        if (word.letter == 'G') {
            const WordNumber& n = word.number;
            if (n.negative || n.decimals > 1 || n.digits > 9999) {
                stop_simulation(sim, "a G code the checker does not follow");
                return false;
            }
            if (command.g_count == 8) {
                stop_simulation(sim, "more than eight G codes in a block");
                return false;
            }
            command.g[command.g_count++] = static_cast<int>(n.decimals == 1 ? n.digits : n.digits * 10);
            continue;
        }
        if (word.letter == 'M') {
            long code = 0;
            if (!whole_number(word.number, code) || command.m_count == 4) {
                stop_simulation(sim, "an M code the checker does not follow");
                return false;
            }
            command.m[command.m_count++] = code;
            continue;
        }
        std::uint32_t bit = 1u << (word.letter - 'A');
        if ((command.letters & bit) != 0) {
            stop_simulation(sim, "two words of one letter in a block, which a control rejects");
            return false;
        }
        command.letters |= bit;
        command.word[word.letter - 'A'] = &word.number;
    }
    return true;
}

double length_scale(const Simulator& sim) {
    return sim.inch ? kInch : 1.0;
}

// The value of a dimension word of letter in millimetres (degrees for a
// rotary axis): numbers without a point count 0.001 mm, 0.0001 in or
// 0.001 degree.
double dimension(Simulator& sim, const Command& command, char letter) {
    const WordNumber& n = command.of(letter);
    int axis = axis_of(letter);
    if (axis >= 0 && is_rotary(axis)) return number_value(n, 1000.0);
    if (sim.inch && !n.point)
        note_cause(sim.causes, Cause::InchWithoutPoint, sim.line.number, sim.line.text, sim.line.length);
    return number_value(n, sim.inch ? 10000.0 : 1000.0) * length_scale(sim);
}

double seconds_of(const WordNumber& n, bool is_p) {
    // P counts milliseconds unless it has a point; X and U count seconds,
    // or thousandths of a second without a point.
    if (is_p && !n.point) return static_cast<double>(n.digits) / 1000.0;
    return number_value(n, 1000.0);
}

Point origin_of(const Simulator& sim, int set) {
    const MachineState& m = sim.machine[set];
    Point origin;
    for (int a = 0; a < kAxes; ++a) origin.v[a] = m.data.work_offset[sim.work].v[a] + m.g52.v[a] + m.g92.v[a];
    return origin;
}

void update_origin(Simulator& sim) {
    for (int set = 0; set < kDataSets; ++set) sim.origin[set] = origin_of(sim, set);
}

// Fills in the frame of a motion: what every kind has.
void frame_motion(const Simulator& sim, Motion& motion, MotionKind kind) {
    // Field by field: a motion is large, and most fields belong to arcs or
    // holes alone.
    motion.kind = kind;
    motion.plane = 17;
    motion.clockwise = false;
    motion.full_circle = false;
    motion.by_radius = false;
    motion.radius = 0.0;
    motion.cycle = 0;
    motion.peck = 0.0;
    motion.seconds = 0.0;
    motion.repeat = 0;
    for (int set = 0; set < kDataSets; ++set) {
        motion.centre[set][0] = motion.centre[set][1] = 0.0;
        motion.r_level[set] = motion.bottom[set] = motion.initial_level[set] = 0.0;
    }
    motion.line = sim.line.number;
    motion.causes = sim.causes.noted;
    motion.unit = length_scale(sim);
    for (int set = 0; set < kDataSets; ++set) {
        motion.end[set] = sim.machine[set].position;
        motion.origin[set] = sim.origin[set];
    }
}

// Where the block's next motion goes: the caller's, or the queue.
Motion& new_motion(Simulator& sim) {
    sim.moved = true;
    if (!sim.out_filled) {
        sim.out_filled = true;
        return *sim.out;
    }
    return sim.queue[sim.queued < 2 ? sim.queued++ : 1];
}

bool has_axis_words(const Command& command) {
    return (command.letters & kAxisLetterBits) != 0;
}

// The target of the axis words under the distance mode: absolute words
// from the program's zero, incremental ones from where the tool is.
void axis_targets(Simulator& sim, const Command& command, Point target[kDataSets]) {
    for (int set = 0; set < kDataSets; ++set) target[set] = sim.machine[set].position;
    for (int a = 0; a < kAxes; ++a) {
        char letter = kAxisLetters[a];
        if (!command.has(letter)) continue;
        double v = dimension(sim, command, letter);
        if (is_rotary(a) && sim.incremental)
            note_cause(sim.causes, Cause::RotaryIncremental, sim.line.number, sim.line.text, sim.line.length);
        for (int set = 0; set < kDataSets; ++set) {
            double base = sim.incremental ? sim.machine[set].position.v[a] : sim.origin[set].v[a];
            target[set].v[a] = base + v;
        }
    }
}

void move_straight(Simulator& sim, const Point target[kDataSets], MotionKind kind) {
    for (int set = 0; set < kDataSets; ++set) sim.machine[set].position = target[set];
    frame_motion(sim, new_motion(sim), kind);
}

// The plane's two axes and the letters of their centre offsets.
void plane_axes(int plane, int& first, int& second, char& first_offset, char& second_offset) {
    if (plane == 18) {
        first = AxisZ, second = AxisX, first_offset = 'K', second_offset = 'I';
    } else if (plane == 19) {
        first = AxisY, second = AxisZ, first_offset = 'J', second_offset = 'K';
    } else {
        first = AxisX, second = AxisY, first_offset = 'I', second_offset = 'J';
    }
}

void move_arc(Simulator& sim, const Command& command, const Point target[kDataSets]) {
    int first = 0, second = 0;
    char first_offset = 0, second_offset = 0;
    plane_axes(sim.plane, first, second, first_offset, second_offset);
    bool clockwise = sim.motion == 2;
    bool by_radius = command.has('R');
    double radius = by_radius ? dimension(sim, command, 'R') : 0.0;
    double offset[2] = {command.has(first_offset) ? dimension(sim, command, first_offset) : 0.0,
                        command.has(second_offset) ? dimension(sim, command, second_offset) : 0.0};
    Motion motion;
    frame_motion(sim, motion, MotionKind::Arc);
    motion.plane = sim.plane;
    motion.clockwise = clockwise;
    motion.by_radius = by_radius;
    motion.radius = radius;
    for (int set = 0; set < kDataSets; ++set) {
        const Point& from = sim.machine[set].position;
        double s1 = from.v[first], s2 = from.v[second];
        double e1 = target[set].v[first], e2 = target[set].v[second];
        double c1 = s1 + offset[0], c2 = s2 + offset[1];
        if (by_radius) {
            double d1 = e1 - s1, d2 = e2 - s2;
            double chord = std::sqrt(d1 * d1 + d2 * d2);
            if (chord == 0.0) {
                stop_simulation(sim, "an arc by R that ends where it starts, which has no one centre");
                return;
            }
            double r = std::fabs(radius);
            double half = chord / 2.0;
            double h2 = r * r - half * half;
            // Written end points are rounded, so a half circle may come out
            // a hair wider than its diameter.
            if (h2 < 0.0) {
                if (half - r > 0.002) {
                    stop_simulation(sim, "an arc by R shorter than half its chord, which a control rejects");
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
            motion.full_circle = true;
        }
        motion.centre[set][0] = c1;
        motion.centre[set][1] = c2;
        sim.machine[set].position = target[set];
        motion.end[set] = target[set];
    }
    new_motion(sim) = motion;
}

// --- Canned cycles ----------------------------------------------------------

bool is_cycle_code(int code) {
    return code == 730 || code == 740 || code == 760 || (code >= 810 && code <= 890 && code % 10 == 0);
}

void start_holes(Simulator& sim, const Command& command) {
    if (sim.plane != 17) {
        stop_simulation(sim, "a canned cycle outside G17");
        return;
    }
    if (command.has('R')) {
        sim.cycle_r = command.of('R');
        sim.have_cycle_r = true;
    }
    if (command.has('Z')) {
        sim.cycle_z = command.of('Z');
        sim.have_cycle_z = true;
    }
    if (command.has('Q')) sim.cycle_peck = std::fabs(dimension(sim, command, 'Q'));
    if (command.has('P')) sim.cycle_dwell = seconds_of(command.of('P'), true);
    if (!sim.have_cycle_z) {
        stop_simulation(sim, "a canned cycle without a Z depth");
        return;
    }

    long repeats = 1;
    char count_letter = command.has('K') ? 'K' : command.has('L') ? 'L' : 0;
    if (count_letter != 0) {
        if (!whole_number(command.of(count_letter), repeats) || repeats < 0) {
            stop_simulation(sim, "a repeat count that is no whole number, which a control rejects");
            return;
        }
        if (repeats > 1) note_cause(sim.causes, Cause::CycleRepeat, sim.line.number, sim.line.text, sim.line.length);
    }
    if (sim.incremental)
        note_cause(sim.causes, Cause::CycleIncremental, sim.line.number, sim.line.text, sim.line.length);

    HoleJob& job = sim.holes;
    job = HoleJob{};
    job.holes_left = repeats;
    job.incremental = sim.incremental;
    job.line = sim.line.number;
    double r = sim.have_cycle_r ? number_value(sim.cycle_r, sim.inch ? 10000.0 : 1000.0) * length_scale(sim) : 0.0;
    double z = number_value(sim.cycle_z, sim.inch ? 10000.0 : 1000.0) * length_scale(sim);
    for (int set = 0; set < kDataSets; ++set) {
        const Point& origin = sim.origin[set];
        if (!sim.initial_level_set) sim.initial_level[set] = sim.machine[set].position.v[AxisZ];
        // In G91 R counts from the initial level and Z from the R level.
        double r_level = sim.have_cycle_r ? (sim.incremental ? sim.initial_level[set] + r : origin.v[AxisZ] + r)
                                          : sim.initial_level[set];
        job.r_level[set] = r_level;
        job.bottom[set] = sim.incremental ? r_level + z : origin.v[AxisZ] + z;
        for (int i = 0; i < 2; ++i) {
            char letter = i == 0 ? 'X' : 'Y';
            job.moves_xy[i] = command.has(letter);
            double v = job.moves_xy[i] ? dimension(sim, command, letter) : 0.0;
            job.step[set][i] = v;
            job.target[set][i] = job.moves_xy[i] ? origin.v[i] + v : sim.machine[set].position.v[i];
        }
    }
    sim.initial_level_set = true;
}

}  // namespace

void next_hole(Simulator& sim, Motion& motion) {
    HoleJob& job = sim.holes;
    --job.holes_left;
    for (int set = 0; set < kDataSets; ++set) {
        Point& at = sim.machine[set].position;
        for (int i = 0; i < 2; ++i) at.v[i] = job.incremental ? at.v[i] + job.step[set][i] : job.target[set][i];
        // Back to the R level in G99; in G98 to the initial level, or to
        // the R level when the cycles began below it.
        double initial = sim.initial_level[set];
        at.v[AxisZ] = sim.return_to_r || initial < job.r_level[set] ? job.r_level[set] : initial;
    }
    frame_motion(sim, motion, MotionKind::Hole);
    motion.line = job.line;
    motion.cycle = sim.cycle;
    motion.repeat = static_cast<int>(++job.holes_made);
    motion.peck = sim.cycle == 730 || sim.cycle == 830 ? sim.cycle_peck : 0.0;
    motion.seconds = sim.cycle == 820 || sim.cycle == 890 ? sim.cycle_dwell : 0.0;
    for (int set = 0; set < kDataSets; ++set) {
        motion.r_level[set] = job.r_level[set];
        motion.bottom[set] = job.bottom[set];
        motion.initial_level[set] = sim.initial_level[set];
    }
    sim.moved = true;
}

void end_motion(Simulator& sim, Motion& motion) {
    frame_motion(sim, motion, MotionKind::End);
}

namespace {

// --- Non-modal commands -----------------------------------------------------

void dwell(Simulator& sim, const Command& command) {
    bool by_axis_word = !command.has('P') && (command.has('X') || command.has('U'));
    if (by_axis_word) note_cause(sim.causes, Cause::DwellWithX, sim.line.number, sim.line.text, sim.line.length);
    Motion& motion = new_motion(sim);
    frame_motion(sim, motion, MotionKind::Dwell);
    if (command.has('P')) {
        motion.seconds = seconds_of(command.of('P'), true);
    } else if (by_axis_word) {
        motion.seconds = seconds_of(command.of(command.has('X') ? 'X' : 'U'), false);
    }
}

void reference_return(Simulator& sim, const Command& command, int which) {
    note_cause(sim.causes, Cause::ReferenceReturn, sim.line.number, sim.line.text, sim.line.length);
    if (!has_axis_words(command)) return;  // no axis named: none moves
    Point middle[kDataSets];
    axis_targets(sim, command, middle);
    move_straight(sim, middle, MotionKind::Rapid);
    Point home[kDataSets];
    for (int set = 0; set < kDataSets; ++set) {
        home[set] = sim.machine[set].position;
        for (int a = 0; a < kAxes; ++a)
            if (command.has(kAxisLetters[a])) home[set].v[a] = sim.machine[set].data.reference[which].v[a];
    }
    move_straight(sim, home, MotionKind::Rapid);
}

void machine_move(Simulator& sim, const Command& command) {
    if (sim.incremental) {
        stop_simulation(sim, "G53 in G91");
        return;
    }
    note_cause(sim.causes, Cause::MachineCoordinates, sim.line.number, sim.line.text, sim.line.length);
    Point target[kDataSets];
    for (int set = 0; set < kDataSets; ++set) target[set] = sim.machine[set].position;
    for (int a = 0; a < kAxes; ++a) {
        char letter = kAxisLetters[a];
        if (!command.has(letter)) continue;
        double v = dimension(sim, command, letter);
        for (int set = 0; set < kDataSets; ++set) target[set].v[a] = v;
    }
    if (has_axis_words(command)) move_straight(sim, target, MotionKind::Rapid);
}

void set_coordinates(Simulator& sim, const Command& command) {
    if (sim.moved) note_cause(sim.causes, Cause::BodyG92, sim.line.number, sim.line.text, sim.line.length);
    for (int a = 0; a < kAxes; ++a) {
        char letter = kAxisLetters[a];
        if (!command.has(letter)) continue;
        double v = dimension(sim, command, letter);
        for (int set = 0; set < kDataSets; ++set) {
            MachineState& m = sim.machine[set];
            m.g92.v[a] = m.position.v[a] - m.data.work_offset[sim.work].v[a] - m.g52.v[a] - v;
        }
    }
}

void local_offset(Simulator& sim, const Command& command) {
    for (int a = 0; a < kAxes; ++a) {
        char letter = kAxisLetters[a];
        if (!command.has(letter)) continue;
        double v = dimension(sim, command, letter);
        for (int set = 0; set < kDataSets; ++set) sim.machine[set].g52.v[a] = v;
    }
}

void set_offset(Simulator& sim, const Command& command) {
    long l = 0, p = 0;
    if (!command.has('L') || !command.has('P') || !whole_number(command.of('L'), l) ||
        !whole_number(command.of('P'), p) || (l != 2 && l != 20) || p < 1 || p > 6) {
        stop_simulation(sim, "a G10 other than L2 or L20 with P1 to P6");
        return;
    }
    for (int a = 0; a < kAxes; ++a) {
        char letter = kAxisLetters[a];
        if (!command.has(letter)) continue;
        double v = dimension(sim, command, letter);
        for (int set = 0; set < kDataSets; ++set) {
            MachineState& m = sim.machine[set];
            double& offset = m.data.work_offset[p - 1].v[a];
            if (l == 2) {
                offset = sim.incremental ? offset + v : v;
            } else {
                offset = m.position.v[a] - m.g52.v[a] - m.g92.v[a] - v;
            }
        }
    }
}

bool is_neutral_code(int code) {
    // No effect on the programmed path: cutter radius and tool length
    // compensation act alike on both programs, and so do feed modes, path
    // modes and the cancel codes.
    switch (code) {
        case 150:
        case 400:
        case 410:
        case 420:
        case 430:
        case 440:
        case 490:
        case 500:
        case 610:
        case 640:
        case 670:
        case 690:
        case 940:
        case 950:
        case 911:
            return true;
        default:
            return false;
    }
}

void apply_start(Simulator& sim) {
    for (int a = 0; a < 3; ++a) {
        double v = sim.start.xyz[a] * length_scale(sim);
        for (int set = 0; set < kDataSets; ++set) {
            MachineState& m = sim.machine[set];
            m.g92.v[a] = m.position.v[a] - m.data.work_offset[sim.work].v[a] - m.g52.v[a] - v;
        }
    }
}

}  // namespace

void execute_block(Simulator& sim) {
    Block& block = sim.block;
    if (block.percent) {
        // The tape's start, or its end once the program has run.
        if (sim.any_block) end_program(sim);
        return;
    }
    if (block.not_followed != nullptr) {
        stop_simulation(sim, block.not_followed);
        return;
    }
    if (block.unreadable != nullptr) {
        stop_simulation(sim, block.unreadable);
        return;
    }
    if (block.count == 0) return;
    Command command;
    if (!gather(sim, command)) return;

    if (command.has('O')) {
        // Another program's number: the main program ends before it, and a
        // subprogram that reaches it has no M99.
        if (sim.any_block) {
            if (sim.depth > 0) {
                stop_simulation(sim, "a subprogram without M99");
            } else {
                end_program(sim);
            }
            return;
        }
    }
    sim.any_block = true;

    // The mode line: ncabs took the start from its G92, or from the prompts.
    bool holds_mode = false, holds_g92 = false;
    for (int i = 0; i < command.g_count; ++i) {
        holds_mode = holds_mode || command.g[i] == 900 || command.g[i] == 910 || command.g[i] == 920;
        holds_g92 = holds_g92 || command.g[i] == 920;
    }
    if (!sim.started && holds_mode) {
        sim.started = true;
        if (holds_g92 && !(command.has('X') && command.has('Y') && command.has('Z')))
            note_cause(sim.causes, Cause::G92MissingAxis, sim.line.number, sim.line.text, sim.line.length);
        if (!holds_g92) {
            if (!sim.start.given) {
                stop_simulation(sim, kNeedsStart);
                return;
            }
            apply_start(sim);
        }
    }

    // Modal settings first, then the one non-modal command.
    int non_modal = 0;
    bool cycle_code = false;
    for (int i = 0; i < command.g_count; ++i) {
        int code = command.g[i];
        switch (code) {
            case 0:
            case 10:
            case 20:
            case 30:
                sim.motion = code / 10;
                sim.cycle = 0;
                sim.initial_level_set = false;
                break;
            case 170:
            case 180:
            case 190:
                sim.plane = code / 10;
                break;
            case 200:
                sim.inch = true;
                break;
            case 210:
                sim.inch = false;
                break;
            case 900:
                sim.incremental = false;
                break;
            case 910:
                sim.incremental = true;
                break;
            case 980:
                sim.return_to_r = false;
                break;
            case 990:
                sim.return_to_r = true;
                break;
            case 540:
            case 550:
            case 560:
            case 570:
            case 580:
            case 590:
                sim.work = code / 10 - 54;
                if (sim.incremental && sim.moved)
                    note_cause(sim.causes, Cause::OffsetWhileIncremental, sim.line.number, sim.line.text,
                               sim.line.length);
                break;
            case 800:
                sim.cycle = 0;
                sim.initial_level_set = false;
                break;
            case 40:
            case 100:
            case 280:
            case 300:
            case 520:
            case 530:
            case 920:
                if (non_modal != 0) {
                    stop_simulation(sim, "two non-modal G codes in one block");
                    return;
                }
                non_modal = code;
                break;
            default:
                if (is_cycle_code(code)) {
                    if (sim.cycle == 0) sim.initial_level_set = false;
                    sim.cycle = code;
                    cycle_code = true;
                } else if (!is_neutral_code(code)) {
                    stop_simulation(sim, code == 650 || code == 660 ? "a macro call (G65, G66)"
                                         : code == 160              ? "polar coordinates (G16)"
                                         : code == 680              ? "coordinate rotation (G68)"
                                         : code == 510              ? "scaling (G51)"
                                                                    : "a G code the checker does not follow");
                    return;
                }
        }
    }
    // A G91 set on this very block counts for a work offset selected on it.
    for (int i = 0; i < command.g_count; ++i) {
        if (command.g[i] >= 540 && command.g[i] <= 590 && command.g[i] % 10 == 0 && sim.incremental)
            note_cause(sim.causes, Cause::OffsetWhileIncremental, sim.line.number, sim.line.text, sim.line.length);
    }

    if ((command.letters & kUnfollowedAxisBits) != 0 && non_modal != 40) {
        stop_simulation(sim, "a U, V or W axis, which the checker does not follow");
        return;
    }
    update_origin(sim);
    switch (non_modal) {
        case 40:
            dwell(sim, command);
            break;
        case 100:
            set_offset(sim, command);
            break;
        case 280:
            reference_return(sim, command, 0);
            break;
        case 300: {
            long p = 2;
            if (command.has('P') && (!whole_number(command.of('P'), p) || p < 2 || p > 4)) {
                stop_simulation(sim, "a G30 with a P other than 2 to 4");
                return;
            }
            reference_return(sim, command, static_cast<int>(p) - 1);
            break;
        }
        case 520:
            local_offset(sim, command);
            break;
        case 530:
            machine_move(sim, command);
            break;
        case 920:
            set_coordinates(sim, command);
            break;
        default:
            if (sim.cycle != 0) {
                if (cycle_code || has_axis_words(command) || command.has('R')) start_holes(sim, command);
            } else if (has_axis_words(command)) {
                Point target[kDataSets];
                axis_targets(sim, command, target);
                if (sim.motion >= 2) {
                    move_arc(sim, command, target);
                } else {
                    move_straight(sim, target, sim.motion == 0 ? MotionKind::Rapid : MotionKind::Feed);
                }
            }
    }
    if (sim.state != RunState::Running) return;

    for (int i = 0; i < command.m_count; ++i) {
        long code = command.m[i];
        if (code == 2 || code == 30) {
            end_program(sim);
        } else if (code == 98 || code == 97) {
            long p = 0, repeats = 1;
            if (!command.has('P') || !whole_number(command.of('P'), p) || p < 0) {
                stop_simulation(sim, "a call without a program number");
                return;
            }
            if (command.has('L')) {
                if (!whole_number(command.of('L'), repeats) || repeats < 0) {
                    stop_simulation(sim, "a repeat count that is no whole number, which a control rejects");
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
        } else if (code == 99) {
            if (command.has('P')) {
                stop_simulation(sim, "M99 with a P, which returns to a label");
                return;
            }
            return_from_program(sim);
        } else if (code == 198 || code == 96) {
            stop_simulation(sim, "a call of a program from outside the file");
            return;
        }
    }
}

}  // namespace ncabs::check
