// End to end: programs whose words a control reads by a rule of its own,
// each expanded to the program the control runs and checked against it.
// Every row is a program that was once proven wrong: the simulation met a
// rule it did not know and went on as if it did.

#include <gtest/gtest.h>

#include <string>

#include "tool_run.h"

using namespace ncabs_test;

namespace {

struct Expansion {
    const char* rule;
    const char* control;  // "" for none
    std::string program;
    std::string expanded;  // the whole output
    std::string note;      // a text the report holds, or ""
};

// Expands the row's program, compares the output byte for byte, and
// checks the original against it.
void expands_as_the_control_runs_it(const Expansion& r) {
    TempDir dir;
    dir.write("p.nc", r.program);
    std::string control = r.control[0] != '\0' ? std::string("--control ") + r.control + " " : "";
    ToolRun run = run_expand_tool(dir, control + "p.nc out.nc");
    ASSERT_EQ(run.status, 0) << r.rule << "\n" << run.console;
    EXPECT_EQ(dir.read("out.nc"), crlf(r.expanded)) << r.rule;
    EXPECT_NE(run.console.find(r.note), std::string::npos) << r.rule << "\n" << run.console;
    ToolRun check = run_check_tool(dir, control + "p.nc out.nc");
    EXPECT_EQ(check.status, 0) << r.rule << "\n" << check.console;
    EXPECT_NE(check.console.find("same toolpath: "), std::string::npos) << r.rule << "\n" << check.console;
}

// Checks the original against a plain program that moves otherwise.
void differs_from(const Expansion& r, const std::string& wrong) {
    TempDir dir;
    dir.write("p.nc", r.program);
    dir.write("wrong.nc", wrong);
    std::string control = r.control[0] != '\0' ? std::string("--control ") + r.control + " " : "";
    ToolRun check = run_check_tool(dir, control + "p.nc wrong.nc");
    EXPECT_EQ(check.status, 1) << r.rule << "\n" << check.console;
}

}  // namespace

TEST(ReadingRules, RoundInAWordRoundsToTheLeastIncrementOfItsAddress) {
    // Fanuc custom macro B and Haas: ROUND in an address rounds to the
    // address's least increment, in an assignment to a whole number.
    const std::string program =
        "G21 G17\nG92 X0 Y0 Z10.\n#101=27/32\nG91 G00 X[ROUND[#101]]\n#102=ROUND[#101]\n"
        "Y#102\nM30\n";
    const std::string expanded = "(EXPANDED BY NCABS-EXPAND)\nG21 G17\nG92 X0 Y0 Z10.\nG90 G00 X0.844\nY1.\nM30\n";
    for (const char* control : {"fanuc", "haas"}) {
        Expansion row{"ROUND in X", control, program, expanded, ""};
        expands_as_the_control_runs_it(row);
        differs_from(row, "G21 G17\nG92 X0 Y0 Z10.\nG90 G00 X1.\nY1.\nM30\n");
    }
}

TEST(ReadingRules, AFileWithLinuxCncMacrosIsReadWholeAsLinuxCncReadsIt) {
    // Without --control: X10 is 10 mm and the argument 30 mm, as in rs274.
    Expansion row{
        "O-words without --control", "",
        "G0 X10 Y10 Z10\no<s> sub\n  G91 G1 X#1 F100\no<s> endsub\no<s> call [30]\nM2\n",
        "(EXPANDED BY NCABS-EXPAND)\nG0 X10. Y10. Z10.\n(o<s> call [30] - CALL 1 OF 1)\nG90 G1 X40. F100\nM2\n",
        "p.nc:2: note: \"o<s> sub\" is LinuxCNC's O-word, named parameter or polar word: the program is read as "
        "--control linuxcnc reads it"};
    expands_as_the_control_runs_it(row);
    differs_from(row, "G0 X0.010 Y0.010 Z0.010\nG1 X30.010 F100\nM2\n");
}

TEST(ReadingRules, AFileWithBothControlsMacrosIsRefused) {
    TempDir dir;
    dir.write("p.nc", "G0 X1 Y1 Z1\no100 if [1]\nG1 X2 F100\no100 endif\n#1=3\nIF [#1 GT 2] GOTO 5\nN5 M30\n");
    ToolRun run = run_expand_tool(dir, "p.nc out.nc");
    EXPECT_EQ(run.status, 2) << run.console;
    EXPECT_EQ(
        run.console,
        "p.nc:2: \"o100 if\" is LinuxCNC's O-word, named parameter or polar word, and p.nc:6: \"IF [#1 GT 2] GOTO 5\" "
        "Fanuc's macro statement: no control reads both; name the control with --control\n"
        "ncabs-expand: out.nc was not written\n");
    EXPECT_FALSE(dir.exists("out.nc"));
    dir.write("plain.nc", "G0 X1 Y1 Z1\nG1 X2 F100\nM30\n");
    ToolRun check = run_check_tool(dir, "p.nc plain.nc");
    EXPECT_EQ(check.status, 2) << check.console;
    EXPECT_NE(check.console.find("no control reads both"), std::string::npos) << check.console;
}

