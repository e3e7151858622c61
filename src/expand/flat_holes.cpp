#include "expand/flat_holes.h"

#include <cmath>

namespace ncabs::expand {

using namespace machine;

namespace {

// A peck at the bottom, a hair away by rounding, is no peck: the feed to
// the bottom makes it.
constexpr double kDepthSlack = 1e-7;

struct Writer {
    bool (*emit)(void*, const HoleMove&);
    void* context;
    PlaneAxes axes;  // the hole's plane: its levels lie along the axis across it
    double at[kDataSets][3];
    bool stopped;  // emit said no more: a hole of a billion pecks ends there
};

void go(Writer& w, HoleMove::Kind kind, const double to[kDataSets][3]) {
    if (w.stopped) return;
    bool moves = false;
    for (int set = 0; set < kDataSets; ++set)
        for (int i = 0; i < 3; ++i) moves = moves || std::fabs(to[set][i] - w.at[set][i]) > 1e-9;
    if (!moves) return;
    HoleMove move;
    move.kind = kind;
    for (int set = 0; set < kDataSets; ++set)
        for (int i = 0; i < 3; ++i) move.at[set][i] = w.at[set][i] = to[set][i];
    w.stopped = !w.emit(w.context, move);
}

// Moves the drilling axis alone to level (per data set).
void go_level(Writer& w, HoleMove::Kind kind, const double level[kDataSets]) {
    double to[kDataSets][3];
    for (int set = 0; set < kDataSets; ++set) {
        for (int i = 0; i < 3; ++i) to[set][i] = w.at[set][i];
        to[set][w.axes.across] = level[set];
    }
    go(w, kind, to);
}

}  // namespace

bool is_flat_cycle(GCode cycle) {
    switch (cycle) {
        case GCode::G73:
        case GCode::G81:
        case GCode::G82:
        case GCode::G83:
        case GCode::G85:
        case GCode::G89:
            return true;
        default:
            return false;
    }
}

void hole_moves(const Motion& hole, const double from[kDataSets][3], bool (*emit)(void*, const HoleMove&),
                void* context) {
    Writer w{emit, context, plane_axes(hole.plane), {}, false};
    const int across = w.axes.across;
    const int place_axes[2] = {w.axes.first, w.axes.second};
    double r[kDataSets], bottom[kDataSets], initial[kDataSets], clear[kDataSets], place[kDataSets][2];
    for (int set = 0; set < kDataSets; ++set) {
        for (int i = 0; i < 3; ++i) w.at[set][i] = from[set][i];
        double zero = hole.origin[set].v[across];
        r[set] = (hole.r_level[set] - zero) / hole.unit;
        bottom[set] = (hole.bottom[set] - zero) / hole.unit;
        initial[set] = (hole.initial_level[set] - zero) / hole.unit;
        clear[set] = (hole.end[set].v[across] - zero) / hole.unit;
        for (int i = 0; i < 2; ++i) {
            int axis = place_axes[i];
            place[set][i] = (hole.end[set].v[axis] - hole.origin[set].v[axis]) / hole.unit;
        }
    }
    bool first = hole.repeat == 1;
    // Where the cycles began below the R level, up to it first.
    if (first && initial[0] < r[0]) go_level(w, HoleMove::Kind::Rapid, r);
    // Over to the hole: at the height the tool stands when it is above the
    // R level on the first hole, else at the clear level; then down to R.
    double to[kDataSets][3];
    bool above = first && w.at[0][across] > r[0];
    for (int set = 0; set < kDataSets; ++set) {
        to[set][place_axes[0]] = place[set][0];
        to[set][place_axes[1]] = place[set][1];
        to[set][across] = above ? w.at[set][across] : clear[set];
    }
    go(w, HoleMove::Kind::Rapid, to);
    if (above || clear[0] > r[0]) go_level(w, HoleMove::Kind::Rapid, r);

    GCode cycle = hole.cycle;
    if (cycle == GCode::G73 || cycle == GCode::G83) {
        double peck = hole.peck / hole.unit;
        double clearance = kPeckClearanceMm / hole.unit;
        double depth[kDataSets];
        for (int set = 0; set < kDataSets; ++set) depth[set] = r[set] - peck;
        double next = next_peck(hole, hole.peck) / hole.unit;
        while (depth[0] > bottom[0] + kDepthSlack && !w.stopped) {
            go_level(w, HoleMove::Kind::Feed, depth);
            if (cycle == GCode::G83) go_level(w, HoleMove::Kind::Rapid, r);
            double back[kDataSets];
            for (int set = 0; set < kDataSets; ++set) back[set] = depth[set] + clearance;
            go_level(w, HoleMove::Kind::Rapid, back);
            for (double& d : depth) d -= next;
            next = next_peck(hole, next * hole.unit) / hole.unit;
        }
    }
    go_level(w, HoleMove::Kind::Feed, bottom);
    if ((cycle == GCode::G82 || cycle == GCode::G89) && hole.seconds > 0.0 && !w.stopped) {
        HoleMove dwell;
        dwell.kind = HoleMove::Kind::Dwell;
        dwell.seconds = hole.seconds;
        for (int set = 0; set < kDataSets; ++set)
            for (int i = 0; i < 3; ++i) dwell.at[set][i] = w.at[set][i];
        w.stopped = !emit(context, dwell);
    }
    if (cycle == GCode::G85) go_level(w, HoleMove::Kind::Feed, r);
    go_level(w, cycle == GCode::G89 ? HoleMove::Kind::Feed : HoleMove::Kind::Rapid, clear);
}

}  // namespace ncabs::expand
