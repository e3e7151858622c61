// Each executed block of the original becomes the absolute program's text:
// its incremental X, Y, Z, A, B, C words written as absolute positions, its
// G91 as G90, its K or L repeat in G91 written out hole by hole, its calls
// written out block by block. Where a position depends on the machine data,
// the blocks keep the original's incremental form in a run between an
// inserted G91 and an inserted G90.

#include "expand/block_writer.h"

#include <cmath>
#include <cstring>

#include "expand/flat_holes.h"

namespace ncabs::expand {

using namespace machine;

namespace {

// Two simulated positions are one when they lie closer than this, in the
// program's unit: the data sets differ by whole millimetres.
constexpr double kSame = 1e-6;

constexpr unsigned kLinearAxes = 1u << AxisX | 1u << AxisY | 1u << AxisZ;

// --- The program's positions ----------------------------------------------

double axis_scale(const Simulator& sim, int axis) {
    return is_rotary(axis) ? 1.0 : unit_scale(sim.modal);
}

// Where the tool is on axis in program coordinates, under data set set.
double position_of(const Simulator& sim, int set, int axis) {
    return (sim.machine[set].position.v[axis] - sim.origin[set].v[axis]) / axis_scale(sim, axis);
}

// Whether the axis stands at the same program position under both data
// sets (asked of every axis after every block: no division).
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

// Refuses the block when the tool would stand, or a hole's level would lie,
// beyond what can be written. Returns false when it refused.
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

unsigned axes_named(const Command& command) {
    unsigned axes = 0;
    for (int a = 0; a < kAxes; ++a)
        if (command.has(kAxisLetters[a])) axes |= 1u << a;
    return axes;
}

int decimals_of(const Writer& w, const Simulator& sim) {
    int base = sim.modal.units == Units::Inches ? 4 : 3;
    return w.decimals_seen > base ? w.decimals_seen : base;
}

// --- Writing lines ----------------------------------------------------------

void write_line(Writer& w, const Simulator& a, const char* text, std::size_t length) {
    if (w.status != 0) return;
    if (w.lines_written >= w.setup.options->max_blocks) {
        char message[256];
        long call_line = a.depth > 0 ? a.frames[0].call_line : 0;
        if (call_line != 0) {
            std::snprintf(
                message, sizeof message,
                "the expanded program would hold more than %lld blocks (--max-blocks), by the call at line %ld",
                w.setup.options->max_blocks, call_line);
        } else {
            std::snprintf(message, sizeof message,
                          "the expanded program would hold more than %lld blocks (--max-blocks)",
                          w.setup.options->max_blocks);
        }
        refuse(w, a, call_line != 0 ? call_line : a.line.number, message);
        return;
    }
    w.setup.text->append(text, length);
    w.setup.text->append("\r\n", 2);
    ++w.lines_written;
}

void write_text(Writer& w, const Simulator& a, const char* text) {
    write_line(w, a, text, std::strlen(text));
}

void write_edited(Writer& w, const Simulator& a) {
    // After holes written as plain moves, the output's G00 or G01 may not
    // be the original's: the first move after them says which.
    const Command& command = a.command;
    if (w.motion_code_owed && a.fate == BlockFate::Executed && has_axis_words(command) &&
        command.in(ModalGroup::NonModal) == GCode::None && a.modal.cycle.code == GCode::None) {
        if (command.in(ModalGroup::Motion) == GCode::None && w.edits.prefix_length == 0) {
            char code[8];
            int n = std::snprintf(code, sizeof code, "G%02d", g_number(a.modal.motion));
            set_prefix(w.edits, code, static_cast<std::size_t>(n));
        }
        w.motion_code_owed = false;
    }
    edit_line(a.line, a.block, w.edits, w.line);
    if (w.line.length > 0) write_line(w, a, w.line.text, w.line.length);
}

void note(Writer& w, const Simulator& a, long line, const char* text) {
    std::fprintf(w.setup.report, "%s:%ld: note: %s\n", a.setup.name, line, text);
}

// --- Edits every block gets -------------------------------------------------

bool is_g91(const Word& word) {
    if (word.letter != 'G') return false;
    ModalGroup group = ModalGroup::NonModal;
    StopReason reason = StopReason::None;
    return g_code_of(word.number, group, reason) == GCode::G91;  // G91, G91. and G91.0 alike
}

// The modal group of a G word (G90, G90. and G90.0 alike).
ModalGroup g_group_of(const Word& word) {
    ModalGroup group = ModalGroup::NonModal;
    StopReason reason = StopReason::None;
    g_code_of(word.number, group, reason);
    return group;
}

// Whether a G word is of the canned cycles or their return level.
bool is_cycle_word(const Word& word) {
    ModalGroup group = g_group_of(word);
    return group == ModalGroup::Cycle || group == ModalGroup::ReturnLevel;
}

// Whether the block's non-modal code reads the letter too (G04 P, G10 L P,
// G30 P): then the word stays when the block's call is written out.
bool non_modal_reads(const Command& command, char letter) {
    switch (command.in(ModalGroup::NonModal)) {
        case GCode::G04:
        case GCode::G30:
            return letter == 'P';
        case GCode::G10:
            return letter == 'P' || letter == 'L';
        default:
            return false;
    }
}

// The edits of the block as the original has it: N dropped in a
// subprogram (a restart by N finds one block), the program number, the
// calls and returns written out, the "/" as the setting asks.
void base_edits(Writer& w, const Simulator& a) {
    const Block& block = a.block;
    clear_edits(w.edits, block.count, decimals_of(w, a));
    const ExpandOptions& options = *w.setup.options;
    w.edits.drop_slash = (block.notes & NoteBlockDelete) != 0 && options.block_delete_given;
    bool call = false;
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        long code = 0;
        if (word.letter == 'M' && whole_number(word.number, code) && (code == 98 || code == 97)) call = true;
    }
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        WordEdit& edit = w.edits.word[i];
        long code = 0;
        switch (word.letter) {
            case 'N':
                if (a.block_depth > 0) edit.fate = WordFate::Drop;
                break;
            case 'M':
                if (whole_number(word.number, code) && (code == 98 || code == 97 || code == 99))
                    edit.fate = WordFate::Drop;
                break;
            case 'P':
            case 'L':
                if (call && !non_modal_reads(a.command, word.letter)) edit.fate = WordFate::Drop;
                break;
            case 'O':
                if (w.drop_program_number) edit.fate = WordFate::Drop;
                if (a.block_depth == 0 && options.program_number >= 0 && !w.program_number_written) {
                    edit = {WordFate::Replace, 'O', static_cast<double>(options.program_number), true};
                    w.program_number_written = true;
                }
                break;
            case 'G':
                // A flat program knows no canned cycle, G80, G98 or G99.
                if (options.flat && is_cycle_word(word)) edit.fate = WordFate::Drop;
                break;
            default:
                break;
        }
    }
}