TEST(ReadingRules, M73RestoresTheCallersModesAtTheReturnAndM72WhereItStands) {
    // rs274 goes to X5 after the call: the subroutine's G91 (and G20, and
    // F) end at its return. The expansion has no call levels: the modes
    // are written where they are restored.
    const std::string sub =
        "G21 G17 G90\nG0 X0 Y0 Z5\no<step> sub\n  M73\n  G91 G0 X10\n  G1 Z-2 F100\n  G0 Z2\n"
        "o<step> endsub\no<step> call\nX5\nM2\n";
    Expansion row{"M73", "linuxcnc", sub,
                  "(EXPANDED BY NCABS-EXPAND)\nG21 G17 G90\nG0 X0. Y0. Z5.\n(o<step> call - CALL 1 OF 1)\n"
                  "  G90 G0 X10.\n  G1 Z3. F100\n  G0 Z5.\nG21 G17 G90 G54 G92.2 F0.\nX5.\nM2\n",
                  ""};
    expands_as_the_control_runs_it(row);
    differs_from(row, "G21 G17 G90\nG0 X0 Y0 Z5\nX10\nG1 Z3 F100\nG0 Z5\nX15\nM2\n");
    // G20 inside: X5 after the return is 5 mm, not 5 in.
    Expansion inches{"M73 and G20", "linuxcnc",
                     "G21 G17 G90\nG0 X0 Y0 Z5\no<step> sub\n  M73\n  G20 G0 X1\no<step> endsub\no<step> call\nX5\n"
                     "M2\n",
                     "(EXPANDED BY NCABS-EXPAND)\nG21 G17 G90\nG0 X0. Y0. Z5.\n(o<step> call - CALL 1 OF 1)\n"
                     "  G20 G0 X1.\nG21 G17 G90 G54 G92.2 F0.\nX5.\nM2\n",
                     ""};
    expands_as_the_control_runs_it(inches);
    differs_from(inches, "G21 G17 G90\nG0 X0 Y0 Z5\nG20 X1\nX5\nM2\n");
    // M70 saves, M72 restores where it stands.
    Expansion restore{
        "M70 and M72", "linuxcnc", "G21 G90 G0 X0 Y0 Z5\nM70\nG91 X1\nM72\nX5\nM2\n",
        "(EXPANDED BY NCABS-EXPAND)\nG21 G90 G0 X0. Y0. Z5.\nG90 X1.\nG21 G17 G90 G54 G92.2 F0.\nX5.\nM2\n", ""};
    expands_as_the_control_runs_it(restore);
    differs_from(restore, "G21 G90 G0 X0 Y0 Z5\nX1\nX6\nM2\n");
}

TEST(ReadingRules, WhatM72CannotRestoreIsRefused) {
    struct Row {
        const char* program;
        const char* said;
    };
    const Row rows[] = {
        {"G21 G90 G0 X0 Y0 Z5\nM72\nM2\n",
         "p.nc:2: not followed: M72 with no modes saved by M70 or M73 at its call level\n"},
        {"G21 G90 G0 X0 Y0 Z5\nM70\nG91\nM72 X2\nM2\n",
         "p.nc:4: not followed: M72 with other words, which LinuxCNC then loses: give M72 a line of its own\n"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.program);
        ToolRun run = run_expand_tool(dir, "--control linuxcnc p.nc out.nc");
        EXPECT_EQ(run.status, 2) << r.program;
        EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said) << run.console;
    }
}

TEST(ReadingRules, PCountsTheTurnsOfAnArcOnLinuxCncAndNoOtherControlReadsIt) {
    const std::string arc = "G21 G17 G90\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG2 X10 Y0 Z-3 I5 J0 P4\nM2\n";
    Expansion row{"P turns", "linuxcnc", arc,
                  "(EXPANDED BY NCABS-EXPAND)\nG21 G17 G90\nG0 X0. Y0. Z5.\nG1 Z-1. F100\nG2 X10. Y0. Z-3. I5. J0 P4\n"
                  "M2\n",
                  ""};
    expands_as_the_control_runs_it(row);
    TempDir dir;
    dir.write("p.nc", arc);
    dir.write("one.nc", "G21 G17 G90\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG2 X10 Y0 Z-3 I5 J0\nM2\n");
    ToolRun check = run_check_tool(dir, "--control linuxcnc p.nc one.nc");
    EXPECT_EQ(check.status, 1) << check.console;
    EXPECT_EQ(check.console.rfind("p.nc:4: arc differs: 3 full turns before its end in the original, 0 in one.nc:4", 0),
              0u)
        << check.console;
    struct Refusal {
        const char* options;
        const char* said;
    };
    const Refusal refusals[] = {
        {"--control fanuc ", "p.nc:4: not followed: P on G02 or G03, which no code of this block reads\n"},
        {"", "p.nc:4: not followed: P on G02 or G03, an arc's turns under --control linuxcnc alone\n"},
    };
    for (const Refusal& r : refusals) {
        ToolRun run = run_expand_tool(dir, std::string(r.options) + "p.nc out.nc");
        EXPECT_EQ(run.status, 2) << run.console;
        EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said) << run.console;
    }
    dir.write("half.nc", "G21 G17 G90\nG0 X0 Y0 Z5\nG2 X10 Y0 I5 J0 P1.5 F100\nM2\n");
    ToolRun half = run_expand_tool(dir, "--control linuxcnc half.nc out.nc");
    EXPECT_EQ(half.status, 2) << half.console;
    EXPECT_EQ(half.console.substr(0, half.console.find('\n') + 1),
              "half.nc:3: not followed: P1.5 on G02 or G03: LinuxCNC's turns are a whole number from 1\n");
}

