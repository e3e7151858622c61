// The slack after the blocks and lines of the text streams.
#pragma once

#include <cstddef>

namespace ncabs {

// NOTE: the one invariant that the fast walks rely on. Past the text of
// every line that the passes see (in the input block or in a line's own
// storage), and past the end of the output block, kBlockSlack more bytes
// belong to the same array. A walk may read that far past a line's end
// (never using what it reads there), and a writer may store that far past
// the room it asked for. So short runs are copied and numbers read several
// bytes at once, without end checks.
inline constexpr std::size_t kBlockSlack = 32;

}  // namespace ncabs
