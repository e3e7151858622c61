// Body pass: every line after the start position, sorted into motion lines
// (rewritten) and pass-through lines (copied).
#pragma once

#include "conversion/conversion_state.h"
#include "conversion/line_facts.h"
#include "driver/run_files.h"

namespace ncabs {

// Converts the rest of the program. On the prompt route the mode line that
// waits in line is taken up first, without a read. Ends when no further
// line can be read, or after a last line without line end.
void run_body_pass(RunFiles& files, LineBuffer& line, ConversionState& state);

// Converts one line of the body by its facts: a motion line is rewritten,
// a reference return converted, any other line copied, and a work-offset
// line tracked. The line is the one just read.
void convert_body_line(LineBuffer& line, OutputStream& out, ConversionState& state);

// A motion line holds "G90", "G91", "X", "Y" or "Z"; holds none of "G28",
// "G30" and "G53" to "G59"; and does not begin with "(".
bool classify_line(const LineFacts& facts, const LineBuffer& line);

// A reference-return line holds "G28" or "G30", holds none of "G53" to
// "G59" (a work-offset line keeps its own rule) and does not begin with "(".
bool is_reference_return_line(const LineFacts& facts, const LineBuffer& line);

// A reference-return line's "G91" selects Incremental, else its "G90"
// Absolute. In Absolute the line is copied. In Incremental it is copied
// between the line G91 (left out when it holds "G91" itself) and the line
// G90, so the converted program reads the intermediate point as the
// original does. The position stays: where the reference point lies is
// not known here.
void convert_reference_return_line(const LineBuffer& line, const LineFacts& facts, OutputStream& out,
                                   ConversionState& state);

// For a work-offset line (a pass-through line holding one of G53 to G59,
// already copied): "G91" selects Incremental and gets the line G90 written
// after it; then "G90" selects Absolute. Every X, Y and Z of the line,
// comments included, then moves the position under the mode so left.
// Writes nothing else.
void track_work_offset_line(const LineBuffer& line, const LineFacts& facts, OutputStream& out,
                            ConversionState& state);

}  // namespace ncabs
