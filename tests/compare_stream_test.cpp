// The comparison and the picture on short motion streams written here, with
// no program text: the rules of the comparison, each shown by the smallest
// stream that shows it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "check/svg_plot.h"
#include "expand/expand_report.h"
#include "machine/compare.h"
#include "tool_run.h"

using namespace ncabs::machine;

namespace {

// A stream of events, given out in order.
struct Stream {
    std::vector<Motion> events;
    std::size_t next = 0;
};

bool next_of(void* context, Motion& motion) {
    Stream& s = *static_cast<Stream*>(context);
    if (s.next == s.events.size()) return false;
    motion = s.events[s.next++];
    return true;
}

// A straight move to (x, y, z) in program coordinates, under machine data
// whose zero lies at 100 * set in every axis.
Motion move(long line, double x, double y, double z, MotionKind kind = MotionKind::Feed, double unit = 1.0) {
    Motion m;
    m.kind = kind;
    m.line = line;
    m.unit = unit;
    for (int set = 0; set < kDataSets; ++set) {
        for (int a = 0; a < kAxes; ++a) m.origin[set].v[a] = 100.0 * set;
        m.end[set].v[AxisX] = m.origin[set].v[AxisX] + x;
        m.end[set].v[AxisY] = m.origin[set].v[AxisY] + y;
        m.end[set].v[AxisZ] = m.origin[set].v[AxisZ] + z;
    }
    return m;
}

Motion end(long line) {
    return move(line, 0, 0, 0, MotionKind::End);
}

Motion cause(long line, Cause kind) {
    Motion m;
    m.kind = MotionKind::Cause;
    m.cause = kind;
    m.line = line;
    std::snprintf(m.text, sizeof m.text, "BLOCK %ld", line);
    return m;
}

Motion stop(long line, StopReason reason) {
    Motion m;
    m.kind = MotionKind::Stop;
    m.stop = reason;
    m.line = line;
    return m;
}

struct Compared {
    CompareResult result;
    std::vector<Finding> findings;
};

void keep_finding(void* context, const Finding& f) {
    static_cast<Compared*>(context)->findings.push_back(f);
}

Compared compare(std::vector<Motion> original, std::vector<Motion> other, double tolerance = 0.0006) {
    Stream a{std::move(original)}, b{std::move(other)};
    Compared out;
    CompareSetup setup;
    setup.tolerance = tolerance;
    setup.observer.context = &out;
    setup.observer.finding = keep_finding;
    out.result = compare_motions({&a, next_of}, {&b, next_of}, setup);
    return out;
}

}  // namespace

TEST(CompareStreams, TheSameMotionsAreTheSameToolpath) {
    std::vector<Motion> path = {move(1, 0, 0, 5, MotionKind::Rapid), move(2, 10, 0, 5), move(3, 10, 10, 5), end(4)};
    Compared c = compare(path, path);
    EXPECT_TRUE(c.result.complete);
    EXPECT_EQ(c.result.findings, 0);
    EXPECT_EQ(c.result.motions, 3);
    EXPECT_EQ(c.result.moves, 3);
}

TEST(CompareStreams, TheToleranceIsALengthInMillimetresWhateverTheUnit) {
    struct Row {
        const char* what;
        double shift;  // of the other's X, in millimetres
        double unit;   // of the motions
        long findings;
    };
    const Row rows[] = {
        {"0.0005 mm in a millimetre program", 0.0005, 1.0, 0},
        {"0.0007 mm in a millimetre program", 0.0007, 1.0, 1},
        // 0.0625 in written as 0.063 in: 0.0127 mm, beyond 0.0006 mm.
        {"half a tenth in an inch program", 0.0005 * 25.4, 25.4, 1},
        {"0.0005 mm in an inch program", 0.0005, 25.4, 0},
    };
    for (const Row& r : rows) {
        Compared c = compare({move(1, 1.5875, 0, 0, MotionKind::Feed, r.unit), end(2)},
                             {move(1, 1.5875 + r.shift, 0, 0, MotionKind::Feed, r.unit), end(2)});
        EXPECT_EQ(c.result.findings, r.findings) << r.what;
    }
}

TEST(CompareStreams, ArcsByRadiusCompareTheirRadiusInMillimetres) {
    // The centre of an arc by R moves further than its rounded end points:
    // the same R, in millimetres within the tolerance, makes the same arc.
    Motion a = move(1, 10, 0, 0, MotionKind::Arc, 25.4);
    a.by_radius = true;
    a.radius = 12.7;
    Motion b = a;
    b.radius = 12.7005;
    for (int set = 0; set < kDataSets; ++set) b.centre[set][0] = a.centre[set][0] + 0.01;
    EXPECT_EQ(compare({a, end(2)}, {b, end(2)}).result.findings, 0);
    b.radius = 12.702;
    EXPECT_EQ(compare({a, end(2)}, {b, end(2)}).result.findings, 1);
}

