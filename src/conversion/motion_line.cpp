#include "conversion/motion_line.h"

#include "conversion/line_walk.h"

namespace ncabs {

void rewrite_motion_line(LineBuffer& line, const LineFacts& facts, OutputStream& out, ConversionState& state) {
    // Mode step, before anything is written: the first G91 is written G90.
    select_mode(state, facts.g91, facts.g90);
    if (facts.g91) write_g91_as_g90(line.text, facts);

    const char* lf = line.text + line_body_length(line);  // the line's LF, or the mark after its text
    LineFacts found = facts;                              // a walk with the facts found changes none
    LineOutput o = begin_line_output(out);
    WalkEnd end = walk_line(line.text, lf, true, found, o, state);
    finish_line(o, end.run, end.lf, line_has_end(line), true);
    commit_output(out, static_cast<std::size_t>(o.w - o.start));
}

}  // namespace ncabs
