// Each executed block of the original becomes the absolute program's text:
// its incremental X, Y, Z, A, B, C words written as absolute positions, its
// G91 as G90, its K or L repeat in G91 written out hole by hole, its calls
// written out block by block. Where a position depends on the machine data,
// the blocks keep the original's incremental form in a run between an
// inserted G91 and an inserted G90.

#include "expand/block_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

namespace {

// --- Blocks -----------------------------------------------------------------

// A block with its targets written as absolute words.
void write_absolute(Writer& w, const Simulator& a, const Plan& plan) {
    base_edits(w, a);
    absolute_mode_edits(w, a);
    // LinuxCNC's polar words become the X and Y they reach.
    bool polar = (a.command.letters & kPolarBits) != 0;
    if (polar) {
        drop_word(w, a, '@');
        drop_word(w, a, '^');
    }
    for (int i = 0; i < plan.count; ++i) {
        char letter = kAxisLetters[plan.targets[i].axis];
        if (polar && (letter == 'X' || letter == 'Y')) {
            add_word(w.edits, letter, plan.targets[i].at[0]);
        } else {
            replace_word(w, a, letter, plan.targets[i].at[0]);
        }
    }
    write_edited(w, a);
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
    if ((w.to.flat || w.to.other) && a.command.in(ModalGroup::NonModal) == GCode::G04) dwell_edits(w, a);
    write_edited(w, a);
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
    // Before the start is taken, nothing has stood anywhere yet.
    if (!w.start_seen) return;
    for (int axis = 0; axis < kAxes; ++axis) {
        bool now = known(a, axis);
        if (w.known_before[axis] && !now) {
            w.unknown_line[axis] = a.line.number;
            w.unknown_why[axis] = unknown_reason(a.command);
        }
        w.known_before[axis] = now;
    }
}

// Whether a flat program can hold the block: controls of the grbl class
// have no cutter compensation. Refuses the expansion where it cannot.
bool flat_reads(Writer& w, const Simulator& a) {
    if (!w.to.flat) return true;
    GCode compensation = a.command.in(ModalGroup::RadiusComp);
    const char* what = nullptr;
    if (compensation != GCode::None && compensation != GCode::G40) {
        what = "cutter radius compensation";
    } else if (a.command.in(ModalGroup::SpindleMode) == GCode::G96) {
        compensation = GCode::G96;  // its S would be read as revolutions per minute
        what = "constant surface speed";
    }
    if (what == nullptr) return true;
    char code[kGCodeTextLength], message[256];
    g_code_text(compensation, code);
    if (!w.to.writes->cycles) {
        std::snprintf(message, sizeof message, "%s (%s) cannot be written for %s: it has none", code, what,
                      w.to.reads->name);
    } else {
        std::snprintf(message, sizeof message,
                      "%s (%s) cannot be written flat: controls of the grbl class have none; expand without --flat "
                      "to keep it",
                      code, what);
    }
    refuse(w, a, a.line.number, message);
    return false;
}

// Found by fuzz_macro: where a parametric line that reads where the tool
// stands takes the start, the expansion, which has no such line, takes it
// at its first block that moves or reads where the tool stands, in the
// work coordinates and unit in force before that block: a block between
// them that changes those would put the expansion's start elsewhere.
bool start_frame_kept(Writer& w, const Simulator& a) {
    if (w.start_by_reading == 0 || w.output_started) return true;
    bool kept = w.modes_before.units == w.start_units;
    for (int set = 0; set < kDataSets; ++set)
        for (int axis = 0; axis < kAxes; ++axis)
            kept = kept && std::fabs(w.origin_before[set].v[axis] - w.start_origin[set].v[axis]) <= kSame;
    if (kept) return true;
    char message[256];
    std::snprintf(message, sizeof message,
                  "the work coordinates, an offset or the unit changed after line %ld read where the tool stands, "
                  "before the first move: the expansion has no line that reads it, and would take the start here, "
                  "elsewhere; it cannot be written",
                  w.start_by_reading);
    refuse(w, a, a.line.number, message);
    return false;
}

// Whether a block, moving nothing, reads where the tool stands: a plain
// program takes its start there.
bool reads_position(const Simulator& a) {
    switch (a.command.in(ModalGroup::NonModal)) {
        case GCode::G92:
        case GCode::G10:
        case GCode::G28:
        case GCode::G30:
        case GCode::G53:
            return true;
        default:
            return false;
    }
}

// Whether the output holds the tape's "%" lines: grbl reads none.
bool writes_percent(const Writer& w) {
    return !w.to.other || w.to.writes->percent_lines;
}

void remember_position(Writer& w, const Simulator& a, const Simulator* b) {
    for (int set = 0; set < kDataSets; ++set) w.before[set] = a.machine[set].position;
    for (int set = 0; set < kDataSets; ++set) w.origin_before[set] = a.origin[set];
    if (b != nullptr) w.before_b = b->machine[0].position;
}

// The modes that M72, or the return from a level where M73 saved them, set
// again: the output has no call levels, so its control is told them. Its
// distance mode is G90 but in an incremental run, which keeps the
// original's.
void write_restored_modes(Writer& w, const Simulator& a) {
    const ModalState& m = a.restored;
    bool incremental_words = w.run.open && incremental(m);
    char text[96];
    int n = std::snprintf(text, sizeof text, "G%d G%d G%d", m.units == Units::Inches ? 20 : 21, plane_number(m.plane),
                          incremental_words ? 91 : 90);
    // The return level where one was given (a flat program has no cycles).
    if (m.return_level_given && !w.to.flat)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " G%d",
                           m.return_level == ReturnLevel::R ? 99 : 98);
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " G%d %s", 54 + m.work,
                       m.g92_applied ? "G92.3" : "G92.2");
    // LinuxCNC restores the feed too, as F%.1f (restore_settings), 0 where
    // none was given before the modes were saved.
    if (std::fabs(m.feed) < 1e9) {
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " F%.1f", m.feed);
        if (text[n - 1] == '0' && text[n - 2] == '.') text[--n] = '\0';
    }
    write_text(w, a, text);
}

