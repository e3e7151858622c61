// Writing for another control than the original's (--to): each code and
// word as that control reads it, by its writing rules, or the expansion
// refused by name where it cannot be. The output's simulation reads the
// text under that control's rules, so whatever is missed here is caught by
// the proof.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "expand/flat_holes.h"
#include "expand/writer_steps.h"
#include "machine/m_codes.h"

namespace ncabs::expand {

using namespace machine;

namespace {

const char* to_name(const Writer& w) {
    return w.to.reads->name;
}

// The code a G word is to a control. Where it is none that the
// simulation follows, text says what the control reads it as, "G76
// (threading)", or just the code.
GCode code_to(const Word& word, Control control, char text[kGCodeTextLength]) {
    ModalGroup group = ModalGroup::NonModal;
    StopReason reason = StopReason::None;
    GCode code = g_code_of(word.number, control_bit(control), group, reason, text);
    // Another control's name for it says nothing of this one's reading.
    if (reason == StopReason::CodeOfAnotherControl) *std::strchr(text, ' ') = '\0';
    return code;
}

// The code and what it does, "G41 (cutter compensation left)".
void named_code(GCode code, char* text, std::size_t room) {
    char number[kGCodeTextLength];
    g_code_text(code, number);
    std::snprintf(text, room, "%s (%s)", number, g_code_name(code));
}

// Why the output's control cannot take a code: it reads it otherwise, or
// not at all.
void other_reading(GCode to, const char* to_text, char* why, std::size_t room) {
    const char* name = std::strchr(to_text, '(');
    if (to != GCode::None) {
        std::snprintf(why, room, "it reads it otherwise (%s)", g_code_name(to));
    } else if (name != nullptr) {
        std::snprintf(why, room, "it reads it otherwise (%.*s)", static_cast<int>(std::strlen(name) - 2), name + 1);
    } else {
        std::snprintf(why, room, "it does not read it");
    }
}

void refuse_code(Writer& w, const Simulator& a, const char* code, const char* why) {
    char message[640];
    std::snprintf(message, sizeof message, "%s cannot be written for %s: %s", code, to_name(w), why);
    refuse(w, a, a.line.number, message);
}

// A word of the block as written, without its blanks: G43's H02.
void word_text(const Simulator& a, char letter, char* text, std::size_t room) {
    std::size_t n = 0;
    for (int i = 0; i < a.block.count && n == 0; ++i) {
        const Word& word = a.block.words[i];
        if (word.letter != letter) continue;
        for (int k = word.begin; k < word.end && n + 1 < room; ++k)
            if (a.line.text[k] != ' ' && a.line.text[k] != '\t') text[n++] = a.line.text[k];
    }
    text[n] = '\0';
}

void g_word_for_target(Writer& w, const Simulator& a, const Word& word, WordEdit& edit) {
    char from_text[kGCodeTextLength], to_text[kGCodeTextLength];
    GCode from = code_to(word, w.setup.options->control, from_text);
    GCode to = code_to(word, w.to.control, to_text);
    // Cycles are the cycle block's to write or refuse.
    if (from == to || from == GCode::None || is_cycle(from)) return;
    char code[160];
    named_code(from, code, sizeof code);
    if (flat_leaves_out(from)) {
        edit.fate = WordFate::Drop;
        if (!w.to.left_out_noted) {
            w.to.left_out_noted = true;
            char text[320];
            std::snprintf(text, sizeof text,
                          "%s is left out, as are from here on the codes that change no programmed path and %s "
                          "does not read",
                          code, to_name(w));
            note(w, a.line.number, text);
        }
        return;
    }
    char why[200];
    if ((from == GCode::G43 || from == GCode::G44) && !w.to.writes->length_by_h) {
        char h[32];
        word_text(a, 'H', h, sizeof h);
        std::snprintf(why, sizeof why,
                      "it has only G43.1 with the length itself, and the length of %s is in the machine's tool table",
                      h[0] != '\0' ? h : "the tool");
    } else {
        other_reading(to, to_text, why, sizeof why);
    }
    refuse_code(w, a, code, why);
}

void m_word_for_target(Writer& w, const Simulator& a, long code) {
    MCodeReading to = m_code_reading(code, control_bit(w.to.control));
    if (code == 6 && w.to.writes->tool_change_by_sender) {
        if (!w.to.tool_change_noted) {
            w.to.tool_change_noted = true;
            note(w, a.line.number,
                 "M6 is kept for the sender, which stops at it for the tool change: grbl itself rejects M6");
        }
        return;
    }
    if (to.what != MClass::Unknown) return;
    MCodeReading from = m_code_reading(code, control_bit(w.setup.options->control));
    char text[96], why[96];
    std::snprintf(text, sizeof text, "M%ld (%s)", code, from.name);
    std::snprintf(why, sizeof why, "it rejects it (\"%s\")", to.name);
    refuse_code(w, a, text, why);
}

// A repeat count of a cycle block in the letter the output's control
// counts with.
void repeat_for_target(Writer& w, const Simulator& a, const Word& word, WordEdit& edit) {
    long count = 0;
    if (!whole_number(word.number, count)) return;
    const ControlRules& to = *w.to.reads;
    if (count == 0 && !to.zero_repeat) {
        char text[32];
        std::snprintf(text, sizeof text, "%c0 (no hole, the cycle kept)", word.letter);
        refuse_code(w, a, text, "it cannot repeat a cycle zero times");
        return;
    }
    bool read = word.letter == 'K' ? to.repeat_k : to.repeat_l;
    if (!read && (to.repeat_k || to.repeat_l))
        edit = {WordFate::Replace, to.repeat_l ? 'L' : 'K', static_cast<double>(count), true};
}

// Whether a time is a whole number of milliseconds, ms.
bool whole_milliseconds(double seconds, double& ms) {
    ms = std::nearbyint(seconds * 1000.0);
    return std::fabs(seconds * 1000.0 - ms) < 1e-6;
}

void add_code(BlockEdits& edits, const char* code) {
    std::size_t n = std::strlen(code);
    if (edits.added_length + n + 1 > sizeof edits.added) return;
    edits.added[edits.added_length++] = ' ';
    std::memcpy(edits.added + edits.added_length, code, n);
    edits.added_length += n;
}

// Whether a line holds an F word outside its comments.
bool gives_feed(const char* text, std::size_t length) {
    bool comment = false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ';' && !comment) return false;
        if (c == '(') comment = true;
        if (c == ')') comment = false;
        if (!comment && (c == 'F' || c == 'f')) return true;
    }
    return false;
}

