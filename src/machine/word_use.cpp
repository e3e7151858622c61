#include "machine/word_use.h"

#include <cstdint>
#include <initializer_list>

#include "machine/simulator.h"

namespace ncabs::machine {

namespace {

// The block as its words will be read: the motion and the canned cycle in
// force once its codes are set, and whether it makes an arc or holes.
struct BlockUse {
    ControlSet readers;
    GCode non_modal;
    GCode cycle;  // the cycle in force after the block, or None
    bool arc;     // an arc move: G02 or G03 in force, and an axis named
    bool holes;   // a cycle block: the cycle in the block, or an axis or R under one
    bool moves;   // an axis named, and no non-modal code
    const Command* command;
    bool has_m(long code) const {
        for (int i = 0; i < command->m_count; ++i)
            if (command->m[i] == code) return true;
        return false;
    }
};

constexpr std::uint32_t bit_of(char letter) {
    return 1u << letter_index(letter);
}

// Letters read in every block: the axes, the feed, the speed, the tool,
// the sequence and program numbers; U, V and W are refused as axes.
constexpr std::uint32_t kAlwaysRead = bit_of('N') | bit_of('O') | bit_of('F') | bit_of('S') | bit_of('T') |
                                      bit_of('X') | bit_of('Y') | bit_of('Z') | bit_of('U') | bit_of('V') | bit_of('W');

bool any(ControlSet readers, ControlSet controls) {
    return (readers & controls) != 0;
}

bool cycle_in(GCode cycle, std::initializer_list<GCode> codes) {
    for (GCode code : codes)
        if (cycle == code) return true;
    return false;
}

// Sources: Fanuc 0i-MF and Haas mill operator's manuals, each code's
// words; rs274ngc's check_other_codes (interp_check.cc) for LinuxCNC;
// grbl 1.1's gc_execute_line (gcode.c), whose words are those of its codes
// and F, S, T, N, X, Y, Z.
bool read_by_a_code(const BlockUse& b, const Command& command, char letter) {
    ControlSet r = b.readers;
    bool fanuc_haas = any(r, kFanuc | kHaas);
    bool linuxcnc = any(r, kLinuxCnc);
    switch (letter) {
        case 'A':
        case 'B':
        case 'C':
            return any(r, kFanuc | kHaas | kLinuxCnc);  // grbl 1.1 has three axes
        case 'D':
            // Fanuc and Haas keep D, the radius offset's number, as a mode.
            return fanuc_haas || (linuxcnc && (command.in(ModalGroup::RadiusComp) == GCode::G41 ||
                                               command.in(ModalGroup::RadiusComp) == GCode::G42 ||
                                               command.in(ModalGroup::RadiusComp) == GCode::G41_1 ||
                                               command.in(ModalGroup::RadiusComp) == GCode::G42_1));
        case 'H':
            // And H, the length offset's number.
            return fanuc_haas || (linuxcnc && command.in(ModalGroup::LengthComp) == GCode::G43);
        case 'E':
            return (any(r, kHaas) && command.in(ModalGroup::Preview) == GCode::G187) ||
                   (linuxcnc && (b.has_m(66) || b.has_m(67) || b.has_m(68)));
        case 'I':
        case 'J':
            // G76 and G87 shift by I and J on Haas, and G73 and G83 peck
            // I first, J less each time.
            return b.arc ||
                   (any(r, kHaas) && b.holes && cycle_in(b.cycle, {GCode::G76, GCode::G87, GCode::G73, GCode::G83}));
        case 'K':
            // A repeat count (Fanuc), the smallest peck (Haas), refused by
            // the cycle where the control reads neither.
            return b.arc || b.holes;
        case 'L':
            return b.non_modal == GCode::G10 || b.holes || b.has_m(97) || b.has_m(98) || (linuxcnc && b.has_m(66));
        case 'P':
            if (b.non_modal == GCode::G04 || b.non_modal == GCode::G10 || b.has_m(97) || b.has_m(98) || b.has_m(99))
                return true;
            if (fanuc_haas && b.non_modal == GCode::G30) return true;
            if (command.in(ModalGroup::Preview) != GCode::None) return true;  // G05, G08, G103, G187
            if (linuxcnc && (command.in(ModalGroup::PathMode) == GCode::G64 || b.has_m(66) || b.has_m(62) ||
                             b.has_m(63) || b.has_m(64) || b.has_m(65) || b.has_m(19) ||
                             (b.has_m(50) || b.has_m(51) || b.has_m(52) || b.has_m(53))))
                return true;
            if (b.arc) return true;  // LinuxCNC's turns; the arc refuses it elsewhere
            // The dwell at the bottom of a hole.
            return b.holes && cycle_reads(b.cycle, 'P', r);
        case 'Q':
            if (b.holes && cycle_reads(b.cycle, 'Q', r)) return true;  // the peck, or the shift
            if (command.in(ModalGroup::Preview) == GCode::G05_1) return true;
            return linuxcnc && (command.in(ModalGroup::PathMode) == GCode::G64 || b.has_m(61) || b.has_m(66) ||
                                b.has_m(67) || b.has_m(68) || b.has_m(19));
        case 'R':
            return b.arc || b.holes || (linuxcnc && (b.non_modal == GCode::G10 || b.has_m(19)));
        case '@':
        case '^':
            // LinuxCNC's polar radius and angle, of a move in G17, where its
            // reading of numbers is the simulation's.
            return linuxcnc && !fanuc_haas && b.moves && !b.holes;
        default:
            return false;  // U, V and W are refused as axes; G and M are codes
    }
}

}  // namespace

char unread_letter(const Simulator& sim, const Command& command) {
    std::uint32_t rest = command.letters & ~kAlwaysRead;
    if (rest == 0) return '\0';  // most blocks: axes and a feed
    BlockUse b{};
    b.readers = sim.readers;
    b.command = &command;
    b.non_modal = command.in(ModalGroup::NonModal);
    GCode motion = command.in(ModalGroup::Motion) != GCode::None ? command.in(ModalGroup::Motion) : sim.modal.motion;
    GCode cycle_code = command.in(ModalGroup::Cycle);
    b.cycle = command.in(ModalGroup::Motion) != GCode::None ? GCode::None
              : cycle_code == GCode::G80                    ? GCode::None
              : is_cycle(cycle_code)                        ? cycle_code
                                                            : sim.modal.cycle.code;
    bool moves = has_axis_words(command) && b.non_modal == GCode::None;
    b.moves = moves;
    b.holes = b.cycle != GCode::None && b.non_modal == GCode::None &&
              (is_cycle(cycle_code) || has_axis_words(command) || command.has('R'));
    b.arc = b.cycle == GCode::None && moves && (motion == GCode::G02 || motion == GCode::G03);
    for (int i = 0; i < kCommandLetters; ++i) {
        char letter = i == 26 ? '@' : i == 27 ? '^' : static_cast<char>('A' + i);
        if ((rest & bit_of(letter)) != 0 && !read_by_a_code(b, command, letter)) return letter;
    }
    return '\0';
}

}  // namespace ncabs::machine
