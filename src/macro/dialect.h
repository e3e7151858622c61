// Whose macros a program holds, read before it runs: a program without
// --control that holds LinuxCNC's O-words or named parameters is read whole
// as LinuxCNC reads it (its numbers without a point in whole units too), and
// one that holds both LinuxCNC's and Fanuc's macros is read by no control.
#pragma once

#include <cstdio>

#include "machine/control.h"
#include "machine/events.h"

namespace ncabs::macro {

// The first line of one control's macros, and what it holds there.
struct DialectSign {
    long line = 0;  // 0: none in the file
    char text[machine::kStopDetailLength] = {};
};

struct ProgramDialects {
    DialectSign linuxcnc;  // an O-word (o100 sub, o<pocket> call) or a named parameter (#<depth>)
    DialectSign fanuc;     // a statement (IF, WHILE, GOTO, DOm, ENDm) or G65
};

// Where the line holds a LinuxCNC named parameter ("#<") outside its
// comments, or null.
const char* named_parameter(const char* text, std::size_t length);

// Reads file from its beginning for the first sign of each, and leaves it
// at its beginning. Returns false where a read failed.
bool find_macro_dialects(std::FILE* file, ProgramDialects& found);

// Whether file defines an O-word subroutine (o<name> sub) and calls none
// of them: a file of subroutines for another program, which makes no
// motion of its own. The first such definition goes into sub. Leaves the
// file at its beginning.
bool defines_uncalled_subroutines(std::FILE* file, DialectSign& sub);

enum class DialectVerdict : unsigned char {
    AsNamed,   // no LinuxCNC macro: the control stays as named, or unnamed
    LinuxCnc,  // read as --control linuxcnc reads it; text is the note that says so
    Both,      // refused; text says where each kind stands
};

// Without --control, what the macros of the program in file settle, with
// the note or the refusal written into text: LinuxCnc names that control
// in control and control_named. Returns false where the file could not be
// read.
bool settle_control(std::FILE* file, const char* name, machine::Control& control, bool& control_named,
                    DialectVerdict& verdict, char* text, std::size_t capacity);

}  // namespace ncabs::macro