// G91 written as G90: outside a run the output is absolute throughout.
void absolute_mode_edits(Writer& w, const Simulator& a) {
    for (int i = 0; i < a.block.count; ++i)
        if (is_g91(a.block.words[i])) w.edits.word[i] = {WordFate::Replace, 'G', 90.0, true};
}

void replace_word(Writer& w, const Simulator& a, char letter, double value) {
    for (int i = 0; i < a.block.count; ++i) {
        if (a.block.words[i].letter != letter) continue;
        w.edits.word[i] = {WordFate::Replace, letter, value, false};
        return;
    }
}

void drop_word(Writer& w, const Simulator& a, char letter) {
    for (int i = 0; i < a.block.count; ++i)
        if (a.block.words[i].letter == letter) w.edits.word[i].fate = WordFate::Drop;
}

// --- Incremental runs -------------------------------------------------------

const char* unknown_reason(const Command& command) {
    switch (command.in(ModalGroup::NonModal)) {
        case GCode::G28:
            return "the reference point after G28";
        case GCode::G30:
            return "the reference point after G30";
        case GCode::G53:
            return "the machine position after G53";
        case GCode::G10:
            return "the work offset G10 wrote";
        default:
            break;
    }
    if (command.in(ModalGroup::WorkCoordinates) != GCode::None) return "the work offset selected";
    return "the machine data";
}

// The start is taken at the original's mode line, in the unit that block
// selects. A G90 or G91 line written before the block becomes the output's
// mode line, so it selects that unit too.
// Whether the block is the mode line where the original took the start.
bool takes_start(const Simulator& a) {
    return a.start_applied && a.mode_line == a.line.number;
}

const char* mode_line_unit(const Simulator& a) {
    if (!takes_start(a)) return "";
    GCode units = a.command.in(ModalGroup::Units);
    return units == GCode::G20 ? " G20" : units == GCode::G21 ? " G21" : "";
}

void open_run(Writer& w, const Simulator& a, const char* why) {
    // The inserted G91 says why, so that the operator reads the run for
    // what it is.
    char text[256];
    int n = std::snprintf(text, sizeof text, "G91%s (INCREMENTAL: ", mode_line_unit(a));
    for (const char* p = why; *p != '\0' && n < 240; ++p)
        if (*p != '(' && *p != ')') text[n++] = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
    text[n++] = ')';
    write_line(w, a, text, static_cast<std::size_t>(n));
    w.run.open = true;
    w.run.first_line = a.line.number;
    w.run.last_line = a.line.number;
    w.run.blocks = 0;
    std::snprintf(w.run.why, sizeof w.run.why, "%s", why);
}

