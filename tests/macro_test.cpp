// Parametric programs in the simulation: expressions as Fanuc's custom
// macros and LinuxCNC's rs274ngc evaluate them, the flow of jumps, loops
// and calls, and every refusal. The LinuxCNC values were read from rs274
// itself ((debug,) messages); the Fanuc ones from the Series 0i custom
// macro chapter. The comparison with rs274 covers O-word programs in bulk
// (tests/interop).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "machine/simulator.h"
#include "macro/language.h"

using namespace ncabs::machine;

namespace {

struct MacroRun {
    std::vector<std::string> ends;  // where each motion ends, "X Y Z" in program coordinates
    std::string stopped;            // the reason, or empty
    long stopped_line = 0;
};

MacroRun simulate(const std::string& program, Control control, bool named = true,
                  long long step_limit = kDefaultStepLimit) {
    std::FILE* file = std::tmpfile();
    std::fwrite(program.data(), 1, program.size(), file);
    std::rewind(file);
    auto sim = std::make_unique<Simulator>();
    auto macros = std::make_unique<ncabs::macro::MacroState>();
    SimulationSetup setup;
    setup.name = "p.nc";
    setup.start.given = true;
    setup.language = ncabs::macro::parametric_language(*macros);
    setup.control = control;
    setup.control_named = named;
    setup.step_limit = step_limit;
    start_simulation(*sim, file, setup);
    MacroRun run;
    Motion motion;
    while (next_motion(*sim, motion)) {
        if (motion.kind == MotionKind::Stop) {
            char text[256];
            stop_text(motion.stop, motion.text, text, sizeof text);
            run.stopped = text;
            run.stopped_line = motion.line;
        }
        if (!is_motion(motion.kind)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f", (motion.end[0].v[0] - motion.origin[0].v[0]) / motion.unit,
                      (motion.end[0].v[1] - motion.origin[0].v[1]) / motion.unit,
                      (motion.end[0].v[2] - motion.origin[0].v[2]) / motion.unit);
        run.ends.push_back(text);
    }
    std::fclose(file);
    return run;
}

// The value of the expression, as X of a move in millimetres.
double value_of(const std::string& expression, Control control) {
    MacroRun run = simulate("G21 G92 X0 Y0 Z0\n#1 = " + expression + "\nG90 G01 X#1 F100\nM30\n", control);
    EXPECT_EQ(run.stopped, "") << expression;
    if (run.ends.size() != 1) return NAN;
    return std::atof(run.ends[0].c_str());
}

}  // namespace

TEST(MacroExpressions, EvaluateAsEachControlDoes) {
    struct Row {
        Control control;
        const char* expression;
        double value;
    };
    const Row rows[] = {
        // rs274's own results.
        {Control::LinuxCnc, "[FIX[-1.2]]", -2.0},
        {Control::LinuxCnc, "[FUP[-1.2]]", -1.0},
        {Control::LinuxCnc, "[-7 MOD 3]", 2.0},
        {Control::LinuxCnc, "[7 MOD -3]", 1.0},
        {Control::LinuxCnc, "[7.5 MOD 2]", 1.5},
        {Control::LinuxCnc, "[1 EQ 1.00005]", 1.0},
        {Control::LinuxCnc, "[1 NE 1.00005]", 0.0},
        {Control::LinuxCnc, "[1 GE 1.00005]", 0.0},
        {Control::LinuxCnc, "[1 + 2 EQ 3 AND 0]", 0.0},
        {Control::LinuxCnc, "[1 LT 2 EQ 1]", 1.0},
        {Control::LinuxCnc, "[3 AND 4]", 1.0},
        {Control::LinuxCnc, "[2 XOR 3]", 0.0},
        {Control::LinuxCnc, "[ATAN[-1]/[-1]]", -135.0},
        {Control::LinuxCnc, "[ASIN[-0.5]]", -30.0},
        {Control::LinuxCnc, "[2**3**2]", 64.0},
        {Control::LinuxCnc, "[-2**2]", 4.0},
        {Control::LinuxCnc, "[ROUND[-2.5]]", -3.0},
        {Control::LinuxCnc, "[2 + 3 * 4]", 14.0},
        {Control::LinuxCnc, "[-[2+3]]", -5.0},
        {Control::LinuxCnc, "[SIN[30] * 10]", 5.0},
        {Control::LinuxCnc, "[SQRT[16] + ABS[-2] + EXP[LN[5]]]", 11.0},
        {Control::LinuxCnc, "[EXISTS[#<nothing>]]", 0.0},
        // Fanuc's.
        {Control::Fanuc, "FIX[-1.2]", -1.0},
        {Control::Fanuc, "FUP[-1.2]", -2.0},
        {Control::Fanuc, "ATAN[-1]/[-1]", 225.0},
        {Control::Fanuc, "ATAN[1,1]", 45.0},
        {Control::Fanuc, "ASIN[-0.5]", 330.0},
        {Control::Fanuc, "3 AND 5", 1.0},
        {Control::Fanuc, "6 OR 3", 7.0},
        {Control::Fanuc, "6 XOR 3", 5.0},
        {Control::Fanuc, "2 + 3 * 4", 14.0},
        {Control::Fanuc, "[2 + 3] * 4", 20.0},
        {Control::Fanuc, "8 - 2 - 1", 5.0},
        {Control::Fanuc, "12 / 4 / 3", 1.0},
        {Control::Fanuc, "7 MOD 3", 1.0},
        {Control::Fanuc, "ROUND[2.5]", 3.0},
        {Control::Fanuc, "#0 + 5", 5.0},     // vacant counts 0 in a sum
        {Control::Fanuc, "[#0 EQ 0]", 0.0},  // but equals only vacant
        {Control::Fanuc, "[#33 EQ #0]", 1.0},
        {Control::Fanuc, "[#0 GE 0]", 1.0},
        {Control::Fanuc, "COS[60] * 10", 5.0},
        {Control::Fanuc, "#100 * 2 + 1", 1.0},
        // Haas reads Fanuc's macros.
        {Control::Haas, "ATAN[-1]/[-1]", 225.0},
    };
    for (const Row& r : rows) EXPECT_NEAR(value_of(r.expression, r.control), r.value, 1e-9) << r.expression;
}

