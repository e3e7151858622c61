// The text of each written block: the original's line with its words
// edited, the positions it reaches, and the lines the writer adds.

#include <cmath>
#include <cstring>

#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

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

namespace {

// Whether a line opens the program: the tape's "%", or its number.
bool opens_program(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i < length && (text[i] == '%' || text[i] == 'O' || text[i] == 'o' || text[i] == ':');
}

}  // namespace

void write_line(Writer& w, const Simulator& a, const char* text, std::size_t length) {
    if (w.status != 0) return;
    if (!w.frame.marked && !opens_program(text, length)) {
        // The program says what it is, so that ncabs-check and the operator
        // can tell it from a conversion.
        w.frame.marked = true;
        // Flat by --flat, or for another control that has no cycles.
        write_text(w, a, w.setup.options->flat || (w.to.other && w.to.flat) ? kFlatMark : kExpandedMark);
        if (w.status != 0) return;
    }
    if (w.lines_written >= w.setup.options->max_blocks) {
        char message[256], count[32];
        long call_line = a.depth > 0 ? a.frames[0].call_line : 0;
        if (call_line != 0) {
            std::snprintf(message, sizeof message,
                          "the expanded program would hold more than %s blocks (--max-blocks), by the call at line %ld",
                          count_text(w.setup.options->max_blocks, count), call_line);
        } else {
            std::snprintf(message, sizeof message, "the expanded program would hold more than %s blocks (--max-blocks)",
                          count_text(w.setup.options->max_blocks, count));
        }
        refuse(w, a, call_line != 0 ? call_line : a.line.number, message);
        return;
    }
    if (w.to.other && !line_for_target(w, a, text, length)) return;
    w.setup.text->append(text, length);
    w.setup.text->append("\r\n", 2);
    ++w.lines_written;
    w.written_from[w.lines_written % Writer::kLinesRemembered] = a.line.number;
}

long original_line_of(const Writer& w, long long output_line) {
    if (output_line <= 0 || output_line > w.lines_written || w.lines_written - output_line >= Writer::kLinesRemembered)
        return 0;
    return w.written_from[output_line % Writer::kLinesRemembered];
}

void write_text(Writer& w, const Simulator& a, const char* text) {
    write_line(w, a, text, std::strlen(text));
}

void write_edited(Writer& w, const Simulator& a) {
    // After holes written as plain moves, the output's G00 or G01 may not
    // be the original's: the first move after them says which.
    const Command& command = a.command;
    if (w.cycle.motion_code_owed && a.fate == BlockFate::Executed && has_axis_words(command) &&
        command.in(ModalGroup::NonModal) == GCode::None && a.modal.cycle.code == GCode::None) {
        if (command.in(ModalGroup::Motion) == GCode::None && w.edits.prefix_length == 0) {
            char code[8];
            int n = std::snprintf(code, sizeof code, "G%02d", g_number(a.modal.motion));
            set_prefix(w.edits, code, static_cast<std::size_t>(n));
        }
        w.cycle.motion_code_owed = false;
    }
    if (w.to.other && a.fate == BlockFate::Executed) {
        if (command.has('F')) w.to.feed_given = true;
        if (owes_feed(w, a, block_feeds(a))) add_word(w.edits, 'F', a.modal.feed);
    }
    edit_line(a.line, a.block, w.edits, w.line);
    if (w.line.length > 0) write_line(w, a, w.line.text, w.line.length);
}

void note(Writer& w, long line, const char* text) {
    add_note(w.notes, line, text);
}

// --- Edits every block gets -------------------------------------------------

// The code of a G word of a block the simulation has executed, and its
// group (G90, G90. and G90.0 alike).
GCode code_of_word(const Word& word, ModalGroup& group) {
    StopReason reason = StopReason::None;
    char text[kGCodeTextLength];
    return g_code_of(word.number, kAllControls, group, reason, text);
}

bool is_g91(const Word& word) {
    ModalGroup group = ModalGroup::NonModal;
    return word.letter == 'G' && code_of_word(word, group) == GCode::G91;
}

ModalGroup g_group_of(const Word& word) {
    ModalGroup group = ModalGroup::NonModal;
    code_of_word(word, group);
    return group;
}

GCode code_of_word(const Word& word) {
    ModalGroup group = ModalGroup::NonModal;
    return code_of_word(word, group);
}

// Whether a G word is of the canned cycles or their return level.
bool is_cycle_word(const Word& word) {
    ModalGroup group = g_group_of(word);
    return group == ModalGroup::Cycle || group == ModalGroup::ReturnLevel;
}

// Where the point goes in a dimension number written without one: the
// increments it counts, 3 or 4 decimals (0.001 degree for A, B and C), or
// none where the control reads whole units. Exact, whatever its length.
int point_place(const Simulator& a, char letter) {
    if (a.rules->whole_units) return 0;
    bool rotary = letter == 'A' || letter == 'B' || letter == 'C';
    return !rotary && a.modal.units == Units::Inches ? 4 : 3;
}

