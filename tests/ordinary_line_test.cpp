// The walk in the input block, which guesses each line's facts, against the
// full route (facts first, then the line's class): the one question that
// separates them, needs_facts_first(). Over generated programs larger than
// an input block, rich in what decides: G words that change the mode or
// exempt the line, comments holding them, arc words on lines that are no
// motion lines, CR LF and lone CR, blank lines, a last line without LF,
// lines longer than a line read whole, and runs that nearly fill the
// output block; read in blocks of the tool's size and in small ones, which
// cut many lines at a block's end.

#include "conversion/ordinary_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "conversion/body_pass.h"
#include "conversion/line_facts.h"
#include "tool_run.h"

using namespace ncabs;

namespace {

// Tokens of ordinary motion lines, and tokens that send a line the full
// route or test the walk's edges.
const char* const kOrdinaryTokens[] = {"X",        "Y",  "Z",     "I",   "J",          "R",      "N10",   "F800",
                                       " ",        " ",  "G01",   "G91", "G02",        "1.5",    "-2.25", "100",
                                       "12345678", ".5", "-.001", "3.",  "99999.9995", "(ROUGH)"};
const char* const kWildTokens[] = {
    "G91",   "G90", "G9",   "G910", "G901", "G28", "G30", "G54", "G59", "G53", "G5", "G",   "K",  "(",    ")",
    "(G91)", "(X)", "(G54", "-",    ".",    "0",   "7",   "1e3", "\r",  "H",   "[",  "g91", "M3", "\r\n", "\n",
};

std::string random_program(std::mt19937_64& rng, std::size_t size) {
    std::string text;
    while (text.size() < size) {
        if (rng() % 400 == 0) {
            // A comment of nearly an output block, longer than the walk
            // takes: the lines after it meet the end of the output block
            // when the block held little before it.
            std::size_t length = kOutputBlockSize - 2000 + rng() % 1500;
            text += "(" + std::string(length, 'C') + ")\n";
            continue;
        }
        bool wild = rng() % 4 == 0;
        // Now and then a long line, and more rarely one longer than a line
        // read whole (kMaxLineLength).
        int tokens = rng() % 50 == 0      ? 300 + static_cast<int>(rng() % 400)
                     : rng() % 20000 == 0 ? 20000 + static_cast<int>(rng() % 10000)
                                          : static_cast<int>(rng() % 10);
        for (int i = 0; i < tokens; ++i) {
            text += wild && rng() % 2 == 0 ? kWildTokens[rng() % std::size(kWildTokens)]
                                           : kOrdinaryTokens[rng() % std::size(kOrdinaryTokens)];
        }
        text += rng() % 8 == 0 ? "\r\n" : "\n";
    }
    if (rng() % 2 == 0) text += "X1 Y2";  // a last line without LF
    return text;
}

struct BodyRun {
    std::string output;
    ConversionState state;
};

std::FILE* file_holding(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

std::string text_of(std::FILE* file) {
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

// Runs the body pass over text from start, reading blocks of block_size
// bytes: as built, or line by line by the full route alone.
BodyRun run_body(const std::string& text, const ConversionState& start, bool full_route_only, std::size_t block_size) {
    static RunFiles files;
    static LineBuffer line;
    std::FILE* in = file_holding(text);
    std::FILE* out = std::tmpfile();
    attach_input(files.input, in, block_size);
    attach_output(files.output, out);

    BodyRun run;
    run.state = start;
    if (full_route_only) {
        run_body_pass_line_by_line(files, line, run.state);
    } else {
        run_body_pass(files, line, run.state);
    }
    flush_output(files.output);
    run.output = text_of(out);
    std::fclose(in);
    std::fclose(out);
    return run;
}

// The eight-byte scan of a line's facts finds what the scan character by
// character finds, on every line of text.
void check_line_facts(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        LineFacts fast = scan_line_facts(text.data() + at, end - at);
        LineFacts slow = scan_line_facts_slowly(text.data() + at, end - at);
        bool same = fast.g90 == slow.g90 && fast.g91 == slow.g91 && fast.g92 == slow.g92 &&
                    fast.reference_return == slow.reference_return && fast.work_offset == slow.work_offset &&
                    fast.axis_letter == slow.axis_letter && fast.paren == slow.paren &&
                    (!fast.g91 || fast.first_g91 == slow.first_g91);
        ASSERT_TRUE(same) << text.substr(at, end - at);
        at = end;
    }
}

bool same_state(const ConversionState& a, const ConversionState& b) {
    return a.mode == b.mode && std::memcmp(&a.position, &b.position, sizeof a.position) == 0;
}

}  // namespace

TEST(OrdinaryLines, TheBodyPassWritesWhatTheFullRouteWrites) {
    const double positions[] = {0.0, -0.0, 1.5, -250.125, 99999.9995, 1e300, -1e-300};
    std::mt19937_64 rng(6983);
    for (int program = 0; program < 6; ++program) {
        std::string text = random_program(rng, 700000);  // nearly three input blocks
        ConversionState start;
        start.mode = program % 2 == 0 ? InputMode::Absolute : InputMode::Incremental;
        for (double& axis : start.position.xyz) axis = positions[rng() % std::size(positions)];
        check_line_facts(text);
        BodyRun reference = run_body(text, start, true, kInputBlockSize);
        for (std::size_t block_size : {kInputBlockSize, std::size_t{4093}}) {
            BodyRun built = run_body(text, start, false, block_size);
            ASSERT_EQ(built.output.size(), reference.output.size()) << "program " << program << ", " << block_size;
            ASSERT_TRUE(built.output == reference.output) << "program " << program << ", " << block_size;
            EXPECT_TRUE(same_state(built.state, reference.state)) << "program " << program << ", " << block_size;
        }
    }
}

TEST(OrdinaryLines, TheFullRouteWritesALongLineAcrossTheEndOfTheOutputBlock) {
    // The comment line leaves some 3,000 bytes of the output block; the
    // G91 line after it, in Absolute mode, takes the full route, whose walk
    // commits the line so far and flushes the block in its middle.
    const std::string comment = "(" + std::string(kOutputBlockSize - 3000, 'C') + ")\n";
    std::string line = "G91";
    std::string converted = "G90";
    for (int i = 1; i <= 1000; ++i) {
        line += " X1.";
        converted += " X" + std::to_string(i) + ".";
    }
    const std::string want = ncabs_test::crlf(comment + converted + "\n");
    for (bool full_route_only : {false, true}) {
        BodyRun run = run_body(comment + line + "\n", ConversionState{}, full_route_only, kInputBlockSize);
        EXPECT_EQ(run.output.size(), want.size());
        EXPECT_TRUE(run.output == want) << "full route only: " << full_route_only;
    }
}

TEST(OrdinaryLines, GiveUpRatherThanFlushWhatTheyMayTakeBack) {
    // A line of words whose positions are the largest doubles, with the
    // output block nearly full: the walk must not flush a half-written line
    // it may still take back, so it leaves the line to the full route.
    static InputStream in;
    static OutputStream out;
    static LineBuffer line;
    std::string words;
    for (int i = 0; i < 40; ++i) words += "X ";
    std::FILE* in_file = file_holding("M00\n" + words + "\n");
    attach_input(in, in_file);
    ASSERT_TRUE(read_input_line(in, line));  // the block now holds the line of words, unread
    std::FILE* out_file = std::tmpfile();
    attach_output(out, out_file);
    const std::string filler(kOutputBlockSize - 3000, 'F');
    put_bytes(out, filler.data(), filler.size());
    ConversionState state;
    state.mode = InputMode::Incremental;
    state.position = {{1.7976931348623157e308, 0.0, 0.0}};
    const ConversionState start = state;

    convert_ordinary_lines(in, out, state);
    EXPECT_TRUE(same_state(state, start));
    ASSERT_TRUE(read_input_line(in, line));
    EXPECT_EQ(std::string(line.text, line.length), words + "\n");
    EXPECT_TRUE(flush_output(out));
    EXPECT_EQ(text_of(out_file), filler);
    std::fclose(in_file);
    std::fclose(out_file);
}
