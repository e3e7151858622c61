#include "macro/expression.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "macro/variables.h"

namespace ncabs::macro {

using namespace machine;

namespace {

// Brackets nested deeper than this are refused: Fanuc allows five, and a
// deeper nesting only serves to exhaust the reader's stack.
constexpr int kMaxBracketDepth = 32;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// The functions of angles work in long double, as rs274ngc's do, and give
// their result as a double: SIN[30] is exactly 0.5 there, and FIX[SIN[30]
// * 10] is 5, where a double's sine would make it 4.
long double radians(double degrees) {
    return (static_cast<long double>(degrees) * kPi) / 180.0L;
}

double degrees(long double radians) {
    return static_cast<double>((radians * 180.0L) / kPi);
}
// LinuxCNC's EQ and NE allow this difference (rs274ngc's TOLERANCE_EQUAL).
constexpr double kLinuxCncEqual = 0.0001;

MacroValue number(double value) {
    return {value, false};
}

double as_number(const MacroValue& value) {
    return value.vacant ? 0.0 : value.number;
}

// Whether a value is a whole number, and which.
bool whole(double value, long long& out) {
    if (!(std::fabs(value) < 9.0e15) || value != std::floor(value)) return false;
    out = static_cast<long long>(value);
    return true;
}

enum class Op : unsigned char { None, Power, Times, Divide, Mod, Plus, Minus, Eq, Ne, Gt, Ge, Lt, Le, And, Or, Xor };

struct OpName {
    const char* text;
    int length;
    Op op;
};

constexpr OpName kWordOps[] = {{"MOD", 3, Op::Mod}, {"EQ", 2, Op::Eq},  {"NE", 2, Op::Ne}, {"GT", 2, Op::Gt},
                               {"GE", 2, Op::Ge},   {"LT", 2, Op::Lt},  {"LE", 2, Op::Le}, {"AND", 3, Op::And},
                               {"OR", 2, Op::Or},   {"XOR", 3, Op::Xor}};

// The level of an operator, from 0 (the loosest) up.
int level_of(Op op, MacroDialect dialect) {
    bool fanuc = dialect == MacroDialect::Fanuc;
    switch (op) {
        case Op::Power:
            return 4;
        case Op::Times:
        case Op::Divide:
        case Op::Mod:
            return 3;
        case Op::And:
            return fanuc ? 3 : 0;
        case Op::Plus:
        case Op::Minus:
            return 2;
        case Op::Or:
        case Op::Xor:
            return fanuc ? 2 : 0;
        case Op::None:
            return -1;
        default:
            return 1;  // the comparisons
    }
}

// The operator at p, without reading past it; its length in length.
Op peek_op(MacroReader& r, int& length) {
    skip_macro_blanks(r);
    length = 0;
    if (r.p >= r.end) return Op::None;
    char c = *r.p;
    length = 1;
    if (c == '*') {
        if (r.p + 1 < r.end && r.p[1] == '*' && r.dialect == MacroDialect::LinuxCnc) {
            length = 2;
            return Op::Power;
        }
        return Op::Times;
    }
    if (c == '/') return Op::Divide;
    if (c == '+') return Op::Plus;
    if (c == '-') return Op::Minus;
    if (!is_letter(c)) {
        length = 0;
        return Op::None;
    }
    char first = upper(c);
    for (const OpName& name : kWordOps) {
        if (name.text[0] != first) continue;
        int n = name.length;
        if (r.end - r.p < n) continue;
        bool same = true;
        for (int i = 1; i < n && same; ++i) same = upper(r.p[i]) == name.text[i];
        if (!same) continue;
        // AND must not be read in ANDX, nor OR in ORIGIN.
        if (r.p + n < r.end && is_letter(r.p[n])) continue;
        length = n;
        return name.op;
    }
    length = 0;
    return Op::None;
}

bool fanuc_bits(MacroReader& r, double a, double b, long long& x, long long& y) {
    if (whole(a, x) && whole(b, y) && x >= 0 && y >= 0) return true;
    return macro_failure(r, StopReason::ExpressionUnreadable,
                         "AND, OR or XOR of a value that is no whole number of 0 or more");
}

bool division_by_zero(MacroReader& r, double dividend, const char* op) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g %s 0", dividend, op);
    return macro_failure(r, StopReason::DivisionByZero, text);
}

bool apply(MacroReader& r, Op op, const MacroValue& left, const MacroValue& right, MacroValue& out) {
    bool fanuc = r.dialect == MacroDialect::Fanuc;
    double a = as_number(left);
    double b = as_number(right);
    switch (op) {
        case Op::Power:
            out = number(std::pow(a, b));
            if (!std::isfinite(out.number)) return macro_failure(r, StopReason::OutsideDomain, "**");
            return true;
        case Op::Times:
            out = number(a * b);
            return true;
        case Op::Divide:
            if (b == 0.0) return division_by_zero(r, a, "/");
            out = number(a / b);
            return true;
        case Op::Mod: {
            if (fanuc) {
                a = std::round(a);
                b = std::round(b);
            }
            if (b == 0.0) return division_by_zero(r, a, "MOD");
            double rest = std::fmod(a, b);
            if (!fanuc && rest < 0.0) rest += std::fabs(b);
            out = number(rest);
            return true;
        }
        case Op::Plus:
            out = number(a + b);
            return true;
        case Op::Minus:
            out = number(a - b);
            return true;
        case Op::Eq:
        case Op::Ne: {
            bool same = fanuc ? (left.vacant || right.vacant ? left.vacant == right.vacant : a == b)
                              : std::fabs(a - b) < kLinuxCncEqual;
            out = number((op == Op::Eq) == same ? 1.0 : 0.0);
            return true;
        }
        case Op::Gt:
            out = number(a > b ? 1.0 : 0.0);
            return true;
        case Op::Ge:
            out = number(a >= b ? 1.0 : 0.0);
            return true;
        case Op::Lt:
            out = number(a < b ? 1.0 : 0.0);
            return true;
        case Op::Le:
            out = number(a <= b ? 1.0 : 0.0);
            return true;
        case Op::And:
        case Op::Or:
        case Op::Xor: {
            if (!fanuc) {
                bool x = a != 0.0;
                bool y = b != 0.0;
                bool result = op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
                out = number(result ? 1.0 : 0.0);
                return true;
            }
            long long x = 0;
            long long y = 0;
            if (!fanuc_bits(r, a, b, x, y)) return false;
            long long result = op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
            out = number(static_cast<double>(result));
            return true;
        }
        case Op::None:
            break;
    }
    return macro_failure(r, StopReason::ExpressionUnreadable, "");
}

bool read_binary(MacroReader& r, int level, MacroValue& value);

// An expression in brackets, the "[" read already.
bool read_bracketed(MacroReader& r, MacroValue& value) {
    if (++r.depth > kMaxBracketDepth) return macro_failure(r, StopReason::NestingTooDeep, "brackets");
    if (!read_binary(r, 0, value)) return false;
    skip_macro_blanks(r);
    if (r.p >= r.end || *r.p != ']') return macro_failure(r, StopReason::ExpressionUnreadable, "");
    ++r.p;
    --r.depth;
    return true;
}

bool read_open_bracket(MacroReader& r) {
    skip_macro_blanks(r);
    if (r.p < r.end && *r.p == '[') {
        ++r.p;
        return true;
    }
    return macro_failure(r, StopReason::ExpressionUnreadable, "");
}

// A number written in the expression, read as a word's number is.
bool read_constant(MacroReader& r, MacroValue& value) {
    WordNumber written;
    unsigned notes = 0;
    StopReason reason = StopReason::None;
    const char* after = read_number(r.p, r.end, written, notes, reason);
    if (after == nullptr)
        return macro_failure(r, reason == StopReason::LetterWithoutNumber ? StopReason::ExpressionUnreadable : reason,
                             "");
    r.p = after;
    value = number(number_value(written, 1.0));
    return true;
}

enum class Function : unsigned char { Sin, Cos, Tan, Asin, Acos, Atan, Sqrt, Abs, Round, Fix, Fup, Ln, Exp, Exists };

struct FunctionName {
    const char* text;
    int length;
    Function function;
};

constexpr FunctionName kFunctions[] = {
    {"SIN", 3, Function::Sin},   {"COS", 3, Function::Cos},      {"TAN", 3, Function::Tan},
    {"ASIN", 4, Function::Asin}, {"ACOS", 4, Function::Acos},    {"ATAN", 4, Function::Atan},
    {"SQRT", 4, Function::Sqrt}, {"ABS", 3, Function::Abs},      {"ROUND", 5, Function::Round},
    {"FIX", 3, Function::Fix},   {"FUP", 3, Function::Fup},      {"LN", 2, Function::Ln},
    {"EXP", 3, Function::Exp},   {"EXISTS", 6, Function::Exists}};

bool domain_failure(MacroReader& r, const char* name, double argument) {
    char text[64];
    std::snprintf(text, sizeof text, "%s[%.6g]", name, argument);
    return macro_failure(r, StopReason::OutsideDomain, text);
}

// ATAN's two arguments: [y]/[x], or [y,x] on Fanuc. The first "[" is read.
bool read_atan(MacroReader& r, MacroValue& value) {
    MacroValue y;
    MacroValue x;
    if (++r.depth > kMaxBracketDepth) return macro_failure(r, StopReason::NestingTooDeep, "brackets");
    if (!read_binary(r, 0, y)) return false;
    skip_macro_blanks(r);
    if (r.p < r.end && *r.p == ',' && r.dialect == MacroDialect::Fanuc) {
        ++r.p;
        if (!read_binary(r, 0, x)) return false;
        skip_macro_blanks(r);
        if (r.p >= r.end || *r.p != ']') return macro_failure(r, StopReason::ExpressionUnreadable, "");
        ++r.p;
    } else {
        if (r.p >= r.end || *r.p != ']') return macro_failure(r, StopReason::ExpressionUnreadable, "");
        ++r.p;
        skip_macro_blanks(r);
        if (r.p >= r.end || *r.p != '/') {
            // ATAN[t] of one argument: Fanuc's arc tangent, -90 to 90.
            if (r.dialect != MacroDialect::Fanuc)
                return macro_failure(r, StopReason::ExpressionUnreadable, "ATAN without its [y]/[x]");
            double angle = degrees(std::atan(static_cast<long double>(as_number(y))));
            value = number(angle < 0.0 ? angle + 360.0 : angle);
            --r.depth;
            return true;
        }
        ++r.p;
        if (!read_open_bracket(r) || !read_bracketed(r, x)) return false;
    }
    --r.depth;
    double angle = degrees(std::atan2(static_cast<long double>(as_number(y)), static_cast<long double>(as_number(x))));
    if (r.dialect == MacroDialect::Fanuc && angle < 0.0) angle += 360.0;
    value = number(angle);
    return true;
}

bool read_function(MacroReader& r, Function function, const char* name, MacroValue& value) {
    if (!read_open_bracket(r)) return false;
    if (function == Function::Atan) return read_atan(r, value);
    if (function == Function::Exists) {
        skip_macro_blanks(r);
        VariableRef ref;
        if (r.p >= r.end || *r.p != '#') return macro_failure(r, StopReason::ExpressionUnreadable, "");
        ++r.p;
        if (!read_variable_ref(r, ref)) return false;
        skip_macro_blanks(r);
        if (r.p >= r.end || *r.p != ']') return macro_failure(r, StopReason::ExpressionUnreadable, "");
        ++r.p;
        value = number(ref.named && named_exists(*r.state, ref.name) ? 1.0 : 0.0);
        return true;
    }
    MacroValue inner;
    if (!read_bracketed(r, inner)) return false;
    double x = as_number(inner);
    bool fanuc = r.dialect == MacroDialect::Fanuc;
    double result = 0.0;
    switch (function) {
        case Function::Sin:
            result = static_cast<double>(std::sin(radians(x)));
            break;
        case Function::Cos:
            result = static_cast<double>(std::cos(radians(x)));
            break;
        case Function::Tan:
            result = static_cast<double>(std::tan(radians(x)));
            break;
        case Function::Asin:
            if (x < -1.0 || x > 1.0) return domain_failure(r, name, x);
            result = degrees(std::asin(static_cast<long double>(x)));
            if (fanuc && result < 0.0) result += 360.0;
            break;
        case Function::Acos:
            if (x < -1.0 || x > 1.0) return domain_failure(r, name, x);
            result = degrees(std::acos(static_cast<long double>(x)));
            break;
        case Function::Sqrt:
            if (x < 0.0) return domain_failure(r, name, x);
            result = std::sqrt(x);
            break;
        case Function::Abs:
            result = std::fabs(x);
            break;
        case Function::Round:
            if (r.round_refused != '\0') {
                char text[kStopDetailLength];
                std::snprintf(text, sizeof text, "ROUND in the word %c, whose least increment is not known here",
                              r.round_refused);
                return macro_failure(r, StopReason::NotFollowed, text);
            }
            result = std::round(x / r.round_step) * r.round_step;
            break;
        case Function::Fix:
            result = fanuc ? std::trunc(x) : std::floor(x);
            break;
        case Function::Fup:
            result = fanuc ? (x < 0.0 ? std::floor(x) : std::ceil(x)) : std::ceil(x);
            break;
        case Function::Ln:
            if (x <= 0.0) return domain_failure(r, name, x);
            result = std::log(x);
            break;
        case Function::Exp:
            result = std::exp(x);
            if (!std::isfinite(result)) return domain_failure(r, name, x);
            break;
        case Function::Atan:
        case Function::Exists:
            break;
    }
    value = number(result);
    return true;
}

// A value without a sign: a number, a variable, a bracket or a function.
bool read_primary(MacroReader& r, MacroValue& value) {
    skip_macro_blanks(r);
    if (r.p >= r.end) return macro_failure(r, StopReason::ExpressionUnreadable, "");
    char c = *r.p;
    if (c == '[') {
        ++r.p;
        return read_bracketed(r, value);
    }
    if (c == '#') {
        ++r.p;
        VariableRef ref;
        return read_variable_ref(r, ref) && get_variable(r, ref, value);
    }
    if (is_digit(c) || c == '.') return read_constant(r, value);
    if (is_letter(c)) {
        for (const FunctionName& f : kFunctions) {
            if (f.function == Function::Exists && r.dialect != MacroDialect::LinuxCnc) continue;
            int n = f.length;
            if (r.end - r.p < n || upper(*r.p) != f.text[0]) continue;
            bool same = true;
            for (int i = 1; i < n && same; ++i) same = upper(r.p[i]) == f.text[i];
            if (!same || (r.p + n < r.end && is_letter(r.p[n]))) continue;
            r.p += n;
            return read_function(r, f.function, f.text, value);
        }
        // Fanuc's functions of the control's data and its newer ones (Fanuc
        // custom macro B, "Arithmetic and logic operation"): named, not
        // taken for an unreadable text.
        static constexpr const char* kUnfollowed[] = {"BIN", "BCD", "POW", "ADP"};
        for (const char* name : kUnfollowed) {
            if (r.dialect != MacroDialect::Fanuc || r.end - r.p < 4) continue;
            if (upper(r.p[0]) != name[0] || upper(r.p[1]) != name[1] || upper(r.p[2]) != name[2]) continue;
            const char* after = r.p + 3;
            while (after < r.end && is_blank(*after)) ++after;
            if (after >= r.end || *after != '[') continue;
            char text[64];
            std::snprintf(text, sizeof text, "%s, a function of Fanuc's that the simulation does not follow", name);
            return macro_failure(r, StopReason::NotFollowed, text);
        }
    }
    return macro_failure(r, StopReason::ExpressionUnreadable, "");
}

// A value with its sign: -#1, -[#2*2], +3.
bool read_signed(MacroReader& r, MacroValue& value) {
    skip_macro_blanks(r);
    bool negative = false;
    while (r.p < r.end && (*r.p == '-' || *r.p == '+')) {
        if (*r.p == '-') negative = !negative;
        ++r.p;
        skip_macro_blanks(r);
    }
    if (!read_primary(r, value)) return false;
    if (negative) value = number(-as_number(value));
    return true;
}

// Reads operands and the operators between them of level lowest and
// above, each level from left to right: the operand after an operator
// takes the operators of the levels above it first.
bool read_binary(MacroReader& r, int lowest, MacroValue& value) {
    if (!read_signed(r, value)) return false;
    for (;;) {
        int length = 0;
        Op op = peek_op(r, length);
        int level = level_of(op, r.dialect);
        if (op == Op::None || level < lowest) return true;
        r.p += length;
        MacroValue right;
        if (!read_binary(r, level + 1, right)) return false;
        MacroValue result;
        if (!apply(r, op, value, right, result)) return false;
        value = result;
    }
}

}  // namespace

