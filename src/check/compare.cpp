#include "check/compare.h"

#include <cmath>
#include <cstring>

namespace ncabs::check {

extern const char* const kNeedsStart;

namespace {

// How far ahead the comparison looks for a motion that one program makes
// and the other does not.
constexpr int kLookahead = 8;
constexpr int kBuffered = kLookahead + 2;
constexpr long kListedFindings = 1000;
constexpr double kDwellTolerance = 0.0005;  // seconds

// The motions of one program not yet compared.
struct Stream {
    Simulator* sim = nullptr;
    int program = 0;  // 0 the original, 1 the converted
    Motion ring[kBuffered];
    int head = 0;
    int size = 0;
    bool exhausted = false;
    long given = 0;  // motions pulled
};

const Motion& at(const Stream& s, int i) {
    return s.ring[(s.head + i) % kBuffered];
}

void pop(Stream& s, int n) {
    s.head = (s.head + n) % kBuffered;
    s.size -= n;
}

struct Comparer {
    CompareSetup setup;
    CompareResult result;
    Stream original;
    Stream converted;
    // The finding now open: the differences it stands for.
    bool open = false;
    double open_shift[kDataSets][kAxes + 6] = {};
    bool open_kinds_agree = false;
    const CauseEvent* open_cause = nullptr;  // its likely cause, when one was noted
    long open_cause_sequence = -1;
};

const char* kind_name(MotionKind kind) {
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
        case MotionKind::End:
            return "the end of the program";
    }
    return "";
}

// What a motion is, in numbers: end point, then the arc centre, the hole
// levels, the dwell time. Two motions are the same when these agree.
int measures(const Motion& m, int set, double out[kAxes + 6]) {
    int n = 0;
    for (int a = 0; a < kAxes; ++a) out[n++] = m.end[set].v[a];
    out[n++] = m.kind == MotionKind::Arc ? m.centre[set][0] : 0.0;
    out[n++] = m.kind == MotionKind::Arc ? m.centre[set][1] : 0.0;
    out[n++] = m.kind == MotionKind::Hole ? m.r_level[set] : 0.0;
    out[n++] = m.kind == MotionKind::Hole ? m.bottom[set] : 0.0;
    out[n++] = m.kind == MotionKind::Hole ? m.peck : 0.0;
    out[n++] = m.seconds;
    return n;
}

constexpr int kCentreFirst = kAxes;
constexpr int kSecondsIndex = kAxes + 5;

// The tolerance of measure i: positions to the tolerance, arc centres
// (start plus offsets, both rounded) to twice it, times to half a
// millisecond.
double tolerance_of(int i, double tolerance) {
    if (i == kSecondsIndex) return kDwellTolerance;
    if (i == kCentreFirst || i == kCentreFirst + 1) return 2.0 * tolerance;
    return tolerance;
}

// Whether two motions are the same, and the shift of every measure.
bool same_motion(const Motion& a, const Motion& b, double tolerance, double shift[kDataSets][kAxes + 6],
                 double* largest = nullptr) {
    bool same = a.kind == b.kind;
    if (a.kind == MotionKind::Arc && b.kind == MotionKind::Arc)
        same = same && a.plane == b.plane && a.clockwise == b.clockwise && a.full_circle == b.full_circle;
    if (a.kind == MotionKind::Hole && b.kind == MotionKind::Hole) same = same && a.cycle == b.cycle;
    // A centre found from R and two rounded end points may move further
    // than the points did; the same R, direction and end points make the
    // same arc.
    bool radius_arcs = a.kind == MotionKind::Arc && b.kind == MotionKind::Arc && a.by_radius && b.by_radius &&
                       std::fabs(a.radius - b.radius) <= tolerance;
    double tol = tolerance * a.unit;
    for (int set = 0; set < kDataSets; ++set) {
        double ma[kAxes + 6], mb[kAxes + 6];
        int n = measures(a, set, ma);
        measures(b, set, mb);
        for (int i = 0; i < n; ++i) {
            double d = mb[i] - ma[i];
            shift[set][i] = d;
            if (a.kind == MotionKind::End) continue;  // where an end leaves the tool was compared before it
            if (radius_arcs && (i == kCentreFirst || i == kCentreFirst + 1)) continue;
            double limit = i == kSecondsIndex ? kDwellTolerance : tolerance_of(i, tol);
            if (!(std::fabs(d) <= limit)) same = false;
            if (largest != nullptr && i < kAxes && std::fabs(d) / a.unit > *largest) *largest = std::fabs(d) / a.unit;
        }
    }
    return same;
}

// Pulls motions into the stream's buffer until it holds what the
// comparison looks at, and prints the reading notes the program met.
void fill(Comparer& c, Stream& s) {
    while (!s.exhausted && s.size < kBuffered) {
        Motion& motion = s.ring[(s.head + s.size) % kBuffered];
        if (!next_motion(*s.sim, motion)) {
            s.exhausted = true;
            break;
        }
        ++s.size;
        ++s.given;
        if (c.setup.observer.motion != nullptr) c.setup.observer.motion(c.setup.observer.context, s.program, motion);
    }
    if (s.program != 0 || s.sim->new_notes == 0) return;
    static const char* const kNotes[5] = {
        "lower-case letters are read as words, as lenient controls read them; ncabs copied them unchanged",
        "a blank between a letter and its number is read through, as lenient controls do; ncabs read the letter as 0",
        "a number with \"+\" is read, as lenient controls read it; ncabs read the letter as 0",
        "the words after \";\" are a comment to the control; ncabs converted them",
        "blocks that begin with \"/\" are read as with the block delete switch off"};
    for (int kind = 0; kind < 5; ++kind) {
        if ((s.sim->new_notes & (1u << kind)) == 0) continue;
        std::fprintf(c.setup.out, "%s:%ld: note: %s\n", c.setup.original_name, s.sim->note_line[kind], kNotes[kind]);
    }
    s.sim->new_notes = 0;
}

const char* number_format(const Motion& m) {
    return m.unit == 1.0 ? "%.3f" : "%.4f";
}

void print_value(std::FILE* out, const Motion& m, double value) {
    std::fprintf(out, number_format(m), value);
}

bool depends_on_data(const double shift[kDataSets][kAxes + 6], double tolerance) {
    for (int i = 0; i < kAxes + 6; ++i)
        if (std::fabs(shift[0][i] - shift[1][i]) > tolerance) return true;
    return false;
}

void print_note(Comparer& c, const Motion& shown, bool data) {
    const CauseEvent* cause = likely_cause(c.original.sim->causes, shown.causes, data);
    if (cause == nullptr) return;
    char text[512];
    explain_cause(*cause, text, sizeof text);
    std::fprintf(c.setup.out, "%s:%ld: note: %s\n", c.setup.original_name, cause->line, text);
}

// The message of a difference between two motions of the same kind.
void print_difference(Comparer& c, const Motion& a, const Motion& b, const double shift[kDataSets][kAxes + 6],
                      double tol) {
    std::FILE* out = c.setup.out;
    const char* conv = c.setup.converted_name;
    int set = 0;
    double ma[kAxes + 6];
    measures(a, 0, ma);
    bool any0 = false;
    for (int i = 0; i < kAxes + 6; ++i) any0 = any0 || std::fabs(shift[0][i]) > tolerance_of(i, tol);
    if (!any0) set = 1;
    measures(a, set, ma);
    const double* origin = a.origin[set].v;

    if (a.kind != b.kind) {
        std::fprintf(out, "move differs: %s in the original, %s in %s:%ld\n", kind_name(a.kind), kind_name(b.kind),
                     conv, b.line);
        return;
    }
    if (a.kind == MotionKind::Arc &&
        (a.clockwise != b.clockwise || a.plane != b.plane || a.full_circle != b.full_circle)) {
        std::fprintf(out, "arc differs: %s %s in G%d in the original, %s %s in G%d in %s:%ld\n",
                     a.full_circle ? "a full" : "a", a.clockwise ? "clockwise arc" : "counter-clockwise arc", a.plane,
                     b.full_circle ? "a full" : "a", b.clockwise ? "clockwise arc" : "counter-clockwise arc", b.plane,
                     conv, b.line);
        return;
    }
    if (a.kind == MotionKind::Hole && a.cycle != b.cycle) {
        std::fprintf(out, "hole differs: G%d in the original, G%d in %s:%ld\n", a.cycle / 10, b.cycle / 10, conv,
                     b.line);
        return;
    }
    if (a.kind == MotionKind::Dwell) {
        std::fprintf(out, "dwell differs: %.3f s in the original, %.3f s in %s:%ld\n", a.seconds, b.seconds, conv,
                     b.line);
        return;
    }
    const char* what = a.kind == MotionKind::Hole ? "hole" : "position";
    bool end_moved = false;
    for (int i = 0; i < kAxes; ++i) end_moved = end_moved || std::fabs(shift[set][i]) > tol;
    if (a.kind == MotionKind::Arc && !end_moved) what = "arc centre";
    std::fprintf(out, "%s differs:", what);
    bool first = true;
    auto item = [&](const char* label, double va, double vb, double d) {
        std::fprintf(out, "%s %s ", first ? "" : ";", label);
        print_value(out, a, va / a.unit);
        std::fprintf(out, " in the original, ");
        print_value(out, a, vb / a.unit);
        std::fprintf(out, first ? " in %s:%ld (by " : " (by ", conv, b.line);
        print_value(out, a, std::fabs(d) / a.unit);
        std::fprintf(out, ")");
        first = false;
    };
    char label[24];
    for (int i = 0; i < kAxes; ++i) {
        if (std::fabs(shift[set][i]) <= tol) continue;
        bool rotary = i >= 3;
        std::snprintf(label, sizeof label, "%s%c", a.kind == MotionKind::Hole && i == AxisZ ? "return level " : "",
                      kAxisLetters[i]);
        double scale = rotary ? a.unit : 1.0;  // degrees are printed as they are
        item(label, (ma[i] - origin[i]) * scale, (ma[i] + shift[set][i] - origin[i]) * scale, shift[set][i] * scale);
    }
    if (a.kind == MotionKind::Arc && end_moved == false) {
        int first_axis = a.plane == 18 ? AxisZ : a.plane == 19 ? AxisY : AxisX;
        int second_axis = a.plane == 18 ? AxisX : a.plane == 19 ? AxisZ : AxisY;
        for (int k = 0; k < 2; ++k) {
            if (std::fabs(shift[set][kCentreFirst + k]) <= 2 * tol) continue;
            int axis = k == 0 ? first_axis : second_axis;
            std::snprintf(label, sizeof label, "centre %c", kAxisLetters[axis]);
            item(label, ma[kCentreFirst + k] - origin[axis],
                 ma[kCentreFirst + k] + shift[set][kCentreFirst + k] - origin[axis], shift[set][kCentreFirst + k]);
        }
    }
    if (a.kind == MotionKind::Hole) {
        const char* labels[3] = {"R level Z", "bottom Z", "peck Q"};
        for (int k = 0; k < 3; ++k) {
            int i = kCentreFirst + 2 + k;
            if (std::fabs(shift[set][i]) <= tol) continue;
            double base = k < 2 ? origin[AxisZ] : 0.0;
            item(labels[k], ma[i] - base, ma[i] + shift[set][i] - base, shift[set][i]);
        }
    }
    if (depends_on_data(shift, tol)) {
        std::fprintf(out,
                     ", with sample machine data: it depends on the work offsets, reference points or machine "
                     "origin, which neither program holds");
    }
    std::fprintf(out, "\n");
}

void open_finding(Comparer& c, const Motion& a, const Motion& b, const double shift[kDataSets][kAxes + 6]) {
    c.open = true;
    std::memcpy(c.open_shift, shift, sizeof c.open_shift);
    c.open_kinds_agree = a.kind == b.kind;
    double tol_open = c.setup.tolerance * a.unit;
    c.open_cause = likely_cause(c.original.sim->causes, a.causes, depends_on_data(shift, tol_open));
    c.open_cause_sequence = c.open_cause != nullptr ? c.open_cause->sequence : -1;
    ++c.result.findings;
    if (c.result.first_line == 0) c.result.first_line = a.line;
    if (c.setup.observer.finding != nullptr)
        c.setup.observer.finding(c.setup.observer.context, c.result.findings, a, b);
    if (c.result.findings > kListedFindings) {
        if (c.result.findings == kListedFindings + 1)
            std::fprintf(c.setup.out, "%s: more than %ld differences; the rest are counted, not listed\n",
                         c.setup.original_name, kListedFindings);
        return;
    }
    std::fprintf(c.setup.out, "%s:%ld: ", c.setup.original_name, a.line);
    double tol = c.setup.tolerance * a.unit;
    print_difference(c, a, b, shift, tol);
    print_note(c, a, depends_on_data(shift, tol));
}

// Whether a differing pair follows from the finding now open: the same
// kinds, and every measure shifted as before.
// Whether a differing pair follows from the finding now open, with no
// motion that agreed in between: the end points shifted as before, or the
// same likely cause (one dwell shifts every later X; one subprogram
// converted by its text goes wrong on every call).
bool continues_finding(const Comparer& c, const Motion& a, const Motion& b, const double shift[kDataSets][kAxes + 6]) {
    if (!c.open || (a.kind == b.kind) != c.open_kinds_agree) return false;
    double tol = c.setup.tolerance * a.unit;
    bool same_shift = true;
    for (int set = 0; set < kDataSets; ++set)
        for (int i = 0; i < kAxes; ++i)
            if (std::fabs(shift[set][i] - c.open_shift[set][i]) > tol) same_shift = false;
    if (same_shift) return true;
    if (c.open_cause_sequence < 0) return false;
    const CauseEvent* cause = likely_cause(c.original.sim->causes, a.causes, depends_on_data(shift, tol));
    return cause != nullptr && cause->sequence == c.open_cause_sequence;
}

void count_motion(Comparer& c, const Motion& a) {
    if (a.kind == MotionKind::End) return;
    ++c.result.motions;
    if (a.kind == MotionKind::Hole) ++c.result.holes;
    if (a.kind == MotionKind::Rapid || a.kind == MotionKind::Feed || a.kind == MotionKind::Arc) ++c.result.moves;
}

// Looks for motions that one program makes and the other does not: the
// other's next motions found a few places further on, the same for as many
// as the buffers hold, up to kConfirm. A pattern that repeats (the same
// step again and again, shifted) must not pass for a missing motion.
constexpr int kConfirm = 4;

int lookahead(const Stream& ahead, const Stream& behind, double tolerance) {
    double shift[kDataSets][kAxes + 6];
    for (int j = 1; j < ahead.size && j <= kLookahead; ++j) {
        bool aligned = true;
        for (int k = 0; k < kConfirm && aligned && k < behind.size && j + k < ahead.size; ++k)
            aligned = same_motion(at(behind, k), at(ahead, j + k), tolerance, shift);
        if (aligned) return j;
    }
    return 0;
}

void report_unmatched(Comparer& c, const Motion& motion, bool in_original, const Motion& next_other) {
    ++c.result.findings;
    c.open = false;
    const Motion& a = in_original ? motion : next_other;
    if (c.result.first_line == 0) c.result.first_line = a.line;
    if (c.setup.observer.finding != nullptr)
        c.setup.observer.finding(c.setup.observer.context, c.result.findings, in_original ? motion : next_other,
                                 in_original ? next_other : motion);
    if (c.result.findings > kListedFindings) return;
    std::FILE* out = c.setup.out;
    if (in_original) {
        std::fprintf(
            out, "%s:%ld: motion missing: %s of the original has no counterpart in %s (whose line %ld comes next)\n",
            c.setup.original_name, motion.line, kind_name(motion.kind), c.setup.converted_name, next_other.line);
    } else {
        std::fprintf(out, "%s:%ld: extra motion: %s:%ld makes %s that the original does not make\n",
                     c.setup.original_name, next_other.line, c.setup.converted_name, motion.line,
                     kind_name(motion.kind));
    }
    print_note(c, a, false);
}

void report_stop(Comparer& c) {
    Simulator& o = *c.original.sim;
    Simulator& v = *c.converted.sim;
    std::FILE* out = c.setup.out;
    if (o.state == RunState::Stopped) {
        c.result.complete = false;
        if (o.reason == kNeedsStart) {
            c.result.needs_start = true;
            std::fprintf(out,
                         "%s:%ld: the program sets no start with G92, so ncabs asked for it; give the start you "
                         "typed: --start X,Y,Z\n",
                         c.setup.original_name, o.reason_line);
            return;
        }
        std::fprintf(out, "%s:%ld: not followed: %s; nothing from here on is compared\n", c.setup.original_name,
                     o.reason_line, o.reason);
        return;
    }
    if (v.state == RunState::Stopped) {
        // The original runs on where the converted program stops: a control
        // would stop there, so that is a difference.
        ++c.result.findings;
        long line = c.original.size > 0 ? at(c.original, 0).line : o.line.number;
        if (c.result.first_line == 0) c.result.first_line = line;
        Motion now;
        now.causes = c.original.size > 0 ? at(c.original, 0).causes : o.causes.noted;
        // The original's motions from here on are not made by the
        // converted program.
        while (c.original.size > 0) {
            const Motion& m = at(c.original, 0);
            if (m.kind != MotionKind::End) {
                count_motion(c, m);
                ++c.result.differing;
            }
            pop(c.original, 1);
            fill(c, c.original);
        }
        if (v.reason == kNeedsStart || v.reason == nullptr) return;
        std::fprintf(out, "%s:%ld: the converted program stops at %s:%ld: %s\n", c.setup.original_name, line,
                     c.setup.converted_name, v.reason_line, v.reason);
        print_note(c, now, false);
    }
}

// After one program has ended: the motions the other still makes are one
// difference, counted.
void report_rest(Comparer& c) {
    bool original_goes_on = c.original.size > 0;
    Stream& rest = original_goes_on ? c.original : c.converted;
    long first = 0, count = 0;
    Motion first_motion;
    while (rest.size > 0) {
        const Motion& m = at(rest, 0);
        if (m.kind != MotionKind::End) {
            if (count == 0) first_motion = m;
            ++count;
            if (original_goes_on) count_motion(c, m);
        }
        pop(rest, 1);
        fill(c, rest);
    }
    if (count == 0) return;
    first = first_motion.line;
    c.result.differing += count;
    ++c.result.findings;
    c.open = false;
    long original_line = first;
    if (c.result.first_line == 0) c.result.first_line = original_goes_on ? first : c.original.sim->line.number;
    Motion none;
    if (c.setup.observer.finding != nullptr) {
        c.setup.observer.finding(c.setup.observer.context, c.result.findings, original_goes_on ? first_motion : none,
                                 original_goes_on ? none : first_motion);
    }
    if (c.result.findings > kListedFindings) return;
    if (original_goes_on) {
        std::fprintf(c.setup.out,
                     "%s:%ld: the converted program has ended; the original goes on with %ld more motion%s\n",
                     c.setup.original_name, original_line, count, count == 1 ? "" : "s");
    } else {
        std::fprintf(c.setup.out, "%s:%ld: the original has ended; %s:%ld goes on with %ld more motion%s\n",
                     c.setup.original_name, c.original.sim->line.number, c.setup.converted_name, first, count,
                     count == 1 ? "" : "s");
    }
    Motion now;
    now.causes = c.original.sim->causes.noted;
    print_note(c, original_goes_on ? first_motion : now, false);
}

}  // namespace

