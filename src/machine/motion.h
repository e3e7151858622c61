// The motion stream: what a program makes a machine do, as the simulation
// gives it out one event at a time. The comparison, the picture and the
// tools read this stream and nothing else of the simulation.
//
// Every position is in machine coordinates, in millimetres (degrees for A,
// B and C), under each of the two sets of machine data (machine_data.h):
// work offsets, reference points and the machine's own position, which no
// program holds. A program is known to move a machine the same way only if
// it does so under any such data, so each motion is worked out under two
// different sets.
//
// Beside the motions the stream carries the events of the run: the causes
// the original program meets (events.h), where the machine stands at the
// start, and why the run stopped.
#pragma once

#include "machine/events.h"
#include "machine/g_codes.h"

namespace ncabs::machine {

inline constexpr int kAxes = 6;  // X Y Z A B C
inline constexpr char kAxisLetters[kAxes + 1] = "XYZABC";
enum Axis { AxisX = 0, AxisY = 1, AxisZ = 2, AxisA = 3, AxisB = 4, AxisC = 5 };

inline bool is_rotary(int axis) {
    return axis >= AxisA;
}

inline constexpr int kDataSets = 2;

struct Point {
    double v[kAxes] = {};
};

enum class Plane : unsigned char { XY, ZX, YZ };  // G17, G18, G19

// The two axes of a plane, in the order its arcs turn (G17: X to Y; G18:
// Z to X; G19: Y to Z), the axis across it, and the letters of the centre
// offsets along the two.
struct PlaneAxes {
    int first;
    int second;
    int across;
    char first_offset;
    char second_offset;
};

inline PlaneAxes plane_axes(Plane plane) {
    switch (plane) {
        case Plane::ZX:
            return {AxisZ, AxisX, AxisY, 'K', 'I'};
        case Plane::YZ:
            return {AxisY, AxisZ, AxisX, 'J', 'K'};
        case Plane::XY:
            break;
    }
    return {AxisX, AxisY, AxisZ, 'I', 'J'};
}

inline int plane_number(Plane plane) {
    return plane == Plane::XY ? 17 : plane == Plane::ZX ? 18 : 19;
}

enum class MotionKind : unsigned char {
    Rapid,  // a straight move at traverse rate
    Feed,   // a straight move at feed rate
    Arc,    // a circular (or helical) move
    Hole,   // one hole of a canned cycle
    Dwell,  // a pause, no motion
    End,    // the program has ended (M02, M30, the end of the file); the last event
    // Events, not motions.
    Start,  // where the machine stands as the start is taken: before the first motion
    Cause,  // the program met a construct of events.h
    Stop,   // the run stopped: the last event
    // Given only to a writer that asks for them (SimulationSetup.give_blocks).
    Block,  // a line was read, and executed as far as it goes; its motions follow
    Call,   // a call of a subprogram begins, or begins again
};

// What a motion is, in a report: "a rapid move", "a hole"...
inline const char* motion_kind_text(MotionKind kind) {
    switch (kind) {
        case MotionKind::Rapid:
            return "a rapid move";
        case MotionKind::Feed:
            return "a feed move";
        case MotionKind::Arc:
            return "an arc";
        case MotionKind::Hole:
            return "a hole";
        case MotionKind::Dwell:
            return "a dwell";
        default:
            return "the end of the program";
    }
}

inline bool is_motion(MotionKind kind) {
    return kind <= MotionKind::Dwell;
}

inline constexpr int kCauseTextLength = 80;
static_assert(kCauseTextLength >= kStopDetailLength, "a stop's detail travels in the text of its event");

struct Motion {
    MotionKind kind = MotionKind::End;
    long line = 0;            // the line of the block in its file
    long causes = 0;          // set by the comparison: causes met before the motion was made
    double unit = 1.0;        // millimetres to the program's unit of length then in force
    Point end[kDataSets];     // where the tool is afterwards
    Point origin[kDataSets];  // the program's zero, in machine coordinates
    // Arcs.
    Plane plane = Plane::XY;
    bool clockwise = false;
    bool full_circle = false;
    long extra_turns = 0;              // whole turns before the arc's own sweep (LinuxCNC's P on G2 and G3, less one)
    bool by_radius = false;            // given by R, not by I, J, K
    double radius = 0.0;               // R as written, in millimetres
    double centre[kDataSets][2] = {};  // the centre on the plane's two axes
    // Holes.
    GCode cycle = GCode::None;
    long repeat = 0;  // 1 for the first hole of its block, 2 for its first repeat...
    double r_level[kDataSets] = {};
    double bottom[kDataSets] = {};
    double initial_level[kDataSets] = {};  // the Z where the cycles began
    double peck = 0.0;                     // Q, in millimetres: the first peck
    double peck_reduce = 0.0;              // Haas's J: each peck after the first this much less
    double peck_least = 0.0;               // and Haas's K: never less than this
    // Dwells, and the dwell of a hole.
    double seconds = 0.0;
    // Events.
    Cause cause = Cause::DwellWithX;
    StopReason stop = StopReason::None;
    char text[kCauseTextLength] = {};  // the block of a cause, shortened; the detail of a stop
};

// The peck after one of peck millimetres: the same, or on Haas's I, J, K
// form J less, and at least K.
inline double next_peck(const Motion& hole, double peck) {
    if (!(hole.peck_reduce > 0.0)) return peck;
    double next = peck - hole.peck_reduce;
    return next < hole.peck_least ? hole.peck_least : next;
}

// Where a motion stream comes from: a simulation (motion_source() of
// simulator.h) or a list written in a test. next() gives the next event
// and returns false after the last.
struct MotionSource {
    void* context = nullptr;
    bool (*next)(void* context, Motion& motion) = nullptr;
};

}  // namespace ncabs::machine
