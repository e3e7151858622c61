// ncabs-expand: writes the absolute program that moves a machine as an
// incremental one does, cycles and calls written out, and proves it before
// the file appears.
//
//   ncabs-expand [--start X,Y,Z] [--control NAME] [--block-delete on|off] [--program-number N]
//                [--tolerance T] [--max-blocks N] [--flat] ORIGINAL OUTPUT
//
// The report goes to standard output, or to standard error where OUTPUT
// is "-", standard output, which then gets the program once proven. The
// exit status is 0 for OUTPUT written and proven, 1 for a difference the
// proof found, 2 for nothing written.

#include <cstdio>
#include <cstring>

#include "expand/expand_options.h"
#include "expand/run_expand.h"
#include "files/file_names.h"
#include "files/pipes.h"

namespace {

// Whether a "-" or --filter stands among the arguments: a message about
// them then goes to standard error, which a pipe of the program never
// reads.
bool names_a_pipe(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (ncabs::names_standard_stream(argv[i]) || std::strcmp(argv[i], "--filter") == 0) return true;
    return false;
}

int run(int argc, char** argv) {
    ncabs::begin_process();
    ncabs::expand::ExpandOptions options;
    int status = ncabs::expand::parse_expand_arguments(argc, argv, options, names_a_pipe(argc, argv) ? stderr : stdout);
    if (status < 0) status = ncabs::expand::run_expand(options, options.output_to_stdout ? stderr : stdout);
    std::fflush(stdout);
    std::fflush(stderr);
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
