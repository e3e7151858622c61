// End to end: ncabs-check on programs converted by the built ncabs, and on
// conversions touched by hand: the verdict, the line it names, the likely
// cause, the exit status and the picture.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_case.h"

using namespace ncabs_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first line of a report that is no note: the first finding, or the
// summary.
std::string first_finding(const std::string& report) {
    for (const std::string& line : lines_of(report))
        if (line.find(": note: ") == std::string::npos) return line;
    return "";
}

std::string last_line(const std::string& report) {
    std::vector<std::string> lines = lines_of(report);
    return lines.empty() ? "" : lines.back();
}

// Converts program (with answers) in dir into name_abs.nc and returns the
// ncabs-check arguments that go with it.
std::string convert(const TempDir& dir, const std::string& name, const std::string& program,
                    const std::string& answers = "") {
    dir.write(name + ".nc", program);
    ToolRun run = run_tool(dir, name + ".nc " + name + "_abs.nc", {answers});
    EXPECT_EQ(run.status, 0) << name;
    std::string start;
    if (!answers.empty()) {
        std::istringstream words(answers);
        std::string x, y, z;
        words >> x >> y >> z;
        start = "--start " + shell_quote(x + "," + y + "," + z) + " ";
    }
    return start + name + ".nc " + name + "_abs.nc";
}

// A contour whose last moves name every axis.
const std::string kContour =
    "%\nO0001 (CONTOUR)\nG21 G17\nG92 X0 Y0 Z10.\nG91 G00 X10. Y10.\nG01 Z-12. F100\nX50.\nY30.\n"
    "G03 X-10. Y10. I-10. J0\nG01 X-40. Y0 Z0\nX5. Y-5. Z1.\nG00 X0 Y0 Z11.\nM30\n%\n";

}  // namespace

// The findings of a report: its lines that name a line of the original
// and are no notes.
int finding_lines(const std::string& report, const std::string& name) {
    int n = 0;
    for (const std::string& line : lines_of(report))
        if (line.rfind(name + ":", 0) == 0 && line.find(": note: ") == std::string::npos &&
            line.size() > name.size() + 1 && std::isdigit(static_cast<unsigned char>(line[name.size() + 1])))
            ++n;
    return n;
}

// The count of differences the summary gives, or -1.
int summary_count(const std::string& report, const std::string& name) {
    std::string last = last_line(report);
    if (last.rfind(name + ": ", 0) != 0) return -1;
    return std::atoi(last.c_str() + name.size() + 2);
}

