#include "machine/compare.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace ncabs::machine {

namespace {

// How far ahead the comparison looks for a motion that one program makes
// and the other does not.
constexpr int kLookahead = 8;
constexpr int kBuffered = kLookahead + 2;
// A pattern that repeats (the same step again and again, shifted) must not
// pass for a missing motion: so many motions must agree after the skip.
constexpr int kConfirm = 4;
constexpr double kDwellTolerance = 0.0005;  // seconds

// The newest few causes of each kind the original met, newest last. The
// simulation runs a few motions ahead of the comparison, so a cause is
// looked up by the sequence number a motion took when it was made.
constexpr int kKeptPerKind = 4;

struct CauseHistory {
    CauseEvent events[kCauseKinds][kKeptPerKind];
    int count[kCauseKinds] = {};  // held of each kind, at most kKeptPerKind
    long noted = 0;               // causes met in all
};

// The motions of one program not yet compared.
struct Stream {
    MotionSource source;
    int program = 0;  // 0 the original, 1 the other
    Motion ring[kBuffered];
    int head = 0;
    int size = 0;
    bool exhausted = false;
    StopReason stop = StopReason::None;
    long stop_line = 0;
    char stop_detail[kStopDetailLength] = {};
    Point compared_to[kDataSets];  // where the last motion compared leaves the tool
};

const Motion& at(const Stream& s, int i) {
    return s.ring[(s.head + i) % kBuffered];
}

void pop(Stream& s, int n) {
    for (int i = 0; i < n; ++i)
        if (at(s, i).kind != MotionKind::End)
            for (int set = 0; set < kDataSets; ++set) s.compared_to[set] = at(s, i).end[set];
    s.head = (s.head + n) % kBuffered;
    s.size -= n;
}

bool same_point(const Point& a, const Point& b) {
    for (int axis = 0; axis < kAxes; ++axis)
        if (std::fabs(a.v[axis] - b.v[axis]) > 1e-9) return false;
    return true;
}

struct Comparer {
    CompareSetup setup;
    CompareResult result;
    Stream original;
    Stream other;
    CauseHistory causes;
    long agreed_causes = 0;  // causes met before the last motion that agreed
    // The finding now open: the differences it stands for.
    bool open = false;
    double open_shift[kDataSets][kMeasures] = {};
    bool open_kinds_agree = false;
    long open_cause_sequence = -1;  // of its likely cause, or -1
    Finding finding;                // scratch for the one being given out
};

// --- Causes ---------------------------------------------------------------

void log_cause(Comparer& c, const Motion& event) {
    CauseHistory& h = c.causes;
    int kind = static_cast<int>(event.cause);
    CauseEvent* kept = h.events[kind];
    if (h.count[kind] == kKeptPerKind) {
        std::memmove(kept, kept + 1, sizeof(CauseEvent) * (kKeptPerKind - 1));
        --h.count[kind];
    }
    CauseEvent& e = kept[h.count[kind]++];
    e.cause = event.cause;
    e.line = event.line;
    e.sequence = h.noted++;
    std::memcpy(e.text, event.text, sizeof e.text);
    c.result.causes_met |= 1u << kind;
    if (c.setup.observer.cause != nullptr) c.setup.observer.cause(c.setup.observer.context, e);
}

// The newest cause of kind met before sequence before, or null.
const CauseEvent* newest_of_kind(const CauseHistory& h, int kind, long before) {
    for (int i = h.count[kind] - 1; i >= 0; --i)
        if (h.events[kind][i].sequence < before) return &h.events[kind][i];
    return nullptr;
}

// The newest cause met before sequence before, among those that read
// machine data when only_data is set; null when none was met.
const CauseEvent* newest_cause(const CauseHistory& h, long before, bool only_data) {
    const CauseEvent* newest = nullptr;
    for (int kind = 0; kind < kCauseKinds; ++kind) {
        if (only_data && !cause_reads_machine_data(static_cast<Cause>(kind))) continue;
        const CauseEvent* e = newest_of_kind(h, kind, before);
        if (e != nullptr && (newest == nullptr || e->sequence > newest->sequence)) newest = e;
    }
    return newest;
}

// The likely causes of a difference shown by a motion made when before
// causes had been met: every cause met since the last motion that agreed,
// or else the newest before it; for a difference that depends on the
// machine data, only causes that read machine data, if any.
void find_causes(const Comparer& c, long before, bool depends_on_data, Finding& f) {
    f.cause_count = 0;
    for (int pass = 0; pass < 2 && f.cause_count == 0; ++pass) {
        bool only_data = depends_on_data && pass == 0;
        const CauseEvent* picked[kCauseKinds];
        int n = 0;
        for (int kind = 0; kind < kCauseKinds; ++kind) {
            if (only_data && !cause_reads_machine_data(static_cast<Cause>(kind))) continue;
            const CauseEvent* e = newest_of_kind(c.causes, kind, before);
            if (e != nullptr && e->sequence >= c.agreed_causes) picked[n++] = e;
        }
        if (n == 0) {
            const CauseEvent* e = newest_cause(c.causes, before, only_data);
            if (e != nullptr) picked[n++] = e;
        }
        // Oldest first, as the program meets them.
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && picked[j]->sequence < picked[j - 1]->sequence; --j) {
                const CauseEvent* t = picked[j];
                picked[j] = picked[j - 1];
                picked[j - 1] = t;
            }
        int first = n > kMaxFindingCauses ? n - kMaxFindingCauses : 0;  // the newest, when too many
        for (int i = first; i < n; ++i) f.causes[f.cause_count++] = *picked[i];
    }
}

