// Writing whole lines: copies, and the one-word lines the conversion
// inserts.
#pragma once

#include "text/input_stream.h"
#include "text/output_stream.h"

namespace ncabs {

// Writes the line unchanged, with its LF as CR LF. Drops a blank line (a
// lone LF), but not the LF that completes a line cut at the length limit.
void copy_line(const LineBuffer& line, OutputStream& out);

// Writes an inserted one-word line ("G90" or "G91") after line, on a line
// of its own even when line has no line end.
void write_inserted_line(const LineBuffer& line, OutputStream& out, const char* word);

// Writes an inserted one-word line before line, on a line of its own even
// when line is the rest of a line cut at the length limit.
void write_line_before(const LineBuffer& line, OutputStream& out, const char* word);

}  // namespace ncabs