TEST(MacroWords, TakeTheirValuesAsTheControlReadsThem) {
    struct Row {
        const char* what;
        Control control;
        std::string program;
        std::vector<std::string> ends;
    };
    const Row rows[] = {
        {"Fanuc leaves out a word whose value is vacant",
         Control::Fanuc,
         "G01 X5. F100\n#1 = #0\nG01 X#1 Y2.\n",
         {"5.0000 0.0000 0.0000", "5.0000 2.0000 0.0000"}},
        {"and copies vacant from one variable to another, never a sum",
         Control::Fanuc,
         "#2 = #1\nG01 X#2 Y1. F100\n#3 = #1 * 5\nG01 X#3 Y2.\n",
         {"0.0000 1.0000 0.0000", "0.0000 2.0000 0.0000"}},
        {"and rounds a value to the least increment of its address",
         Control::Fanuc,
         "#1 = 1.23456\nG01 X#1 F100\nG20\n#2 = 0.12345\nG01 Y#2\n",
         {"1.2350 0.0000 0.0000", "0.0486 0.1235 0.0000"}},
        {"a value without a point is a value, not increments",
         Control::Fanuc,
         "#1 = 10\nG01 X#1 Y-#1 F100\n",
         {"10.0000 -10.0000 0.0000"}},
        {"an indirect variable and a computed count",
         Control::Fanuc,
         "#101 = 3\n#[#101 + 100] = 2.5\nG91 G81 X#103 R-1. Z-2. K#101 F100\nG80\n",
         {"2.5000 0.0000 0.0000", "5.0000 0.0000 0.0000", "7.5000 0.0000 0.0000"}},
        {"LinuxCNC sets a line's parameters once the line is read",
         Control::LinuxCnc,
         "#1 = 1\n#1 = 2 G01 X#1 F100\nG01 X#1\n",
         {"1.0000 0.0000 0.0000", "2.0000 0.0000 0.0000"}},
        {"named parameters, local and global",
         Control::LinuxCnc,
         "#<depth> = 2\n#<_feed> = 100\nG01 X[#<depth> * 2] Z-#<depth> F#<_feed>\n",
         {"4.0000 0.0000 -2.0000"}},
        {"the position read back, in the unit in force",
         Control::LinuxCnc,
         "G21 G01 X25.4 F100\nG20\nG01 Y[#5420 * 2]\n",
         {"25.4000 0.0000 0.0000", "1.0000 2.0000 0.0000"}},
        {"and on Fanuc",
         Control::Fanuc,
         "G91 G01 X3. F100\nG90 G01 Y#5041\n",
         {"3.0000 0.0000 0.0000", "3.0000 3.0000 0.0000"}},
        {"the modes read back",
         Control::Fanuc,
         "G91\n#1 = #4003\nG90 G01 X#1 Y#4014 F100\n",
         {"91.0000 54.0000 0.0000"}},
    };
    for (const Row& r : rows) {
        MacroRun run = simulate("G92 X0 Y0 Z0\n" + r.program + "M30\n", r.control);
        EXPECT_EQ(run.stopped, "") << r.what;
        EXPECT_EQ(run.ends, r.ends) << r.what;
    }
}