TEST(Check, EachKnownCauseIsFoundAtItsLineWithWhatToDo) {
    struct Row {
        const char* fixture;
        int line;                        // the original's line of the first finding
        const char* message;             // in the finding
        std::vector<const char*> notes;  // in the notes on its likely causes
    };
    const Row rows[] = {
        {"dwell_with_x", 7, "dwell differs: 1.000 s in the original, 11.000 s", {"G04 X1. is a dwell"}},
        {"cycle_incremental", 6, "hole differs", {"is a canned cycle in G91"}},
        {"cycle_repeat_k", 6, "the converted program stops", {"repeats its hole; ncabs rewrote K"}},
        {"cycle_repeat_l", 7, "hole differs", {"canned cycle in G91", "ncabs kept L and wrote the block in G90"}},
        {"subprogram", 10, "position differs: X 20.000 in the original, 10.000", {"calls a subprogram"}},
        {"reference_return", 9, "depends on the work offsets", {"G91 G28 Z0 sends the machine to its reference point"}},
        {"g53_move", 7, "depends on the work offsets", {"moves in machine coordinates"}},
        {"offset_incremental", 7, "depends on the work offsets", {"selects a work offset in G91"}},
        {"inch_without_point", 5, "X 0.1000 in the original, 1.0000", {"inch input without a decimal point"}},
        {"lower_case", 6, "X 13.000 in the original, 10.000", {"holds a lower-case word"}},
        {"blank_in_word", 6, "X 3.005 in the original, 3.500", {"has a blank between a letter and its number"}},
        {"rotary_incremental", 8, "A 180.000 in the original, 90.000", {"turns a rotary axis in G91"}},
        // Two causes before one finding: both are named.
        {"g92_missing_axis",
         5,
         "depends on the work offsets",
         {"sets the start without naming every axis", "(G92 WITHOUT Y) holds G90, G91 or G92 in a comment"}},
        // The G91 that ncabs inserts after such a comment.
        {"offset_comment_g91", 7, "Z -1.000 in the original, 49.000", {"names a work offset and G90, after which"}},
        {"mode_word_in_comment", 8, "Z 50.000 in the original, 40.000", {"(PART IN G91) holds G90, G91 or G92"}},
        {"offset_missing_axis", 5, "depends on the work offsets", {"G90 G55 X0 Y0 selects another work offset"}},
        {"offset_table_write", 7, "depends on the work offsets", {"G10 L2 P2 X10. Y10. Z0 writes a work offset"}},
        // 0.0625 in written as 0.063: a difference of 0.0127 mm.
        {"inch_tenths", 5, "X 0.0625 in the original, 0.0630", {"has more decimals than ncabs writes"}},
        {"block_delete", 8, "Y 5.000 in the original, 10.000", {"/Y5. is a block-delete block"}},
        // Millimetres and inches added as numbers, and back.
        {"unit_switch", 7, "X 1.3937 in the original, 11.0000", {"G20 switches between millimetres and inches"}},
    };
    for (const Row& r : rows) {
        TempDir dir;
        std::string name = r.fixture;
        fs::path fixtures(NCABS_CHECK_FIXTURES_DIR);
        fs::path answers = fixtures / (name + ".answers");
        std::string args =
            convert(dir, name, read_file(fixtures / (name + ".nc")), fs::exists(answers) ? read_file(answers) : "");
        ToolRun run = run_check_tool(dir, "--plot p.svg " + args);
        EXPECT_EQ(run.status, 1) << name << "\n" << run.console;
        std::string finding = first_finding(run.console);
        EXPECT_EQ(finding.rfind(name + ".nc:" + std::to_string(r.line) + ": ", 0), 0u) << name << "\n" << run.console;
        EXPECT_NE(finding.find(r.message), std::string::npos) << name << "\n" << run.console;
        for (const char* note : r.notes) {
            bool noted = false;
            for (const std::string& line : lines_of(run.console))
                noted = noted || (line.find(": note: ") != std::string::npos && line.find(note) != std::string::npos);
            EXPECT_TRUE(noted) << name << ": " << note << "\n" << run.console;
        }
        EXPECT_EQ(run.errors, "");
        // Every difference the summary counts is named on a line of its own
        // and marked in the picture.
        int counted = summary_count(run.console, name + ".nc");
        EXPECT_GE(counted, 1) << name << "\n" << run.console;
        EXPECT_EQ(finding_lines(run.console, name + ".nc"), counted) << name << "\n" << run.console;
        std::string svg = dir.read("p.svg");
        for (int k = 1; k <= counted; ++k)
            EXPECT_NE(svg.find("<title>difference " + std::to_string(k) + "</title>"), std::string::npos)
                << name << " " << k;
    }
}

TEST(Check, OneCauseIsOneFindingHoweverManyMotionsFollowFromIt) {
    // One dwell written with X shifts every later X: one finding, counted.
    TempDir dir;
    std::string args =
        convert(dir, "dwell", "G92 X0 Y0 Z10.\nG91 G04 X1.\nG01 X1. F100\nX1.\nX1.\nY1.\nG00 Z5.\nM30\n");
    ToolRun run = run_check_tool(dir, args);
    EXPECT_EQ(run.status, 1);
    // G91 G04 X1. at X 0 is G90 G04 X1. converted: the same dwell, and every
    // later X one more.
    EXPECT_EQ(last_line(run.console), "dwell.nc: 1 difference in 5 of 6 moves; first at line 3") << run.console;
}

