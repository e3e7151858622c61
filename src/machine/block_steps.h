// The steps of executing one block that more than one file of the
// simulation needs: the value of a dimension word, a dwell time, the axis
// words of a block, and the start of a canned cycle's holes.
#pragma once

#include "machine/block_command.h"
#include "machine/simulator.h"

namespace ncabs::machine {

// The value of the length word of letter (X, Y, Z, I, J, K, R, Q) in
// millimetres, in the unit in force, as the control reads a number without
// a point. Notes the causes the word shows, and counts it when it has no
// point.
double dimension(Simulator& sim, const Command& command, char letter);

// Fills in command.axes and command.axis from the axis words X, Y, Z (in
// millimetres) and A, B, C (in degrees, thousandths without a point).
void read_axis_words(Simulator& sim, Command& command);

// The target of the axis words under the distance mode: absolute words
// from the program's zero, incremental ones from where the tool is.
void axis_targets(Simulator& sim, const Command& command, Point target[kDataSets]);

// Without a start: whether incremental words of the axes (X, Y, Z bits)
// read a place that only the start gives; stops the run where the start is
// required (block_execution.cpp).
bool reads_unknown_start(Simulator& sim, unsigned axes);

// Starts the holes of a canned cycle block (canned_cycles.cpp).
void start_holes(Simulator& sim, const Command& command);

// The letter that counts a cycle block's holes as the control reads it (K
// or L), or 0 where the block gives none (canned_cycles.cpp).
char repeat_letter(const Simulator& sim, const Command& command);

}  // namespace ncabs::machine