// --- Measures -------------------------------------------------------------

// The tolerance of measure i: positions to the tolerance, arc centres
// (start plus offsets, both rounded) to twice it, times to half a
// millisecond.
double tolerance_of(int i, double tolerance) {
    if (i == kSecondsMeasure) return kDwellTolerance;
    if (i == kCentreMeasure || i == kCentreMeasure + 1) return 2.0 * tolerance;
    return tolerance;
}

// Whether two motions are the same, and the shift of every measure.
bool same_motion(const Motion& a, const Motion& b, double tolerance, double shift[kDataSets][kMeasures],
                 CompareResult* result = nullptr) {
    bool same = a.kind == b.kind;
    if (a.kind == MotionKind::Arc && b.kind == MotionKind::Arc)
        same = same && a.plane == b.plane && a.clockwise == b.clockwise && a.full_circle == b.full_circle &&
               a.extra_turns == b.extra_turns;
    if (a.kind == MotionKind::Hole && b.kind == MotionKind::Hole)
        same = same && a.cycle == b.cycle && a.plane == b.plane &&
               std::fabs(a.peck_reduce - b.peck_reduce) <= tolerance &&
               std::fabs(a.peck_least - b.peck_least) <= tolerance;
    // A centre found from R and two rounded end points may move further
    // than the points did; the same R, direction and end points make the
    // same arc.
    bool radius_arcs = a.kind == MotionKind::Arc && b.kind == MotionKind::Arc && a.by_radius && b.by_radius &&
                       std::fabs(a.radius - b.radius) <= tolerance;
    for (int set = 0; set < kDataSets; ++set) {
        double ma[kMeasures], mb[kMeasures];
        motion_measures(a, set, ma);
        motion_measures(b, set, mb);
        for (int i = 0; i < kMeasures; ++i) {
            double d = mb[i] - ma[i];
            shift[set][i] = d;
            if (a.kind == MotionKind::End) continue;  // where an end leaves the tool was compared before it
            if (radius_arcs && (i == kCentreMeasure || i == kCentreMeasure + 1)) continue;
            if (!(std::fabs(d) <= tolerance_of(i, tolerance))) same = false;
            if (result != nullptr && i < 3 && std::fabs(d) > result->largest) {
                result->largest = std::fabs(d);
                result->largest_unit = a.unit;
            }
        }
    }
    return same;
}

bool depends_on_data(const double shift[kDataSets][kMeasures], double tolerance) {
    for (int i = 0; i < kMeasures; ++i)
        if (std::fabs(shift[0][i] - shift[1][i]) > tolerance) return true;
    return false;
}

// --- Streams --------------------------------------------------------------

