// The causes a line shows by its text alone, read as ncabs reads its
// preamble: ncabs takes for its mode line the first line that holds "G90",
// "G91" or "G92" anywhere and does not begin with "(", inserts a line G91
// after a comment line before it that names a work offset and G90, and
// stops on a line before it that holds X, Y or Z.
#pragma once

#include "machine/simulator.h"

namespace ncabs::machine {

// Notes the causes of the line in sim.line, read into sim.block, until
// ncabs's mode line has been met.
void note_conversion_causes(Simulator& sim);

}  // namespace ncabs::machine
