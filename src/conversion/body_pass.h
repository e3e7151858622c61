// Body pass: every line after the start position, sorted into motion lines
// (rewritten) and pass-through lines (copied).
#pragma once

#include "conversion/conversion_state.h"
#include "text/run_files.h"

namespace ncabs {

// Converts the rest of the program. On the prompt route the mode line that
// waits in line is taken up first, without a read. Ends when no further
// line can be read, or after a last line without line end. Each line is
// converted by its class:
//   - a motion line is rewritten;
//   - a reference return (G28 or G30, no work offset, not a comment line)
//     selects the mode as a motion line does; in Incremental it is copied
//     between an inserted G91 (unless it holds G91) and an inserted G90;
//   - any other line is copied, and a work-offset line then tracked.
// Most lines are converted straight in the input block by the walk that
// guesses their facts; the rest by the full route, line by line
// (conversion/line_walk.h).
void run_body_pass(RunFiles& files, LineBuffer& line, ConversionState& state);

// The same pass with every line read by read_input_line() and converted by
// the full route (its facts first, then its class): the reference that the
// walk in the block must match byte for byte.
void run_body_pass_line_by_line(RunFiles& files, LineBuffer& line, ConversionState& state);

}  // namespace ncabs