// Pulls events into the stream's buffer until it holds what the comparison
// looks at: motions go into the buffer, causes of the original into the
// history, a stop ends the stream.
void fill(Comparer& c, Stream& s) {
    while (!s.exhausted && s.size < kBuffered) {
        Motion& motion = s.ring[(s.head + s.size) % kBuffered];
        if (!s.source.next(s.source.context, motion)) {
            s.exhausted = true;
            break;
        }
        if (motion.kind == MotionKind::Cause) {
            if (s.program == 0) log_cause(c, motion);
            continue;
        }
        if (motion.kind == MotionKind::Stop) {
            s.stop = motion.stop;
            s.stop_line = motion.line;
            std::memcpy(s.stop_detail, motion.text, sizeof s.stop_detail);
            s.exhausted = true;
            break;
        }
        if (motion.kind == MotionKind::Start)
            for (int set = 0; set < kDataSets; ++set) s.compared_to[set] = motion.end[set];
        const CompareObserver& observer = c.setup.observer;
        if (observer.motion != nullptr) observer.motion(observer.context, s.program, motion);
        if (motion.kind == MotionKind::Start) continue;
        motion.causes = c.causes.noted;
        ++s.size;
    }
}

void count_motion(Comparer& c, const Motion& a) {
    if (a.kind == MotionKind::End) return;
    ++c.result.motions;
    if (a.kind == MotionKind::Hole) ++c.result.holes;
    if (a.kind == MotionKind::Rapid || a.kind == MotionKind::Feed || a.kind == MotionKind::Arc) ++c.result.moves;
}

// Gives out the finding in c.finding, numbered, with its causes.
void give_finding(Comparer& c, long causes_before, bool data) {
    Finding& f = c.finding;
    f.number = ++c.result.findings;
    if (c.result.first_line == 0) c.result.first_line = f.line;
    find_causes(c, causes_before, data, f);
    const CompareObserver& observer = c.setup.observer;
    if (observer.finding != nullptr) observer.finding(observer.context, f);
}

void start_finding(Comparer& c, FindingKind kind, long line) {
    c.finding.kind = kind;
    c.finding.line = line;
    c.finding.count = 1;
    c.finding.depends_on_data = false;
    c.finding.stop = StopReason::None;
    c.finding.stop_line = 0;
    c.finding.stop_detail[0] = '\0';
    std::memset(c.finding.shift, 0, sizeof c.finding.shift);
}

void open_finding(Comparer& c, const Motion& a, const Motion& b, const double shift[kDataSets][kMeasures]) {
    bool data = depends_on_data(shift, c.setup.tolerance);
    c.open = true;
    std::memcpy(c.open_shift, shift, sizeof c.open_shift);
    c.open_kinds_agree = a.kind == b.kind;
    const CauseEvent* likely = newest_cause(c.causes, a.causes, data);
    if (likely == nullptr) likely = newest_cause(c.causes, a.causes, false);
    c.open_cause_sequence = likely != nullptr ? likely->sequence : -1;
    start_finding(c, FindingKind::Differs, a.line);
    c.finding.original = a;
    c.finding.other = b;
    std::memcpy(c.finding.shift, shift, sizeof c.finding.shift);
    c.finding.depends_on_data = data;
    give_finding(c, a.causes, data);
}

// Whether a differing pair follows from the finding now open, with no
// motion that agreed in between: the end points shifted as before, or the
// same likely cause (one dwell shifts every later X; one subprogram
// converted by its text goes wrong on every call).
bool continues_finding(const Comparer& c, const Motion& a, const Motion& b, const double shift[kDataSets][kMeasures]) {
    if (!c.open || (a.kind == b.kind) != c.open_kinds_agree) return false;
    double tol = c.setup.tolerance;
    bool same_shift = true;
    for (int set = 0; set < kDataSets; ++set)
        for (int i = 0; i < kAxes; ++i)
            if (std::fabs(shift[set][i] - c.open_shift[set][i]) > tol) same_shift = false;
    if (same_shift) return true;
    if (c.open_cause_sequence < 0) return false;
    const CauseEvent* cause = newest_cause(c.causes, a.causes, depends_on_data(shift, tol));
    return cause != nullptr && cause->sequence == c.open_cause_sequence;
}

// Looks for motions that one program makes and the other does not: the
// other's next motions found a few places further on, the same for as many
// as the buffers hold, up to kConfirm.
int lookahead(const Stream& ahead, const Stream& behind, double tolerance) {
    double shift[kDataSets][kMeasures];
    for (int j = 1; j < ahead.size && j <= kLookahead; ++j) {
        bool aligned = true;
        for (int k = 0; k < kConfirm && aligned && k < behind.size && j + k < ahead.size; ++k)
            aligned = same_motion(at(behind, k), at(ahead, j + k), tolerance, shift);
        if (aligned) return j;
    }
    return 0;
}

