// The conversion passes in their fixed order, over files already open.
#pragma once

#include "conversion/conversion_state.h"
#include "text/console.h"
#include "text/run_files.h"

namespace ncabs {

// How the body pass takes its lines: as the tool runs it, or every line
// by the full route, the reference that the walk in the block must match.
enum class BodyRoute { AsBuilt, LineByLine };

// Copies the preamble, settles the start position and converts the body.
// Returns false when the preamble pass ended the run early (the caller
// stops with status 1); true when the whole program was converted.
bool run_conversion_passes(RunFiles& files, const Console& console, LineBuffer& line, ConversionState& state,
                           BodyRoute route = BodyRoute::AsBuilt);

}  // namespace ncabs
