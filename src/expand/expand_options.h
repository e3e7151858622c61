// ncabs-expand's command line.
#pragma once

#include <cstdio>

#include "machine/simulator.h"

namespace ncabs::expand {

inline constexpr long long kDefaultMaxBlocks = 50000000;

// The names the report gives the standard streams ("-").
inline constexpr const char* kStandardInputName = "stdin";
inline constexpr const char* kStandardOutputName = "stdout";

struct ExpandOptions {
    const char* original = nullptr;
    const char* output = nullptr;
    bool original_from_stdin = false;  // "-": standard input
    bool output_to_stdout = false;     // "-": standard output, once proven
    machine::StartPosition start;      // in the program's unit, from --start
    bool block_delete_given = false;   // --block-delete on or off
    bool block_delete_on = false;
    long program_number = -1;   // --program-number, or -1 to keep the original's
    double tolerance = 0.0006;  // millimetres
    long long max_blocks = kDefaultMaxBlocks;
    bool flat = false;    // --flat: canned cycles as plain moves
    bool filter = false;  // --filter: LinuxCNC's filter program, the output standard output
    machine::Control control = machine::Control::Fanuc;  // --control
    bool control_named = false;
    machine::Control to = machine::Control::Fanuc;  // --to: the control the output is written for
    bool to_named = false;                          // without it, the original's
    long long step_limit = 0;                       // blocks and holes a simulation may run; 0: by the program's size
};

// The control the output is written for: --to, else the original's.
inline machine::Control output_control(const ExpandOptions& options) {
    return options.to_named ? options.to : options.control;
}

// Whether the output is read otherwise than the original: under another
// control, or under the one the original's reading settled on without
// --control, as that control alone reads it (with --to).
inline bool written_for_other(const ExpandOptions& options) {
    return output_control(options) != options.control || (options.to_named && !options.control_named);
}

// Reads the arguments into options. Returns -1 to go on, or the exit
// status after --help, --version (0) or a usage error (2), whose message
// it has written to out.
int parse_expand_arguments(int argc, char** argv, ExpandOptions& options, std::FILE* out);

}  // namespace ncabs::expand