void report_unmatched(Comparer& c, const Motion& motion, bool in_original, const Motion& next_other) {
    c.open = false;
    const Motion& a = in_original ? motion : next_other;
    start_finding(c, in_original ? FindingKind::Missing : FindingKind::Extra, a.line);
    c.finding.original = in_original ? motion : next_other;
    c.finding.other = in_original ? next_other : motion;
    give_finding(c, a.causes, false);
}

// The other program stopped where the original runs on: a control would
// stop there, so that is a difference, and every motion of the original
// from here on is one it does not make.
void report_other_stop(Comparer& c) {
    long line = c.original.size > 0 ? at(c.original, 0).line : 0;
    long before = c.original.size > 0 ? at(c.original, 0).causes : c.causes.noted;
    Motion first = c.original.size > 0 ? at(c.original, 0) : Motion{};
    long count = 0;
    while (c.original.size > 0) {
        const Motion& m = at(c.original, 0);
        if (m.kind != MotionKind::End) {
            count_motion(c, m);
            ++count;
        }
        pop(c.original, 1);
        fill(c, c.original);
    }
    if (line == 0) line = c.original.stop_line;
    c.result.differing += count;
    c.open = false;
    start_finding(c, FindingKind::OtherStops, line);
    c.finding.original = first;
    c.finding.other = Motion{};
    c.finding.count = count;
    c.finding.stop = c.other.stop;
    c.finding.stop_line = c.other.stop_line;
    std::memcpy(c.finding.stop_detail, c.other.stop_detail, sizeof c.finding.stop_detail);
    give_finding(c, before, false);
}

// After one program has ended: the motions the other still makes are one
// difference, counted.
void report_rest(Comparer& c) {
    bool original_goes_on = c.original.size > 0;
    Stream& rest = original_goes_on ? c.original : c.other;
    long count = 0;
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
    c.result.differing += count;
    c.open = false;
    long line = original_goes_on ? first_motion.line : 0;
    start_finding(c, original_goes_on ? FindingKind::OriginalGoesOn : FindingKind::OtherGoesOn, line);
    c.finding.original = original_goes_on ? first_motion : Motion{};
    c.finding.other = original_goes_on ? Motion{} : first_motion;
    c.finding.count = count;
    give_finding(c, original_goes_on ? first_motion.causes : c.causes.noted, false);
}

// --- A hole against the straight moves that make it ---------------------------

// rs274's clearance above each peck of G73 and G83: 0.010 in.
constexpr double kPeckClearance = 0.254;

// The moves of one hole, in machine coordinates under both data sets,
// worked out from its three levels and its cycle, as a control makes them:
// up to the R level first where the cycles began below it; over to the
// hole at the height the tool stands (above R, on a block's first hole) or
// at the clear level; down to R; the pecks; the feed to the bottom; the
// dwell; and back: G85 feeds to R, G89 feeds to the clear level, the
// others rapid up to it.
struct HoleWalk {
    const Motion* hole = nullptr;
    Point at[kDataSets];
    int stage = 0;
    double depth[kDataSets] = {};  // of the next peck
    double peck = 0.0;             // the length of the next peck
};

struct ExpectedMove {
    MotionKind kind = MotionKind::Rapid;
    Point end[kDataSets];
    double seconds = 0.0;
};

