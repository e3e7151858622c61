// The modal state of a Fanuc-type control: one field per modal group, as
// the control keeps it from block to block, and the data a canned cycle
// keeps for the holes after its first.
#pragma once

#include "machine/block_words.h"
#include "machine/g_codes.h"
#include "machine/motion.h"

namespace ncabs::machine {

enum class Distance : unsigned char { Absolute, Incremental };  // G90, G91
enum class Units : unsigned char { Millimetres, Inches };       // G21, G20
enum class ReturnLevel : unsigned char { Initial, R };          // G98, G99

// The canned cycle in force (group 09) and what it keeps. R and the depth
// (Z in G17, Y in G18, X in G19) are kept as written: each hole reads them
// in the distance mode and unit of its own block.
struct CycleState {
    GCode code = GCode::None;  // G73 to G89, or None after G80 or a motion code
    bool have_r = false;
    bool have_z = false;
    WordNumber r;
    WordNumber z;
    double peck = 0.0;         // Q, in millimetres; 0 before any Q
    double peck_reduce = 0.0;  // Haas's I, J, K pecks: J, and K
    double peck_least = 0.0;
    double dwell = 0.0;  // P, in seconds
    // The words given since this cycle code began.
    bool r_given = false;
    bool depth_given = false;
    bool peck_given = false;
    bool dwell_given = false;
    bool initial_level_set = false;
    double initial_level[kDataSets] = {};  // where the cycles began, along the drilling axis
    Plane plane = Plane::XY;               // the plane the initial level was taken in
};

struct ModalState {
    GCode motion = GCode::G00;  // 01: G00 to G03
    Plane plane = Plane::XY;    // 02
    Distance distance = Distance::Absolute;
    Units units = Units::Millimetres;
    ReturnLevel return_level = ReturnLevel::Initial;
    bool return_level_given = false;  // G98 or G99 was given
    bool motion_ended = false;        // G80 left no motion in force (LinuxCNC, grbl)
    bool g92_applied = false;         // a G92 or G92.3 is in force, no G92.1 or G92.2 since (LinuxCNC)
    int work = 0;                     // 14: G54 to G59 as 0 to 5
    CycleState cycle;
    // The feed rate last given, as the F word holds it (0 before any): no
    // path depends on it, but the modes LinuxCNC restores include it.
    double feed = 0.0;
};

inline bool incremental(const ModalState& modal) {
    return modal.distance == Distance::Incremental;
}

// Millimetres to the unit of length in force.
inline double unit_scale(const ModalState& modal) {
    return modal.units == Units::Inches ? 25.4 : 1.0;
}

}  // namespace ncabs::machine
