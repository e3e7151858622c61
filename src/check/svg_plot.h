// The backplot: both programs' toolpaths drawn in one SVG picture, a top
// (XY) view and a side (XZ) view, the original under the converted one, the
// differences marked in red and numbered as in the report.
//
// It reads the motion stream as the comparison gives it out and keeps a
// bounded number of segments: a very large program is thinned (every
// motion still counts for the bounds), and the picture says so.
#pragma once

#include <cstddef>

#include "check/motion.h"

namespace ncabs::check {

inline constexpr int kPlotSegments = 20000;  // per program
inline constexpr int kPlotMarkers = 200;

struct PlotSegment {
    long line = 0;
    MotionKind kind = MotionKind::Rapid;
    bool thinned_out = false;  // stands for motions left out before it
    float from[3] = {};
    float to[3] = {};
    // Arcs.
    int plane = 17;
    bool clockwise = false;
    bool full_circle = false;
    float centre[2] = {};
    // Holes.
    float r_level = 0.0f;
    float bottom = 0.0f;
};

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
    float last[2][3] = {};  // where each program's tool is
    bool started[2] = {};
    bool have_frame = false;  // the frame: the original's zero at its first motion
    Point frame_origin;
    double unit = 1.0;
    float low[3] = {};  // bounds of everything given
    float high[3] = {};
    bool have_bounds = false;
    PlotMarker markers[kPlotMarkers];
    int marker_count = 0;
    long markers_left_out = 0;
};

// The comparison's observer calls (compare.h MotionObserver).
void plot_motion(void* plot, int program, const Motion& motion);
void plot_finding(void* plot, long number, const Motion& original, const Motion& converted);

// Writes the picture to path. Returns false when the file cannot be written.
bool write_plot(const Plot& plot, const char* path, const char* original_name, const char* converted_name);

}  // namespace ncabs::check