void close_run(Writer& w, const Simulator& a, bool write_g90) {
    if (!w.run.open) return;
    if (write_g90) write_text(w, a, "G90 (ABSOLUTE AGAIN)");
    w.run.open = false;
    char text[320];
    std::snprintf(text, sizeof text, "%s; line%s %ld%s%.0ld stay%s incremental (G91)", w.run.why,
                  w.run.first_line == w.run.last_line ? "" : "s", w.run.first_line,
                  w.run.first_line == w.run.last_line ? "" : "-",
                  w.run.first_line == w.run.last_line ? 0L : w.run.last_line,
                  w.run.first_line == w.run.last_line ? "s" : "");
    note(w, a, w.run.first_line, text);
}

// Gives the output's control the R or Z number it must keep: the block's
// own word, replaced by needed (replace) or kept as written, or else a word
// added where the number kept so far differs.
void set_level(Writer& w, const Simulator& a, char letter, Writer::KeptWord& kept, double needed, bool replace) {
    if (a.command.has(letter)) {
        if (replace) replace_word(w, a, letter, needed);
    } else if (!(kept.known && same(kept.value, needed))) {
        add_word(w.edits, letter, needed);
    }
    kept.known = true;
    kept.value = needed;
}

// The R and Z of a hole block written as the original has it: the
// output's control must keep the numbers the original's keeps, which
// earlier blocks written otherwise may have changed. A cycle that has had
// no R returns to the initial level in both, and gets none.
void keep_cycle_words(Writer& w, const Simulator& a) {
    const CycleState& cycle = a.modal.cycle;
    double per_unit = a.modal.units == Units::Inches ? 10000.0 : 1000.0;
    if (cycle.have_r) set_level(w, a, 'R', w.out_r, number_value(cycle.r, per_unit), false);
    if (cycle.have_z) set_level(w, a, 'Z', w.out_z, number_value(cycle.z, per_unit), false);
}

// The same for a hole block whose levels are written absolute.
void absolute_cycle_words(Writer& w, const Simulator& a, double r, double z) {
    if (a.modal.cycle.have_r) set_level(w, a, 'R', w.out_r, r, true);
    set_level(w, a, 'Z', w.out_z, z, true);
}

void start_flat_cycle(Writer& w, const Simulator& a, bool in_run);
void write_program_number(Writer& w, const Simulator& a);

// The block as the original has it, inside a run.
void write_as_original(Writer& w, const Simulator& a, bool holes) {
    if (holes && w.setup.options->flat) {
        start_flat_cycle(w, a, true);
    } else {
        base_edits(w, a);
        if (holes) {
            keep_cycle_words(w, a);
            w.cycle_form = Writer::CycleForm::AsWritten;
        }
        write_edited(w, a);
    }
    ++w.blocks_incremental;
    ++w.run.blocks;
    w.run.last_line = a.line.number;
}

// Whether every axis the program uses has a known position again.
bool all_known(const Writer& w, const Simulator& a) {
    for (int axis = 0; axis < kAxes; ++axis)
        if ((w.named_axes >> axis & 1u) != 0 && !known(a, axis)) return false;
    return true;
}

// The target of one axis word of the block: under both data sets, under
// the other start (b), and the increment the word gives.
// Set whole by add_target: a plan is made for every block, and its unused
// targets are never read.
struct Target {
    int axis;
    double at[kDataSets];
    double other_start;
    bool has_other_start;
    double increment;
};

// What a block is to the writer, and the form it can be written in.
enum class BlockKind : unsigned char { Other, Move, ReferenceReturn, OffsetSetting, Cycle };
enum class Form : unsigned char { Absolute, Run, NeedsStart };

struct Plan {
    BlockKind kind = BlockKind::Other;
    Target targets[kAxes + 2];
    int count = 0;
    Form form = Form::Absolute;
    char why[200];  // set with the form: left uninitialized, since each block makes a plan
};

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
        !whole_number(command.of('P'), p) || l != 2 || p < 1 || p > 6)
        return;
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
    for (int i = 0; i < 2; ++i) {
        if (!command.has(i == 0 ? 'X' : 'Y')) continue;
        Target& t = add_target(plan, b, i, job.step[0][i]);
        for (int set = 0; set < kDataSets; ++set)
            t.at[set] = (a.machine[set].position.v[i] + job.step[set][i] - a.origin[set].v[i]) / unit;
        if (b != nullptr)
            t.other_start = (b->machine[0].position.v[i] + b->holes.step[0][i] - b->origin[0].v[i]) / unit;
    }
    for (int level = 0; level < 2; ++level) {
        Target& t = add_target(plan, b, AxisZ, 1.0);
        for (int set = 0; set < kDataSets; ++set)
            t.at[set] = ((level == 0 ? job.r_level[set] : job.bottom[set]) - a.origin[set].v[AxisZ]) / unit;
        if (b != nullptr)
            t.other_start = ((level == 0 ? b->holes.r_level[0] : b->holes.bottom[0]) - b->origin[0].v[AxisZ]) / unit;
    }
}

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

// --- Blocks -----------------------------------------------------------------

