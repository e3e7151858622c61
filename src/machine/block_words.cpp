#include "machine/block_words.h"

#include <cstring>

namespace ncabs::machine {

namespace {

constexpr int kMaxSignificantDigits = 18;  // an integer of them fits 64 bits exactly

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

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
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    while (q < end) {
        unsigned d = static_cast<unsigned char>(*q) - '0';
        if (d <= 9) {
            digits = digits * 10 + d;
            ++count;
            decimals += point;
        } else if (*q == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++q;
    }
    if (count < 1 || count > kMaxSignificantDigits || (q < end && *q == '.')) return nullptr;
    // Blanks after it end the word, unless more of the number follows them.
    const char* next = q;
    while (next < end && is_blank(*next)) ++next;
    if (next > q && next < end && (is_digit(*next) || *next == '.')) return nullptr;
    number.digits = digits;
    number.decimals = decimals;
    number.point = point;
    number.negative = negative;
    return q;
}

// Reads the number after a word letter from p. Returns where it ended, or
// nullptr with reason set when there is no readable number.
const char* read_number(const char* p, const char* end, WordNumber& number, unsigned& notes, StopReason& reason) {
    if (const char* after = read_plain_number(p, end, number)) return after;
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

}  // namespace

void read_block(const char* text, std::size_t length, Block& block) {
    block.count = 0;
    block.notes = 0;
    block.percent = false;
    block.unread = StopReason::None;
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
        char c = *p;
        if (is_blank(c)) {
            ++p;
            continue;
        }
        if (c == '(') {
            const void* close = std::memchr(p, ')', static_cast<std::size_t>(end - p));
            p = close != nullptr ? static_cast<const char*>(close) + 1 : end;
            continue;
        }
        if (c == ';') {
            // The rest is a comment; note when it holds words.
            for (const char* q = p + 1; q < end; ++q) {
                if (is_letter(*q) && q + 1 < end && (is_digit(q[1]) || q[1] == '.' || q[1] == '-')) {
                    block.notes |= NoteSemicolonWords;
                    break;
                }
            }
            return;
        }
        if (c == '#' || c == '[' || c == ']' || c == '=' || c == '*' || c == '<' || c == '>') {
            block.unread = StopReason::MacroStatement;
            return;
        }
        if (c == ':') c = 'O';  // the program number of ISO tapes
        if (!is_letter(c)) {
            block.unread = is_digit(c) || c == '.' || c == '-' || c == '+' ? StopReason::NumberWithoutLetter
                                                                           : StopReason::StrayCharacter;
            return;
        }
        if (c != upper(c)) block.notes |= NoteLowerCase;
        if (p + 1 < end && is_letter(p[1]) && starts_macro_keyword(p, end)) {
            block.unread = StopReason::MacroStatement;
            return;
        }
        if (block.count == kMaxWords) {
            block.unread = StopReason::TooManyWords;
            return;
        }
        const char* next = p + 1;
        while (next < end && is_blank(*next)) ++next;
        if (next < end && (*next == '#' || *next == '[')) {
            block.unread = StopReason::MacroStatement;
            return;
        }
        Word& word = block.words[block.count];
        word.letter = upper(c);
        word.number = WordNumber{};
        StopReason reason = StopReason::None;
        const char* after = read_number(p + 1, end, word.number, block.notes, reason);
        if (after == nullptr) {
            block.unread = reason;
            return;
        }
        word.begin = static_cast<int>(p - text);
        word.end = static_cast<int>(after - text);
        ++block.count;
        p = after;
    }
}

double number_value(const WordNumber& number, double increments_per_unit) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    double digits = static_cast<double>(number.digits);
    double value = digits / (number.point ? kPowersOfTen[number.decimals] : increments_per_unit);
    return number.negative ? -value : value;
}

bool whole_number(const WordNumber& number, long& value) {
    if (number.point || number.digits > 999999999ULL) return false;
    value = static_cast<long>(number.digits);
    if (number.negative) value = -value;
    return true;
}

}  // namespace ncabs::machine
