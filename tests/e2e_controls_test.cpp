// End to end: programs written for a named control, as its manual writes
// them, read under --control by both tools; the same text read otherwise
// under another control, one row per rule; and what the tools say of a
// program that names no control.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_run.h"

using namespace ncabs_test;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(NCABS_CHECK_FIXTURES_DIR).parent_path() / "controls";

std::string first_line(const std::string& report) {
    return report.substr(0, report.find('\n'));
}

}  // namespace

TEST(Controls, ProgramsWrittenForEachControlExpandAndCheckUnderIt) {
    struct Row {
        const char* program;  // in tests/fixtures/controls, beside its .expected
        const char* control;
    };
    // A Haas hole row in G91 with L, an M97 local call and G53 G49 Z0. in
    // G91; LinuxCNC facing passes in whole millimetres; a grbl square from
    // a sender; a Fanuc bolt row in least increments with K and M98 P21000;
    // LinuxCNC holes in a part's back face, drilled along Y in G18 (rs274
    // makes the same moves of both).
    const Row rows[] = {{"haas_holes.nc", "haas"},
                        {"linuxcnc_facing.ngc", "linuxcnc"},
                        {"linuxcnc_back_face.ngc", "linuxcnc"},
                        {"grbl_square.nc", "grbl"},
                        {"fanuc_bolt_row.nc", "fanuc"}};
    for (const Row& r : rows) {
        TempDir dir;
        std::string stem = fs::path(r.program).stem().string();
        dir.write("p.nc", read_file(kFixtures / r.program));
        std::string control = std::string("--control ") + r.control + " ";
        ToolRun expanded = run_expand_tool(dir, control + "p.nc out.nc");
        ASSERT_EQ(expanded.status, 0) << r.program << "\n" << expanded.console;
        EXPECT_EQ(dir.read("out.nc"), read_file(kFixtures / (stem + ".expected"))) << r.program;
        EXPECT_EQ(expanded.console.find("decimal point"), std::string::npos) << expanded.console;
        ToolRun checked = run_check_tool(dir, control + "p.nc out.nc");
        EXPECT_EQ(checked.status, 0) << r.program << "\n" << checked.console;
        EXPECT_EQ(checked.console.rfind("same toolpath: ", 0), 0u) << checked.console;
    }
}

