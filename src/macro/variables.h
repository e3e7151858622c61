// The variables of a parametric program: reading and setting them, the
// system variables that the simulation knows, and the locals of each
// macro call level.
//
// System variables read: where the tool stands in the program's
// coordinates (Fanuc #5001 to #5003 and #5041 to #5043, LinuxCNC #5420 to
// #5425), the modes the simulation keeps (Fanuc #4001 to #4014 where it
// has them, LinuxCNC #5220), and the work offsets G54 to G59 (Fanuc and
// LinuxCNC #5221 on, 20 to a set), which differ between the sets of
// machine data and so stop the run where a program reads them. Any other
// is refused by name.
#pragma once

#include "macro/expression.h"

namespace ncabs::macro {

bool get_variable(MacroReader& r, const VariableRef& ref, MacroValue& value);

bool set_variable(MacroReader& r, const VariableRef& ref, const MacroValue& value);

// Whether a LinuxCNC named parameter is set (EXISTS).
bool named_exists(const MacroState& m, const char* name);

// A macro call (G65, an O-word call) enters a level of its own, its locals
// vacant (Fanuc) or 0 (LinuxCNC); its return leaves it, and its named
// parameters go with it.
void enter_macro_level(MacroState& m);
void leave_macro_level(MacroState& m);

// Starts a run in the simulation view with no macro state: the dialect
// not yet settled, no loop, call, index or value returned.
void start_macros(MacroState& m, machine::MachineView view);

// Clears the variables as a control does at the start of a program.
void reset_variables(MacroState& m);

}  // namespace ncabs::macro