void on_block(Writer& w, const Simulator& a, const Simulator* b) {
    // A block that stopped the run is not written: the Stop event follows.
    if (a.state == RunState::Stopped) return;
    w.frame.drop_program_number = false;
    if (!check_parametric_block_delete(w, a)) return;
    switch (a.fate) {
        case BlockFate::Percent:
            if (w.lines_written == 0) {
                w.frame.tape = true;
            } else {
                w.frame.closing_percent = true;
            }
            if (!writes_percent(w)) return;
            write_line(w, a, a.line.text, a.line.length);
            return;
        case BlockFate::Blank:
            // A parametric line that read where the tool stands took the start.
            if (!w.start_written && a.start_applied && a.start_line == a.line.number && w.setup.options->start.given)
                write_start_comment(w, a);
            if (a.start_applied && a.start_line == a.line.number && !w.output_started) {
                w.start_by_reading = a.line.number;
                w.start_units = a.modal.units;
                for (int set = 0; set < kDataSets; ++set) w.start_origin[set] = a.origin[set];
            }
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
    if (!allowed || ends_program || !within_written_range(w, a, nullptr, nullptr, 0) || !flat_reads(w, a)) return;
    if (!start_frame_kept(w, a)) return;
    if (reads_position(a)) w.output_started = true;
    if (w.to.other) give_program_number(w, a);
    // The start is taken at this block: the comment says where the tool
    // must stand.
    if (!w.start_written && a.start_applied && a.start_line == a.line.number && w.setup.options->start.given)
        write_start_comment(w, a);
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
        // A macro call (G65, an O-word call) leaves no words in its block:
        // the call as written.
        if (n == 0)
            for (const char* c = a.call_text; *c != '\0' && n + 1 < sizeof w.call_words[0]; ++c)
                if (*c != '(' && *c != ')') words[n++] = *c;
        words[n] = '\0';
        // Once for each time the call's line runs: a call in a loop is
        // noted with its count.
        char text[200];
        char calls[32];
        std::snprintf(text, sizeof text, "%s is written out: %s call%s, each as the blocks it runs", words,
                      count_text(frame.repeats, calls), frame.repeats == 1 ? "" : "s");
        note(w, frame.call_line, text);
    }
    char text[200];
    int n = std::snprintf(text, sizeof text, "(%s - CALL %ld OF %ld)", words, iteration, frame.repeats);
    write_line(w, a, text, static_cast<std::size_t>(n));
}