// The next move of the hole that has a length (or the dwell); false once
// the hole is done.
bool next_hole_move(HoleWalk& walk, ExpectedMove& move) {
    const Motion& h = *walk.hole;
    GCode cycle = h.cycle;
    // The levels lie along the drilling axis, across the plane; the hole's
    // place on the plane's two axes.
    PlaneAxes axes = plane_axes(h.plane);
    int across = axes.across;
    bool pecks = cycle == GCode::G73 || cycle == GCode::G83;
    for (;;) {
        MotionKind kind = MotionKind::Rapid;
        double z[kDataSets];
        bool xy = false, dwell = false;
        for (int set = 0; set < kDataSets; ++set) z[set] = walk.at[set].v[across];
        switch (walk.stage++) {
            case 0:  // up to R where the cycles began below it
                if (h.repeat != 1 || !(h.initial_level[0] < h.r_level[0])) continue;
                for (int set = 0; set < kDataSets; ++set) z[set] = h.r_level[set];
                break;
            case 1:  // over to the hole
                xy = true;
                if (!(h.repeat == 1 && walk.at[0].v[across] > h.r_level[0]))
                    for (int set = 0; set < kDataSets; ++set) z[set] = h.end[set].v[across];
                break;
            case 2:  // down to R
                for (int set = 0; set < kDataSets; ++set) z[set] = h.r_level[set];
                for (int set = 0; set < kDataSets; ++set) walk.depth[set] = h.r_level[set] - h.peck;
                walk.peck = next_peck(h, h.peck);
                break;
            case 3:  // a peck down, while one ends above the bottom
                if (!pecks || !(walk.depth[0] > h.bottom[0] + 1e-6)) {
                    walk.stage = 6;
                    continue;
                }
                kind = MotionKind::Feed;
                for (int set = 0; set < kDataSets; ++set) z[set] = walk.depth[set];
                break;
            case 4:  // G83 out to R between pecks
                if (cycle != GCode::G83) continue;
                for (int set = 0; set < kDataSets; ++set) z[set] = h.r_level[set];
                break;
            case 5:  // back down to just above the peck
                for (int set = 0; set < kDataSets; ++set) {
                    z[set] = walk.depth[set] + kPeckClearance;
                    walk.depth[set] -= walk.peck;
                }
                walk.peck = next_peck(h, walk.peck);
                walk.stage = 3;
                break;
            case 6:  // the bottom
                kind = MotionKind::Feed;
                for (int set = 0; set < kDataSets; ++set) z[set] = h.bottom[set];
                break;
            case 7:
                if (!((cycle == GCode::G82 || cycle == GCode::G89) && h.seconds > 0.0)) continue;
                dwell = true;
                break;
            case 8:  // G85 feeds back to R
                if (cycle != GCode::G85) continue;
                kind = MotionKind::Feed;
                for (int set = 0; set < kDataSets; ++set) z[set] = h.r_level[set];
                break;
            case 9:  // back to the clear level
                kind = cycle == GCode::G89 ? MotionKind::Feed : MotionKind::Rapid;
                for (int set = 0; set < kDataSets; ++set) z[set] = h.end[set].v[across];
                break;
            default:
                return false;
        }
        if (dwell) {
            move.kind = MotionKind::Dwell;
            move.seconds = h.seconds;
            for (int set = 0; set < kDataSets; ++set) move.end[set] = walk.at[set];
            return true;
        }
        bool moves = false;
        for (int set = 0; set < kDataSets; ++set) {
            Point to = walk.at[set];
            if (xy) {
                to.v[axes.first] = h.end[set].v[axes.first];
                to.v[axes.second] = h.end[set].v[axes.second];
            }
            to.v[across] = z[set];
            moves = moves || !same_point(to, walk.at[set]);
            move.end[set] = walk.at[set] = to;
        }
        move.kind = kind;
        if (moves) return true;
    }
}

// Whether the other program makes the original's hole, now at the head of
// its stream, as straight moves: taken from its stream as far as they agree.
// Returns true when all of them do.
bool hole_made_of_moves(Comparer& c, double shift[kDataSets][kMeasures]) {
    const Motion& hole = at(c.original, 0);
    HoleWalk walk;
    walk.hole = &hole;
    for (int set = 0; set < kDataSets; ++set) walk.at[set] = c.original.compared_to[set];
    ExpectedMove expected;
    while (next_hole_move(walk, expected)) {
        fill(c, c.other);
        if (c.other.size == 0) return false;
        const Motion& b = at(c.other, 0);
        if (b.kind != expected.kind) return false;
        for (int set = 0; set < kDataSets; ++set) {
            for (int axis = 0; axis < kAxes; ++axis) {
                shift[set][axis] = b.end[set].v[axis] - expected.end[set].v[axis];
                if (std::fabs(shift[set][axis]) > c.setup.tolerance) return false;
            }
        }
        if (b.kind == MotionKind::Dwell && std::fabs(b.seconds - expected.seconds) > kDwellTolerance) return false;
        pop(c.other, 1);
    }
    return true;
}

// Whether the hole makes no move at all: the tool already stands at its
// place, and its levels are where the tool is. No moves make it.
bool hole_without_moves(const Comparer& c, const Motion& hole) {
    HoleWalk walk;
    walk.hole = &hole;
    for (int set = 0; set < kDataSets; ++set) walk.at[set] = c.original.compared_to[set];
    ExpectedMove expected;
    return !next_hole_move(walk, expected);
}

