// Input text stream of the NC program, and the one line read of the passes.
//
// The file is read in large blocks through one fixed buffer, with the text
// rules of the program format applied on the way:
//   - CR LF is delivered as a single LF; a CR without LF stays a CR;
//   - a byte 0x1A (Ctrl-Z) ends the input: nothing from it on is read;
//   - every other byte, NUL included, is delivered unchanged.
// A line is everything up to and including its LF, at most kMaxLineLength
// characters counted after the CR LF rule; a longer line arrives in pieces.
#pragma once

#include <cstddef>
#include <cstdio>

#include "text/block_slack.h"

namespace ncabs {

inline constexpr std::size_t kInputBlockSize = 256 * 1024;
inline constexpr std::size_t kMaxLineLength = 65535;

struct InputStream {
    std::FILE* file = nullptr;
    std::size_t block_size = kInputBlockSize;  // bytes read at a time
    std::size_t pos = 0;                       // next unread byte in block
    std::size_t end = 0;                       // bytes held in block
    bool data_ended = false;                   // no more blocks: end of file, a failed read, or 0x1A
    bool eof = false;                          // end-of-file indicator: a read ran into the end of the data
    bool failed = false;                       // a read of the file failed
    bool last_was_cut = false;                 // the line delivered last stopped at the length limit
    // After the data held, block[end] is a LF that is no part of it: a
    // walk over the block meets a LF there at the latest.
    unsigned char block[kInputBlockSize + kBlockSlack] = {};
};

// One line of the program as the passes see it. Its text is a view, either
// into the input's block or into storage when the line straddled two blocks.
// The passes may change the text in place (the G91 of a motion line).
//
// A LF follows every line's text at the latest right after it: the line's
// own, or, for a last line without one and for a piece cut at the length
// limit, a mark in storage that is no part of the text. So a walk over a
// line stops at a LF, and kBlockSlack bytes after that LF may be read.
struct LineBuffer {
    char* text = nullptr;
    std::size_t length = 0;           // characters, the line end included
    bool completes_cut_line = false;  // the previous piece stopped at the limit
    char storage[kMaxLineLength + kBlockSlack] = {};
};

inline bool line_has_end(const LineBuffer& line) {
    return line.length > 0 && line.text[line.length - 1] == '\n';
}

// Length of the line without its LF.
inline std::size_t line_body_length(const LineBuffer& line) {
    return line_has_end(line) ? line.length - 1 : line.length;
}

// The end of the text of the line that begins at line and whose LF is at
// lf: a CR right before the LF belongs to the line end, as CR LF is read
// as LF.
inline const char* text_before_line_end(const char* line, const char* lf) {
    return lf > line && lf[-1] == '\r' ? lf - 1 : lf;
}

// Starts reading file from its beginning, block_size bytes at a time (1 to
// kInputBlockSize). A smaller block only puts more lines across the
// end of a block: the lines read are the same.
void attach_input(InputStream& in, std::FILE* file, std::size_t block_size = kInputBlockSize);

// Reads the next line into line. Stops after a LF, after kMaxLineLength
// characters, or where the data ends. Returns false, leaving line as it was,
// when nothing could be read. Sets in.eof on the read that runs into the end
// of the data, also when that read still returns a last line without LF.
// A whole line within the current block is delivered as a view into it.
bool read_input_line(InputStream& in, LineBuffer& line);

namespace detail {
// The same, always character by character into the line's storage: the
// path of lines that straddle two blocks, and the reference of the view.
bool read_input_line_slowly(InputStream& in, LineBuffer& line);
}  // namespace detail

// The unread data of the current block, for walks that convert lines
// straight in the block: [next, end), where *end is a LF mark that is no
// part of the data, and kBlockSlack bytes follow it.
struct InputWindow {
    char* next;
    const char* end;
};

inline InputWindow input_window(InputStream& in) {
    char* block = reinterpret_cast<char*>(in.block);
    return {block + in.pos, block + in.end};
}

// Marks the window's lines up to to (the start of the next line, within
// the window) as read, as read_input_line would have read them.
inline void consume_input(InputStream& in, const char* to) {
    in.pos = static_cast<std::size_t>(to - reinterpret_cast<const char*>(in.block));
    in.last_was_cut = false;
}

// The end-of-file indicator: the last read ran into the end of the data.
inline bool input_at_eof(const InputStream& in) {
    return in.eof;
}

// Whether a read of the file failed at some point.
inline bool input_failed(const InputStream& in) {
    return in.failed;
}

// Closes the file; the stream reads nothing more.
void close_input(InputStream& in);

}  // namespace ncabs
