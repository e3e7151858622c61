// Finding the next character that a walk over a line stops at, among a few
// fixed ones, for the walks that skip long runs of text, such as comments:
// sixteen characters at a time with SSE2 (every x86-64 processor has it),
// eight at a time in a 64-bit register on other little-endian machines
// (conversion/byte_masks.h), one at a time elsewhere.
#pragma once

#include <bit>
#include <cstdint>

#include "conversion/byte_masks.h"
#include "text/block_slack.h"
#include "text/byte_order.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ncabs {

// How far past the stop it finds find_stop() may read.
inline constexpr int kStopSearchWidth = 16;
static_assert(kStopSearchWidth <= kBlockSlack, "the search reads within the slack after a line's LF");

// The first character from p on that is one of kStops. kStops holds the
// LF, and a LF stands at the end of every line (text/input_stream.h), so
// the search ends there at the latest.
template <char... kStops>
inline const char* find_stop(const char* p) {
#if defined(__SSE2__)
    for (;; p += kStopSearchWidth) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(kStops)))), ...);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return p + std::countr_zero(mask);
    }
#else
    if constexpr (kLittleEndian) {
        for (;; p += 8) {
            std::uint64_t v = eight_characters(p);
            std::uint64_t marks = (bytes_equal(v, static_cast<unsigned char>(kStops)) | ...);
            if (marks != 0) return p + first_marked(marks);
        }
    }
    while (((*p != kStops) && ...)) ++p;
    return p;
#endif
}

}  // namespace ncabs
