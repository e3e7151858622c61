// Comparing the motion streams of the original and the converted program,
// in order, and reporting every place where they differ, once, at the
// first motion that shows it, with its likely cause.
//
// Motions that follow from the same difference (the same shift of the
// same axes under both sets of machine data) are counted into the finding
// that opened it, not reported again. A motion present in one stream and
// missing in the other is found by looking a few motions ahead in both.
#pragma once

#include <cstdio>

#include "check/simulator.h"

namespace ncabs::check {

// Whoever else reads the motions (the picture): each motion of either
// program (0 the original, 1 the converted) as it is compared, and each
// finding with the motions that show it.
struct MotionObserver {
    void* context = nullptr;
    void (*motion)(void* context, int program, const Motion& motion) = nullptr;
    void (*finding)(void* context, long number, const Motion& original, const Motion& converted) = nullptr;
};

struct CompareResult {
    long motions = 0;  // motions of the original compared (moves, holes, dwells)
    long moves = 0;    // straight moves and arcs among them
    long holes = 0;
    long findings = 0;         // differences reported
    long differing = 0;        // motions that differ, counted findings included
    long first_line = 0;       // the original's line of the first finding
    double largest = 0.0;      // the largest difference within tolerance, in the original's unit
    bool complete = true;      // both programs were compared to their ends
    bool needs_start = false;  // the original sets no start and none was given
};

struct CompareSetup {
    const char* original_name = "";
    const char* converted_name = "";
    double tolerance = 0.0006;  // in the original program's unit
    std::FILE* out = stdout;    // the report
    MotionObserver observer;    // the picture, when one is drawn
};

// Runs both simulations to their ends (or to where one stops) and reports.
// The last line written is the summary.
CompareResult compare_programs(Simulator& original, Simulator& converted, const CompareSetup& setup);

// The exit status of a comparison: 0 the same toolpath, 1 differences,
// 2 not checked in full.
int exit_status(const CompareResult& result);

}  // namespace ncabs::check
