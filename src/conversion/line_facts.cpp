#include "conversion/line_facts.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/byte_masks.h"
#include "conversion/g_words.h"

namespace ncabs {

namespace {

// Records what the character at s[i] starts, if anything.
inline void note_character(LineFacts& facts, const unsigned char* s, std::size_t i, std::size_t length) {
    unsigned char c = s[i];
    if (c == 'X' || c == 'Y' || c == 'Z') {
        facts.axis_letter = true;
        return;
    }
    if (c == '(') {
        facts.paren = true;
        return;
    }
    if (c != 'G' || i + 2 >= length) return;
    switch (g_word_effect(static_cast<char>(s[i + 1]), static_cast<char>(s[i + 2]))) {
        case GEffect::SelectsAbsolute:
            facts.g90 = true;
            break;
        case GEffect::SelectsIncremental:
            if (!facts.g91) {
                facts.g91 = true;
                facts.first_g91 = i;
            }
            break;
        case GEffect::SetsPosition:
            facts.g92 = true;
            break;
        case GEffect::ReferenceReturn:
            facts.reference_return = true;
            break;
        case GEffect::WorkOffset:
            facts.work_offset = true;
            break;
        case GEffect::None:
            break;
    }
}

// Bytes that may be X, Y or Z: those with the top six bits of "X" (which
// "[" shares).
inline std::uint64_t axis_letter_bytes(std::uint64_t v) {
    return zero_bytes((v & (kEachByte * 0xFC)) ^ (kEachByte * 'X'));
}

// Looks at the eight characters at s + i.
inline void note_chunk(LineFacts& facts, const unsigned char* s, std::size_t i, std::size_t length) {
    std::uint64_t v = eight_characters(reinterpret_cast<const char*>(s + i));
    // A "(" anywhere is all that counts of it, and so is an X, Y or Z;
    // each G is looked at with its two digits.
    if (bytes_equal(v, '(') != 0) facts.paren = true;
    if (!facts.axis_letter) {
        for (std::uint64_t hits = axis_letter_bytes(v); hits != 0; hits &= hits - 1)
            note_character(facts, s, i + static_cast<std::size_t>(std::countr_zero(hits)) / 8, length);
    }
    for (std::uint64_t hits = bytes_equal(v, 'G'); hits != 0; hits &= hits - 1)
        note_character(facts, s, i + static_cast<std::size_t>(std::countr_zero(hits)) / 8, length);
}

}  // namespace

LineFacts scan_line_facts(const char* text, std::size_t length) {
    LineFacts facts;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (kLittleEndian && length >= 8) {
        // Eight characters at a time; the last eight overlap what came
        // before, which is harmless: noting a character twice changes
        // nothing.
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) note_chunk(facts, s, i, length);
        if (i < length) note_chunk(facts, s, length - 8, length);
        return facts;
    }
    return scan_line_facts_slowly(text, length);
}

LineFacts scan_line_facts_slowly(const char* text, std::size_t length) {
    LineFacts facts;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length; ++i) note_character(facts, s, i, length);
    return facts;
}

}  // namespace ncabs