// Where the next comment of the line from from on that a control runs as
// a command begins (the command word's first character), or length for
// none.
std::size_t command_comment(const char* const* words, const char* text, std::size_t from, std::size_t length) {
    if (words == nullptr) return length;
    if (from == 0 && length >= 4 && std::memcmp(text, ";py,", 4) == 0) return 1;
    bool comment = false;
    for (std::size_t i = from; i < length; ++i) {
        if (text[i] == ';' && !comment) return length;
        if (text[i] == ')') comment = false;
        if (text[i] != '(' || comment) continue;
        comment = true;
        std::size_t at = i + 1;
        while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
        for (const char* const* word = words; *word != nullptr; ++word) {
            std::size_t n = std::strlen(*word);
            bool same = at + n <= length;
            for (std::size_t k = 0; same && k < n; ++k)
                same = (text[at + k] | 0x20) == (*word)[k] || ((*word)[k] == ',' && text[at + k] == ',');
            if (same) return at;
        }
    }
    return length;
}

// A comment that one control runs as a command and the other reads as a
// comment: refused where the original's runs it; where the output's would,
// a "_" before its word keeps it a comment.
bool command_comments_for_target(Writer& w, const Simulator& a, const char*& text, std::size_t& length) {
    const char* const* original = writing_rules(w.setup.options->control).command_comments;
    std::size_t at = command_comment(original, text, 0, length);
    if (at < length) {
        // The command's word, to its comma.
        char message[200];
        std::size_t n = 0;
        while (at + n < length && n < 16 && text[at + n] != ')' && text[at + n] != ' ' && text[at + n] != ',') ++n;
        std::snprintf(message, sizeof message,
                      "a comment that begins %.*s is a command to %s, which %s reads as a comment: it cannot be "
                      "written for %s",
                      static_cast<int>(n), text + at, control_rules(w.setup.options->control).name, to_name(w),
                      to_name(w));
        refuse(w, a, a.line.number, message);
        return false;
    }
    const char* const* output = w.to.writes->command_comments;
    at = command_comment(output, text, 0, length);
    if (at == length) return true;
    char* out = w.translated.text;
    std::size_t n = 0, from = 0;
    while (at < length && n + (at - from) + 2 < sizeof w.translated.text) {
        std::memmove(out + n, text + from, at - from);
        n += at - from;
        out[n++] = '_';
        from = at;
        at = command_comment(output, text, at, length);
    }
    std::memmove(out + n, text + from, length - from);
    text = out;
    length = n + (length - from);
    if (!w.to.command_comment_noted) {
        w.to.command_comment_noted = true;
        char note_text[200];
        std::snprintf(note_text, sizeof note_text,
                      "a comment %s would run as a command (LOGOPEN, PY, ABORT and their like) is written with \"_\" "
                      "before its word, and stays a comment",
                      to_name(w));
        note(w, a.line.number, note_text);
    }
    return true;
}

}  // namespace

