#include "check/svg_plot.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "files/file_names.h"

namespace ncabs::check {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The picture's layout, in pixels.
constexpr double kWidth = 1040.0;
constexpr double kHeight = 640.0;
constexpr double kPanel = 470.0;
constexpr double kPanelTop = 90.0;
constexpr double kPanelLeft[2] = {30.0, 540.0};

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
        segment.from[0] = segments[i - 1].from[0];
        segment.from[1] = segments[i - 1].from[1];
        segment.from[2] = segments[i - 1].from[2];
        segment.thinned_out = true;
        segments[kept++] = segment;
    }
    plot.count[program] = kept;
    plot.stride[program] *= 2;
    plot.thinned = true;
}

}  // namespace

void plot_motion(void* context, int program, const Motion& motion) {
    Plot& plot = *static_cast<Plot*>(context);
    if (motion.kind == MotionKind::End) return;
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
    if (!plot.started[program]) {
        for (int i = 0; i < 3; ++i) plot.last[program][i] = to[i];
        plot.started[program] = true;
    }
    bool keep = ++plot.seen[program] % plot.stride[program] == 0;
    if (keep) {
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
            int first = motion.plane == 18 ? AxisZ : motion.plane == 19 ? AxisY : AxisX;
            int second = motion.plane == 18 ? AxisX : motion.plane == 19 ? AxisZ : AxisY;
            segment.plane = motion.plane;
            segment.clockwise = motion.clockwise;
            segment.full_circle = motion.full_circle;
            segment.centre[0] = static_cast<float>((motion.centre[0][0] - plot.frame_origin.v[first]) / plot.unit);
            segment.centre[1] = static_cast<float>((motion.centre[0][1] - plot.frame_origin.v[second]) / plot.unit);
        }
        if (motion.kind == MotionKind::Hole) {
            segment.r_level = static_cast<float>((motion.r_level[0] - plot.frame_origin.v[AxisZ]) / plot.unit);
            segment.bottom = static_cast<float>((motion.bottom[0] - plot.frame_origin.v[AxisZ]) / plot.unit);
        }
        for (int i = 0; i < 3; ++i) plot.last[program][i] = to[i];
    }
}

void plot_finding(void* context, long number, const Motion& original, const Motion& converted) {
    Plot& plot = *static_cast<Plot*>(context);
    if (plot.marker_count == kPlotMarkers) {
        ++plot.markers_left_out;
        return;
    }
    const Motion& shown = original.line != 0 ? original : converted;
    if (!plot.have_frame) return;
    PlotMarker& marker = plot.markers[plot.marker_count++];
    marker.number = number;
    to_frame(plot, shown.end[0], marker.at);
}

