// The parametric line read into its plain block: the dialect settled, the
// words with expressions given their values, the statements run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "machine/machine_view.h"
#include "macro/dialect.h"
#include "macro/flow.h"
#include "macro/variables.h"

namespace ncabs::macro {

using namespace machine;

namespace {

// The ")" that closes the comment opened at p, or null where the line ends
// first.
const char* comment_close(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, ')', static_cast<std::size_t>(end - p)));
}

// Settles whose macros the program holds, and refuses the line where it
// belongs to another control's. Fanuc's own are its statements (IF,
// WHILE, GOTO, DO, END) and G65; LinuxCNC's its O-words and named
// parameters.
bool dialect_reads(MacroState& m, bool fanuc_only, bool linuxcnc_only) {
    // grbl reads no macros: its dialect stays unset, and every construct is
    // another control's.
    bool grbl = control_named(m.view) && control_of(m.view) == Control::Grbl;
    if (m.dialect == MacroDialect::Unset && !grbl) {
        // Without --control, the tools read a file that holds LinuxCNC's
        // macros as --control linuxcnc reads it (macro_dialect.h): what is
        // left unnamed reads Fanuc's.
        bool linuxcnc = control_named(m.view) && control_of(m.view) == Control::LinuxCnc;
        m.dialect = linuxcnc ? MacroDialect::LinuxCnc : MacroDialect::Fanuc;
        reset_variables(m);
    }
    bool other = m.dialect == MacroDialect::Unset || (m.dialect == MacroDialect::Fanuc && linuxcnc_only) ||
                 (m.dialect == MacroDialect::LinuxCnc && fanuc_only);
    if (!other) return true;
    if (!control_named(m.view)) {
        stop_run(m.view, StopReason::OtherControlsMacro, block_under_way(m.view).detail);
        return false;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s, %s", block_under_way(m.view).detail,
                  linuxcnc_only ? "a LinuxCNC O-word or named parameter" : "a macro statement");
    stop_run(m.view, StopReason::CodeOfAnotherControl, text);
    return false;
}

bool fails(MacroState& m, const MacroReader& r) {
    stop_run(m.view, r.failure, r.detail);
    return false;
}

// --- The plain block --------------------------------------------------------

struct PlainLine {
    char* text;
    std::size_t length = 0;
    bool full = false;
    Units units = Units::Millimetres;  // of the line's words: its own G20 or G21, else the one in force
};

// The unit the words of the line are read in: a G20 or G21 of the line
// itself counts for all its words, as the block's modes are set first.
Units units_of_line(const MacroState& m, const char* p, const char* end) {
    Units units = modes_of(m.view).units;
    for (; p + 2 < end; ++p) {
        if (*p == '(') {
            const char* close = comment_close(p, end);
            if (close == nullptr) break;
            p = close;
            continue;
        }
        if (*p == ';') break;
        if (upper(*p) != 'G' || p[1] != '2' || (p[2] != '0' && p[2] != '1')) continue;
        if (p + 3 < end && (is_digit(p[3]) || p[3] == '.')) continue;
        units = p[2] == '0' ? Units::Inches : Units::Millimetres;
    }
    return units;
}

void put(PlainLine& out, const char* text, std::size_t n) {
    if (out.length + n > kMaxBlockLength) {
        out.full = true;
        return;
    }
    std::memcpy(out.text + out.length, text, n);
    out.length += n;
}

// Letters whose value is a code or a count of its own: written without a
// point where whole (G1, M98, P1000 of a call or milliseconds).
bool written_whole(char letter) {
    return std::strchr("GMNOTDHP", letter) != nullptr;
}

// Letters whose value Fanuc rounds to the least increment of a length or
// an angle.
bool rounded_to_increment(char letter) {
    return std::strchr("XYZABCIJKRQUVW", letter) != nullptr;
}