// A block with its targets written as absolute words.
void write_absolute(Writer& w, const Simulator& a, const Plan& plan) {
    base_edits(w, a);
    absolute_mode_edits(w, a);
    for (int i = 0; i < plan.count; ++i) replace_word(w, a, kAxisLetters[plan.targets[i].axis], plan.targets[i].at[0]);
    write_edited(w, a);
}

// --- Flat holes ---------------------------------------------------------------

// The cycle block's words that stay with its first move: all but the
// cycle, its return level, its place and levels, its repeats and the
// distance mode (the moves say theirs).
void flat_block_edits(Writer& w, const Simulator& a) {
    base_edits(w, a);
    for (int i = 0; i < a.block.count; ++i) {
        const Word& word = a.block.words[i];
        bool distance = word.letter == 'G' && g_group_of(word) == ModalGroup::Distance;
        if (std::strchr("XYZRQPKL", word.letter) != nullptr || distance) w.edits.word[i].fate = WordFate::Drop;
    }
}

// A block that drills and ends the program ends it after its last hole:
// written on lines of their own, the holes come before its M2 or M30,
// which is held back for the program's end.
void hold_program_end(Writer& w, const Simulator& a) {
    for (int i = 0; i < a.block.count; ++i) {
        const Word& word = a.block.words[i];
        long code = 0;
        if (word.letter == 'M' && whole_number(word.number, code) && (code == 2 || code == 30)) {
            w.edits.word[i].fate = WordFate::Drop;
            w.held_end = code;
        }
    }
}

// The cycle block's other words on a line of their own, when no move of
// its holes carries them. In a run that line says the distance mode the
// block selects, as a move would: later blocks of the run read it.
void write_flat_words(Writer& w, const Simulator& a, bool in_run) {
    flat_block_edits(w, a);
    if (in_run) set_prefix(w.edits, incremental(a.modal) ? "G91" : "G90", 3);
    if (a.holes.holes_left > 0) hold_program_end(w, a);
    write_edited(w, a);
    w.flat_words_pending = false;
}

// The holes of the cycle block are written as plain moves as they are
// made; a cycle that needs the spindle cannot be.
void start_flat_cycle(Writer& w, const Simulator& a, bool in_run) {
    GCode cycle = a.modal.cycle.code;
    if (!is_flat_cycle(cycle)) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "G%d needs the spindle (tapping, a spindle stop or an oriented shift) and cannot be written "
                      "as plain moves; --flat writes G73, G81, G82, G83, G85 and G89",
                      g_number(cycle));
        refuse(w, a, a.line.number, message);
        return;
    }
    // The original's mode line takes the start: so must the same block of
    // the output, and plain moves say no G90 or G91 of their own.
    if (!in_run && !w.mode_line_marked && takes_start(a)) {
        // The program's number stays on the first block: an O word after
        // one ends the program.
        if (a.command.has('O') && a.block_depth == 0 && !w.drop_program_number) write_program_number(w, a);
        char text[16];
        std::snprintf(text, sizeof text, "G90%s", mode_line_unit(a));
        write_text(w, a, text);
        w.mode_line_marked = true;
    }
    w.cycle_form = in_run ? Writer::CycleForm::FlatIncremental : Writer::CycleForm::Flat;
    w.flat_words_pending = true;
    long holes = a.holes.holes_left;
    if (holes == 0) {
        // K0 drills nothing: its other words as a block of their own.
        write_flat_words(w, a, in_run);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "its %ld hole%s written as plain moves", holes, holes == 1 ? " is" : "s are");
    note(w, a, a.line.number, text);
}

struct FlatLine {
    Writer* w;
    const Simulator* a;
    bool in_run;                // written in the original's distance mode, each line saying it
    bool incremental;           // and that mode is G91: the lines are steps
    double last[kDataSets][3];  // where the output's tool is after the lines written
};

// Returns false once the writer has stopped, so that the hole's moves stop.
bool write_flat_move(void* context, const HoleMove& move) {
    FlatLine& f = *static_cast<FlatLine*>(context);
    Writer& w = *f.w;
    const Simulator& a = *f.a;
    char text[200];
    std::size_t n = 0;
    if (move.kind == HoleMove::Kind::Dwell) {
        n = static_cast<std::size_t>(std::snprintf(text, sizeof text, "G04 P"));
        n += format_value(text + n, move.seconds, 0);
    } else {
        if (f.in_run)
            n += static_cast<std::size_t>(std::snprintf(text + n, sizeof text - n, f.incremental ? "G91 " : "G90 "));
        n += static_cast<std::size_t>(
            std::snprintf(text + n, sizeof text - n, move.kind == HoleMove::Kind::Rapid ? "G00" : "G01"));
        for (int i = 0; i < 3; ++i) {
            double step[kDataSets];
            for (int set = 0; set < kDataSets; ++set) step[set] = move.at[set][i] - f.last[set][i];
            if (std::fabs(step[0]) <= 1e-9 && std::fabs(step[1]) <= 1e-9) continue;
            // Absolute outside a run, a step inside one: either way the
            // same under both sets of machine data, as planned.
            double value = f.incremental ? step[0] : move.at[0][i];
            if (f.incremental ? !same(step[0], step[1]) : !same(move.at[0][i], move.at[1][i])) {
                refuse(w, a, a.line.number, "a hole whose moves depend on the machine data cannot be written flat");
                return false;
            }
            text[n++] = ' ';
            text[n++] = kAxisLetters[i];
            n += format_value(text + n, value, decimals_of(w, a));
        }
        for (int set = 0; set < kDataSets; ++set)
            for (int i = 0; i < 3; ++i) f.last[set][i] = move.at[set][i];
        w.motion_code_owed = true;
    }
    if (w.flat_words_pending && move.kind != HoleMove::Kind::Dwell) {
        // The first move carries the cycle block's other words (F, M...).
        flat_block_edits(w, a);
        hold_program_end(w, a);
        set_prefix(w.edits, text, n);
        bool owed = w.motion_code_owed;
        w.motion_code_owed = false;
        edit_line(a.line, a.block, w.edits, w.line);
        write_line(w, a, w.line.text, w.line.length);
        w.motion_code_owed = owed;
        w.flat_words_pending = false;
        return w.status == 0;
    }
    write_line(w, a, text, n);
    return w.status == 0;
}

