// Writing the picture: the views laid out on one scale from the original's
// toolpath, each shape of both programs within its view's frame, the other
// program marked where it runs off, the differences marked with labels
// that never overlap, and the legend.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "check/report.h"
#include "check/svg_plot.h"
#include "files/file_names.h"

namespace ncabs::check {

using namespace machine;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The picture's layout, in pixels: the drawing area the views share, and
// the margins around and between them.
constexpr double kDrawWidth = 960.0;
constexpr double kDrawHeight = 800.0;
constexpr double kMarginLeft = 80.0;
constexpr double kMarginRight = 30.0;
constexpr double kHeader = 110.0;    // title and legend
constexpr double kViewGap = 70.0;    // a view's axis values and the next view's title
constexpr double kFooter = 90.0;     // the last view's axis values, two lines of notices
constexpr double kMinWidth = 760.0;  // room for the legend
constexpr double kPad = 0.06;        // of a span, around the drawing in each view

// Difference labels: their size in pixels, to keep them apart.
constexpr double kLabelHeight = 14.0;
constexpr double kDigitWidth = 8.0;
constexpr int kMostOffFrameMarks = 4;  // per view

// One view: frame axis horizontal drawn across, frame axis vertical drawn
// upwards, on the picture's one scale.
struct View {
    int horizontal = AxisX;
    int vertical = AxisY;
    const char* title = "";
    const char* id = "";
    double left = 0.0, top = 0.0;  // of the frame, in pixels
    double width = 0.0, height = 0.0;
    double scale = 1.0;  // pixels per unit
    double low_h = 0.0, high_h = 0.0;
    double low_v = 0.0, high_v = 0.0;
};

struct Layout {
    View views[3];  // top, side, and the view from the right where arcs are cut in G19
    int count = 2;
    double width = 0.0;
    double height = 0.0;
};

// The bounds the frame is drawn around: the original's toolpath, or the
// other program's where the original has none.
void frame_bounds(const Plot& plot, double low[3], double high[3], bool& any) {
    int program = plot.have_bounds[0] ? 0 : 1;
    any = plot.have_bounds[program];
    for (int i = 0; i < 3; ++i) {
        low[i] = any ? plot.low[program][i] : 0.0;
        high[i] = any ? plot.high[program][i] : 0.0;
    }
}

// The bounds of an axis with padding, never of zero span.
void padded(double floor_span, double& low, double& high) {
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
    double lo[3], hi[3];
    bool any = false;
    frame_bounds(plot, lo, hi, any);
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::fmax(largest, hi[i] - lo[i]);
    // A flat view still gets some height, and an empty picture a unit.
    double floor_span = largest > 0.0 ? largest * 0.08 : 1.0;
    for (int i = 0; i < 3; ++i) padded(floor_span, lo[i], hi[i]);
    Layout layout;
    layout.count = plot.yz_arcs ? 3 : 2;
    static const struct {
        int horizontal, vertical;
        const char* title;
        const char* id;
    } kViews[3] = {{AxisX, AxisY, "top view (X across, Y up)", "top-view"},
                   {AxisX, AxisZ, "side view (X across, Z up)", "side-view"},
                   {AxisY, AxisZ, "view from the right (Y across, Z up)", "right-view"}};
    // One scale: the widest view across the drawing's width, the views
    // stacked within its height.
    double across = 0.0, up = 0.0;
    for (int which = 0; which < layout.count; ++which) {
        across = std::fmax(across, hi[kViews[which].horizontal] - lo[kViews[which].horizontal]);
        up += hi[kViews[which].vertical] - lo[kViews[which].vertical];
    }
    double scale = std::fmin(kDrawWidth / across, kDrawHeight / up);
    double top = kHeader;
    double widest = 0.0;
    for (int which = 0; which < layout.count; ++which) {
        View& view = layout.views[which];
        view.horizontal = kViews[which].horizontal;
        view.vertical = kViews[which].vertical;
        view.title = kViews[which].title;
        view.id = kViews[which].id;
        view.scale = scale;
        view.low_h = lo[view.horizontal];
        view.high_h = hi[view.horizontal];
        view.low_v = lo[view.vertical];
        view.high_v = hi[view.vertical];
        view.left = kMarginLeft;
        view.top = top;
        view.width = (view.high_h - view.low_h) * scale;
        view.height = (view.high_v - view.low_v) * scale;
        widest = std::fmax(widest, view.width);
        top += view.height + kViewGap;
    }
    layout.width = std::fmax(kMarginLeft + widest + kMarginRight, kMinWidth);
    const View& last = layout.views[layout.count - 1];
    layout.height = last.top + last.height + kFooter;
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

// Whether an arc's plane is the view's: G17 in the top view, G18 in the
// side view, G19 in the view from the right.
bool arc_in_view(const View& view, Plane plane) {
    PlaneAxes axes = plane_axes(plane);
    return (view.horizontal == axes.first && view.vertical == axes.second) ||
           (view.horizontal == axes.second && view.vertical == axes.first);
}

// An arc in the view: as an SVG arc when it lies in the view's plane, else
// as points along it.
void arc_path(std::FILE* out, const View& view, const PlotSegment& s) {
    PlaneAxes axes = plane_axes(s.plane);
    ArcSweep arc = arc_sweep(s);
    double a0 = arc.start;
    double sweep = arc.sweep;
    double radius = arc.radius;
    point_to(out, view, s.from, 'M');
    if (arc_in_view(view, s.plane) && s.from[axes.across] == s.to[axes.across] && radius > 0.0) {
        double r = radius * view.scale;
        // The view's vertical axis points up and the picture's y down, so a
        // turn counter-clockwise in the view is SVG's negative sweep. G18
        // turns from Z to X, and the side view draws X across and Z up: its
        // counter-clockwise arcs turn clockwise in the view.
        bool first_across = view.horizontal == axes.first;
        bool counter_clockwise_in_view = (sweep > 0.0) == first_across;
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
        // The move to the hole, then the hole itself: a circle seen along
        // the drilling axis, its depth seen from the side.
        std::fprintf(out, "<path class=\"%s r\" d=\"", cls);
        point_to(out, view, s.from, 'M');
        point_to(out, view, s.to, ' ');
        std::fprintf(out, "\">");
        write_title(out, name, s.line);
        std::fprintf(out, "</path>\n");
        int across = plane_axes(s.plane).across;
        bool along = view.vertical != across && view.horizontal != across;
        if (along) {
            std::fprintf(out, "<circle class=\"%s\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\">", cls,
                         screen_x(view, s.to[view.horizontal]), screen_y(view, s.to[view.vertical]));
        } else if (view.vertical == across) {
            double x = screen_x(view, s.to[view.horizontal]);
            std::fprintf(out, "<path class=\"%s\" d=\"M%.2f %.2f L%.2f %.2f\">", cls, x, screen_y(view, s.r_level), x,
                         screen_y(view, s.bottom));
        } else {
            double y = screen_y(view, s.to[view.vertical]);
            std::fprintf(out, "<path class=\"%s\" d=\"M%.2f %.2f L%.2f %.2f\">", cls, screen_x(view, s.r_level), y,
                         screen_x(view, s.bottom), y);
        }
        write_title(out, name, s.line);
        std::fprintf(out, "%s\n", along ? "</circle>" : "</path>");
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

// --- Where the other program runs off the frame, and labels kept apart ------

// The texts a view writes beside its shapes, by the room they take.
struct Box {
    double x0, y0, x1, y1;
};

struct Placed {
    Box boxes[2 * kPlotMarkers + kMostOffFrameMarks];
    int count = 0;
};

bool overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool is_free(const Placed& placed, const Box& box) {
    for (int i = 0; i < placed.count; ++i)
        if (overlap(box, placed.boxes[i])) return false;
    return true;
}

void place(Placed& placed, const Box& box) {
    if (placed.count < 2 * kPlotMarkers + kMostOffFrameMarks) placed.boxes[placed.count++] = box;
}

struct OffFrame {
    double h = 0.0, v = 0.0;  // the point, in the view's units
    double distance = 0.0;    // beyond the frame
};

double beyond(const View& view, double h, double v) {
    double dh = h < view.low_h ? view.low_h - h : h > view.high_h ? h - view.high_h : 0.0;
    double dv = v < view.low_v ? view.low_v - v : v > view.high_v ? v - view.high_v : 0.0;
    return std::hypot(dh, dv);
}

// The points of the other program farthest beyond the frame, one for each
// run off it, the farthest first; returns how many.
int find_off_frame(const Plot& plot, const View& view, OffFrame found[kMostOffFrameMarks]) {
    int count = 0;
    OffFrame run;  // the farthest point of the run off the frame under way
    auto close_run = [&]() {
        if (run.distance <= 0.0) return;
        // Kept among the farthest.
        int at = count < kMostOffFrameMarks ? count++ : kMostOffFrameMarks - 1;
        if (at == kMostOffFrameMarks - 1 && count == kMostOffFrameMarks && found[at].distance >= run.distance) {
            run = OffFrame{};
            return;
        }
        found[at] = run;
        for (int i = at; i > 0 && found[i].distance > found[i - 1].distance; --i) {
            OffFrame t = found[i];
            found[i] = found[i - 1];
            found[i - 1] = t;
        }
        run = OffFrame{};
    };
    for (int i = 0; i < plot.count[1]; ++i) {
        const PlotSegment& s = plot.segments[1][i];
        double h = s.to[view.horizontal], v = s.to[view.vertical];
        double d = beyond(view, h, v);
        if (d <= 0.0) {
            close_run();
            continue;
        }
        if (d > run.distance) run = {h, v, d};
    }
    close_run();
    return count;
}

void write_off_frame(std::FILE* out, const View& view, const OffFrame& off, double unit, Placed& placed) {
    // At the frame's edge, towards the point.
    double h = std::fmin(std::fmax(off.h, view.low_h), view.high_h);
    double v = std::fmin(std::fmax(off.v, view.low_v), view.high_v);
    double x = screen_x(view, h), y = screen_y(view, v);
    double to_x = screen_x(view, off.h) - x, to_y = screen_y(view, off.v) - y;
    double length = std::hypot(to_x, to_y);
    double ux = length > 0.0 ? to_x / length : 0.0, uy = length > 0.0 ? to_y / length : -1.0;
    const char* unit_name = unit == 1.0 ? "mm" : "in";
    // An arrow pointing out of the frame, its tip on the edge.
    std::fprintf(out, "<path class=\"off\" d=\"M%.2f %.2f L%.2f %.2f L%.2f %.2f Z\"><title>", x, y,
                 x - 12.0 * ux - 6.0 * uy, y - 12.0 * uy + 6.0 * ux, x - 12.0 * ux + 6.0 * uy,
                 y - 12.0 * uy - 6.0 * ux);
    std::fprintf(out, "the other program runs %.3f %s beyond the frame here</title></path>\n", off.distance, unit_name);
    // Its distance, inside the frame, back from the arrow; moved along the
    // edge where another text stands.
    char text[64];
    int n = std::snprintf(text, sizeof text, "off by %.3f %s", off.distance, unit_name);
    double width = n * 6.6;
    double cx = x - (24.0 + width / 2.0) * ux, cy = y - 24.0 * uy;
    Box box{};
    for (int shift = 0; shift < 20; ++shift) {
        double along = (shift % 2 == 0 ? 1.0 : -1.0) * ((shift + 1) / 2) * (kLabelHeight + 2.0);
        // Along the edge: up and down a side edge, across a top or bottom one.
        double bx = std::fmin(std::fmax(cx - width / 2.0 + along * std::fabs(uy), view.left + 2.0),
                              view.left + view.width - width);
        double by = std::fmin(std::fmax(cy + 4.0 + along * std::fabs(ux), view.top + kLabelHeight),
                              view.top + view.height - 2.0);
        box = {bx, by - kLabelHeight + 3.0, bx + width, by + 3.0};
        if (is_free(placed, box)) break;
    }
    place(placed, box);
    std::fprintf(out, "<text class=\"offtext\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", box.x0, box.y1 - 3.0, text);
}

// Where a difference's mark stands in the view: on its point, or on the
// frame's edge where that point lies beyond it.
void mark_at(const View& view, const PlotMarker& m, double& x, double& y) {
    double h = std::fmin(std::fmax(static_cast<double>(m.at[view.horizontal]), view.low_h), view.high_h);
    double v = std::fmin(std::fmax(static_cast<double>(m.at[view.vertical]), view.low_v), view.high_v);
    x = screen_x(view, h);
    y = screen_y(view, v);
}

// The marks' circles, which no text may cover.
void place_marks(const Plot& plot, const View& view, Placed& placed) {
    for (int i = 0; i < plot.marker_count; ++i) {
        double x = 0.0, y = 0.0;
        mark_at(view, plot.markers[i], x, y);
        place(placed, {x - 9.0, y - 9.0, x + 9.0, y + 9.0});
    }
}

// The place of each difference's label: beside its mark, or, where that
// would cover a label placed before, the nearest free place around it,
// with a leader line back to the mark.
void write_marks(std::FILE* out, const Plot& plot, const View& view, Placed& placed) {
    for (int i = 0; i < plot.marker_count; ++i) {
        const PlotMarker& m = plot.markers[i];
        double x = 0.0, y = 0.0;
        mark_at(view, m, x, y);
        char number[24];
        int digits = std::snprintf(number, sizeof number, "%ld", m.number);
        double width = digits * kDigitWidth + 2.0;
        Box box{};
        bool moved = false;
        for (int ring = 0; ring < 40; ++ring) {
            bool free = false;
            for (int k = 0; k < (ring == 0 ? 1 : 8) && !free; ++k) {
                double angle = -kPi / 4.0 + k * kPi / 4.0;
                double r = ring * (kLabelHeight + 4.0);
                double lx = x + 11.0 + r * std::cos(angle), ly = y - 8.0 - r * std::sin(angle);
                box = {lx, ly - kLabelHeight + 3.0, lx + width, ly + 3.0};
                free = is_free(placed, box);
            }
            if (free) break;
            moved = true;
        }
        place(placed, box);
        std::fprintf(out,
                     "<circle class=\"mark\" cx=\"%.2f\" cy=\"%.2f\" r=\"9\"><title>difference %ld</title></circle>", x,
                     y, m.number);
        if (moved) {
            std::fprintf(out, "<path class=\"leader\" d=\"M%.2f %.2f L%.2f %.2f\"/>", x, y, box.x0,
                         (box.y0 + box.y1) / 2.0);
        }
        std::fprintf(out, "<text class=\"marktext\" x=\"%.2f\" y=\"%.2f\">%s</text>\n", box.x0, box.y1 - 3.0, number);
    }
}

const char* second_word(SecondProgram other) {
    switch (other) {
        case SecondProgram::Expanded:
            return "expanded";
        case SecondProgram::Flat:
            return "flat";
        case SecondProgram::Converted:
            break;
    }
    return "converted";
}

}  // namespace

bool write_plot(const Plot& plot, const char* path, const char* original_name, const char* other_name,
                SecondProgram other) {
    std::FILE* out = open_file_to_write(path);
    if (out == nullptr) return false;
    Layout layout = make_layout(plot);
    const char* word = second_word(other);
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                 "font-family=\"sans-serif\" font-size=\"13\">\n",
                 layout.width, layout.height, layout.width, layout.height);
    std::fprintf(out, "<title>ncabs-check: ");
    write_escaped(out, original_name);
    std::fprintf(out, " and ");
    write_escaped(out, other_name);
    std::fprintf(out, "</title>\n");
    std::fprintf(out,
                 "<style>.o{stroke:#1f5fa8;stroke-width:3;fill:none;stroke-linecap:round}"
                 ".c{stroke:#f28e1c;stroke-width:1.2;fill:none}.r{stroke-dasharray:6 4}"
                 ".frame{stroke:#999;fill:none}.tick{stroke:#999}.zero{stroke:#6a6;stroke-width:1}"
                 ".value{fill:#555;font-size:11px}.axis{fill:#333;font-weight:bold}"
                 ".mark{stroke:#d00;stroke-width:2;fill:none}.marktext{fill:#d00;font-weight:bold}"
                 ".leader{stroke:#d00;stroke-width:1}.off{fill:#f28e1c;stroke:#a55a00}"
                 ".offtext{fill:#a55a00;font-size:12px}</style>\n");
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(out, "<text x=\"30\" y=\"28\" font-size=\"16\">");
    write_escaped(out, original_name);
    std::fprintf(out, " (original) and ");
    write_escaped(out, other_name);
    std::fprintf(out, " (%s)</text>\n", word);
    // The legend.
    std::fprintf(out,
                 "<g id=\"legend\"><path class=\"o\" d=\"M30 52 h30\"/><text x=\"66\" y=\"56\">original</text>"
                 "<path class=\"c\" d=\"M150 52 h30\"/><text x=\"186\" y=\"56\">%s</text>"
                 "<path class=\"o r\" d=\"M280 52 h30\"/><text x=\"316\" y=\"56\">rapid (dashed)</text>"
                 "<path class=\"o\" d=\"M430 52 h30\"/><text x=\"466\" y=\"56\">feed (solid)</text>"
                 "<circle class=\"mark\" cx=\"30\" cy=\"76\" r=\"7\"/><text x=\"44\" y=\"80\">difference, numbered "
                 "as in the report</text><path class=\"zero\" d=\"M330 76 h30\"/><text x=\"366\" y=\"80\">X0, Y0, "
                 "Z0</text><path class=\"off\" d=\"M460 70 l12 6 l-12 6 Z\"/><text x=\"478\" y=\"80\">%s path "
                 "beyond the frame</text></g>\n",
                 word, word);

    for (int which = 0; which < layout.count; ++which) {
        const View& view = layout.views[which];
        // Everything of a view stays within its frame.
        std::fprintf(
            out, "<clipPath id=\"panel%d\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/></clipPath>\n",
            which, view.left, view.top, view.width, view.height);
        std::fprintf(out, "<g id=\"%s\">\n", view.id);
        std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", view.left + 40.0, view.top - 8.0, view.title);
        write_axes(out, view, plot.unit);
        std::fprintf(out, "<g clip-path=\"url(#panel%d)\">\n", which);
        for (int program = 0; program < 2; ++program) {
            const char* name = program == 0 ? original_name : other_name;
            for (int i = 0; i < plot.count[program]; ++i)
                write_segment(out, view, plot.segments[program][i], program, name);
        }
        std::fprintf(out, "</g>\n");
        Placed placed;
        place_marks(plot, view, placed);
        OffFrame off[kMostOffFrameMarks];
        int offs = find_off_frame(plot, view, off);
        for (int i = 0; i < offs; ++i) write_off_frame(out, view, off[i], plot.unit, placed);
        write_marks(out, plot, view, placed);
        std::fprintf(out, "</g>\n");
    }
    const View& last = layout.views[layout.count - 1];
    double y = last.top + last.height + 58.0;
    if (plot.thinned) {
        char drawn[2][32], seen[2][32];
        for (int program = 0; program < 2; ++program) {
            with_thousands(plot.count[program], drawn[program], sizeof drawn[program]);
            with_thousands(plot.seen[program], seen[program], sizeof seen[program]);
        }
        std::fprintf(out,
                     "<text x=\"30\" y=\"%.0f\">Thinned for drawing: %s of %s motions of the original and %s of %s of "
                     "the %s program are drawn; every motion was compared.</text>\n",
                     y, drawn[0], seen[0], drawn[1], seen[1], word);
        y += 16.0;
    }
    if (plot.markers_left_out > 0) {
        char left_out[32];
        with_thousands(plot.markers_left_out, left_out, sizeof left_out);
        std::fprintf(out, "<text x=\"30\" y=\"%.0f\">%s more differences are not marked.</text>\n", y, left_out);
    }
    std::fprintf(out, "</svg>\n");
    bool ok = std::ferror(out) == 0;
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

}  // namespace ncabs::check