TEST(ReadingRules, AFanucMacroCheckingItsArgumentsAsAShopWritesIt) {
    // A hole macro that stops with macro alarm 3001 without its radius,
    // called by variables (D#1, H#30), in a loop: the argument check's
    // comment is left out where it does not run, and the call is noted
    // with its count.
    const std::string program =
        "%\nO0001\nG21 G17 G40 G80 G90\nG54 G00 X0. Y0. Z50.\n#1 = 5.\n#30 = 2.\n#5 = 0\nWHILE [#5 LT 3] DO1\n"
        "G65 P9300 D#1 H#30 R[#5 + 1.]\n#5 = #5 + 1\nEND1\nM30\nO9300\n"
        "IF [#18 EQ #0] THEN #3000 = 1 (RADIUS R MISSING)\nG91 G01 X#7 Y#11 F100\nX#18\nM99\n%\n";
    const std::string expanded =
        "%\nO0001\n(EXPANDED BY NCABS-EXPAND)\nG21 G17 G40 G80 G90\nG54 G00 X0. Y0. Z50.\n"
        "(G65 P9300 D#1 H#30 R[#5 + 1.] - CALL 1 OF 1)\nG90 G01 X5. Y2. F100\nX6.\n"
        "(G65 P9300 D#1 H#30 R[#5 + 1.] - CALL 1 OF 1)\nG90 G01 X11. Y4. F100\nX13.\n"
        "(G65 P9300 D#1 H#30 R[#5 + 1.] - CALL 1 OF 1)\nG90 G01 X18. Y6. F100\nX21.\nM30\n%\n";
    Expansion row{"G65 by variables", "fanuc", program, expanded,
                  "p.nc:9: note: G65 P9300 D#1 H#30 R[#5 + 1.] is written out: 1 call, each as the blocks it runs "
                  "(3 times)"};
    expands_as_the_control_runs_it(row);
    // Without R the control stops with the alarm and its text.
    std::string missing = program;
    missing.replace(missing.find(" R[#5 + 1.]"), 11, "");
    TempDir dir;
    dir.write("p.nc", missing);
    ToolRun run = run_expand_tool(dir, "--control fanuc p.nc out.nc");
    EXPECT_EQ(run.status, 2) << run.console;
    EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1),
              "p.nc:14: not followed: macro alarm 3001 (RADIUS R MISSING): the control stops here\n");
    ToolRun check = run_check_tool(dir, "--control fanuc p.nc p.nc");
    EXPECT_EQ(check.status, 2) << check.console;
    EXPECT_NE(check.console.find("macro alarm 3001 (RADIUS R MISSING)"), std::string::npos) << check.console;
}

TEST(ReadingRules, WhereTheToolStandsIsReadFromTheStartOrRefusedForWantOfIt) {
    // #5001 read before any move is the start's X: known with --start.
    const std::string before_moves = "G21 G90\n#1 = #5001\nG0 X[#1 + 1.] Y0 Z10.\nM30\n";
    TempDir dir;
    dir.write("p.nc", before_moves);
    ToolRun given = run_expand_tool(dir, "--control fanuc --start 1.,2.,3. p.nc out.nc");
    EXPECT_EQ(given.status, 0) << given.console;
    EXPECT_EQ(dir.read("out.nc"),
              crlf("(EXPANDED BY NCABS-EXPAND)\nG21 G90\n(START X1. Y2. Z3. FROM --start)\nG0 X2. Y0. Z10.\nM30\n"));
    // Without it both tools say what to give. A dwell first took the
    // start, and X1. was proven whatever the start.
    struct Row {
        const char* program;
        const char* said;
    };
    const Row rows[] = {
        {"G21 G90\n#1 = #5001\nG0 X[#1 + 1.] Y0 Z10.\nM30\n",
         "p.nc:3: the values of this line depend on where the tool stands at the start; give the start with "
         "--start X,Y,Z\n"},
        {"G21 G04 P1\n#1 = #5001\nG90 G0 X[#1 + 1.] Y0 Z10.\nM30\n",
         "p.nc:3: the values of this line depend on where the tool stands at the start; give the start with "
         "--start X,Y,Z\n"},
    };
    for (const Row& r : rows) {
        dir.write("p.nc", r.program);
        ToolRun run = run_expand_tool(dir, "--control fanuc p.nc refused.nc");
        EXPECT_EQ(run.status, 2) << run.console;
        EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said);
        EXPECT_FALSE(dir.exists("refused.nc"));
    }
    dir.write("p.nc", before_moves);
    dir.write("plain.nc", "G21 G90\nG0 X1. Y0 Z10.\nM30\n");
    ToolRun check = run_check_tool(dir, "--control fanuc p.nc plain.nc");
    EXPECT_EQ(check.status, 2) << check.console;
    EXPECT_NE(check.console.find("#5001 (the X position) here depends on where the tool stands at the start"),
              std::string::npos)
        << check.console;
    EXPECT_NE(check.console.find("--start X,Y,Z"), std::string::npos) << check.console;
}

