// A block read into a scratch command before it is executed, as grbl reads
// a line: one slot per modal group (the non-modal group 00 among them), the
// M codes, the other words by letter, and the axis words as values.
#pragma once

#include <cstdint>

#include "machine/block_words.h"
#include "machine/g_codes.h"
#include "machine/motion.h"

namespace ncabs::machine {

inline constexpr int kMaxMCodes = 4;

// The place of a word's letter among a command's: A to Z, then LinuxCNC's
// polar words, @ the radius and ^ the angle.
constexpr int letter_index(char letter) {
    return letter == '@' ? 26 : letter == '^' ? 27 : letter - 'A';
}

inline constexpr int kCommandLetters = 28;

struct Command {
    GCode group[kModalGroups] = {};  // GCode::None where the block holds no code of the group
    long m[kMaxMCodes] = {};
    int m_count = 0;
    std::uint32_t letters = 0;  // bit letter_index(letter): the letter is present (G and M not counted)
    const WordNumber* word[kCommandLetters] = {};
    // The axis words, filled in once the block's unit is known.
    unsigned axes = 0;                    // bit a: the axis a is named
    double axis[kAxes] = {};              // their values, in millimetres (degrees for A, B and C)
    char detail[kStopDetailLength] = {};  // what a refused block holds: the code and its name

    // Makes the command empty for the next block.
    void reset() {
        for (GCode& g : group) g = GCode::None;
        m_count = 0;
        letters = 0;
        axes = 0;
    }

    bool has(char letter) const { return (letters >> letter_index(letter) & 1u) != 0; }
    const WordNumber& of(char letter) const { return *word[letter_index(letter)]; }
    GCode in(ModalGroup g) const { return group[static_cast<int>(g)]; }
    bool names(int axis) const { return (axes >> axis & 1u) != 0; }
};

inline constexpr std::uint32_t kPolarBits = 1u << 26 | 1u << 27;
inline constexpr std::uint32_t kAxisLetterBits = 1u << ('X' - 'A') | 1u << ('Y' - 'A') | 1u << ('Z' - 'A') |
                                                 1u << ('A' - 'A') | 1u << ('B' - 'A') | 1u << ('C' - 'A') | kPolarBits;
inline constexpr std::uint32_t kUnfollowedAxisBits = 1u << ('U' - 'A') | 1u << ('V' - 'A') | 1u << ('W' - 'A');

inline bool has_axis_words(const Command& command) {
    return (command.letters & kAxisLetterBits) != 0;
}

// Sorts the words of block into command, reading the G codes of the
// controls in readers. Returns StopReason::None, or why a control refuses
// the block (with command.detail set): two words of one letter, two G
// codes of one modal group, a motion code beside a canned cycle, or a G or
// M code that is not followed.
StopReason read_command(const Block& block, ControlSet readers, Command& command);

}  // namespace ncabs::machine
