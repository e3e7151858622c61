#include "check/svg_plot.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "files/file_names.h"

namespace ncabs::check {

using namespace machine;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The picture's layout, in pixels: the drawing area the two views share,
// and the margins around and between them.
constexpr double kDrawWidth = 960.0;
constexpr double kDrawHeight = 800.0;
constexpr double kMarginLeft = 80.0;
constexpr double kMarginRight = 30.0;
constexpr double kHeader = 110.0;    // title and legend
constexpr double kViewGap = 70.0;    // the top view's axis values and the side view's title
constexpr double kFooter = 90.0;     // the side view's axis values, two lines of notices
constexpr double kMinWidth = 760.0;  // room for the legend
constexpr double kPad = 0.04;        // of a span, around the drawing in each view

void widen(Plot& plot, const float p[3]) {
    if (!plot.have_bounds) {
        for (int i = 0; i < 3; ++i) plot.low[i] = plot.high[i] = p[i];
        plot.have_bounds = true;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (p[i] < plot.low[i]) plot.low[i] = p[i];
        if (p[i] > plot.high[i]) plot.high[i] = p[i];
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
        widen(plot, plot.last[program]);
        return;
    }
    for (int i = 0; i < 3; ++i) plot.last[program][i] = to[i];
}

}  // namespace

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
    widen(plot, to);
    if (motion.kind == MotionKind::Hole) {
        for (double z : {motion.bottom[0], motion.r_level[0]}) {
            float level[3] = {to[0], to[1], static_cast<float>((z - plot.frame_origin.v[AxisZ]) / plot.unit)};
            widen(plot, level);
        }
    }
    if (!plot.started[program]) begin_program(plot, program, to);
    bool keep = ++plot.seen[program] % plot.stride[program] == 0;
    if (!keep) return;
    if (plot.count[program] == kPlotSegments) thin(plot, program);
    PlotSegment& segment = plot.segments[program][plot.count[program]++];
    segment = PlotSegment{};
    segment.line = motion.line;
    segment.kind = motion.kind;
    segment.thinned_out = plot.stride[program] > 1;
    for (int i = 0; i < 3; ++i) {
        segment.from[i] = plot.last[program][i];
        segment.to[i] = to[i];
    }
    if (motion.kind == MotionKind::Arc) {
        PlaneAxes axes = plane_axes(motion.plane);
        segment.plane = motion.plane;
        segment.clockwise = motion.clockwise;
        segment.full_circle = motion.full_circle;
        segment.centre[0] = static_cast<float>((motion.centre[0][0] - plot.frame_origin.v[axes.first]) / plot.unit);
        segment.centre[1] = static_cast<float>((motion.centre[0][1] - plot.frame_origin.v[axes.second]) / plot.unit);
    }
    if (motion.kind == MotionKind::Hole) {
        segment.r_level = static_cast<float>((motion.r_level[0] - plot.frame_origin.v[AxisZ]) / plot.unit);
        segment.bottom = static_cast<float>((motion.bottom[0] - plot.frame_origin.v[AxisZ]) / plot.unit);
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

namespace {

// One view: frame axis horizontal drawn across, frame axis vertical drawn
// upwards, on the picture's one scale.
struct View {
    int horizontal = AxisX;
    int vertical = AxisY;
    double left = 0.0, top = 0.0;  // of the frame, in pixels
    double width = 0.0, height = 0.0;
    double scale = 1.0;  // pixels per unit
    double low_h = 0.0, high_h = 0.0;
    double low_v = 0.0, high_v = 0.0;
};

struct Layout {
    View views[2];  // top, side
    double width = 0.0;
    double height = 0.0;
};

// The bounds of an axis with padding, never of zero span.
void padded(const Plot& plot, int axis, double floor_span, double& low, double& high) {
    low = plot.have_bounds ? plot.low[axis] : 0.0;
    high = plot.have_bounds ? plot.high[axis] : 0.0;
    double span = high - low;
    if (span < floor_span) {
        double middle = (low + high) / 2.0;
        low = middle - floor_span / 2.0;
        high = middle + floor_span / 2.0;
        span = floor_span;
    }
    low -= span * kPad;
    high += span * kPad;
}

Layout make_layout(const Plot& plot) {
    double spans[3];
    for (int i = 0; i < 3; ++i) spans[i] = plot.have_bounds ? plot.high[i] - plot.low[i] : 0.0;
    double largest = spans[0] > spans[1] ? spans[0] : spans[1];
    if (spans[2] > largest) largest = spans[2];
    // A flat view still gets some height, and an empty picture a unit.
    double floor_span = largest > 0.0 ? largest * 0.08 : 1.0;
    Layout layout;
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) padded(plot, i, floor_span, lo[i], hi[i]);
    double across = hi[0] - lo[0];
    double up = (hi[1] - lo[1]) + (hi[2] - lo[2]);
    double scale = kDrawWidth / across;
    if (kDrawHeight / up < scale) scale = kDrawHeight / up;
    double top = kHeader;
    for (int which = 0; which < 2; ++which) {
        View& view = layout.views[which];
        view.horizontal = AxisX;
        view.vertical = which == 0 ? AxisY : AxisZ;
        view.scale = scale;
        view.low_h = lo[0];
        view.high_h = hi[0];
        view.low_v = lo[view.vertical];
        view.high_v = hi[view.vertical];
        view.left = kMarginLeft;
        view.top = top;
        view.width = across * scale;
        view.height = (view.high_v - view.low_v) * scale;
        top += view.height + kViewGap;
    }
    layout.width = kMarginLeft + layout.views[0].width + kMarginRight;
    if (layout.width < kMinWidth) layout.width = kMinWidth;
    layout.height = layout.views[1].top + layout.views[1].height + kFooter;
    return layout;
}

double screen_x(const View& view, double h) {
    return view.left + (h - view.low_h) * view.scale;
}
double screen_y(const View& view, double v) {
    return view.top + (view.high_v - v) * view.scale;
}

void write_escaped(std::FILE* out, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
            case '&':
                std::fputs("&amp;", out);
                break;
            case '<':
                std::fputs("&lt;", out);
                break;
            case '>':
                std::fputs("&gt;", out);
                break;
            case '"':
                std::fputs("&quot;", out);
                break;
            case '\'':
                std::fputs("&apos;", out);
                break;
            default:
                // Control bytes have no place in XML; a name never needs them.
                if (static_cast<unsigned char>(*p) >= 0x20) std::fputc(*p, out);
        }
    }
}