TEST(ReadingRules, ReportsNameWhatTheyMean) {
    struct Row {
        const char* what;
        const char* tool;  // "expand" or "check"
        const char* options;
        std::string program;
        std::string other;  // the second program of a check
        int status;
        std::string said;
    };
    const Row rows[] = {
        {"a refusal quotes the word it cannot read, not the first word with an expression", "expand", "--control fanuc",
         "G21 G90 G0 X0 Y0 Z10.\nG65 P9202 I0 J#4 A#1 Z0#26 F#9\nM30\n", "", 2,
         "p.nc:2: not followed: a macro statement, \"Z0#26 F#9\"\n"},
        {"a Haas program read without --control is told which control reads G53 in G91", "expand", "",
         "G21 G90 G0 X0 Y0 Z10.\nG91 G53 Z0.\nM30\n", "", 2,
         "p.nc:2: not followed: G53 in G91, machine positions under --control haas or grbl\n"},
        {"a value that rounds to 0 has no sign", "check", "--control fanuc", "G21 G90 G0 X-0.0004 Y0 Z0\nM30\n",
         "G21 G90 G0 X0.0009 Y0 Z0\nM30\n", 1,
         "p.nc:1: position differs: X 0.000 in the original, 0.001 in other.nc:1 (by 0.001)\n"},
        {"a run into a subroutine above it in the file is not a range printed backwards", "expand",
         "--control linuxcnc",
         "G21 G90 G0 X0 Y0 Z10\no100 sub\n  G91 G1 X1 F100\n  X1\no100 endsub\nG28 X0\nG91 G1 X1 F100\n"
         "o100 call\nG90 G0 X0 Y0 Z10\nM2\n",
         "", 0,
         "p.nc:7: note: X depends on the reference point after G28 at line 6; 3 blocks from line 7 on stay "
         "incremental (G91), the last at line 4\n"},
        {"ncabs's conversion of a program in whole units is told why it differs", "check", "--control linuxcnc",
         "G92 X0 Y0 Z0\nG91 G1 X10 Y5 F100\nM30\n", "G92 X0 Y0 Z0\nG90 G1 X0.010 Y0.005 F100\nM30\n", 1,
         "p.nc:2: note: G91 G1 X10 Y5 F100 has a number without a decimal point, which the control reads in whole "
         "units (X10 is 10 mm); ncabs read it in Fanuc's least increments"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.program);
        std::string options = std::string(r.options) + (r.options[0] != '\0' ? " " : "");
        ToolRun run;
        if (std::string(r.tool) == "check") {
            dir.write("other.nc", r.other);
            run = run_check_tool(dir, options + "p.nc other.nc");
        } else {
            run = run_expand_tool(dir, options + "p.nc out.nc");
        }
        EXPECT_EQ(run.status, r.status) << r.what << "\n" << run.console;
        EXPECT_NE(run.console.find(r.said), std::string::npos) << r.what << "\n" << run.console;
    }
}

TEST(ReadingRules, AWordNoCodeReadsAndAnMCodeTheControlRejectsAreRefusedByName) {
    struct Row {
        const char* control;
        const char* block;  // after a first line that moves to the start
        const char* said;   // the report's first line, "" where it is proven
    };
    const Row rows[] = {
        {"fanuc", "G01 X10. P5 F100", "p.nc:2: not followed: P, which no code of this block reads\n"},
        {"linuxcnc", "G01 X10 P5 F100", "p.nc:2: not followed: P, which no code of this block reads\n"},
        {"fanuc", "G99 G81 X10. R2. Z-3. Q1. F80", "p.nc:2: not followed: Q, which no code of this block reads\n"},
        {"fanuc", "G00 X10. I5.", "p.nc:2: not followed: I, which no code of this block reads\n"},
        {"linuxcnc", "G00 X10 H1", "p.nc:2: not followed: H, which no code of this block reads\n"},
        {"fanuc", "G00 X10. H1", ""},
        {"linuxcnc", "G00 X10 D1", "p.nc:2: not followed: D, which no code of this block reads\n"},
        {"linuxcnc", "G43 H1 G00 X10", ""},
        {"fanuc", "G00 X10. E2.", "p.nc:2: not followed: E, which no code of this block reads\n"},
        {"grbl", "G00 X10. A5.", "p.nc:2: not followed: A, which no code of this block reads\n"},
        {"grbl", "M05", ""},
        {"haas", "M96 P10 Q1", "p.nc:2: not followed: M96 (jump if no input), which the simulation does not follow\n"},
        {"haas", "M109 P500",
         "p.nc:2: not followed: M109 (interactive user input), which the simulation does not follow\n"},
        {"linuxcnc", "M200", "p.nc:2: not followed: M200, which LinuxCNC rejects (\"Unknown m code used\")\n"},
        {"grbl", "M50",
         "p.nc:2: not followed: M50 (override control), which the control named with --control does not read\n"},
        {"grbl", "M200", "p.nc:2: not followed: M200, which grbl rejects (\"unsupported command\")\n"},
        {"linuxcnc", "M66 P0 L0", ""},
    };
    for (const Row& r : rows) {
        TempDir dir;
        std::string program = std::string("G21 G90 G00 X0. Y0. Z10.\n") + r.block + "\nM30\n";
        dir.write("p.nc", program);
        ToolRun run = run_expand_tool(dir, std::string("--control ") + r.control + " p.nc out.nc");
        if (r.said[0] == '\0') {
            EXPECT_EQ(run.status, 0) << r.control << " " << r.block << "\n" << run.console;
        } else {
            EXPECT_EQ(run.status, 2) << r.control << " " << r.block << "\n" << run.console;
            EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said) << r.control << " " << r.block;
        }
    }
}