TEST(Check, TheExamplesThatConvertExactlyAreTheSameToolpath) {
    struct Row {
        const char* example;
        int status;
    };
    // drill_offsets holds G91 canned cycles and an offset selected in G91.
    const Row rows[] = {{"mill_arcs", 0}, {"windows_crlf", 0}, {"drill_offsets", 1}};
    for (const Row& r : rows) {
        TempDir dir;
        fs::path examples(NCABS_EXAMPLES_DIR);
        std::string name = r.example;
        fs::path answers = examples / (name + ".answers");
        std::string args =
            convert(dir, name, read_file(examples / (name + ".nc")), fs::exists(answers) ? read_file(answers) : "");
        ToolRun run = run_check_tool(dir, args);
        EXPECT_EQ(run.status, r.status) << name << "\n" << run.console;
        if (r.status == 0) {
            // The summary, after a note on how numbers without a point
            // were read where the program holds them.
            std::vector<std::string> lines = lines_of(run.console);
            EXPECT_EQ(last_line(run.console).rfind("same toolpath: ", 0), 0u) << run.console;
            EXPECT_EQ(lines.size(), name == "windows_crlf" ? 2u : 1u) << run.console;
            if (name == "windows_crlf") {
                EXPECT_EQ(lines.front().rfind("windows_crlf.nc:5: note: 2 dimension words have no decimal point", 0),
                          0u)
                    << run.console;
            }
        }
    }
}

TEST(Check, AConversionTouchedByHandIsCaughtAtTheLine) {
    TempDir dir;
    std::string args = convert(dir, "part", kContour);
    std::string converted = dir.read("part_abs.nc");
    ASSERT_EQ(run_check_tool(dir, args).status, 0);

    struct Row {
        const char* what;
        std::string from, to;  // text of the converted program replaced
        std::string finding;   // the start of the first finding
    };
    const Row rows[] = {
        {"one X word 0.01 off", "X60.\r\n", "X60.010\r\n",
         "part.nc:7: position differs: X 60.000 in the original, 60.010 in part_abs.nc:7 (by 0.010)"},
        {"one line deleted", "X15. Y45. Z-1.\r\n", "",
         "part.nc:11: motion missing: a feed move of the original has no counterpart"},
        {"one line doubled", "Y40.\r\n", "Y40.\r\nY40.\r\n",
         "part.nc:9: extra motion: part_abs.nc:9 makes a feed move"},
        // Without the move before it, the arc starts elsewhere: its centre,
        // taken from the start, moves too, and its end lies off its circle,
        // which a control refuses.
        {"a line before an arc deleted", "Y40.\r\n", "",
         "part.nc:8: the converted program stops at part_abs.nc:8: an arc whose end lies off its circle: radius "
         "10.000 at its start, 40.000 at its end, more than Fanuc accepts"},
        {"a feed made a rapid", "G01 X10.", "G00 X10.",
         "part.nc:10: move differs: a feed move in the original, a rapid"},
        // Without a move that names one axis, the next that does not name it
        // goes elsewhere.
        {"an absolute move deleted", "X60.\r\n", "",
         "part.nc:7: position differs: X 60.000 in the original, 10.000 in part_abs.nc:7"},
    };
    for (const Row& r : rows) {
        std::string touched = converted;
        std::size_t at = touched.find(r.from);
        ASSERT_NE(at, std::string::npos) << r.what << "\n" << converted;
        touched.replace(at, r.from.size(), r.to);
        dir.write("part_abs.nc", touched);
        ToolRun run = run_check_tool(dir, args);
        EXPECT_EQ(run.status, 1) << r.what << "\n" << run.console;
        EXPECT_EQ(first_finding(run.console).rfind(r.finding, 0), 0u) << r.what << "\n" << run.console;
    }
}

