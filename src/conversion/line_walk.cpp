#include "conversion/line_walk.h"

#include "conversion/find_stop.h"

namespace ncabs {

// NOTE: kept out of line: inlined, it costs the hot walk of motion lines
// registers, and the benchmark programs 3% (surfacing) and 1% (commented)
// more instructions (callgrind).
[[gnu::noinline]] const char* walk_comment(const char* p, char* line, bool facts_found, InputMode mode,
                                           LineFacts& facts) {
    for (;;) {
        // The characters a comment's walk looks at: its end, the line's
        // end, and the G, X, Y and Z that a walk guessing the facts notes.
        p = find_stop<')', '\n', 'G', 'X', 'Y', 'Z'>(p);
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
