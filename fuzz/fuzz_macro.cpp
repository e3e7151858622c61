// Fuzz target: parametric programs through ncabs-expand. Checks on every
// input, as fuzz_expand does, that the expansion of any program the
// simulation follows simulates to the original's motions, and that no
// expression, jump, loop or call crashes, hangs (a small run limit) or
// writes without bound (a small --max-blocks).
//
// Input layout: one byte of flags (bit 0: --flat, bit 1: the program is
// LinuxCNC's, else Fanuc's, bit 2: --control named, bit 3: a start given),
// then the program.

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
    options.control = (flags & 2u) != 0 ? ncabs::machine::Control::LinuxCnc : ncabs::machine::Control::Fanuc;
    options.control_named = (flags & 4u) != 0;
    if ((flags & 8u) != 0) {
        options.start.given = true;
        options.start.xyz[2] = 50.0;
    }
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
