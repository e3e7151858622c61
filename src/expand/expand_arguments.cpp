#include <charconv>
#include <cstring>

#include "expand/expand_options.h"
#include "files/pipes.h"
#include "machine/tool_options.h"

namespace ncabs::expand {

namespace {

const char* const kUsage =
    "usage: ncabs-expand [--start X,Y,Z] [--control NAME] [--to NAME] [--block-delete on|off]\n"
    "                    [--program-number N] [--tolerance T] [--max-blocks N] [--flat] ORIGINAL OUTPUT\n"
    "       ncabs-expand --control NAME --filter [options] ORIGINAL\n"
    "       ncabs-expand --help | --version\n";

const char* const kHelp =
    "Writes OUTPUT, the absolute (G90) program that moves a machine as ORIGINAL does:\n"
    "incremental positions made absolute, repeats of canned cycles and subprogram\n"
    "calls written out. OUTPUT appears only once a simulation of both programs under\n"
    "two sets of machine data has proven it; an existing OUTPUT is kept otherwise.\n"
    "\n"
    "  --start X,Y,Z         where the tool stands when the program begins, in the\n"
    "                        program's unit, each number with a decimal point (50.)\n"
    "  --control NAME        the control the program is written for: fanuc (the\n"
    "                        reading without it), haas, linuxcnc or grbl\n"
    "  --to NAME             the control OUTPUT is written for, as it reads it: fanuc,\n"
    "                        haas, linuxcnc or grbl (without it, the original's)\n"
    "  --block-delete on|off the block delete setting to expand for\n"
    "  --program-number N    write ON instead of the original's O number\n"
    "  --tolerance T         the largest difference that counts as the same, in\n"
    "                        millimetres (default 0.0006)\n"
    "  --max-blocks N        the most blocks OUTPUT may hold (default 50000000)\n"
    "  --flat                write canned cycles as the moves they make, dwells as G04 P\n"
    "                        in seconds, for controls without canned cycles\n"
    "  --filter              run as LinuxCNC runs a filter program: the program for\n"
    "                        LinuxCNC to standard output once proven, the report and\n"
    "                        FILTER_PROGRESS lines to standard error\n"
    "  -                     for ORIGINAL: the program on standard input; for OUTPUT:\n"
    "                        standard output, which gets the program once proven, the\n"
    "                        report then going to standard error\n"
    "\n"
    "Exit status: 0 OUTPUT written and proven, 1 the proof found a difference (a fault\n"
    "of ncabs-expand), 2 ORIGINAL holds what is not followed, a start is needed, or\n"
    "OUTPUT cannot be written.\n";

bool is_option(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

bool read_count(const char* text, long long& value) {
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && value > 0;
}

}  // namespace

int parse_expand_arguments(int argc, char** argv, ExpandOptions& options, std::FILE* out) {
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
            std::fprintf(out, "ncabs-expand %s\n", NCABS_VERSION);
            return 0;
        }
        if (is_option(arg, "--flat")) {
            options.flat = true;
            continue;
        }
        if (is_option(arg, "--filter")) {
            options.filter = true;
            continue;
        }
        machine::OptionTaken taken = machine::read_shared_option(
            "ncabs-expand", kUsage, machine::StartReading::PointRequired, argc, argv, i, shared, out);
        if (taken == machine::OptionTaken::Refused) return 2;
        if (taken == machine::OptionTaken::Yes) continue;
        bool takes_value = is_option(arg, "--program-number") || is_option(arg, "--max-blocks");
        if (takes_value) {
            if (i + 1 == argc) {
                std::fprintf(out, "ncabs-expand: %s needs a value\n%s", arg, kUsage);
                return 2;
            }
            const char* value = argv[++i];
            long long number = 0;
            if (is_option(arg, "--program-number")) {
                if (!read_count(value, number) || number > 99999999) {
                    std::fprintf(out, "ncabs-expand: --program-number takes a number from 1 to 99999999: %s\n", value);
                    return 2;
                }
                options.program_number = static_cast<long>(number);
            }
            if (is_option(arg, "--max-blocks")) {
                if (!read_count(value, options.max_blocks)) {
                    std::fprintf(out, "ncabs-expand: --max-blocks takes a count above 0: %s\n", value);
                    return 2;
                }
            }
            continue;
        }
        if (arg[0] == '-' && arg[1] == '-' && arg[2] != '\0') {
            std::fprintf(out, "ncabs-expand: unknown option %s\n%s", arg, kUsage);
            return 2;
        }
        if (count == 2) {
            std::fprintf(out, "ncabs-expand: more than two files given\n%s", kUsage);
            return 2;
        }
        names[count++] = arg;
    }
    if (options.filter) {
        // As LinuxCNC runs a filter program: the file's name alone, the
        // program on standard output.
        if (count != 1) {
            std::fprintf(out,
                         "ncabs-expand: --filter takes the original program alone; its output is standard "
                         "output\n%s",
                         kUsage);
            return 2;
        }
        // What LinuxCNC runs is written for it, whatever the original's
        // control; that one is named, as the files of an extension are
        // all written for one.
        if (!shared.control_named) {
            std::fprintf(out,
                         "ncabs-expand: --filter needs --control: the control the programs it is given are written "
                         "for (linuxcnc, fanuc, haas or grbl)\n");
            return 2;
        }
        if (shared.to_named && shared.to != machine::Control::LinuxCnc) {
            std::fprintf(out, "ncabs-expand: --filter writes the program LinuxCNC runs: --to linuxcnc, not --to %s\n",
                         machine::control_rules(shared.to).option);
            return 2;
        }
        shared.to = machine::Control::LinuxCnc;
        shared.to_named = true;
        names[count++] = "-";
    }
    if (count < 2) {
        std::fprintf(out, "ncabs-expand: give the original program and the output to write\n%s", kUsage);
        return 2;
    }
    // "-" is standard input for the original, standard output for the
    // program made, named so in the report.
    options.original_from_stdin = names_standard_stream(names[0]);
    options.output_to_stdout = names_standard_stream(names[1]);
    options.original = options.original_from_stdin ? kStandardInputName : names[0];
    options.output = options.output_to_stdout ? kStandardOutputName : names[1];
    machine::take_shared_options(shared, options);
    return -1;
}

}  // namespace ncabs::expand
