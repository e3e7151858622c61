// Fuzz target: the whole conversion in one process.
//
// Input layout: a byte b that sets the size of the input blocks, a byte n,
// then n bytes of console answers (the start coordinates), then the
// program. b = 0 reads blocks of the tool's size; any other b reads blocks
// of 8 * b - 7 bytes (1 to 2,033), so that many lines of a short program
// cross the end of a block. Checks on every input:
//   - no crash, no sanitizer report, no read outside the program's bytes;
//   - the same input converts to the same bytes twice: once as built, and
//     once with every line of the body taken by the full route (facts
//     first, then the line's class), without the walk in the input block
//     that guesses a line's facts: so needs_facts_first() is right;
//   - every LF of the output is preceded by CR;
//   - for programs without "(", ";", NUL or overlong lines: with every
//     X/Y/Z/I/J/K/R word and its number removed, G91 read as G90 and the
//     inserted G90/G91 lines left out, the output is the input (or, after a
//     stop, a leading part of it).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_state.h"
#include "driver/file_setup.h"
#include "driver/run_passes.h"
#include "text/console.h"
#include "text/run_files.h"
#include "words/number_text.h"

namespace {

struct Result {
    std::string output;
    bool complete = false;
    int status = 0;
};

Result convert(const std::string& program, const std::string& answers, std::size_t block_size, bool full_route_only) {
    // Buffers as large as the tool's own, reused from run to run.
    static auto files = std::make_unique<ncabs::RunFiles>();
    static auto line = std::make_unique<ncabs::LineBuffer>();
    ncabs::ConversionState state;

    // The program is read from a private copy of exactly its bytes, so that
    // a read past its end is a sanitizer report.
    std::unique_ptr<char[]> program_bytes(new char[program.size() + 1]);
    std::memcpy(program_bytes.get(), program.data(), program.size());
    std::unique_ptr<char[]> answer_bytes(new char[answers.size() + 1]);
    std::memcpy(answer_bytes.get(), answers.data(), answers.size());

    std::FILE* in = fmemopen(program_bytes.get(), program.size(), "r");
    std::FILE* console_in = fmemopen(answer_bytes.get(), answers.size(), "r");
    std::FILE* console_out = std::fopen("/dev/null", "w");
    char* out_text = nullptr;
    std::size_t out_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    if (in == nullptr || console_in == nullptr || console_out == nullptr || out == nullptr) std::abort();

    ncabs::attach_input(files->input, in, block_size);
    ncabs::attach_output(files->output, out);
    ncabs::Console console{console_in, console_out};

    Result result;
    result.complete = ncabs::run_conversion_passes(
        *files, console, *line, state, full_route_only ? ncabs::BodyRoute::LineByLine : ncabs::BodyRoute::AsBuilt);
    if (!result.complete) ncabs::flush_output(files->output);
    // close_run_files closes both streams; memstream's text is then final.
    result.status = ncabs::close_run_files(*files);
    result.output.assign(out_text, out_size);
    std::free(out_text);
    std::fclose(console_in);
    std::fclose(console_out);
    return result;
}

// The program as the passes see it, with words and modes taken out.
std::vector<std::string> skeleton(const std::string& text) {
    std::string t;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == 0x1A) break;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        t += c;
    }
    std::vector<std::string> lines;
    std::string cur;
    auto finish = [&] {
        if (!cur.empty() && cur != "G90") lines.push_back(cur);
        cur.clear();
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\n') {
            finish();
        } else if (c != '\0' && std::strchr("XYZIJKR", c) != nullptr) {
            while (i + 1 < t.size() && ncabs::is_number_char(t[i + 1])) ++i;
        } else if (c == 'G' && t.compare(i, 3, "G91") == 0) {
            cur += "G90";
            i += 2;
        } else {
            cur += c;
        }
    }
    finish();
    return lines;
}

bool plain_program(const std::string& program) {
    if (program.find_first_of(std::string("(;\0", 3)) != std::string::npos) return false;
    std::size_t run = 0;
    for (char c : program) {
        run = c == '\n' ? 0 : run + 1;
        if (run > 1000) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t block_size = data[0] == 0 ? ncabs::kInputBlockSize : 8 * std::size_t{data[0]} - 7;
    std::size_t n = data[1];
    if (n > size - 2) n = size - 2;
    std::string answers(reinterpret_cast<const char*>(data) + 2, n);
    std::string program(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);

    Result first = convert(program, answers, block_size, false);
    Result second = convert(program, answers, block_size, true);
    if (first.output != second.output || first.complete != second.complete) std::abort();
    if (first.complete && first.status != 0) std::abort();

    const std::string& out = first.output;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) std::abort();

    if (plain_program(program)) {
        std::vector<std::string> want = skeleton(program);
        std::vector<std::string> got = skeleton(out);
        if (got.size() > want.size()) std::abort();
        if (first.complete && got.size() != want.size()) std::abort();
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i]) std::abort();
    }
    return 0;
}
