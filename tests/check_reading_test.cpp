// ncabs-check's lenient reading of blocks, and the constructs of its
// simulation that LinuxCNC's interpreter does not share (so the comparison
// with it cannot cover them): K repeats, dwells in milliseconds and by X,
// M97, the older M98 form, and every way a simulation stops instead of
// guessing or running without end.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/block_words.h"
#include "machine/m_codes.h"
#include "machine/simulator.h"
#include "macro/language.h"

using namespace ncabs::machine;

namespace {

// A block's words as "G1 X-1.5 Y100": numbers with a point by their value,
// numbers without one as the count they are.
std::string words_of(const Block& block) {
    std::string out;
    for (int i = 0; i < block.count; ++i) {
        const Word& w = block.words[i];
        char value[64];
        if (w.number.point) {
            std::snprintf(value, sizeof value, "%.4g.", number_value(w.number, 1000.0));
        } else {
            std::snprintf(value, sizeof value, "%s%llu", w.number.negative ? "-" : "",
                          static_cast<unsigned long long>(w.number.digits));
        }
        out += (i == 0 ? "" : " ") + std::string(1, w.letter) + value;
    }
    return out;
}

struct SimulationRun {
    std::vector<Motion> motions;  // the motions alone, no other events
    std::string stopped;          // the reason, or empty
    long stopped_line = 0;
};

// Simulates program with a start of (0, 0, 0) and data set 0, written for
// control where one is named.
SimulationRun simulate(const std::string& program, long long step_limit = kDefaultStepLimit,
                       const Control* control = nullptr) {
    std::FILE* file = std::tmpfile();
    std::fwrite(program.data(), 1, program.size(), file);
    std::rewind(file);
    auto sim = std::make_unique<Simulator>();
    auto macros = std::make_unique<ncabs::macro::MacroState>();
    SimulationSetup setup;
    setup.name = "p.nc";
    setup.start.given = true;
    setup.language = ncabs::macro::parametric_language(*macros);
    setup.step_limit = step_limit;
    if (control != nullptr) {
        setup.control = *control;
        setup.control_named = true;
    }
    start_simulation(*sim, file, setup);
    SimulationRun run;
    Motion motion;
    while (next_motion(*sim, motion)) {
        if (motion.kind == MotionKind::Stop) {
            char text[256];
            stop_text(motion.stop, motion.text, text, sizeof text);
            run.stopped = text;
            run.stopped_line = motion.line;
        }
        if (is_motion(motion.kind) || motion.kind == MotionKind::End) run.motions.push_back(motion);
    }
    std::fclose(file);
    return run;
}

// Where a motion leaves the tool, in program coordinates, as "X Y Z".
std::string at(const Motion& m) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", m.end[0].v[0] - m.origin[0].v[0],
                  m.end[0].v[1] - m.origin[0].v[1], m.end[0].v[2] - m.origin[0].v[2]);
    return text;
}

}  // namespace

TEST(CheckReading, WordsAreReadAsTheMostLenientControlsReadThem) {
    struct Row {
        const char* text;
        const char* words;
        unsigned notes;
    };
    const Row rows[] = {
        {"G01 X10. Y-2.5 F100", "G1 X10. Y-2.5. F100", 0},
        {"X100 Y-0250", "X100 Y-250", 0},
        {"X 10.", "X10.", NoteBlankInWord},
        {"X1 0.5", "X10.5.", NoteBlankInWord},
        {"X- 1.", "X-1.", NoteBlankInWord},
        {"X1. Y2.", "X1. Y2.", 0},  // blanks between words are no note
        {"x10. y2.", "X10. Y2.", NoteLowerCase},
        {"X+5.", "X5.", NotePlusSign},
        {"G01 X1. (X2. G91) Y3.", "G1 X1. Y3.", 0},
        {"G01 X1. (UNCLOSED X5.", "G1 X1.", 0},
        {"G01 X1. ; Y5.", "G1 X1.", NoteSemicolonWords},
        {"G01 X1. ; REMARK", "G1 X1.", 0},
        {"/G01 X1.", "G1 X1.", NoteBlockDelete},
        {":1000", "O1000", 0},
        {"N10G91X1.Y2.", "N10 G91 X1. Y2.", 0},
        {"X.5 Y-.25", "X0.5. Y-0.25.", 0},
    };
    for (const Row& r : rows) {
        Block block;
        read_block(r.text, std::strlen(r.text), block);
        EXPECT_EQ(block.unread, StopReason::None) << r.text;
        EXPECT_EQ(words_of(block), r.words) << r.text;
        EXPECT_EQ(block.notes, r.notes) << r.text;
    }
}

