// ncabs-expand's one run: the original simulated and written out as an
// absolute program into a temporary file beside OUTPUT, the two programs
// simulated and compared under both sets of machine data, and OUTPUT
// replaced by the temporary file only once they move the machine alike.
#pragma once

#include <cstdio>

#include "expand/expand_options.h"
#include "files/progress.h"
#include "machine/simulator.h"

namespace ncabs::expand {

// The files of one expansion, opened by the caller.
struct ExpandFiles {
    std::FILE* original = nullptr;
    std::FILE* original_again = nullptr;  // a second reading, when no start is given
    std::FILE* output = nullptr;          // written, then read back for the proof
    Progress* progress = nullptr;         // the line on a terminal, or none
};

// What the summary says of a proven expansion.
struct ExpandSummary {
    long long lines_written = 0;
    long long bytes = 0;
    long original_blocks = 0;
    bool start_applied = false;  // the start was put where the tool stands at line start_line
    long start_line = 0;
    long moves = 0;
    long holes = 0;
    long blocks_incremental = 0;
    long skipped_blocks = 0;
    long unslashed_blocks = 0;
    long slashed_blocks = 0;
    machine::ProgramEnd ended_by = machine::ProgramEnd::None;  // and at which line of the original
    long end_line = 0;
};

// Writes the expansion of files.original into files.output and proves it.
// Returns 0 proven, 1 the proof found a difference, 2 not expanded; the
// notes and the reasons go to out, the summary is filled in on 0.
int expand_streams(const ExpandOptions& options, const ExpandFiles& files, ExpandSummary& summary, std::FILE* out);

// Writes the summary line of a proven expansion.
void write_summary(const ExpandOptions& options, const ExpandSummary& summary, std::FILE* out);

// Runs the expansion and returns the exit status: 0 OUTPUT written and
// proven, 1 the proof found a difference, 2 not expanded (the message says
// why). Everything is reported to out.
int run_expand(const ExpandOptions& options, std::FILE* out);

}  // namespace ncabs::expand
