// Parametric programs: the lines that hold macro statements, O-words or
// words with expressions, run as the control runs them.
//
// Each such line is read into the plain block it stands for: a word with
// an expression becomes the word with its value, written with a point and
// as many decimals as it holds (Fanuc rounds a value to the least
// increment of its address first, and leaves out a word whose value is
// vacant); assignments, jumps, loops, calls and returns take effect and
// leave nothing but the line's comments. The simulation, and the writer of
// ncabs-expand, read that plain block as any other.
#pragma once

#include "machine/machine_view.h"
#include "macro/macro_state.h"

namespace ncabs::macro {

// The language as the simulation takes it in its setup: each run it is
// given reads its lines with state, which must outlive the run.
machine::LineLanguage parametric_language(MacroState& state);

}  // namespace ncabs::macro
