#include "conversion/line_writes.h"

#include <cstring>

namespace ncabs {

void copy_line(const LineBuffer& line, OutputStream& out) {
    bool blank = line.length == 1 && line.text[0] == '\n';
    if (blank && !line.completes_cut_line) return;
    put_run(out, line.text, line_body_length(line));
    if (line_has_end(line)) put_line_end(out);
}

void write_inserted_line(const LineBuffer& line, OutputStream& out, const char* word) {
    if (!line_has_end(line)) put_line_end(out);
    put_bytes(out, word, std::strlen(word));
    put_line_end(out);
}

void write_line_before(const LineBuffer& line, OutputStream& out, const char* word) {
    if (line.completes_cut_line) put_line_end(out);
    put_bytes(out, word, std::strlen(word));
    put_line_end(out);
}

}  // namespace ncabs