TEST(Controls, TheSameTextReadsOtherwiseUnderAnotherControl) {
    struct Row {
        const char* rule;
        std::string program;
        const char* control;  // "" for none
        int status;           // of ncabs-expand
        std::string said;     // the start of its report, or "" where it writes
        std::string written;  // a line of the output, where it writes
    };
    const std::string start = "G21 G90 G92 X0 Y0 Z10.\n";
    const Row rows[] = {
        {"a number without a point counts increments on Fanuc", start + "G91 G01 X10 F100\nM30\n", "fanuc", 0, "",
         "G90 G01 X0.010 F100"},
        {"and whole millimetres on LinuxCNC", start + "G91 G01 X10 F100\nM30\n", "linuxcnc", 0, "",
         "G90 G01 X10. F100"},
        {"and on grbl", start + "G91 G01 X10 F100\nM30\n", "grbl", 0, "", "G90 G01 X10. F100"},
        {"an arc's I and J are written with the point the control reads", start + "G91 G02 X10 Y0 I5 J0 F100\nM30\n",
         "fanuc", 0, "", "G90 G02 X0.010 Y0. I0.005 J0 F100"},
        {"K counts holes on Fanuc", start + "G91 G81 X10. R-8. Z-5. K2 F80\nG80\nM30\n", "fanuc", 0, "", "X20."},
        {"Haas counts them with L, and K is its smallest peck", start + "G91 G83 X10. R-8. Z-5. Q2. K1. F80\nM30\n",
         "haas", 2, "p.nc:2: not followed: J or K in a peck cycle block without the I they go with", ""},
        {"LinuxCNC refuses K in a cycle", start + "G91 G81 X10. R-8. Z-5. K2 F80\nM30\n", "linuxcnc", 2,
         "p.nc:2: not followed: K in a canned cycle block, which LinuxCNC does not read as a repeat count", ""},
        {"and L0", start + "G91 G81 X10. R-8. Z-5. L0 F80\nM30\n", "linuxcnc", 2,
         "p.nc:2: not followed: L0, which LinuxCNC rejects", ""},
        {"grbl has no canned cycles", start + "G81 X10. R2. Z-5. F80\nM30\n", "grbl", 2,
         "p.nc:2: not followed: G81 (drilling cycle), which the control named with --control does not read", ""},
        {"M98 P21000 packs two calls of O1000 on Fanuc", start + "M98 P21000\nM30\nO1000\nG91 G01 X1. F100\nM99\n",
         "fanuc", 0, "", "(M98 P21000 - CALL 2 OF 2)"},
        {"and calls O21000 on Haas", start + "M98 P21000\nM30\nO1000\nG91 G01 X1. F100\nM99\n", "haas", 2,
         "p.nc:2: not followed: a call to O21000, a program that is not in the file", ""},
        {"M97 is Haas's", start + "M97 P100\nM30\nN100 G01 X1. F100\nM99\n", "haas", 0, "", "G01 X1. F100"},
        {"LinuxCNC has no M97", start + "M97 P100\nM30\nN100 G01 X1. F100\nM99\n", "linuxcnc", 2,
         "p.nc:2: not followed: M97 (local subprogram call), which the control named with --control does not read", ""},
        {"grbl has no subprograms", start + "M98 P100\nM30\nO100\nM99\n", "grbl", 2,
         "p.nc:2: not followed: M98 (subprogram call), which the control named with --control does not read", ""},
        {"G53 in G91: Haas moves in machine coordinates", start + "G91 G01 Z-1. F100\nG53 G49 Z0.\nM30\n", "haas", 0,
         "", "G53 G49 Z0."},
        {"grbl too", start + "G91 G01 Z-1. F100\nG53 Z0.\nM30\n", "grbl", 0, "", "G53 Z0."},
        {"LinuxCNC refuses it", start + "G91 G01 Z-1. F100\nG53 Z0.\nM30\n", "linuxcnc", 2,
         "p.nc:3: not followed: G53 in G91", ""},
        {"and Fanuc", start + "G91 G01 Z-1. F100\nG53 Z0.\nM30\n", "fanuc", 2, "p.nc:3: not followed: G53 in G91", ""},
        {"an I, J arc 0.025 mm off its circle: beyond Fanuc's 0.020 mm", start + "G02 X10. Y0.5 I5. J0 F100\nM30\n",
         "fanuc", 2,
         "p.nc:2: not followed: an arc whose end lies off its circle: radius 5.000 at its start, 5.025 at its end, "
         "more than Fanuc accepts",
         ""},
        {"within LinuxCNC's 0.028 mm", start + "G02 X10. Y0.5 I5. J0 F100\nM30\n", "linuxcnc", 0, "",
         "G02 X10. Y0.500 I5. J0 F100"},
        {"beyond grbl's 0.005 mm and 0.1 % of the radius", start + "G02 X10. Y0.5 I5. J0 F100\nM30\n", "grbl", 2,
         "p.nc:2: not followed: an arc whose end lies off its circle: radius 5.000 at its start, 5.025 at its end, "
         "more than grbl accepts",
         ""},
        {"Haas's accuracy control is kept", start + "G187 P2 E0.01\nG91 G01 X1. F100\nM30\n", "haas", 0, "",
         "G187 P2 E0.01"},
        {"and refused by name where LinuxCNC reads it", start + "G187 P2 E0.01\nM30\n", "linuxcnc", 2,
         "p.nc:2: not followed: G187 (accuracy control), which the control named with --control does not read", ""},
        {"LinuxCNC reads G05.1 as a spline", start + "G05.1 Q1\nM30\n", "linuxcnc", 2,
         "p.nc:2: not followed: G05.1 (quadratic spline), which the simulation does not follow", ""},
        {"LinuxCNC drills along Y in G18, its holes placed by Z and X",
         start + "G0 Y20.\nG18 G99 G91 G81 X5. Z0 R-5. Y-8. F80\nG80\nM30\n", "linuxcnc", 0, "",
         "G18 G99 G90 G81 X5. Z10. R15. Y7. F80"},
        {"Fanuc's drilling axis there is a parameter's", start + "G0 Y20.\nG18 G99 G91 G81 X5. Z0 R-5. Y-8. F80\nM30\n",
         "fanuc", 2, "p.nc:3: not followed: a canned cycle outside G17, which only LinuxCNC's rules follow here", ""},
        {"Fanuc dwells by X as by P", start + "G04 X1.\nM30\n", "fanuc", 0, "", "G04 X1."},
        {"but not by both", start + "G04 P1. X2.\nM30\n", "fanuc", 2,
         "p.nc:2: not followed: G04 with both P and X, two times of one dwell", ""},
        // Found by fuzz_expand: the time was taken from X, and --flat wrote
        // it as P beside the U.
        {"nor by X and U", start + "G04 X1. U2.\nM30\n", "fanuc", 2,
         "p.nc:2: not followed: G04 with both X and U, two times of one dwell", ""},
        {"LinuxCNC moves by an axis word beside G4", start + "G01 X1. F100\nG04 P0.5 X5.\nM30\n", "linuxcnc", 2,
         "p.nc:3: not followed: X beside G04, which LinuxCNC takes for a move after it", ""},
        {"and beside G92.1, which grbl takes for a move", start + "G92.1 X3.\nM30\n", "grbl", 2,
         "p.nc:2: not followed: X beside G92.1, which grbl takes for a move after it", ""},
        {"a cycle keeps its R and depth as LinuxCNC reads them, in whole millimetres",
         start + "G91 G98 G81 X2 Y1 R-3 Z-4 L2 F80\nG90 X1\nG80\nM30\n", "linuxcnc", 0, "", "G90 X1. R-3. Z-4."},
        {"a bottom above R", start + "G90 G99 G81 X1. R1. Z2. F80\nM30\n", "linuxcnc", 2,
         "p.nc:2: not followed: a canned cycle whose bottom lies above its R level", ""},
        {"LinuxCNC asks each new dwelling cycle for its P", start + "G98 G82 X1. R2. Z-3. F80\nM30\n", "linuxcnc", 2,
         "p.nc:2: not followed: G82 without its dwell P, which LinuxCNC rejects", ""},
        {"nor keeps the depth of a cycle before G80", start + "G98 G81 X1. R2. Z-3. F80\nG80\nG81 X2. R2. F80\nM30\n",
         "linuxcnc", 2, "p.nc:4: not followed: G81 without its depth Z, which LinuxCNC rejects", ""},
        {"as Fanuc does", start + "G98 G81 X1. R2. Z-3. F80\nG80\nG81 X2. R2. F80\nM30\n", "fanuc", 0, "",
         "G81 X2. R2. F80"},
        {"Fanuc dwells for none", start + "G98 G82 X1. R2. Z-3. F80\nM30\n", "fanuc", 0, "",
         "G98 G82 X1. R2. Z-3. F80"},
        {"a cycle does not go on in another plane", start + "G0 Y20.\nG18 G99 G81 X5. Z0 R15. Y7. F80\nG17 X10.\nM30\n",
         "linuxcnc", 2, "p.nc:4: not followed: a canned cycle that goes on in another plane", ""},
    };
    for (const Row& r : rows) {
        TempDir dir;
        dir.write("p.nc", r.program);
        std::string control = r.control[0] != '\0' ? std::string("--control ") + r.control + " " : "";
        ToolRun run = run_expand_tool(dir, control + "p.nc out.nc");
        EXPECT_EQ(run.status, r.status) << r.rule << "\n" << run.console;
        if (r.status == 0) {
            std::string out = dir.read("out.nc");
            EXPECT_NE(out.find(r.written + "\r\n"), std::string::npos) << r.rule << "\n" << out;
            // The checker reads the pair as the control does: the same.
            EXPECT_EQ(run_check_tool(dir, control + "p.nc out.nc").status, 0) << r.rule;
        } else {
            EXPECT_EQ(run.console.rfind(r.said, 0), 0u) << r.rule << "\n" << run.console;
            EXPECT_EQ(first_line(run_check_tool(dir, control + "p.nc p.nc").console).rfind(r.said, 0), 0u)
                << r.rule << ": ncabs-check says the same";
        }
    }
}

