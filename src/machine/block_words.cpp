#include "machine/block_words.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace ncabs::machine {

namespace {

constexpr int kMaxSignificantDigits = 18;  // an integer of them fits 64 bits exactly

// Words of the macro language that start with a letter followed by a
// letter: a control reads such a block as a statement, not as words.
bool starts_macro_keyword(const char* p, const char* end) {
    struct Keyword {
        const char* text;
        std::size_t length;
    };
    static constexpr Keyword kKeywords[] = {{"GOTO", 4},  {"IF", 2},    {"WHILE", 5}, {"DO", 2},    {"END", 3},
                                            {"THEN", 4},  {"EQ", 2},    {"NE", 2},    {"GT", 2},    {"LT", 2},
                                            {"GE", 2},    {"LE", 2},    {"AND", 3},   {"OR", 2},    {"XOR", 3},
                                            {"POPEN", 5}, {"PCLOS", 5}, {"DPRNT", 5}, {"BPRNT", 5}, {"SETVN", 5}};
    for (const Keyword& keyword : kKeywords) {
        if (static_cast<std::size_t>(end - p) < keyword.length) continue;
        bool same = true;
        for (std::size_t i = 0; i < keyword.length && same; ++i) same = upper(p[i]) == keyword.text[i];
        if (same) return true;
    }
    return false;
}

const char* skip_blanks(const char* p, const char* end, bool& skipped) {
    while (p < end && is_blank(*p)) {
        ++p;
        skipped = true;
    }
    return p;
}

// The common number: digits with at most one point, perhaps after "-",
// with no blank in or after it. Returns where it ended, or nullptr for any
// other text, which read_number() then reads.
const char* read_plain_number(const char* p, const char* end, WordNumber& number) {
    const char* q = p;
    bool negative = q < end && *q == '-';
    q += negative;
    const char* first = q;
    const char* point = nullptr;
    std::uint64_t digits = 0;
    for (; q < end; ++q) {
        unsigned d = static_cast<unsigned char>(*q) - '0';
        if (d <= 9) {
            digits = digits * 10 + d;  // past 18 digits it wraps, and the count below refuses it
        } else if (*q == '.' && point == nullptr) {
            point = q;
        } else {
            break;
        }
    }
    long count = (q - first) - (point != nullptr ? 1 : 0);
    if (count < 1 || count > kMaxSignificantDigits || (q < end && *q == '.')) return nullptr;
    // Blanks after it end the word, unless more of the number follows them.
    if (q < end && is_blank(*q)) {
        const char* next = q;
        while (next < end && is_blank(*next)) ++next;
        if (next < end && (is_digit(*next) || *next == '.')) return nullptr;
    }
    number.digits = digits;
    number.decimals = point != nullptr ? static_cast<int>(q - point - 1) : 0;
    number.point = point != nullptr;
    number.negative = negative;
    return q;
}

// The text of a statement from p, as a detail: its printable characters
// up to the line's end, shortened.
void statement_detail(const char* p, const char* end, Block& block) {
    shortened_text(p, end, block.detail, kStopDetailLength - 4);
}

// A character that stops the reading, and its column from 1.
void character_detail(const char* text, const char* p, Block& block) {
    unsigned char c = static_cast<unsigned char>(*p);
    int column = static_cast<int>(p - text) + 1;
    if (c >= 0x21 && c < 0x7F) {
        std::snprintf(block.detail, sizeof block.detail, "\"%c\" at column %d", c, column);
    } else {
        std::snprintf(block.detail, sizeof block.detail, "byte 0x%02X at column %d", c, column);
    }
}

// The words of LinuxCNC's O-words after their number: o100 sub, o101 if.
bool is_o_word_keyword(const char* p, const char* end) {
    static constexpr const char* kKeywords[] = {"SUB",    "ENDSUB", "CALL",      "RETURN", "IF",
                                                "ELSEIF", "ELSE",   "ENDIF",     "WHILE",  "ENDWHILE",
                                                "DO",     "REPEAT", "ENDREPEAT", "BREAK",  "CONTINUE"};
    std::size_t length = 0;
    while (p + length < end && is_letter(p[length])) ++length;
    for (const char* keyword : kKeywords) {
        if (std::strlen(keyword) != length) continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) same = upper(p[i]) == keyword[i];
        if (same) return true;
    }
    return false;
}

