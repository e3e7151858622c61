// What a parametric program keeps beside the modal state: its variables
// and the loops under way, under the reading of Fanuc's custom macros or
// of LinuxCNC's O-words.
//
// Fanuc: #1 to #33 are local to each macro call level (G65), #100 to #199
// and #500 to #999 common to all, #0 is always vacant, and a variable never
// set is vacant. LinuxCNC: #1 to #30 are local to each O-word subroutine
// call, #31 to #5000 global, a numbered parameter never set holds 0;
// #<name> is local to its call level and #<_name> global, and reading one
// never set is an error.
#pragma once

#include <cstdint>

#include "machine/block_words.h"
#include "machine/machine_view.h"

namespace ncabs::macro {

// Whose macro language a program is read in: the control named with
// --control, or without one the first construct the program holds.
enum class MacroDialect : unsigned char { Unset, Fanuc, LinuxCnc };

struct MacroValue {
    double number = 0.0;
    bool vacant = true;  // Fanuc's vacant value; LinuxCNC's values are never vacant
};

inline constexpr int kLocalVariables = 33;      // #1 to #33
inline constexpr int kMacroLevels = 11;         // the main program and 10 nested calls
inline constexpr int kUserVariables = 5001;     // #0 to #5000
inline constexpr int kNamedVariables = 512;     // #<name> parameters at once
inline constexpr int kVariableNameLength = 48;  // of a name, its terminating zero included
inline constexpr int kMaxLoops = 32;            // loops under way at once, all call levels together
inline constexpr int kLoopLabelLength = 48;

struct NamedVariable {
    char name[kVariableNameLength] = {};  // lower case, without "#<" and ">"
    int level = 0;                        // the call level it belongs to; -1 for a global (#<_name>)
    double number = 0.0;
};

enum class LoopKind : unsigned char {
    FanucWhile,  // WHILE [...] DOm ... ENDm
    FanucDo,     // DOm ... ENDm, without WHILE: endless
    While,       // oN while [...] ... oN endwhile
    DoWhile,     // oN do ... oN while [...]
    Repeat,      // oN repeat [n] ... oN endrepeat
};

// A loop under way: where its first line stands, to go back to.
struct LoopEntry {
    LoopKind kind = LoopKind::FanucWhile;
    int depth = 0;                      // the call depth it runs at
    int number = 0;                     // Fanuc's identification number m of DOm
    char label[kLoopLabelLength] = {};  // LinuxCNC's O-word label, lower case: "100", "<pocket>"
    std::uint64_t offset = 0;           // of its first line (WHILE, oN while, oN do, oN repeat)
    long line = 0;
    long repeats_left = 0;  // of a repeat
};

inline constexpr int kMaxIndexedSubs = 256;
inline constexpr int kCachedJumps = 64;

// A sequence number found for GOTO in the program that starts at program.
struct JumpEntry {
    long label = 0;
    std::uint64_t program = 0;
    std::uint64_t offset = 0;
    long line = 0;
};

// Where an O-word subroutine's body begins: the line after its "sub".
struct SubEntry {
    char label[kLoopLabelLength] = {};
    std::uint64_t offset = 0;
    long line = 0;
};

struct MacroState {
    machine::MachineView view;  // the simulation the program runs in
    // What each line needs of it, taken from the view once a run begins:
    // the block under way, and whether the control reads G65 (Fanuc, Haas,
    // or none named).
    const machine::Block* block = nullptr;
    bool reads_g65 = false;
    MacroDialect dialect = MacroDialect::Unset;
    int level = 0;  // the macro call level whose locals are in force
    MacroValue local[kMacroLevels][kLocalVariables + 1];
    MacroValue numbered[kUserVariables];
    NamedVariable named[kNamedVariables];
    int named_count = 0;
    LoopEntry loops[kMaxLoops];
    int loop_count = 0;
    // The value an O-word subroutine returned (#<_value>), and whether it did.
    double returned_value = 0.0;
    bool value_returned = false;
    bool subs_indexed = false;
    int sub_count = 0;
    SubEntry subs[kMaxIndexedSubs];
    int jump_count = 0;
    JumpEntry jumps[kCachedJumps];
    // The plain block a parametric line stands for, and where its words
    // with a computed value begin in it.
    char plain[machine::kMaxBlockLength + 1] = {};
    int computed_at[machine::kMaxWords] = {};
    int computed_count = 0;

    // The call the line asks for, made once its block is given out.
    bool call_pending = false;
    bool call_is_sub = false;  // an O-word call, else G65
    long call_program = 0;     // G65's P
    int call_sub = 0;          // the O-word subroutine, in subs
    MacroValue call_args[kLocalVariables + 1];
    int g65_levels = 0;  // G65 calls running, one in another
};

}  // namespace ncabs::macro
