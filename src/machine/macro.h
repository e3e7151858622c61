// Parametric programs: the lines that hold macro statements, O-words or
// words with expressions, run as the control runs them.
//
// Each such line is read into the plain block it stands for: a word with
// an expression becomes the word with its value, written with a point and
// as many decimals as it holds (Fanuc rounds a value to the least
// increment of its address first, and leaves out a word whose value is
// vacant); assignments, jumps, loops, calls and returns take effect and
// leave nothing but the line's comments. The rest of the simulation, and
// the writer of ncabs-expand, read that plain block as any other.
#pragma once

#include "machine/macro_expression.h"

namespace ncabs::machine {

struct Simulator;

// Runs the parametric line in sim.line, whose block sim.block refused as a
// macro statement or an O-word: sim.line and sim.block then hold the plain
// block it stands for. Stops the run where the line cannot be followed.
void run_macro_line(Simulator& sim);

// A plain line of a LinuxCNC program whose (debug, ...) or (print, ...)
// comment names parameters: the comment with their values, as LinuxCNC
// prints it.
void print_parameters(Simulator& sim);

// Makes the call the line asked for (G65, an O-word call), once its block
// has been given out.
void finish_macro_line(Simulator& sim);

// M99 P: returns from the subprogram to the block labelled N label of the
// calling program (in the main program: goes there).
void return_to_label(Simulator& sim, long label);

// --- Between the files of the macro layer -----------------------------------

// An expression in brackets at r.p ([#1 LT 3], the count of a repeat), and
// whether it holds (is neither 0 nor vacant). Stops the run where there is
// none.
bool read_bracketed_expression(Simulator& sim, MacroReader& r, MacroValue& value);
bool read_condition(Simulator& sim, MacroReader& r, bool& holds);

// The label and keyword of an O-word from p, just after its "o": the
// label as one text for each ("100" for o0100, "<pocket>" for o<Pocket>,
// its blanks left out), the keyword in upper case ("" where none follows).
// Returns where the keyword ends, or nullptr for a "<" without its ">".
const char* read_o_word_label(const char* p, const char* end, char label[kLoopLabelLength], char keyword[16]);

// Goes to the block labelled N label in the program running, searched from
// here to its end and then from its start (GOTO).
bool jump_to_label(Simulator& sim, long label);

// Fanuc's WHILE [...] DOm (with its condition), DOm alone, and ENDm.
void fanuc_while(Simulator& sim, bool holds, int m);
void fanuc_end(Simulator& sim, int m);

// A LinuxCNC O-word statement: its label ("100", "<pocket>"), keyword and
// the reader at what follows the keyword.
void run_o_word(Simulator& sim, const char* label, const char* keyword, MacroReader& r);

// Takes a loop of deeper calls off the list of loops under way, at a return.
void drop_loops_below(Simulator& sim, int depth);

}  // namespace ncabs::machine