bool target_leaves_out(const Writer& w, const Word& word) {
    if (!w.to.other || word.letter != 'G') return false;
    char from_text[kGCodeTextLength], to_text[kGCodeTextLength];
    GCode from = code_to(word, w.setup.options->control, from_text);
    return from != GCode::None && flat_leaves_out(from) && code_to(word, w.to.control, to_text) != from;
}

void edits_for_target(Writer& w, const Simulator& a) {
    const Block& block = a.block;
    const ControlRules& from = *a.rules;
    bool holes = holes_block(a, a.command);
    // Haas's G73 and G83 peck by I, J and K: the cycle block refuses them.
    bool haas_pecks = from.peck_ijk && (a.modal.cycle.code == GCode::G73 || a.modal.cycle.code == GCode::G83);
    // An offset setting kept in G91: one control adds its words to the
    // offset, the other sets it.
    if (a.command.in(ModalGroup::NonModal) == GCode::G10 && w.run.open && incremental(a.modal) &&
        from.offset_adds_in_g91 != w.to.reads->offset_adds_in_g91) {
        refuse_code(w, a, "G10 in G91",
                    from.offset_adds_in_g91
                        ? "it sets the offset to its words, where the original's control adds them to an offset the "
                          "program has not set"
                        : "it adds its words to the offset, where the original's control sets it to them");
        return;
    }
    // LinuxCNC's G52 sets the offset G92 sets; Fanuc and Haas keep them
    // apart: a program that uses both means otherwise on the other.
    if (from.g52_in_g92_offset != w.to.reads->g52_in_g92_offset) {
        GCode code = a.command.in(ModalGroup::NonModal);
        bool g52 = code == GCode::G52;
        bool g92 = code == GCode::G92 || code == GCode::G92_1 || code == GCode::G92_2 || code == GCode::G92_3;
        long other = g52 ? w.to.g92_line : g92 ? w.to.g52_line : 0;
        if (other != 0) {
            char why[200];
            std::snprintf(why, sizeof why, "%s sets one offset with G52 and G92, which %s keeps apart; %s at line %ld",
                          from.g52_in_g92_offset ? from.name : to_name(w),
                          from.g52_in_g92_offset ? to_name(w) : from.name, g52 ? "G92" : "G52", other);
            refuse_code(w, a, g52 ? "G52" : "G92", why);
            return;
        }
        if (g52) w.to.g52_line = a.line.number;
        if (g92) w.to.g92_line = a.line.number;
    }
    // After G80 Fanuc and Haas move in the motion mode before the cycle;
    // LinuxCNC and grbl have none in force: the next move says it.
    if (!from.g80_ends_motion && w.to.reads->g80_ends_motion && a.command.in(ModalGroup::Cycle) == GCode::G80)
        w.cycle.motion_code_owed = true;
    for (int i = 0; i < block.count && w.status == 0; ++i) {
        const Word& word = block.words[i];
        WordEdit& edit = w.edits.word[i];
        if (edit.fate == WordFate::Drop) continue;
        long code = 0;
        if (word.letter == 'G') {
            g_word_for_target(w, a, word, edit);
        } else if (word.letter == 'M' && whole_number(word.number, code)) {
            m_word_for_target(w, a, code);
        } else if (holes && !haas_pecks &&
                   ((word.letter == 'K' && from.repeat_k) || (word.letter == 'L' && from.repeat_l))) {
            repeat_for_target(w, a, word, edit);
        } else if (holes && word.letter == 'P' && cycle_reads(a.modal.cycle.code, 'P', a.readers)) {
            // The dwell at the bottom, in the time the output's control reads.
            double seconds = a.modal.cycle.dwell, ms = 0.0;
            if (w.to.reads->dwell_p == DwellP::MillisecondsWithoutPoint && whole_milliseconds(seconds, ms))
                edit = {WordFate::Replace, 'P', ms, true};
            else
                edit = {WordFate::Replace, 'P', seconds, false};
        }
    }
}

