// ncabs-check's command line and its one run: both programs simulated and
// compared, the report written, the picture drawn when asked for.
#pragma once

#include <cstdio>

#include "check/simulator.h"

namespace ncabs::check {

struct CheckOptions {
    const char* original = nullptr;
    const char* converted = nullptr;
    const char* plot = nullptr;  // the SVG file to write, or none
    StartPosition start;
    double tolerance = 0.0006;  // in the original program's unit
    long long block_limit = kDefaultBlockLimit;
};

// Reads the arguments into options. Returns -1 to go on and check, or the
// exit status after --help, --version (0) or a usage error (2), whose
// message it has written to out.
int parse_check_arguments(int argc, char** argv, CheckOptions& options, std::FILE* out);

// The value of one number of --start, read as ncabs reads a typed start
// coordinate: the number the text begins with (sign, digits, point,
// exponent), divided by 1000 when the text holds no point.
double start_value(const char* begin, const char* end);

// Checks the converted program against the original and returns the exit
// status: 0 the same toolpath, 1 differences, 2 not checked in full.
int run_check(const CheckOptions& options, std::FILE* out);

// The same over files already open (read from their beginning); the
// names in options serve the report. The picture, when asked for, is
// written to options.plot.
int check_programs(std::FILE* original, std::FILE* converted, const CheckOptions& options, std::FILE* out);

}  // namespace ncabs::check
