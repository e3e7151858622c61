// Block delete without --block-delete: a "/" block kept only where it
// means the same to the original and the expansion under either setting.

#include <cstdio>

#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

namespace {

// Whether a flat program keeps what the "/" block does to the blocks after
// it under either setting. It holds no canned cycle: a block that ends one
// (G00 after G81), or sets the level the holes return to, changes what the
// holes after it make, which the flat moves cannot say both ways; nor can a
// block that would carry the G00 or G01 owed after holes written as moves.
bool flat_keeps(const Writer& w, const Simulator& a) {
    const ModalState& before = w.modes_before;
    if (before.cycle.code != GCode::None || a.modal.cycle.code != GCode::None) return false;
    if (a.command.in(ModalGroup::ReturnLevel) != GCode::None) return false;
    return !w.cycle.motion_code_owed;
}

// Whether a "/" block means the same to the original and the expansion
// under either setting: it moves nothing, or moves in G90, and changes no
// mode, coordinates or program flow that later blocks read.
bool slash_block_is_neutral(const Writer& w, const Simulator& a) {
    const Command& command = a.command;
    const ModalState& before = w.modes_before;
    if (a.modal.distance != before.distance || a.modal.units != before.units || a.modal.work != before.work ||
        command.in(ModalGroup::Cycle) != GCode::None)
        return false;
    GCode non_modal = command.in(ModalGroup::NonModal);
    if (non_modal != GCode::None && non_modal != GCode::G04) return false;
    // An O number after the first block ends the program.
    if (command.has('O')) return false;
    for (int i = 0; i < command.m_count; ++i) {
        long m = command.m[i];
        if (m == 98 || m == 97 || m == 99 || m == 2 || m == 30) return false;
    }
    if (a.modal.cycle.code != GCode::None && (has_axis_words(command) || command.has('R'))) return false;
    if (w.to.flat && !flat_keeps(w, a)) return false;
    return !(incremental(a.modal) && non_modal == GCode::None && has_axis_words(command));
}

}  // namespace

bool check_parametric_block_delete(Writer& w, const Simulator& a) {
    if (!a.parametric_line || (a.block.notes & NoteBlockDelete) == 0 || w.setup.options->block_delete_given)
        return true;
    refuse(w, a, a.line.number,
           "this block-delete block of a parametric program sets what follows by the block delete switch, which the "
           "plain program cannot; give --block-delete on or off");
    return false;
}

// Checks the block delete rules before a block is written. Returns false
// when the expansion was refused.
bool check_block_delete(Writer& w, const Simulator& a) {
    const ExpandOptions& options = *w.setup.options;
    bool slash = (a.block.notes & NoteBlockDelete) != 0;
    const Command& command = a.command;
    unsigned axes = axes_named(command);
    if (options.block_delete_given) {
        if (slash) ++w.unslashed_blocks;
        return true;
    }
    if (slash && a.start_applied && a.start_line == a.line.number) {
        refuse(w, a, a.line.number,
               "this block-delete block takes the start from --start, which with the switch on a later block takes, "
               "in the unit and work offsets in force there; give --block-delete on or off");
        return false;
    }
    if (slash) {
        // The first block also decides where a later "%" or O number ends
        // the program: it is never without effect.
        if (!slash_block_is_neutral(w, a) || w.executed_blocks == 0) {
            refuse(w, a, a.line.number,
                   "this block-delete block makes what follows depend on the block delete switch, and no one "
                   "absolute program moves as the original under both settings; give --block-delete on or off");
            return false;
        }
        ++w.slashed_blocks;
        if (command.in(ModalGroup::NonModal) == GCode::None) {
            w.slash_moved |= axes;
            w.slash_line = a.line.number;
        }
        return true;
    }
    GCode non_modal = command.in(ModalGroup::NonModal);
    bool moves_incrementally =
        incremental(a.modal) && (non_modal == GCode::None || non_modal == GCode::G28 || non_modal == GCode::G30);
    if (moves_incrementally && (axes & w.slash_moved) != 0) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "this block moves in G91 from where the block-delete block at line %ld leaves the tool, which "
                      "depends on the block delete switch; give --block-delete on or off",
                      w.slash_line);
        refuse(w, a, a.line.number, message);
        return false;
    }
    // An absolute word or a G92 makes the axis the same under both settings.
    if (non_modal == GCode::G92 || (!incremental(a.modal) && non_modal == GCode::None)) w.slash_moved &= ~axes;
    return true;
}

}  // namespace ncabs::expand