TEST(ReadingRules, AMachineBuildersMCodeIsTakenAsChangingNothingAndNamedOnce) {
    // A Fanuc mill's chip conveyor, M50, in a loop of three calls.
    const std::string program = "G21 G90 G00 X0. Y0. Z10.\nM98 P100 L3\nM30\nO100\nM50\nG91 G01 X1. F100\nM99\n";
    for (const char* control : {"fanuc", "haas"}) {
        TempDir dir;
        dir.write("p.nc", program);
        ToolRun run = run_expand_tool(dir, std::string("--control ") + control + " p.nc out.nc");
        EXPECT_EQ(run.status, 0) << run.console;
        bool haas = control == std::string("haas");
        // Haas's M50 is its pallet change, in its table.
        EXPECT_EQ(run.console.find("M50 (3 times): taken as changing no position; a machine's own M code can call a "
                                   "macro") != std::string::npos,
                  !haas)
            << control << "\n"
            << run.console;
        ToolRun check = run_check_tool(dir, std::string("--control ") + control + " p.nc out.nc");
        EXPECT_EQ(check.status, 0) << check.console;
    }
}

TEST(ReadingRules, LinuxCncsOwnReadingsOfOffsetsParametersAndG80) {
    // Each program is read by rs274 so (LinuxCNC 2.9): G10 L20 P0 and L2
    // P0 set the work coordinates in force, L2 sets whatever G91, and the
    // read-only parameters give where the tool stands and the modes.
    Expansion offsets{"G10 L20 P0 and G10 L2 P0 in G91", "linuxcnc",
                      "G21 G90 G54 G00 X0 Y0 Z10.\nG91 G01 X1 F100\nG10 L20 P0 X8 Y2\nG10 L2 P0 Z1.5\nG90 G00 Z10.\n"
                      "X0 Y0\nM2\n",
                      "(EXPANDED BY NCABS-EXPAND)\nG21 G90 G54 G00 X0. Y0. Z10.\nG90 G01 X1. F100\n"
                      "G10 L20 P0 X8. Y2.\nG10 L2 P0 Z1.500\nG90 G00 Z10.\nX0. Y0.\nM2\n",
                      ""};
    expands_as_the_control_runs_it(offsets);
    Expansion parameters{"#<_x>, #<_metric>, #<_coord_system>", "linuxcnc",
                         "G21 G90 G55 G00 X3 Y4 Z10.\nG01 X#<_x> Y[#<_y> + #<_metric> + #<_coord_system> / 100] "
                         "Z[#<_absolute> + #<_plane> / 10] F100\nM2\n",
                         "(EXPANDED BY NCABS-EXPAND)\nG21 G90 G55 G00 X3. Y4. Z10.\nG01 X3. Y10.500 Z18. F100\nM2\n",
                         ""};
    expands_as_the_control_runs_it(parameters);
    // A G92 shift cancelled (G92.2), set again (G92.3), cancelled with its
    // parameters (G92.1): G92.3 then sets nothing. Against the moves rs274
    // makes of it, written as plain positions.
    Expansion shifts{"G92.1 to G92.3", "linuxcnc",
                     "G21 G90 G54 G00 X0 Y0 Z10.\nG92 X5 Y5\nG01 X0 Y0 F100\nG92.2\nG01 X1 Y1\nG92.3\nG01 X2 Y2\n"
                     "G92.1\nG01 X3 Y3\nG92.3\nG01 X4 Y4\nM2\n",
                     "(EXPANDED BY NCABS-EXPAND)\nG21 G90 G54 G00 X0. Y0. Z10.\nG92 X5. Y5.\nG01 X0. Y0. F100\nG92.2\n"
                     "G01 X1. Y1.\nG92.3\nG01 X2. Y2.\nG92.1\nG01 X3. Y3.\nG92.3\nG01 X4. Y4.\nM2\n",
                     ""};
    expands_as_the_control_runs_it(shifts);
    differs_from(shifts, "G21 G90 G54 G00 X0 Y0 Z10.\nG01 X-5 Y-5 F100\nX1 Y1\nX-3 Y-3\nX3 Y3\nX-1 Y-1\nM2\n");
    TempDir dir;
    dir.write("p.nc", shifts.program);
    dir.write("plain.nc", "G21 G90 G54 G00 X0 Y0 Z10.\nG01 X-5 Y-5 F100\nX1 Y1\nX-3 Y-3\nX3 Y3\nX4 Y4\nM2\n");
    ToolRun plain = run_check_tool(dir, "--control linuxcnc p.nc plain.nc");
    EXPECT_EQ(plain.status, 0) << plain.console;
    struct Row {
        const char* program;
        const char* said;
    };
    const Row refusals[] = {
        {"G21 G90 G0 X0 Y0 Z10\nG98 G81 X1 R2 Z-1 F100\nG80\nX5\nM2\n",
         "p.nc:4: not followed: axis words with no motion in force after G80, which the control rejects\n"},
        {"G21 G90 G0 X0 Y0 Z10\nG81 X1 R2 Z-1 F100\nG80\nM2\n",
         "p.nc:2: not followed: a canned cycle without G98 or G99: LinuxCNC's startup code sets its return\n"},
        {"G21 G90 G0 X0 Y0 Z10\n#<_x> = 5\nM2\n",
         "p.nc:2: not followed: #<_x>, a variable that a program cannot set\n"},
        {"o<drill> sub\n  G91 G1 Z-#1 F100\n  G0 Z#1\no<drill> endsub\nM2\n",
         "p.nc:1: defines o<drill>, which nothing in the file calls: expand the program that calls it; out.nc was not "
         "written\n"},
        {"o<mv> sub\n  G91 G1 X10 F100\no<mv> endsub\nM2\n",
         "p.nc:1: defines o<mv>, which nothing in the file calls: expand the program that calls it; out.nc was not "
         "written\n"},
    };
    for (const Row& r : refusals) {
        TempDir dir;
        dir.write("p.nc", r.program);
        ToolRun run = run_expand_tool(dir, "--control linuxcnc p.nc out.nc");
        EXPECT_EQ(run.status, 2) << r.program << "\n" << run.console;
        EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said) << run.console;
        EXPECT_FALSE(dir.exists("out.nc"));
    }
    // Under Fanuc G10 L2 in G91 adds to the offset.
    Expansion adds{"G10 L2 in G91 on Fanuc", "fanuc",
                   "G21 G90 G54 G00 X0 Y0 Z10.\nG10 L2 P1 Z1.\nG91 G10 L2 P1 Z1.\nG90 G00 Z10.\nM30\n",
                   "(EXPANDED BY NCABS-EXPAND)\nG21 G90 G54 G00 X0. Y0. Z10.\nG10 L2 P1 Z1.\nG90 G10 L2 P1 Z2.\n"
                   "G90 G00 Z10.\nM30\n",
                   ""};
    expands_as_the_control_runs_it(adds);
}