void dwell_edits(Writer& w, const Simulator& a) {
    if (w.to.flat || w.to.writes->dwell == DwellWriting::PSeconds) {
        flat_dwell_edits(w, a);
        return;
    }
    const Command& command = a.command;
    char letter = command.has('P') ? 'P' : command.has('X') ? 'X' : command.has('U') ? 'U' : 0;
    if (letter == 0) return;
    double seconds = seconds_of(a, command.of(letter), letter == 'P'), ms = 0.0;
    if (whole_milliseconds(seconds, ms)) {
        // Milliseconds without a point, as the shop writes them.
        for (int i = 0; i < a.block.count; ++i)
            if (a.block.words[i].letter == letter) w.edits.word[i] = {WordFate::Replace, 'P', ms, true};
        return;
    }
    // Seconds with a point: X where P takes no point (Fanuc), else P.
    flat_dwell_edits(w, a);
    if (w.to.writes->dwell == DwellWriting::PMilliseconds)
        for (int i = 0; i < a.block.count; ++i)
            if (w.edits.word[i].fate == WordFate::Replace && w.edits.word[i].letter == 'P')
                w.edits.word[i].letter = 'X';
}

bool cycle_for_target(Writer& w, const Simulator& a) {
    const Command& command = a.command;
    for (int i = 0; i < a.block.count; ++i) {
        const Word& word = a.block.words[i];
        if (word.letter != 'G' || g_group_of(word) != ModalGroup::Cycle) continue;
        char from_text[kGCodeTextLength], to_text[kGCodeTextLength];
        GCode from = code_to(word, w.setup.options->control, from_text);
        GCode to = code_to(word, w.to.control, to_text);
        if (from == to) break;
        char code[160], why[320];
        named_code(from, code, sizeof code);
        other_reading(to, to_text, why, sizeof why);
        std::size_t n = std::strlen(why);
        std::snprintf(why + n, sizeof why - n, "; %s",
                      is_flat_cycle(from) ? "--flat writes its holes as plain moves"
                                          : "it needs the spindle, and cannot be written as plain moves either");
        refuse_code(w, a, code, why);
        return false;
    }
    GCode cycle = a.modal.cycle.code;
    if (a.rules->peck_ijk && !w.to.reads->peck_ijk && (cycle == GCode::G73 || cycle == GCode::G83) &&
        (command.has('I') || command.has('J') || command.has('K'))) {
        refuse_code(w, a, "a peck by I, J and K",
                    "its G73 and G83 peck by Q alone; --flat writes the holes as plain moves");
        return false;
    }
    return w.status == 0;
}

void cycle_words_for_target(Writer& w, const Simulator& a) {
    const ControlRules& to = *w.to.reads;
    const Command& command = a.command;
    if (to.return_level_configured && !w.to.return_level_given) {
        // Its default return level is the machine's configuration.
        if (command.in(ModalGroup::ReturnLevel) == GCode::None)
            add_code(w.edits, a.modal.return_level == ReturnLevel::R ? "G99" : "G98");
        w.to.return_level_given = true;
    }
    if (!to.new_cycle_needs_words || command.in(ModalGroup::Cycle) == GCode::None) return;
    // The first block of a cycle code gives all its words: none is kept
    // from an earlier cycle.
    const CycleState& cycle = a.modal.cycle;
    if ((cycle.code == GCode::G73 || cycle.code == GCode::G83) && !command.has('Q') && cycle.peck > 0.0)
        add_word(w.edits, 'Q', cycle.peck / unit_scale(a.modal));
    bool dwells =
        cycle.code == GCode::G82 || cycle.code == GCode::G86 || cycle.code == GCode::G88 || cycle.code == GCode::G89;
    if (dwells && !command.has('P')) add_word(w.edits, 'P', cycle.dwell);
}

