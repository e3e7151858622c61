// Fuzz target: parametric programs through ncabs-expand. Checks on every
// input, as fuzz_expand does, that the expansion of any program the
// simulation follows simulates to the original's motions, and that no
// expression, jump, loop or call crashes, hangs (a small run limit) or
// writes without bound (a small --max-blocks).
//
// Input layout: one byte of flags (bit 0: --flat, bit 1: the program is
// LinuxCNC's, else Fanuc's, bit 2: --control named, bit 3: a start given,
// bits 4 and 5: --to, none, linuxcnc, grbl or fanuc), then the program.

#include <cstddef>
#include <cstdint>

#include "expand_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    unsigned flags = data[0];
    ncabs::expand::ExpandOptions options;
    options.flat = (flags & 1u) != 0;
    options.control = (flags & 2u) != 0 ? ncabs::machine::Control::LinuxCnc : ncabs::machine::Control::Fanuc;
    options.control_named = (flags & 4u) != 0;
    if ((flags & 8u) != 0) {
        options.start.given = true;
        options.start.xyz[2] = 50.0;
    }
    using ncabs::machine::Control;
    const Control targets[3] = {Control::LinuxCnc, Control::Grbl, Control::Fanuc};
    unsigned to = flags >> 4 & 3u;
    options.to_named = to != 0;
    if (to != 0) options.to = targets[to - 1];
    expand_bytes(data + 1, size - 1, options);
    return 0;
}