// The least increments of a length or an angle word in one unit: 0.001 mm,
// 0.0001 in, 0.001 degree in either unit.
double increments_per_unit(char letter, Units units) {
    bool angle = letter == 'A' || letter == 'B' || letter == 'C';
    return units == Units::Inches && !angle ? 10000.0 : 1000.0;
}

// The word letter with value, as the plain block holds it. Returns false
// where the value has more digits before the point than a control reads.
bool put_word(MacroState& m, PlainLine& out, char letter, double value, bool arguments) {
    if (m.dialect == MacroDialect::Fanuc && !rules_of(m.view).whole_units && !arguments &&
        rounded_to_increment(letter)) {
        double per_unit = increments_per_unit(letter, out.units);
        value = std::round(value * per_unit) / per_unit;
    }
    if (!(std::fabs(value) < 1e9)) {
        char text[64];
        std::snprintf(text, sizeof text, "%c%.6g", letter, value);
        stop_run(m.view, StopReason::ValueTooLarge, text);
        return false;
    }
    char text[48];
    int n = 0;
    text[n++] = letter;
    if (value < 0.0) text[n++] = '-';
    double magnitude = std::fabs(value);
    bool whole = written_whole(letter) && value == std::floor(value);
    // Up to ten decimals, and no more digits in all than a control reads.
    auto integer = static_cast<unsigned long long>(magnitude);
    int integer_digits = 1;
    for (unsigned long long rest = integer; rest >= 10; rest /= 10) ++integer_digits;
    int decimals = whole ? 0 : std::min(10, 17 - integer_digits);
    unsigned long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    auto scaled = static_cast<unsigned long long>(std::nearbyint(magnitude * static_cast<double>(scale)));
    integer = scaled / scale;
    unsigned long long fraction = scaled % scale;
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%llu", integer);
    if (!whole) {
        text[n++] = '.';
        char digits[24];
        for (int i = decimals - 1; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        int kept = decimals;
        while (kept > 0 && digits[kept - 1] == '0') --kept;
        std::memcpy(text + n, digits, static_cast<std::size_t>(kept));
        n += kept;
    }
    // No "-0." and no "X-0".
    if (text[1] == '-' && scaled == 0) {
        std::memmove(text + 1, text + 2, static_cast<std::size_t>(n - 2));
        --n;
    }
    if (m.computed_count < kMaxWords) m.computed_at[m.computed_count++] = static_cast<int>(out.length);
    put(out, text, static_cast<std::size_t>(n));
    return true;
}

// Copies a comment from p: "( ... )" or all from ";". Returns past it.
const char* copy_comment(PlainLine& out, const char* p, const char* end) {
    if (*p == ';') {
        put(out, p, static_cast<std::size_t>(end - p));
        return end;
    }
    const char* close = comment_close(p, end);
    const char* stop = close != nullptr ? close + 1 : end;
    put(out, p, static_cast<std::size_t>(stop - p));
    return stop;
}

// Whether the comment at p is one whose parameters LinuxCNC prints with
// their values: (debug, ...), (print, ...), (log, ...).
bool prints_parameters(const char* p, const char* end) {
    ++p;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    for (const char* word : {"DEBUG,", "PRINT,", "LOG,"}) {
        std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end - p) < n) continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = upper(p[i]) == word[i];
        if (same) return true;
    }
    return false;
}

// Copies a comment as copy_comment does; in one that LinuxCNC prints with
// its parameters' values, the values as it prints them ("%.6f"), so that
// the plain program prints the same.
const char* copy_printed_comment(MacroState& m, PlainLine& out, const char* p, const char* end) {
    if (m.dialect != MacroDialect::LinuxCnc || *p != '(' || !prints_parameters(p, end))
        return copy_comment(out, p, end);
    const char* close = comment_close(p, end);
    const char* stop = close != nullptr ? close : end;
    MacroReader r;
    r.state = &m;
    r.dialect = MacroDialect::LinuxCnc;
    r.end = stop;
    while (p < stop) {
        if (*p != '#') {
            put(out, p++, 1);
            continue;
        }
        r.p = p + 1;
        r.failure = StopReason::None;
        VariableRef ref;
        MacroValue value;
        if (read_variable_ref(r, ref) && get_variable(r, ref, value)) {
            char text[48];
            int n = std::snprintf(text, sizeof text, "%.6f", value.number);
            put(out, text, static_cast<std::size_t>(n));
            p = r.p;
        } else {
            // What rs274 cannot print either stays as written.
            put(out, p++, 1);
        }
    }
    if (close != nullptr) put(out, ")", 1);
    return close != nullptr ? close + 1 : end;
}