CompareResult compare_programs(Simulator& original, Simulator& converted, const CompareSetup& setup) {
    static Comparer c;  // large: ring buffers of motions
    c = Comparer{};
    c.setup = setup;
    c.original.sim = &original;
    c.original.program = 0;
    c.converted.sim = &converted;
    c.converted.program = 1;
    double shift[kDataSets][kAxes + 6];

    for (;;) {
        fill(c, c.original);
        fill(c, c.converted);
        if (c.original.size == 0 || c.converted.size == 0) break;
        const Motion& a = at(c.original, 0);
        const Motion& b = at(c.converted, 0);
        double tolerance = c.setup.tolerance;
        double largest = c.result.largest;
        if (same_motion(a, b, tolerance, shift, &largest)) {
            c.result.largest = largest;
            count_motion(c, a);
            c.open = false;
            pop(c.original, 1);
            pop(c.converted, 1);
            continue;
        }
        if (continues_finding(c, a, b, shift)) {
            count_motion(c, a);
            ++c.result.differing;
            pop(c.original, 1);
            pop(c.converted, 1);
            continue;
        }
        int extra = lookahead(c.converted, c.original, tolerance);
        int missing = lookahead(c.original, c.converted, tolerance);
        if (extra != 0 && (missing == 0 || extra <= missing)) {
            for (int k = 0; k < extra; ++k) {
                report_unmatched(c, at(c.converted, 0), false, at(c.original, 0));
                ++c.result.differing;
                pop(c.converted, 1);
            }
            continue;
        }
        if (missing != 0) {
            for (int k = 0; k < missing; ++k) {
                count_motion(c, at(c.original, 0));
                report_unmatched(c, at(c.original, 0), true, at(c.converted, 0));
                ++c.result.differing;
                pop(c.original, 1);
            }
            continue;
        }
        count_motion(c, a);
        ++c.result.differing;
        open_finding(c, a, b, shift);
        pop(c.original, 1);
        pop(c.converted, 1);
    }

    // What is left: one program stopped, or made motions the other did not.
    if (original.state == RunState::Stopped || converted.state == RunState::Stopped) {
        report_stop(c);
    } else {
        report_rest(c);
    }

    std::FILE* out = setup.out;
    if (c.result.findings > 0) {
        std::fprintf(out, "%s: %ld difference%s in %ld of %ld moves; first at line %ld%s\n", setup.original_name,
                     c.result.findings, c.result.findings == 1 ? "" : "s", c.result.differing, c.result.motions,
                     c.result.first_line, c.result.complete ? "" : "; not checked in full");
    } else if (!c.result.complete) {
        std::fprintf(out, "%s: not checked in full\n", setup.original_name);
    } else {
        std::fprintf(out, "same toolpath: %ld moves, %ld holes, largest difference %.4f\n", c.result.moves,
                     c.result.holes, c.result.largest);
    }
    return c.result;
}

int exit_status(const CompareResult& result) {
    if (result.findings > 0) return 1;
    if (!result.complete) return 2;
    return 0;
}

}  // namespace ncabs::check
