#include "check/report.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "check/cause_texts.h"

namespace ncabs::check {

using namespace machine;

namespace {

// A line of the report, built before it is written so that the second run
// can tell whether the first already wrote it.
struct Line {
    char text[2048];
    std::size_t length = 0;
};

void add(Line& line, const char* format, ...) {
    if (line.length >= sizeof line.text) return;
    std::va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line.text + line.length, sizeof line.text - line.length, format, args);
    va_end(args);
    if (n > 0) line.length += static_cast<std::size_t>(n);
    if (line.length >= sizeof line.text) line.length = sizeof line.text - 1;
}

// A value with the decimals given, never "-0.000": what rounds to 0 has
// no sign.
double unsigned_zero(double value, int decimals) {
    double scale = decimals == 3 ? 1000.0 : 10000.0;
    return std::nearbyint(value * scale) == 0.0 ? 0.0 : value;
}

void add_length(Line& line, double millimetres, const Motion& m) {
    bool mm = m.unit == 1.0;
    add(line, mm ? "%.3f" : "%.4f", unsigned_zero(millimetres / m.unit, mm ? 3 : 4));
}

std::uint64_t hash_of(const Line& line) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (std::size_t i = 0; i < line.length; ++i) {
        h ^= static_cast<unsigned char>(line.text[i]);
        h *= 1099511628211ull;
    }
    return h;
}

const char* arc_name(const Motion& m) {
    if (m.full_circle) return m.clockwise ? "a full clockwise arc" : "a full counter-clockwise arc";
    return m.clockwise ? "a clockwise arc" : "a counter-clockwise arc";
}

// The measures that differ between two motions of the same kind, in the
// first set of machine data that shows a difference.
void add_shifted_values(Line& line, const Report& r, const Finding& f) {
    const Motion& a = f.original;
    // The values of the first set of machine data that shows a difference
    // beyond the tolerance: those are what the finding is about.
    const double shown = r.tolerance;
    int set = 0;
    bool any0 = false;
    for (int i = 0; i < kAxes + 5; ++i) any0 = any0 || std::fabs(f.shift[0][i]) > shown;
    if (!any0) set = 1;
    double ma[kMeasures];
    motion_measures(a, set, ma);
    const double* origin = a.origin[set].v;
    const double* shift = f.shift[set];
    bool end_moved = false;
    for (int i = 0; i < kAxes; ++i) end_moved = end_moved || std::fabs(shift[i]) > shown;
    const char* what = a.kind == MotionKind::Hole ? "hole" : "position";
    if (a.kind == MotionKind::Arc && !end_moved) what = "arc centre";
    add(line, "%s differs:", what);
    bool first = true;
    auto item = [&](const char* label, double va, double vb, double d, bool rotary) {
        add(line, "%s %s ", first ? "" : ";", label);
        if (rotary) {
            add(line, "%.3f in the original, %.3f", unsigned_zero(va, 3), unsigned_zero(vb, 3));
        } else {
            add_length(line, va, a);
            add(line, " in the original, ");
            add_length(line, vb, a);
        }
        if (first) add(line, " in %s:%ld", r.converted_name, f.other.line);
        add(line, " (by ");
        if (rotary) {
            add(line, "%.3f", std::fabs(d));
        } else {
            add_length(line, std::fabs(d), a);
        }
        add(line, ")");
        first = false;
    };
    char label[24];
    for (int i = 0; i < kAxes; ++i) {
        if (std::fabs(shift[i]) <= shown) continue;
        bool level = a.kind == MotionKind::Hole && i == plane_axes(a.plane).across;
        std::snprintf(label, sizeof label, "%s%c", level ? "return level " : "", kAxisLetters[i]);
        item(label, ma[i] - origin[i], ma[i] + shift[i] - origin[i], shift[i], is_rotary(i));
    }
    if (a.kind == MotionKind::Arc && !end_moved) {
        PlaneAxes axes = plane_axes(a.plane);
        for (int k = 0; k < 2; ++k) {
            double d = shift[kCentreMeasure + k];
            if (std::fabs(d) <= 2.0 * shown) continue;
            int axis = k == 0 ? axes.first : axes.second;
            std::snprintf(label, sizeof label, "centre %c", kAxisLetters[axis]);
            double va = ma[kCentreMeasure + k] - origin[axis];
            item(label, va, va + d, d, false);
        }
    }
    if (a.kind == MotionKind::Hole) {
        int across = plane_axes(a.plane).across;
        char levels[2][16];
        std::snprintf(levels[0], sizeof levels[0], "R level %c", kAxisLetters[across]);
        std::snprintf(levels[1], sizeof levels[1], "bottom %c", kAxisLetters[across]);
        const char* labels[3] = {levels[0], levels[1], "peck Q"};
        for (int k = 0; k < 3; ++k) {
            int i = kRLevelMeasure + k;
            if (std::fabs(shift[i]) <= shown) continue;
            double base = k < 2 ? origin[across] : 0.0;
            item(labels[k], ma[i] - base, ma[i] + shift[i] - base, shift[i], false);
        }
    }
    if (f.depends_on_data) {
        add(line,
            ", with sample machine data: it depends on the work offsets, reference points or machine origin, which "
            "neither program holds");
    }
}