// The rest of a statement's line: blanks and comments, kept apart from the
// statement; anything else is no part of it.
bool rest_of_statement(MacroState& m, MacroReader& r, PlainLine& out) {
    for (;;) {
        skip_macro_blanks(r);
        if (r.p >= r.end) return true;
        if (*r.p != '(' && *r.p != ';') {
            macro_failure(r, StopReason::ExpressionUnreadable, "");
            return fails(m, r);
        }
        if (out.length > 0) put(out, " ", 1);
        r.p = copy_printed_comment(m, out, r.p, r.end);
    }
}

struct Assignment {
    VariableRef ref;
    MacroValue value;
};

constexpr int kMaxAssignments = 16;

// "#ref = expression" from r.p, at its "#".
bool read_assignment(MacroState& m, MacroReader& r, Assignment& assignment) {
    ++r.p;
    if (!read_variable_ref(r, assignment.ref)) return fails(m, r);
    skip_macro_blanks(r);
    if (r.p >= r.end || *r.p != '=') {
        macro_failure(r, StopReason::ExpressionUnreadable, "");
        return fails(m, r);
    }
    ++r.p;
    if (!read_expression(r, assignment.value)) return fails(m, r);
    return true;
}

bool assign(MacroState& m, MacroReader& r, const Assignment& assignment) {
    if (!set_variable(r, assignment.ref, assignment.value)) return fails(m, r);
    return true;
}

// Whether a letter at p starts a word whose value is an expression: X#1,
// X-#1, X[#1+2.].
bool expression_word(const char* p, const char* end) {
    const char* q = p + 1;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    if (q < end && (*q == '-' || *q == '+')) {
        ++q;
        while (q < end && (*q == ' ' || *q == '\t')) ++q;
    }
    return q < end && (*q == '#' || *q == '[');
}

// Whether the line holds G65: its words are a macro's arguments, passed
// as they are.
bool holds_g65_text(const char* p, const char* end) {
    for (; p + 2 < end; ++p) {
        if (*p == '(') {
            const char* close = comment_close(p, end);
            if (close == nullptr) return false;
            p = close;
            continue;
        }
        if (upper(*p) != 'G') continue;
        const char* q = p + 1;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '0')) ++q;
        if (end - q >= 2 && q[0] == '6' && q[1] == '5' && (q + 2 == end || !is_digit(q[2]))) return true;
    }
    return false;
}

// What ROUND rounds to in the word letter. Fanuc and Haas round to the
// least increment of the address where ROUND stands in a word, and to a
// whole number in an assignment, IF or WHILE (Fanuc custom macro B,
// "ROUND"; Haas mill operator's manual, macros, "ROUND"): 0.001 mm,
// 0.0001 in or 0.001 degree in a length or an angle, 1 in a code or a
// number. LinuxCNC's ROUND is always to a whole number. A G65 argument or
// a feed, speed or other value of another increment is refused.
void set_round_step(Units units, MacroReader& r, char letter, bool fanuc, bool arguments) {
    r.round_step = 1.0;
    r.round_refused = '\0';
    if (!fanuc) return;
    if (arguments && letter != 'G' && letter != 'P' && letter != 'L' && letter != 'N') {
        r.round_refused = letter;
    } else if (rounded_to_increment(letter)) {
        r.round_step = 1.0 / increments_per_unit(letter, units);
    } else if (!written_whole(letter)) {
        r.round_refused = letter;
    }
}

