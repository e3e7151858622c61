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

// Moves Z alone to z (per data set).
void go_z(Writer& w, HoleMove::Kind kind, const double z[kDataSets]) {
    double to[kDataSets][3];
    for (int set = 0; set < kDataSets; ++set) {
        to[set][0] = w.at[set][0];
        to[set][1] = w.at[set][1];
        to[set][2] = z[set];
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
    Writer w{emit, context, {}, false};
    double r[kDataSets], bottom[kDataSets], initial[kDataSets], clear[kDataSets], xy[kDataSets][2];
    for (int set = 0; set < kDataSets; ++set) {
        for (int i = 0; i < 3; ++i) w.at[set][i] = from[set][i];
        double z0 = hole.origin[set].v[AxisZ];
        r[set] = (hole.r_level[set] - z0) / hole.unit;
        bottom[set] = (hole.bottom[set] - z0) / hole.unit;
        initial[set] = (hole.initial_level[set] - z0) / hole.unit;
        clear[set] = (hole.end[set].v[AxisZ] - z0) / hole.unit;
        for (int i = 0; i < 2; ++i) xy[set][i] = (hole.end[set].v[i] - hole.origin[set].v[i]) / hole.unit;
    }
    bool first = hole.repeat == 1;
    // Where the cycles began below the R level, up to it first.
    if (first && initial[0] < r[0]) go_z(w, HoleMove::Kind::Rapid, r);
    // Over to the hole: at the height the tool stands when it is above the
    // R level on the first hole, else at the clear level; then down to R.
    double to[kDataSets][3];
    bool above = first && w.at[0][2] > r[0];
    for (int set = 0; set < kDataSets; ++set) {
        to[set][0] = xy[set][0];
        to[set][1] = xy[set][1];
        to[set][2] = above ? w.at[set][2] : clear[set];
    }
    go(w, HoleMove::Kind::Rapid, to);
    if (above || clear[0] > r[0]) go_z(w, HoleMove::Kind::Rapid, r);

    GCode cycle = hole.cycle;
    if (cycle == GCode::G73 || cycle == GCode::G83) {
        double peck = hole.peck / hole.unit;
        double clearance = kPeckClearanceMm / hole.unit;
        double depth[kDataSets];
        for (int set = 0; set < kDataSets; ++set) depth[set] = r[set] - peck;
        double next = next_peck(hole, hole.peck) / hole.unit;
        while (depth[0] > bottom[0] + kDepthSlack && !w.stopped) {
            go_z(w, HoleMove::Kind::Feed, depth);
            if (cycle == GCode::G83) go_z(w, HoleMove::Kind::Rapid, r);
            double back[kDataSets];
            for (int set = 0; set < kDataSets; ++set) back[set] = depth[set] + clearance;
            go_z(w, HoleMove::Kind::Rapid, back);
            for (double& d : depth) d -= next;
            next = next_peck(hole, next * hole.unit) / hole.unit;
        }
    }
    go_z(w, HoleMove::Kind::Feed, bottom);
    if ((cycle == GCode::G82 || cycle == GCode::G89) && hole.seconds > 0.0 && !w.stopped) {
        HoleMove dwell;
        dwell.kind = HoleMove::Kind::Dwell;
        dwell.seconds = hole.seconds;
        for (int set = 0; set < kDataSets; ++set)
            for (int i = 0; i < 3; ++i) dwell.at[set][i] = w.at[set][i];
        w.stopped = !emit(context, dwell);
    }
    if (cycle == GCode::G85) go_z(w, HoleMove::Kind::Feed, r);
    go_z(w, cycle == GCode::G89 ? HoleMove::Kind::Feed : HoleMove::Kind::Rapid, clear);
}

}  // namespace ncabs::expand
