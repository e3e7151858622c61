// ncabs-check's command line: the two programs and the options.

#include <cstring>

#include "check/run_check.h"
#include "files/pipes.h"
#include "machine/tool_options.h"

namespace ncabs::check {

namespace {

const char* const kUsage =
    "usage: ncabs-check [--start X,Y,Z] [--control NAME] [--to NAME] [--block-delete on|off] [--plot FILE.svg]\n"
    "                   [--tolerance T] ORIGINAL CONVERTED\n"
    "       ncabs-check --help | --version\n";

const char* const kHelp =
    "Checks that CONVERTED, the output of ncabs, moves a machine as ORIGINAL does.\n"
    "Both programs are read as a Fanuc-type control reads them and simulated under\n"
    "two sets of machine data, with the block delete switch off and, where a program\n"
    "has \"/\" blocks, on; every place where their motions differ is reported as\n"
    "FILE:LINE: message, with its likely cause.\n"
    "\n"
    "  --start X,Y,Z   where the tool stands when the program begins, as typed at\n"
    "                  ncabs's prompts (50 is 0.05, 50. is 50, as typed to ncabs)\n"
    "  --control NAME  the control the programs are written for: fanuc (the reading\n"
    "                  without it), haas, linuxcnc or grbl\n"
    "  --to NAME       the control CONVERTED is written for, where it is another\n"
    "  --block-delete on|off\n"
    "                  compare with the block delete switch set so only (the setting\n"
    "                  a program was expanded for); without it, under both\n"
    "  --plot FILE     also draw both toolpaths in an SVG picture\n"
    "  -               for ORIGINAL or CONVERTED: the program on standard input\n"
    "  --tolerance T   the largest difference that counts as the same, in millimetres\n"
    "                  whatever the program's unit (default 0.0006)\n"
    "\n"
    "Exit status: 0 the same toolpath, 1 differences, 2 not checked in full (a\n"
    "usage error, an unreadable file, a construct the checker does not follow, or a\n"
    "program that holds axis words but gives no motion).\n";

bool is_option(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

}  // namespace

int parse_check_arguments(int argc, char** argv, CheckOptions& options, std::FILE* out) {
    machine::SharedOptions shared;
    const char* names[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (is_option(arg, "--help") || is_option(arg, "-h")) {
            std::fputs(kUsage, out);
            std::fputs(kHelp, out);
            return 0;
        }
        if (is_option(arg, "--version")) {
            std::fprintf(out, "ncabs-check %s\n", NCABS_VERSION);
            return 0;
        }
        machine::OptionTaken taken = machine::read_shared_option(
            "ncabs-check", kUsage, machine::StartReading::AsTypedToNcabs, argc, argv, i, shared, out);
        if (taken == machine::OptionTaken::Refused) return 2;
        if (taken == machine::OptionTaken::Yes) continue;
        if (is_option(arg, "--plot")) {
            if (i + 1 == argc) {
                std::fprintf(out, "ncabs-check: %s needs a value\n%s", arg, kUsage);
                return 2;
            }
            options.plot = argv[++i];
            continue;
        }
        if (arg[0] == '-' && arg[1] == '-' && arg[2] != '\0') {
            std::fprintf(out, "ncabs-check: unknown option %s\n%s", arg, kUsage);
            return 2;
        }
        if (count == 2) {
            std::fprintf(out, "ncabs-check: more than two programs given\n%s", kUsage);
            return 2;
        }
        names[count++] = arg;
    }
    if (count < 2) {
        std::fprintf(out, "ncabs-check: give the original and the converted program\n%s", kUsage);
        return 2;
    }
    if (names_standard_stream(names[0]) && names_standard_stream(names[1])) {
        std::fprintf(out, "ncabs-check: standard input (-) can be only one of the two programs\n%s", kUsage);
        return 2;
    }
    // "-" is standard input, named so in the report.
    options.original_from_stdin = names_standard_stream(names[0]);
    options.converted_from_stdin = names_standard_stream(names[1]);
    options.original = options.original_from_stdin ? kStandardInputName : names[0];
    options.converted = options.converted_from_stdin ? kStandardInputName : names[1];
    machine::take_shared_options(shared, options);
    return -1;
}

}  // namespace ncabs::check