void forget_cycle_levels(Writer& w, const Simulator& a) {
    if (w.to.other && w.to.reads->new_cycle_needs_words && a.command.in(ModalGroup::Cycle) != GCode::None) {
        w.cycle.out_r.known = false;
        w.cycle.out_z.known = false;
    }
}

bool owes_feed(Writer& w, const Simulator& a, bool feed_move) {
    const char* error = w.to.writes->no_feed_error;
    if (error == nullptr || w.to.feed_given || !feed_move) return false;
    if (!(a.modal.feed > 0.0 && a.modal.feed < 1e9)) {
        char message[200];
        std::snprintf(message, sizeof message, "a feed move with no feed given before it: %s stops at it (%s)",
                      to_name(w), error);
        refuse(w, a, a.line.number, message);
        return false;
    }
    w.to.feed_given = true;
    return true;
}

bool block_feeds(const Simulator& a) {
    const Command& command = a.command;
    GCode motion = a.modal.motion;
    return (motion == GCode::G01 || motion == GCode::G02 || motion == GCode::G03) && has_axis_words(command) &&
           command.in(ModalGroup::NonModal) == GCode::None && a.modal.cycle.code == GCode::None;
}

void give_program_number(Writer& w, const Simulator& a) {
    if (w.to.numbered || w.to.writes->program_number != ProgramNumber::Given || a.command.has('O')) return;
    // A program stored in the control's memory is known by its number.
    const ExpandOptions& options = *w.setup.options;
    long number = options.program_number >= 0 ? options.program_number : 1;
    char line[32];
    int n = std::snprintf(line, sizeof line, options.program_number >= 0 ? "O%ld" : "O%04ld", number);
    write_line(w, a, line, static_cast<std::size_t>(n));
    w.to.numbered = true;
    char text[160];
    std::snprintf(text, sizeof text, "the program has no number: it is written as %s, as %s needs one", line,
                  to_name(w));
    note(w, a.line.number, text);
}

bool line_for_target(Writer& w, const Simulator& a, const char*& text, std::size_t& length) {
    const WritingRules& rules = *w.to.writes;
    if (!command_comments_for_target(w, a, text, length)) return false;
    if (rules.no_feed_error != nullptr && !w.to.feed_given && gives_feed(text, length)) w.to.feed_given = true;
    if (!rules.semicolon_comment) {
        // ";" to the line's end becomes a comment in parentheses; a
        // parenthesis inside it becomes a bracket, as comments do not nest.
        bool comment = false;
        std::size_t semicolon = length;
        for (std::size_t i = 0; i < length && semicolon == length; ++i) {
            if (text[i] == '(') comment = true;
            if (text[i] == ')') comment = false;
            if (text[i] == ';' && !comment) semicolon = i;
        }
        if (semicolon < length) {
            char* out = w.translated.text;
            std::size_t n = 0;
            std::memcpy(out, text, semicolon);
            n = semicolon;
            out[n++] = '(';
            for (std::size_t i = semicolon + 1; i < length && n + 2 < sizeof w.translated.text; ++i)
                out[n++] = text[i] == '(' ? '[' : text[i] == ')' ? ']' : text[i];
            out[n++] = ')';
            text = out;
            length = n;
            if (!w.to.comment_noted) {
                w.to.comment_noted = true;
                char note_text[160];
                std::snprintf(note_text, sizeof note_text,
                              "comments after \";\" are written in parentheses from here on, as %s reads comments",
                              to_name(w));
                note(w, a.line.number, note_text);
            }
        }
    }
    if (rules.longest_line == 0) return true;
    std::size_t counted = length;
    if (rules.count_without_comments) {
        counted = 0;
        bool comment = false;
        for (std::size_t i = 0; i < length; ++i) {
            char c = text[i];
            if (c == ';' && !comment) break;
            if (c == '(') comment = true;
            if (!comment && static_cast<unsigned char>(c) > ' ') ++counted;
            if (c == ')') comment = false;
        }
    }
    if (counted <= static_cast<std::size_t>(rules.longest_line)) return true;
    char message[200];
    std::snprintf(message, sizeof message,
                  "this block would be written %ld characters long%s, more than the %d %s reads in a line",
                  static_cast<long>(counted), rules.count_without_comments ? " without its blanks and comments" : "",
                  rules.longest_line, to_name(w));
    refuse(w, a, a.line.number, message);
    return false;
}

}  // namespace ncabs::expand
