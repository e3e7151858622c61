// Ordinary lines: the lines of a program converted straight in the input
// block, each by one walk that guesses its facts (conversion/line_walk.h).
//
// Most lines of a program are motion lines in the mode already selected:
// words, perhaps a G91 or G90 that changes nothing, no reference return, no
// work offset; or comment lines. The walk converts such a line at once,
// without first finding its facts. Where it gives up, at a line that does
// not end within the block, at a blank line and at a line longer than
// read_input_line() delivers whole, the output and the position stay as
// they were, and the line is left to be read and converted by the full
// route.
#pragma once

#include "conversion/conversion_state.h"
#include "text/input_stream.h"
#include "text/output_stream.h"

namespace ncabs {

// Converts, as the body pass would, the ordinary lines that stand next in
// in's block, and consumes them. Stops before the first line that is not
// ordinary or does not end within the block.
void convert_ordinary_lines(InputStream& in, OutputStream& out, ConversionState& state);

}  // namespace ncabs