TEST(CheckReading, BlocksNoControlReadsAsWordsAreNamed) {
    struct Row {
        const char* text;
        StopReason unread;
        const char* detail;  // what the refusal names
    };
    const Row rows[] = {
        {"X1.2.3", StopReason::TwoDecimalPoints, ""},
        {"X", StopReason::LetterWithoutNumber, ""},
        {"G01 X Y1.", StopReason::LetterWithoutNumber, ""},
        {"5.", StopReason::NumberWithoutLetter, ""},
        {"X1234567890123456789", StopReason::TooManyDigits, ""},
        {"G01 X1. $", StopReason::StrayCharacter, "\"$\" at column 9"},
        {"$H", StopReason::StrayCharacter, "\"$\" at column 1"},
        {"G01 X1.\x01", StopReason::StrayCharacter, "byte 0x01 at column 8"},
        {"G01 X1. (OUTER (INNER) TEXT)", StopReason::NestedComment, "at column 16"},
        {"#100=5", StopReason::MacroStatement, "#100=5"},
        {"X#100", StopReason::MacroStatement, "X#100"},
        {"IF [#1 GT 5] GOTO 10", StopReason::MacroStatement, "IF [#1 GT 5] GOTO 10"},
        {"WHILE [#1 LT 5] DO1", StopReason::MacroStatement, "WHILE [#1 LT 5] DO1"},
        {"o100 sub", StopReason::OWord, "o100 sub"},
        {"O101 IF [#1 GT 0]", StopReason::OWord, "O101 IF"},
        {"o<pocket> call [10] [5]", StopReason::OWord, "o<pocket> call"},
        {"o100endsub", StopReason::OWord, "o100 endsub"},
    };
    for (const Row& r : rows) {
        Block block;
        read_block(r.text, std::strlen(r.text), block);
        EXPECT_EQ(block.unread, r.unread) << r.text;
        EXPECT_STREQ(block.detail, r.detail) << r.text;
    }
    // A program number with a comment is no O-word.
    Block block;
    read_block("O1000 (SUB)", 11, block);
    EXPECT_EQ(block.unread, StopReason::None);
}

TEST(CheckSimulation, FanucConstructsBeyondLinuxCnc) {
    struct Row {
        const char* what;
        std::string program;
        std::vector<std::string> holes_or_moves;  // where each motion ends
        double seconds;                           // of the first dwell, if any
    };
    const Row rows[] = {
        {"K repeats a row of holes in G91",
         "G92 X0 Y0 Z10.\nG91 G98 G81 X5. R-8. Z-4. K3 F100\nG80\n",
         {"5.000 0.000 10.000", "10.000 0.000 10.000", "15.000 0.000 10.000"},
         0},
        {"G99 returns to the R level",
         "G92 X0 Y0 Z10.\nG90 G99 G81 X5. R2. Z-4. F100\nX6.\nG80\n",
         {"5.000 0.000 2.000", "6.000 0.000 2.000"},
         0},
        // G80 is of group 09 and G00 of group 01: one block may hold both.
        {"G80 beside a motion code ends the cycle and moves",
         "G92 X0 Y0 Z10.\nG90 G99 G81 X5. R2. Z-4. F100\nG80 G00 Z20.\n",
         {"5.000 0.000 2.000", "5.000 0.000 20.000"},
         0},
        {"a dwell by P counts milliseconds", "G92 X0 Y0 Z0\nG04 P1500\n", {"0.000 0.000 0.000"}, 1.5},
        {"a dwell by X counts seconds", "G92 X0 Y0 Z0\nG04 X2.5\n", {"0.000 0.000 0.000"}, 2.5},
        {"a dwell by U without a point counts thousandths", "G92 X0 Y0 Z0\nG04 U500\n", {"0.000 0.000 0.000"}, 0.5},
        {"M97 calls a label, twice",
         "G92 X0 Y0 Z0\nG91\nM97 P100 L2\nM30\nN100 G01 X1. F100\nM99\n",
         {"1.000 0.000 0.000", "2.000 0.000 0.000"},
         0},
        {"the older M98 form counts calls in P",
         "G92 X0 Y0 Z0\nG91\nM98 P31000\nM30\nO1000\nG01 X1. F100\nM99\n",
         {"1.000 0.000 0.000", "2.000 0.000 0.000", "3.000 0.000 0.000"},
         0},
        {"G28 goes through its intermediate point to the reference",
         "G92 X0 Y0 Z0\nG91 G28 Z5.\n",
         {"0.000 0.000 5.000", "REFERENCE"},
         0},
        {"a program ends at the next O number",
         "G92 X0 Y0 Z0\nG01 X1. F100\nO2000\nG01 X9.\n",
         {"1.000 0.000 0.000"},
         0},
    };
    for (const Row& r : rows) {
        SimulationRun run = simulate(r.program);
        EXPECT_EQ(run.stopped, "") << r.what;
        ASSERT_FALSE(run.motions.empty()) << r.what;
        ASSERT_EQ(run.motions.back().kind, MotionKind::End) << r.what;
        ASSERT_EQ(run.motions.size(), r.holes_or_moves.size() + 1) << r.what;
        for (std::size_t i = 0; i < r.holes_or_moves.size(); ++i) {
            if (r.holes_or_moves[i] == "REFERENCE") {
                // Z at the reference point of data set 0, in machine terms.
                EXPECT_EQ(run.motions[i].end[0].v[AxisZ], machine_data(0).reference[0].v[AxisZ]) << r.what;
                continue;
            }
            EXPECT_EQ(at(run.motions[i]), r.holes_or_moves[i]) << r.what << " motion " << i;
        }
        if (run.motions[0].kind == MotionKind::Dwell) {
            EXPECT_DOUBLE_EQ(run.motions[0].seconds, r.seconds) << r.what;
        }
    }
}