void write_flat_hole(Writer& w, const Simulator& a, const Motion& hole) {
    bool in_run = w.cycle_form == Writer::CycleForm::FlatIncremental;
    FlatLine f{&w, &a, in_run, in_run && incremental(a.modal), {}};
    double from[kDataSets][3];
    for (int set = 0; set < kDataSets; ++set)
        for (int i = 0; i < 3; ++i)
            f.last[set][i] = from[set][i] = (w.before[set].v[i] - hole.origin[set].v[i]) / hole.unit;
    hole_moves(hole, from, write_flat_move, &f);
    if (w.flat_words_pending) write_flat_words(w, a, in_run);
    ++w.flat_holes;
}

void write_cycle_block(Writer& w, const Simulator& a) {
    const Command& command = a.command;
    if (w.setup.options->flat) {
        start_flat_cycle(w, a, false);
        return;
    }
    if (!incremental(a.modal)) {
        // In G90 a repeat drills the same place again: kept as written.
        base_edits(w, a);
        keep_cycle_words(w, a);
        write_edited(w, a);
        w.cycle_form = Writer::CycleForm::AsWritten;
        return;
    }
    w.cycle_form = Writer::CycleForm::Expanded;
    const HoleJob& job = a.holes;
    if (job.holes_left == 0) {
        // K0 drills no hole but keeps the cycle's data: written with
        // absolute levels and no place, its K0 kept.
        double unit = unit_scale(a.modal);
        base_edits(w, a);
        absolute_mode_edits(w, a);
        drop_word(w, a, 'X');
        drop_word(w, a, 'Y');
        absolute_cycle_words(w, a, (job.r_level[0] - a.origin[0].v[AxisZ]) / unit,
                             (job.bottom[0] - a.origin[0].v[AxisZ]) / unit);
        write_edited(w, a);
        return;
    }
    // The holes are written as they are made.
    if (job.holes_left > 1 && (command.has('X') || command.has('Y'))) {
        char text[96];
        std::snprintf(text, sizeof text, "its %ld holes are written one block each", job.holes_left);
        note(w, a, a.line.number, text);
    }
}

