// Which code of a block reads each of its words, as each control reads
// it: a word that no code of its block reads, and that is no value the
// control keeps from block to block, is refused by name rather than
// passed over ("P word with no G4 G10 G64 G76 G82 G86 G88 G89 to use it",
// rs274ngc's interp_check.cc).
#pragma once

#include "machine/block_command.h"

namespace ncabs::machine {

struct Simulator;

// The first letter of the block that no code of it reads under the
// controls the simulation reads, or '\0' where each is read. Runs before
// the block's modes are set: the modes in force are the simulation's.
char unread_letter(const Simulator& sim, const Command& command);

}  // namespace ncabs::machine
