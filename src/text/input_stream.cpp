#include "text/input_stream.h"

#include <cstring>

namespace ncabs {

namespace {

constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z: the end of a DOS text file

// Reads the next block. Returns false when the data has ended.
bool refill(InputStream& in) {
    in.pos = 0;
    in.end = 0;
    if (in.data_ended || in.file == nullptr) {
        in.data_ended = true;
        return false;
    }
    std::size_t n = std::fread(in.block, 1, in.block_size, in.file);
    if (n < in.block_size) {
        // fread gives a short count only at the end of the file or on an error.
        in.data_ended = true;
        if (std::ferror(in.file)) in.failed = true;
    }
    const void* stop = std::memchr(in.block, kEndOfText, n);
    if (stop != nullptr) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - in.block);
        in.data_ended = true;
    }
    in.end = n;
    in.block[n] = '\n';  // the stop mark after the data
    return n > 0;
}

// The text stream's character read: CR LF comes out as LF. This is the
// rule of text_before_line_end(), for a CR and its LF that may lie in two
// blocks. Returns -1 at the end of the data, and only then sets the
// end-of-file indicator (unless the read failed, which sets the error
// indicator instead).
int next_char(InputStream& in) {
    if (in.pos == in.end && !refill(in)) {
        if (!in.failed) in.eof = true;
        return -1;
    }
    unsigned char c = in.block[in.pos++];
    if (c == '\r') {
        if (in.pos == in.end && !refill(in)) return '\r';
        if (in.block[in.pos] == '\n') {
            ++in.pos;
            return '\n';
        }
    }
    return c;
}

}  // namespace

// Character by character into storage: lines that straddle blocks, overlong
// lines and the last line of the data.
bool detail::read_input_line_slowly(InputStream& in, LineBuffer& line) {
    std::size_t n = 0;
    bool ended_at_lf = false;
    while (n < kMaxLineLength) {
        int c = next_char(in);
        if (c < 0) break;
        line.storage[n++] = static_cast<char>(c);
        if (c == '\n') {
            ended_at_lf = true;
            break;
        }
    }
    if (n == 0) return false;
    line.storage[n] = '\n';  // the mark after a text without LF; a LF there otherwise is harmless
    line.text = line.storage;
    line.length = n;
    line.completes_cut_line = in.last_was_cut;
    in.last_was_cut = !ended_at_lf && n == kMaxLineLength;
    return true;
}

void attach_input(InputStream& in, std::FILE* file, std::size_t block_size) {
    in.file = file;
    in.block_size = block_size == 0 ? 1 : block_size < kInputBlockSize ? block_size : kInputBlockSize;
    in.pos = 0;
    in.end = 0;
    in.data_ended = false;
    in.eof = false;
    in.failed = false;
    in.last_was_cut = false;
}

bool read_input_line(InputStream& in, LineBuffer& line) {
    // Fast path: the whole line, LF included, lies in the current block and
    // is within the length limit; it is delivered as a view into the block.
    std::size_t avail = in.end - in.pos;
    std::size_t window = avail < kMaxLineLength + 1 ? avail : kMaxLineLength + 1;
    unsigned char* start = in.block + in.pos;
    const void* lf = window > 0 ? std::memchr(start, '\n', window) : nullptr;
    if (lf != nullptr) {
        char* text = reinterpret_cast<char*>(start);
        const char* at_lf = static_cast<const char*>(lf);
        const char* text_end = text_before_line_end(text, at_lf);
        std::size_t raw = static_cast<std::size_t>(at_lf - text) + 1;
        std::size_t length = static_cast<std::size_t>(text_end - text) + 1;
        if (length <= kMaxLineLength) {
            text[length - 1] = '\n';  // over the CR of a CR LF
            line.text = text;
            line.length = length;
            line.completes_cut_line = in.last_was_cut;
            in.last_was_cut = false;
            in.pos += raw;
            return true;
        }
    }
    return detail::read_input_line_slowly(in, line);
}

void close_input(InputStream& in) {
    if (in.file != nullptr) std::fclose(in.file);
    in.file = nullptr;
    in.data_ended = true;
}

}  // namespace ncabs