TEST(Check, TheStartIsReadAsNcabsReadsItsAnswers) {
    // The start typed to ncabs as 50. (fifty) is 50. to the checker too; 50
    // without a point is 0.05 to both, so the pair no longer agrees.
    TempDir dir;
    dir.write("p.nc", "G91 G00 X10. Y10.\nG01 Z-5. F100\nM30\n");
    ASSERT_EQ(run_tool(dir, "p.nc p_abs.nc", {"0 0 50.\n"}).status, 0);
    ToolRun same = run_check_tool(dir, "--start 0,0,50. p.nc p_abs.nc");
    EXPECT_EQ(same.status, 0);
    EXPECT_NE(last_line(same.console).find("; start X0.000 Y0.000 Z50.000 (from --start)"), std::string::npos)
        << same.console;
    EXPECT_EQ(same.console.find("no decimal point"), std::string::npos) << same.console;
    // The start used is named, and a start without any point is noted.
    ToolRun thousandths = run_check_tool(dir, "--start 0,0,50 p.nc p_abs.nc");
    EXPECT_EQ(thousandths.status, 1);
    EXPECT_EQ(lines_of(thousandths.console).front(),
              "p.nc: note: --start 0,0,50 has no decimal point, so each number counts thousandths, as ncabs reads "
              "the answers at its prompts; write 50. for 50");
    EXPECT_NE(last_line(thousandths.console).find("; start X0.000 Y0.000 Z0.050 (from --start)"), std::string::npos)
        << thousandths.console;
    EXPECT_EQ(run_check_tool(dir, "--start 0,0,5e1 p.nc p_abs.nc").status, 1);   // 5e1 is 50 thousandths
    EXPECT_EQ(run_check_tool(dir, "--start 0,0,5.e1 p.nc p_abs.nc").status, 0);  // 5.e1 is 50
}

TEST(Check, AStartTypedAtThePromptsIsInTheUnitOfTheModeLine) {
    struct Row {
        const char* what;
        std::string program;
        std::string typed;
    };
    const Row rows[] = {
        {"G20 on the mode line", "G20 G91 G00 X1. Y1.\nG01 Z-0.5 F10.\nX2.\nM30\n", "0 0 2."},
        {"G21 on the mode line", "G21 G91 G00 X10. Y10.\nG01 Z-5. F100\nX20.\nM30\n", "0 0 50."},
        {"G20 on an earlier line", "G20\nG91 G00 X1. Y1.\nG01 Z-0.5 F10.\nX2.\nM30\n", "0 0 2."},
    };
    for (const Row& r : rows) {
        TempDir dir;
        std::string args = convert(dir, "p", r.program, r.typed + "\n");
        ToolRun run = run_check_tool(dir, args);
        EXPECT_EQ(run.status, 0) << r.what << "\n" << run.console;
        EXPECT_EQ(run.console.rfind("same toolpath: ", 0), 0u) << r.what << "\n" << run.console;
    }
}

TEST(Check, ASameVerdictStandsAloneWithItsCountsInThousands) {
    // Lower-case words read as a lenient control reads them, in a program
    // of 1,500 moves, against its expansion: no cause explains a
    // difference, so none is noted.
    TempDir dir;
    std::string program = "g92 x0 y0 z10.\ng91 g01 f100\n";
    for (int i = 0; i < 750; ++i) program += "x1.\ny-1.\n";
    program += "m30\n";
    dir.write("p.nc", program);
    ASSERT_EQ(run_expand_tool(dir, "p.nc out.nc").status, 0);
    ToolRun run = run_check_tool(dir, "p.nc out.nc");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines_of(run.console).size(), 1u) << run.console;
    EXPECT_EQ(run.console.rfind("same toolpath: 1,500 moves, 0 holes, ", 0), 0u) << run.console;
}

TEST(Check, TheStartIsWhereTheToolStandsWhenTheProgramBegins) {
    // A control starts in G90: the first move goes to Z2 from any start, and
    // the G91 move after it to Z-2. An expansion that took the start at the
    // G91 line wrote Z46; it differs from any start, with one or without.
    TempDir dir;
    dir.write("p.nc", "G0 X10. Y10. Z2. F100\nG91\nG1 Z-4.\nM30\n");
    dir.write("wrong.nc", "G0 X10. Y10. Z2. F100\nG90\nG1 Z46.\nM30\n");
    dir.write("right.nc", "G0 X10. Y10. Z2. F100\nG90\nG1 Z-2.\nM30\n");
    for (const char* start : {"--start 0,0,50. ", ""}) {
        ToolRun wrong = run_check_tool(dir, std::string(start) + "p.nc wrong.nc");
        EXPECT_EQ(wrong.status, 1) << start << "\n" << wrong.console;
        EXPECT_EQ(first_finding(wrong.console)
                      .rfind("p.nc:3: position differs: Z -2.000 in the original, 46.000 in wrong.nc:3 (by 48.000)", 0),
                  0u)
            << wrong.console;
        ToolRun right = run_check_tool(dir, std::string(start) + "p.nc right.nc");
        EXPECT_EQ(right.status, 0) << start << "\n" << right.console;
    }
    // Where a G91 move reads an axis no move has set, the start is needed.
    dir.write("q.nc", "G0 X10. Y10.\nG91\nG1 Z-4.\nM30\n");
    ToolRun needs = run_check_tool(dir, "q.nc q.nc");
    EXPECT_EQ(needs.status, 2);
    EXPECT_EQ(needs.console.rfind("q.nc:1: the program sets no start with G92, and ncabs does not ask for one", 0), 0u)
        << needs.console;
}

