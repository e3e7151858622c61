// The M codes each control reads, and what the simulation makes of each:
// one table with the source of every row. A code no row names is a machine
// builder's under Fanuc and Haas, followed as changing nothing and named in
// the report, and refused under LinuxCNC and grbl, which reject it.
#pragma once

#include "machine/control.h"

namespace ncabs::machine {

enum class MClass : unsigned char {
    Flow,     // ends, stops or calls, or changes modes: followed by the simulation
    NoPath,   // changes no position and no mode the path depends on: spindle, coolant, tools, I/O
    Refused,  // changes the flow by machine data or the operator: not followed
    Builder,  // a machine builder's code (Fanuc, Haas): taken as changing nothing, and named
    Unknown,  // a code the control rejects
};

struct MCodeReading {
    MClass what = MClass::Unknown;
    const char* name = "";  // what the code does: "coolant on"
};

// How the controls in readers read M code (unnamed: all of them, the
// first that knows it; a code none knows is a builder's).
MCodeReading m_code_reading(long code, ControlSet readers);

// Walks every row: its codes, the controls, the class and the name, for
// the test that holds the manual page to the table.
void each_m_code_row(void (*visit)(void* context, long first, long last, ControlSet readers, MClass what,
                                   const char* name),
                     void* context);

}  // namespace ncabs::machine
