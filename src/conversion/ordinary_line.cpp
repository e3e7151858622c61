#include "conversion/ordinary_line.h"

#include "conversion/find_stop.h"
#include "conversion/line_facts.h"
#include "conversion/line_walk.h"

namespace ncabs {

namespace {

// Whether a line that begins at line and whose text ends at text_end (a
// LF follows) is one that the walk in the block takes: it ends within the
// window (its LF is not the mark after the data, at data_end), it is not
// blank (a blank line is dropped, or ends a line cut at the length limit),
// and it is no longer than read_input_line() delivers whole.
bool is_taken_whole(const char* line, const char* text_end, const char* lf, const char* data_end) {
    return lf != data_end && text_end != line && static_cast<std::size_t>(text_end - line) < kMaxLineLength;
}

// Copies the comment line at line (within the window, whose data ends at a
// LF mark at data_end) and returns its length with its LF; or returns 0,
// having written nothing, when the line is left to the full route: a G word
// in it needs the line's facts (a work offset), or the line is not taken
// whole. A comment line is a pass-through line: its words stay as written.
// NOTE: a walk of its own, which looks for G and LF alone: walked as a
// motion line is, comment lines cost the benchmark programs 1.1% (surfacing)
// and 2.1% (commented, with its long comment lines) more instructions
// (callgrind).
[[gnu::noinline]] std::size_t copy_comment_line(const char* line, const char* data_end, OutputStream& out) {
    const char* p = line;
    for (;;) {
        p = find_stop<'G', '\n'>(p);
        if (*p == '\n') break;
        if (needs_facts_first(g_word_effect(p[1], p[2]), LineGuess::CommentLine, InputMode::Absolute, false)) return 0;
        ++p;
    }
    const char* text_end = text_before_line_end(line, p);
    if (!is_taken_whole(line, text_end, p, data_end)) return 0;
    std::size_t n = static_cast<std::size_t>(text_end - line);
    char* w = reserve_output(out, n + 2);
    w = copy_run(w, line, n);
    *w++ = '\r';
    *w++ = '\n';
    commit_output(out, n + 2);
    return static_cast<std::size_t>(p + 1 - line);
}

// Converts the line at line (within the window, whose data ends at a LF
// mark at data_end) by the walk that guesses its facts, and returns its
// length with its LF; or returns 0, having written nothing and changed
// nothing, when the line is left to the full route: the walk gave up, or
// the line is not taken whole.
std::size_t convert_line(char* line, const char* data_end, OutputStream& out, ConversionState& state) {
    const Position saved_position = state.position;
    LineFacts facts;  // as far as the walk meets them: G90, G91, X, Y, Z
    LineOutput o = begin_line_output(out);
    WalkEnd end = walk_line(line, data_end, false, facts, o, state);
    const char* text_end = end.lf == nullptr ? nullptr : text_before_line_end(line, end.lf);
    bool taken = end.lf != nullptr && is_taken_whole(line, text_end, end.lf, data_end);
    if (taken && !classify_line(facts, *line)) {
        // Not a motion line after all (such as R5 I5): it is copied as it
        // stands. It holds no X, Y, Z or G91, so nothing else changed.
        o.w = o.start;
        end.run = line;
    }
    if (!taken || !finish_line(o, end.run, text_end, true, false)) {
        state.position = saved_position;
        put_back_g91(line, facts);
        return 0;
    }
    commit_output(out, static_cast<std::size_t>(o.w - o.start));
    return static_cast<std::size_t>(end.lf + 1 - line);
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