// The words of a line, their expressions evaluated, into out; LinuxCNC's
// assignments among them take effect once the line is read.
bool plain_words(MacroState& m, MacroReader& r, PlainLine& out) {
    bool fanuc = m.dialect == MacroDialect::Fanuc;
    bool arguments = fanuc && holds_g65_text(r.p, r.end);
    out.units = units_of_line(m, r.p, r.end);
    Assignment assignments[kMaxAssignments];
    int count = 0;
    const char* first = r.p;
    const char* p = r.p;
    const char* end = r.end;
    while (p < end) {
        char c = *p;
        if (c == '(' || c == ';') {
            p = copy_printed_comment(m, out, p, end);
        } else if ((is_letter(c) || c == '@' || c == '^') && expression_word(p, end)) {
            // A word's letter, LinuxCNC's polar @ and ^ among them.
            r.p = p + 1;
            set_round_step(out.units, r, upper(c), fanuc, arguments);
            MacroValue value;
            bool read = read_operand(r, value);
            r.round_step = 1.0;
            r.round_refused = '\0';
            if (!read) return fails(m, r);
            // The blanks after the word stay between it and the next, or go
            // with it where its value is vacant.
            while (r.p > p + 1 && is_blank(r.p[-1])) --r.p;
            p = r.p;
            if (value.vacant)
                while (p < end && is_blank(*p)) ++p;
            // Fanuc leaves out a word whose value is vacant.
            if (!value.vacant && !put_word(m, out, upper(c), value.number, arguments)) return false;
        } else if (c == '#' && !fanuc) {
            if (count == kMaxAssignments) {
                r.p = p;
                macro_failure(r, StopReason::ExpressionUnreadable, "more than 16 assignments in a line");
                return fails(m, r);
            }
            r.p = p;
            if (!read_assignment(m, r, assignments[count++])) return false;
            p = r.p;
        } else if (c == '#' || c == '[' || c == '=') {
            // On Fanuc an assignment is a block of its own; a "#" or "["
            // after a word's number is no part of it (Z0#26). Named from the
            // word it follows.
            const char* from = p;
            while (from > first && !is_letter(from[-1]) && !is_blank(from[-1])) --from;
            if (from > first && is_letter(from[-1])) --from;
            char text[kStopDetailLength];
            text[0] = '"';
            int n = 1 + shortened_text(from, end, text + 1, kStopDetailLength - 24);
            std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "\"");
            stop_run(m.view, StopReason::MacroStatement, text);
            return false;
        } else {
            put(out, p, 1);
            ++p;
        }
    }
    for (int i = 0; i < count; ++i)
        if (!assign(m, r, assignments[i])) return false;
    return true;
}

// --- Fanuc's statements -----------------------------------------------------

// A whole number after a keyword: GOTO 50, GOTO #10, DO1.
bool read_whole(MacroState& m, MacroReader& r, long lowest, long highest, long& number) {
    MacroValue value;
    skip_macro_blanks(r);
    const char* at = r.p;
    if (r.p < r.end && (*r.p == '#' || *r.p == '[')) {
        if (!read_operand(r, value)) return fails(m, r);
    } else {
        long n = 0;
        bool any = false;
        while (r.p < r.end && is_digit(*r.p) && n < 100000000) {
            n = n * 10 + (*r.p - '0');
            any = true;
            ++r.p;
        }
        if (!any) {
            macro_failure(r, StopReason::ExpressionUnreadable, "");
            return fails(m, r);
        }
        value = {static_cast<double>(n), false};
    }
    double rounded = std::round(value.number);
    if (value.vacant || rounded < static_cast<double>(lowest) || rounded > static_cast<double>(highest)) {
        r.p = at;
        macro_failure(r, StopReason::ExpressionUnreadable, "");
        return fails(m, r);
    }
    number = static_cast<long>(rounded);
    return true;
}