TEST(CompareStreams, OneShiftIsOneFindingThatCountsEveryMotionOfIt) {
    Compared c = compare({move(1, 0, 0, 0), move(2, 1, 0, 0), move(3, 2, 0, 0), move(4, 2, 5, 0), end(5)},
                         {move(1, 0, 0, 0), move(2, 1.5, 0, 0), move(3, 2.5, 0, 0), move(4, 2.5, 5, 0), end(5)});
    ASSERT_EQ(c.findings.size(), 1u);
    EXPECT_EQ(c.findings[0].kind, FindingKind::Differs);
    EXPECT_EQ(c.findings[0].line, 2);
    EXPECT_NEAR(c.findings[0].shift[0][AxisX], 0.5, 1e-12);
    EXPECT_FALSE(c.findings[0].depends_on_data);
    EXPECT_EQ(c.result.differing, 3);
    EXPECT_EQ(c.result.first_line, 2);
}

TEST(CompareStreams, AMotionMissingOrExtraIsFoundByLookingAhead) {
    std::vector<Motion> path = {move(1, 0, 0, 0),
                                move(2, 1, 0, 0),
                                move(3, 1, 1, 0),
                                move(4, 0, 1, 0),
                                move(5, 0, 0, 0),
                                move(6, 2, 2, 0),
                                end(7)};
    std::vector<Motion> without = path;
    without.erase(without.begin() + 2);
    Compared missing = compare(path, without);
    ASSERT_EQ(missing.findings.size(), 1u);
    EXPECT_EQ(missing.findings[0].kind, FindingKind::Missing);
    EXPECT_EQ(missing.findings[0].line, 3);
    Compared extra = compare(without, path);
    ASSERT_EQ(extra.findings.size(), 1u);
    EXPECT_EQ(extra.findings[0].kind, FindingKind::Extra);
    EXPECT_EQ(extra.findings[0].other.line, 3);
}

TEST(CompareStreams, EveryCauseSinceTheLastAgreementStandsBehindAFinding) {
    // Two causes before the first difference: both are named, oldest first.
    Compared both =
        compare({cause(2, Cause::ModeWordInComment), cause(3, Cause::G92MissingAxis), move(4, 1, 0, 0), end(5)},
                {move(4, 2, 0, 0), end(5)});
    ASSERT_EQ(both.findings.size(), 1u);
    ASSERT_EQ(both.findings[0].cause_count, 2);
    EXPECT_EQ(both.findings[0].causes[0].line, 2);
    EXPECT_EQ(both.findings[0].causes[1].line, 3);
    EXPECT_STREQ(both.findings[0].causes[1].text, "BLOCK 3");
    EXPECT_NE(both.result.causes_met & 1u << static_cast<int>(Cause::G92MissingAxis), 0u);

    // A cause met while the motions still agreed stands behind a later
    // difference when no newer one does.
    Compared later = compare({cause(2, Cause::ReferenceReturn), move(3, 1, 0, 0), move(4, 1, 1, 0), end(5)},
                             {move(3, 1, 0, 0), move(4, 1, 3, 0), end(5)});
    ASSERT_EQ(later.findings.size(), 1u);
    ASSERT_EQ(later.findings[0].cause_count, 1);
    EXPECT_EQ(later.findings[0].causes[0].cause, Cause::ReferenceReturn);

    // A difference that depends on the machine data names the causes that
    // read machine data.
    Motion shifted = move(4, 1, 0, 0);
    shifted.end[1].v[AxisX] += 7.0;  // under the second set only
    Compared data = compare({cause(2, Cause::MachineCoordinates), cause(3, Cause::LowerCase), move(4, 1, 0, 0), end(5)},
                            {shifted, end(5)});
    ASSERT_EQ(data.findings.size(), 1u);
    EXPECT_TRUE(data.findings[0].depends_on_data);
    ASSERT_EQ(data.findings[0].cause_count, 1);
    EXPECT_EQ(data.findings[0].causes[0].cause, Cause::MachineCoordinates);
}

TEST(CompareStreams, AStopEndsTheComparisonAndIsNeverCalledTheSame) {
    // The original stops: not compared in full, and no finding.
    Compared original_stops =
        compare({move(1, 1, 0, 0), stop(2, StopReason::MacroStatement)}, {move(1, 1, 0, 0), move(2, 2, 0, 0), end(3)});
    EXPECT_FALSE(original_stops.result.complete);
    EXPECT_EQ(original_stops.result.original_stop, StopReason::MacroStatement);
    EXPECT_EQ(original_stops.result.original_stop_line, 2);
    EXPECT_EQ(original_stops.result.findings, 0);

    // The other stops where the original goes on: a finding that counts
    // the original's motions it does not make.
    Compared other_stops = compare({move(1, 1, 0, 0), move(2, 2, 0, 0), move(3, 3, 0, 0), end(4)},
                                   {move(1, 1, 0, 0), stop(2, StopReason::RepeatNotWhole)});
    ASSERT_EQ(other_stops.findings.size(), 1u);
    EXPECT_EQ(other_stops.findings[0].kind, FindingKind::OtherStops);
    EXPECT_EQ(other_stops.findings[0].stop, StopReason::RepeatNotWhole);
    EXPECT_EQ(other_stops.findings[0].count, 2);
    EXPECT_EQ(other_stops.result.differing, 2);
}

