// The G codes the simulation follows, and the modal groups they belong to
// on a Fanuc-type control. A block holds at most one G code of each group;
// the non-modal group 00 acts for its block alone.
#pragma once

#include "machine/block_words.h"
#include "machine/events.h"

namespace ncabs::machine {

enum class GCode : unsigned char {
    None,
    G00,
    G01,
    G02,
    G03,  // 01 motion
    G04,
    G10,
    G28,
    G30,
    G52,
    G53,
    G92,  // 00 non-modal
    G17,
    G18,
    G19,  // 02 plane
    G90,
    G91,  // 03 distance
    G94,
    G95,  // 05 feed per minute, per revolution
    G20,
    G21,  // 06 inch, millimetre
    G40,  // 07 radius compensation off
    G43,
    G44,
    G49,  // 08 length compensation
    G73,
    G74,
    G76,
    G80,
    G81,
    G82,
    G83,
    G84,  // 09 canned cycles, and G80 to end them
    G85,
    G86,
    G87,
    G88,
    G89,
    G98,
    G99,  // 10 return to the initial level, to R
    G54,
    G55,
    G56,
    G57,
    G58,
    G59,  // 14 work coordinates
    G15,
    G50,
    G61,
    G64,
    G67,
    G69,    // cancel and path codes: no effect on the path
    G91_1,  // arc centres incremental, as they always are here
};

enum class ModalGroup : unsigned char {
    NonModal,         // 00
    Motion,           // 01
    Plane,            // 02
    Distance,         // 03
    FeedMode,         // 05
    Units,            // 06
    RadiusComp,       // 07
    LengthComp,       // 08
    Cycle,            // 09
    ReturnLevel,      // 10
    Scaling,          // 11
    MacroModal,       // 12
    PathMode,         // 15
    Rotation,         // 16
    Polar,            // 17
    WorkCoordinates,  // 14
    ArcDistance,      // G90.1, G91.1
};

inline constexpr int kModalGroups = static_cast<int>(ModalGroup::ArcDistance) + 1;

// The code of a G word and its group. Returns GCode::None with reason set
// for a G code the simulation does not follow.
GCode g_code_of(const WordNumber& number, ModalGroup& group, StopReason& reason);

// Whether code is a canned cycle (G73 to G89, not G80).
bool is_cycle(GCode code);

// The number of a followed G code, as written (G81 is 81, G91.1 is 91).
int g_number(GCode code);

}  // namespace ncabs::machine
