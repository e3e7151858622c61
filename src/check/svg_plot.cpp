// Collecting the picture: the segments of both programs as the comparison
// gives out their motions, the bounds each one draws, and the marks of the
// differences. svg_write.cpp lays them out and writes them.

#include "check/svg_plot.h"

#include <cmath>
#include <initializer_list>

namespace ncabs::check {

using namespace machine;

namespace {

constexpr double kPi = 3.14159265358979323846;

void widen(Plot& plot, int program, const float p[3]) {
    float* low = plot.low[program];
    float* high = plot.high[program];
    if (!plot.have_bounds[program]) {
        for (int i = 0; i < 3; ++i) low[i] = high[i] = p[i];
        plot.have_bounds[program] = true;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (p[i] < low[i]) low[i] = p[i];
        if (p[i] > high[i]) high[i] = p[i];
    }
}

// The bounds of an arc: its ends, and each point where it crosses a
// quarter of its circle on the way (its bulge).
void widen_arc(Plot& plot, int program, const PlotSegment& s) {
    PlaneAxes axes = plane_axes(s.plane);
    ArcSweep arc = arc_sweep(s);
    double a0 = arc.start;
    double sweep = arc.sweep;
    double radius = arc.radius;
    for (int quarter = -8; quarter <= 8; ++quarter) {
        double angle = quarter * kPi / 2.0;
        // Within the sweep, which runs from a0 by sweep.
        double along = s.clockwise ? a0 - angle : angle - a0;
        along = std::fmod(along, 2.0 * kPi);
        if (along < 0.0) along += 2.0 * kPi;
        if (along > std::fabs(sweep)) continue;
        float p[3] = {s.from[0], s.from[1], s.from[2]};
        p[axes.first] = static_cast<float>(s.centre[0] + radius * std::cos(angle));
        p[axes.second] = static_cast<float>(s.centre[1] + radius * std::sin(angle));
        widen(plot, program, p);
    }
}

void to_frame(const Plot& plot, const Point& machine, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((machine.v[i] - plot.frame_origin.v[i]) / plot.unit);
}

// Drops every other segment kept and keeps half as many from now on.
void thin(Plot& plot, int program) {
    PlotSegment* segments = plot.segments[program];
    int kept = 0;
    for (int i = 1; i < plot.count[program]; i += 2) {
        PlotSegment segment = segments[i];
        for (int k = 0; k < 3; ++k) segment.from[k] = segments[i - 1].from[k];
        segment.thinned_out = true;
        segments[kept++] = segment;
    }
    plot.count[program] = kept;
    plot.stride[program] *= 2;
    plot.thinned = true;
}

// The first motion of a program starts where its machine stood at the
// start: that is the approach, the move that matters most for a crash.
void begin_program(Plot& plot, int program, const float to[3]) {
    plot.started[program] = true;
    if (plot.have_start[program]) {
        to_frame(plot, plot.start[program], plot.last[program]);
        widen(plot, program, plot.last[program]);
        return;
    }
    for (int i = 0; i < 3; ++i) plot.last[program][i] = to[i];
}

}  // namespace

ArcSweep arc_sweep(const PlotSegment& s) {
    PlaneAxes axes = plane_axes(s.plane);
    ArcSweep arc;
    arc.start = std::atan2(s.from[axes.second] - s.centre[1], s.from[axes.first] - s.centre[0]);
    double end = std::atan2(s.to[axes.second] - s.centre[1], s.to[axes.first] - s.centre[0]);
    arc.radius = std::hypot(s.from[axes.first] - s.centre[0], s.from[axes.second] - s.centre[1]);
    arc.sweep = end - arc.start;
    if (s.clockwise) {
        if (arc.sweep >= 0.0) arc.sweep -= 2.0 * kPi;
    } else if (arc.sweep <= 0.0) {
        arc.sweep += 2.0 * kPi;
    }
    if (s.full_circle) arc.sweep = s.clockwise ? -2.0 * kPi : 2.0 * kPi;
    return arc;
}

void plot_motion(void* context, int program, const Motion& motion) {
    Plot& plot = *static_cast<Plot*>(context);
    if (motion.kind == MotionKind::Start) {
        plot.start[program] = motion.end[0];
        plot.have_start[program] = true;
        return;
    }
    if (!is_motion(motion.kind)) return;
    if (!plot.have_frame) {
        plot.frame_origin = motion.origin[0];
        plot.unit = motion.unit;
        plot.have_frame = true;
    }
    float to[3];
    to_frame(plot, motion.end[0], to);
    widen(plot, program, to);
    if (motion.kind == MotionKind::Hole) {
        // Its levels lie along the axis across its plane.
        int across = plane_axes(motion.plane).across;
        for (double level : {motion.bottom[0], motion.r_level[0]}) {
            float point[3] = {to[0], to[1], to[2]};
            point[across] = static_cast<float>((level - plot.frame_origin.v[across]) / plot.unit);
            widen(plot, program, point);
        }
    }
    if (!plot.started[program]) begin_program(plot, program, to);
    // Every arc counts for the bounds, also one that thinning leaves out.
    PlotSegment arc;
    if (motion.kind == MotionKind::Arc) {
        PlaneAxes axes = plane_axes(motion.plane);
        arc.plane = motion.plane;
        arc.clockwise = motion.clockwise;
        arc.full_circle = motion.full_circle;
        arc.centre[0] = static_cast<float>((motion.centre[0][0] - plot.frame_origin.v[axes.first]) / plot.unit);
        arc.centre[1] = static_cast<float>((motion.centre[0][1] - plot.frame_origin.v[axes.second]) / plot.unit);
        for (int i = 0; i < 3; ++i) {
            arc.from[i] = plot.last[program][i];
            arc.to[i] = to[i];
        }
        widen_arc(plot, program, arc);
        if (motion.plane == Plane::YZ) plot.yz_arcs = true;
    }
    bool keep = ++plot.seen[program] % plot.stride[program] == 0;
    if (keep) {
        if (plot.count[program] == kPlotSegments) thin(plot, program);
        PlotSegment& segment = plot.segments[program][plot.count[program]++];
        segment = motion.kind == MotionKind::Arc ? arc : PlotSegment{};
        segment.line = motion.line;
        segment.kind = motion.kind;
        segment.thinned_out = plot.stride[program] > 1;
        for (int i = 0; i < 3; ++i) {
            segment.from[i] = plot.last[program][i];
            segment.to[i] = to[i];
        }
        if (motion.kind == MotionKind::Hole) {
            int across = plane_axes(motion.plane).across;
            segment.plane = motion.plane;
            segment.r_level = static_cast<float>((motion.r_level[0] - plot.frame_origin.v[across]) / plot.unit);
            segment.bottom = static_cast<float>((motion.bottom[0] - plot.frame_origin.v[across]) / plot.unit);
        }
    }
    for (int i = 0; i < 3; ++i) plot.last[program][i] = to[i];
}

void plot_finding(void* context, const Finding& finding) {
    Plot& plot = *static_cast<Plot*>(context);
    if (plot.marker_count == kPlotMarkers) {
        ++plot.markers_left_out;
        return;
    }
    const Motion& shown =
        is_motion(finding.original.kind) && finding.original.line != 0 ? finding.original : finding.other;
    if (!plot.have_frame) return;
    PlotMarker& marker = plot.markers[plot.marker_count++];
    marker.number = finding.number;
    if (!is_motion(shown.kind) || shown.line == 0) {
        // Nothing of either program to point at: mark where the original's tool is.
        for (int i = 0; i < 3; ++i) marker.at[i] = plot.last[0][i];
        return;
    }
    to_frame(plot, shown.end[0], marker.at);
}

}  // namespace ncabs::check