TEST(Check, WhatIsNotCheckedInFullIsSaidAndExitsTwo) {
    struct Row {
        const char* what;
        std::string original;
        std::string args;
        std::string output;  // the start of the report
        int status;
    };
    const std::string kUsage = "usage: ncabs-check";
    const Row rows[] = {
        {"a macro statement that writes to a device", "G92 X0 Y0 Z0\nG91 G01 X1. F100\nDPRNT[X#5041]\nX1.\nM30\n",
         "p.nc p.nc", "p.nc:3: not followed: a macro statement, DPRNT[X#5041]; nothing from here on is compared\n", 2},
        {"a call to a program not in the file", "G92 X0 Y0 Z0\nM98 P9000\nM30\n", "p.nc p.nc",
         "p.nc:2: not followed: a call to O9000, a program that is not in the file", 2},
        {"a G code, by its name", "G92 X0 Y0 Z0\nG47 P0 (TEXT) X0 Y0 I0. J0.5 R0.1 Z-0.005 F15.\nM30\n", "p.nc p.nc",
         "p.nc:2: not followed: G47 (engraving), which the simulation does not follow", 2},
        {"a grbl setting line", "$H\nG92 X0 Y0 Z0\nM30\n", "p.nc p.nc",
         "p.nc:1: not followed: \"$\" at column 1, a character that is no part of a word", 2},
        {"a parenthesis inside a comment", "G92 X0 Y0 Z0 (FIXTURE (LEFT) VISE)\nM30\n", "p.nc p.nc",
         "p.nc:1: not followed: a parenthesis inside a comment, at column 23, which a control rejects", 2},
        {"a LinuxCNC O-word under Fanuc", "G92 X0 Y0 Z0\no100 sub\nM30\n", "--control fanuc p.nc p.nc",
         "p.nc:2: not followed: o100 sub, a LinuxCNC O-word or named parameter, which the control named with --control "
         "does not read",
         2},
        {"M99 with a P to a block not in the calling program", "G92 X0 Y0 Z0\nM98 P10\nM30\nO10\nM99 P20\n",
         "p.nc p.nc", "p.nc:5: not followed: a jump to N20, a sequence number that is not in the program", 2},
        {"M99 in the main program", "G92 X0 Y0 Z0\nG91 G01 X1. F100\nM99\n", "p.nc p.nc",
         "p.nc:3: not followed: M99 in the main program, which repeats it without end", 2},
        {"no start", "G21\nG91 G01 X1. F100\nM30\n", "p.nc p.nc",
         "p.nc:2: X here depends on where the tool stands at the start; the program sets no start with G92, so ncabs "
         "asked for it at line 2: give the start you typed, --start X,Y,Z\n",
         2},
        // ncabs stops at a move before the mode line and asks nothing.
        {"a move before the mode line", "G00 X10. Y10.\nG91 G01 Z-1. F100\nM30\n", "p.nc p.nc",
         "p.nc:1: the program sets no start with G92, and ncabs does not ask for one: it stops at this line", 2},
        {"lines that end in CR alone", "%\rG92 X0 Y0 Z0\rG91 G01 X1. F100\rM30\r%\r", "p.nc p.nc",
         "p.nc: not checked: the programs hold axis words but give no motion; their lines end in CR alone", 2},
        {"a repeat that would run for minutes", "G92 X0 Y0 Z10.\nG91 G99 G81 X1. R-8. Z-5. L999999999 F100\nM30\n",
         "p.nc p.nc", "p.nc:2: stopped: the holes of this block would run more than 20,0", 2},
        {"a rotary axis in a block that drills", "G92 X0 Y0 Z10.\nG81 R2. Z-1. B90.\nM30\n", "p.nc p.nc",
         "p.nc:2: not followed: an A, B or C word in a canned cycle block, which a control rejects", 2},
        {"a call in a block that drills", "G92 X0 Y0 Z10.\nG82 R2. Z-1. M98 P3001\nM30\nO3001\nM99\n", "p.nc p.nc",
         "p.nc:2: not followed: a subprogram call in a block that drills with a canned cycle, where P and L would be "
         "read by both",
         2},
        {"two codes of one group", "G92 X0 Y0 Z0\nG00 G01 X1. F100\nM30\n", "p.nc p.nc",
         "p.nc:2: not followed: two G codes of one modal group in a block, G00 and G01, which a control rejects", 2},
        {"no such file", "G92 X0 Y0 Z0\n", "missing.nc p.nc", "ncabs-check: cannot open missing.nc\n", 2},
        {"a directory", "G92 X0 Y0 Z0\n", "p.nc .", "ncabs-check: cannot open .\n", 2},
        {"one program", "G92 X0 Y0 Z0\n", "p.nc", "ncabs-check: give the original and the converted program\n", 2},
        {"three programs", "G92 X0 Y0 Z0\n", "p.nc p.nc p.nc", "ncabs-check: more than two programs given\n", 2},
        {"a bad start", "G92 X0 Y0 Z0\n", "--start 1,2 p.nc p.nc", "ncabs-check: --start takes three numbers", 2},
        {"a tolerance of 0", "G92 X0 Y0 Z0\n", "--tolerance 0 p.nc p.nc", "ncabs-check: --tolerance takes", 2},
        {"a block delete setting but on or off", "G92 X0 Y0 Z0\n", "--block-delete yes p.nc p.nc",
         "ncabs-check: --block-delete takes on or off: yes\n", 2},
        {"an unknown option", "G92 X0 Y0 Z0\n", "--fast p.nc p.nc", "ncabs-check: unknown option --fast\n", 2},
        {"the picture over a program", "G92 X0 Y0 Z0\n", "--plot ./p.nc p.nc p.nc",
         "ncabs-check: the picture ./p.nc would overwrite a program\n", 2},
        {"help", "", "--help", kUsage, 0},
        {"version", "", "--version", std::string("ncabs-check ") + NCABS_VERSION + "\n", 0},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.original);
        ToolRun run = run_check_tool(dir, r.args);
        EXPECT_EQ(run.status, r.status) << r.what << "\n" << run.console;
        EXPECT_EQ(run.console.rfind(r.output, 0), 0u) << r.what << "\n" << run.console;
        EXPECT_EQ(dir.read("p.nc"), r.original) << r.what;
    }
}