TEST(CompareStreams, MotionsMadeAfterTheOtherProgramEndedAreMissingFromIt) {
    Compared c = compare({move(1, 1, 0, 0), move(2, 2, 0, 0), move(3, 3, 0, 0), end(4)}, {move(1, 1, 0, 0), end(2)});
    ASSERT_EQ(c.findings.size(), 2u);
    EXPECT_EQ(c.findings[0].kind, FindingKind::Missing);
    EXPECT_EQ(c.findings[0].line, 2);
    EXPECT_EQ(c.findings[1].line, 3);
    EXPECT_EQ(c.result.differing, 2);
    // A stream cut off without its end: the rest is one finding.
    Compared cut = compare({move(1, 1, 0, 0), move(2, 2, 0, 0), move(3, 3, 0, 0)}, {move(1, 1, 0, 0)});
    ASSERT_EQ(cut.findings.size(), 1u);
    EXPECT_EQ(cut.findings[0].kind, FindingKind::OriginalGoesOn);
    EXPECT_EQ(cut.findings[0].count, 2);
}

TEST(PictureOfStreams, AFindingWithNoMotionIsStillMarked) {
    // A program that stops before it moves: its finding is marked where the
    // original's tool is.
    auto plot = std::make_unique<ncabs::check::Plot>();
    Motion start = move(0, 0, 0, 0, MotionKind::Start);
    ncabs::check::plot_motion(plot.get(), 0, start);
    ncabs::check::plot_motion(plot.get(), 0, move(1, 10, 0, 0, MotionKind::Rapid));
    Finding f;
    f.kind = FindingKind::OtherStops;
    f.number = 1;
    f.original = move(2, 20, 0, 0);
    f.other = Motion{};
    ncabs::check::plot_finding(plot.get(), f);
    ASSERT_EQ(plot->marker_count, 1);
    EXPECT_FLOAT_EQ(plot->markers[0].at[0], 20.0f);
    // The first segment runs from the start to the first motion's end.
    ASSERT_EQ(plot->count[0], 1);
    EXPECT_FLOAT_EQ(plot->segments[0][0].from[0], 0.0f);
    EXPECT_FLOAT_EQ(plot->segments[0][0].to[0], 10.0f);
}

// ncabs-expand's proof reports what no writing of its own should make:
// each kind of difference, named at the original's line, and that the
// output was not written.
TEST(ExpandProofReport, EveryKindOfDifferenceIsReportedAsAFaultOfTheExpansion) {
    struct Row {
        const char* what;
        std::vector<Motion> original, expansion;
        const char* text;
    };
    const Row rows[] = {
        {"a shifted end",
         {move(1, 0, 0, 0), move(2, 10, 0, 0), end(3)},
         {move(1, 0, 0, 0), move(2, 10, 0.5, 0), end(3)},
         "part.nc:2: the expansion differs: a feed move to Y 0.0000 in the original, 0.5000 at part.abs.nc:2"},
        {"another kind of motion",
         {move(1, 10, 0, 0, MotionKind::Rapid), end(2)},
         {move(1, 10, 0, 0, MotionKind::Feed), end(2)},
         "part.nc:1: the expansion differs: a rapid move in the original, a feed move at part.abs.nc:1"},
        {"the expansion stops",
         {move(1, 10, 0, 0), move(2, 20, 0, 0), end(3)},
         {move(1, 10, 0, 0), stop(2, StopReason::TwoDecimalPoints)},
         "part.nc:2: the expansion differs: part.abs.nc stops at its line 2: "},
        {"a motion missing from the expansion",
         {move(1, 10, 0, 0), move(2, 20, 0, 0), move(3, 30, 0, 0), end(4)},
         {move(1, 10, 0, 0), end(2)},
         "part.nc:2: the expansion differs: a feed move of the original is not in part.abs.nc"},
        {"a motion the original does not make",
         {move(1, 10, 0, 0), end(2)},
         {move(1, 10, 0, 0), move(2, 20, 0, 0), end(3)},
         "part.nc:2: the expansion differs: part.abs.nc:2 makes a feed move the original does not"},
    };
    for (const Row& r : rows) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ncabs::expand::ProofReport report;
        report.out = out;
        report.original_name = "part.nc";
        report.output_name = "part.abs.nc";
        report.setting = " (block delete off)";
        Stream a{r.original}, b{r.expansion};
        CompareSetup setup;
        setup.observer.context = &report;
        setup.observer.finding = ncabs::expand::report_proof_finding;
        CompareResult result = compare_motions({&a, next_of}, {&b, next_of}, setup);
        std::rewind(out);
        char text[1024] = {};
        std::size_t n = std::fread(text, 1, sizeof text - 1, out);
        std::fclose(out);
        std::string said(text, n);
        EXPECT_GE(result.findings, 1) << r.what;
        EXPECT_EQ(report.findings, result.findings) << r.what;
        EXPECT_NE(said.find(r.text), std::string::npos) << r.what << "\n" << said;
        EXPECT_NE(said.find(" (block delete off). This is a fault of ncabs-expand; part.abs.nc was not written\n"),
                  std::string::npos)
            << r.what << "\n"
            << said;
    }
}
