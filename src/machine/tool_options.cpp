// The options ncabs-check and ncabs-expand share.

#include "machine/tool_options.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "files/decimal_text.h"

namespace ncabs::machine {

namespace {

bool is_option(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

bool read_number(const char* begin, const char* end, double& value) {
    auto result = read_double(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// --start X,Y,Z: three numbers; with PointRequired each has a point unless
// it is 0. Writes the message and returns false for anything else.
bool read_start(const char* tool, StartReading reading, const char* text, StartPosition& start, std::FILE* out) {
    const char* p = text;
    for (int axis = 0; axis < 3; ++axis) {
        const char* comma = std::strchr(p, ',');
        const char* end = comma != nullptr ? comma : p + std::strlen(p);
        if ((axis < 2) != (comma != nullptr)) {
            std::fprintf(out, "%s: --start takes three numbers, X,Y,Z%s: %s\n", tool,
                         reading == StartReading::AsTypedToNcabs ? ", as typed to ncabs" : "", text);
            return false;
        }
        if (reading == StartReading::AsTypedToNcabs) {
            start.xyz[axis] = start_value(p, end);
        } else {
            if (!read_number(p, end, start.xyz[axis])) {
                std::fprintf(out, "%s: --start takes three numbers, X,Y,Z: %s\n", tool, text);
                return false;
            }
            // At a prompt ncabs reads 50 as 0.05: a start given here must
            // not hide that trap.
            if (std::memchr(p, '.', static_cast<std::size_t>(end - p)) == nullptr && start.xyz[axis] != 0.0) {
                int length = static_cast<int>(end - p);
                std::fprintf(out,
                             "%s: --start %s: %.*s has no decimal point, which ncabs would read as thousandths; "
                             "write %.*s. for %.*s mm (or inches)\n",
                             tool, text, length, p, length, p, length, p);
                return false;
            }
        }
        p = end + (comma != nullptr ? 1 : 0);
    }
    start.given = true;
    return true;
}

}  // namespace

OptionTaken read_shared_option(const char* tool, const char* usage, StartReading reading, int argc, char** argv, int& i,
                               SharedOptions& options, std::FILE* out) {
    const char* arg = argv[i];
    if (!is_option(arg, "--start") && !is_option(arg, "--control") && !is_option(arg, "--to") &&
        !is_option(arg, "--tolerance") && !is_option(arg, "--block-delete"))
        return OptionTaken::No;
    if (i + 1 == argc) {
        std::fprintf(out, "%s: %s needs a value\n%s", tool, arg, usage);
        return OptionTaken::Refused;
    }
    const char* value = argv[++i];
    if (is_option(arg, "--start")) {
        if (!read_start(tool, reading, value, options.start, out)) return OptionTaken::Refused;
        options.start_text = value;
    } else if (is_option(arg, "--control")) {
        if (!control_of_option(value, options.control)) {
            std::fprintf(out, "%s: --control takes fanuc, haas, linuxcnc or grbl: %s\n", tool, value);
            return OptionTaken::Refused;
        }
        options.control_named = true;
    } else if (is_option(arg, "--to")) {
        if (!control_of_option(value, options.to)) {
            std::fprintf(out, "%s: --to takes fanuc, haas, linuxcnc or grbl: %s\n", tool, value);
            return OptionTaken::Refused;
        }
        options.to_named = true;
    } else if (is_option(arg, "--tolerance")) {
        const char* end = value + std::strlen(value);
        if (!read_number(value, end, options.tolerance) || !(options.tolerance > 0.0)) {
            std::fprintf(out, "%s: --tolerance takes a number of millimetres above 0: %s\n", tool, value);
            return OptionTaken::Refused;
        }
    } else {
        if (!is_option(value, "on") && !is_option(value, "off")) {
            std::fprintf(out, "%s: --block-delete takes on or off: %s\n", tool, value);
            return OptionTaken::Refused;
        }
        options.block_delete_given = true;
        options.block_delete_on = is_option(value, "on");
    }
    return OptionTaken::Yes;
}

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

}  // namespace ncabs::machine
