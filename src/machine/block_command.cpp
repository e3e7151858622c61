#include "machine/block_command.h"

namespace ncabs::machine {

StopReason read_command(const Block& block, Command& command) {
    for (int i = 0; i < block.count; ++i) {
        const Word& word = block.words[i];
        if (word.letter == 'G') {
            ModalGroup group = ModalGroup::NonModal;
            StopReason reason = StopReason::None;
            GCode code = g_code_of(word.number, group, reason);
            if (code == GCode::None) return reason;
            GCode& slot = command.group[static_cast<int>(group)];
            if (slot != GCode::None) return StopReason::TwoCodesOfOneGroup;
            slot = code;
            continue;
        }
        if (word.letter == 'M') {
            long code = 0;
            if (!whole_number(word.number, code) || command.m_count == kMaxMCodes) return StopReason::UnknownMCode;
            command.m[command.m_count++] = code;
            continue;
        }
        std::uint32_t bit = 1u << (word.letter - 'A');
        if ((command.letters & bit) != 0) return StopReason::TwoWordsOfOneLetter;
        command.letters |= bit;
        command.word[word.letter - 'A'] = &word.number;
    }
    // G80 may stand beside a motion code (G80 G00 Z50.); a cycle may not.
    if (command.in(ModalGroup::Motion) != GCode::None && is_cycle(command.in(ModalGroup::Cycle)))
        return StopReason::MotionAndCycle;
    return StopReason::None;
}

}  // namespace ncabs::machine
