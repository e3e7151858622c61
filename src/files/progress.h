// One line of progress on a terminal, as dd status=progress and pv show it:
// on standard error, updated in place, only when standard error is a
// terminal and the run has lasted about a second; never into a pipe or a
// file. It is cleared at the end, so that the report begins on a clean
// line. NCABS_PROGRESS_AFTER sets the seconds before it shows (1 without
// it; 0 shows it at once).
//
//   part.nc: 45% of 20.0 MB read, 1,234,567 blocks written, 3 s
//
// ncabs shows none: its messages go to standard output, and a complete run
// writes nothing but its prompts.
#pragma once

#include <chrono>
#include <cstdio>

namespace ncabs {

struct Progress {
    bool on = false;      // standard error is a terminal, or LinuxCNC reads it
    bool filter = false;  // LinuxCNC's filter lines: FILTER_PROGRESS=45
    int last_share = -1;  // the share a filter line told last
    bool shown = false;
    const char* name = nullptr;
    const char* counted = nullptr;  // what the count counts: "blocks written"
    std::FILE* input = nullptr;
    long long input_size = 0;
    long long most_read = 0;                      // the input is read again for a proof
    int length = 0;                               // of the line shown, to be covered by the next
    std::chrono::steady_clock::duration delay{};  // before the line shows
    std::chrono::steady_clock::time_point began;
    std::chrono::steady_clock::time_point last_shown;
    int calls = 0;
};

// Begins a run's progress over input, which name names; counted names
// what the count of tell_progress counts.
void begin_progress(Progress& progress, const char* name, std::FILE* input, const char* counted);

// Begins the progress of a filter program that LinuxCNC runs: where its
// environment has AXIS_PROGRESS_BAR (LinuxCNC's screens set it), lines
// FILTER_PROGRESS=N on standard error, which set its progress bar to N
// percent: 0 at once, then as the input is read, and 100 at the end.
void begin_filter_progress(Progress& progress, std::FILE* input);

// Shows the share of the input read and the count, at most about four
// times a second. Cheap to call often: the clock is read every 64th call.
void tell_progress(Progress& progress, long long count);

// Clears the line, where one was shown.
void end_progress(Progress& progress);

}  // namespace ncabs