TEST(Controls, ADwellOfP1000IsOneSecondOnFanucAndHaasAndTheirEquivalentOnLinuxCncAndGrbl) {
    // G04 P1000 against G04 P1.: the same second on Fanuc and Haas; on
    // LinuxCNC and grbl P counts seconds, so 1000 of them against one.
    TempDir dir;
    dir.write("a.nc", "G92 X0 Y0 Z0\nG04 P1000\nM30\n");
    dir.write("b.nc", "G92 X0 Y0 Z0\nG04 P1.\nM30\n");
    for (const char* control : {"fanuc", "haas"})
        EXPECT_EQ(run_check_tool(dir, std::string("--control ") + control + " a.nc b.nc").status, 0) << control;
    for (const char* control : {"linuxcnc", "grbl"}) {
        ToolRun run = run_check_tool(dir, std::string("--control ") + control + " a.nc b.nc");
        EXPECT_EQ(run.status, 1) << control;
        EXPECT_EQ(run.console.rfind("a.nc:2: dwell differs: 1000.000 s in the original, 1.000 s in b.nc:2", 0), 0u)
            << run.console;
    }
}

TEST(Controls, WithoutControlNumbersWithoutAPointAreCountedAndSaidHowTheyWereRead) {
    // A grbl program from a sender, expanded and checked without --control:
    // read in increments, as Fanuc reads it, which both reports say.
    TempDir dir;
    dir.write("p.nc", read_file(kFixtures / "grbl_square.nc"));
    const std::string note =
        "p.nc:3: note: 7 dimension words have no decimal point; the first is at this line. They are read as Fanuc "
        "and Haas read them, in least increments (X10 is 0.010 mm, 0.0010 in); --control linuxcnc or --control grbl "
        "reads them as whole units (X10 is 10 mm)\n";
    ToolRun expanded = run_expand_tool(dir, "p.nc out.nc");
    ASSERT_EQ(expanded.status, 0) << expanded.console;
    EXPECT_NE(expanded.console.find(note), std::string::npos) << expanded.console;
    EXPECT_NE(dir.read("out.nc").find("G1 X0.020 F300\r\n"), std::string::npos) << dir.read("out.nc");
    ToolRun checked = run_check_tool(dir, "p.nc out.nc");
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.console.rfind(note, 0), 0u) << checked.console;
    // Named, the control reads them its way and nothing is noted.
    EXPECT_EQ(run_check_tool(dir, "--control grbl p.nc p.nc").console.find("note:"), std::string::npos);
    // A program whose words all have their point has nothing to say.
    dir.write("q.nc", "G92 X0 Y0 Z0\nG91 G01 X10. F100\nM30\n");
    EXPECT_EQ(run_check_tool(dir, "q.nc q.nc").console.find("note:"), std::string::npos);
}

TEST(Controls, AnUnknownControlIsAUsageError) {
    TempDir dir;
    dir.write("p.nc", "G92 X0 Y0 Z0\nM30\n");
    ToolRun check = run_check_tool(dir, "--control siemens p.nc p.nc");
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.console, "ncabs-check: --control takes fanuc, haas, linuxcnc or grbl: siemens\n");
    ToolRun expand = run_expand_tool(dir, "--control siemens p.nc out.nc");
    EXPECT_EQ(expand.status, 2);
    EXPECT_EQ(expand.console, "ncabs-expand: --control takes fanuc, haas, linuxcnc or grbl: siemens\n");
}