TEST(ReadingRules, ALatheProgramIsRefusedByWhatOnlyALatheReads) {
    // A Fanuc lathe program (G-code system A): G90 X48. Z-30. is a turning
    // cycle there, X a diameter, and would be read as a mill's moves.
    const std::string lathe =
        "%\nO1001 (TURN OD)\nG21 G18 G40 G99\nG50 S2500\nT0101\nG96 S180 M03\nG00 X52. Z2. M08\n"
        "G90 X48. Z-30. F0.25\nX46.\nG00 X100. Z100.\nM30\n%\n";
    const std::string incremental = "%\nO1002\nG21 G99\nG00 X40. Z2.\nG01 W-32. F0.2\nU6. W-3.\nM30\n%\n";
    struct Row {
        const std::string* program;
        const char* said;
    };
    const Row rows[] = {
        {&lathe, "p.nc:4: not followed: a lathe program: G50 S limits a lathe's spindle speed; the tools read mills\n"},
        {&incremental,
         "p.nc:5: not followed: a lathe program: U and W, a lathe's incremental X and Z; the tools read mills\n"},
    };
    for (const Row& r : rows) {
        for (const char* options : {"", "--control fanuc "}) {
            TempDir dir;
            dir.write("p.nc", *r.program);
            ToolRun run = run_expand_tool(dir, std::string(options) + "p.nc out.nc");
            EXPECT_EQ(run.status, 2) << run.console;
            EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said) << run.console;
            ToolRun check = run_check_tool(dir, std::string(options) + "p.nc p.nc");
            EXPECT_EQ(check.status, 2) << check.console;
        }
    }
}

