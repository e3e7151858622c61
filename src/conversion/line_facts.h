// What a line holds, found in one pass over its text, and the class of a
// body line that follows from it.
//
// A line holds a word when the word stands anywhere in its text as a plain,
// case-sensitive substring, comments included: G910 holds "G91", g91 does
// not. Every test of the passes (mode line, early position, classes,
// work-offset lines, reference returns, the mode step) is read off these
// facts.
#pragma once

#include <cstddef>

#include "text/input_stream.h"

namespace ncabs {

struct LineFacts {
    bool g90 = false;
    bool g91 = false;
    bool g92 = false;
    bool reference_return = false;  // holds G28 or G30
    bool work_offset = false;       // holds one of G53 to G59
    bool axis_letter = false;       // holds an upper-case X, Y or Z
    bool paren = false;             // holds a "("
    std::size_t first_g91 = 0;      // offset of the first "G91", when g91
};

// The facts of the text [text, text + length), found eight characters at a
// time, within the text.
LineFacts scan_line_facts(const char* text, std::size_t length);

// The same facts found character by character: for short lines, and as the
// plain reference of the fast scan.
LineFacts scan_line_facts_slowly(const char* text, std::size_t length);

inline LineFacts scan_line_facts(const LineBuffer& line) {
    return scan_line_facts(line.text, line.length);
}

// The mode step of a motion line writes the line's first "G91" as "G90", in
// place (facts.g91 is set); put_back_g91() undoes it, for a line that a
// walk gives back.
inline void write_g91_as_g90(char* line, const LineFacts& facts) {
    line[facts.first_g91 + 2] = '0';
}

inline void put_back_g91(char* line, const LineFacts& facts) {
    if (facts.g91) line[facts.first_g91 + 2] = '1';
}

// A comment line begins with "(".
inline bool starts_comment_line(char first_character) {
    return first_character == '(';
}

inline bool is_comment_line(const LineBuffer& line) {
    return line.length > 0 && starts_comment_line(line.text[0]);
}

// The class of a body line, from its facts and its first character: a
// motion line holds "G90", "G91", "X", "Y" or "Z"; holds none of "G28",
// "G30" and "G53" to "G59"; and does not begin with "(". Every other line
// passes through.
inline bool classify_line(const LineFacts& facts, char first_character) {
    bool selects_or_moves = facts.g90 || facts.g91 || facts.axis_letter;
    bool exempt = facts.reference_return || facts.work_offset;
    return selects_or_moves && !exempt && !starts_comment_line(first_character);
}

}  // namespace ncabs
