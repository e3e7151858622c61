// Fuzz target: ncabs-expand on any program. Checks on every input: for
// any program the simulation follows, the expansion simulates to the
// original's motions (its proof never finds a difference, exit status 1);
// no crash, no hang (a small run limit), no output without bound (a small
// --max-blocks), no sanitizer report.
//
// Input layout: one byte of flags (bit 0: --flat, bit 1: a start given,
// bit 2: a block delete setting, bit 3: on, bits 4 and 5: --control, none,
// haas, linuxcnc or grbl), then the program.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "expand/run_expand.h"
#include "open_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    unsigned flags = data[0];
    ++data;
    --size;
    std::unique_ptr<char[]> first, second;
    ncabs::expand::ExpandFiles files;
    files.original = open_bytes(data, size, first);
    files.original_again = open_bytes(data, size, second);
    files.output = std::tmpfile();
    static std::FILE* report = std::fopen("/dev/null", "w");
    if (files.original == nullptr || files.original_again == nullptr || files.output == nullptr || report == nullptr)
        std::abort();

    ncabs::expand::ExpandOptions options;
    options.original = "original.nc";
    options.output = "expanded.nc";
    options.flat = (flags & 1u) != 0;
    if ((flags & 2u) != 0) {
        options.start.given = true;
        options.start.xyz[2] = 50.0;
    }
    options.block_delete_given = (flags & 4u) != 0;
    options.block_delete_on = (flags & 8u) != 0;
    unsigned control = flags >> 4 & 3u;
    options.control_named = control != 0;
    if (control != 0) options.control = static_cast<ncabs::machine::Control>(control);
    options.max_blocks = 2000;
    options.step_limit = 20000;
    ncabs::expand::ExpandSummary summary;
    int status = ncabs::expand::expand_streams(options, files, summary, report);
    // A difference found by the proof is a fault of the writer.
    if (status != 0 && status != 2) std::abort();
    std::fclose(files.original);
    std::fclose(files.original_again);
    std::fclose(files.output);
    return 0;
}