TEST(ReadingRules, HaasPecksIFirstJLessEachTimeAndAtLeastK) {
    // From R2. to Z-12.: pecks of 5, 4, 3 and the last 2 to the bottom,
    // out to R between them and back to 0.254 mm above each.
    Expansion row{"G83 I J K", "haas",
                  "G21 G90 G54 G00 X0. Y0. Z10.\nG98 G83 X10. Y0. Z-12. R2. I5. J1. K2. F100\nG80 G00 Z10.\nM30\n",
                  "(EXPANDED FLAT BY NCABS-EXPAND)\nG21 G90 G54 G00 X0. Y0. Z10.\nG00 X10. F100\nG00 Z2.\nG01 Z-3.\n"
                  "G00 Z2.\nG00 Z-2.746\nG01 Z-7.\nG00 Z2.\nG00 Z-6.746\nG01 Z-10.\nG00 Z2.\nG00 Z-9.746\nG01 Z-12.\n"
                  "G00 Z10.\nG00 Z10.\nM30\n",
                  ""};
    TempDir dir;
    dir.write("p.nc", row.program);
    ToolRun run = run_expand_tool(dir, "--control haas --flat p.nc out.nc");
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(dir.read("out.nc"), crlf(row.expanded));
    ToolRun check = run_check_tool(dir, "--control haas p.nc out.nc");
    EXPECT_EQ(check.status, 0) << check.console;
    // Pecks of a fixed 5 are another toolpath.
    differs_from(row, "G21 G90 G54 G00 X0. Y0. Z10.\nG98 G83 X10. Y0. Z-12. R2. Q5. F100\nG80 G00 Z10.\nM30\n");
    // Fanuc reads no I in G83; Haas's pecks need K where J shrinks them.
    for (const char* control : {"fanuc", "haas"}) {
        dir.write("p.nc", "G21 G90 G54 G00 X0. Y0. Z10.\nG98 G83 X10. Y0. Z-12. R2. I5. J1. F100\nM30\n");
        ToolRun refused = run_expand_tool(dir, std::string("--control ") + control + " p.nc refused.nc");
        EXPECT_EQ(refused.status, 2) << refused.console;
    }
}

TEST(ReadingRules, LinuxCncsPolarWordsAreFollowed) {
    // The spiral of a LinuxCNC user's program: 20 steps of -0.25 mm and
    // 4.5 degrees from X10, then a point by radius and angle; rs274 makes
    // the first step to X9.7199 Y0.7650.
    const std::string spiral =
        "G21 G17 G90 G0 X0 Y0 Z5\nG1 X10 Y0 F100\no100 repeat [20]\n  G91 G1 @-.25 ^4.5\n"
        "o100 endrepeat\nG90 G0 @5 ^90\nM2\n";
    TempDir dir;
    dir.write("p.ngc", spiral);
    ToolRun run = run_expand_tool(dir, "--control linuxcnc p.ngc out.nc");
    ASSERT_EQ(run.status, 0) << run.console;
    std::string out = dir.read("out.nc");
    EXPECT_NE(out.find(crlf("  G90 G1 X9.719944 Y0.764976\n")), std::string::npos) << out;
    EXPECT_NE(out.find(crlf("G90 G0 X0. Y5.\n")), std::string::npos) << out;
    EXPECT_EQ(out.find('@'), std::string::npos) << out;
    ToolRun check = run_check_tool(dir, "--control linuxcnc p.ngc out.nc");
    EXPECT_EQ(check.status, 0) << check.console;
    struct Row {
        const char* options;
        const char* program;
        const char* said;
    };
    const Row rows[] = {
        {"--control fanuc ", "G21 G90 G0 X10. Y0 Z5.\nG1 @5. ^90. F100\nM30\n",
         "p.ngc:2: not followed: @ (LinuxCNC's polar radius), which the control named with --control does not read\n"},
        {"--control linuxcnc ", "G21 G90 G0 X10 Y0 Z5\nG1 X5 @5 F100\nM2\n",
         "p.ngc:2: not followed: Cannot specify X or Y words with polar coordinate\n"},
        {"--control linuxcnc ", "G21 G90 G0 X0 Y0 Z5\nG91 G1 @5 F100\nM2\n",
         "p.ngc:2: not followed: G91 motion with polar coordinates is indeterminate when at the origin\n"},
        {"--control linuxcnc ", "G21 G18 G90 G0 X10 Y0 Z5\nG1 @5 ^90 F100\nM2\n",
         "p.ngc:2: not followed: Cannot use polar coordinate except in G17 plane\n"},
    };
    for (const Row& r : rows) {
        dir.write("p.ngc", r.program);
        ToolRun refused = run_expand_tool(dir, std::string(r.options) + "p.ngc refused.nc");
        EXPECT_EQ(refused.status, 2) << refused.console;
        EXPECT_EQ(refused.console.substr(0, refused.console.find('\n') + 1), r.said) << refused.console;
    }
}

