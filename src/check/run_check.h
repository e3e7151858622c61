// ncabs-check's command line and its one run: both programs simulated and
// compared (with the block delete switch off, and on too when a program
// has "/" blocks), the report written, the picture drawn when asked for.
#pragma once

#include <cstdio>

#include "machine/simulator.h"

namespace ncabs::check {

// The name the report gives a program read from standard input ("-").
inline constexpr const char* kStandardInputName = "stdin";

struct CheckOptions {
    const char* original = nullptr;
    const char* converted = nullptr;
    bool original_from_stdin = false;  // "-": standard input
    bool converted_from_stdin = false;
    const char* plot = nullptr;  // the SVG file to write, or none
    machine::StartPosition start;
    const char* start_text = nullptr;                    // --start as given
    double tolerance = 0.0006;                           // millimetres, whatever the program's unit
    machine::Control control = machine::Control::Fanuc;  // --control: ORIGINAL's, and CONVERTED's without --to
    bool control_named = false;
    machine::Control to = machine::Control::Fanuc;  // --to: the control CONVERTED is written for
    bool to_named = false;
    bool block_delete_given = false;  // --block-delete: compare under that setting only
    bool block_delete_on = false;
    long long step_limit = 0;  // blocks and holes a run may take; 0: by the programs' sizes
};

// Reads the arguments into options. Returns -1 to go on and check, or the
// exit status after --help, --version (0) or a usage error (2), whose
// message it has written to out.
int parse_check_arguments(int argc, char** argv, CheckOptions& options, std::FILE* out);

// Checks the converted program against the original and returns the exit
// status: 0 the same toolpath, 1 differences, 2 not checked in full.
int run_check(const CheckOptions& options, std::FILE* out);

// The same over files already open (read from their beginning, and read
// again from it for a second run); the names in options serve the report.
// The picture, when asked for, is written to options.plot.
int check_programs(std::FILE* original, std::FILE* converted, const CheckOptions& options, std::FILE* out);

}  // namespace ncabs::check
