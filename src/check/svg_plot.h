// The backplot: both programs' toolpaths drawn in one SVG picture, a top
// view (X across, Y up) above a side view (X across, Z up), and a view from
// the right (Y across, Z up) where a program cuts arcs in G19, on one scale,
// with the axis values at each frame and lines at X0, Y0 and Z0. The
// original is drawn under the other program (converted, expanded or flat);
// the differences are marked in red and numbered as in the report.
//
// The scale comes from the original's toolpath, arcs with their bulge: the
// other program, where it runs off, is drawn to the frame and clipped
// there, with a marker that says how far it runs beyond.
//
// It reads the motion stream as the comparison gives it out and keeps a
// bounded number of segments: a very large program is thinned (every
// motion still counts for the bounds), and the picture says so.
#pragma once

#include "machine/compare.h"
#include "machine/motion.h"

namespace ncabs::check {

inline constexpr int kPlotSegments = 20000;  // per program
inline constexpr int kPlotMarkers = 200;

struct PlotSegment {
    long line = 0;
    machine::MotionKind kind = machine::MotionKind::Rapid;
    bool thinned_out = false;  // stands for motions left out before it
    float from[3] = {};
    float to[3] = {};
    // Arcs, and the plane a hole is drilled across.
    machine::Plane plane = machine::Plane::XY;
    bool clockwise = false;
    bool full_circle = false;
    float centre[2] = {};
    // Holes: the levels along the axis across the plane.
    float r_level = 0.0f;
    float bottom = 0.0f;
};

// An arc of the plot on its plane: the angle of its start, the signed
// angle it sweeps (negative clockwise) and its radius.
struct ArcSweep {
    double start = 0.0;
    double sweep = 0.0;
    double radius = 0.0;
};
ArcSweep arc_sweep(const PlotSegment& s);

struct PlotMarker {
    long number = 0;
    float at[3] = {};
};

struct Plot {
    PlotSegment segments[2][kPlotSegments];
    int count[2] = {};
    long stride[2] = {1, 1};  // every stride-th motion is kept
    long seen[2] = {};        // motions given
    bool thinned = false;
    machine::Point start[2];  // where each program's machine stands at its start
    bool have_start[2] = {};
    float last[2][3] = {};  // where each program's tool is, in the frame
    bool started[2] = {};
    bool have_frame = false;  // the frame: the original's zero at its first motion
    machine::Point frame_origin;
    double unit = 1.0;
    // The bounds of everything each program draws, arcs with their bulge.
    float low[2][3] = {};
    float high[2][3] = {};
    bool have_bounds[2] = {};
    bool yz_arcs = false;  // a program cuts arcs in G19: the right view is drawn
    PlotMarker markers[kPlotMarkers];
    int marker_count = 0;
    long markers_left_out = 0;
};

// The comparison's observer calls (compare.h CompareObserver).
void plot_motion(void* plot, int program, const machine::Motion& motion);
void plot_finding(void* plot, const machine::Finding& finding);

// What the other program is, as the legend names it.
enum class SecondProgram : unsigned char { Converted, Expanded, Flat };

// Writes the picture to path. Returns false when the file cannot be written.
bool write_plot(const Plot& plot, const char* path, const char* original_name, const char* other_name,
                SecondProgram other);

}  // namespace ncabs::check
