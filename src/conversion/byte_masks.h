// Eight characters of a line at once, in one 64-bit register: which of
// them are a given byte. On a little-endian machine (text/byte_order.h)
// the lowest marked byte is the first such character. For walks that skip
// long runs of text, such as comments, that hold none of the few
// characters they stop at.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/byte_order.h"

namespace ncabs {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t eight_characters(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The high bit of every zero byte of v is set, and possibly of a byte just
// above one, through the borrow; no zero byte is missed, and the lowest
// set bit always marks a zero byte.
inline std::uint64_t zero_bytes(std::uint64_t v) {
    return (v - kEachByte) & ~v & kHighBits;
}

inline std::uint64_t bytes_equal(std::uint64_t v, unsigned char c) {
    return zero_bytes(v ^ (kEachByte * c));
}

// The index (0 to 7) of the first byte that a mask marks; the mask is not 0.
inline int first_marked(std::uint64_t mask) {
    return std::countr_zero(mask) / 8;
}

}  // namespace ncabs