void step(Comparer& c) {
    double shift[kDataSets][kMeasures];
    const Motion& a = at(c.original, 0);
    const Motion& b = at(c.other, 0);
    double tolerance = c.setup.tolerance;
    if (a.kind == MotionKind::Hole && b.kind != MotionKind::Hole &&
        (b.kind != MotionKind::End || hole_without_moves(c, a))) {
        // A hole against the moves that make it: compared as one unit.
        if (hole_made_of_moves(c, shift)) {
            count_motion(c, a);
            c.open = false;
            c.agreed_causes = a.causes;
            pop(c.original, 1);
            return;
        }
        if (c.other.size == 0) return;  // the other stream has ended: what is left is reported after
        const Motion& now = at(c.other, 0);
        count_motion(c, a);
        ++c.result.differing;
        open_finding(c, a, now, shift);
        pop(c.original, 1);
        pop(c.other, 1);
        return;
    }
    if (same_motion(a, b, tolerance, shift, &c.result)) {
        count_motion(c, a);
        c.open = false;
        c.agreed_causes = a.causes;
        pop(c.original, 1);
        pop(c.other, 1);
        return;
    }
    if (continues_finding(c, a, b, shift)) {
        count_motion(c, a);
        ++c.result.differing;
        pop(c.original, 1);
        pop(c.other, 1);
        return;
    }
    int extra = lookahead(c.other, c.original, tolerance);
    int missing = lookahead(c.original, c.other, tolerance);
    if (extra != 0 && (missing == 0 || extra <= missing)) {
        for (int k = 0; k < extra; ++k) {
            report_unmatched(c, at(c.other, 0), false, at(c.original, 0));
            ++c.result.differing;
            pop(c.other, 1);
        }
        return;
    }
    if (missing != 0) {
        for (int k = 0; k < missing; ++k) {
            count_motion(c, at(c.original, 0));
            report_unmatched(c, at(c.original, 0), true, at(c.other, 0));
            ++c.result.differing;
            pop(c.original, 1);
        }
        return;
    }
    count_motion(c, a);
    ++c.result.differing;
    open_finding(c, a, b, shift);
    pop(c.original, 1);
    pop(c.other, 1);
}

}  // namespace

void motion_measures(const Motion& m, int set, double out[kMeasures]) {
    int n = 0;
    for (int a = 0; a < kAxes; ++a) out[n++] = m.end[set].v[a];
    out[n++] = m.kind == MotionKind::Arc ? m.centre[set][0] : 0.0;
    out[n++] = m.kind == MotionKind::Arc ? m.centre[set][1] : 0.0;
    out[n++] = m.kind == MotionKind::Hole ? m.r_level[set] : 0.0;
    out[n++] = m.kind == MotionKind::Hole ? m.bottom[set] : 0.0;
    out[n++] = m.kind == MotionKind::Hole ? m.peck : 0.0;
    out[n++] = m.seconds;
}

CompareResult compare_motions(MotionSource original, MotionSource other, const CompareSetup& setup) {
    auto owned = std::make_unique<Comparer>();  // large: ring buffers of motions
    Comparer& c = *owned;
    c.setup = setup;
    c.original.source = original;
    c.original.program = 0;
    c.other.source = other;
    c.other.program = 1;

    for (;;) {
        fill(c, c.original);
        fill(c, c.other);
        if (c.original.size == 0 || c.other.size == 0) break;
        step(c);
    }

    // What is left: one program stopped, or made motions the other did not.
    c.result.original_stop = c.original.stop;
    c.result.original_stop_line = c.original.stop_line;
    std::memcpy(c.result.original_stop_detail, c.original.stop_detail, sizeof c.result.original_stop_detail);
    c.result.other_stop = c.other.stop;
    c.result.other_stop_line = c.other.stop_line;
    std::memcpy(c.result.other_stop_detail, c.other.stop_detail, sizeof c.result.other_stop_detail);
    if (c.original.stop != StopReason::None) {
        c.result.complete = false;
    } else if (c.other.stop != StopReason::None) {
        report_other_stop(c);
    } else {
        report_rest(c);
    }
    return c.result;
}

}  // namespace ncabs::machine