TEST(MacroFlow, JumpsLoopsAndCallsRunAsTheControlRunsThem) {
    struct Row {
        const char* what;
        Control control;
        std::string program;
        std::vector<std::string> ends;
    };
    const Row rows[] = {
        {"WHILE loops nested, IF GOTO out of one, IF THEN",
         Control::Fanuc,
         "#1 = 0\nWHILE [#1 LT 2] DO1\n#2 = 0\nWHILE [#2 LT 2] DO2\nG01 X#1 Y#2 F100\n#2 = #2 + 1\nEND2\n"
         "#1 = #1 + 1\nEND1\n#3 = 0\nN10 #3 = #3 + 1\nIF [#3 GE 3] GOTO 20\nGOTO 10\nN20 IF [#3 EQ 3] THEN #4 = 7.\n"
         "G01 X#4 Y#3\n",
         {"0.0000 0.0000 0.0000", "0.0000 1.0000 0.0000", "1.0000 0.0000 0.0000", "1.0000 1.0000 0.0000",
          "7.0000 3.0000 0.0000"}},
        {"IF GOTO within a loop, as an else, and GOTO back inside it",
         Control::Fanuc,
         "#1 = 0\nWHILE [#1 LT 3] DO1\nIF [#1 GE 1] GOTO 10\nG01 X#1 F100\nGOTO 20\nN10 G01 Y#1 F100\nN20 #1 = #1 + 1\n"
         "END1\n",
         {"0.0000 0.0000 0.0000", "0.0000 1.0000 0.0000", "0.0000 2.0000 0.0000"}},
        {"a WHILE that never holds runs nothing",
         Control::Fanuc,
         "WHILE [1 GT 2] DO1\nG01 X9. F100\nEND1\nG01 X1. F100\n",
         {"1.0000 0.0000 0.0000"}},
        {"G65 gives its arguments to #1 to #26, each letter once, each level its own",
         Control::Fanuc,
         "#1 = 5.\nG65 P9000 A1. B2. I3. X4. Z-5.\nG01 X#1 F100\nM30\nO9000\nG01 X#1 Y#2 Z#26 F100\n"
         "G01 X#4 Y#24\nG01 X#7 Y0\nM99\n",
         {"1.0000 2.0000 -5.0000", "3.0000 4.0000 -5.0000", "3.0000 0.0000 -5.0000", "5.0000 0.0000 -5.0000"}},
        {"a subprogram called by M98 shares its caller's locals",
         Control::Fanuc,
         "#1 = 2.\nM98 P100\nG01 Y#1 F100\nM30\nO100\nG01 X#1 F100\n#1 = 3.\nM99\n",
         {"2.0000 0.0000 0.0000", "2.0000 3.0000 0.0000"}},
        {"M99 P returns to a block of the caller",
         Control::Fanuc,
         "M98 P100\nG01 X9. F100\nN50 G01 Y1. F100\nM30\nO100\nG01 X1. F100\nM99 P50\n",
         {"1.0000 0.0000 0.0000", "1.0000 1.0000 0.0000"}},
        {"O-word subroutine with arguments and a returned value",
         Control::LinuxCnc,
         "o<sq> sub\n  G01 X#1 F100\n  o<sq> return [#1 * #1]\no<sq> endsub\n#1 = 7\no<sq> call [3]\n"
         "G01 X#<_value> Y#1\n",
         {"3.0000 0.0000 0.0000", "9.0000 7.0000 0.0000"}},
        {"if, elseif, else; do while with continue; while with break; repeat",
         Control::LinuxCnc,
         "#<i> = 0\no1 do\n  #<i> = [#<i> + 1]\n  o2 if [#<i> EQ 2]\n    o1 continue\n  o2 elseif [#<i> EQ 3]\n"
         "    G01 X3 F100\n  o2 else\n    G01 Y#<i>\n  o2 endif\no1 while [#<i> LT 4]\n"
         "o3 while [1]\n  #<i> = [#<i> + 1]\n  o4 if [#<i> GT 5]\n    o3 break\n  o4 endif\no3 endwhile\n"
         "o5 repeat [2]\n  G91 G01 Z-1\no5 endrepeat\n",
         {"0.0000 1.0000 0.0000", "3.0000 1.0000 0.0000", "3.0000 4.0000 0.0000", "3.0000 4.0000 -1.0000",
          "3.0000 4.0000 -2.0000"}},
        {"a subroutine's locals are its own",
         Control::LinuxCnc,
         "o100 sub\n  #<a> = 9\n  #2 = 9\no100 endsub\n#<a> = 1\n#2 = 2\no100 call\nG01 X#<a> Y#2 F100\n",
         {"1.0000 2.0000 0.0000"}},
    };
    for (const Row& r : rows) {
        MacroRun run = simulate("G92 X0 Y0 Z0\n" + r.program + "M30\n", r.control);
        EXPECT_EQ(run.stopped, "") << r.what;
        EXPECT_EQ(run.ends, r.ends) << r.what;
    }
}