bool fanuc_statement(MacroState& m, MacroReader& r, PlainLine& out) {
    if (r.p < r.end && *r.p == '#') {
        Assignment assignment;
        return read_assignment(m, r, assignment) && rest_of_statement(m, r, out) && assign(m, r, assignment);
    }
    if (read_keyword(r, "IF")) {
        bool holds = false;
        if (!read_condition(m, r, holds)) return false;
        if (read_keyword(r, "GOTO")) {
            long label = 0;
            if (!read_whole(m, r, 0, 99999, label) || !rest_of_statement(m, r, out)) return false;
            return !holds || jump_to_label(m, label);
        }
        if (!read_keyword(r, "THEN")) {
            macro_failure(r, StopReason::ExpressionUnreadable, "");
            return fails(m, r);
        }
        skip_macro_blanks(r);
        if (r.p >= r.end || *r.p != '#') {
            macro_failure(r, StopReason::ExpressionUnreadable, "");
            return fails(m, r);
        }
        Assignment assignment;
        std::size_t before = out.length;
        if (!read_assignment(m, r, assignment) || !rest_of_statement(m, r, out)) return false;
        // The comments belong to the assignment: a branch that does not run
        // leaves them out (#3000 = 1 (RADIUS MISSING)).
        if (!holds) out.length = before;
        return !holds || assign(m, r, assignment);
    }
    if (read_keyword(r, "GOTO")) {
        long label = 0;
        return read_whole(m, r, 0, 99999, label) && rest_of_statement(m, r, out) && jump_to_label(m, label);
    }
    if (read_keyword(r, "WHILE")) {
        bool holds = false;
        long loop = 0;
        if (!read_condition(m, r, holds)) return false;
        skip_macro_blanks(r);
        if (r.end - r.p < 2 || upper(r.p[0]) != 'D' || upper(r.p[1]) != 'O') {
            macro_failure(r, StopReason::ExpressionUnreadable, "");
            return fails(m, r);
        }
        r.p += 2;
        if (!read_whole(m, r, 1, 3, loop) || !rest_of_statement(m, r, out)) return false;
        fanuc_while(m, holds, static_cast<int>(loop));
        return running(m.view);
    }
    skip_macro_blanks(r);
    bool end_keyword = r.end - r.p >= 3 && upper(r.p[0]) == 'E' && upper(r.p[1]) == 'N' && upper(r.p[2]) == 'D';
    bool do_keyword = r.end - r.p >= 2 && upper(r.p[0]) == 'D' && upper(r.p[1]) == 'O';
    if (end_keyword || do_keyword) {
        r.p += end_keyword ? 3 : 2;
        long loop = 0;
        if (!read_whole(m, r, 1, 3, loop) || !rest_of_statement(m, r, out)) return false;
        if (end_keyword) {
            fanuc_end(m, static_cast<int>(loop));
        } else {
            fanuc_while(m, true, -static_cast<int>(loop));
        }
        return running(m.view);
    }
    // POPEN, DPRNT and their like write to a device: not followed.
    stop_run(m.view, StopReason::MacroStatement, block_under_way(m.view).detail);
    return false;
}

// G65's arguments in Fanuc's first way of giving them (A B C, I J K once
// each, D to Z): the letter's local.
int argument_local(char letter) {
    static constexpr char kLetters[] = "ABCIJKDEFHMQRSTUVWXYZ";
    static constexpr int kLocals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    const char* at = std::strchr(kLetters, letter);
    return at == nullptr || letter == '\0' ? 0 : kLocals[at - kLetters];
}

