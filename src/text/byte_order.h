// The byte order of the machine, for the walks that read or write eight
// characters of a line at once in one 64-bit register.
#pragma once

#include <bit>

namespace ncabs {

// Where the first character in memory is the lowest byte of the register,
// the fast walks read and write eight characters at once; elsewhere they
// take them one by one, with the same result.
inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

}  // namespace ncabs
