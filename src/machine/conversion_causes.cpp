#include "machine/conversion_causes.h"

#include <string_view>

namespace ncabs::machine {

namespace {

bool holds_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// Whether the block holds G90, G91 or G92 as a word, as a control reads it.
bool block_holds_mode_word(const Block& block) {
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        if (word.letter != 'G' || word.number.point || word.number.negative) continue;
        if (word.number.digits == 90 || word.number.digits == 91 || word.number.digits == 92) return true;
    }
    return false;
}

}  // namespace

void note_conversion_causes(Simulator& sim) {
    if (sim.ncabs_started) return;
    std::string_view text(sim.line.text, sim.line.length);
    bool comment_line = !text.empty() && text[0] == '(';
    if (!comment_line && holds_any(text, {"G90", "G91", "G92"})) {
        sim.ncabs_started = true;
        if (!block_holds_mode_word(sim.block)) note_cause(sim, Cause::ModeWordInComment);
        return;
    }
    bool names_offset = holds_any(text, {"G53", "G54", "G55", "G56", "G57", "G58", "G59"});
    if (comment_line) {
        if (names_offset && holds_any(text, {"G90"})) note_cause(sim, Cause::OffsetCommentG91);
        return;
    }
    if (holds_any(text, {"X", "Y", "Z"}) && !holds_any(text, {"("}) && !names_offset &&
        !holds_any(text, {"G28", "G30"}))
        note_cause(sim, Cause::PositionBeforeModeLine);
}

}  // namespace ncabs::machine