// G65 P L and its arguments, from the plain block: the call is made once
// the block is given out.
bool macro_call(MacroState& m) {
    for (MacroValue& v : m.call_args) v = MacroValue{};
    long program = -1;
    for (int i = 0; i < block_under_way(m.view).count; ++i) {
        const Word& word = block_under_way(m.view).words[i];
        long number = 0;
        if (word.letter == 'G' || word.letter == 'N') continue;
        if (word.letter == 'P') {
            if (!whole_number(word.number, number)) break;
            program = number;
            continue;
        }
        if (word.letter == 'L') {
            if (whole_number(word.number, number) && number == 1) continue;
            stop_run(m.view, StopReason::MacroStatement, "G65 with a repeat count L, a macro called again");
            return false;
        }
        int local = argument_local(word.letter);
        if (local == 0) {
            char text[kStopDetailLength];
            std::snprintf(text, sizeof text, "G65 with %c, which is no argument of a macro call", word.letter);
            stop_run(m.view, StopReason::MacroStatement, text);
            return false;
        }
        if (!word.number.point && word.number.digits != 0 && !word.number.computed) {
            char text[kStopDetailLength];
            std::snprintf(text, sizeof text, "%c", word.letter);
            stop_run(m.view, StopReason::ArgumentWithoutPoint, text);
            return false;
        }
        m.call_args[local] = {number_value(word.number, 1.0), false};
    }
    if (program < 0) {
        stop_run(m.view, StopReason::CallWithoutNumber);
        return false;
    }
    m.call_pending = true;
    m.call_is_sub = false;
    m.call_program = program;
    return true;
}

// The O-word at r.p, its "o" and blanks before it: its label and keyword.
bool read_o_word(MacroState& m, MacroReader& r, char label[kLoopLabelLength], char keyword[16]) {
    skip_macro_blanks(r);
    const char* after = read_o_word_label(r.p + 1, r.end, label, keyword);
    if (after == nullptr) {
        r.p = r.end;
        macro_failure(r, StopReason::ExpressionUnreadable, "");
        return fails(m, r);
    }
    r.p = after;
    return true;
}

// The words from from to end without their comments and doubled blanks,
// as the expansion's comment names a call.
void call_words(const char* from, const char* end, char* out, std::size_t capacity) {
    std::size_t n = 0;
    for (const char* p = from; p < end && n + 1 < capacity; ++p) {
        if (*p == '(') {
            const char* close = comment_close(p, end);
            if (close == nullptr) break;
            p = close;
            continue;
        }
        if (*p == ';') break;
        char c = *p == '\t' ? ' ' : *p;
        if (c == ' ' && (n == 0 || out[n - 1] == ' ')) continue;
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) continue;
        out[n++] = c;
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    out[n] = '\0';
}

// The plain block in place of the line, its computed words marked. Stops
// the run where it grew past the longest line read.
bool replace_line(MacroState& m, const PlainLine& out) {
    if (out.full) {
        stop_run(m.view, StopReason::LineTooLong);
        return false;
    }
    ProgramLine& line = line_under_way(m.view);
    Block& block = block_under_way(m.view);
    std::memcpy(line.text, out.text, out.length);
    line.text[out.length] = '\0';
    line.length = out.length;
    read_block(line.text, line.length, block);
    for (int i = 0; i < block.count; ++i) {
        Word& word = block.words[i];
        for (int k = 0; k < m.computed_count; ++k)
            if (m.computed_at[k] == word.begin) word.number.computed = true;
    }
    return true;
}

// The G65 of the plain block under way: its call is made once the block is
// given out, named as written (call), and the block keeps only the line's
// comments, and its "/" where it has one (deleted): the block delete switch
// still skips it, call and all.
void g65_call(MacroState& m, const char* call, bool deleted) {
    if (!macro_call(m)) return;
    set_call_text(m.view, call);
    const ProgramLine& line = line_under_way(m.view);
    const char* end = line.text + line.length;
    PlainLine comments{m.plain};
    if (deleted) put(comments, "/", 1);
    for (const char* p = line.text; p < end; ++p) {
        if (*p != '(' && *p != ';') continue;
        if (comments.length > 0) put(comments, " ", 1);
        p = copy_comment(comments, p, end) - 1;
    }
    replace_line(m, comments);
}

}  // namespace

