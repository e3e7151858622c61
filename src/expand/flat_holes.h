// The straight moves a control makes for one hole of a canned cycle, as
// LinuxCNC's rs274 makes them, for the flat output of controls without
// canned cycles: from where the tool stands, over to the hole at the clear
// level (down to the R level first when the cycles began below it, or the
// R level after the move when the tool stands above it), the pecks of G73
// (a retract of 0.010 in) and G83 (back to the R level, then down to
// 0.010 in above the last depth), the feed to the bottom, the dwell of
// G82 and G89, and the way back: G85 feeds up to the R level, G89 feeds up
// to the clear level, the others rapid up to it.
#pragma once

#include "machine/motion.h"

namespace ncabs::expand {

// rs274's clearance above each peck of G73 and G83: 0.010 in.
inline constexpr double kPeckClearanceMm = 0.254;

struct HoleMove {
    enum class Kind : unsigned char { Rapid, Feed, Dwell } kind = Kind::Rapid;
    double at[machine::kDataSets][3] = {};  // where the move ends, X Y Z in the program's unit
    double seconds = 0.0;                   // of a dwell
};

// Whether a cycle can be written as plain moves: G74, G76, G84, G86, G87
// and G88 need the spindle (tapping, a stop, an oriented shift).
bool is_flat_cycle(machine::GCode cycle);

// Gives each move of the hole to emit, in order, from the tool's place
// from (X Y Z in the program's unit, under both data sets), leaving out
// moves of no length; stops once emit returns false.
void hole_moves(const machine::Motion& hole, const double from[machine::kDataSets][3],
                bool (*emit)(void* context, const HoleMove& move), void* context);

}  // namespace ncabs::expand