// ncabs-expand --block-delete writes a program for one setting of the
// switch; checked under that setting only, it is the same toolpath, and
// under the other it is not.
TEST(Check, BlockDeleteComparesUnderTheSettingGivenOnly) {
    TempDir dir;
    dir.write("p.nc", "G21 G17\nG92 X0 Y0 Z10.\nG91 G01 X10. F100\n/Y5.\nX5.\nM30\n");
    for (const char* setting : {"on", "off"}) {
        const std::string made = std::string("p_") + setting + ".nc";
        ASSERT_EQ(run_expand_tool(dir, std::string("--block-delete ") + setting + " p.nc " + made).status, 0);
        ToolRun same = run_check_tool(dir, std::string("--block-delete ") + setting + " p.nc " + made);
        EXPECT_EQ(same.status, 0) << same.console;
        EXPECT_EQ(last_line(same.console),
                  std::string("same toolpath: ") + (setting[1] == 'n' ? "2" : "3") +
                      " moves, 0 holes, largest difference 0.0000 mm, within 0.0006 mm; block delete switch " + setting)
            << same.console;
        const char* other = setting[1] == 'n' ? "off" : "on";
        ToolRun differs = run_check_tool(dir, std::string("--block-delete ") + other + " p.nc " + made);
        EXPECT_EQ(differs.status, 1) << differs.console;
        EXPECT_NE(last_line(differs.console).find(std::string("; block delete switch ") + other), std::string::npos)
            << differs.console;
        // Without the option both settings are compared, and one differs.
        EXPECT_EQ(run_check_tool(dir, "p.nc " + made).status, 1);
    }
}

