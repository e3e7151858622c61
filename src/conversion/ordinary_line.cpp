#include "conversion/ordinary_line.h"

#include "conversion/byte_masks.h"
#include "conversion/g_words.h"
#include "conversion/line_facts.h"
#include "conversion/walk_table.h"
#include "words/number_text.h"
#include "words/word_format.h"

namespace ncabs {

namespace {

// Longer lines always take the full route.
constexpr std::size_t kOrdinaryLengthLimit = 1024;

// Room the walk makes sure of before each word: the word, and the rest of
// the line with its CR LF.
constexpr std::size_t kRoomBeforeWord = kWordRoom + kOrdinaryLengthLimit + 2;

// Whether a G word needs the line's facts: one that selects a mode, or one
// that exempts the line. G92 and all others are plain to the walk.
bool needs_facts(GEffect effect) {
    return effect != GEffect::None && effect != GEffect::SetsPosition;
}

// The number of the word whose letter is at letter. The data ends in a LF
// and has slack after it, so the common reading needs no end checks.
const char* read_number(const char* letter, const char* data_end, double& value) {
    const char* after = nullptr;
    if (kLittleEndian && read_common_number(letter + 1, after, value)) return after;
    return detail::read_word_number_slowly(letter, data_end, value);
}

// The first G or LF from p on, eight characters at a time where the
// platform allows. A line ends at a LF at the latest, the window's mark
// after its data included.
const char* find_g_or_line_end(const char* p) {
    if constexpr (kLittleEndian) {
        for (;; p += 8) {
            std::uint64_t v = eight_characters(p);
            std::uint64_t marks = bytes_equal(v, 'G') | bytes_equal(v, '\n');
            if (marks != 0) return p + first_marked(marks);
        }
    }
    while (*p != 'G' && *p != '\n') ++p;
    return p;
}

// The first character from p on that a comment's walk must look at: ")",
// the LF, or an X, Y, Z or G. Eight characters at a time where the
// platform allows; a comment ends at a LF at the latest, and the slack
// after it covers the last eight read.
const char* skip_comment_text(const char* p) {
    if constexpr (kLittleEndian) {
        for (;; p += 8) {
            std::uint64_t v = eight_characters(p);
            std::uint64_t marks = bytes_equal(v, ')') | bytes_equal(v, '\n') | bytes_equal(v, 'G') |
                                  bytes_equal(v, 'X') | bytes_equal(v, 'Y') | bytes_equal(v, 'Z');
            if (marks != 0) return p + first_marked(marks);
        }
    }
    while (*p != ')' && *p != '\n' && *p != 'G' && *p != 'X' && *p != 'Y' && *p != 'Z') ++p;
    return p;
}

// Walks a comment from p, the character after its "(": through its first
// ")", or to the line end. Returns the position after it, or nullptr when
// a G in it decides (it counts as anywhere else) and the full route must
// take the line. Its X, Y and Z make the line a motion line: axis_letter.
// NOTE: kept out of line, as copy_comment_line() is: inlined, they cost
// the hot walk of motion lines registers, and the body pass some 7% more
// instructions (callgrind).
[[gnu::noinline]] const char* walk_comment(const char* p, bool& axis_letter) {
    for (;;) {
        p = skip_comment_text(p);
        if (*p == ')') return p + 1;
        if (*p == '\n') return p;
        if (*p == 'G' && needs_facts(g_word_effect(p[1], p[2]))) return nullptr;
        if (*p != 'G') axis_letter = true;
        ++p;
    }
}

// Copies the comment line at line (a pass-through line that begins with
// "(") and returns its length with its LF; or returns 0, having written
// nothing, when the line is not for the walk: it names a work offset
// (G53 to G59), which the full route tracks, it is longer than the walk
// takes, or it does not end in this window.
[[gnu::noinline]] std::size_t copy_comment_line(const char* line, const char* data_end, OutputStream& out) {
    const char* p = line;
    for (;;) {
        p = find_g_or_line_end(p);
        if (*p == '\n') break;
        if (g_word_effect(p[1], p[2]) == GEffect::WorkOffset) return 0;
        ++p;
    }
    std::size_t length = static_cast<std::size_t>(p - line);
    if (p == data_end || length > kOrdinaryLengthLimit) return 0;
    const char* text_end = text_before_line_end(line, p);
    char* w = reserve_output(out, kRoomBeforeWord);
    w = copy_run(w, line, static_cast<std::size_t>(text_end - line));
    *w++ = '\r';
    *w++ = '\n';
    commit_output(out, static_cast<std::size_t>(text_end - line) + 2);
    return length + 1;
}

// Converts the ordinary line at line (within the window, data ending at
// data_end) and returns its length with its LF, or returns 0, having
// written nothing and changed nothing, when the line is not ordinary. The
// line is written at the output's end and committed only when it is done.
std::size_t convert_line(const char* line, const char* data_end, OutputStream& out, ConversionState& state) {
    char* const start = reserve_output(out, kRoomBeforeWord);
    char* const room_end = output_room_end(out);
    char* w = start;  // where the next byte goes
    const Position saved_position = state.position;
    auto give_up = [&]() -> std::size_t {
        state.position = saved_position;
        return 0;
    };

    LineFacts facts;  // as far as the walk needs them: G90, G91, X, Y, Z
    const char* p = line;
    const char* run = p;  // start of the plain run not yet written
    for (;;) {
        WalkClass cls = kWalk.of[static_cast<unsigned char>(*p)];
        if (cls == Plain) {
            ++p;
            continue;
        }
        // Whatever is written next fits: the line so far is within the
        // limit, and each word checks its room.
        if (static_cast<std::size_t>(p - line) > kOrdinaryLengthLimit) return give_up();
        if (cls == LineEnd) break;
        if (cls == GWord) {
            // The two characters after a G lie within the line and its LF,
            // or in the slack; a LF in their place makes no G word.
            GEffect effect = g_word_effect(p[1], p[2]);
            if (effect == GEffect::SelectsIncremental) {
                if (!facts.g91) {
                    // The first G91 becomes G90; in Incremental it changes
                    // nothing else.
                    if (state.mode != InputMode::Incremental) return give_up();
                    facts.g91 = true;
                    w = copy_run(w, run, static_cast<std::size_t>(p + 2 - run));
                    *w++ = '0';
                    run = p + 3;
                }
                p += 3;
                continue;
            }
            if (effect == GEffect::SelectsAbsolute) {
                if (!facts.g91 && state.mode != InputMode::Absolute) return give_up();  // a later G91 may still decide
                facts.g90 = true;
                p += 3;
                continue;
            }
            if (exempts_line(effect)) return give_up();
            ++p;
            continue;
        }
        if (cls == CommentStart) {
            p = walk_comment(p + 1, facts.axis_letter);
            if (p == nullptr) return give_up();
            continue;
        }
        // A word: room for it and for the rest of the line, or give up.
        if (static_cast<std::size_t>(room_end - w) < kRoomBeforeWord) return give_up();
        w = copy_run(w, run, static_cast<std::size_t>(p - run));
        char letter = *p;
        double value = 0.0;
        p = read_number(p, data_end, value);
        if (cls == AxisWord) {
            facts.axis_letter = true;
            int axis = axis_index(letter);
            move_axis(state, axis, value);
            w = write_axis_word(w, letter, state.position.xyz[axis]);
        } else {
            w = write_arc_word(w, letter, value);
        }
        run = p;
    }

    // p is at a LF: the line's own, or the mark after the data when the
    // line does not end in this window.
    if (p == data_end) return give_up();
    const char* text_end = text_before_line_end(line, p);
    if (text_end == line) return give_up();  // a blank line
    if (!classify_line(facts, *line)) {
        // Not a motion line after all: its I, J, K and R stay as written.
        w = start;
        run = line;
    }
    w = copy_run(w, run, static_cast<std::size_t>(text_end - run));
    *w++ = '\r';
    *w++ = '\n';
    commit_output(out, static_cast<std::size_t>(w - start));
    return static_cast<std::size_t>(p + 1 - line);
}

}  // namespace

void convert_ordinary_lines(InputStream& in, OutputStream& out, ConversionState& state) {
    InputWindow window = input_window(in);
    char* line = window.next;
    while (line < window.end) {
        std::size_t length = starts_comment_line(*line) ? copy_comment_line(line, window.end, out)
                                                        : convert_line(line, window.end, out, state);
        if (length == 0) break;
        line += length;
    }
    if (line != window.next) consume_input(in, line);
}

}  // namespace ncabs
