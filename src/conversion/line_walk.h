// The one walk over a motion line: its words converted, every other byte
// copied.
//
// Both routes of the body pass convert a motion line by this walk:
//   - the walk in the input block meets a line before anything is known of
//     it, and guesses its facts: a motion line, in the mode in force. It
//     puts every G word it meets the one question, needs_facts_first(), and
//     gives up when the guess may be wrong; the line then goes the full
//     route. (A comment line there is copied by a plain walk that puts its
//     G words the same question.)
//   - the full route finds the line's facts first, sorts the line, and for
//     a motion line takes the mode step (its first G91 written G90 in
//     place); then it walks the line with the facts, to which G words are
//     plain text.
// A walk that guesses writes nothing it cannot take back: the line's
// conversion waits, uncommitted, at the end of the output block, so such a
// walk never flushes; it gives up where the block lacks room instead.
#pragma once

#include <cstddef>

#include "conversion/conversion_state.h"
#include "conversion/g_words.h"
#include "conversion/line_facts.h"
#include "conversion/walk_table.h"
#include "text/output_stream.h"
#include "words/fast_limits.h"
#include "words/number_text.h"
#include "words/word_format.h"

namespace ncabs {

// What a walk that meets a line before its facts are found takes it for.
enum class LineGuess {
    MotionLine,   // a motion line, in the mode in force
    CommentLine,  // a comment line: copied as it stands
};

// The question that separates the two routes: whether a G word that a walk
// guessing the line's facts meets may make the line convert otherwise than
// guessed, so that the line needs its facts first. g91_before: the line
// held a G91 before this word.
//   - G53 to G59 make the line a work-offset line, comment lines included;
//   - G28 and G30 make a motion line a reference return;
//   - G91 selects Incremental: the guess of a motion line holds where it
//     is in force;
//   - G90 selects Absolute unless the line holds a G91: the guess holds
//     where Absolute is in force or a G91 came first (a G91 after it is
//     asked in its turn);
//   - G92 and every other G word are plain text to the conversion, and so
//     is every G word but a work offset to a comment line.
inline bool needs_facts_first(GEffect effect, LineGuess guess, InputMode mode, bool g91_before) {
    const bool motion_line = guess == LineGuess::MotionLine;
    switch (effect) {
        case GEffect::WorkOffset:
            return true;
        case GEffect::ReferenceReturn:
            return motion_line;
        case GEffect::SelectsIncremental:
            return motion_line && mode != InputMode::Incremental;
        case GEffect::SelectsAbsolute:
            return motion_line && mode != InputMode::Absolute && !g91_before;
        case GEffect::SetsPosition:
        case GEffect::None:
            return false;
    }
    return true;
}

// Takes the G at g, within the line that begins at line, in a walk that
// guesses: false when the line needs its facts first; otherwise notes the
// word in facts, and writes the line's first G91 as G90, in place.
inline bool take_g_word(char* line, const char* g, InputMode mode, LineFacts& facts) {
    GEffect effect = g_word_effect(g[1], g[2]);
    if (needs_facts_first(effect, LineGuess::MotionLine, mode, facts.g91)) return false;
    if (effect == GEffect::SelectsIncremental && !facts.g91) {
        facts.g91 = true;
        facts.first_g91 = static_cast<std::size_t>(g - line);
        write_g91_as_g90(line, facts);
    }
    if (effect == GEffect::SelectsAbsolute) facts.g90 = true;
    return true;
}

// Walks a comment from p, the character after its "(", through its first
// ")" (there is no nesting), or to the LF that ends the line without one,
// and returns the position after it. A walk that guesses (not
// facts_found) takes each G in it as anywhere else, and returns nullptr
// when the line needs its facts first; an X, Y or Z in it makes the line a
// motion line (facts.axis_letter).
const char* walk_comment(const char* p, char* line, bool facts_found, InputMode mode, LineFacts& facts);

// A line's conversion in the output block: from start, where the line
// begins, up to w, where the next byte goes; committed by the caller when
// the line is done.
struct LineOutput {
    OutputStream& out;
    char* start;
    char* w;
};

// Begins a line's conversion at the end of the output block, with room for
// most lines (fast_limits.h).
inline LineOutput begin_line_output(OutputStream& out) {
    char* start = reserve_output(out, fast_limits::kRoomBeforeLine);
    return {out, start, start};
}

// Makes sure of room for n more bytes (n <= kOutputBlockSize) at o.w. A
// walk that guesses returns false where the block lacks it; with the facts
// found the line so far is committed and the block flushed.
inline bool make_room(LineOutput& o, std::size_t n, bool facts_found) {
    if (static_cast<std::size_t>(output_room_end(o.out) - o.w) >= n) return true;
    if (!facts_found) return false;
    commit_output(o.out, static_cast<std::size_t>(o.w - o.start));
    o.start = o.w = reserve_output(o.out, n);
    return true;
}

// Where a walk left off: the LF that ended it, and the start of the text
// not yet written.
struct WalkEnd {
    const char* lf;
    const char* run;
};

// The walk. The line begins at line, and its text ends at a LF at lf_by at
// the latest, with the slack after it. Converts the line up to that LF,
// writing at o: each X, Y and Z word as the absolute position it reaches
// (the position moves), each I, J, K and R word with its value, every
// other byte copied, comments through their first ")"; the text after the
// last word is left to the caller (run). With facts_found the mode is set
// and G words are plain text; otherwise the walk guesses the facts (see
// above), gathers those it meets in facts, and returns {nullptr, nullptr}
// when it gives up: the line needs its facts first, or the output block
// lacks room. The caller then puts back the position and the line's first
// G91 (put_back_g91()). The G91 is written G90 in the line itself, so that
// the walk copies it, in a comment too, like any other text.
[[gnu::always_inline]] inline WalkEnd walk_line(char* line, const char* lf_by, bool facts_found, LineFacts& facts,
                                                LineOutput& o, ConversionState& state) {
    const InputMode mode = state.mode;
    const char* p = line;
    const char* run = line;
    for (;;) {
        WalkClass cls = kWalk.of[static_cast<unsigned char>(*p)];
        if (cls == Plain) [[likely]] {
            ++p;
            continue;
        }
        if (cls == AxisWord || cls == ArcWord) {
            // The text before the word, then the word converted.
            std::size_t plain = static_cast<std::size_t>(p - run);
            if (!make_room(o, plain + kWordRoom, facts_found)) return {nullptr, nullptr};
            o.w = copy_run(o.w, run, plain);
            char letter = *p;
            double value = 0.0;
            p = read_word_number(p, lf_by, value);
            if (cls == AxisWord) {
                if (!facts_found) facts.axis_letter = true;
                int axis = axis_index(letter);
                move_axis(state, axis, value);
                o.w = write_axis_word(o.w, letter, state.position.xyz[axis]);
            } else {
                o.w = write_arc_word(o.w, letter, value);
            }
            run = p;
            continue;
        }
        if (cls == GWord) {
            if (!facts_found && !take_g_word(line, p, mode, facts)) return {nullptr, nullptr};
            ++p;
            continue;
        }
        if (cls == CommentStart) {
            p = walk_comment(p + 1, line, facts_found, mode, facts);
            if (p == nullptr) return {nullptr, nullptr};
            continue;
        }
        break;  // the LF
    }
    return {p, run};
}

// Writes the text [run, end), which holds no LF, after the words, and the
// line end when with_line_end: with the same room rule as the walk.
inline bool finish_line(LineOutput& o, const char* run, const char* end, bool with_line_end, bool facts_found) {
    std::size_t plain = static_cast<std::size_t>(end - run);
    if (!make_room(o, plain + 2, facts_found)) return false;
    o.w = copy_run(o.w, run, plain);
    if (with_line_end) {
        *o.w++ = '\r';
        *o.w++ = '\n';
    }
    return true;
}

}  // namespace ncabs