namespace {

struct View {
    int horizontal = 0;  // frame axis drawn across
    int vertical = 1;    // frame axis drawn upwards
    double left = 0.0, top = 0.0;
    double scale = 1.0;
    double low_h = 0.0, low_v = 0.0;
    double pad_h = 0.0, pad_v = 0.0;
};

View make_view(const Plot& plot, int which) {
    View view;
    view.horizontal = 0;
    view.vertical = which == 0 ? 1 : 2;
    view.left = kPanelLeft[which];
    view.top = kPanelTop;
    double span_h = plot.high[view.horizontal] - plot.low[view.horizontal];
    double span_v = plot.high[view.vertical] - plot.low[view.vertical];
    double span = span_h > span_v ? span_h : span_v;
    if (!(span > 0.0)) span = 1.0;
    view.scale = (kPanel * 0.9) / span;
    view.low_h = plot.low[view.horizontal];
    view.low_v = plot.low[view.vertical];
    view.pad_h = (kPanel - span_h * view.scale) / 2.0;
    view.pad_v = (kPanel - span_v * view.scale) / 2.0;
    return view;
}

double screen_x(const View& view, double h) {
    return view.left + view.pad_h + (h - view.low_h) * view.scale;
}
double screen_y(const View& view, double v) {
    return view.top + kPanel - view.pad_v - (v - view.low_v) * view.scale;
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
    int first = s.plane == 18 ? AxisZ : s.plane == 19 ? AxisY : AxisX;
    int second = s.plane == 18 ? AxisX : s.plane == 19 ? AxisZ : AxisY;
    int across = 3 - first - second;
    double a0 = std::atan2(s.from[second] - s.centre[1], s.from[first] - s.centre[0]);
    double a1 = std::atan2(s.to[second] - s.centre[1], s.to[first] - s.centre[0]);
    double sweep = a1 - a0;
    if (s.clockwise) {
        if (sweep >= 0.0) sweep -= 2.0 * kPi;
    } else if (sweep <= 0.0) {
        sweep += 2.0 * kPi;
    }
    if (s.full_circle) sweep = s.clockwise ? -2.0 * kPi : 2.0 * kPi;
    double radius = std::hypot(s.from[first] - s.centre[0], s.from[second] - s.centre[1]);
    bool in_view = (s.plane == 17 && view.vertical == 1) || (s.plane == 18 && view.vertical == 2);
    point_to(out, view, s.from, 'M');
    if (in_view && s.from[across] == s.to[across] && radius > 0.0) {
        double r = radius * view.scale;
        int flag = (sweep > 0.0) == (s.plane == 17) ? 1 : 0;
        if (s.full_circle) {
            float half[3] = {s.from[0], s.from[1], s.from[2]};
            half[first] = static_cast<float>(2.0 * s.centre[0] - s.from[first]);
            half[second] = static_cast<float>(2.0 * s.centre[1] - s.from[second]);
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
        p[first] = static_cast<float>(s.centre[0] + radius * std::cos(angle));
        p[second] = static_cast<float>(s.centre[1] + radius * std::sin(angle));
        p[across] = static_cast<float>(s.from[across] + (s.to[across] - s.from[across]) * t);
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
        if (view.vertical == 1) {
            std::fprintf(out, "<circle class=\"%s\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\">", cls, screen_x(view, s.to[0]),
                         screen_y(view, s.to[1]));
        } else {
            std::fprintf(out, "<path class=\"%s\" d=\"M%.2f %.2f L%.2f %.2f\">", cls, screen_x(view, s.to[0]),
                         screen_y(view, s.r_level), screen_x(view, s.to[0]), screen_y(view, s.bottom));
        }
        write_title(out, name, s.line);
        std::fprintf(out, "%s\n", view.vertical == 1 ? "</circle>" : "</path>");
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

// A scale bar of a round length, about a fifth of the panel.
void write_scale(std::FILE* out, const View& view, double unit) {
    double target = kPanel / 5.0 / view.scale;
    double length = std::pow(10.0, std::floor(std::log10(target)));
    if (length * 5.0 <= target) {
        length *= 5.0;
    } else if (length * 2.0 <= target) {
        length *= 2.0;
    }
    double x = view.left + 10.0, y = view.top + kPanel + 22.0;
    std::fprintf(out, "<path class=\"scale\" d=\"M%.2f %.2f h%.2f M%.2f %.2f v-6 M%.2f %.2f v-6\"/>\n", x, y,
                 length * view.scale, x, y, x + length * view.scale, y);
    std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\">%g %s</text>\n", x + length * view.scale + 8.0, y + 4.0, length,
                 unit == 1.0 ? "mm" : "in");
}

}  // namespace

bool write_plot(const Plot& plot, const char* path, const char* original_name, const char* converted_name) {
    std::FILE* out = open_file_to_write(path);
    if (out == nullptr) return false;
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                 "font-family=\"sans-serif\" font-size=\"13\">\n",
                 kWidth, kHeight, kWidth, kHeight);
    std::fprintf(out, "<title>ncabs-check: ");
    write_escaped(out, original_name);
    std::fprintf(out, " and ");
    write_escaped(out, converted_name);
    std::fprintf(out, "</title>\n");
    std::fprintf(out,
                 "<style>.o{stroke:#1f5fa8;stroke-width:3;fill:none;stroke-linecap:round}"
                 ".c{stroke:#f28e1c;stroke-width:1.2;fill:none}.r{stroke-dasharray:6 4}"
                 ".frame{stroke:#999;fill:none}.scale{stroke:#000;stroke-width:1.5;fill:none}"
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
                 "<circle class=\"mark\" cx=\"590\" cy=\"52\" r=\"7\"/><text x=\"604\" y=\"56\">difference, numbered "
                 "as in the report</text>\n");

    for (int which = 0; which < 2; ++which) {
        View view = make_view(plot, which);
        // Everything of a view stays within its panel.
        std::fprintf(
            out, "<clipPath id=\"panel%d\"><rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\"/></clipPath>\n",
            which, view.left, view.top, kPanel, kPanel);
        std::fprintf(out, "<g id=\"%s\">\n", which == 0 ? "top-view" : "side-view");
        std::fprintf(out, "<rect class=\"frame\" x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\"/>\n", view.left,
                     view.top, kPanel, kPanel);
        std::fprintf(out, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", view.left, view.top - 8.0,
                     which == 0 ? "top view (X across, Y up)" : "side view (X across, Z up)");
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
        std::fprintf(out, "</g>\n");
        write_scale(out, view, plot.unit);
        std::fprintf(out, "</g>\n");
    }
    double y = kPanelTop + kPanel + 50.0;
    if (plot.thinned) {
        std::fprintf(
            out,
            "<text x=\"30\" y=\"%.0f\">Thinned for drawing: %d of %ld motions of the original and %d of %ld of "
            "the converted program are drawn; every motion was compared.</text>\n",
            y, plot.count[0], plot.seen[0], plot.count[1], plot.seen[1]);
        y += 18.0;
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
