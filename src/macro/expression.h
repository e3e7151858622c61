// Reading and evaluating the expressions of a parametric program, as
// Fanuc's custom macros and LinuxCNC's rs274ngc read them.
//
// Operators, from the tightest: LinuxCNC ** ; * / MOD ; + - ; EQ NE GT GE
// LT LE ; AND OR XOR. Fanuc * / AND MOD ; + - OR XOR ; EQ NE GT GE LT LE.
// Each level reads from left to right. Functions take their argument in
// brackets, angles in degrees: SIN COS TAN ASIN ACOS ATAN (ATAN[y]/[x],
// or ATAN[y,x] on Fanuc), SQRT ABS ROUND FIX FUP LN EXP, and EXISTS on
// LinuxCNC. Where the two controls differ the dialect decides:
//   - LinuxCNC's FIX and FUP round down and up; Fanuc's toward and away
//     from zero.
//   - LinuxCNC's MOD is never negative; Fanuc's has the dividend's sign,
//     of the two numbers rounded to whole ones.
//   - LinuxCNC's AND, OR and XOR are logical; Fanuc's work on the bits of
//     whole numbers.
//   - LinuxCNC's EQ and NE allow 0.0001 of difference; Fanuc compares
//     exactly, and a vacant value equals only a vacant one.
//   - Fanuc's ATAN gives 0 to 360 degrees and its ASIN 270 to 90 (as
//     delivered, parameter NAT off); LinuxCNC's -180 to 180 and -90 to 90.
//   - On Fanuc a vacant variable counts 0 in a sum; read alone it stays
//     vacant.
#pragma once

#include "machine/events.h"
#include "macro/macro_state.h"

namespace ncabs::macro {

// Reading a line's text from p on. A failure stops the reading with its
// reason and the detail that names what failed.
struct MacroReader {
    MacroState* state = nullptr;
    MacroDialect dialect = MacroDialect::Fanuc;
    const char* p = nullptr;
    const char* end = nullptr;
    machine::StopReason failure = machine::StopReason::None;
    char detail[machine::kStopDetailLength] = {};
    int depth = 0;  // brackets open
    // What ROUND rounds to: a whole number in an expression; in a word of
    // a Fanuc block, the least increment of its address (ROUND[#1] in X is
    // 0.844 for 0.84375 mm). Where that increment is not known, the letter
    // whose word ROUND is refused in.
    double round_step = 1.0;
    char round_refused = '\0';
};

// A variable as the text names it: by number or, on LinuxCNC, by name.
struct VariableRef {
    bool named = false;
    long number = 0;
    char name[kVariableNameLength] = {};  // lower case
};

// Skips blanks.
void skip_macro_blanks(MacroReader& r);

// Whether the text at p (after blanks) is the keyword, in any case, and
// not the start of a longer word; reads past it when it is.
bool read_keyword(MacroReader& r, const char* keyword);

// Reads an expression with its operators.
bool read_expression(MacroReader& r, MacroValue& value);

// Reads the value of a word: a number, a variable or an expression in
// brackets, with a sign before it or not (X-#1, X[#1+2.]).
bool read_operand(MacroReader& r, MacroValue& value);

// Reads the variable after a "#": #1, #[#1+100], ##1, #<name>.
bool read_variable_ref(MacroReader& r, VariableRef& ref);

// Stops the reading with reason; detail names what failed ("" for the
// text from where the reading stands).
bool macro_failure(MacroReader& r, machine::StopReason reason, const char* detail);

// The variable's name as a message gives it: "#100", "#<depth>".
void variable_text(const VariableRef& ref, char* out, int capacity);

}  // namespace ncabs::macro