void point_to(std::FILE* out, const View& view, const float p[3], char command) {
    std::fprintf(out, "%c%.2f %.2f", command, screen_x(view, p[view.horizontal]), screen_y(view, p[view.vertical]));
}

// An arc in the view: as an SVG arc when it lies in the view's plane, else
// as points along it.
void arc_path(std::FILE* out, const View& view, const PlotSegment& s) {
    PlaneAxes axes = plane_axes(s.plane);
    double a0 = std::atan2(s.from[axes.second] - s.centre[1], s.from[axes.first] - s.centre[0]);
    double a1 = std::atan2(s.to[axes.second] - s.centre[1], s.to[axes.first] - s.centre[0]);
    double sweep = a1 - a0;
    if (s.clockwise) {
        if (sweep >= 0.0) sweep -= 2.0 * kPi;
    } else if (sweep <= 0.0) {
        sweep += 2.0 * kPi;
    }
    if (s.full_circle) sweep = s.clockwise ? -2.0 * kPi : 2.0 * kPi;
    double radius = std::hypot(s.from[axes.first] - s.centre[0], s.from[axes.second] - s.centre[1]);
    bool in_view = (s.plane == Plane::XY && view.vertical == AxisY) || (s.plane == Plane::ZX && view.vertical == AxisZ);
    point_to(out, view, s.from, 'M');
    if (in_view && s.from[axes.across] == s.to[axes.across] && radius > 0.0) {
        double r = radius * view.scale;
        // The view's vertical axis points up and the picture's y down, so a
        // turn counter-clockwise in the view is SVG's negative sweep. G18
        // turns from Z to X, and the side view draws X across and Z up: its
        // counter-clockwise arcs turn clockwise in the view.
        bool counter_clockwise_in_view = (sweep > 0.0) == (s.plane == Plane::XY);
        int flag = counter_clockwise_in_view ? 0 : 1;
        if (s.full_circle) {
            float half[3] = {s.from[0], s.from[1], s.from[2]};
            half[axes.first] = static_cast<float>(2.0 * s.centre[0] - s.from[axes.first]);
            half[axes.second] = static_cast<float>(2.0 * s.centre[1] - s.from[axes.second]);
            std::fprintf(out, " A%.2f %.2f 0 0 %d ", r, r, flag);
            point_to(out, view, half, ' ');
            std::fprintf(out, " A%.2f %.2f 0 0 %d ", r, r, flag);
            point_to(out, view, s.to, ' ');
            return;
        }
        std::fprintf(out, " A%.2f %.2f 0 %d %d ", r, r, std::fabs(sweep) > kPi ? 1 : 0, flag);
        point_to(out, view, s.to, ' ');
        return;
    }
    int steps = static_cast<int>(std::fabs(sweep) / (2.0 * kPi) * 48.0) + 8;
    for (int k = 1; k <= steps; ++k) {
        double t = static_cast<double>(k) / steps;
        double angle = a0 + sweep * t;
        float p[3] = {s.from[0], s.from[1], s.from[2]};
        p[axes.first] = static_cast<float>(s.centre[0] + radius * std::cos(angle));
        p[axes.second] = static_cast<float>(s.centre[1] + radius * std::sin(angle));
        p[axes.across] = static_cast<float>(s.from[axes.across] + (s.to[axes.across] - s.from[axes.across]) * t);
        point_to(out, view, p, ' ');
    }
}