TEST(CheckSimulation, StopsWhereItCannotFollowAndNeverRunsWithoutEnd) {
    struct Row {
        const char* what;
        std::string program;
        const char* reason;
        long line;
    };
    const std::string start = "G92 X0 Y0 Z0\n";
    const Row rows[] = {
        {"polar coordinates", start + "G16 X10. Y45.\n",
         "G16 (polar coordinates), which the simulation does not follow", 2},
        {"rotation", start + "G68 X0 Y0 R30.\n", "G68 (coordinate rotation), which the simulation does not follow", 2},
        {"scaling", start + "G51 X0 Y0 P2\n", "G51 (scaling), which the simulation does not follow", 2},
        {"a macro call to a program not in the file", start + "G65 P9000 A1.\n",
         "a call to O9000, a program that is not in the file", 2},
        {"a modal macro call", start + "G66 P9000 A1.\n",
         "G66 (modal macro call), which the simulation does not follow", 2},
        {"engraving", start + "G47 P0 (TEXT)\n", "G47 (engraving), which the simulation does not follow", 2},
        {"probing", start + "G38.3 Z-10. F50\n", "G38.3 (probing), which the simulation does not follow", 2},
        {"a code no control here has", start + "G113\n", "G113, a G code the simulation does not know", 2},
        {"a G word that is no code", start + "G1.25\n", "G1.25, a G code the simulation does not know", 2},
        {"a V axis", start + "G01 V5. F100\n", "a U, V or W axis, which the simulation does not follow", 2},
        {"a lathe's U", start + "G01 U5. F100\n",
         "a lathe program: U and W, a lathe's incremental X and Z; the tools read mills", 2},
        {"a lathe's G50 S", start + "G50 S2000\n",
         "a lathe program: G50 S limits a lathe's spindle speed; the tools read mills", 2},
        {"G53 in G91", start + "G91 G53 Z0\n", "G53 in G91, machine positions under --control haas or grbl", 2},
        {"a cycle outside G17", start + "G18 G81 X1. R2. Z-1.\n",
         "a canned cycle outside G17, which only LinuxCNC's rules follow here", 2},
        {"a cycle without depth", start + "G81 X1. R2.\n", "a canned cycle without its depth (Z in G17)", 2},
        {"a repeat that is no whole number", start + "G81 X1. R2. Z-1. K0.003\n",
         "a repeat count that is no whole number, which a control rejects", 2},
        {"two X words", start + "G01 X1. X2. F100\n",
         "two words of one letter in a block, two of X, which a control rejects", 2},
        {"two codes of one group", start + "G90 G91 X1.\n",
         "two G codes of one modal group in a block, G90 and G91, which a control rejects", 2},
        {"a motion code beside a cycle", start + "G01 G81 X1. R2. Z-1. F100\n",
         "a motion G code and a canned cycle in one block, G01 and G81, which a control rejects", 2},
        {"a peck cycle without Q", start + "G83 X1. R2. Z-5. F100\n",
         "a peck drilling cycle (G73, G83) without a peck Q above 0, which a control rejects", 2},
        {"a peck of 0", start + "G73 X1. R2. Z-5. Q0 F100\n",
         "a peck drilling cycle (G73, G83) without a peck Q above 0, which a control rejects", 2},
        {"M99 in the main program", start + "M99\n", "M99 in the main program, which repeats it without end", 2},
        {"a subprogram without M99", start + "M98 P10\nM30\nO10\nG01 X1. F100\nO20\n", "a subprogram without M99", 6},
        {"the file ends in a subprogram", start + "M98 P10\nM30\nO10\nG01 X1. F100\n",
         "the file ends inside a subprogram, before its M99", 5},
        {"calls nested without end", start + "M98 P10\nM30\nO10\nM98 P10\nM99\n",
         "subprogram calls nested deeper than 10 levels", 5},
        {"a label that is not in the file", start + "M97 P500\n", "a call to N500, a label that is not in the file", 2},
        {"a program that is not in the file", start + "M98 P1234\n",
         "a call to O1234, a program that is not in the file", 2},
        {"M99 with a P to a block not in the calling program", start + "M98 P10\nM30\nO10\nM99 P50\n",
         "a jump to N50, a sequence number that is not in the program", 5},
        {"an I, J arc whose end lies off its circle", start + "G02 X10. Y0.5 I5. J0 F100\n",
         "an arc whose end lies off its circle: radius 5.000 at its start, 5.025 at its end, more than Fanuc accepts",
         2},
        {"an R arc shorter than its chord", start + "G02 X10. Y0 R2. F100\n",
         "an arc by R shorter than half its chord, which a control rejects", 2},
    };
    for (const Row& r : rows) {
        SimulationRun run = simulate(r.program);
        EXPECT_EQ(run.stopped, r.reason) << r.what;
        EXPECT_EQ(run.stopped_line, r.line) << r.what;
    }
    // Calls that repeat a subprogram 9999 times at each of ten levels stop at
    // the block limit instead of running for ever.
    std::string loops = start + "M98 P1 L9999\nM30\n";
    for (int level = 1; level <= 9; ++level)
        loops += "O" + std::to_string(level) + "\nM98 P" + std::to_string(level + 1) + " L9999\nM99\n";
    loops += "O10\nG91 G01 X1. F100\nM99\n";
    SimulationRun run = simulate(loops, 100000);
    EXPECT_EQ(run.stopped, "more blocks and holes than the run limit, as a loop of calls or a huge repeat makes");
}

