// End to end: ncabs-expand on small programs, one row per rule of what it
// writes, in the shape of LinuxCNC's tests/interp folders (a program in,
// the program that comes out); then its interface: exit statuses, the
// output that appears only once proven, and the names it refuses.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

using namespace ncabs_test;
namespace fs = std::filesystem;

namespace {

struct ExpandCase {
    const char* rule;
    std::string program;
    std::string options;   // before the two file names
    std::string expected;  // the output, with LF line ends (CR LF on disk); "" for none
    int status = 0;
    std::string said = "";  // a part of the report
};

// The expected output with the line that names it an expansion, after the
// "%" and the program number it opens with.
std::string marked(const std::string& expected, bool flat) {
    std::size_t at = 0;
    while (at < expected.size() && (expected[at] == '%' || expected[at] == 'O' || expected[at] == ':')) {
        std::size_t end = expected.find('\n', at);
        at = end == std::string::npos ? expected.size() : end + 1;
    }
    if (at == expected.size()) return expected;
    std::string mark = flat ? "(EXPANDED FLAT BY NCABS-EXPAND)\n" : "(EXPANDED BY NCABS-EXPAND)\n";
    return expected.substr(0, at) + mark + expected.substr(at);
}

void check_expansion(const ExpandCase& c) {
    TempDir dir;
    dir.write("p.nc", c.program);
    ToolRun run = run_expand_tool(dir, c.options + (c.options.empty() ? "" : " ") + "p.nc out.nc");
    EXPECT_EQ(run.status, c.status) << c.rule << "\n" << run.console;
    if (c.status == 0) {
        EXPECT_EQ(dir.read("out.nc"), crlf(marked(c.expected, c.options.find("--flat") != std::string::npos)))
            << c.rule << "\n"
            << run.console;
    } else {
        EXPECT_FALSE(dir.exists("out.nc")) << c.rule;
    }
    EXPECT_NE(run.console.find(c.said), std::string::npos) << c.rule << "\n" << run.console;
    EXPECT_EQ(dir.read("p.nc"), c.program) << c.rule;
    // Nothing is left beside the output.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".ncabs-expand-", 0), 0u) << c.rule;
}

const std::string kStart = "G92 X0 Y0 Z10.\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST(ExpandRules, PositionsAreWrittenAbsoluteWithTheDecimalsTheyNeed) {
    const ExpandCase cases[] = {
        {"G91 words become absolute positions; the first G91 becomes G90; I, J, K stay",
         kStart + "G91 G00 X10. Y5.\nG01 Z-2.5 F100\nG02 X10. Y0 I5. J0\nM30\n", "",
         kStart + "G90 G00 X10. Y5.\nG01 Z7.500 F100\nG02 X20. Y5. I5. J0\nM30\n"},
        {"a word with more decimals raises them for every later word", kStart + "G91 G01 X0.0625 F100\nY1.\nM30\n", "",
         kStart + "G90 G01 X0.0625 F100\nY1.\nM30\n"},
        {"only the axes the block names get a word; a number without a point counts thousandths",
         kStart + "G91 G01 X100 F100\nY1.5\nM30\n", "", kStart + "G90 G01 X0.100 F100\nY1.500\nM30\n"},
        {"inches have four decimals", "G20 G92 X0 Y0 Z1.\nG91 G01 X1. F10.\nY0.5\nM30\n", "",
         "G20 G92 X0 Y0 Z1.\nG90 G01 X1. F10.\nY0.5000\nM30\n"},
        {"a word read as a lenient control reads it keeps the blanks after it",
         kStart + "g91 g01 x 1. f100\nX+1. (G90)\nY 2 . X1.\nM30\n", "",
         kStart + "G90 g01 X1. f100\nX2. (G90)\nY2. X3.\nM30\n"},
        {"a position of ten digits before the point is refused, never written approximately",
         kStart + "G91 G01 X999999999. F100\nX2.\nM30\n", "", "", 2,
         "p.nc:3: X reaches 1000000001 here, beyond the nine digits before the point that a control reads"},
        {"so is a hole's", kStart + "G91 G81 X999999999. R-8. Z-5. K2 F80\nM30\n", "", "", 2,
         "p.nc:2: X reaches 1999999998 here"},
        {"and so is the intermediate point of a reference return", kStart + "G91 G30 X1600000000. Z0\nM30\n", "", "", 2,
         "p.nc:2: X reaches 1600000000 here"},
        {"and a G10 offset written absolute",
         kStart + "G90 G10 L2 P2 X10. Y5. Z0\nG91 G10 L2 P2 X1600000000. Y1. Z0\nM30\n", "", "", 2,
         "p.nc:3: X reaches 1600000010 here"},
        // Found by fuzz_expand: rounded through a double, 15 digits lost a
        // twentieth of a millimetre.
        {"a number without a point gets its point among its own digits, exactly, however many",
         kStart + "G91 G28 Z0\nG28 Z5555555555555555\nG90 G00 Z10.\nM30\n", "",
         kStart + "G90 G28 Z10.\nG91 (INCREMENTAL: Z DEPENDS ON THE REFERENCE POINT AFTER G28 AT LINE 2)\nG28 "
                  "Z5555555555555.555\nG90 (ABSOLUTE AGAIN)\nG90 G00 Z10.\nM30\n"},
        {"an arc by R keeps its R", kStart + "G91 G03 X10. Y10. R10. F100\nM30\n", "",
         kStart + "G90 G03 X10. Y10. R10. F100\nM30\n"},
        // Found by fuzz_expand: the kept depth was read in Fanuc's
        // increments, Z-5.050, and the proof called the expansion a fault.
        {"a cycle's kept depth without a point is whole millimetres to LinuxCNC",
         "G91 G98 G81 R-2. Z-55. F100\nG81 Z-5050\nX0. G28 Z-5. F520\nX0.\nM30\n", "--control linuxcnc --start 0,0,50.",
         "(START X0. Y0. Z50. FROM --start)\nG90 G98 G81 R48. Z-7. F100\nG81 Z-5002.\nX0. G28 Z45. F520\n"
         "G91 (INCREMENTAL: X DEPENDS ON THE REFERENCE POINT AFTER G28 AT LINE 3)\nX0. R-2. Z-5050.\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, CannedCyclesInG91GetAbsoluteLevelsAndTheirRepeatsWrittenOut) {
    const ExpandCase cases[] = {
        {"K repeats in G91: a block per hole, the M word on the first only",
         kStart + "G91 G99 G81 X10. R-8. Z-5. K3 F80 M08\nG80\nM30\n", "",
         kStart + "G90 G99 G81 X10. R2. Z-3. F80 M08\nX20.\nX30.\nG80\nM30\n", 0,
         "p.nc:2: note: its 3 holes are written one block each"},
        {"L repeats in G91, as LinuxCNC writes them", kStart + "G91 G98 G82 X5. Y5. R-8. Z-5. P0.5 L2 F80\nG80\nM30\n",
         "", kStart + "G90 G98 G82 X5. Y5. R2. Z-3. P0.5 F80\nX10. Y10.\nG80\nM30\n"},
        {"the holes after a cycle block carry their place; Q stays",
         kStart + "G91 G99 G83 X5. R-8. Z-5. Q2. F80\nX5.\nY5.\nG80\nM30\n", "",
         kStart + "G90 G99 G83 X5. R2. Z-3. Q2. F80\nX10.\nY5.\nG80\nM30\n"},
        {"a repeat that steps no axis drills the same place again: its K is kept",
         kStart + "G91 G98 G81 R-8. Z-5. K2 F80\nG80\nM30\n", "", kStart + "G90 G98 G81 R2. Z-3. K2 F80\nG80\nM30\n"},
        {"in G90 a repeat drills the same place again: kept as written",
         kStart + "G90 G98 G81 X10. Y5. R2. Z-5. K2 F80\nG80\nM30\n", "",
         kStart + "G90 G98 G81 X10. Y5. R2. Z-5. K2 F80\nG80\nM30\n"},
        {"a block that drills and ends the program: its M30 after its last hole, expanded and flat",
         kStart + "G91 G81 X10. R-8. Z-5. K2 F80 M30\n", "", kStart + "G90 G81 X10. R2. Z-3. F80\nX20.\nM30\n"},
        {"the same, flat", kStart + "G91 G81 X10. R-8. Z-5. K2 F80 M30\n", "--flat",
         kStart + "G00 X10. F80\nG00 Z2.\nG01 Z-3.\nG00 Z10.\nG00 X20.\nG00 Z2.\nG01 Z-3.\nG00 Z10.\nM30\n"},
        {"a new R moves the bottom too: the hole block gets a Z, after a word read across a blank",
         kStart + "G91 G99 G81 X10. R-8. Z-5. F80\nX5. R -6. (SHALLOW)\nG80\nM30\n", "",
         kStart + "G90 G99 G81 X10. R2. Z-3. F80\nX15. R4. Z-1. (SHALLOW)\nG80\nM30\n"},
        {"K0 keeps the cycle's data, written with absolute levels",
         kStart + "G91 G99 G83 R-8. Z-5. Q2. K0 F80\nX10.\nX10.\nG80\nM30\n", "",
         kStart + "G90 G99 G83 R2. Z-3. Q2. K0 F80\nX10.\nX20.\nG80\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, DwellsAndReferenceReturns) {
    const ExpandCase cases[] = {
        {"a dwell's X is a time", kStart + "G91 G01 X5. F100\nG04 X1.5\nX5.\nM30\n", "",
         kStart + "G90 G01 X5. F100\nG04 X1.5\nX10.\nM30\n"},
        {"G91 G28: the intermediate point written as the point it is",
         "G92 X0 Y0 Z12.5\nG91 G28 Z0\nG90 G00 Z20.\nM30\n", "",
         "G92 X0 Y0 Z12.5\nG90 G28 Z12.500\nG90 G00 Z20.\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, SubprogramCallsAreWrittenOut) {
    const ExpandCase cases[] = {
        {"M98 P L: a comment line and the blocks of each call; N dropped in them; the subprogram not written",
         "%\nO1000 (MAIN)\nG92 X0 Y0 Z10.\nN10 G00 X10. M98 P2000 L2\nN20 M30\nO2000 (SUB)\nN1 G91 G01 X5. F100\n"
         "N2 Y5. M99\n%\n",
         "",
         "%\nO1000 (MAIN)\nG92 X0 Y0 Z10.\nN10 G00 X10.\n(M98 P2000 L2 - CALL 1 OF 2)\nG90 G01 X15. F100\nY5.\n"
         "(M98 P2000 L2 - CALL 2 OF 2)\nG90 G01 X20. F100\nY10.\nN20 M30\n%\n",
         0, "p.nc:4: note: M98 P2000 L2 is written out: 2 calls"},
        {"the repeat count in P's leading digits, and M97 to a label",
         kStart + "G91\nM98 P22000\nM97 P500\nM30\nO2000\nG01 X1. F100\nM99\nN500 Y2.\nM99\n", "",
         kStart + "G90\n(M98 P22000 - CALL 1 OF 2)\nG01 X1. F100\n(M98 P22000 - CALL 2 OF 2)\nG01 X2. F100\n"
                  "(M97 P500 - CALL 1 OF 1)\nY2.\nM30\n"},
        {"calls within calls", kStart + "M98 P1 L2\nM30\nO1\nG91 G00 X1.\nM98 P2\nM99\nO2\nY1.\nM99\n", "",
         kStart + "(M98 P1 L2 - CALL 1 OF 2)\nG90 G00 X1.\n(M98 P2 - CALL 1 OF 1)\nY1.\n(M98 P1 L2 - CALL 2 OF 2)\n"
                  "G90 G00 X2.\n(M98 P2 - CALL 1 OF 1)\nY2.\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, WhatDependsOnTheMachineStaysIncrementalInOneRun) {
    const ExpandCase cases[] = {
        {"after a reference return", kStart + "G91 G00 X10.\nG28 Z0\nG01 Z-5. F100\nX5.\nG90 G00 Z50.\nX20.\nM30\n", "",
         kStart + "G90 G00 X10.\nG28 Z10.\nG91 (INCREMENTAL: Z DEPENDS ON THE REFERENCE POINT AFTER G28 AT LINE "
                  "3)\nG01 Z-5. F100\nX5.\nG90 (ABSOLUTE AGAIN)\nG90 G00 Z50.\nX20.\nM30\n",
         0, "p.nc:4: note: Z depends on the reference point after G28 at line 3; lines 4-5 stay incremental (G91)"},
        {"after a move in machine coordinates", kStart + "G90 G53 G00 Z0\nG91 G01 Z-5. F100\nG90 Z5.\nM30\n", "",
         kStart + "G90 G53 G00 Z0\nG91 (INCREMENTAL: Z DEPENDS ON THE MACHINE POSITION AFTER G53 AT LINE 2)\nG91 G01 "
                  "Z-5. F100\nG90 (ABSOLUTE AGAIN)\nG90 Z5.\nM30\n",
         0, "Z depends on the machine position after G53 at line 2"},
        {"after a work offset selected in G91", kStart + "G91 G00 X10.\nG55\nX5.\nG90 X0 Y0 Z5.\nM30\n", "",
         kStart + "G90 G00 X10.\nG55\nG91 (INCREMENTAL: X DEPENDS ON THE WORK OFFSET SELECTED AT LINE 3)\nX5.\nG90 "
                  "(ABSOLUTE AGAIN)\nG90 X0. Y0. Z5.\nM30\n",
         0, "X depends on the work offset selected at line 3"},
        {"a G10 in G91 adds to an offset the program never set",
         kStart + "G91 G10 L2 P2 X1. Y1. Z0\nG90 G00 X5.\nM30\n", "",
         kStart + "G91 (INCREMENTAL: THE WORK OFFSET IT ADDS TO IS THE CONTROL'S OWN, WHICH THE PROGRAM HAS NOT SET)\n"
                  "G91 G10 L2 P2 X1. Y1. Z0\nG90 (ABSOLUTE AGAIN)\nG90 G00 X5.\nM30\n",
         0, "the work offset it adds to is the control's own"},
        {"a G10 in G91 after one in G90 is written as the offset it makes",
         kStart + "G90 G10 L2 P2 X10. Y5. Z0\nG91 G10 L2 P2 X1. Y1. Z0\nG90 G00 X5.\nM30\n", "",
         kStart + "G90 G10 L2 P2 X10. Y5. Z0\nG90 G10 L2 P2 X11. Y6. Z0.\nG90 G00 X5.\nM30\n"},
        {"a rotary axis that would turn the short way",
         "G92 X0 Y0 Z10. A0\nG91 G01 A90. F100\nA200.\nA100.\nX10.\nM30\n", "",
         "G92 X0 Y0 Z10. A0\nG90 G01 A90. F100\nG91 (INCREMENTAL: A TURNS TO 290.000 DEGREES, WHICH A CONTROL THAT "
         "ROLLS OVER AT 360 WOULD REACH THE SHORT WAY)\nA200.\nA100.\nG90 (ABSOLUTE AGAIN)\nX10.\nM30\n",
         0, "lines 3-4 stay incremental (G91)"},
        {"a position where millimetres and inches meet, which no six decimals hold: rounded, a repeated G92 would "
         "carry the error on",
         "G92 X0 Y0 Z10.\nM98 P100 L2\nM30\nO100\nG92 X0 Y0 Z10.\nG91 G00 X1.\nG20 X1.\nG21\nM99\n", "",
         "G92 X0 Y0 Z10.\n(M98 P100 L2 - CALL 1 OF 2)\nG92 X0 Y0 Z10.\nG90 G00 X1.\nG91 (INCREMENTAL: X HAS NO EXACT "
         "ABSOLUTE VALUE IN SIX DECIMALS HERE, WHERE MILLIMETRES AND INCHES MEET)\nG20 X1.\nG90 (ABSOLUTE AGAIN)\n"
         "G21\n(M98 P100 L2 - CALL 2 OF 2)\nG92 X0 Y0 Z10.\nG90 G00 X1.\nG91 (INCREMENTAL: X HAS NO EXACT ABSOLUTE "
         "VALUE IN SIX DECIMALS HERE, WHERE MILLIMETRES AND INCHES MEET)\nG20 X1.\nG90 (ABSOLUTE AGAIN)\nG21\nM30\n",
         0, "p.nc:7: note: X has no exact absolute value in six decimals here"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, TheStartIsWrittenWhereItIsNeededAndRefusedWhereItIsMissing) {
    const std::string incremental = "%\nO5\nG91 G00 X10. Y10.\nG01 Z-5. F100\nM30\n%\n";
    const ExpandCase cases[] = {
        {"the start given, before the mode line", incremental, "--start 0,0,50.",
         "%\nO5\n(START X0. Y0. Z50. FROM --start)\nG90 G00 X10. Y10.\nG01 Z45. F100\nM30\n%\n", 0,
         "; start X0. Y0. Z50.;"},
        {"G20 on the mode line: the start is in inches", "G20 G91 G00 X1. Y1.\nG01 Z-0.5 F10.\nM30\n", "--start 0,0,2.",
         "(START X0. Y0. Z2. FROM --start)\nG20 G90 G00 X1. Y1.\nG01 Z1.5000 F10.\nM30\n"},
        {"the start is where the tool stands when the program begins: taken at the first move, in its unit",
         "G00 Z1.\nG91 G20 G00 C90. X1.\nG90 G00 Z2.\nM30\n", "--start 0,0,2.",
         "(START X0. Y0. Z2. FROM --start)\nG00 Z1.\nG91 (INCREMENTAL: C DEPENDS ON THE MACHINE'S OWN POSITION AT "
         "THE START)\nG91 G20 G00 C90. X1.\nG90 G00 Z2.\nM30\n"},
        {"absolute moves with no G90 line before the first G91 set the position: the start changes nothing",
         "G0 X10. Y10. Z2. F100\nG91\nG1 Z-4.\nM30\n", "--start 0,0,50.",
         "(START X0. Y0. Z50. FROM --start)\nG0 X10. Y10. Z2. F100\nG90\nG1 Z-2.\nM30\n"},
        {"and none is needed", "G0 X10. Y10. Z2. F100\nG91\nG1 Z-4.\nM30\n", "",
         "G0 X10. Y10. Z2. F100\nG90\nG1 Z-2.\nM30\n"},
        {"an axis those moves leave alone still needs one", "G0 X10. Y10.\nG91\nG1 Z-4.\nM30\n", "", "", 2,
         "p.nc:3: Z here depends on where the tool stands at the start; give it with --start X,Y,Z"},
        {"needed and missing", incremental, "", "", 2,
         "p.nc:3: X here depends on where the tool stands at the start; give it with --start X,Y,Z"},
        {"a number without a point", incremental, "--start 0,0,50", "", 2,
         "50 has no decimal point, which ncabs would read as thousandths; write 50. for 50"},
        {"absolute first moves need none", "G90 G00 X10. Y10. Z50.\nG91 G01 Z-5. F100\nM30\n", "",
         "G90 G00 X10. Y10. Z50.\nG90 G01 Z45. F100\nM30\n"},
        {"homing and G92 need none", "G91 G28 X0 Y0 Z0\nG92 X0 Y0 Z0\nG00 X10.\nM30\n", "",
         "G91 (INCREMENTAL: X DEPENDS ON THE START, WHICH NO --START GAVE)\nG91 G28 X0 Y0 Z0\nG90 (ABSOLUTE "
         "AGAIN)\nG92 X0 Y0 Z0\nG00 X10.\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, CutterCompensationAndCodesThatChangeNoPathAreKeptWhereTheyStand) {
    const std::string profile = kStart +
                                "T1 M06\nG64 P0.01\nG05.1 Q1\nG91 G41 D1 G01 X10. Y5. F200\nY20.\nG02 X10. Y-10. I0 "
                                "J-10.\nG40 G01 X-10. Y-5.\nG05.1 Q0\nM30\n";
    const ExpandCase cases[] = {
        {"G41 with D and G40 on the lead-in and lead-out in G91; G64 and G05.1 as written", profile, "",
         kStart + "T1 M06\nG64 P0.01\nG05.1 Q1\nG90 G41 D1 G01 X10. Y5. F200\nY25.\nG02 X20. Y15. I0 J-10.\nG40 G01 "
                  "X10. Y10.\nG05.1 Q0\nM30\n"},
        {"a flat program has no compensation", profile, "--flat", "", 2,
         "p.nc:5: G41 (cutter radius compensation) cannot be written flat: controls of the grbl class have none"},
        {"and leaves out, with their words and one note, the codes grbl does not know",
         kStart + "G64 P0.01\nG187 P2 E0.01\nG91 G01 X10. F200\nG05.1 Q1 G01 Y5.\nM30\n", "--flat",
         kStart + "G90 G01 X10. F200\nG01 Y5.\nM30\n", 0,
         "p.nc:2: note: codes that change no programmed path (G64, G05.1, G187 and their like) are left out from here "
         "on: controls of the grbl class reject codes they do not know\n"},
        {"but a P that G10 in the same block reads stays with it", "G90 G5G10 L2 P2 X10. Y10. Z0\nG55 G00 X0\nM30\n",
         "--flat --start 0,0,0.", "G90 G10 L2 P2 X10. Y10. Z0\n(START X0. Y0. Z0. FROM --start)\nG55 G00 X0.\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, BlockDelete) {
    const std::string moves_in_g91 = kStart + "G91 G01 X5. F100\n/Y5.\nX5. Y5.\nM30\n";
    const ExpandCase cases[] = {
        {"a / block that moves nothing, or moves in G90, keeps its /",
         kStart + "G90 G01 X5. F100\n/M08\n/G00 X20.\nG90 X30.\nM30\n", "",
         kStart + "G90 G01 X5. F100\n/M08\n/G00 X20.\nG90 X30.\nM30\n", 0, "both block delete settings"},
        {"a / block that moves in G91 needs the setting", moves_in_g91, "", "", 2,
         "p.nc:3: this block-delete block makes what follows depend on the block delete switch"},
        {"a G91 move from where a / block in G90 left the tool", kStart + "G90 G01 X5. F100\n/G00 X20.\nG91 X5.\nM30\n",
         "", "", 2, "p.nc:4: this block moves in G91 from where the block-delete block at line 3 leaves the tool"},
        {"a / block with a program number, which ends the program, needs the setting",
         kStart + "G90 G01 X5. F100\n/:2000\nX10.\nM30\n", "", "", 2,
         "p.nc:3: this block-delete block makes what follows depend on the block delete switch"},
        // Found by fuzz_expand: with the switch on, X20. drills a hole; off,
        // the /G00 ends the cycle and X20. is a rapid. The cycles kept say
        // both; plain moves cannot.
        {"a / block that ends a cycle, flat", "%\nG91 G00 X15. Y10.\nG81 R2. Z-57. F80\n/G00\nX20.\nM30\n%\n",
         "--flat --start 0,0,50.", "", 2,
         "p.nc:4: this block-delete block makes what follows depend on the block delete switch"},
        {"the same with the cycles kept", "%\nG91 G00 X15. Y10.\nG81 R2. Z-57. F80\n/G00\nX20.\nM30\n%\n",
         "--start 0,0,50.",
         "%\n(START X0. Y0. Z50. FROM --start)\nG90 G00 X15. Y10.\nG81 R52. Z-5. F80\n/G00\nX35.\nM30\n%\n", 0,
         "both block delete settings"},
        {"a / block that sets the level flat holes return to",
         kStart + "G90 G00 X5.\n/G99\nG81 X10. R2. Z-3. F80\nM30\n", "--flat", "", 2,
         "p.nc:3: this block-delete block makes what follows depend on the block delete switch"},
        // Found by fuzz_expand: the start from --start is taken at the first
        // block that moves or dwells, in its unit. With the switch on that
        // is a later block, after G20: 50 is inches there, and the flat
        // G98 return level, or an absolute word after a G91 move, can say
        // only one of the two.
        {"a / block that takes the start from --start, flat",
         "%\n/G04 X1.\nG20\nG00 X10. Y10.\nG98 G81 R-18. Z-5. "
         "F80\nX10.\nG80\nM30\n%\n",
         "--flat --start 0,0,50.", "", 2,
         "p.nc:2: this block-delete block takes the start from --start, which with the switch on a later block takes, "
         "in the unit and work offsets in force there; give --block-delete on or off"},
        {"the same, an absolute word after it", "G21\n/G04 X1.\nG20\nG91 G00 X1.\nM30\n", "--start 25.4,0,50.", "", 2,
         "p.nc:2: this block-delete block takes the start from --start"},
        {"--block-delete on leaves them out", moves_in_g91, "--block-delete on",
         kStart + "G90 G01 X5. F100\nX10. Y5.\nM30\n", 0, "1 block that begins with \"/\" is left out"},
        {"--block-delete off writes them without /", moves_in_g91, "--block-delete off",
         kStart + "G90 G01 X5. F100\nY5.\nX10. Y10.\nM30\n", 0, "1 block that begins with \"/\" is written without it"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandRules, SettingsAndTheProgramsFrame) {
    const ExpandCase cases[] = {
        {"G92 and G52 kept, their G91 written as G90; %, O and M30 kept",
         "%\nO7 (FRAME)\n" + kStart + "G91 G52 X1.\nG01 X2. F100\nG91 G92 X0\nX3.\nM30\n%\n", "",
         "%\nO7 (FRAME)\n" + kStart + "G90 G52 X1.\nG01 X1. F100\nG90 G92 X0\nX3.\nM30\n%\n"},
        {"--program-number", "%\nO1234 (PART)\n" + kStart + "G91 X5.\nM30\n%\n", "--program-number 2002",
         "%\nO2002 (PART)\n" + kStart + "G90 X5.\nM30\n%\n"},
        {"a program that runs into another program's number ends there, and so does its expansion, without it",
         kStart + "G91 G01 X1. F100\nO2000\nG01 X5.\nM99\n", "", kStart + "G90 G01 X1. F100\n"},
        {"so it does after a first block that writes nothing: written, empty, and said why", "M98 P1 L0\n:1 M08\nM30\n",
         "", "", 0,
         "out.nc: warning: no block written: the program ends at line 2, at another program's number, "
         "before any block it runs\n"},
        {"but words that would move, and no motion, are never proven", "M98 P1 L0\n:1 Y1.\nM30\n", "", "", 2,
         "p.nc: not expanded: it holds axis words but gives no motion; out.nc was not written\n"},
        {"nor is a file whose lines end in CR alone, which is one line to a control, with a %...",
         "%\rG92 X0 Y0 Z0\rG91 G01 X1. F100\rM30\r%\r", "", "", 2,
         "p.nc: not expanded: its lines end in CR alone, which a control does not read as line ends; save it with CR "
         "LF or LF line ends. out.nc was not written\n"},
        {"...or without", "G92 X0 Y0 Z0\rG91 G01 X1. F100\rM30\r", "", "", 2,
         "p.nc: not expanded: its lines end in CR alone"},
        {"a program number on a line of its own before a run is written whole, without the blanks it is read across",
         "O\f00000000000000000000000000000000000000012 G91 Z0\nM30\n", "",
         "O00000000000000000000000000000000000000012\nG91 (INCREMENTAL: Z DEPENDS ON THE START, WHICH NO --START "
         "GAVE)\nG91 Z0\nG90 (ABSOLUTE AGAIN)\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandInterface, OutputAppearsOnlyOnceProvenAndAnExistingOneIsKeptOtherwise) {
    struct Row {
        const char* what;
        std::string program;
        std::string options;
        int status;
        std::string said;
    };
    const Row rows[] = {
        {"a macro alarm", kStart + "G91 G01 X1. F100\n#3000=1 (TOOL BROKEN)\nM30\n", "", 2,
         "p.nc:3: not followed: macro alarm 3001 (TOOL BROKEN): the control stops here"},
        {"a start needed", "G91 G00 X10.\nM30\n", "", 2, "give it with --start X,Y,Z"},
        {"more blocks than allowed, by a call", kStart + "M98 P1 L50\nM30\nO1\nG91 G01 X1. F100\nM99\n",
         "--max-blocks 20", 2,
         "p.nc:2: the expanded program would hold more than 20 blocks (--max-blocks), by the call at line 2"},
        {"a flat hole of millions of pecks stops there too, and at once",
         kStart + "G90 G83 X1. R2. Z-3773899. Q0.001 F80\nG80\nM30\n", "--flat --max-blocks 1000", 2,
         "p.nc:2: the expanded program would hold more than 1,000 blocks (--max-blocks)"},
        {"a repeat that would run for minutes", kStart + "G90 G81 X1. R2. Z-5. K99999999 F100\nM30\n", "", 2,
         "p.nc:2: stopped: the holes of this block would run more than 20,00"},
        {"calls nested without end", kStart + "M98 P1\nM30\nO1\nM98 P1\nM99\n", "", 2,
         "p.nc:5: not followed: subprogram calls nested deeper than 10 levels"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.program);
        dir.write("out.nc", "OLD OUTPUT\n");
        ToolRun run = run_expand_tool(dir, r.options + (r.options.empty() ? "" : " ") + "p.nc out.nc");
        EXPECT_EQ(run.status, r.status) << r.what << "\n" << run.console;
        EXPECT_NE(run.console.find(r.said), std::string::npos) << r.what << "\n" << run.console;
        EXPECT_EQ(dir.read("out.nc"), "OLD OUTPUT\n") << r.what;
        // Nothing is claimed of work that was not done.
        EXPECT_EQ(run.console.find("written out"), std::string::npos) << r.what << "\n" << run.console;
        EXPECT_EQ(run.console.find("note: its"), std::string::npos) << r.what << "\n" << run.console;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2) << r.what << ": a file was left beside the output";
    }
    // A proven output replaces the old one.
    TempDir dir;
    dir.write("p.nc", kStart + "G91 G01 X1. F100\nM30\n");
    dir.write("out.nc", "OLD OUTPUT\n");
    ASSERT_EQ(run_expand_tool(dir, "p.nc out.nc").status, 0);
    EXPECT_EQ(dir.read("out.nc"), crlf(marked(kStart + "G90 G01 X1. F100\nM30\n", false)));
}

TEST(ExpandInterface, TheNotesComeOncePerLineWithACountInTheOrderOfTheLines) {
    // The subprogram's hole, run three times before line 3 runs, is noted
    // once with its count, after line 3's.
    TempDir dir;
    dir.write("p.nc",
              "G92 X0 Y0 Z10.\nM98 P100 L3\nG90 G81 X50. R2. Z-3. F80\nG80\nM30\nO100\nG91 G81 X10. R-8. Z-5. "
              "F80\nG80\nM99\n");
    ToolRun run = run_expand_tool(dir, "--flat p.nc out.nc");
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console.substr(0, run.console.find("out.nc: ")),
              "p.nc:2: note: M98 P100 L3 is written out: 3 calls, each as the blocks it runs\n"
              "p.nc:3: note: its 1 hole is written as plain moves\n"
              "p.nc:7: note: its 1 hole is written as plain moves (3 times)\n");
}

TEST(ExpandInterface, CallsThatMultiplyPastTheRunLimitAreRefusedAtOnceByBothTools) {
    // L9999 inside L9999: 100 million passes. The first pass of the outer
    // call tells what the rest would run; once it has run, both tools stop,
    // in milliseconds on the release build, rather than after the 20
    // million blocks the limit allows.
    const std::string program =
        "%\nO0100 (NESTED REPEATS)\nG21 G17 G40 G80\nG92 X0 Y0 Z10.\nM98 P200 L9999\nM30\nO200\nM98 P300 "
        "L9999\nM99\nO300\nG91 G01 X0.001 F100\nM99\n%\n";
    const std::string said =
        "p.nc:5: stopped: the calls of this block, 9,999 passes of 20,000 blocks and holes each, would run more "
        "than 20,0";
    TempDir dir;
    dir.write("p.nc", program);
    for (bool expand : {true, false}) {
        auto begun = std::chrono::steady_clock::now();
        ToolRun run = expand ? run_expand_tool(dir, "p.nc out.nc") : run_check_tool(dir, "p.nc p.nc");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        EXPECT_EQ(run.status, 2) << run.console;
        EXPECT_EQ(run.console.rfind(said, 0), 0u) << run.console;
        EXPECT_LT(seconds, 5.0) << (expand ? "ncabs-expand" : "ncabs-check");
    }
    EXPECT_FALSE(dir.exists("out.nc"));
}

TEST(ExpandInterface, AnOutputThatNamesTheOriginalOrCannotBeReplacedSafelyIsRefused) {
    TempDir dir;
    const std::string program = kStart + "G91 G01 X1. F100\nM30\n";
    dir.write("p.nc", program);
    dir.write("locked.nc", "LOCKED\n");
    fs::permissions(dir / "locked.nc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink(dir / "p.nc", dir / "link.nc");
    fs::create_symlink(dir / "elsewhere.nc", dir / "dangling.nc");
    fs::create_directory(dir / "folder");
    struct Row {
        const char* args;
        const char* said;
    };
    std::vector<Row> rows = {
        {"p.nc p.nc", "ncabs-expand: p.nc is the original program; nothing written"},
        {"p.nc ./p.nc", "ncabs-expand: ./p.nc is the original program"},
        {"p.nc link.nc", "ncabs-expand: link.nc is the original program"},
        // WASI knows no permission bits: its manual says so.
        {kToolsOnWasm ? "p.nc folder" : "p.nc locked.nc",
         kToolsOnWasm ? "ncabs-expand: folder is a folder" : "ncabs-expand: locked.nc is read-only"},
        {"p.nc folder", "ncabs-expand: folder is a folder"},
        {"missing.nc out.nc", "ncabs-expand: cannot open missing.nc"},
    };
    // Windows finds a file whatever the letter case of its name. A link
    // that leads nowhere is a reparse point there, which wine does not
    // make of a Linux link: that row runs on Linux only.
    if (kToolsOnWindows) {
        rows.push_back({"p.nc P.NC", "ncabs-expand: P.NC is the original program"});
    } else {
        rows.push_back(
            {"p.nc dangling.nc", "ncabs-expand: dangling.nc is a symbolic link, which a rename would replace"});
    }
    for (const Row& r : rows) {
        ToolRun run = run_expand_tool(dir, r.args);
        EXPECT_EQ(run.status, 2) << r.args << "\n" << run.console;
        EXPECT_EQ(run.console.rfind(r.said, 0), 0u) << r.args << "\n" << run.console;
    }
    EXPECT_EQ(dir.read("p.nc"), program);
    EXPECT_EQ(dir.read("locked.nc"), "LOCKED\n");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.nc"));
}

TEST(ExpandInterface, TheOutputIsOnTheDiskBeforeSuccessIsReported) {
    // The system calls, as strace sees them: the temporary file flushed to
    // the disk, renamed over the output, then its folder flushed; ncabs
    // flushes the file it writes and its folder. A power cut after success
    // loses nothing.
    if (kToolsOnWindows) GTEST_SKIP() << "FlushFileBuffers and MoveFileExW are not seen by strace";
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    dir.write("p.nc", kStart + "G91 G01 X1. F100\nM30\n");
    auto calls = [&](const std::string& tool, const std::string& args) {
        // LeakSanitizer will not run under ptrace: a sanitizer build traced
        // runs without it.
        std::string command = "cd " + shell_quote(dir.path().string()) +
                              " && ASAN_OPTIONS=detect_leaks=0 strace -f -o trace.txt -e "
                              "trace=fsync,rename,renameat,renameat2 " +
                              tool + " " + args + " </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string seen;
        for (const std::string& line : lines_of(dir.read("trace.txt"))) {
            if (line.find("fsync(") != std::string::npos) seen += "fsync ";
            if (line.find("rename") != std::string::npos) seen += "rename ";
        }
        return seen;
    };
    EXPECT_EQ(calls(NCABS_EXPAND_BINARY, "p.nc out.nc"), "fsync rename fsync ");
    EXPECT_EQ(calls(NCABS_BINARY, "p.nc abs.nc"), "fsync fsync ");
    EXPECT_EQ(dir.read("out.nc"), crlf(marked(kStart + "G90 G01 X1. F100\nM30\n", false)));
}

TEST(ExpandInterface, AnInterruptedRunLeavesNothingBehind) {
    if (kToolsOnWindows) GTEST_SKIP() << "wine gives a console program no Ctrl-C for a signal sent to it";
    if (kToolsOnWasm)
        GTEST_SKIP() << "WASI has no signals: its manual says an interrupted run leaves its temporary file";
    // Calls that write out 27 million blocks, within the run limit: far
    // longer than the moment before the interrupt.
    TempDir dir;
    dir.write("p.nc", kStart + "M98 P1 L9000000\nM30\nO1\nG91 G01 X1. F100\nM99\n");
    dir.write("out.nc", "OLD OUTPUT\n");
    ToolRun run = run_expand_tool(dir, "p.nc out.nc & pid=$!; sleep 0.3; kill -INT $pid; wait $pid");
    EXPECT_EQ(run.status, 128 + 2) << run.console;
    EXPECT_EQ(dir.read("out.nc"), "OLD OUTPUT\n");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".ncabs-expand-", 0), 0u) << "left behind";
}

TEST(ExpandInterface, UsageHelpAndVersion) {
    struct Row {
        const char* args;
        int status;
        std::string said;
    };
    const Row rows[] = {
        {"--help", 0, "usage: ncabs-expand"},
        {"--version", 0, std::string("ncabs-expand ") + NCABS_VERSION + "\n"},
        {"p.nc", 2, "ncabs-expand: give the original program and the output to write"},
        {"--block-delete maybe p.nc o.nc", 2, "ncabs-expand: --block-delete takes on or off: maybe"},
        {"--program-number 0 p.nc o.nc", 2, "ncabs-expand: --program-number takes a number from 1 to 99999999"},
        {"--start 1.,2. p.nc o.nc", 2, "ncabs-expand: --start takes three numbers"},
        {"--fast p.nc o.nc", 2, "ncabs-expand: unknown option --fast"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        ToolRun run = run_expand_tool(dir, r.args);
        EXPECT_EQ(run.status, r.status) << r.args;
        EXPECT_EQ(run.console.rfind(r.said, 0), 0u) << r.args << "\n" << run.console;
    }
}

// "-": a program piped in and out. Standard output gets the program, byte
// for byte the file's, only once proven; the report then goes to standard
// error; a refused run writes nothing there.
TEST(ExpandInterface, APipeInAndOutCarriesTheProvenProgramOnly) {
    const std::string program = "%\nO10 (PIPED)\n" + kStart + "G91 G01 X5. F100\nG81 R-8. Z-3. F80\nX5.\nG80\nM30\n%\n";
    TempDir dir;
    dir.write("p.nc", program);
    ASSERT_EQ(run_expand_tool(dir, "--flat p.nc file.nc").status, 0);
    ToolRun piped = run_expand_tool(dir, "--flat - -", {program});
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(piped.console, dir.read("file.nc"));
    EXPECT_EQ(piped.errors.rfind("stdin:5: note: its 1 hole is written as plain moves\n", 0), 0u) << piped.errors;
    EXPECT_NE(piped.errors.find("stdout: "), std::string::npos) << piped.errors;
    // Nothing is left in the folder: the program waited in a scratch file.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);

    // Read from a pipe, written to a file: the report stays on standard
    // output.
    ToolRun to_file = run_expand_tool(dir, "--flat - again.nc", {program});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(dir.read("again.nc"), dir.read("file.nc"));
    EXPECT_NE(report_text(to_file.console).find("again.nc: "), std::string::npos) << to_file.console;
    EXPECT_EQ(to_file.errors, "");

    struct Refused {
        const char* what;
        std::string program;
        std::string args;
        std::string said;
    };
    const Refused refused[] = {
        {"a start needed", "G21\nG91 G01 X1. F100\nM30\n", "- -",
         "stdin:2: X here depends on where the tool stands at the start; give it with --start X,Y,Z\n"},
        {"a usage error", program, "--start 1,2,3 - -", "ncabs-expand: --start 1,2,3: 1 has no decimal point"},
    };
    for (const Refused& r : refused) {
        ToolRun run = run_expand_tool(dir, r.args, {r.program});
        EXPECT_EQ(run.status, 2) << r.what;
        EXPECT_EQ(run.console, "") << r.what << ": nothing on standard output";
        EXPECT_EQ(run.errors.rfind(r.said, 0), 0u) << r.what << "\n" << run.errors;
    }

    // ncabs-check reads one of its programs from standard input.
    ToolRun checked = run_check_tool(dir, "p.nc -", {dir.read("file.nc")});
    EXPECT_EQ(checked.status, 0) << checked.console;
    EXPECT_EQ(checked.console.rfind("same toolpath: ", 0), 0u) << checked.console;
    ToolRun first = run_check_tool(dir, "- file.nc", {program});
    EXPECT_EQ(first.status, 0) << first.console;
    // A file named stdin is no program from standard input.
    ToolRun named = run_expand_tool(dir, "--flat - stdin", {program});
    EXPECT_EQ(named.status, 0) << named.console;
    EXPECT_EQ(dir.read("stdin"), dir.read("file.nc"));
    ToolRun both = run_check_tool(dir, "- -", {program});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.console.rfind("ncabs-check: standard input (-) can be only one of the two programs\n", 0), 0u);
}

// A run of more than a second shows one line of progress on a terminal,
// on standard error, updated in place and covered before the report; in a
// pipe or a file, none. script(1) gives the run a pseudo-terminal, and
// NCABS_PROGRESS_AFTER=0 shows the line at once.
TEST(ExpandInterface, ProgressShowsOnATerminalOnly) {
    if (kToolsOnWindows || kToolsOnWasm) GTEST_SKIP() << "script(1) gives a terminal to Linux programs only";
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) here";
    TempDir dir;
    dir.write("long.nc", "G21\nG92 X0 Y0 Z0\nM98 P1 L200000\nM30\nO1\nG91 G01 X1. F100\nM99\n");
    struct Row {
        const char* binary;
        std::string args;
        const char* counted;
        std::string report;  // the report's last line's beginning
    };
    const Row rows[] = {
        {NCABS_EXPAND_BINARY, "long.nc out.nc", " blocks written, ", "out.nc: 400,004 blocks"},
        {NCABS_CHECK_BINARY, "long.nc long.nc", " motions compared, ", "same toolpath: 200,000 moves"},
    };
    const std::string line = "\rlong.nc: 100% of 60 bytes read, ";
    for (const Row& r : rows) {
        const std::string command = "NCABS_PROGRESS_AFTER=0 " + shell_quote(r.binary) + " " + r.args;
        ToolRun on_terminal = run_program("script", dir, "-qfec " + shell_quote(command) + " /dev/null");
        const std::string& seen = on_terminal.console;
        std::size_t first = seen.find(line);
        ASSERT_NE(first, std::string::npos) << seen.substr(0, 400);
        EXPECT_NE(seen.find(r.counted, first), std::string::npos) << seen.substr(0, 400);
        // The last line shown is covered with spaces before the report.
        std::size_t last = seen.rfind(line);
        std::size_t cleared = seen.find('\r', last + 1);
        ASSERT_NE(cleared, std::string::npos);
        std::size_t back = seen.find_first_not_of(' ', cleared + 1);
        EXPECT_GT(back, cleared + 20) << seen.substr(last);
        EXPECT_EQ(seen[back], '\r') << seen.substr(last);
        EXPECT_NE(seen.find(r.report, back), std::string::npos) << seen.substr(last);
        // Into a file, none, however soon it was asked for.
        ToolRun into_file = run_program("env", dir, command);
        EXPECT_EQ(into_file.status, 0) << into_file.console;
        EXPECT_EQ(into_file.errors, "") << r.args;
        EXPECT_EQ(into_file.console.find('\r'), std::string::npos) << r.args;
    }
}

// The motions rs274 makes of a program: its STRAIGHT_TRAVERSE,
// STRAIGHT_FEED and ARC_FEED lines without their numbers.
std::string rs274_motions(const TempDir& dir, const std::string& program) {
    // rs274 empties a file in $HOME as it starts: a HOME of its own.
    ToolRun run = run_program(
        "env", dir, "HOME=" + shell_quote(dir.path().string()) + " rs274 -g " + shell_quote(program) + " canon.txt");
    EXPECT_EQ(run.status, 0) << program << ": rs274 refused it\n" << run.console << run.errors;
    std::istringstream canon(dir.read("canon.txt"));
    std::string motions;
    for (std::string line; std::getline(canon, line);) {
        for (const char* kind : {"STRAIGHT_TRAVERSE(", "STRAIGHT_FEED(", "ARC_FEED("}) {
            std::size_t at = line.find(kind);
            if (at != std::string::npos) motions += line.substr(at) + "\n";
        }
    }
    return motions;
}

// As LinuxCNC runs a filter program named in its INI file's [FILTER]
// section: through sh -c with the file's name appended, AXIS_PROGRESS_BAR
// set, standard input closed, standard output into the file it loads.
TEST(ExpandInterface, AsLinuxCncsFilterItWritesTheProvenProgramAndItsProgress) {
    if (kToolsOnWindows || kToolsOnWasm) GTEST_SKIP() << "LinuxCNC runs filter programs on Linux";
    TempDir dir;
    const std::string program = read_file(fs::path(NCABS_MACRO_FIXTURES_DIR) / "step_down_slot.ngc");
    dir.write("slot.ngc", program);
    ASSERT_EQ(run_expand_tool(dir, "--control linuxcnc slot.ngc file.ngc").status, 0);
    const std::string filter = shell_quote(NCABS_EXPAND_BINARY) + " --control linuxcnc --filter";
    ToolRun run = run_program("env", dir, "AXIS_PROGRESS_BAR=1 sh -c " + shell_quote(filter + " 'slot.ngc'") + " <&-");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.console, dir.read("file.ngc"));
    // Progress from 0 to 100, then the report, on standard error.
    EXPECT_EQ(run.errors.rfind("FILTER_PROGRESS=0\n", 0), 0u) << run.errors;
    std::size_t done = run.errors.find("FILTER_PROGRESS=100\n");
    ASSERT_NE(done, std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("stdout: 32 blocks", done), std::string::npos) << run.errors;
    if (std::system("command -v rs274 >/dev/null 2>&1") == 0) {
        dir.write("filtered.ngc", run.console);
        std::string filtered = rs274_motions(dir, "filtered.ngc");
        EXPECT_NE(filtered, "");
        EXPECT_EQ(filtered, rs274_motions(dir, "slot.ngc"));
    }
    // What LinuxCNC would not run as it is read: a failure, its reason on
    // standard error for LinuxCNC's dialog, nothing on standard output.
    dir.write("fanuc.nc", "G21\nG91 G01 X1. F100\nM30\n");
    ToolRun refused = run_program("env", dir, "AXIS_PROGRESS_BAR=1 sh -c " + shell_quote(filter + " 'fanuc.nc'"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.console, "");
    EXPECT_NE(refused.errors.find("fanuc.nc:2: X here depends on where the tool stands at the start"),
              std::string::npos)
        << refused.errors;
    // A Fanuc macro program, opened in LinuxCNC through the filter: written
    // out for LinuxCNC, and rs274 moves as it moves the hand-checked
    // expansion.
    dir.write("pads.nc", read_file(fs::path(NCABS_MACRO_FIXTURES_DIR) / "g65_arguments.nc"));
    dir.write("pads.expanded", read_file(fs::path(NCABS_MACRO_FIXTURES_DIR) / "g65_arguments.expanded"));
    const std::string fanuc_filter = shell_quote(NCABS_EXPAND_BINARY) + " --control fanuc --filter";
    ToolRun fanuc =
        run_program("env", dir, "AXIS_PROGRESS_BAR=1 sh -c " + shell_quote(fanuc_filter + " 'pads.nc'") + " <&-");
    EXPECT_EQ(fanuc.status, 0) << fanuc.errors;
    EXPECT_NE(fanuc.console.find("(O0200)\r\n"), std::string::npos) << fanuc.console;
    EXPECT_EQ(fanuc.console.find("G65"), fanuc.console.find("(G65") + 1) << "a call left in the program";
    if (std::system("command -v rs274 >/dev/null 2>&1") == 0) {
        dir.write("pads.ngc", fanuc.console);
        std::string filtered = rs274_motions(dir, "pads.ngc");
        EXPECT_NE(filtered, "");
        EXPECT_EQ(filtered, rs274_motions(dir, "pads.expanded"));
    }
    // The control the programs are written for is named; the output is
    // LinuxCNC's.
    ToolRun unnamed = run_program(NCABS_EXPAND_BINARY, dir, "--filter fanuc.nc");
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_EQ(unnamed.errors,
              "ncabs-expand: --filter needs --control: the control the programs it is given are written for "
              "(linuxcnc, fanuc, haas or grbl)\n");
    ToolRun to_grbl = run_program(NCABS_EXPAND_BINARY, dir, "--control fanuc --to grbl --filter fanuc.nc");
    EXPECT_EQ(to_grbl.status, 2);
    EXPECT_EQ(to_grbl.errors,
              "ncabs-expand: --filter writes the program LinuxCNC runs: --to linuxcnc, not --to grbl\n");
}

TEST(ExpandFlat, EachCycleBecomesThePlainMovesOfItsHoles) {
    const ExpandCase cases[] = {
        {"G73 in G91 under G98 with K: pecks with a retract of 0.254 mm, back to the initial level",
         kStart + "G91 G98 G73 X10. R-8. Z-5. Q2. K2 F80\nG80 G01 X5.\nM30\n", "--flat",
         kStart + "G00 X10. F80\nG00 Z2.\nG01 Z0.\nG00 Z0.254\nG01 Z-2.\nG00 Z-1.746\nG01 Z-3.\nG00 Z10.\nG00 X20.\n"
                  "G00 Z2.\nG01 Z0.\nG00 Z0.254\nG01 Z-2.\nG00 Z-1.746\nG01 Z-3.\nG00 Z10.\nG01 X25.\nM30\n",
         0, "p.nc:2: note: its 2 holes are written as plain moves"},
        {"G82 in G90 under G99: a dwell in seconds at the bottom, the M word on the first move",
         kStart + "G90 G99 G82 X10. Y5. R2. Z-3. P500 F80 M08\nX20.\nG80\nG00 Z10.\nM30\n", "--flat",
         kStart + "G00 X10. Y5. F80 M08\nG00 Z2.\nG01 Z-3.\nG04 P0.5\nG00 Z2.\nG00 X20.\nG01 Z-3.\nG04 P0.5\n"
                  "G00 Z2.\nG00 Z10.\nM30\n"},
        {"G83 in G90 under G98: out to R between pecks", kStart + "G90 G98 G83 X5. R2. Z-4. Q2.5 F80\nG80\nM30\n",
         "--flat",
         kStart + "G00 X5. F80\nG00 Z2.\nG01 Z-0.500\nG00 Z2.\nG00 Z-0.246\nG01 Z-3.\nG00 Z2.\nG00 Z-2.746\n"
                  "G01 Z-4.\nG00 Z10.\nM30\n"},
        {"G85 in G91 under G99 with K: feeds back up to R", kStart + "G91 G99 G85 Y5. R-8. Z-5. K2 F80\nG80\nM30\n",
         "--flat", kStart + "G00 Y5. F80\nG00 Z2.\nG01 Z-3.\nG01 Z2.\nG00 Y10.\nG01 Z-3.\nG01 Z2.\nM30\n"},
        {"G89 in G90 under G98: feeds from the bottom straight to the initial level",
         kStart + "G90 G98 G89 X5. R2. Z-3. P0.5 F80\nG80\nM30\n", "--flat",
         kStart + "G00 X5. F80\nG00 Z2.\nG01 Z-3.\nG04 P0.5\nG01 Z10.\nM30\n"},
        {"after the holes the first move says the original's G01",
         kStart + "G91 G01 X1. F200\nG81 X5. R-8. Z-5. F80\nG80\nX5.\nM30\n", "--flat",
         kStart + "G90 G01 X1. F200\nG00 X6. F80\nG00 Z2.\nG01 Z-3.\nG00 Z10.\nG01 X11.\nM30\n"},
        {"the start is taken at the first move, before a cycle block in G91: its initial level is where that move "
         "leaves the tool",
         "G00 Z40.\nG91 G81 X10. R-8. Z-5. F80\nG80\nM30\n", "--flat --start 0,0,50.",
         "(START X0. Y0. Z50. FROM --start)\nG00 Z40.\nG00 X10. F80\nG00 Z32.\nG01 Z27.\nG00 Z40.\nM30\n"},
        {"a cycle block that moves first takes the start in the unit it selects: its G20 goes on the first move",
         "G91 G20 G81 X1. R-0.2 Z-0.3 F8.\nG80\nM30\n", "--flat --start 0,0,2.",
         "(START X0. Y0. Z2. FROM --start)\nG00 X1. G20 F8.\nG00 Z1.8000\nG01 Z1.5000\nG00 Z2.\nM30\n"},
        {"a K0 block drills nothing and moves nothing: the start is taken at the first move, after a G52 between "
         "them, and the initial level is the start's Z (found by fuzz_macro: the proof called this a fault)",
         "G81 Z-12. K0\nG52 Z-12.\nY80.\nM30\n", "--flat --start 0.,0.,50.",
         "G52 Z-12.\n(START X0. Y0. Z50. FROM --start)\nG00 Y80.\nG01 Z-12.\nG00 Z50.\nM30\n"},
        {"in a run each move says its distance mode, and the block's own G90. goes",
         "G92 X0 Y0 Z10.\nG91 G00 C90.\nG81 G90. X10. R2. Z-3. F80\nG80\nM30\n", "--flat",
         "G92 X0 Y0 Z10.\nG91 (INCREMENTAL: C DEPENDS ON THE MACHINE'S OWN POSITION AT THE START)\nG91 G00 C90.\n"
         "G90 G00 X10. F80\nG90 G00 Z2.\nG90 G01 Z-3.\nG90 G00 Z10.\nM30\n"},
        {"in a run a hole that makes no move still says the distance mode its block selects",
         "G92 X0 Y0 Z10.\nG91 G00 C90.\nG90 G00 X10.\nG91 G81 X0 R0 Z0 F80\nG10 L2 P2 Z1.\nG80 G55 G00 Z5.\nM30\n",
         "--flat",
         "G92 X0 Y0 Z10.\nG91 (INCREMENTAL: C DEPENDS ON THE MACHINE'S OWN POSITION AT THE START)\nG91 G00 C90.\n"
         "G90 G00 X10.\nG91 F80\nG10 L2 P2 Z1.\nG55 G00 Z5.\nM30\n"},
        {"the program's number stays first, on a line of its own before the moves",
         "O0210 G91 G98 G81 X10. R-8. Z-5. F80\nG80\nM30\n", "--flat --start 0,0,50.",
         "(START X0. Y0. Z50. FROM --start)\nO0210\nG00 X10. F80\nG00 Z42.\nG01 Z37.\nG00 Z50.\nM30\n"},
        {"a hole at the tool's own level, with no R, makes no move and is written as none",
         kStart + "G90 G01 Z-2. F80\nG81 Z-2.\nG80\nM30\n", "--flat", kStart + "G90 G01 Z-2. F80\nM30\n"},
        {"dwells in seconds with a point", kStart + "G04 X1.5\nG04 P1500\nG04 P0.25\nM30\n", "--flat",
         kStart + "G04 P1.5\nG04 P1.5\nG04 P0.25\nM30\n"},
        // Found by fuzz_expand: the cycle block's E stayed, and the proof
        // called it a fault (E, which no code of this block reads).
        {"a code left out takes its E along, also from a cycle block",
         kStart + "G187 P2 E0.001 G81 G99 X5. R2. Z-3. F80\nG80\nM30\n", "--flat",
         kStart + "G00 X5. F80\nG00 Z2.\nG01 Z-3.\nG00 Z2.\nM30\n"},
        // Found by fuzz_expand: P2 is two seconds to LinuxCNC and grbl.
        {"as the control named reads them", kStart + "G04 P2\nG04 P1500\nM30\n", "--flat --control linuxcnc",
         kStart + "G04 P2.\nG04 P1500.\nM30\n"},
    };
    for (const ExpandCase& c : cases) check_expansion(c);
}

TEST(ExpandFlat, EveryCycleInG90AndG91UnderG98AndG99WithAndWithoutKIsProvenFlat) {
    // The moves of each combination, proven by the comparison that holds a
    // hole against its moves; the rows above give their text.
    for (const char* cycle : {"G73", "G81", "G82", "G83", "G85", "G89"}) {
        for (const char* distance : {"G90", "G91"}) {
            for (const char* level : {"G98", "G99"}) {
                for (const char* repeat : {"", " K3"}) {
                    std::string levels = std::string(distance) == "G90" ? "X5. Y5. R2. Z-5." : "X5. Y5. R-8. Z-7.";
                    std::string block = std::string(distance) + " " + level + " " + cycle + " " + levels;
                    if (std::string(cycle) == "G73" || std::string(cycle) == "G83") block += " Q1.5";
                    if (std::string(cycle) == "G82" || std::string(cycle) == "G89") block += " P0.5";
                    block += repeat + std::string(" F80");
                    TempDir dir;
                    dir.write("p.nc", kStart + block + "\nX15.\nG80\nG00 Z20.\nM30\n");
                    ToolRun run = run_expand_tool(dir, "--flat p.nc out.nc");
                    ASSERT_EQ(run.status, 0) << block << "\n" << run.console;
                    std::string out = dir.read("out.nc");
                    for (const char* gone : {"G73", "G8", "G98", "G99", "K3", "Q1.5", "P0.5 "})
                        EXPECT_EQ(out.find(gone), std::string::npos) << block << ": " << gone << "\n" << out;
                    // ncabs-check, which compares as the proof does, finds the same toolpath;
                    // rs274 is the independent judge (tests/interop).
                    ToolRun check = run_check_tool(dir, "p.nc out.nc");
                    EXPECT_EQ(check.status, 0) << block << "\n" << check.console;
                }
            }
        }
    }
}

// Found by fuzz_expand: a hole that makes no move (its bottom where the
// tool stands, and no R) at the block that takes the start from --start
// wrote no line to take it there; after a G20 the flat program took 50 as
// inches. The proof caught it (exit 1); such a hole is refused.
TEST(ExpandFlat, AHoleThatMakesNoMoveWhereTheStartIsTakenIsRefused) {
    TempDir dir;
    dir.write("p.nc", "G85 X0 Y0 Z50.\nG20\nG91 G01 X0.0625 F10.\nM30\n");
    ToolRun run = run_expand_tool(dir, "--flat --start 0,0,50. p.nc out.nc");
    EXPECT_EQ(run.status, 2) << run.console;
    EXPECT_EQ(run.console,
              "p.nc:1: this hole makes no move, and the start from --start is taken at it: written flat, the start "
              "would be taken at a later block, in the unit and work offsets in force there; it cannot be written "
              "flat\n");
    EXPECT_FALSE(dir.exists("out.nc"));
    // With the cycle kept, the control drills it as the original says.
    EXPECT_EQ(run_expand_tool(dir, "--start 0,0,50. p.nc out.nc").status, 0);
}

// Found by fuzz_expand: a block with a cycle code kept the P of the G64 a
// flat program leaves out, though no code of its written block reads P.
TEST(ExpandFlat, ACodeLeftOutTakesItsPFromABlockWhoseCycleReadsNone) {
    ExpandCase c{"G64 P with G81 in a G92 block", kStart + "G64 P0.01 G92 G81 X1.\nG80 G00 X5.\nM30\n", "--flat",
                 kStart + "G92 X1.\nG00 X5.\nM30\n"};
    check_expansion(c);
}

TEST(ExpandFlat, CyclesThatNeedTheSpindleAreRefused) {
    for (const char* cycle : {"G74", "G76", "G84", "G86", "G87", "G88"}) {
        TempDir dir;
        dir.write("p.nc", kStart + "S500 M03\n" + cycle + " X5. R2. Z-5. P1. F100\nG80\nM30\n");
        ToolRun run = run_expand_tool(dir, "--flat p.nc out.nc");
        EXPECT_EQ(run.status, 2) << cycle << "\n" << run.console;
        EXPECT_EQ(run.console.rfind(std::string("p.nc:3: ") + cycle + " needs the spindle", 0), 0u) << run.console;
        EXPECT_FALSE(dir.exists("out.nc")) << cycle;
    }
}
