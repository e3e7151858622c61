#include "macro/dialect.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "machine/block_words.h"
#include "machine/program_reader.h"

namespace ncabs::macro {

using namespace machine;

namespace {

void note_sign(DialectSign& sign, long line, const char* text) {
    if (sign.line != 0) return;
    sign.line = line;
    std::snprintf(sign.text, sizeof sign.text, "%s", text);
}

// The first "@" or "^" (LinuxCNC's polar words, polar true) or "#<" (a
// named parameter) outside the line's comments, or null.
const char* linuxcnc_sign(const char* text, std::size_t length, bool polar) {
    bool comment = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '(') comment = true;
        if (text[i] == ')') comment = false;
        if (comment) continue;
        if (text[i] == ';') return nullptr;
        bool sign = polar ? text[i] == '@' || text[i] == '^' : text[i] == '#' && i + 1 < length && text[i + 1] == '<';
        if (sign) return text + i;
    }
    return nullptr;
}

const char* polar_word(const char* text, std::size_t length) {
    return linuxcnc_sign(text, length, true);
}

bool holds_g65(const Block& block) {
    for (int i = 0; i < block.count; ++i) {
        long code = 0;
        if (block.words[i].letter == 'G' && whole_number(block.words[i].number, code) && code == 65) return true;
    }
    return false;
}

// What a byte is to the search for macros: nothing to it, the start of a
// comment, a ";" (the rest of the line a comment), a sign of itself (an O
// word's "o", "#", "@", "^"), or another letter.
enum ByteKind : unsigned char { kPlainByte, kCommentByte, kRestByte, kSignByte, kLetterByte };

constexpr std::array<ByteKind, 256> byte_kinds() {
    std::array<ByteKind, 256> kinds{};
    for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = kLetterByte;
    for (int c = 'a'; c <= 'z'; ++c) kinds[c] = kLetterByte;
    for (unsigned char c : {'o', 'O', '#', '@', '^'}) kinds[c] = kSignByte;
    kinds['('] = kCommentByte;
    kinds[';'] = kRestByte;
    return kinds;
}

constexpr std::array<ByteKind, 256> kByteKinds = byte_kinds();

// Whether the line may hold a sign of either control's macros outside its
// comments: an "o" or "O" (an O-word), a "#", two letters side by side (a
// keyword: IF, WHILE, GOTO, DO, END) or G65. Most lines of a program hold
// none, and are not read as words: the search looks at each byte once, by
// its kind.
bool may_hold_macros(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        switch (kByteKinds[static_cast<unsigned char>(text[i])]) {
            case kPlainByte:
                continue;
            case kCommentByte: {
                const char* close = static_cast<const char*>(std::memchr(text + i, ')', length - i));
                if (close == nullptr) return false;
                i = static_cast<std::size_t>(close - text);
                continue;
            }
            case kRestByte:
                return false;
            case kSignByte:
                return true;
            case kLetterByte:
                break;
        }
        if (i + 1 < length && kByteKinds[static_cast<unsigned char>(text[i + 1])] >= kSignByte) return true;
        if (upper(text[i]) != 'G') continue;
        std::size_t k = i + 1;
        while (k < length && (is_blank(text[k]) || text[k] == '0')) ++k;
        if (k + 1 < length && text[k] == '6' && text[k + 1] == '5') return true;
    }
    return false;
}

struct Scan {
    ProgramReader reader;
    ProgramLine line;
    Block block;
};

// A scan of file from its beginning, or null where it cannot be positioned.
std::unique_ptr<Scan> begin_scan(std::FILE* file) {
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    auto scan = std::make_unique<Scan>();
    attach_program(scan->reader, file);
    return scan;
}

}  // namespace

const char* named_parameter(const char* text, std::size_t length) {
    return linuxcnc_sign(text, length, false);
}

