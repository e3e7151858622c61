#include "machine/m_codes.h"

namespace ncabs::machine {

namespace {

constexpr ControlSet kF = kFanuc, kH = kHaas, kL = kLinuxCnc, kG = kGrbl;
constexpr ControlSet kFH = kF | kH, kFHL = kF | kH | kL, kAll = kAllControls;

struct MCodeRow {
    long first;
    long last;
    ControlSet readers;
    MClass what;
    const char* name;
};

// NOTE: the sources. Fanuc: Series 0i-MF operator's manual, "Miscellaneous
// function" and "Subprogram": M00, M01, M02, M30, M98, M99 and M198 are
// the control's, every other M code is the machine builder's; M03 to M09
// and M19 are the builder's codes its examples use for the spindle, the
// tool change and the coolant. Haas: mill operator's manual, "M-codes".
// LinuxCNC: G-code reference, "M-Codes", and rs274ngc's convert_m
// ("Unknown m code used" for any other). grbl 1.1: gcode.c, the M cases of
// gc_execute_line (any other is error 20, unsupported command); M6 stops
// the senders, which change the tool, and grbl itself never sees it.
// The refusals come first: where no control is named, a code one control
// reads by machine data is refused rather than taken as another's.
constexpr MCodeRow kRows[] = {
    {46, 46, kH, MClass::Refused, "jump if the pallet is loaded"},
    {78, 79, kH, MClass::Refused, "alarm on the skip signal"},
    {96, 96, kH, MClass::Refused, "jump if no input"},
    {109, 109, kH, MClass::Refused, "interactive user input"},
    {198, 198, kF, MClass::Refused, "call of a program from outside the file"},
    {0, 0, kAll, MClass::Flow, "program stop"},
    {1, 1, kAll, MClass::Flow, "optional stop"},
    {2, 2, kAll, MClass::Flow, "program end"},
    {30, 30, kAll, MClass::Flow, "program end and rewind"},
    {98, 98, kFHL, MClass::Flow, "subprogram call"},
    {99, 99, kFHL, MClass::Flow, "subprogram return"},
    {97, 97, kFH, MClass::Flow, "local subprogram call"},
    {70, 70, kL, MClass::Flow, "save modal state"},
    {71, 71, kL, MClass::Flow, "invalidate stored modal state"},
    {72, 72, kL, MClass::Flow, "restore modal state"},
    {73, 73, kL, MClass::Flow, "save modal state, restored at the return"},
    {60, 60, kL, MClass::NoPath, "pallet change pause"},
    {3, 5, kAll, MClass::NoPath, "spindle"},
    {6, 6, kFHL | kG, MClass::NoPath, "tool change"},
    {7, 9, kAll, MClass::NoPath, "coolant"},
    {19, 19, kFHL, MClass::NoPath, "spindle orientation"},
    {48, 53, kL, MClass::NoPath, "override control"},
    {56, 56, kG, MClass::NoPath, "parking motion override"},
    {61, 61, kL, MClass::NoPath, "set the current tool"},
    {62, 65, kL, MClass::NoPath, "digital output"},
    {66, 66, kL, MClass::NoPath, "wait on an input"},
    {67, 68, kL, MClass::NoPath, "analog output"},
    {100, 199, kL, MClass::NoPath, "user-defined M code"},
    {10, 13, kH, MClass::NoPath, "rotary axis brake"},
    {36, 36, kH, MClass::NoPath, "pallet part ready"},
    {48, 50, kH, MClass::NoPath, "pallet schedule and change"},
    {16, 16, kH, MClass::NoPath, "tool change"},
    {21, 29, kH, MClass::NoPath, "optional user M function, output relay"},
    {31, 31, kH, MClass::NoPath, "chip conveyor forward"},
    {33, 33, kH, MClass::NoPath, "chip conveyor stop"},
    {34, 35, kH, MClass::NoPath, "coolant spigot position"},
    {39, 39, kH, MClass::NoPath, "tool turret rotation"},
    {41, 42, kH, MClass::NoPath, "spindle gear"},
    {51, 59, kH, MClass::NoPath, "optional user M code, output relay"},
    {61, 69, kH, MClass::NoPath, "optional user M code, output relay"},
    {75, 75, kH, MClass::NoPath, "G35 or G136 reference point"},
    {76, 77, kH, MClass::NoPath, "control display"},
    {80, 81, kH, MClass::NoPath, "automatic door"},
    {82, 82, kH, MClass::NoPath, "tool unclamp"},
    {83, 84, kH, MClass::NoPath, "air gun"},
    {86, 86, kH, MClass::NoPath, "tool clamp"},
    {88, 89, kH, MClass::NoPath, "through-spindle coolant"},
    {95, 95, kH, MClass::NoPath, "sleep mode"},
    {138, 139, kH, MClass::NoPath, "spindle speed variation"},
};

bool names(const MCodeRow& row, long code, ControlSet readers) {
    return code >= row.first && code <= row.last && (row.readers & readers) != 0;
}

}  // namespace

MCodeReading m_code_reading(long code, ControlSet readers) {
    for (const MCodeRow& row : kRows)
        if (names(row, code, readers)) return {row.what, row.name};
    // A builder's code where Fanuc or Haas reads the program (unnamed, Fanuc
    // is read); LinuxCNC and grbl reject it.
    if ((readers & kFH) != 0) return {MClass::Builder, "a machine builder's M code"};
    return {MClass::Unknown, (readers & kL) != 0 ? "Unknown m code used" : "unsupported command"};
}

void each_m_code_row(void (*visit)(void* context, long first, long last, ControlSet readers, MClass what,
                                   const char* name),
                     void* context) {
    for (const MCodeRow& row : kRows) visit(context, row.first, row.last, row.readers, row.what, row.name);
}

}  // namespace ncabs::machine
