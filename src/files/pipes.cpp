// Standard input copied to scratch files, and a proven program copied to
// standard output.

#include "files/pipes.h"

#include <cstring>

#include "files/file_names.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace ncabs {

namespace {

// Standard input as read, kept open: the first program read from it, and
// the source of each later copy.
std::FILE* first_copy = nullptr;

bool copy_stream(std::FILE* from, std::FILE* to) {
    char buffer[1 << 16];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, from);
        if (got > 0 && std::fwrite(buffer, 1, got, to) != got) return false;
        if (got < sizeof buffer) return std::ferror(from) == 0;
    }
}

std::FILE* copy_of(std::FILE* from) {
    std::FILE* copy = open_scratch_file("");
    if (copy == nullptr) return nullptr;
    if (!copy_stream(from, copy) || std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0) {
        std::fclose(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

bool names_standard_stream(const char* name) {
    return name != nullptr && std::strcmp(name, "-") == 0;
}

std::FILE* standard_input_copy() {
    if (first_copy == nullptr) {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        first_copy = copy_of(stdin);
        return first_copy;
    }
    // The first copy may be half read: it is copied from its beginning and
    // left where its reader was.
    long at = std::ftell(first_copy);
    if (at < 0 || std::fseek(first_copy, 0, SEEK_SET) != 0) return nullptr;
    std::FILE* copy = copy_of(first_copy);
    if (std::fseek(first_copy, at, SEEK_SET) != 0) {
        if (copy != nullptr) std::fclose(copy);
        return nullptr;
    }
    return copy;
}

bool copy_to_standard_output(std::FILE* from) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (std::fseek(from, 0, SEEK_SET) != 0) return false;
    bool ok = copy_stream(from, stdout);
    return std::fflush(stdout) == 0 && ok;
}

}  // namespace ncabs