// Whether the O word at p is a LinuxCNC O-word: a number or a <name>,
// then one of its keywords. Fills in the detail when it is.
bool reads_o_word(const char* p, const char* end, Block& block) {
    const char* q = p + 1;
    while (q < end && is_blank(*q)) ++q;
    if (q < end && *q == '<') {
        const char* close = static_cast<const char*>(std::memchr(q, '>', static_cast<std::size_t>(end - q)));
        q = close != nullptr ? close + 1 : end;
    } else {
        const char* digits = q;
        while (q < end && is_digit(*q)) ++q;
        if (q == digits) return false;
    }
    const char* name_end = q;
    while (q < end && is_blank(*q)) ++q;
    if (!is_o_word_keyword(q, end)) return false;
    const char* keyword_end = q;
    while (keyword_end < end && is_letter(*keyword_end)) ++keyword_end;
    int n = std::snprintf(block.detail, sizeof block.detail, "%.*s", static_cast<int>(name_end - p), p);
    if (n > 0 && n < kStopDetailLength - 2)
        std::snprintf(block.detail + n, sizeof block.detail - static_cast<std::size_t>(n), " %.*s",
                      static_cast<int>(keyword_end - q), q);
    return true;
}

}  // namespace

namespace {

// What a character starts in a block, decided by the character alone.
enum class Starts : unsigned char {
    Stray,      // no part of a word
    Blank,      // nothing: blanks are read through
    Letter,     // a word
    Comment,    // "(": a comment to the first ")"
    Semicolon,  // ";": a comment to the line's end
    Macro,      // "#", "[", "]", "=", "*", "<", ">": a macro statement
    Number,     // a digit, ".", "-" or "+" with no letter before it
};

struct StartsTable {
    Starts of[256];
};

constexpr StartsTable make_starts_table() {
    StartsTable t{};
    for (Starts& s : t.of) s = Starts::Stray;
    for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) t.of[c] = Starts::Blank;
    for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = t.of[c - 'A' + 'a'] = Starts::Letter;
    t.of[static_cast<unsigned char>(':')] = Starts::Letter;  // the program number of ISO tapes
    // LinuxCNC's polar words: @ the radius, ^ the angle.
    t.of[static_cast<unsigned char>('@')] = Starts::Letter;
    t.of[static_cast<unsigned char>('^')] = Starts::Letter;
    t.of[static_cast<unsigned char>('(')] = Starts::Comment;
    t.of[static_cast<unsigned char>(';')] = Starts::Semicolon;
    for (unsigned char c : {'#', '[', ']', '=', '*', '<', '>'}) t.of[c] = Starts::Macro;
    for (int c = '0'; c <= '9'; ++c) t.of[c] = Starts::Number;
    for (unsigned char c : {'.', '-', '+'}) t.of[c] = Starts::Number;
    return t;
}

constexpr StartsTable kStarts = make_starts_table();

// Notes whether the comment after ";" holds something a control would
// have read as a word.
void note_semicolon_words(const char* p, const char* end, Block& block) {
    for (const char* q = p + 1; q < end; ++q) {
        if (is_letter(*q) && q + 1 < end && (is_digit(q[1]) || q[1] == '.' || q[1] == '-')) {
            block.notes |= NoteSemicolonWords;
            return;
        }
    }
}

// Reads the word whose letter stands at p. Returns where it ended, or
// nullptr with block.unread set.
const char* read_word(const char* text, const char* p, const char* end, Block& block) {
    char c = *p == ':' ? 'O' : *p;
    if (c >= 'a') block.notes |= NoteLowerCase;
    if (block.count == kMaxWords) {
        block.unread = StopReason::TooManyWords;
        return nullptr;
    }
    Word& word = block.words[block.count];
    word.letter = upper(c);
    word.number = WordNumber{};
    if (word.letter == 'O' && *p != ':' && reads_o_word(p, end, block)) {
        block.unread = StopReason::OWord;
        return nullptr;
    }
    // Most words are a letter and a plain number; the letter of anything
    // else may start a macro statement.
    const char* after = read_plain_number(p + 1, end, word.number);
    if (after == nullptr) {
        if (p + 1 < end && is_letter(p[1]) && starts_macro_keyword(p, end)) {
            block.unread = StopReason::MacroStatement;
            statement_detail(p, end, block);
            return nullptr;
        }
        // X#1, X-#1, X[#1+2.]: a word whose value is an expression.
        const char* next = p + 1;
        while (next < end && is_blank(*next)) ++next;
        if (next < end && (*next == '-' || *next == '+')) ++next;
        while (next < end && is_blank(*next)) ++next;
        if (next < end && (*next == '#' || *next == '[')) {
            block.unread = StopReason::MacroStatement;
            statement_detail(p, end, block);
            return nullptr;
        }
        word.number = WordNumber{};
        StopReason reason = StopReason::None;
        after = read_number(p + 1, end, word.number, block.notes, reason);
        if (after == nullptr) {
            block.unread = reason;
            return nullptr;
        }
    }
    word.begin = static_cast<int>(p - text);
    word.end = static_cast<int>(after - text);
    ++block.count;
    return after;
}

}  // namespace