// The block a shape comes from, which a browser names on hovering.
void write_title(std::FILE* out, const char* name, long line) {
    std::fprintf(out, "<title>");
    write_escaped(out, name);
    std::fprintf(out, ":%ld</title>", line);
}

void write_segment(std::FILE* out, const View& view, const PlotSegment& s, int program, const char* name) {
    const char* cls = program == 0 ? "o" : "c";
    if (s.kind == MotionKind::Dwell) return;
    if (s.kind == MotionKind::Hole) {
        // The move to the hole, then the hole itself.
        std::fprintf(out, "<path class=\"%s r\" d=\"", cls);
        point_to(out, view, s.from, 'M');
        point_to(out, view, s.to, ' ');
        std::fprintf(out, "\">");
        write_title(out, name, s.line);
        std::fprintf(out, "</path>\n");
        if (view.vertical == AxisY) {
            std::fprintf(out, "<circle class=\"%s\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\">", cls, screen_x(view, s.to[0]),
                         screen_y(view, s.to[1]));
        } else {
            std::fprintf(out, "<path class=\"%s\" d=\"M%.2f %.2f L%.2f %.2f\">", cls, screen_x(view, s.to[0]),
                         screen_y(view, s.r_level), screen_x(view, s.to[0]), screen_y(view, s.bottom));
        }
        write_title(out, name, s.line);
        std::fprintf(out, "%s\n", view.vertical == AxisY ? "</circle>" : "</path>");
        return;
    }
    bool rapid = s.kind == MotionKind::Rapid;
    std::fprintf(out, "<path class=\"%s%s\" d=\"", cls, rapid ? " r" : "");
    if (s.kind == MotionKind::Arc && !s.thinned_out) {
        arc_path(out, view, s);
    } else {
        point_to(out, view, s.from, 'M');
        point_to(out, view, s.to, ' ');
    }
    std::fprintf(out, "\">");
    write_title(out, name, s.line);
    std::fprintf(out, "</path>\n");
}

