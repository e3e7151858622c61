// What a G word does to the conversion, decided in one place for every
// walk over a line.
#pragma once

namespace ncabs {

enum class GEffect : unsigned char {
    None,                // any other G word: plain text to the conversion
    SelectsAbsolute,     // G90
    SelectsIncremental,  // G91
    SetsPosition,        // G92: gives the start on the mode line
    ReferenceReturn,     // G28 or G30: the line is a reference return
    WorkOffset,          // G53 to G59: the line is a work-offset line
};

// The effect of a "G" followed by the characters tens and ones. A line
// holds the word whatever follows these two (G910 holds G91, G91.1 too);
// a line end or any other character in their place makes no G word.
inline GEffect g_word_effect(char tens, char ones) {
    switch (tens) {
        case '9':
            if (ones == '0') return GEffect::SelectsAbsolute;
            if (ones == '1') return GEffect::SelectsIncremental;
            if (ones == '2') return GEffect::SetsPosition;
            return GEffect::None;
        case '5':
            return ones >= '3' && ones <= '9' ? GEffect::WorkOffset : GEffect::None;
        case '2':
            return ones == '8' ? GEffect::ReferenceReturn : GEffect::None;
        case '3':
            return ones == '0' ? GEffect::ReferenceReturn : GEffect::None;
        default:
            return GEffect::None;
    }
}

// A reference return or a work offset: the body pass treats such a line
// apart from motion lines, whatever else it holds.
inline bool exempts_line(GEffect effect) {
    return effect == GEffect::ReferenceReturn || effect == GEffect::WorkOffset;
}

}  // namespace ncabs