bool find_macro_dialects(std::FILE* file, ProgramDialects& found) {
    found = ProgramDialects{};
    std::unique_ptr<Scan> scan = begin_scan(file);
    if (scan == nullptr) return false;
    while ((found.linuxcnc.line == 0 || found.fanuc.line == 0) && read_program_line(scan->reader, scan->line)) {
        const ProgramLine& line = scan->line;
        if (!may_hold_macros(line.text, line.length)) continue;
        Block& block = scan->block;
        read_block(line.text, line.length, block);
        if (block.unread == StopReason::OWord) note_sign(found.linuxcnc, line.number, block.detail);
        const char* named = named_parameter(line.text, line.length);
        if (named != nullptr) {
            const char* close = static_cast<const char*>(
                std::memchr(named, '>', static_cast<std::size_t>(line.text + line.length - named)));
            const char* end = close != nullptr ? close + 1 : line.text + line.length;
            char text[kStopDetailLength];
            shortened_text(named, end, text, kStopDetailLength - 4);
            note_sign(found.linuxcnc, line.number, text);
        }
        const char* polar = polar_word(line.text, line.length);
        if (polar != nullptr) {
            const char* end = polar + 1;
            while (end < line.text + line.length && !is_blank(*end) && !is_letter(*end) && *end != '@' && *end != '^' &&
                   *end != '(')
                ++end;
            char text[kStopDetailLength];
            shortened_text(polar, end, text, kStopDetailLength - 4);
            note_sign(found.linuxcnc, line.number, text);
        }
        bool keyword =
            block.unread == StopReason::MacroStatement && is_letter(block.detail[0]) && is_letter(block.detail[1]);
        if (keyword || (block.unread == StopReason::None && holds_g65(block)))
            note_sign(found.fanuc, line.number, keyword ? block.detail : "G65");
    }
    bool failed = scan->reader.failed;
    std::clearerr(file);
    return std::fseek(file, 0, SEEK_SET) == 0 && !failed;
}

bool defines_uncalled_subroutines(std::FILE* file, DialectSign& sub) {
    sub = DialectSign{};
    std::unique_ptr<Scan> scan = begin_scan(file);
    if (scan == nullptr) return false;
    bool calls = false;
    while (!calls && read_program_line(scan->reader, scan->line)) {
        const ProgramLine& line = scan->line;
        if (std::memchr(line.text, 'o', line.length) == nullptr && std::memchr(line.text, 'O', line.length) == nullptr)
            continue;
        Block& block = scan->block;
        read_block(line.text, line.length, block);
        if (block.unread != StopReason::OWord) continue;
        // The detail is the label and the keyword: "o<name> sub".
        const char* keyword = std::strrchr(block.detail, ' ');
        if (keyword == nullptr) continue;
        ++keyword;
        auto is = [keyword](const char* word) {
            std::size_t n = std::strlen(word);
            if (std::strlen(keyword) != n) return false;
            for (std::size_t i = 0; i < n; ++i)
                if (upper(keyword[i]) != word[i]) return false;
            return true;
        };
        if (is("CALL")) calls = true;
        if (is("SUB") && sub.line == 0) {
            sub.line = line.number;
            std::snprintf(sub.text, sizeof sub.text, "%.*s", static_cast<int>(keyword - 1 - block.detail),
                          block.detail);
        }
    }
    std::clearerr(file);
    std::fseek(file, 0, SEEK_SET);
    return !calls && sub.line != 0;
}

bool settle_control(std::FILE* file, const char* name, Control& control, bool& control_named, DialectVerdict& verdict,
                    char* text, std::size_t capacity) {
    text[0] = '\0';
    verdict = DialectVerdict::AsNamed;
    ProgramDialects found;
    if (!find_macro_dialects(file, found)) return false;
    const DialectSign& linuxcnc = found.linuxcnc;
    const DialectSign& fanuc = found.fanuc;
    if (linuxcnc.line == 0) return true;
    if (fanuc.line != 0) {
        std::snprintf(text, capacity,
                      "%s:%ld: \"%s\" is LinuxCNC's O-word, named parameter or polar word, and %s:%ld: \"%s\" Fanuc's "
                      "macro statement: no control reads both; name the control with --control",
                      name, linuxcnc.line, linuxcnc.text, name, fanuc.line, fanuc.text);
        verdict = DialectVerdict::Both;
        return true;
    }
    std::snprintf(text, capacity,
                  "%s:%ld: note: \"%s\" is LinuxCNC's O-word, named parameter or polar word: the program is read as "
                  "--control linuxcnc reads it, its numbers without a point in whole units",
                  name, linuxcnc.line, linuxcnc.text);
    verdict = DialectVerdict::LinuxCnc;
    control = Control::LinuxCnc;
    control_named = true;
    return true;
}

}  // namespace ncabs::macro