namespace {

// The bullets of a section of ncabs-check(1)'s source as plain text, up to
// its first paragraph after them where stop_at_paragraph, else each
// paragraph a bullet of its own.
std::vector<std::string> manual_bullets(const char* section, bool stop_at_paragraph) {
    std::ifstream page(std::string(NCABS_MANUAL_DIR) + "/ncabs-check.1.in");
    std::vector<std::string> bullets;
    bool in_section = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            in_section = line == std::string(".SH ") + section;
            continue;
        }
        if (!in_section) continue;
        bool paragraph = line.rfind(".PP", 0) == 0;
        if (paragraph && stop_at_paragraph) break;
        if (line.rfind(".IP", 0) == 0 || paragraph) {
            bullets.emplace_back();
            continue;
        }
        if (bullets.empty()) continue;
        if (line.rfind(".", 0) == 0) line = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' '));
        for (const char* roff : {"\\-", "\\&", "\""}) {
            for (std::size_t at; (at = line.find(roff)) != std::string::npos;)
                line.replace(at, std::strlen(roff), std::strcmp(roff, "\\-") == 0 ? "-" : "");
        }
        bullets.back() += " " + line;
    }
    return bullets;
}

}  // namespace

// The manual page names every G code the simulation follows, each with the
// controls that read it, in the bullets of WHAT IS FOLLOWED: "G52; G95;
// ...: Fanuc, Haas and LinuxCNC." The table and the page cannot part: a
// code followed and not named, named and not followed, or named with other
// controls, fails here.
TEST(CheckSimulation, TheManualNamesEveryCodeFollowedWithTheControlsThatReadIt) {
    std::map<std::string, ControlSet> table;
    each_followed_g_code(
        [](void* context, const char* text, ControlSet readers) {
            (*static_cast<std::map<std::string, ControlSet>*>(context))[text] = readers;
        },
        &table);
    std::vector<std::string> bullets = manual_bullets("WHAT IS FOLLOWED", false);
    ASSERT_FALSE(bullets.empty()) << "the section WHAT IS FOLLOWED of the manual page's source";
    const std::regex code(R"(G(\d+)(?:\.(\d))?(?:\s+to\s+G(\d+))?)");
    std::set<std::string> named;
    for (const std::string& bullet : bullets) {
        std::size_t colon = bullet.rfind(": ");
        if (colon == std::string::npos || bullet.find('G') == std::string::npos) continue;
        std::string who = bullet.substr(colon + 2);
        ControlSet readers = 0;
        if (who.find("all four controls") != std::string::npos) readers = kAllControls;
        if (who.find("Fanuc") != std::string::npos) readers |= kFanuc;
        if (who.find("Haas") != std::string::npos) readers |= kHaas;
        if (who.find("LinuxCNC") != std::string::npos) readers |= kLinuxCnc;
        if (who.find("grbl") != std::string::npos) readers |= kGrbl;
        ASSERT_NE(readers, 0u) << "a bullet without its controls:" << bullet;
        std::string codes = bullet.substr(0, colon);
        for (std::sregex_iterator it(codes.begin(), codes.end(), code), end; it != end; ++it) {
            const std::smatch& m = *it;
            int first = std::stoi(m[1]);
            int last = m[3].matched ? std::stoi(m[3]) : first;
            for (int n = first; n <= last; ++n) {
                char text[16];
                if (m[2].matched) {
                    std::snprintf(text, sizeof text, "G%02d.%s", n, m[2].str().c_str());
                } else {
                    std::snprintf(text, sizeof text, "G%02d", n);
                }
                // A range names the codes followed within it.
                if (m[3].matched && table.count(text) == 0) continue;
                ASSERT_EQ(table.count(text), 1u) << text << " is named as followed and is not: " << bullet;
                EXPECT_EQ(table[text], readers) << text << ": the manual and the table name other controls";
                named.insert(text);
            }
        }
    }
    for (const auto& [text, readers] : table) EXPECT_EQ(named.count(text), 1u) << text << " is not in the manual";
}

