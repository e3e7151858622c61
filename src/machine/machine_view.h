// What a language beyond plain words sees of the simulation, and how the
// simulation hands it each line.
//
// The simulation reads plain blocks. A program's parametric lines (Fanuc's
// custom macros, LinuxCNC's O-words) are read by a language of their own
// (src/macro), which the setup hands in as a LineLanguage: the simulation
// gives it each line once read, and tells it of the calls that return. The
// language sees the simulation only through the functions below: the line
// under way and the file, the modes, where the tool stands and the work
// offsets, the control's rules, and the calls it may make.
#pragma once

#include <cstdint>

#include "machine/block_words.h"
#include "machine/control.h"
#include "machine/events.h"
#include "machine/modal_state.h"
#include "machine/motion.h"
#include "machine/program_reader.h"

namespace ncabs::machine {

struct Simulator;

// The simulation as the language sees it.
struct MachineView {
    Simulator* sim = nullptr;
};

// What the simulation knows of a call a language made: -1 for the calls
// of plain blocks (M98, M97), kMacroCallTag for G65, and from 0 on the
// language's own number for it (an O-word subroutine).
inline constexpr int kPlainCallTag = -1;
inline constexpr int kMacroCallTag = -2;

struct LineLanguage {
    void* context = nullptr;  // the language's state, given back to each call
    // A run begins; view is the simulation for the whole run.
    void (*start)(void* context, MachineView view) = nullptr;
    // The line just read (its block read as plain words, what the plain
    // reading refused in block.unread): where it is parametric, puts the
    // plain block it stands for in its place, or stops the run. Returns
    // whether it was parametric.
    bool (*read_line)(void* context) = nullptr;
    // The block's events have been given out: the call the line asked for
    // is made now.
    void (*line_given)(void* context) = nullptr;
    // A call returned to depth (left is true) or began its next pass at
    // depth + 1 (left is false); tag is what the call was made with.
    void (*call_returned)(void* context, int depth, int tag, bool left) = nullptr;
    // M99 P: goes to the block labelled N label in the program running.
    void (*jump_to_label)(void* context, long label) = nullptr;
};

// --- The line and the file --------------------------------------------------

// The line under way, its block, and the text of the call it makes for the
// reports ("" where it makes none).
ProgramLine& line_under_way(MachineView view);
Block& block_under_way(MachineView view);
void set_call_text(MachineView view, const char* text);

// The file: where the next line is read, and a line to look through it
// with, so that the line under way stays whole.
ProgramReader& program_file(MachineView view);
ProgramLine& scan_line(MachineView view);

// Where the program running begins: the main program at the file's start,
// a subprogram at its first line.
void program_start(MachineView view, std::uint64_t& offset, long& line);

// --- The control, the modes and the tool ------------------------------------

Control control_of(MachineView view);
bool control_named(MachineView view);
const ControlRules& rules_of(MachineView view);
bool block_delete_on(MachineView view);
const ModalState& modes_of(MachineView view);

// Where the tool stands on axis, in the program's coordinates and the unit
// in force (degrees for A, B and C), under each set of machine data. Where
// no block has taken the start, it is taken here. From here on the run's
// state lies in the language's values too.
void tool_position(MachineView view, int axis, double values[kDataSets]);

// The axes (X, Y, Z bits) whose place only the start gives.
unsigned axes_from_start(MachineView view);

// The offset of G54 + offset on axis under each set of machine data, in
// the unit in force.
void work_offset(MachineView view, int offset, int axis, double values[kDataSets]);

// --- The run ----------------------------------------------------------------

bool running(MachineView view);
void stop_run(MachineView view, StopReason reason, const char* detail = nullptr);

// Counts a line looked through against the run limit; true where it passed
// it and the run stopped.
bool count_step(MachineView view);

// The call depth, and the tag of the call running (kPlainCallTag in the
// main program).
int call_depth(MachineView view);
int call_tag(MachineView view);

// Calls the program that starts at offset and line once, or the program
// numbered number (as M98 does), tagged with tag. Returns whether the call
// was made.
bool call_at(MachineView view, std::uint64_t offset, long line, int tag);
bool call_numbered(MachineView view, long number, int tag);

// Returns from the call running, as M99 does.
void return_from_call(MachineView view);

}  // namespace ncabs::machine