// A round step for the axis values: 1, 2 or 5 times a power of ten, about
// every 90 pixels.
double value_step(double scale) {
    double target = 90.0 / scale;
    double step = std::pow(10.0, std::floor(std::log10(target)));
    if (step * 5.0 <= target) {
        step *= 5.0;
    } else if (step * 2.0 <= target) {
        step *= 2.0;
    }
    return step;
}

void write_value(std::FILE* out, double value, double step) {
    // As many decimals as the step needs, and no "-0".
    int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    if (std::fabs(value) < step * 1e-6) value = 0.0;
    std::fprintf(out, "%.*f", decimals, value);
}

// The frame of a view with its axis values, the zero lines that fall in
// it, and the name of each axis with the unit.
void write_axes(std::FILE* out, const View& view, double unit) {
    const char* unit_name = unit == 1.0 ? "mm" : "in";
    std::fprintf(out, "<rect class=\"frame\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n", view.left,
                 view.top, view.width, view.height);
    double step = value_step(view.scale);
    double bottom = view.top + view.height;
    for (double v = std::ceil(view.low_h / step) * step; v <= view.high_h + step * 1e-9; v += step) {
        double x = screen_x(view, v);
        std::fprintf(out,
                     "<path class=\"tick\" d=\"M%.2f %.2f v6\"/><text class=\"value\" x=\"%.2f\" y=\"%.2f\" "
                     "text-anchor=\"middle\">",
                     x, bottom, x, bottom + 19.0);
        write_value(out, v, step);
        std::fprintf(out, "</text>\n");
    }
    for (double v = std::ceil(view.low_v / step) * step; v <= view.high_v + step * 1e-9; v += step) {
        double y = screen_y(view, v);
        std::fprintf(out,
                     "<path class=\"tick\" d=\"M%.2f %.2f h-6\"/><text class=\"value\" x=\"%.2f\" y=\"%.2f\" "
                     "text-anchor=\"end\">",
                     view.left, y, view.left - 9.0, y + 4.0);
        write_value(out, v, step);
        std::fprintf(out, "</text>\n");
    }
    char horizontal = kAxisLetters[view.horizontal], vertical = kAxisLetters[view.vertical];
    if (view.low_h <= 0.0 && 0.0 <= view.high_h) {
        double x = screen_x(view, 0.0);
        std::fprintf(out, "<path class=\"zero\" d=\"M%.2f %.2f V%.2f\"><title>%c0</title></path>\n", x, view.top,
                     bottom, horizontal);
    }
    if (view.low_v <= 0.0 && 0.0 <= view.high_v) {
        double y = screen_y(view, 0.0);
        std::fprintf(out, "<path class=\"zero\" d=\"M%.2f %.2f H%.2f\"><title>%c0</title></path>\n", view.left, y,
                     view.left + view.width, vertical);
    }
    std::fprintf(out, "<text class=\"axis\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%c %s</text>\n",
                 view.left + view.width, bottom + 36.0, horizontal, unit_name);
    std::fprintf(out, "<text class=\"axis\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%c %s</text>\n", view.left - 9.0,
                 view.top - 6.0, vertical, unit_name);
}

}  // namespace

