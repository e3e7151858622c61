// ncabs-check's command line: the two programs and the options.

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "check/run_check.h"
#include "files/decimal_text.h"

namespace ncabs::check {

namespace {

const char* const kUsage =
    "usage: ncabs-check [--start X,Y,Z] [--control NAME] [--block-delete on|off] [--plot FILE.svg] [--tolerance T]\n"
    "                   ORIGINAL CONVERTED\n"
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
    "  --block-delete on|off\n"
    "                  compare with the block delete switch set so only (the setting\n"
    "                  a program was expanded for); without it, under both\n"
    "  --plot FILE     also draw both toolpaths in an SVG picture\n"
    "  --tolerance T   the largest difference that counts as the same, in millimetres\n"
    "                  whatever the program's unit (default 0.0006)\n"
    "\n"
    "Exit status: 0 the same toolpath, 1 differences, 2 not checked in full (a\n"
    "usage error, an unreadable file, a construct the checker does not follow, or a\n"
    "program that holds axis words but gives no motion).\n";

bool is_option(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

bool read_start(const char* text, machine::StartPosition& start) {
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
    auto result = read_double(text, end, tolerance);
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
        auto result = read_double(number.data(), number.data() + number.size(), value);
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
        bool takes_value = is_option(arg, "--start") || is_option(arg, "--plot") || is_option(arg, "--tolerance") ||
                           is_option(arg, "--control") || is_option(arg, "--block-delete");
        if (takes_value) {
            if (i + 1 == argc) {
                std::fprintf(out, "ncabs-check: %s needs a value\n%s", arg, kUsage);
                return 2;
            }
            const char* value = argv[++i];
            if (is_option(arg, "--start")) {
                if (!read_start(value, options.start)) {
                    std::fprintf(out, "ncabs-check: --start takes three numbers, X,Y,Z, as typed to ncabs: %s\n",
                                 value);
                    return 2;
                }
                options.start_text = value;
            }
            if (is_option(arg, "--plot")) options.plot = value;
            if (is_option(arg, "--block-delete")) {
                if (!is_option(value, "on") && !is_option(value, "off")) {
                    std::fprintf(out, "ncabs-check: --block-delete takes on or off: %s\n", value);
                    return 2;
                }
                options.block_delete_given = true;
                options.block_delete_on = is_option(value, "on");
            }
            if (is_option(arg, "--control")) {
                if (!machine::control_of_option(value, options.control)) {
                    std::fprintf(out, "ncabs-check: --control takes fanuc, haas, linuxcnc or grbl: %s\n", value);
                    return 2;
                }
                options.control_named = true;
            }
            if (is_option(arg, "--tolerance") && !read_tolerance(value, options.tolerance)) {
                std::fprintf(out, "ncabs-check: --tolerance takes a number of millimetres above 0: %s\n", value);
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

}  // namespace ncabs::check