void skip_macro_blanks(MacroReader& r) {
    while (r.p < r.end && is_blank(*r.p)) ++r.p;
}

bool read_keyword(MacroReader& r, const char* keyword) {
    skip_macro_blanks(r);
    std::size_t n = std::strlen(keyword);
    if (static_cast<std::size_t>(r.end - r.p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (upper(r.p[i]) != keyword[i]) return false;
    if (r.p + n < r.end && is_letter(r.p[n])) return false;
    r.p += n;
    return true;
}

bool read_expression(MacroReader& r, MacroValue& value) {
    r.depth = 0;
    return read_binary(r, 0, value);
}

bool read_operand(MacroReader& r, MacroValue& value) {
    r.depth = 0;
    skip_macro_blanks(r);
    bool negative = false;
    if (r.p < r.end && (*r.p == '-' || *r.p == '+')) {
        negative = *r.p == '-';
        ++r.p;
        skip_macro_blanks(r);
    }
    if (r.p >= r.end || (*r.p != '#' && *r.p != '[' && !is_digit(*r.p) && *r.p != '.'))
        return macro_failure(r, StopReason::ExpressionUnreadable, "");
    if (!read_primary(r, value)) return false;
    if (negative && !value.vacant) value.number = -value.number;
    return true;
}

bool read_variable_ref(MacroReader& r, VariableRef& ref) {
    skip_macro_blanks(r);
    ref = VariableRef{};
    if (r.p >= r.end) return macro_failure(r, StopReason::ExpressionUnreadable, "");
    if (*r.p == '<' && r.dialect == MacroDialect::LinuxCnc) {
        ++r.p;
        int n = 0;
        while (r.p < r.end && *r.p != '>') {
            char c = *r.p++;
            if (is_blank(c)) continue;  // rs274ngc reads a name without its blanks
            if (n == kVariableNameLength - 1) return macro_failure(r, StopReason::ExpressionUnreadable, "a long name");
            ref.name[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        if (r.p >= r.end || n == 0) return macro_failure(r, StopReason::ExpressionUnreadable, "");
        ++r.p;
        ref.name[n] = '\0';
        ref.named = true;
        return true;
    }
    MacroValue index;
    if (*r.p == '[') {
        ++r.p;
        if (!read_bracketed(r, index)) return false;
    } else if (*r.p == '#') {
        ++r.p;
        VariableRef inner;
        if (!read_variable_ref(r, inner) || !get_variable(r, inner, index)) return false;
    } else {
        if (!is_digit(*r.p)) return macro_failure(r, StopReason::ExpressionUnreadable, "");
        if (!read_constant(r, index)) return false;
    }
    long long number = 0;
    double rounded = std::round(as_number(index));
    if (index.vacant || !whole(rounded, number) || number < 0 || number > 999999) {
        char text[48];
        std::snprintf(text, sizeof text, "#[%.6g]", as_number(index));
        return macro_failure(r, StopReason::VariableNotWritable, text);
    }
    ref.number = static_cast<long>(number);
    return true;
}

bool macro_failure(MacroReader& r, StopReason reason, const char* detail) {
    if (r.failure != StopReason::None) return false;
    r.failure = reason;
    if (detail != nullptr && detail[0] != '\0') {
        std::snprintf(r.detail, sizeof r.detail, "%s", detail);
        return false;
    }
    // The text from where the reading stands, shortened, in quotes.
    r.detail[0] = '"';
    int n = 1 + shortened_text(r.p, r.end, r.detail + 1, kStopDetailLength - 24);
    if (n == 1) {
        std::snprintf(r.detail, sizeof r.detail, "the end of the line");
    } else {
        r.detail[n++] = '"';
        r.detail[n] = '\0';
    }
    return false;
}

void variable_text(const VariableRef& ref, char* out, int capacity) {
    if (capacity <= 0) return;
    if (ref.named) {
        std::snprintf(out, static_cast<std::size_t>(capacity), "#<%s>", ref.name);
    } else {
        std::snprintf(out, static_cast<std::size_t>(capacity), "#%ld", ref.number);
    }
}

}  // namespace ncabs::macro
