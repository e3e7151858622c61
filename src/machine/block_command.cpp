#include "machine/block_command.h"

#include <cstdio>

namespace ncabs::machine {

namespace {

// "G00 and G01": the two codes a refused block holds.
void name_two_codes(char detail[kStopDetailLength], GCode first, GCode second) {
    char a[kGCodeTextLength], b[kGCodeTextLength];
    g_code_text(first, a);
    g_code_text(second, b);
    if (std::snprintf(detail, kStopDetailLength, "%s and %s", a, b) < 0) detail[0] = '\0';
}

}  // namespace

StopReason read_command(const Block& block, ControlSet readers, Command& command) {
    command.detail[0] = '\0';
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        if (word.letter == 'G') {
            ModalGroup group = ModalGroup::NonModal;
            StopReason reason = StopReason::None;
            GCode code = g_code_of(word.number, readers, group, reason, command.detail);
            if (code == GCode::None) return reason;
            GCode& slot = command.group[static_cast<int>(group)];
            if (slot != GCode::None) {
                name_two_codes(command.detail, slot, code);
                return StopReason::TwoCodesOfOneGroup;
            }
            slot = code;
            continue;
        }
        if (word.letter == 'M') {
            long code = 0;
            if (!whole_number(word.number, code) || command.m_count == kMaxMCodes) return StopReason::UnknownMCode;
            command.m[command.m_count++] = code;
            continue;
        }
        std::uint32_t bit = 1u << letter_index(word.letter);
        if ((command.letters & bit) != 0) {
            std::snprintf(command.detail, sizeof command.detail, "%c", word.letter);
            return StopReason::TwoWordsOfOneLetter;
        }
        command.letters |= bit;
        command.word[letter_index(word.letter)] = &word.number;
    }
    // G80 may stand beside a motion code (G80 G00 Z50.); a cycle may not.
    if (command.in(ModalGroup::Motion) != GCode::None && is_cycle(command.in(ModalGroup::Cycle))) {
        name_two_codes(command.detail, command.in(ModalGroup::Motion), command.in(ModalGroup::Cycle));
        return StopReason::MotionAndCycle;
    }
    return StopReason::None;
}

}  // namespace ncabs::machine
