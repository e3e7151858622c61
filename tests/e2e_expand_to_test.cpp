// End to end: ncabs-expand --to, a program written for one control
// expanded for another, one row per writing rule of each control it is
// written for. A program that comes out is also proven again by
// ncabs-check --to, and, for LinuxCNC and grbl, read by rs274 without an
// error where it is installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tool_run.h"

using namespace ncabs_test;

namespace {

struct ToCase {
    const char* rule;
    std::string program;
    std::string options;   // --control and --to
    std::string expected;  // the whole output, LF line ends (CR LF on disk); "" where refused
    int status = 0;
    std::string said = "";  // a part of the report
};

const std::string kStart = "G92 X0 Y0 Z10.\n";
const std::string kMark = "(EXPANDED BY NCABS-EXPAND)\n";
const std::string kFlat = "(EXPANDED FLAT BY NCABS-EXPAND)\n";

bool has_rs274() {
    static const bool present =
        !kToolsOnWindows && !kToolsOnWasm && std::system("command -v rs274 >/dev/null 2>&1") == 0;
    return present;
}

void check_to(const ToCase& c) {
    TempDir dir;
    dir.write("p.nc", c.program);
    ToolRun run = run_expand_tool(dir, c.options + " p.nc out.nc");
    EXPECT_EQ(run.status, c.status) << c.rule << "\n" << run.console;
    EXPECT_NE(run.console.find(c.said), std::string::npos) << c.rule << "\n" << run.console;
    if (c.status != 0) {
        EXPECT_FALSE(dir.exists("out.nc")) << c.rule;
        return;
    }
    EXPECT_EQ(dir.read("out.nc"), crlf(c.expected)) << c.rule << "\n" << run.console;
    // The options of ncabs-check: --control and --to.
    std::string shared = c.options.substr(0, c.options.find(" --program-number"));
    ToolRun check = run_check_tool(dir, shared + " --start 0,0,10. p.nc out.nc");
    EXPECT_EQ(check.status, 0) << c.rule << "\n" << check.console;
    bool read_by_rs274 =
        c.options.find("--to linuxcnc") != std::string::npos || c.options.find("--to grbl") != std::string::npos;
    if (read_by_rs274 && has_rs274()) {
        ToolRun rs274 =
            run_program("env", dir, "HOME=" + shell_quote(dir.path().string()) + " rs274 -g out.nc canon.txt");
        EXPECT_EQ(rs274.status, 0) << c.rule << ": rs274 refused it\n" << rs274.console << rs274.errors;
    }
}

}  // namespace