bool write_plot(const Plot& plot, const char* path, const char* original_name, const char* converted_name) {
    std::FILE* out = open_file_to_write(path);
    if (out == nullptr) return false;
    Layout layout = make_layout(plot);
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                 "font-family=\"sans-serif\" font-size=\"13\">\n",
                 layout.width, layout.height, layout.width, layout.height);
    std::fprintf(out, "<title>ncabs-check: ");
    write_escaped(out, original_name);
    std::fprintf(out, " and ");
    write_escaped(out, converted_name);
    std::fprintf(out, "</title>\n");
    std::fprintf(out,
                 "<style>.o{stroke:#1f5fa8;stroke-width:3;fill:none;stroke-linecap:round}"
                 ".c{stroke:#f28e1c;stroke-width:1.2;fill:none}.r{stroke-dasharray:6 4}"
                 ".frame{stroke:#999;fill:none}.tick{stroke:#999}.zero{stroke:#6a6;stroke-width:1}"
                 ".value{fill:#555;font-size:11px}.axis{fill:#333;font-weight:bold}"
                 ".mark{stroke:#d00;stroke-width:2;fill:none}.marktext{fill:#d00;font-weight:bold}</style>\n");
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(out, "<text x=\"30\" y=\"28\" font-size=\"16\">");
    write_escaped(out, original_name);
    std::fprintf(out, " (original) and ");
    write_escaped(out, converted_name);
    std::fprintf(out, " (converted)</text>\n");
    // The legend.
    std::fprintf(out,
                 "<path class=\"o\" d=\"M30 52 h30\"/><text x=\"66\" y=\"56\">original</text>"
                 "<path class=\"c\" d=\"M150 52 h30\"/><text x=\"186\" y=\"56\">converted</text>"
                 "<path class=\"o r\" d=\"M280 52 h30\"/><text x=\"316\" y=\"56\">rapid (dashed)</text>"
                 "<path class=\"o\" d=\"M430 52 h30\"/><text x=\"466\" y=\"56\">feed (solid)</text>"
                 "<circle class=\"mark\" cx=\"30\" cy=\"76\" r=\"7\"/><text x=\"44\" y=\"80\">difference, numbered "
                 "as in the report</text><path class=\"zero\" d=\"M330 76 h30\"/><text x=\"366\" y=\"80\">X0, Y0, "
                 "Z0</text>\n");

    for (int which = 0; which < 2; ++which) {
        const View& view = layout.views[which];
        // Everything of a view stays within its frame.
        std::fprintf(
            out, "<clipPath id=\"panel%d\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/></clipPath>\n",
            which, view.left, view.top, view.width, view.height);
        std::fprintf(out, "<g id=\"%s\">\n", which == 0 ? "top-view" : "side-view");
        std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", view.left + 40.0, view.top - 8.0,
                     which == 0 ? "top view (X across, Y up)" : "side view (X across, Z up)");
        write_axes(out, view, plot.unit);
        std::fprintf(out, "<g clip-path=\"url(#panel%d)\">\n", which);
        for (int program = 0; program < 2; ++program) {
            const char* name = program == 0 ? original_name : converted_name;
            for (int i = 0; i < plot.count[program]; ++i)
                write_segment(out, view, plot.segments[program][i], program, name);
        }
        for (int i = 0; i < plot.marker_count; ++i) {
            const PlotMarker& m = plot.markers[i];
            double x = screen_x(view, m.at[view.horizontal]), y = screen_y(view, m.at[view.vertical]);
            std::fprintf(out,
                         "<circle class=\"mark\" cx=\"%.2f\" cy=\"%.2f\" r=\"9\"><title>difference %ld</title></circle>"
                         "<text class=\"marktext\" x=\"%.2f\" y=\"%.2f\">%ld</text>\n",
                         x, y, m.number, x + 11.0, y - 8.0, m.number);
        }
        std::fprintf(out, "</g>\n</g>\n");
    }
    double y = layout.views[1].top + layout.views[1].height + 58.0;
    if (plot.thinned) {
        std::fprintf(
            out,
            "<text x=\"30\" y=\"%.0f\">Thinned for drawing: %d of %ld motions of the original and %d of %ld of "
            "the converted program are drawn; every motion was compared.</text>\n",
            y, plot.count[0], plot.seen[0], plot.count[1], plot.seen[1]);
        y += 16.0;
    }
    if (plot.markers_left_out > 0)
        std::fprintf(out, "<text x=\"30\" y=\"%.0f\">%ld more differences are not marked.</text>\n", y,
                     plot.markers_left_out);
    std::fprintf(out, "</svg>\n");
    bool ok = std::ferror(out) == 0;
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

}  // namespace ncabs::check
