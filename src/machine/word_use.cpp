#include "machine/word_use.h"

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
    bool m[200];  // the M codes of the block below 200
};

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
        case 'N':
        case 'O':
        case 'F':
        case 'S':
        case 'T':
        case 'X':
        case 'Y':
        case 'Z':
            return true;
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
                   (linuxcnc && (b.m[66] || b.m[67] || b.m[68]));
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
            return b.non_modal == GCode::G10 || b.holes || b.m[97] || b.m[98] || (linuxcnc && b.m[66]);
        case 'P':
            if (b.non_modal == GCode::G04 || b.non_modal == GCode::G10 || b.m[97] || b.m[98] || b.m[99]) return true;
            if (fanuc_haas && b.non_modal == GCode::G30) return true;
            if (command.in(ModalGroup::Preview) != GCode::None) return true;  // G05, G08, G103, G187
            if (linuxcnc && (command.in(ModalGroup::PathMode) == GCode::G64 || b.m[66] || b.m[62] || b.m[63] ||
                             b.m[64] || b.m[65] || b.m[19] || (b.m[50] || b.m[51] || b.m[52] || b.m[53])))
                return true;
            if (b.arc) return true;  // LinuxCNC's turns; the arc refuses it elsewhere
            // The dwell at the bottom of a hole.
            return b.holes && cycle_in(b.cycle, {GCode::G74, GCode::G76, GCode::G82, GCode::G84, GCode::G86, GCode::G87,
                                                 GCode::G88, GCode::G89});
        case 'Q':
            if (b.holes && cycle_in(b.cycle, {GCode::G73, GCode::G83})) return true;
            if (fanuc_haas && b.holes && cycle_in(b.cycle, {GCode::G76, GCode::G87})) return true;  // the shift
            if (command.in(ModalGroup::Preview) == GCode::G05_1) return true;
            return linuxcnc && (command.in(ModalGroup::PathMode) == GCode::G64 || b.m[66] || b.m[19]);
        case 'R':
            return b.arc || b.holes || (linuxcnc && (b.non_modal == GCode::G10 || b.m[19]));
        default:
            return false;  // U, V and W are refused as axes; G and M are codes
    }
}

}  // namespace

char unread_letter(const Simulator& sim, const Command& command) {
    BlockUse b{};
    b.readers = sim.readers;
    b.non_modal = command.in(ModalGroup::NonModal);
    for (int i = 0; i < command.m_count; ++i)
        if (command.m[i] >= 0 && command.m[i] < 200) b.m[command.m[i]] = true;
    GCode motion = command.in(ModalGroup::Motion) != GCode::None ? command.in(ModalGroup::Motion) : sim.modal.motion;
    GCode cycle_code = command.in(ModalGroup::Cycle);
    b.cycle = command.in(ModalGroup::Motion) != GCode::None ? GCode::None
              : cycle_code == GCode::G80                    ? GCode::None
              : is_cycle(cycle_code)                        ? cycle_code
                                                            : sim.modal.cycle.code;
    bool moves = has_axis_words(command) && b.non_modal == GCode::None;
    b.holes = b.cycle != GCode::None && b.non_modal == GCode::None &&
              (is_cycle(cycle_code) || has_axis_words(command) || command.has('R'));
    b.arc = b.cycle == GCode::None && moves && (motion == GCode::G02 || motion == GCode::G03);
    for (int i = 0; i < 26; ++i) {
        char letter = static_cast<char>('A' + i);
        if (!command.has(letter) || letter == 'U' || letter == 'V' || letter == 'W') continue;
        if (!read_by_a_code(b, command, letter)) return letter;
    }
    return '\0';
}

}  // namespace ncabs::machine
