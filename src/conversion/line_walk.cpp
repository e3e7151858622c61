#include "conversion/line_walk.h"

#include <cstdint>

#include "conversion/byte_masks.h"
#include "text/byte_order.h"

namespace ncabs {

namespace {

// The first character from p on that a comment's walk must look at: ")",
// the LF, or an X, Y, Z or G. Eight characters at a time where the
// platform allows; a comment ends at a LF at the latest, and the slack
// after it covers the last eight read.
const char* skip_comment_text(const char* p) {
    if constexpr (kLittleEndian) {
        for (;; p += 8) {
            std::uint64_t v = eight_characters(p);
            std::uint64_t marks = bytes_equal(v, ')') | bytes_equal(v, '\n') | bytes_equal(v, 'G') |
                                  bytes_equal(v, 'X') | bytes_equal(v, 'Y') | bytes_equal(v, 'Z');
            if (marks != 0) return p + first_marked(marks);
        }
    }
    while (*p != ')' && *p != '\n' && *p != 'G' && *p != 'X' && *p != 'Y' && *p != 'Z') ++p;
    return p;
}

}  // namespace

// NOTE: kept out of line: inlined, it costs the hot walk of motion lines
// registers, and the body pass some 7% more instructions (callgrind).
[[gnu::noinline]] const char* walk_comment(const char* p, char* line, bool facts_found, InputMode mode,
                                           LineFacts& facts) {
    for (;;) {
        p = skip_comment_text(p);
        if (*p == ')') return p + 1;
        if (*p == '\n') return p;
        if (!facts_found) {
            if (*p != 'G') {
                facts.axis_letter = true;
            } else if (!take_g_word(line, p, mode, facts)) {
                return nullptr;
            }
        }
        ++p;
    }
}

}  // namespace ncabs