TEST(ExpandTo, Grbl) {
    const ToCase cases[] = {
        {"flat, each number with its point: a Fanuc X10 is 0.010 mm",
         kStart + "G91 G81 X10 R-8. Z-5. K2 F80\nG80\nM30\n", "--to grbl",
         kFlat + kStart + "G00 X0.010 F80\nG00 Z2.\nG01 Z-3.\nG00 Z10.\nG00 X0.020\nG00 Z2.\nG01 Z-3.\nG00 Z10.\nM30\n",
         0, "p.nc:2: note: its 2 holes are written as plain moves"},
        {"a dwell in seconds, in a cycle too", kStart + "G01 X10. F100\nG04 P500\nG82 X5. R2. Z-3. P250\nG80\nM30\n",
         "--to grbl",
         kFlat + kStart + "G01 X10. F100\nG04 P0.5\nG00 X5.\nG00 Z2.\nG01 Z-3.\nG04 P0.25\nG00 Z10.\nM30\n"},
        {"G43 H refused: grbl has G43.1 with the length only", kStart + "G43 H02 Z25.\nM30\n", "--to grbl", "", 2,
         "p.nc:2: G43 (tool length compensation) cannot be written for grbl: it has only G43.1 with the length "
         "itself, and the length of H02 is in the machine's tool table"},
        {"cutter compensation refused by name", kStart + "G41 D1 G01 X10. F100\nG40 X20.\nM30\n", "--to grbl", "", 2,
         "p.nc:2: G41 (cutter radius compensation) cannot be written for grbl: it has none"},
        {"an M code grbl rejects refused by name", kStart + "M19\nM30\n", "--to grbl", "", 2,
         "p.nc:2: M19 (spindle orientation) cannot be written for grbl: it rejects it (\"unsupported command\")"},
        {"M6 kept for the sender, with one note", kStart + "T2 M06\nG01 X1. F100\nT3 M6\nM30\n", "--to grbl",
         kFlat + kStart + "T2 M06\nG01 X1. F100\nT3 M6\nM30\n", 0,
         "p.nc:2: note: M6 is kept for the sender, which stops at it for the tool change: grbl itself rejects M6"},
        {"a feed move before any feed refused: error 22", kStart + "G00 X1.\nG01 X10.\nM30\n", "--to grbl", "", 2,
         "p.nc:3: a feed move with no feed given before it: grbl stops at it (error 22)"},
        {"a line of 79 characters without blanks and comments is the longest grbl reads",
         kStart + "G01 X1.123456 Y2.123456 Z3.123456 F100.00000 S1000.0000 M03 T1 G17 G21 G94 G54 G90 G40 G49 M08 "
                  "(NOT COUNTED)\nM30\n",
         "--to grbl",
         kFlat + kStart +
             "G01 X1.123456 Y2.123456 Z3.123456 F100.00000 S1000.0000 M03 T1 G17 G21 G94 G54 G90 G40 G49 M08 "
             "(NOT COUNTED)\nM30\n"},
        {"one of 80 is refused",
         kStart + "G01 X1.123456 Y2.123456 Z3.123456 F100.00000 S1000.0000 M03 T12 G17 G21 G94 G54 G90 G40 G49 M08\n"
                  "M30\n",
         "--to grbl", "", 2,
         "p.nc:2: this block would be written 80 characters long without its blanks and comments, more than the 79 "
         "grbl reads in a line"},
        {"an axis grbl has not: refused, naming the word", kStart + "G01 X5. A10. F100\nM30\n", "--to grbl", "", 2,
         "p.nc:2: this cannot be written for grbl, which stops at out.nc:3: A, which no code of this block reads\n"
         "p.nc: out.nc was not written\n"},
        {"LinuxCNC's arc turns", kStart + "G91 G02 X0 Y0 I5. J0 Z-0.5 P2 F200\nM30\n", "--control linuxcnc --to grbl",
         "", 2, "p.nc:2: this cannot be written for grbl, which stops at out.nc:3: P on G02 or G03"},
        {"LinuxCNC's modes restored by M72, which need G92.3", kStart + "G01 X1. F100\nM70\nG91\nM72\nG01 X1.\nM30\n",
         "--control linuxcnc --to grbl", "", 2,
         "p.nc:5: this cannot be written for grbl, which stops at out.nc:5: G92.3 (G92 offsets restored), which it "
         "does not read\n"},
        {"no \"%\" and the O number as a comment; codes that change no path left out",
         "%\nO1234 (BRACKET)\n" + kStart + "G64\nG01 X5. F100\nM30\n%\n", "--to grbl",
         kFlat + "(O1234)\n(BRACKET)\n" + kStart + "G01 X5. F100\nM30\n"},
    };
    for (const ToCase& c : cases) check_to(c);
}