TEST(MacroFlow, WhatCannotBeFollowedStopsAtItsLine) {
    struct Row {
        Control control;
        bool named;
        std::string program;  // after "G92 X0 Y0 Z0"
        const char* stopped;
        long line;
    };
    const Row rows[] = {
        {Control::Fanuc, true, "#1 = 1 / [2 - 2]\n", "a division by zero, 1 / 0", 2},
        {Control::Fanuc, true, "#1 = SQRT[-4]\n", "SQRT[-4], a function of a value outside its domain", 2},
        {Control::LinuxCnc, true, "#1 = [ACOS[2]]\n", "ACOS[2], a function of a value outside its domain", 2},
        {Control::Fanuc, true, "GOTO 99\n", "a jump to N99, a sequence number that is not in the program", 2},
        {Control::Fanuc, true, "G01 X1. F100\nEND1\n", "END1 without the statement that begins it", 3},
        {Control::Fanuc, true, "WHILE [1 GT 2] DO1\nG01 X1. F100\n", "DO1 without the statement that ends it", 2},
        {Control::Fanuc, true,
         "WHILE [1 LT 2] DO1\nWHILE [1 LT 2] DO2\nWHILE [1 LT 2] DO3\nWHILE [1 LT 2] DO1\nEND1\nEND3\nEND2\nEND1\n",
         "DO loops nested deeper than the control allows", 5},
        {Control::LinuxCnc, true, "o100 endwhile\n", "o100 endwhile without the statement that begins it", 2},
        {Control::LinuxCnc, true, "o100 if [0]\nG01 X1 F100\n", "o100 if without the statement that ends it", 2},
        {Control::LinuxCnc, true, "G01 X#<nothing> F100\n",
         "#<nothing>, a parameter that the program reads before it sets it", 2},
        {Control::LinuxCnc, true, "G01 X#<_tool_offset> F100\n",
         "#<_tool_offset>, a system variable that the simulation does not follow", 2},
        {Control::LinuxCnc, true, "o<elsewhere> call\n", "a call to o<elsewhere>, a program that is not in the file",
         2},
        {Control::Fanuc, true, "#1 = #5221\n",
         "#5221 (the G54 X offset) differs between the sets of machine data, which the plain program cannot hold", 2},
        {Control::Fanuc, true, "#1 = #5021\n", "#5021, a system variable that the simulation does not follow", 2},
        {Control::Fanuc, true, "#1 = BCD[25]\n", "BCD, a function of Fanuc's that the simulation does not follow", 2},
        {Control::Haas, true, "#1 = POW [2, 3]\n", "POW, a function of Fanuc's that the simulation does not follow", 2},
        {Control::LinuxCnc, true, "#1 = POW[2]\n", "\"POW[2]\", which the control cannot read as an expression", 2},
        {Control::Fanuc, true, "#0 = 1.\n", "#0, a variable that a program cannot set", 2},
        {Control::Fanuc, true, "G65 P100 A1\nM30\nO100\nM99\n",
         "A, a G65 argument without a decimal point, whose unit the control's parameters decide; write it with a point",
         2},
        {Control::Fanuc, true, "#1 = [1 +\n", "the end of the line, which the control cannot read as an expression", 2},
        {Control::Fanuc, true, "G01 X1. #1 = 2.\n", "a macro statement, \"#1 = 2.\"", 2},
        {Control::Fanuc, true, "o100 sub\n",
         "o100 sub, a LinuxCNC O-word or named parameter, which the control named with --control does not read", 2},
        {Control::LinuxCnc, true, "WHILE [1 LT 2] DO1\n",
         "WHILE [1 LT 2] DO1, a macro statement, which the control named with --control does not read", 2},
        {Control::Grbl, true, "#1 = 2\n",
         "#1 = 2, a macro statement, which the control named with --control does not read", 2},
        // The tools read a file with O-words as LinuxCNC's before it runs;
        // the simulation left unnamed reads Fanuc's.
        {Control::Fanuc, false, "G01 X1. F100\no100 sub\no100 endsub\n",
         "o100 sub, which belongs to another control's macros than the rest of the program; name its control with "
         "--control",
         3},
        {Control::Fanuc, true, "N10 G01 X1. F100\nGOTO 10\n",
         "more blocks and holes than the run limit, as a loop of calls or a huge repeat makes", 2},
    };
    for (const Row& r : rows) {
        // A small run limit: the endless loop reaches it at once.
        MacroRun run = simulate("G92 X0 Y0 Z0\n" + r.program + "M30\n", r.control, r.named, 100000);
        EXPECT_EQ(run.stopped, r.stopped) << r.program;
        EXPECT_EQ(run.stopped_line, r.line) << r.program;
    }
}

