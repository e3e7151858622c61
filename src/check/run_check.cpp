#include "check/run_check.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "check/compare.h"
#include "check/svg_plot.h"
#include "files/file_names.h"

namespace ncabs::check {

namespace {

const char* const kUsage =
    "usage: ncabs-check [--start X,Y,Z] [--plot FILE.svg] [--tolerance T] ORIGINAL CONVERTED\n"
    "       ncabs-check --help | --version\n";

const char* const kHelp =
    "Checks that CONVERTED, the output of ncabs, moves a machine as ORIGINAL does.\n"
    "Both programs are read as a Fanuc-type control reads them and simulated under\n"
    "two sets of machine data; every place where their motions differ is reported\n"
    "as FILE:LINE: message, with its likely cause.\n"
    "\n"
    "  --start X,Y,Z   the start typed at ncabs's prompts, for a program whose mode\n"
    "                  line is no G92 line (50 is 0.05, 50. is 50, as typed to ncabs)\n"
    "  --plot FILE     also draw both toolpaths in an SVG picture\n"
    "  --tolerance T   the largest difference of a position that counts as the same,\n"
    "                  in the program's unit (default 0.0006)\n"
    "\n"
    "Exit status: 0 the same toolpath, 1 differences, 2 not checked in full (a\n"
    "usage error, an unreadable file, or a construct the checker does not follow).\n";

bool is_option(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

bool read_start(const char* text, StartPosition& start) {
    const char* p = text;
    for (int axis = 0; axis < 3; ++axis) {
        const char* comma = std::strchr(p, ',');
        const char* end = comma != nullptr ? comma : p + std::strlen(p);
        if ((axis < 2) != (comma != nullptr)) return false;
        start.xyz[axis] = start_value(p, end);
        p = end + (comma != nullptr ? 1 : 0);
    }
    start.given = true;
    return true;
}

bool read_tolerance(const char* text, double& tolerance) {
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, tolerance);
    return result.ec == std::errc() && result.ptr == end && tolerance > 0.0 && std::isfinite(tolerance);
}

}  // namespace

double start_value(const char* begin, const char* end) {
    // The number the text begins with: a sign, digits with at most one
    // point, and an exponent (e, E, d or D, a sign, digits).
    std::string number;
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* mantissa = p;
    bool point = false;
    while (p < end && ((*p >= '0' && *p <= '9') || (*p == '.' && !point))) {
        if (*p == '.') point = true;
        ++p;
    }
    bool any_digit = false;
    for (const char* q = mantissa; q < p; ++q) any_digit = any_digit || *q != '.';
    double value = 0.0;
    if (any_digit) {
        number.assign(mantissa, p);
        if (p < end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
            const char* q = p + 1;
            std::string exponent = "e";
            if (q < end && (*q == '+' || *q == '-')) exponent += *q++;
            const char* digits = q;
            while (q < end && *q >= '0' && *q <= '9') ++q;
            if (q > digits) number += exponent + std::string(digits, q);
        }
        auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            // Beyond the largest double one way, or below the smallest.
            bool huge = number.find('e') == std::string::npos || number.find("e-") == std::string::npos;
            value = huge ? DBL_MAX : 0.0;
        }
        if (negative) value = -value;
    }
    if (std::memchr(begin, '.', static_cast<std::size_t>(end - begin)) == nullptr) value /= 1000.0;
    return value == 0.0 ? 0.0 : value;
}

int parse_check_arguments(int argc, char** argv, CheckOptions& options, std::FILE* out) {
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
        bool takes_value = is_option(arg, "--start") || is_option(arg, "--plot") || is_option(arg, "--tolerance");
        if (takes_value) {
            if (i + 1 == argc) {
                std::fprintf(out, "ncabs-check: %s needs a value\n%s", arg, kUsage);
                return 2;
            }
            const char* value = argv[++i];
            if (is_option(arg, "--start") && !read_start(value, options.start)) {
                std::fprintf(out, "ncabs-check: --start takes three numbers, X,Y,Z, as typed to ncabs: %s\n", value);
                return 2;
            }
            if (is_option(arg, "--plot")) options.plot = value;
            if (is_option(arg, "--tolerance") && !read_tolerance(value, options.tolerance)) {
                std::fprintf(out, "ncabs-check: --tolerance takes a number above 0: %s\n", value);
                return 2;
            }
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
    options.original = names[0];
    options.converted = names[1];
    return -1;
}

int run_check(const CheckOptions& options, std::FILE* out) {
    if (options.plot != nullptr &&
        (names_same_file(options.plot, options.original) || names_same_file(options.plot, options.converted))) {
        std::fprintf(out, "ncabs-check: the picture %s would overwrite a program\n", options.plot);
        return 2;
    }
    std::FILE* original_file = open_file_to_read(options.original);
    if (original_file == nullptr) {
        std::fprintf(out, "ncabs-check: cannot open %s\n", options.original);
        return 2;
    }
    std::FILE* converted_file = open_file_to_read(options.converted);
    if (converted_file == nullptr) {
        std::fclose(original_file);
        std::fprintf(out, "ncabs-check: cannot open %s\n", options.converted);
        return 2;
    }
    int status = check_programs(original_file, converted_file, options, out);
    std::fclose(original_file);
    std::fclose(converted_file);
    return status;
}

int check_programs(std::FILE* original_file, std::FILE* converted_file, const CheckOptions& options, std::FILE* out) {
    auto original = std::make_unique<Simulator>();
    auto converted = std::make_unique<Simulator>();
    start_simulation(*original, original_file, options.original, options.start);
    start_simulation(*converted, converted_file, options.converted, options.start);
    original->block_limit = options.block_limit;
    converted->block_limit = options.block_limit;

    std::unique_ptr<Plot> plot;
    CompareSetup setup;
    setup.original_name = options.original;
    setup.converted_name = options.converted;
    setup.tolerance = options.tolerance;
    setup.out = out;
    if (options.plot != nullptr) {
        plot = std::make_unique<Plot>();
        setup.observer.context = plot.get();
        setup.observer.motion = plot_motion;
        setup.observer.finding = plot_finding;
    }
    CompareResult result = compare_programs(*original, *converted, setup);
    int status = exit_status(result);
    if (plot != nullptr && !write_plot(*plot, options.plot, options.original, options.converted)) {
        std::fprintf(out, "ncabs-check: cannot write %s\n", options.plot);
        return 2;
    }
    return status;
}

}  // namespace ncabs::check