TEST(ExpandTo, LinuxCnc) {
    const ToCase cases[] = {
        {"cycles kept, a Fanuc K repeat written as L, the return level given",
         kStart + "G91 G81 R-8. Z-5. K2 F80\nG80\nM30\n", "--to linuxcnc",
         kMark + kStart + "G90 G81 R2. Z-3. L2 F80 G98\nG80\nM30\n"},
        {"a cycle after G80 gets the words LinuxCNC keeps none of",
         kStart + "G90 G99 G83 X0 Y0 R2. Z-5. Q1. F80\nG80\nG83 X10.\nG80\nM30\n", "--to linuxcnc",
         kMark + kStart + "G90 G99 G83 X0. Y0. R2. Z-5. Q1. F80\nG80\nG83 X10. R2. Z-5. Q1.\nG80\nM30\n"},
        {"after G80 the next move says its motion code, which Fanuc keeps from before the cycle",
         kStart + "G00 X1.\nG98 G81 X5. R2. Z-3. F80\nG80\nX10.\nM30\n", "--to linuxcnc",
         kMark + kStart + "G00 X1.\nG98 G81 X5. R2. Z-3. F80\nG80\nG00 X10.\nM30\n"},
        {"K0 refused: LinuxCNC cannot repeat a cycle zero times", kStart + "G81 X5. R2. Z-5. K0 F80\nM30\n",
         "--to linuxcnc", "", 2, "p.nc:2: K0 (no hole, the cycle kept) cannot be written for LinuxCNC"},
        {"G76 refused: LinuxCNC's G76 threads", kStart + "G76 X5. R2. Z-5. Q0.1 F80\nG80\nM30\n", "--to linuxcnc", "",
         2,
         "p.nc:2: G76 (fine boring cycle) cannot be written for LinuxCNC: it reads it otherwise (lathe threading "
         "cycle); it needs the spindle, and cannot be written as plain moves either"},
        {"G74 refused", kStart + "G74 X5. R2. Z-5. F80\nG80\nM30\n", "--to linuxcnc", "", 2,
         "p.nc:2: G74 (left-hand tapping cycle) cannot be written for LinuxCNC: it does not read it"},
        {"dwells in seconds, G04 and G82", kStart + "G01 X1. F100\nG04 P500\nG98 G82 X5. R2. Z-3. P250\nG80\nM30\n",
         "--to linuxcnc", kMark + kStart + "G01 X1. F100\nG04 P0.5\nG98 G82 X5. R2. Z-3. P0.250\nG80\nM30\n"},
        {"Fanuc's and Haas's own codes left out with a note, with the words they read",
         kStart + "G05.1 Q1\nG01 X5. F100\nG05.1 Q0\nM30\n", "--to linuxcnc", kMark + kStart + "G01 X5. F100\nM30\n", 0,
         "p.nc:2: note: G05.1 (AI contour control) is left out, as are from here on the codes that change no "
         "programmed path and LinuxCNC does not read"},
        {"Haas's G187 and G103 too", kStart + "G187 P2 E0.01\nG103 P1\nG01 X5. F100\nM30\n",
         "--control haas --to linuxcnc", kMark + kStart + "G01 X5. F100\nM30\n"},
        {"Haas's pecks by I, J and K refused", kStart + "G91 G83 X5. R-8. Z-5. I2. J0.5 K1. F80\nG80\nM30\n",
         "--control haas --to linuxcnc", "", 2,
         "p.nc:2: a peck by I, J and K cannot be written for LinuxCNC: its G73 and G83 peck by Q alone"},
        // Found by fuzz_expand: kept in G91, Fanuc's G10 L2 adds to an
        // offset the program has not set, LinuxCNC's sets it.
        {"an offset setting kept in G91 refused", kStart + "G91 G10 L2 P2 X10. Y10. Z0\nG90 G55 G00 X0 Y0\nM30\n",
         "--to linuxcnc", "", 2,
         "p.nc:2: G10 in G91 cannot be written for LinuxCNC: it sets the offset to its words, where the original's "
         "control adds them to an offset the program has not set"},
        {"a comment LinuxCNC would run as a command stays a comment",
         kStart + "(PY, import os)\nG01 X5. F100 ( LOGOPEN,/tmp/x) (MSG, HI) (abort, stop)\nM30\n", "--to linuxcnc",
         kMark + kStart + "(_PY, import os)\nG01 X5. F100 ( _LOGOPEN,/tmp/x) (MSG, HI) (_abort, stop)\nM30\n", 0,
         "p.nc:2: note: a comment LinuxCNC would run as a command (LOGOPEN, PY, ABORT and their like) is written "
         "with \"_\" before its word, and stays a comment"},
        {"G52 alone is the same local offset", "G90 G00 X0 Y0 Z10.\nG52 X10.\nG00 X0\nG52 X0\nG00 X1.\nM30\n",
         "--to linuxcnc", kMark + "G90 G00 X0. Y0. Z10.\nG52 X10.\nG00 X0.\nG52 X0\nG00 X1.\nM30\n"},
        {"G52 after G92 refused: LinuxCNC keeps one offset for both",
         kStart + "G52 X10.\nG00 X0\nG92 X5.\nG00 X0\nM30\n", "--to linuxcnc", "", 2,
         "p.nc:2: G52 cannot be written for LinuxCNC: LinuxCNC sets one offset with G52 and G92, which Fanuc keeps "
         "apart; G92 at line 1"},
        {"the O number as a comment, \"%\" kept", "%\nO0100 (PLATE)\n" + kStart + "G01 X5. F100\nM30\n%\n",
         "--to linuxcnc", "%\n" + kMark + "(O0100)\n(PLATE)\n" + kStart + "G01 X5. F100\nM30\n%\n"},
        {"a feed move before any feed refused", kStart + "G01 X10.\nM30\n", "--to linuxcnc", "", 2,
         "p.nc:2: a feed move with no feed given before it: LinuxCNC stops at it (Cannot do g1 with zero feed rate)"},
        {"a line longer than rs274 reads refused", kStart + "G01 X5. F100 (" + std::string(250, 'A') + ")\nM30\n",
         "--to linuxcnc", "", 2,
         "p.nc:2: this block would be written 265 characters long, more than the 251 LinuxCNC reads in a line"},
    };
    for (const ToCase& c : cases) check_to(c);
}