void on_hole(Writer& w, const Simulator& a, const Motion& hole) {
    // The hole's place on its plane and its levels across it, as they
    // would be written.
    PlaneAxes axes = plane_axes(hole.plane);
    const double written[4] = {(hole.end[0].v[axes.first] - hole.origin[0].v[axes.first]) / hole.unit,
                               (hole.end[0].v[axes.second] - hole.origin[0].v[axes.second]) / hole.unit,
                               (hole.r_level[0] - hole.origin[0].v[axes.across]) / hole.unit,
                               (hole.bottom[0] - hole.origin[0].v[axes.across]) / hole.unit};
    const char letters[5] = {kAxisLetters[axes.first], kAxisLetters[axes.second], 'R', kAxisLetters[axes.across], '\0'};
    if (!within_written_range(w, a, written, letters, 4)) return;
    if (w.cycle.form == CycleWriting::Form::Flat || w.cycle.form == CycleWriting::Form::FlatIncremental) {
        write_flat_hole(w, a, hole);
        return;
    }
    if (w.cycle.form == CycleWriting::Form::Expanded) write_expanded_hole(w, a, hole);
}

}  // namespace

void write_program_number(Writer& w, const Simulator& a) {
    const ExpandOptions& options = *w.setup.options;
    // The block's own line is edited after this, so its buffer holds the
    // number meanwhile: an O word may be as long as its line.
    char* text = w.line.text;
    std::size_t n = 0;
    bool comment = w.to.other && w.to.writes->program_number == ProgramNumber::Comment;
    if (comment) text[n++] = '(';
    if (options.program_number >= 0) {
        n += static_cast<std::size_t>(std::snprintf(text + n, sizeof w.line.text - n, "O%ld", options.program_number));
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
    if (comment) text[n++] = ')';
    write_line(w, a, text, n);
    w.frame.program_number_written = true;
    w.frame.drop_program_number = true;
}

void begin_writer(Writer& w, const WriterSetup& setup) {
    w.setup = setup;
    const ExpandOptions& options = *setup.options;
    w.to.control = output_control(options);
    w.to.reads = &control_rules(w.to.control);
    w.to.writes = &writing_rules(w.to.control);
    w.to.other = written_for_other(options);
    w.to.flat = options.flat || !w.to.writes->cycles;
    for (bool& k : w.known_before) k = true;
}

void refuse(Writer& w, const Simulator& a, long line, const char* message) {
    if (w.status != 0) return;
    w.status = 2;
    std::fprintf(w.setup.report, "%s:%ld: %s\n", a.setup.name, line, message);
}

void write_event(Writer& w, const Simulator& a, const Simulator* b, const Motion& e, const Motion* other) {
    if (w.status != 0) return;
    switch (e.kind) {
        case MotionKind::Start:
            // Where the tool stands as the start is taken, before the
            // block that takes it moves it: from the event, since the
            // simulation has run that block to its end.
            w.start_seen = true;
            for (int axis = 0; axis < kAxes; ++axis) {
                double apart = (e.end[0].v[axis] - e.origin[0].v[axis]) - (e.end[1].v[axis] - e.origin[1].v[axis]);
                w.known_before[axis] = std::fabs(apart) <= kSame * (is_rotary(axis) ? 1.0 : e.unit);
            }
            for (int set = 0; set < kDataSets; ++set) w.before[set] = e.end[set];
            if (other != nullptr) w.before_b = other->end[0];
            return;
        case MotionKind::Block:
            if (a.modes_restored && a.restored_before_words && a.state != RunState::Stopped) write_restored_modes(w, a);
            on_block(w, a, b);
            if (a.modes_restored && !a.restored_before_words && a.state != RunState::Stopped)
                write_restored_modes(w, a);
            remember_position(w, a, b);
            w.modes_before = a.modal;
            return;
        case MotionKind::Call:
            on_call(w, a);
            return;
        case MotionKind::Hole:
            on_hole(w, a, e);
            remember_position(w, a, b);
            w.output_started = true;
            return;
        case MotionKind::Rapid:
        case MotionKind::Feed:
        case MotionKind::Arc:
        case MotionKind::Dwell:
            w.output_started = true;
            return;
        default:
            return;
    }
}

void finish_writer(Writer& w, const Simulator& a) {
    if (w.status != 0) return;
    // The program has ended: no G90 after its end, but the run is reported.
    close_run(w, a, false);
    if (w.frame.held_end != 0) write_text(w, a, w.frame.held_end == 2 ? "M02" : "M30");
    if (w.frame.tape && !w.frame.closing_percent && writes_percent(w)) write_text(w, a, "%");
}

}  // namespace ncabs::expand