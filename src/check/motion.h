// The motions a program makes a machine do, as the simulation gives them
// out one by one: the stream that the comparison and the picture read.
//
// Every position is in machine coordinates, in millimetres (degrees for A,
// B and C), under each of the two sets of machine data (machine_data.h):
// work offsets, reference points and the machine origin, which neither
// program holds. A conversion is right only if it is right for any such
// data, so each motion is worked out under two different sets.
#pragma once

namespace ncabs::check {

inline constexpr int kAxes = 6;  // X Y Z A B C
inline constexpr char kAxisLetters[kAxes + 1] = "XYZABC";
enum Axis { AxisX = 0, AxisY = 1, AxisZ = 2 };

inline constexpr int kDataSets = 2;

struct Point {
    double v[kAxes] = {};
};

enum class MotionKind : unsigned char {
    Rapid,  // a straight move at traverse rate
    Feed,   // a straight move at feed rate
    Arc,    // a circular (or helical) move
    Hole,   // one hole of a canned cycle
    Dwell,  // a pause, no motion
    End,    // the program has ended (M02, M30 or the end of the file)
};

struct Motion {
    MotionKind kind = MotionKind::End;
    long line = 0;            // the line of the block in its file
    long causes = 0;          // causes noted in its program when it was made
    double unit = 1.0;        // millimetres to the program's unit of length then in force
    Point end[kDataSets];     // where the tool is afterwards
    Point origin[kDataSets];  // the program's zero, in machine coordinates
    // Arcs.
    int plane = 17;  // 17, 18 or 19
    bool clockwise = false;
    bool full_circle = false;
    bool by_radius = false;            // given by R, not by I, J, K
    double radius = 0.0;               // R as written, in millimetres
    double centre[kDataSets][2] = {};  // the centre on the plane's two axes
    // Holes.
    int cycle = 0;   // G73, G74, G76 or G81 to G89, as ten times the number
    int repeat = 0;  // 1 for the first hole of its block, 2 for its first repeat...
    double r_level[kDataSets] = {};
    double bottom[kDataSets] = {};
    double initial_level[kDataSets] = {};  // the Z where the cycles began
    double peck = 0.0;                     // Q, in millimetres
    // Dwells, and the dwell of a hole.
    double seconds = 0.0;
};

}  // namespace ncabs::check
