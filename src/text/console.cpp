#include "text/console.h"

#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>
#endif

namespace ncabs {

namespace {

bool is_token_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

#ifdef _WIN32
// NOTE: a console window has a code page of its own (850 or 437 in a
// western cmd), which the process code page does not change: read and
// written as bytes, a typed ä would arrive as another byte, and Ω or 部品
// as "?". So a stream that is a console window is read and written in
// UTF-16 and converted to and from UTF-8 here; pipes and files carry
// UTF-8 bytes through the C runtime's text mode as they are.
HANDLE console_window(std::FILE* stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

// As the text stream writes it: LF goes out as CR LF.
void write_console_window(HANDLE window, const char* text, std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') bytes += '\r';
        bytes += text[i];
    }
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return;
    int size = static_cast<int>(bytes.size());
    int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);  // bad bytes as U+FFFD
    if (count <= 0) return;
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide.data(), count);
    // In pieces that older consoles take whole, never between the two
    // halves of a surrogate pair.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t take = wide.size() - at < kPiece ? wide.size() - at : kPiece;
        if (take == kPiece && IS_HIGH_SURROGATE(wide[at + take - 1])) --take;
        DWORD written = 0;
        if (!WriteConsoleW(window, wide.data() + at, static_cast<DWORD>(take), &written, nullptr) || written == 0)
            return;
        at += written;
    }
}

// Characters taken from the console window by one read.
constexpr DWORD kTypedReadUnits = 1024;

// What has been typed into the console window and not yet taken, in UTF-8.
// The one console of the process has one such queue.
struct TypedText {
    char bytes[3 * (kTypedReadUnits + 1)];  // a UTF-16 unit is at most 3 bytes of UTF-8
    std::size_t pos = 0;
    std::size_t end = 0;
    wchar_t held_surrogate = 0;  // the first half of a pair that a read split
    bool ended = false;          // Ctrl-Z typed, or the window gave nothing more
};
TypedText typed;

bool fill_typed_text(HANDLE window) {
    wchar_t wide[kTypedReadUnits + 1];
    DWORD count = 0;
    std::size_t held = 0;
    if (typed.held_surrogate != 0) {
        wide[0] = typed.held_surrogate;
        typed.held_surrogate = 0;
        held = 1;
    }
    if (!ReadConsoleW(window, wide + held, kTypedReadUnits, &count, nullptr) || count == 0) {
        typed.ended = true;
        return false;
    }
    std::size_t n = held + count;
    // NOTE: Ctrl-Z ends the answers, as it ends a console text stream.
    for (std::size_t i = 0; i < n; ++i) {
        if (wide[i] == 0x1A) {
            n = i;
            typed.ended = true;
            break;
        }
    }
    if (!typed.ended && n > 1 && IS_HIGH_SURROGATE(wide[n - 1])) typed.held_surrogate = wide[--n];
    typed.pos = 0;
    typed.end = 0;
    if (n == 0) return !typed.ended;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), typed.bytes,
                                    static_cast<int>(sizeof typed.bytes), nullptr, nullptr);
    typed.end = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    return true;
}

// The next typed byte, left in place; -1 at the end.
int peek_typed_byte(HANDLE window) {
    while (typed.pos == typed.end) {
        if (typed.ended || !fill_typed_text(window)) return -1;
    }
    return static_cast<unsigned char>(typed.bytes[typed.pos]);
}
#endif

// Where the answers are read from: standard input's stream, or on Windows
// the console window behind it, found once for each token.
struct AnswerSource {
    std::FILE* stream;
#ifdef _WIN32
    HANDLE window = console_window(stream);
#endif
};

// The next byte of the answers, left unread; -1 at their end.
int peek_byte(const AnswerSource& source) {
#ifdef _WIN32
    if (source.window != nullptr) return peek_typed_byte(source.window);
#endif
    int c = std::fgetc(source.stream);
    if (c != EOF) std::ungetc(c, source.stream);
    return c == EOF ? -1 : c;
}

void take_byte(const AnswerSource& source) {
#ifdef _WIN32
    if (source.window != nullptr) {
        ++typed.pos;
        return;
    }
#endif
    std::fgetc(source.stream);
}

}  // namespace

void console_write(const Console& console, const char* text, std::size_t n) {
#ifdef _WIN32
    if (HANDLE window = console_window(console.out)) {
        std::fflush(console.out);
        write_console_window(window, text, n);
        return;
    }
#endif
    std::fwrite(text, 1, n, console.out);
    std::fflush(console.out);
}

void console_write(const Console& console, const char* text) {
    console_write(console, text, std::strlen(text));
}

bool read_console_token(const Console& console, std::string& token) {
    const AnswerSource source{console.in};
    int c = peek_byte(source);
    while (c >= 0 && is_token_space(c)) {
        take_byte(source);
        c = peek_byte(source);
    }
    if (c < 0) return false;
    token.clear();
    while (c >= 0 && !is_token_space(c)) {
        token.push_back(static_cast<char>(c));
        take_byte(source);
        c = peek_byte(source);
    }
    return true;
}

}  // namespace ncabs