// A dwell in a flat program: G04 P with the time in seconds and a point,
// as grbl and LinuxCNC read it (a Fanuc control reads P in milliseconds).
void flat_dwell_edits(Writer& w, const Simulator& a) {
    const Command& command = a.command;
    char letter = command.has('P') ? 'P' : command.has('X') ? 'X' : command.has('U') ? 'U' : 0;
    if (letter == 0) return;
    const WordNumber& time = command.of(letter);
    double seconds =
        letter == 'P' && !time.point ? static_cast<double>(time.digits) / 1000.0 : number_value(time, 1000.0);
    for (int i = 0; i < a.block.count; ++i) {
        if (a.block.words[i].letter != letter) continue;
        w.edits.word[i] = {WordFate::Replace, 'P', seconds, false};
        break;
    }
    // As few decimals as the time needs, but always its point.
    int decimals = 0;
    while (decimals < 3 &&
           std::fabs(seconds * std::pow(10.0, decimals) - std::nearbyint(seconds * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    w.edits.decimals = decimals;
}

void write_planned(Writer& w, const Simulator& a, const Plan& plan) {
    switch (plan.kind) {
        case BlockKind::Cycle:
            write_cycle_block(w, a);
            return;
        case BlockKind::Move:
        case BlockKind::ReferenceReturn:
            if (incremental(a.modal)) {
                write_absolute(w, a, plan);
                return;
            }
            break;
        case BlockKind::OffsetSetting:
            if (plan.count > 0 && incremental(a.modal)) {
                write_absolute(w, a, plan);
                return;
            }
            break;
        case BlockKind::Other:
            break;
    }
    if (plan.kind == BlockKind::Move && !incremental(a.modal)) {
        write_absolute(w, a, plan);
        return;
    }
    // What moves nothing it names (a dwell's X is a time), moves in machine
    // coordinates or sets coordinates: its words as written.
    base_edits(w, a);
    absolute_mode_edits(w, a);
    if (w.setup.options->flat && a.command.in(ModalGroup::NonModal) == GCode::G04) flat_dwell_edits(w, a);
    write_edited(w, a);
}

// --- Block delete -----------------------------------------------------------

// Whether a "/" block means the same to the original and the expansion
// under either setting: it moves nothing, or moves in G90, and changes no
// mode, coordinates or program flow that later blocks read.
bool slash_block_is_neutral(const Writer& w, const Simulator& a) {
    const Command& command = a.command;
    const ModalState& before = w.modes_before;
    if (a.modal.distance != before.distance || a.modal.units != before.units || a.modal.work != before.work ||
        command.in(ModalGroup::Cycle) != GCode::None)
        return false;
    GCode non_modal = command.in(ModalGroup::NonModal);
    if (non_modal != GCode::None && non_modal != GCode::G04) return false;
    // An O number after the first block ends the program.
    if (command.has('O')) return false;
    for (int i = 0; i < command.m_count; ++i) {
        long m = command.m[i];
        if (m == 98 || m == 97 || m == 99 || m == 2 || m == 30) return false;
    }
    if (a.modal.cycle.code != GCode::None && (has_axis_words(command) || command.has('R'))) return false;
    return !(incremental(a.modal) && non_modal == GCode::None && has_axis_words(command));
}

// Checks the block delete rules before a block is written. Returns false
// when the expansion was refused.
bool check_block_delete(Writer& w, const Simulator& a) {
    const ExpandOptions& options = *w.setup.options;
    bool slash = (a.block.notes & NoteBlockDelete) != 0;
    const Command& command = a.command;
    unsigned axes = axes_named(command);
    if (options.block_delete_given) {
        if (slash) ++w.unslashed_blocks;
        return true;
    }
    if (slash) {
        // The first block also decides where a later "%" or O number ends
        // the program: it is never without effect.
        if (!slash_block_is_neutral(w, a) || w.executed_blocks == 0) {
            refuse(w, a, a.line.number,
                   "this block-delete block makes what follows depend on the block delete switch, and no one "
                   "absolute program moves as the original under both settings; give --block-delete on or off");
            return false;
        }
        ++w.slashed_blocks;
        if (command.in(ModalGroup::NonModal) == GCode::None) {
            w.slash_moved |= axes;
            w.slash_line = a.line.number;
        }
        return true;
    }
    GCode non_modal = command.in(ModalGroup::NonModal);
    bool moves_incrementally =
        incremental(a.modal) && (non_modal == GCode::None || non_modal == GCode::G28 || non_modal == GCode::G30);
    if (moves_incrementally && (axes & w.slash_moved) != 0) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "this block moves in G91 from where the block-delete block at line %ld leaves the tool, which "
                      "depends on the block delete switch; give --block-delete on or off",
                      w.slash_line);
        refuse(w, a, a.line.number, message);
        return false;
    }
    // An absolute word or a G92 makes the axis the same under both settings.
    if (non_modal == GCode::G92 || (!incremental(a.modal) && non_modal == GCode::None)) w.slash_moved &= ~axes;
    return true;
}

// --- Events -----------------------------------------------------------------

void note_dimension_words(Writer& w, const Block& block) {
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        if (word.number.point && std::strchr("XYZABCIJKRQ", word.letter) != nullptr &&
            word.number.decimals > w.decimals_seen)
            w.decimals_seen = word.number.decimals;
    }
}

// Writes the block's O word on a line of its own, and leaves it out of
// the block.
void write_program_number(Writer& w, const Simulator& a) {
    const ExpandOptions& options = *w.setup.options;
    // The block's own line is edited after this, so its buffer holds the
    // number meanwhile: an O word may be as long as its line.
    char* text = w.line.text;
    std::size_t n = 0;
    if (options.program_number >= 0) {
        n = static_cast<std::size_t>(std::snprintf(text, sizeof w.line.text, "O%ld", options.program_number));
    } else {
        // As the original writes it, leading zeros and all, without the
        // blanks it may be read across.
        text[n++] = 'O';
        for (int i = 0; i < a.block.count; ++i) {
            const Word& word = a.block.words[i];
            if (word.letter != 'O') continue;
            for (int k = word.begin + 1; k < word.end; ++k)
                if (!is_blank(a.line.text[k])) text[n++] = a.line.text[k];
            break;
        }
    }
    write_line(w, a, text, n);
    w.program_number_written = true;
    w.drop_program_number = true;
}