// The M codes of each control, as the section M CODES of ncabs-check(1)
// names them: "Changing no position: M03 to M05, M07 to M09: all four
// controls." The table and the page name the same class for each code
// under each control.
TEST(CheckSimulation, TheManualNamesEveryMCodeOfTheTableWithItsClassAndControls) {
    using Key = std::pair<long, ControlSet>;
    std::map<Key, MClass> table;
    each_m_code_row(
        [](void* context, long first, long last, ControlSet readers, MClass what, const char*) {
            auto& t = *static_cast<std::map<Key, MClass>*>(context);
            for (long code = first; code <= last; ++code)
                for (ControlSet bit : {kFanuc, kHaas, kLinuxCnc, kGrbl})
                    if ((readers & bit) != 0) t.emplace(Key{code, bit}, what);  // the first row holds
        },
        &table);
    std::vector<std::string> bullets = manual_bullets("M CODES", true);
    ASSERT_FALSE(bullets.empty()) << "the section M CODES of the manual page's source";
    const std::regex code(R"(M(\d+)(?:\s+to\s+M(\d+))?)");
    std::map<Key, MClass> named;
    for (const std::string& bullet : bullets) {
        std::size_t lead_end = bullet.find(": ");
        std::size_t colon = bullet.rfind(": ");
        ASSERT_NE(lead_end, colon) << "a bullet without its class or its controls: " << bullet;
        std::string lead = bullet.substr(0, lead_end);
        MClass what = lead.find("Followed") != std::string::npos      ? MClass::Flow
                      : lead.find("Changing no") != std::string::npos ? MClass::NoPath
                      : lead.find("Refused") != std::string::npos     ? MClass::Refused
                                                                      : MClass::Unknown;
        ASSERT_NE(what, MClass::Unknown) << "a bullet of no class: " << bullet;
        std::string who = bullet.substr(colon + 2);
        ControlSet readers = who.find("all four controls") != std::string::npos ? kAllControls : 0;
        if (who.find("Fanuc") != std::string::npos) readers |= kFanuc;
        if (who.find("Haas") != std::string::npos) readers |= kHaas;
        if (who.find("LinuxCNC") != std::string::npos) readers |= kLinuxCnc;
        if (who.find("grbl") != std::string::npos) readers |= kGrbl;
        ASSERT_NE(readers, 0u) << "a bullet without its controls: " << bullet;
        std::string codes = bullet.substr(lead_end + 2, colon - lead_end - 2);
        for (std::sregex_iterator it(codes.begin(), codes.end(), code), end; it != end; ++it) {
            long first = std::stol((*it)[1]);
            long last = (*it)[2].matched ? std::stol((*it)[2]) : first;
            for (long n = first; n <= last; ++n)
                for (ControlSet bit : {kFanuc, kHaas, kLinuxCnc, kGrbl})
                    if ((readers & bit) != 0) named[Key{n, bit}] = what;
        }
    }
    for (const auto& [key, what] : table) {
        ASSERT_EQ(named.count(key), 1u) << "M" << key.first << " under control bit " << key.second
                                        << " is in the table and not in the manual";
        EXPECT_EQ(named[key], what) << "M" << key.first << ": the manual and the table name other classes";
    }
    for (const auto& [key, what] : named)
        EXPECT_EQ(table.count(key), 1u) << "M" << key.first << " under control bit " << key.second
                                        << " is in the manual and not in the table";
}