bool macro_call_block(const MacroState& m) {
    if (!m.reads_g65) return false;
    const Block& block = *m.block;
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        if (word.letter != 'G') continue;
        // Most G words have no point (G01): their digits are the code.
        long code = 0;
        bool g65 = !word.number.point ? word.number.digits == 65 && !word.number.negative
                                      : whole_number(word.number, code) && code == 65;
        if (g65) return true;
    }
    return false;
}

void run_macro_line(MacroState& m) {
    ProgramLine& line = line_under_way(m.view);
    Block& block = block_under_way(m.view);
    const char* end = line.text + line.length;
    // A "/" block skipped with the switch on runs nothing.
    if ((block.notes & NoteBlockDelete) != 0 && block_delete_on(m.view)) {
        block.unread = StopReason::None;
        block.count = 0;
        return;
    }
    bool o_word = block.unread == StopReason::OWord;
    bool named = named_parameter(line.text, line.length) != nullptr;
    MacroReader r;
    r.state = &m;
    r.p = line.text;
    r.end = end;
    PlainLine out{m.plain};
    m.computed_count = 0;
    // A leading "/" stays with the block; a statement's N label does not.
    skip_macro_blanks(r);
    bool deleted = r.p < r.end && *r.p == '/';
    if (deleted) {
        put(out, "/", 1);
        ++r.p;
    }
    const char* words = r.p;
    skip_macro_blanks(r);
    if (r.p < r.end && upper(*r.p) == 'N') {
        ++r.p;
        skip_macro_blanks(r);
        while (r.p < r.end && (is_digit(*r.p) || *r.p == ' ' || *r.p == '\t')) ++r.p;
    }
    const char* statement = r.p;
    bool fanuc_keyword = r.p < r.end && is_letter(*r.p) && r.p + 1 < r.end && is_letter(r.p[1]) && !o_word;
    bool g65 = block.unread == StopReason::None;  // a block of plain words with G65
    if (!dialect_reads(m, fanuc_keyword || g65, o_word || named)) return;
    r.dialect = m.dialect;
    if (o_word) {
        r.p = statement;
        char label[kLoopLabelLength];
        char keyword[16];
        if (!read_o_word(m, r, label, keyword)) return;
        if (std::strcmp(keyword, "CALL") == 0) {
            char call[kStopDetailLength];
            call_words(statement, end, call, sizeof call);
            set_call_text(m.view, call);
        }
        run_o_word(m, label, keyword, r);
        if (!running(m.view)) return;
        if (rest_of_statement(m, r, out)) replace_line(m, out);
        return;
    }
    if (!g65 && m.dialect == MacroDialect::Fanuc && (fanuc_keyword || (r.p < r.end && *r.p == '#'))) {
        if (fanuc_statement(m, r, out)) replace_line(m, out);
        return;
    }
    // Words, with expressions or G65 among them: G65's arguments are read
    // as words, and its call named as written.
    char call[kStopDetailLength];
    call_words(words, end, call, sizeof call);
    r.p = words;
    if (!plain_words(m, r, out) || !replace_line(m, out)) return;
    if (macro_call_block(m) && dialect_reads(m, true, false)) g65_call(m, call, deleted);
}

void print_parameters(MacroState& m) {
    if (m.dialect != MacroDialect::LinuxCnc || m.block->unread != StopReason::None) return;
    const ProgramLine& line = line_under_way(m.view);
    if (std::memchr(line.text, '#', line.length) == nullptr) return;
    MacroReader r;
    r.state = &m;
    r.dialect = MacroDialect::LinuxCnc;
    r.p = line.text;
    r.end = line.text + line.length;
    PlainLine out{m.plain};
    m.computed_count = 0;
    if (plain_words(m, r, out)) replace_line(m, out);
}

}  // namespace ncabs::macro