void write_start_comment(Writer& w, const Simulator& a) {
    char text[256];
    std::size_t n = static_cast<std::size_t>(std::snprintf(text, sizeof text, "(START"));
    const StartPosition& start = w.setup.options->start;
    for (int axis = 0; axis < 3; ++axis) {
        text[n++] = ' ';
        text[n++] = kAxisLetters[axis];
        n += format_value(text + n, start.xyz[axis], decimals_of(w, a));
    }
    n += static_cast<std::size_t>(std::snprintf(text + n, sizeof text - n, " FROM --start)"));
    write_line(w, a, text, n);
    w.start_written = true;
}

// Keeps what the report says of each axis that becomes unknown.
void follow_known_axes(Writer& w, const Simulator& a) {
    for (int axis = 0; axis < kAxes; ++axis) {
        bool now = known(a, axis);
        if (w.known_before[axis] && !now) {
            w.unknown_line[axis] = a.line.number;
            w.unknown_why[axis] = unknown_reason(a.command);
        }
        w.known_before[axis] = now;
    }
}

void remember_position(Writer& w, const Simulator& a, const Simulator* b) {
    for (int set = 0; set < kDataSets; ++set) w.before[set] = a.machine[set].position;
    if (b != nullptr) w.before_b = b->machine[0].position;
}

void on_block(Writer& w, const Simulator& a, const Simulator* b) {
    // A block that stopped the run is not written: the Stop event follows.
    if (a.state == RunState::Stopped) return;
    w.drop_program_number = false;
    switch (a.fate) {
        case BlockFate::Percent:
            if (w.lines_written == 0) {
                w.tape = true;
            } else {
                w.closing_percent = true;
            }
            write_line(w, a, a.line.text, a.line.length);
            return;
        case BlockFate::Blank:
            if (!is_blank_line(a.line.text, a.line.length)) write_line(w, a, a.line.text, a.line.length);
            return;
        case BlockFate::Skipped:
            ++w.skipped_blocks;
            return;
        case BlockFate::Refused:
            return;
        case BlockFate::Executed:
            break;
    }
    // Another program's number after the first block ends the program: the
    // output ends there too, without it, whatever blocks it left out before.
    bool ends_program = a.state == RunState::Ended && a.depth == 0 && a.command.has('O') && w.executed_blocks > 0;
    note_dimension_words(w, a.block);
    w.named_axes |= axes_named(a.command) | kLinearAxes;
    bool allowed = check_block_delete(w, a);
    ++w.executed_blocks;
    if (!w.units_seen) {
        w.units_seen = true;
        w.first_units = a.modal.units;
    }
    if (a.modal.units != w.first_units) w.units_changed = true;
    if (!allowed || ends_program || !within_written_range(w, a, nullptr, nullptr, 0)) return;
    if (!w.start_written && takes_start(a) && w.setup.options->start.given) write_start_comment(w, a);
    Plan plan;
    plan.why[0] = '\0';
    plan_block(w, a, b, plan);
    if (w.run.open) {
        // One run, not a switch at every block: it goes on while an axis is
        // unknown, and while the block itself could not be written absolute.
        if (!all_known(w, a) || plan.form == Form::Run) {
            write_as_original(w, a, plan.kind == BlockKind::Cycle);
            follow_known_axes(w, a);
            return;
        }
        close_run(w, a, true);
    }
    if (plan.form == Form::NeedsStart) {
        refuse(w, a, a.line.number, plan.why);
        return;
    }
    if (plan.form == Form::Run) {
        // The program's number stays on the first block: an O word after
        // one ends the program.
        if (a.command.has('O') && a.block_depth == 0) write_program_number(w, a);
        open_run(w, a, plan.why);
        write_as_original(w, a, plan.kind == BlockKind::Cycle);
    } else {
        // A G28 or G30 intermediate point and a G10 offset are written
        // absolute but are no end position: they are measured here.
        if (plan.kind == BlockKind::ReferenceReturn || plan.kind == BlockKind::OffsetSetting) {
            double values[kAxes + 2];
            char letters[kAxes + 2];
            for (int i = 0; i < plan.count; ++i) {
                values[i] = plan.targets[i].at[0];
                letters[i] = kAxisLetters[plan.targets[i].axis];
            }
            if (!within_written_range(w, a, values, letters, plan.count)) return;
        }
        write_planned(w, a, plan);
    }
    follow_known_axes(w, a);
}