namespace {

// A block of each code the section WORDS names, with the words it needs:
// the letter under test is added where the block does not hold it.
const std::map<std::string, std::string>& word_blocks() {
    static const std::map<std::string, std::string> blocks = {
        {"every block", "G01 X1. F100"},
        {"G02", "G02 X10. Y0 I5. F100"},
        {"G03", "G03 X10. Y0 I5. F100"},
        {"G00", "G00 X1."},
        {"G01", "G01 X1. F100"},
        {"G04", "G04 P1."},
        {"G10", "G10 L2 P1 X0"},
        {"G30", "G91 G30 Z0"},
        {"G41", "G41 X1. F100"},
        {"G42", "G42 X1. F100"},
        {"G41.1", "G41.1 X1. F100"},
        {"G42.1", "G42.1 X1. F100"},
        {"G43", "G43 Z10."},
        {"G64", "G64 P0.01"},
        {"G05", "G05 P10000"},
        {"G05.1", "G05.1 Q1"},
        {"G08", "G08 P1"},
        {"G103", "G103 P1"},
        {"G187", "G187 P1"},
        {"M19", "M19 R0"},
        {"M61", "M61 Q1"},
        {"M66", "M66 P0 L0"},
        {"M67", "M67 E0 Q1."},
        {"M68", "M68 E0 Q1."},
        {"M97", "M97 P100"},
        {"M98", "M98 P100"},
        {"M99", "M99"},
    };
    return blocks;
}

// The block of code: a canned cycle at (1, 0) from R1. to Z-5., an M code
// alone, or the table's.
std::string word_block(const std::string& code) {
    if (word_blocks().count(code) != 0) return word_blocks().at(code);
    if (code[0] == 'G') return code + " X1. Z-5. R1. F100";  // the cycles
    return code;
}

// What each letter's word is, in a block that reads it.
std::string word_of(char letter) {
    switch (letter) {
        case 'L':
            return "L2";
        case 'P':
            return "P1";
        case 'D':
        case 'H':
        case 'T':
        case 'N':
            return std::string(1, letter) + "1";
        case 'O':
            return "";  // a program number is a line of its own
        case 'K':
        case 'J':
            return std::string(1, letter) + "0";
        default:
            return std::string(1, letter) + "1.";
    }
}

}  // namespace