void add_difference(Line& line, const Report& r, const Finding& f) {
    const Motion& a = f.original;
    const Motion& b = f.other;
    if (a.kind != b.kind) {
        add(line, "move differs: %s in the original, %s in %s:%ld", motion_kind_text(a.kind), motion_kind_text(b.kind),
            r.converted_name, b.line);
    } else if (a.kind == MotionKind::Arc &&
               (a.clockwise != b.clockwise || a.plane != b.plane || a.full_circle != b.full_circle)) {
        add(line, "arc differs: %s in G%d in the original, %s in G%d in %s:%ld", arc_name(a), plane_number(a.plane),
            arc_name(b), plane_number(b.plane), r.converted_name, b.line);
    } else if (a.kind == MotionKind::Arc && a.extra_turns != b.extra_turns) {
        add(line, "arc differs: %ld full turn%s before its end in the original, %ld in %s:%ld", a.extra_turns,
            a.extra_turns == 1 ? "" : "s", b.extra_turns, r.converted_name, b.line);
    } else if (a.kind == MotionKind::Hole && a.cycle != b.cycle) {
        add(line, "hole differs: G%d in the original, G%d in %s:%ld", g_number(a.cycle), g_number(b.cycle),
            r.converted_name, b.line);
    } else if (a.kind == MotionKind::Dwell) {
        add(line, "dwell differs: %.3f s in the original, %.3f s in %s:%ld", a.seconds, b.seconds, r.converted_name,
            b.line);
    } else {
        add_shifted_values(line, r, f);
    }
}

void add_finding(Line& line, const Report& r, const Finding& f) {
    char count[32];
    with_thousands(f.count, count, sizeof count);
    switch (f.kind) {
        case FindingKind::Differs:
            add(line, "%s:%ld: ", r.original_name, f.line);
            add_difference(line, r, f);
            break;
        case FindingKind::Missing:
            add(line, "%s:%ld: motion missing: %s of the original has no counterpart in %s (whose line %ld comes next)",
                r.original_name, f.line, motion_kind_text(f.original.kind), r.converted_name, f.other.line);
            break;
        case FindingKind::Extra:
            add(line, "%s:%ld: extra motion: %s:%ld makes %s that the original does not make", r.original_name, f.line,
                r.converted_name, f.other.line, motion_kind_text(f.other.kind));
            break;
        case FindingKind::OtherStops: {
            char stop[2 * kStopDetailLength + 128];
            stop_text(f.stop, f.stop_detail, stop, sizeof stop);
            add(line, "%s:%ld: the converted program stops at %s:%ld: %s", r.original_name, f.line, r.converted_name,
                f.stop_line, stop);
            if (f.count > 0) add(line, "; the original goes on with %s more motion%s", count, f.count == 1 ? "" : "s");
            break;
        }
        case FindingKind::OriginalGoesOn:
            add(line, "%s:%ld: the converted program has ended; the original goes on with %s more motion%s",
                r.original_name, f.line, count, f.count == 1 ? "" : "s");
            break;
        case FindingKind::OtherGoesOn:
            add(line, "%s:%ld: the original has ended; %s:%ld goes on with %s more motion%s", r.original_name, f.line,
                r.converted_name, f.other.line, count, f.count == 1 ? "" : "s");
            break;
    }
}

}  // namespace

void with_thousands(long long value, char* out, std::size_t capacity) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%lld", value < 0 ? 0 : value);
    std::size_t k = 0;
    for (int i = 0; i < n && k + 2 < capacity; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out[k++] = ',';
        out[k++] = digits[i];
    }
    out[k] = '\0';
}

void write_length(std::FILE* out, double millimetres, double unit) {
    bool mm = unit == 1.0;
    std::fprintf(out, mm ? "%.3f" : "%.4f", unsigned_zero(millimetres / unit, mm ? 3 : 4));
}

void report_finding(void* context, const Finding& f) {
    Report& r = *static_cast<Report*>(context);
    Line line;
    add_finding(line, r, f);
    std::uint64_t hash = hash_of(line);
    if (r.second_run) {
        for (int i = 0; i < r.written_count; ++i) {
            if (r.written[i] != hash) continue;
            r.last_was_new = false;
            return;
        }
    } else if (r.written_count < kListedFindings) {
        r.written[r.written_count++] = hash;
    }
    r.last_was_new = true;
    ++r.findings;
    if (r.first_line == 0) r.first_line = f.line;
    if (r.findings > kListedFindings) {
        if (r.findings == kListedFindings + 1)
            std::fprintf(r.out, "%s: more than 1,000 differences; the rest are counted, not listed\n", r.original_name);
        return;
    }
    std::fprintf(r.out, "%s%s\n", line.text, r.setting);
    for (int i = 0; i < f.cause_count; ++i) {
        const CauseEvent& cause = f.causes[i];
        std::fprintf(r.out, "%s:%ld: note: %s %s\n", r.original_name, cause.line, cause.text,
                     cause_advice(cause.cause));
    }
}

void report_cause(void* context, const CauseEvent& cause) {
    // A cause is written only beside a difference it explains; this one
    // also words the stop where ncabs stops.
    Report& r = *static_cast<Report*>(context);
    if (cause.cause == Cause::PositionBeforeModeLine && r.first_move_before_mode_line == 0)
        r.first_move_before_mode_line = cause.line;
}

}  // namespace ncabs::check