namespace {

// The bullets of a section of the manual page, each as one line of text,
// its roff requests left out.
std::vector<std::string> manual_bullets(const std::string& section) {
    std::ifstream page(std::string(NCABS_MANUAL_DIR) + "/ncabs-check.1.in");
    std::vector<std::string> bullets;
    bool in_section = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            in_section = line == ".SH " + section;
            continue;
        }
        if (!in_section) continue;
        if (line.rfind(".PP", 0) == 0) break;
        if (line.rfind(".IP", 0) == 0) {
            bullets.emplace_back();
        } else if (!bullets.empty()) {
            bullets.back() += " " + line;
        }
    }
    return bullets;
}

// The variables a part of a bullet names: "#5001 to #5003", "#<_x>".
std::vector<std::string> variables_named(const std::string& text) {
    std::vector<std::string> found;
    const std::regex variable(R"(#(\d+)(?:\s+to\s+#(\d+))?|#<_[a-z_]+>)");
    for (std::sregex_iterator it(text.begin(), text.end(), variable), end; it != end; ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            found.push_back(m.str());
            continue;
        }
        int last = m[2].matched ? std::stoi(m[2]) : std::stoi(m[1]);
        for (int n = std::stoi(m[1]); n <= last; ++n) found.push_back("#" + std::to_string(n));
    }
    return found;
}

}  // namespace

// The manual page lists every system variable a program may read, by
// control: each is read (or, for the work offsets, refused as machine
// data) exactly as listed, and the numbers beside the listed ones are
// refused as system variables the simulation does not follow.
TEST(MacroSystemVariables, AreReadAsTheManualPageListsThem) {
    std::vector<std::string> bullets = manual_bullets("SYSTEM VARIABLES");
    ASSERT_EQ(bullets.size(), 3u) << "the bullets of SYSTEM VARIABLES in the manual page's source";
    std::set<std::string> listed[2];  // Fanuc's, LinuxCNC's
    int walked = 0;
    for (const std::string& bullet : bullets) {
        bool machine_data = bullet.find("Refused where read") != std::string::npos;
        std::size_t fanuc_at = bullet.find("Fanuc #");
        std::size_t linuxcnc_at = bullet.find("LinuxCNC #");
        ASSERT_NE(fanuc_at, std::string::npos) << bullet;
        ASSERT_NE(linuxcnc_at, std::string::npos) << bullet;
        for (int c = 0; c < 2; ++c) {
            Control control = c == 0 ? Control::Fanuc : Control::LinuxCnc;
            std::string part = c == 0 ? bullet.substr(fanuc_at, linuxcnc_at - fanuc_at) : bullet.substr(linuxcnc_at);
            for (const std::string& variable : variables_named(part)) {
                listed[c].insert(variable);
                // G98 first: LinuxCNC's return-level parameters are refused
                // before it.
                MacroRun run = simulate(
                    "G21 G17 G90 G98\nG92 X0 Y0 Z0 A0 B0 C0\n#1 = " + variable + "\nG01 X#1 F100\nM30\n", control);
                if (machine_data) {
                    EXPECT_NE(run.stopped.find("differs between the sets of machine data"), std::string::npos)
                        << variable << ": " << run.stopped;
                } else {
                    EXPECT_EQ(run.stopped, "") << variable;
                }
                ++walked;
            }
        }
    }
    EXPECT_GT(walked, 50) << "the variables the bullets name";
    // The numbers beside the listed ones are no system variable the
    // simulation reads.
    for (int c = 0; c < 2; ++c) {
        Control control = c == 0 ? Control::Fanuc : Control::LinuxCnc;
        int first_system = c == 0 ? 1000 : 5001;
        for (const std::string& variable : listed[c]) {
            if (variable[1] == '<') continue;
            int n = std::stoi(variable.substr(1));
            for (int beside : {n - 1, n + 1}) {
                std::string other = "#" + std::to_string(beside);
                if (beside < first_system || listed[c].count(other) != 0) continue;
                MacroRun run = simulate("G21 G92 X0 Y0 Z0\n#1 = " + other + "\nM30\n", control);
                EXPECT_EQ(run.stopped, other + ", a system variable that the simulation does not follow")
                    << run.stopped;
            }
        }
    }
    MacroRun unknown = simulate("G21 G92 X0 Y0 Z0\n#1 = #<_feed>\nM30\n", Control::LinuxCnc);
    EXPECT_NE(unknown.stopped.find("#<_feed>, a system variable"), std::string::npos) << unknown.stopped;
}

