// "-" for a program: standard input read as the original, standard output
// written with the program made. A program read from a pipe is read more
// than once (the proof runs it again), so it is first copied whole to a
// scratch file; a program written to a pipe goes there only once proven.
// Both are moved as bytes: on Windows the streams are put in binary mode.
#pragma once

#include <cstdio>

namespace ncabs {

// Whether a name given for a program stands for a standard stream.
bool names_standard_stream(const char* name);

// A copy of all of standard input, read from its beginning. The first call
// reads standard input to its end into a scratch file and gives it; each
// later call gives another copy of that. The caller closes what it is
// given, the first copy too (once no later copy is asked for). Returns
// nullptr when standard input cannot be read or no scratch file can be
// made.
std::FILE* standard_input_copy();

// Writes the whole of from, from its beginning, to standard output, and
// flushes it. Returns false when a read or a write failed (a closed pipe).
bool copy_to_standard_output(std::FILE* from);

}  // namespace ncabs
