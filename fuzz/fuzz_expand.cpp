// Fuzz target: ncabs-expand on any program. Checks on every input: for
// any program the simulation follows, the expansion simulates to the
// original's motions (its proof never finds a difference, exit status 1);
// no crash, no hang (a small run limit), no output without bound (a small
// --max-blocks), no sanitizer report.
//
// Input layout: one byte of flags (bit 0: --flat, bit 1: a start given,
// bit 2: a block delete setting, bit 3: on, bits 4 and 5: --control, none,
// haas, linuxcnc or grbl, bits 6 and 7: --to, none, linuxcnc, grbl or
// fanuc), then the program.

#include <cstddef>
#include <cstdint>

#include "expand_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    unsigned flags = data[0];
    ncabs::expand::ExpandOptions options;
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
    using ncabs::machine::Control;
    const Control targets[3] = {Control::LinuxCnc, Control::Grbl, Control::Fanuc};
    unsigned to = flags >> 6 & 3u;
    options.to_named = to != 0;
    if (to != 0) options.to = targets[to - 1];
    expand_bytes(data + 1, size - 1, options);
    return 0;
}