// A code a flat program leaves out, noted once for the whole program.
void note_left_out(Writer& w, const Simulator& a, const Word& word) {
    if (is_cycle_word(word) || w.to.left_out_noted) return;
    w.to.left_out_noted = true;
    note(w, a.line.number,
         "codes that change no programmed path (G64, G05.1, G187 and their like) are left out from here on: "
         "controls of the grbl class reject codes they do not know");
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
    // A flat program leaves out a code that changes no path with its P, Q
    // and E (G64 P0.01, G05.1 Q1, G187 P2 E0.01); a dwell, a cycle, G10 or
    // G30 in the same block keeps the P it reads.
    bool leaves_out_words = false;
    bool m_reads_e = false;  // LinuxCNC's M66 to M68
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        long code = 0;
        // A call's P and L, and the P of a return to a label (M99 P20), go
        // with the call or return written out.
        if (word.letter == 'M' && whole_number(word.number, code) && (code == 98 || code == 97 || code == 99))
            call = true;
        if (word.letter == 'G' && ((w.to.flat && flat_leaves_out(code_of_word(word))) || target_leaves_out(w, word)))
            leaves_out_words = true;
        if (word.letter == 'M' && whole_number(word.number, code) && code >= 66 && code <= 68) m_reads_e = true;
    }
    // No dwell, cycle or G10 reads an E: it goes with the code left out
    // (found by fuzz_expand: G187 P2 E0.001 in a cycle block left its E).
    bool leaves_out_e = leaves_out_words && !m_reads_e;
    // A hole keeps the P and Q its cycle reads (found by fuzz_expand: a G81
    // block kept G64's P, which no code of the output read).
    GCode cycle = holes_block(a, a.command) ? a.modal.cycle.code : GCode::None;
    bool cycle_reads_p = cycle_reads(cycle, 'P', a.readers);
    bool cycle_reads_q = cycle_reads(cycle, 'Q', a.readers);
    long main_line = w.furthest_main_line;
    if (a.block_depth == 0 && a.line.number > w.furthest_main_line) w.furthest_main_line = a.line.number;
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        WordEdit& edit = w.edits.word[i];
        long code = 0;
        switch (word.letter) {
            case 'N':
                // A block run again (a loop, a jump back) is no place to
                // restart at: one N of each number stays, the first.
                if (a.block_depth > 0 || a.line.number <= main_line) edit.fate = WordFate::Drop;
                break;
            case 'M':
                if (whole_number(word.number, code) && (code == 98 || code == 97 || code == 99))
                    edit.fate = WordFate::Drop;
                // The modes M70 to M73 save and restore are written out
                // where they are restored: the expansion has no call
                // levels to save them at.
                if (a.rules->saves_modes && whole_number(word.number, code) && code >= 70 && code <= 73)
                    edit.fate = WordFate::Drop;
                break;
            case 'P':
            case 'L':
                if (call && !non_modal_reads(a.command, word.letter)) edit.fate = WordFate::Drop;
                if (word.letter == 'P' && leaves_out_words && !non_modal_reads(a.command, 'P') && !cycle_reads_p)
                    edit.fate = WordFate::Drop;
                break;
            case 'O':
                if (w.frame.drop_program_number) edit.fate = WordFate::Drop;
                // A control that reads no program number gets it as a comment.
                if (edit.fate == WordFate::Keep && a.block_depth == 0 && w.to.other &&
                    w.to.writes->program_number == ProgramNumber::Comment) {
                    if (!w.frame.program_number_written) write_program_number(w, a);
                    edit.fate = WordFate::Drop;
                }
                // The original's number numbers the program: none is added.
                if (edit.fate != WordFate::Drop && a.block_depth == 0) w.to.numbered = true;
                if (a.block_depth == 0 && options.program_number >= 0 && !w.frame.program_number_written) {
                    edit = {WordFate::Replace, 'O', static_cast<double>(options.program_number), true};
                    w.frame.program_number_written = true;
                }
                break;
            case 'G':
                // A flat program knows no canned cycle, G80, G98 or G99,
                // and no code that changes no programmed path.
                if (w.to.flat && (is_cycle_word(word) || flat_leaves_out(code_of_word(word)))) {
                    edit.fate = WordFate::Drop;
                    note_left_out(w, a, word);
                }
                break;
            case 'Q':
                if (leaves_out_words && !cycle_reads_q) edit.fate = WordFate::Drop;
                break;
            case 'E':
                if (leaves_out_e) edit.fate = WordFate::Drop;
                break;
            default:
                break;
        }
        // A dimension number without a point reads otherwise on another
        // control: written with its point, it reads the same on all.
        if (edit.fate == WordFate::Keep && !word.number.point && word.number.digits != 0 &&
            is_dimension_word(a, a.command, word.letter))
            edit = {WordFate::WithPoint, word.letter, 0.0, false, point_place(a, word.letter)};
    }
    if (w.to.other) edits_for_target(w, a);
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

}  // namespace ncabs::expand
