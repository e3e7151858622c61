// ncabs-expand's one run: the original simulated and written out as an
// absolute program into a temporary file beside OUTPUT, the two programs
// simulated and compared under both sets of machine data, and OUTPUT
// replaced by the temporary file only once they move the machine alike.
#pragma once

#include <cstdio>

#include "expand/expand_options.h"

namespace ncabs::expand {

// Runs the expansion and returns the exit status: 0 OUTPUT written and
// proven, 1 the proof found a difference, 2 not expanded (the message says
// why). Everything is reported to out.
int run_expand(const ExpandOptions& options, std::FILE* out);

}  // namespace ncabs::expand
