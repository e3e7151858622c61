// ncabs-check: proves that a program converted by ncabs moves a machine as
// the original does, or names every line where it does not.
//
//   ncabs-check [--start X,Y,Z] [--control NAME] [--block-delete on|off] [--plot FILE.svg]
//               [--tolerance T] ORIGINAL CONVERTED
//
// "-" reads one of the programs from standard input. Everything goes to
// standard output; the exit status is 0 for the same
// toolpath, 1 for differences, 2 when the programs were not checked in full.

#include <cstdio>

#include "check/run_check.h"
#include "files/file_names.h"

namespace {

int run(int argc, char** argv) {
    ncabs::begin_process();
    ncabs::check::CheckOptions options;
    int status = ncabs::check::parse_check_arguments(argc, argv, options, stdout);
    if (status < 0) status = ncabs::check::run_check(options, stdout);
    std::fflush(stdout);
    return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** wide_argv) {
    return ncabs::run_with_utf8_arguments(argc, wide_argv, run);
}
#else
int main(int argc, char** argv) {
    return run(argc, argv);
}
#endif
