// The G codes the simulation follows, the modal groups they belong to on a
// Fanuc-type control, and the controls that read each as the simulation
// does. A block holds at most one G code of each group; the non-modal
// group 00 acts for its block alone. Every other G code is refused by its
// number and its name.
#pragma once

#include "machine/block_words.h"
#include "machine/control.h"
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
    G92,
    G92_1,  // G92 offsets cancelled, and their saved values
    G92_2,  // G92 offsets cancelled, their saved values kept
    G92_3,  // G92 offsets set again from their saved values
            // 00 non-modal
    G17,
    G18,
    G19,  // 02 plane
    G90,
    G91,  // 03 distance
    G94,
    G95,  // 05 feed per minute, per revolution
    G20,
    G21,  // 06 inch, millimetre
    G40,
    G41,
    G42,
    G41_1,
    G42_1,  // 07 cutter radius compensation: off, left, right (.1: with the diameter in D)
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
    // Codes that change no programmed path.
    G15,    // polar coordinates off
    G50,    // scaling off
    G50_1,  // programmable mirror image off
    G69,    // coordinate rotation off
    G61,    // exact stop mode (LinuxCNC: exact path)
    G61_1,  // exact stop (LinuxCNC)
    G62,    // automatic corner override
    G63,    // tapping mode
    G64,    // cutting mode (LinuxCNC: path blending, with P and Q)
    G67,    // modal macro call off
    G05,    // high-precision contour control, P10000 on, P0 off
    G05_1,  // AI contour control, Q1 on, Q0 off
    G08,    // advanced preview control, P1 on, P0 off
    G103,   // Haas: block look-ahead, P
    G187,   // Haas: accuracy control, P and E
    G96,    // constant surface speed
    G97,    // spindle speed in revolutions per minute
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
    SpindleMode,      // 13
    PathMode,         // 15
    Rotation,         // 16
    Polar,            // 17
    Mirror,           // 22
    WorkCoordinates,  // 14
    ArcDistance,      // G90.1, G91.1
    Preview,          // look-ahead and high-speed modes: G05, G05.1, G08, G103, G187
};

inline constexpr int kModalGroups = static_cast<int>(ModalGroup::Preview) + 1;

// The longest text of a G code and its name ("G38.3 (probing)").
inline constexpr int kGCodeTextLength = kStopDetailLength;

// The code of a G word and its group, among the codes that the controls
// in readers read as the simulation does. Returns GCode::None for any
// other, with reason set (GCodeNotFollowed, UnknownGCode) and the code with
// its name written into text.
GCode g_code_of(const WordNumber& number, ControlSet readers, ModalGroup& group, StopReason& reason,
                char text[kGCodeTextLength]);

// Whether code changes no programmed path and grbl does not read it: a
// flat program leaves it out, with the words it reads (P, Q, E).
bool flat_leaves_out(GCode code);

// Whether code is a canned cycle (G73 to G89, not G80).
bool is_cycle(GCode code);

// Whether a hole of the cycle reads the letter, under the controls in
// readers: P its dwell at the bottom, Q its peck, or on Fanuc and Haas the
// shift of G76 and G87.
bool cycle_reads(GCode cycle, char letter, ControlSet readers);

// The number of a followed G code, as written (G81 is 81, G91.1 is 91).
int g_number(GCode code);

// The code as written, with its tenth: "G41", "G05.1".
void g_code_text(GCode code, char text[kGCodeTextLength]);

// What a followed code does, as its row names it: "cutter compensation left".
const char* g_code_name(GCode code);

// Walks every followed code: its text and the controls that read it, for
// the test that holds the manual pages to the table.
void each_followed_g_code(void (*visit)(void* context, const char* text, ControlSet readers), void* context);

}  // namespace ncabs::machine
