// The words of a block, read as the most lenient controls read them.
//
// A word is a letter and its number. Blanks anywhere in a block are
// ignored, also between a letter and its number or inside the number;
// lower-case letters are read as upper case; a number may carry a sign,
// "+" or "-". "( ... )" is a comment, and so is everything from ";" on. A
// leading "/" marks block delete. Whatever some control accepts is then
// read; the places where that reading differs from a strict one are noted,
// so that a report can say so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/events.h"

namespace ncabs::machine {

// The number of a word as written: its significant digits as an integer,
// how many digits stand after the point, whether there was a point, and
// its sign. A number without a point counts least increments.
struct WordNumber {
    std::uint64_t digits = 0;
    int decimals = 0;
    bool point = false;
    bool negative = false;
    bool computed = false;  // the value of an expression, written with a point: a count may have one
};

struct Word {
    char letter = 0;  // upper case
    WordNumber number;
    int begin = 0;  // where the letter stands in the line
    int end = 0;    // just past the number
};

inline constexpr int kMaxWords = 64;

// Ways in which the lenient reading of a block differs from a strict one.
enum ReadNote : unsigned {
    NoteLowerCase = 1u << 0,       // a lower-case letter was read as a word
    NoteBlankInWord = 1u << 1,     // a blank between a letter and its number, or inside the number
    NotePlusSign = 1u << 2,        // a number with "+"
    NoteSemicolonWords = 1u << 3,  // words after ";", read as a comment
    NoteBlockDelete = 1u << 4,     // a leading "/": the block is skipped with the block delete switch on
};

struct Block {
    int count = 0;
    Word words[kMaxWords];
    unsigned notes = 0;                    // ReadNote bits
    bool percent = false;                  // a "%" line: the start or end of the tape
    StopReason unread = StopReason::None;  // why the block is not read as words, or None
    char detail[kStopDetailLength] = {};   // and what it holds there
};

// Whether c is a blank between or inside words: space, tab, and the CR,
// VT and FF that some editors leave in a line.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

inline bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads the words of the line text [text, text + length).
void read_block(const char* text, std::size_t length, Block& block);

// Reads a number from p as the number of a word is read: a sign, digits
// with at most one point, blanks among them (noted in notes). Returns where
// it ended, or nullptr with reason set when there is no readable number.
const char* read_number(const char* p, const char* end, WordNumber& number, unsigned& notes, StopReason& reason);

// Writes the printable characters of [p, end), without the blanks at
// either end, into out: at most room of them, then "..." where more
// follow (out holds room + 4). Others are written as "?". Returns the
// characters written.
int shortened_text(const char* p, const char* end, char* out, int room);

// The value of a number: with a point, as written; without, as a count of
// least increments, increments_per_unit of them to the unit (1000 for
// millimetres and seconds, 10000 for inches).
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                          1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

inline double number_value(const WordNumber& number, double increments_per_unit) {
    double digits = static_cast<double>(number.digits);
    double value = digits / (number.point ? kPowersOfTen[number.decimals] : increments_per_unit);
    return number.negative ? -value : value;
}

// Whether the number is a whole number written without a point (a G or M
// code, a count, a program number), or computed as a whole number, and
// that number.
bool whole_number(const WordNumber& number, long& value);

}  // namespace ncabs::machine
