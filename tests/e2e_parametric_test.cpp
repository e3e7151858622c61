// Parametric programs through the built tools: programs written as a
// machinist writes them for a Fanuc control with custom macros (G65 and its
// arguments, vacant arguments given defaults, GOTO, M99 P) and for
// LinuxCNC (an O-word subroutine returning a value), each expanded to the
// plain program beside it, byte for byte, and checked against it; and the
// refusals, each at its line with exit 2.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tool_run.h"

using namespace ncabs_test;
namespace fs = std::filesystem;

namespace {

// Expands program (a Fanuc program .nc, a LinuxCNC one .ngc) and compares
// the result with the file of the extension expected beside it; then checks
// the original against it.
void expands_to(const fs::path& program, const std::string& options, const std::string& expected) {
    bool linuxcnc = program.extension() == ".ngc";
    std::string control = linuxcnc ? "--control linuxcnc " : "--control fanuc ";
    std::string name = "p" + program.extension().string();
    TempDir dir;
    dir.write(name, read_file(program));
    ToolRun run = run_expand_tool(dir, control + options + name + " out.nc");
    EXPECT_EQ(run.status, 0) << program << "\n" << run.console;
    EXPECT_NE(run.console.find("the same toolpath"), std::string::npos) << program << "\n" << run.console;
    EXPECT_EQ(dir.read("out.nc"), read_file(fs::path(program).replace_extension(expected))) << program;
    ToolRun check = run_check_tool(dir, control + name + " out.nc");
    EXPECT_EQ(check.status, 0) << program << "\n" << check.console;
    EXPECT_EQ(check.console.rfind("same toolpath: ", 0), 0u) << program << "\n" << check.console;
}

}  // namespace

TEST(ExpandParametric, HandWrittenProgramsBecomeTheirPlainPrograms) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(NCABS_MACRO_FIXTURES_DIR)) {
        fs::path program = entry.path();
        if (program.extension() != ".nc" && program.extension() != ".ngc") continue;
        ++seen;
        expands_to(program, "", ".expanded");
    }
    EXPECT_EQ(seen, 4);
}

TEST(ExpandParametric, TheBoltCircleExampleExpandsWithItsCycleAndFlat) {
    fs::path example = fs::path(NCABS_EXAMPLES_DIR) / "parametric" / "bolt_circle.nc";
    expands_to(example, "", ".expanded");
    expands_to(example, "--flat ", ".flat");
}

TEST(ExpandParametric, ADifferenceIsNamedAtTheLineOfTheParametricProgram) {
    // The plain program drills its third hole 0.1 mm off: the hole comes
    // from the X Y block of the loop, line 9.
    const std::string program =
        "G21 G90 G54 G00 X0 Y0 Z20.\nG99 G81 Z-5. R2. F100 K0\n#1 = 0\nWHILE [#1 LT 4] DO1\n#2 = #1 * 90.\n"
        "#3 = 30. * COS[#2]\n#4 = 30. * SIN[#2]\n(HOLE)\nX#3 Y#4\n#1 = #1 + 1\nEND1\nG80 G00 Z20.\nM30\n";
    const std::string plain =
        "G21 G90 G54 G00 X0 Y0 Z20.\nG99 G81 Z-5. R2. F100 K0\nX30. Y0.\nX0. Y30.\nX-30.1 Y0.\n"
        "X0. Y-30.\nG80 G00 Z20.\nM30\n";
    TempDir dir;
    dir.write("p.nc", program);
    dir.write("plain.nc", plain);
    ToolRun run = run_check_tool(dir, "--control fanuc p.nc plain.nc");
    EXPECT_EQ(run.status, 1) << run.console;
    EXPECT_EQ(run.console.rfind("p.nc:9: hole differs: ", 0), 0u) << run.console;
    EXPECT_NE(run.console.find("1 difference in "), std::string::npos) << run.console;
}

// A G65 call in a "/" block is skipped, call and all, with the switch on:
// the checker compares under both settings, and the expansion asks which.
TEST(ExpandParametric, ABlockDeleteMacroCallIsSkippedWithTheSwitchOn) {
    const std::string program =
        "O0001\nG21 G90 G17\nG0 X0. Y0. Z10.\n/G65 P1000 A5.\nG0 X1.\nM30\nO1000\nG0 Y#1\nM99\n";
    std::string always = program;
    always.replace(always.find("/G65"), 4, "G65");
    TempDir dir;
    dir.write("p.nc", program);
    dir.write("always.nc", always);
    ToolRun checked = run_check_tool(dir, "p.nc always.nc");
    EXPECT_EQ(checked.status, 1) << checked.console;
    EXPECT_NE(checked.console.find("with the block delete switch on"), std::string::npos) << checked.console;
    ToolRun expanded = run_expand_tool(dir, "p.nc out.nc");
    EXPECT_EQ(expanded.status, 2) << expanded.console;
    EXPECT_EQ(expanded.console.rfind("p.nc:4: this block-delete block of a parametric program", 0), 0u)
        << expanded.console;
    ToolRun on = run_expand_tool(dir, "--block-delete on p.nc on.nc");
    ASSERT_EQ(on.status, 0) << on.console;
    EXPECT_EQ(dir.read("on.nc").find("Y5."), std::string::npos) << dir.read("on.nc");
}