void read_block(const char* text, std::size_t length, Block& block) {
    block.count = 0;
    block.notes = 0;
    block.percent = false;
    block.unread = StopReason::None;
    block.detail[0] = '\0';
    const char* p = text;
    const char* end = text + length;
    bool unused = false;
    p = skip_blanks(p, end, unused);
    if (p < end && *p == '%') {
        block.percent = true;
        return;
    }
    if (p < end && *p == '/') {
        block.notes |= NoteBlockDelete;
        ++p;
    }
    while (p < end) {
        // Tested in the order they come most often: a chain of branches the
        // processor predicts well, where a jump table would not be.
        Starts starts = kStarts.of[static_cast<unsigned char>(*p)];
        if (starts == Starts::Letter) {
            p = read_word(text, p, end, block);
            if (p == nullptr) return;
        } else if (starts == Starts::Blank) {
            ++p;
        } else if (starts == Starts::Comment) {
            const char* close = static_cast<const char*>(std::memchr(p, ')', static_cast<std::size_t>(end - p)));
            const char* stop = close != nullptr ? close : end;
            const char* inner =
                static_cast<const char*>(std::memchr(p + 1, '(', static_cast<std::size_t>(stop - p - 1)));
            if (inner != nullptr) {
                // A comment inside a comment: LinuxCNC refuses it, and which
                // ")" ends the outer one is anyone's guess.
                block.unread = StopReason::NestedComment;
                std::snprintf(block.detail, sizeof block.detail, "at column %d", static_cast<int>(inner - text) + 1);
                return;
            }
            p = close != nullptr ? close + 1 : end;
        } else if (starts == Starts::Semicolon) {
            note_semicolon_words(p, end, block);
            return;
        } else if (starts == Starts::Macro) {
            block.unread = StopReason::MacroStatement;
            statement_detail(p, end, block);
            return;
        } else {
            block.unread = starts == Starts::Number ? StopReason::NumberWithoutLetter : StopReason::StrayCharacter;
            if (starts == Starts::Stray) character_detail(text, p, block);
            return;
        }
    }
}

bool whole_number(const WordNumber& number, long& value) {
    std::uint64_t digits = number.digits;
    if (number.point) {
        if (!number.computed) return false;
        for (int i = 0; i < number.decimals; ++i) {
            if (digits % 10 != 0) return false;
            digits /= 10;
        }
    }
    if (digits > 999999999ULL) return false;
    value = static_cast<long>(digits);
    if (number.negative) value = -value;
    return true;
}

const char* read_number(const char* p, const char* end, WordNumber& number, unsigned& notes, StopReason& reason) {
    bool blank = false;  // a blank since the letter that more of the number follows
    p = skip_blanks(p, end, blank);
    if (p < end && (*p == '+' || *p == '-')) {
        number.negative = *p == '-';
        if (*p == '+') notes |= NotePlusSign;
        ++p;
    }
    int significant = 0;
    bool any_digit = false;
    bool pending_blank = blank;
    while (p < end) {
        char c = *p;
        if (is_blank(c)) {
            pending_blank = true;
            ++p;
            continue;
        }
        if (is_digit(c)) {
            any_digit = true;
            if (significant > 0 || c != '0') {
                if (significant == kMaxSignificantDigits) {
                    reason = StopReason::TooManyDigits;
                    return nullptr;
                }
                ++significant;
            }
            number.digits = number.digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (number.point) {
                if (number.decimals == kMaxSignificantDigits) {
                    reason = StopReason::TooManyDigits;
                    return nullptr;
                }
                ++number.decimals;
            }
        } else if (c == '.') {
            if (number.point) {
                reason = StopReason::TwoDecimalPoints;
                return nullptr;
            }
            number.point = true;
        } else {
            break;
        }
        if (pending_blank) notes |= NoteBlankInWord;
        pending_blank = false;
        ++p;
    }
    if (!any_digit) {
        reason = StopReason::LetterWithoutNumber;
        return nullptr;
    }
    return p;
}

int shortened_text(const char* p, const char* end, char* out, int room) {
    int n = 0;
    while (p < end && is_blank(*p)) ++p;
    while (end > p && is_blank(end[-1])) --end;
    for (; p < end && n < room; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (p < end) {
        std::memcpy(out + n, "...", 3);
        n += 3;
    }
    out[n] = '\0';
    return n;
}

}  // namespace ncabs::machine