void on_call(Writer& w, const Simulator& a) {
    int depth = a.depth;
    if (depth <= 0 || depth > kMaxCallDepth) return;
    const CallFrame& frame = a.frames[depth - 1];
    long iteration = frame.repeats - frame.repeats_left + 1;
    char* words = w.call_words[depth - 1];
    if (iteration == 1) {
        // The call's own words, from its block, without parentheses.
        std::size_t n = 0;
        for (int i = 0; i < a.block.count; ++i) {
            const Word& word = a.block.words[i];
            long code = 0;
            bool call_word = (word.letter == 'M' && whole_number(word.number, code) && (code == 98 || code == 97)) ||
                             word.letter == 'P' || word.letter == 'L';
            if (!call_word) continue;
            if (n > 0 && n + 1 < sizeof w.call_words[0]) words[n++] = ' ';
            for (int k = word.begin; k < word.end && n + 1 < sizeof w.call_words[0]; ++k) {
                char c = a.line.text[k];
                if (c != '(' && c != ')' && c != ' ' && c != '\t') words[n++] = c;
            }
        }
        words[n] = '\0';
        if (frame.call_line != w.noted_call_line) {
            char text[200];
            std::snprintf(text, sizeof text, "%s is written out: %ld call%s, each as the blocks it runs", words,
                          frame.repeats, frame.repeats == 1 ? "" : "s");
            note(w, a, frame.call_line, text);
            w.noted_call_line = frame.call_line;
        }
    }
    char text[200];
    int n = std::snprintf(text, sizeof text, "(%s - CALL %ld OF %ld)", words, iteration, frame.repeats);
    write_line(w, a, text, static_cast<std::size_t>(n));
}

void on_hole(Writer& w, const Simulator& a, const Motion& hole) {
    // The hole's place and its levels, as they would be written.
    const double written[4] = {(hole.end[0].v[AxisX] - hole.origin[0].v[AxisX]) / hole.unit,
                               (hole.end[0].v[AxisY] - hole.origin[0].v[AxisY]) / hole.unit,
                               (hole.r_level[0] - hole.origin[0].v[AxisZ]) / hole.unit,
                               (hole.bottom[0] - hole.origin[0].v[AxisZ]) / hole.unit};
    if (!within_written_range(w, a, written, "XYRZ", 4)) return;
    if (w.cycle_form == Writer::CycleForm::Flat || w.cycle_form == Writer::CycleForm::FlatIncremental) {
        write_flat_hole(w, a, hole);
        return;
    }
    if (w.cycle_form != Writer::CycleForm::Expanded) return;
    const Command& command = a.command;
    double unit = hole.unit;
    double at[2];
    for (int i = 0; i < 2; ++i) at[i] = (hole.end[0].v[i] - hole.origin[0].v[i]) / unit;
    double r = (hole.r_level[0] - hole.origin[0].v[AxisZ]) / unit;
    double z = (hole.bottom[0] - hole.origin[0].v[AxisZ]) / unit;
    // A repeat steps the axes the block names; one that names neither X
    // nor Y drills the same place again, as a repeat in G90 does: its K
    // or L is kept.
    bool steps = command.has('X') || command.has('Y');
    if (hole.repeat == 1) {
        base_edits(w, a);
        if (steps && a.holes.holes_left > 0) hold_program_end(w, a);
        absolute_mode_edits(w, a);
        replace_word(w, a, 'X', at[0]);
        replace_word(w, a, 'Y', at[1]);
        if (steps) {
            drop_word(w, a, 'K');
            drop_word(w, a, 'L');
        }
        absolute_cycle_words(w, a, r, z);
        write_edited(w, a);
    } else if (steps) {
        // The next hole's place, in the absolute program: the axes the
        // block steps, and only those, since the others may be unknown.
        char text[128];
        std::size_t n = 0;
        for (int i = 0; i < 2; ++i) {
            if (!command.has(i == 0 ? 'X' : 'Y')) continue;
            if (n > 0) text[n++] = ' ';
            text[n++] = i == 0 ? 'X' : 'Y';
            n += format_value(text + n, at[i], decimals_of(w, a));
        }
        write_line(w, a, text, n);
        ++w.holes_as_blocks;
    }
}

}  // namespace

void begin_writer(Writer& w, const WriterSetup& setup) {
    w.setup = setup;
    for (bool& k : w.known_before) k = true;
}

void refuse(Writer& w, const Simulator& a, long line, const char* message) {
    if (w.status != 0) return;
    w.status = 2;
    std::fprintf(w.setup.report, "%s:%ld: %s\n", a.setup.name, line, message);
}

void write_event(Writer& w, const Simulator& a, const Simulator* b, const Motion& e) {
    if (w.status != 0) return;
    switch (e.kind) {
        case MotionKind::Start:
            for (int axis = 0; axis < kAxes; ++axis) w.known_before[axis] = known(a, axis);
            remember_position(w, a, b);
            return;
        case MotionKind::Block:
            on_block(w, a, b);
            remember_position(w, a, b);
            w.modes_before = a.modal;
            return;
        case MotionKind::Call:
            on_call(w, a);
            return;
        case MotionKind::Hole:
            on_hole(w, a, e);
            remember_position(w, a, b);
            return;
        default:
            return;
    }
}

void finish_writer(Writer& w, const Simulator& a) {
    if (w.status != 0) return;
    // The program has ended: no G90 after its end, but the run is reported.
    close_run(w, a, false);
    if (w.held_end != 0) write_text(w, a, w.held_end == 2 ? "M02" : "M30");
    if (w.tape && !w.closing_percent) write_text(w, a, "%");
}

}  // namespace ncabs::expand