TEST(ExpandTo, FanucAndHaas) {
    const ToCase cases[] = {
        {"\";\" comments in parentheses, the one inside as brackets; the program given a number",
         kStart + "G01 X5. F100 ; FEED (SLOW)\nM30\n", "--control linuxcnc --to fanuc",
         "O0001\n" + kMark + kStart + "G01 X5. F100 ( FEED [SLOW])\nM30\n", 0,
         "p.nc:1: note: the program has no number: it is written as O0001, as Fanuc needs one"},
        {"--program-number numbers it", kStart + "G01 X5. F100\nM30\n",
         "--control linuxcnc --to haas --program-number 4321", "O4321\n" + kMark + kStart + "G01 X5. F100\nM30\n"},
        {"dwells in milliseconds without a point, else in seconds with one: X for Fanuc",
         kStart + "G04 P1.5\nG04 P0.0005\nM30\n", "--control linuxcnc --to fanuc",
         "O0001\n" + kMark + kStart + "G04 P1500\nG04 X0.0005\nM30\n"},
        {"and P for Haas", kStart + "G04 P1.5\nG04 P0.0005\nM30\n", "--control linuxcnc --to haas",
         "O0001\n" + kMark + kStart + "G04 P1500\nG04 P0.0005\nM30\n"},
        {"LinuxCNC's O-word flow and named parameters written out",
         kStart + "#<depth> = 2\no100 repeat [2]\nG91 G01 Z-#<depth> F100\no100 endrepeat\nM30\n",
         "--control linuxcnc --to fanuc", "O0001\n" + kMark + kStart + "G90 G01 Z8. F100\nG90 G01 Z6. F100\nM30\n"},
        {"a comment LinuxCNC runs as a command refused", kStart + "G01 X5. F100 (ABORT, STOP HERE)\nM30\n",
         "--control linuxcnc --to fanuc", "", 2,
         "p.nc:2: a comment that begins ABORT is a command to LinuxCNC, which Fanuc reads as a comment: it cannot "
         "be written for Fanuc"},
        {"and a line that begins ;py,", ";py,print(1)\n" + kStart + "G01 X5. F100\nM30\n",
         "--control linuxcnc --to haas", "", 2, "p.nc:1: a comment that begins py is a command to LinuxCNC"},
        {"a code Fanuc reads otherwise refused by name", kStart + "G01 X5. F100\nG92.1\nM30\n",
         "--control linuxcnc --to fanuc", "", 2,
         "p.nc:3: G92.1 (G92 offsets cancelled) cannot be written for Fanuc: it reads it otherwise (workpiece "
         "coordinate system preset)"},
        // Found by fuzz_expand: a number after a CR opened the program
        // after the line that marks it, and got an O0001 before it, which
        // ended the program at it.
        {"the original's number numbers it, wherever it stands", "\rO3\nX2\nM30\n", "--control linuxcnc --to fanuc",
         kMark + "\rO3\nX2.\nM30\n"},
        // Found by fuzz_expand: the number was given before the comment
        // line, and the original's after it ended the program.
        {"a number after a comment line numbers it", "(PLATE)\nO0 (5.\nG92 X0 Y0 Z10.\nG01 X1. F100\nM30\n",
         "--control linuxcnc --to fanuc", kMark + "(PLATE)\nO0 (5.\nG92 X0 Y0 Z10.\nG01 X1. F100\nM30\n"},
        // Found by fuzz_expand: without --control, a program is read with
        // the codes of every control; --to fanuc reads the output as Fanuc
        // alone does.
        {"--to the control read without --control: as that control alone reads it",
         kStart + "G01 X5. F100\nM63 P2\nM30\n", "--to fanuc", "", 2,
         "p.nc:3: this cannot be written for Fanuc, which stops at out.nc:5: P, which no code of this block reads"},
        {"a Fanuc K repeat is an L to Haas", kStart + "G91 G81 R-8. Z-5. K2 F80\nG80\nM30\n",
         "--control fanuc --to haas", "O0001\n" + kMark + kStart + "G90 G81 R2. Z-3. L2 F80\nG80\nM30\n"},
    };
    for (const ToCase& c : cases) check_to(c);
}

// ncabs-check --to reads the second program as the control it is written
// for reads it: a LinuxCNC dwell of half a second is Fanuc's P500.
TEST(CheckTo, ReadsTheSecondProgramForItsControl) {
    TempDir dir;
    dir.write("o.ngc", kStart + "G01 X5. F100\nG04 P0.5\nG01 X6.\nM30\n");
    dir.write("f.nc", kStart + "G01 X5. F100\nG04 P500\nG01 X6.\nM30\n");
    ToolRun same_control = run_check_tool(dir, "--control linuxcnc o.ngc f.nc");
    EXPECT_EQ(same_control.status, 1);
    EXPECT_EQ(same_control.console.rfind("o.ngc:3: dwell differs: 0.500 s in the original, 500.000 s in f.nc:3\n", 0),
              0u)
        << same_control.console;
    ToolRun to_fanuc = run_check_tool(dir, "--control linuxcnc --to fanuc o.ngc f.nc");
    EXPECT_EQ(to_fanuc.status, 0) << to_fanuc.console;
    ToolRun unknown = run_check_tool(dir, "--to mazak o.ngc f.nc");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.console, "ncabs-check: --to takes fanuc, haas, linuxcnc or grbl: mazak\n");
}