// The section WORDS of the manual page names, for each letter, the codes
// that read it under each control: "P -- G04, G10 (all four controls);
// G30, M97 (Fanuc, Haas)". The letter is read beside each of them (the run
// does not stop at it as unread), and refused by name in a plain move
// under each control that does not read it in every block.
TEST(CheckSimulation, EachLetterIsReadWhereTheManualSaysAndRefusedElsewhere) {
    std::vector<std::string> bullets = manual_bullets("WORDS", false);
    ASSERT_GE(bullets.size(), 10u) << "the bullets of the section WORDS of the manual page's source";
    const std::regex code(R"((G|M)(\d+)(?:\.(\d))?(?:\s+to\s+(?:G|M)(\d+))?|every block)");
    const Control controls[] = {Control::Fanuc, Control::Haas, Control::LinuxCnc, Control::Grbl};
    const char* const names[] = {"Fanuc", "Haas", "LinuxCNC", "grbl"};
    std::map<char, std::set<int>> always;  // the controls that read a letter in every block
    int walked = 0;
    for (const std::string& bullet : bullets) {
        std::size_t dash = bullet.find("\\(em");
        ASSERT_NE(dash, std::string::npos) << "a bullet without its letters: " << bullet;
        std::string letters;
        for (char c : bullet.substr(0, dash))
            if ((c >= 'A' && c <= 'Z') || c == '@' || c == '^') letters += c;
        std::string rest = bullet.substr(dash + 4);
        for (std::size_t from = 0; from < rest.size();) {
            std::size_t open = rest.find('(', from);
            std::size_t close = rest.find(')', open);
            ASSERT_NE(close, std::string::npos) << "codes without their controls: " << bullet;
            std::string codes = rest.substr(from, open - from);
            std::string who = rest.substr(open + 1, close - open - 1);
            from = close + 1;
            if (from < rest.size() && rest[from] == ';') ++from;
            std::set<int> readers;
            for (int c = 0; c < 4; ++c)
                if (who.find("all four controls") != std::string::npos || who.find(names[c]) != std::string::npos)
                    readers.insert(c);
            ASSERT_FALSE(readers.empty()) << "codes without their controls: " << bullet;
            for (std::sregex_iterator it(codes.begin(), codes.end(), code), end; it != end; ++it) {
                const std::smatch& m = *it;
                std::vector<std::string> named;
                if (!m[1].matched) {
                    named.push_back("every block");
                } else {
                    int first = std::stoi(m[2]);
                    int last = m[4].matched ? std::stoi(m[4]) : first;
                    for (int n = first; n <= last; ++n) {
                        char text[16];
                        std::snprintf(text, sizeof text, "%s%02d%s%s", m[1].str().c_str(), n, m[3].matched ? "." : "",
                                      m[3].str().c_str());
                        named.push_back(text);
                    }
                }
                for (const std::string& each : named) {
                    for (char letter : letters) {
                        if (each == "every block")
                            for (int c : readers) always[letter].insert(c);
                        std::string word = word_of(letter);
                        if (word.empty()) continue;
                        std::string block = word_block(each);
                        // The block's own word of the letter stands for it.
                        bool holds = false;
                        for (std::size_t at = 0; (at = block.find(letter, at)) != std::string::npos; ++at)
                            holds = holds || (at + 1 < block.size() && (std::isdigit(block[at + 1]) != 0 ||
                                                                        block[at + 1] == '-' || block[at + 1] == '.'));
                        if (!holds) block += " " + word;
                        for (int c : readers) {
                            SimulationRun run = simulate("G21 G17 G90 G94 G98\nG92 X0 Y0 Z0\n" + block + "\nM30\n%\n",
                                                         kDefaultStepLimit, &controls[c]);
                            EXPECT_EQ(run.stopped.find(std::string(1, letter) + ", which no code of this block reads"),
                                      std::string::npos)
                                << names[c] << ": " << block << ": " << run.stopped;
                            ++walked;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(walked, 100) << "the letters and codes the bullets name";
    // Elsewhere each letter is refused by name.
    for (char letter : std::string("DHEIJKLPQR@^ABC")) {
        for (int c = 0; c < 4; ++c) {
            if (always.count(letter) != 0 && always[letter].count(c) != 0) continue;
            // A polar word is read by any move: a dwell reads none.
            bool polar = letter == '@' || letter == '^';
            std::string block = (polar ? "G04 P1. " : "G01 X1. F100 ") + word_of(letter);
            SimulationRun run =
                simulate("G21 G17 G90 G94\nG92 X0 Y0 Z0\n" + block + "\nM30\n", kDefaultStepLimit, &controls[c]);
            // Or, where the control has no such letter, as a word it does
            // not read.
            bool refused = run.stopped.rfind(std::string(1, letter) + ", which no code of this block reads", 0) == 0 ||
                           (run.stopped.rfind(std::string(1, letter) + " (", 0) == 0 &&
                            run.stopped.find("does not read") != std::string::npos);
            EXPECT_TRUE(refused) << names[c] << ": " << block << ": " << run.stopped;
        }
    }
}