TEST(Check, ThePictureShowsBothProgramsAndEveryDifference) {
    TempDir dir;
    std::string args = convert(dir, "part", kContour);
    std::string converted = dir.read("part_abs.nc");
    std::size_t at = converted.find("X60.\r\n");
    ASSERT_NE(at, std::string::npos);
    dir.write("part_abs.nc", converted.replace(at, 6, "X61.\r\n"));
    ToolRun run = run_check_tool(dir, "--plot part.svg " + args);
    EXPECT_EQ(run.status, 1) << run.console;
    std::string svg = dir.read("part.svg");
    ASSERT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    for (const char* part :
         {"id=\"top-view\"", "id=\"side-view\"", "<title>part.nc:7</title>", "<title>part_abs.nc:7</title>",
          "class=\"o r\"", "class=\"c\"", "mm</text>", "<title>difference 1</title>", "<title>difference 2</title>"})
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    // The arc is drawn as an arc, in the top view.
    std::size_t arc = svg.find(" A");
    ASSERT_NE(arc, std::string::npos);
    EXPECT_TRUE(arc + 2 < svg.size() && svg[arc + 2] >= '0' && svg[arc + 2] <= '9');
    EXPECT_EQ(svg.find("Thinned"), std::string::npos);
    // Well-formed XML, by a parser that nobody here wrote.
    if (std::system("python3 -c 'import xml' >/dev/null 2>&1") == 0) {
        std::string command = "python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " +
                              shell_quote((dir / "part.svg").string());
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST(Check, EveryShapeOfThePictureNamesItsBlock) {
    // Holes, the rapids to them, feeds and arcs, of both programs.
    TempDir dir;
    fs::path examples(NCABS_EXAMPLES_DIR);
    std::string args =
        convert(dir, "drill", read_file(examples / "drill_offsets.nc"), read_file(examples / "drill_offsets.answers"));
    // ncabs converts the drilling example's G91 cycles by their text: they differ.
    ASSERT_EQ(run_check_tool(dir, "--plot drill.svg " + args).status, 1);
    std::string svg = dir.read("drill.svg");
    std::size_t views = svg.find("id=\"top-view\"");  // the legend above them draws no blocks
    ASSERT_NE(views, std::string::npos);
    int shapes = 0;
    for (const char* start : {"<path class=\"o", "<path class=\"c", "<circle class=\"o", "<circle class=\"c"}) {
        for (std::size_t at = svg.find(start, views); at != std::string::npos; at = svg.find(start, at + 1)) {
            ++shapes;
            std::size_t open_end = svg.find('>', at);
            ASSERT_NE(open_end, std::string::npos);
            EXPECT_EQ(svg.compare(open_end + 1, 7, "<title>"), 0) << svg.substr(at, open_end + 20 - at);
        }
    }
    EXPECT_GT(shapes, 20);
}

TEST(Check, AVeryLargeProgramIsThinnedForThePicture) {
    TempDir dir;
    std::string program = "G92 X0 Y0 Z0\nG91 G01 F100\n";
    for (int i = 0; i < 60000; ++i) program += i % 2 == 0 ? "X1. Y0.5\n" : "X-1. Y0.5\n";
    program += "M30\n";
    std::string args = convert(dir, "big", program);
    ToolRun run = run_check_tool(dir, "--plot big.svg " + args);
    EXPECT_EQ(run.status, 0) << run.console;
    std::string svg = dir.read("big.svg");
    EXPECT_NE(svg.find("Thinned for drawing"), std::string::npos);
    EXPECT_LT(svg.size(), 20u * 1000 * 1000) << "bytes";
}
