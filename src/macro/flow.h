// Between the files of the parametric language: its lines (plain_lines.cpp)
// and its flow (flow.cpp).
#pragma once

#include "macro/expression.h"

namespace ncabs::macro {

// Runs the parametric line under way, which the plain reading refused as a
// macro statement or an O-word, or which holds G65: the line and its block
// then hold the plain block it stands for. Stops the run where the line
// cannot be followed.
void run_macro_line(MacroState& m);

// Whether the plain block under way is a macro call (G65) that the control
// named reads.
bool macro_call_block(const MacroState& m);

// A plain line of a LinuxCNC program whose (debug, ...) or (print, ...)
// comment names parameters: the comment with their values, as LinuxCNC
// prints it.
void print_parameters(MacroState& m);

// Makes the call the line asked for (G65, an O-word call), once its block
// has been given out.
void finish_macro_line(MacroState& m);

// An expression in brackets at r.p ([#1 LT 3], the count of a repeat), and
// whether it holds (is neither 0 nor vacant). Stops the run where there is
// none.
bool read_bracketed_expression(MacroState& m, MacroReader& r, MacroValue& value);
bool read_condition(MacroState& m, MacroReader& r, bool& holds);

// The label and keyword of an O-word from p, just after its "o": the
// label as one text for each ("100" for o0100, "<pocket>" for o<Pocket>,
// its blanks left out), the keyword in upper case ("" where none follows).
// Returns where the keyword ends, or nullptr for a "<" without its ">".
const char* read_o_word_label(const char* p, const char* end, char label[kLoopLabelLength], char keyword[16]);

// Goes to the block labelled N label in the program running, searched from
// here to its end and then from its start (GOTO, M99 P).
bool jump_to_label(MacroState& m, long label);

// Fanuc's WHILE [...] DOm (with its condition), DOm alone, and ENDm.
void fanuc_while(MacroState& m, bool holds, int loop);
void fanuc_end(MacroState& m, int loop);

// A LinuxCNC O-word statement: its label ("100", "<pocket>"), keyword and
// the reader at what follows the keyword.
void run_o_word(MacroState& m, const char* label, const char* keyword, MacroReader& r);

// Takes a loop of deeper calls off the list of loops under way, at a return.
void drop_loops_below(MacroState& m, int depth);

}  // namespace ncabs::macro