// The manual page lists the functions of the expression language by
// control: each followed one is read, each refused one is refused by name,
// and every function of Fanuc's and LinuxCNC's manuals that the page does
// not list for a control is refused as text that control cannot read.
TEST(MacroFunctions, AreReadAsTheManualPageListsThem) {
    std::vector<std::string> bullets = manual_bullets("FUNCTIONS");
    ASSERT_EQ(bullets.size(), 3u) << "the bullets of FUNCTIONS in the manual page's source";
    const Control controls[] = {Control::Fanuc, Control::Haas, Control::LinuxCnc};
    const char* const names[] = {"Fanuc", "Haas", "LinuxCNC"};
    std::map<std::string, std::set<int>> followed, refused;
    for (const std::string& bullet : bullets) {
        std::size_t dash = bullet.find("\\(em");
        ASSERT_NE(dash, std::string::npos) << bullet;
        std::size_t open = bullet.rfind('(');
        std::string who = bullet.substr(open);
        bool follows =
            bullet.find("followed", dash) != std::string::npos && bullet.find("refused", dash) == std::string::npos;
        const std::regex word(R"([A-Z]{2,})");
        std::string functions = bullet.substr(0, dash);
        for (std::sregex_iterator it(functions.begin(), functions.end(), word), end; it != end; ++it)
            for (int c = 0; c < 3; ++c)
                if (who.find(names[c]) != std::string::npos) (follows ? followed : refused)[it->str()].insert(c);
    }
    EXPECT_GE(followed.size(), 14u) << "the functions the bullets name";
    // Every function of the controls' manuals.
    for (const char* name : {"SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "SQRT", "ABS", "ROUND", "FIX", "FUP", "LN",
                             "EXP", "EXISTS", "BIN", "BCD", "POW", "ADP"}) {
        std::string f = name;
        std::string call = f == "ATAN" ? "ATAN[1]/[2]" : f + "[0.5]";
        for (int c = 0; c < 3; ++c) {
            // A named parameter is LinuxCNC's alone.
            if (f == "EXISTS") call = controls[c] == Control::LinuxCnc ? "EXISTS[#<a>]" : "EXISTS[#1]";
            MacroRun run = simulate("G21 G92 X0 Y0 Z0\n#1 = " + call + "\nG90 G01 X#1 F100\nM30\n", controls[c]);
            if (followed[f].count(c) != 0) {
                EXPECT_EQ(run.stopped, "") << names[c] << ": " << call;
                EXPECT_EQ(run.ends.size(), 1u) << names[c] << ": " << call;
            } else if (refused[f].count(c) != 0) {
                EXPECT_EQ(run.stopped, f + ", a function of Fanuc's that the simulation does not follow")
                    << names[c] << ": " << call;
            } else {
                EXPECT_NE(run.stopped.find("which the control cannot read as an expression"), std::string::npos)
                    << names[c] << ": " << call << ": " << run.stopped;
            }
        }
    }
}