TEST(ReadingRules, WhatTheSimulationCannotSetAgainOrReadsFromAnEarlierRunIsRefused) {
    // Each was proven wrong once: rs274 moves otherwise than the expansion
    // that was written for it.
    struct Row {
        const char* control;
        const char* program;
        const char* said;  // the report's first line
    };
    const Row rows[] = {
        // M73's return starts the spindle and the coolant again: the
        // expansion could not write that.
        {"linuxcnc",
         "o100 sub\nM73\nM5 M9\nG1 X1 F500\no100 endsub\nG21 G17 G90 G54\nS1000 M3 M8\nG0 X0 Y0 Z1\no100 call\n"
         "G1 Z-5 F100\nM2\n",
         "p.nc:5: not followed: modes set again after G43, a spindle, coolant or like change since their save\n"},
        // G92.1 shows the start the G92 took in: from X7, rs274 goes to X22.
        {"linuxcnc", "G21 G17 G90 G54\nG92 X0 Y0 Z0\nG1 X5 F100\nG92.1\nG91 G1 X10\nM2\n",
         "p.nc:5: X here depends on where the tool stands at the start; give it with --start X,Y,Z\n"},
        // The G92 offset's parameters are kept from an earlier run.
        {"linuxcnc", "G21 G17 G90 G54\nG0 X0 Y0 Z5\nG92.3\nG91 G1 X10 F100\nM2\n",
         "p.nc:3: not followed: G92.3 before the program sets the G92 offset, which an earlier run left\n"},
        {"linuxcnc", "G21 G17 G90 G54\nG10 L2 P1 X0 Y0 Z0 R90\nG0 X0 Y0 Z5\nM2\n",
         "p.nc:2: not followed: R on G10, a rotation of the work coordinates\n"},
        // rs274 makes two turns of this arc, whatever G64 reads.
        {"linuxcnc", "G21 G17 G90 G54\nG0 X10 Y0 Z5\nG64 P2 G2 X10 Y0 I-10 J0 F100\nM2\n",
         "p.nc:3: not followed: P on G02 or G03 that another code of this block reads too\n"},
        // At the zero, by the rounding of sums, no angle stands.
        {"linuxcnc", "G21 G17 G90 G54\nG0 X1.1 Y0 Z5\nG91 G0 X2.2\nG0 X-3.3\nG90 G1 @5 F100\nM2\n",
         "p.nc:5: not followed: Must specify angle in polar coordinate if at the origin\n"},
        // Without --control the numbers are Fanuc's, and G92.1 and M70 are
        // LinuxCNC's.
        {"", "G21 G90 G0 X0. Y0. Z1.\nG52 X10.\nG0 X0.\nG92.1\nG91 G0 X1.\nM2\n",
         "p.nc:4: not followed: G92.1, LinuxCNC's or grbl's: name the control with --control\n"},
        {"", "G21 G90 G0 X5. Y0. Z1.\nM70\nG91\nM72\nG1 X10. F100\nM2\n",
         "p.nc:2: not followed: M70 (save modal state), LinuxCNC's: name the control with --control\n"},
        // The angle alone keeps the tool's distance from the zero, which
        // after G59 depends on the machine data (found by fuzz_expand: the
        // proof called it a fault of ncabs-expand).
        {"linuxcnc", "%\no0800\nG04 P0.1 F100\nX20G59.\nG90 G00 ^50.\nM30\n%\n",
         "p.nc:5: not followed: polar words from where the tool stands, which depends on the machine data here\n"},
        // Haas gives J with its I.
        {"haas", "G21 G17 G90 G54\nG0 X0. Y0. Z10.\nG98 G83 X0. Y0. Z-10. R1. I4. J1. K1.5 F100.\nX10. J2.\nM30\n",
         "p.nc:4: not followed: J or K in a peck cycle block without the I they go with\n"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.program);
        std::string control = r.control[0] != '\0' ? std::string("--control ") + r.control + " " : "";
        ToolRun run = run_expand_tool(dir, control + "p.nc out.nc");
        EXPECT_EQ(run.status, 2) << r.program << "\n" << run.console;
        EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), r.said) << run.console;
        EXPECT_FALSE(dir.exists("out.nc"));
    }
}

TEST(ReadingRules, WhatTheControlSetsAgainIsWrittenWhereItIsSet) {
    // M70 F500 saves F500 (rs274 takes F before the M codes); M73 in a
    // subprogram called twice sets the modes again after each pass; G20 in
    // the line counts for its ROUND.
    Expansion feed{"M70 F500", "linuxcnc",
                   "G21 G17 G90 G54\nG0 X0 Y0 Z1\nG1 X1 F100\nM70 F500\nG1 X2 F300\nM72\nG1 X3\nM2\n",
                   "(EXPANDED BY NCABS-EXPAND)\nG21 G17 G90 G54\nG0 X0. Y0. Z1.\nG1 X1. F100\nF500\nG1 X2. F300\n"
                   "G21 G17 G90 G54 G92.2 F500.\nG1 X3.\nM2\n",
                   ""};
    expands_as_the_control_runs_it(feed);
    Expansion passes{"M73 in M98 L2", "linuxcnc",
                     "G21 G17 G90 G54\nG0 X0 Y0 Z5\nM98 P100 L2\nG1 X1 F100\nM2\nO100\nM73\nG91\nG1 X10 F100\nM99\n",
                     "(EXPANDED BY NCABS-EXPAND)\nG21 G17 G90 G54\nG0 X0. Y0. Z5.\n(M98 P100 L2 - CALL 1 OF 2)\nG90\n"
                     "G1 X10. F100\nG21 G17 G90 G54 G92.2 F0.\n(M98 P100 L2 - CALL 2 OF 2)\nG90\nG1 X20. F100\n"
                     "G21 G17 G90 G54 G92.2 F0.\nG1 X1. F100\nM2\n",
                     ""};
    expands_as_the_control_runs_it(passes);
    Expansion inches{"ROUND under the line's G20", "fanuc",
                     "O0001\nG21 G17 G90 G54\nG0 X0. Y0. Z1.\n#1=1.23456\nG20 G0 X[ROUND[#1]]\nG0 X[#1]\nM30\n",
                     "O0001\n(EXPANDED BY NCABS-EXPAND)\nG21 G17 G90 G54\nG0 X0. Y0. Z1.\nG20 G0 X1.2346\nG0 X1.2346\n"
                     "M30\n",
                     ""};
    expands_as_the_control_runs_it(inches);
}