TEST(ExpandParametric, WhatCannotBeFollowedIsRefusedAtItsLine) {
    struct Row {
        const char* what;
        std::string program;
        std::string control;
        std::string console;
    };
    const std::string start = "G21 G90 G54 G00 X0 Y0 Z20.\n";
    const Row rows[] = {
        {"a division by zero", start + "#1 = 2.\n#2 = 10. / [#1 - 2.]\nG01 X#2 F100\nM30\n", "fanuc",
         "p.nc:3: not followed: a division by zero, 10 / 0\n"},
        {"a square root of a negative", start + "#1 = SQRT[-1.]\nM30\n", "fanuc",
         "p.nc:2: not followed: SQRT[-1], a function of a value outside its domain\n"},
        {"a jump to a sequence number not in the program", start + "GOTO 100\nM30\n", "fanuc",
         "p.nc:2: not followed: a jump to N100, a sequence number that is not in the program\n"},
        {"END without DO", start + "G01 X1. F100\nEND2\nM30\n", "fanuc",
         "p.nc:3: not followed: END2 without the statement that begins it\n"},
        {"a work offset read into a variable", start + "#1 = #5221\nG01 X#1 F100\nM30\n", "fanuc",
         "p.nc:2: not followed: #5221 (the G54 X offset) differs between the sets of machine data, which the plain "
         "program cannot hold\n"},
        {"a probe's result", start + "G38.2 Z-10. F50\n#1 = #5063\nM30\n", "linuxcnc",
         "p.nc:2: not followed: G38.2 (probing), which the simulation does not follow\n"},
        {"an O-word under Fanuc", start + "o100 repeat [2]\nG91 G01 X1. F100\no100 endrepeat\nM30\n", "fanuc",
         "p.nc:2: not followed: o100 repeat, a LinuxCNC O-word or named parameter, which the control named with "
         "--control does not read\n"},
        {"an assignment the block delete switch skips", start + "#1 = 1.\n/#1 = 5.\nG01 X#1 F100\nM30\n", "fanuc",
         "p.nc:3: this block-delete block of a parametric program sets what follows by the block delete switch, "
         "which the plain program cannot; give --block-delete on or off\n"},
        // Found by fuzz_macro: the expansion, with no line that reads the
        // position, took its start at the first move, in G59.
        {"work coordinates changed between a read of the position and the first move",
         "#1 = #5003\nG59\nG00 X1.\nM30\n", "fanuc",
         "p.nc:3: the work coordinates, an offset or the unit changed after line 1 read where the tool stands, before "
         "the first move: the expansion has no line that reads it, and would take the start here, elsewhere; it cannot "
         "be written\n"},
        {"grbl reads no macros", start + "#1 = 2.\nG01 X#1 F100\nM30\n", "grbl",
         "p.nc:2: not followed: #1 = 2., a macro statement, which the control named with --control does not read\n"},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.program);
        ToolRun run = run_expand_tool(dir, "--control " + r.control + " p.nc out.nc");
        EXPECT_EQ(run.status, 2) << r.what;
        EXPECT_EQ(run.console, r.console) << r.what;
        EXPECT_FALSE(dir.exists("out.nc")) << r.what;
    }
}

TEST(ExpandParametric, AnEndlessLoopIsRefusedInSeconds) {
    TempDir dir;
    dir.write("p.nc",
              "G21 G90 G54 G00 X0 Y0 Z20.\n#1 = 0\nWHILE [#1 GE 0] DO1\nG01 X#1 F100\n#1 = #1 + 1\nEND1\nM30\n");
    auto begun = std::chrono::steady_clock::now();
    ToolRun run = run_expand_tool(dir, "--control fanuc p.nc out.nc");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_EQ(run.status, 2) << run.console;
    EXPECT_NE(run.console.find("stopped: more than 20,"), std::string::npos) << run.console;
    EXPECT_FALSE(dir.exists("out.nc"));
    // Twenty million lines run, some 7 s in a release build; a sanitizer
    // build takes ten times that.
    EXPECT_LT(seconds, 300.0);
}
