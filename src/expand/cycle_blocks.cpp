// Canned cycle blocks: their R and depth (Z in G17, Y in G18, X in G19) as
// the output's control must keep them, written absolute in G91, and their
// K or L repeats written out one block per hole.

#include <cstdio>

#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

namespace {

// The letters of a cycle in plane: its depth's, along the axis across the
// plane, and the two that place a hole.
struct CycleAxes {
    PlaneAxes axes;
    char depth;
    char place[2];
};

CycleAxes cycle_axes(Plane plane) {
    PlaneAxes axes = plane_axes(plane);
    return {axes, kAxisLetters[axes.across], {kAxisLetters[axes.first], kAxisLetters[axes.second]}};
}

void set_level(Writer& w, const Simulator& a, char letter, CycleWriting::KeptWord& kept, double needed, bool replace) {
    if (a.command.has(letter)) {
        if (replace) replace_word(w, a, letter, needed);
    } else if (!(kept.known && same(kept.value, needed))) {
        add_word(w.edits, letter, needed);
    }
    kept.known = true;
    kept.value = needed;
}

// The R and Z of a hole block written as the original has it: the
// output's control must keep the numbers the original's keeps, which
// earlier blocks written otherwise may have changed. A cycle that has had
// no R returns to the initial level in both, and gets none.
}  // namespace

void keep_cycle_words(Writer& w, const Simulator& a) {
    const CycleState& cycle = a.modal.cycle;
    double per_unit = increments_per_unit(a);
    if (cycle.have_r) set_level(w, a, 'R', w.cycle.out_r, number_value(cycle.r, per_unit), false);
    if (cycle.have_z)
        set_level(w, a, cycle_axes(a.modal.plane).depth, w.cycle.out_z, number_value(cycle.z, per_unit), false);
}

namespace {

// The same for a hole block whose levels are written absolute.
void absolute_cycle_words(Writer& w, const Simulator& a, double r, double z) {
    if (a.modal.cycle.have_r) set_level(w, a, 'R', w.cycle.out_r, r, true);
    set_level(w, a, cycle_axes(a.modal.plane).depth, w.cycle.out_z, z, true);
}

}  // namespace

// A block that drills and ends the program ends it after its last hole:
// written on lines of their own, the holes come before its M2 or M30,
// which is held back for the program's end.
void hold_program_end(Writer& w, const Simulator& a) {
    for (int i = 0; i < a.block.count; ++i) {
        const Word& word = a.block.words[i];
        long code = 0;
        if (word.letter == 'M' && whole_number(word.number, code) && (code == 2 || code == 30)) {
            w.edits.word[i].fate = WordFate::Drop;
            w.frame.held_end = code;
        }
    }
}

void write_cycle_block(Writer& w, const Simulator& a) {
    const Command& command = a.command;
    CycleAxes c = cycle_axes(a.modal.plane);
    if (w.to.flat) {
        start_flat_cycle(w, a, false);
        return;
    }
    if (w.to.other && !cycle_for_target(w, a)) return;
    // For another control each hole is a block of its own, with the words
    // that control needs.
    if (!incremental(a.modal) && !w.to.other) {
        // In G90 a repeat drills the same place again: kept as written.
        base_edits(w, a);
        keep_cycle_words(w, a);
        write_edited(w, a);
        w.cycle.form = CycleWriting::Form::AsWritten;
        return;
    }
    w.cycle.form = CycleWriting::Form::Expanded;
    const HoleJob& job = a.holes;
    if (job.holes_left == 0) {
        // K0 drills no hole but keeps the cycle's data: written with
        // absolute levels and no place, its K0 kept.
        double unit = unit_scale(a.modal);
        base_edits(w, a);
        absolute_mode_edits(w, a);
        drop_word(w, a, c.place[0]);
        drop_word(w, a, c.place[1]);
        forget_cycle_levels(w, a);
        absolute_cycle_words(w, a, (job.r_level[0] - a.origin[0].v[c.axes.across]) / unit,
                             (job.bottom[0] - a.origin[0].v[c.axes.across]) / unit);
        if (w.to.other) cycle_words_for_target(w, a);
        write_edited(w, a);
        return;
    }
    // The holes are written as they are made.
    if (job.holes_left > 1 && (command.has(c.place[0]) || command.has(c.place[1]))) {
        char text[96];
        char holes[32];
        std::snprintf(text, sizeof text, "its %s holes are written one block each", count_text(job.holes_left, holes));
        note(w, a.line.number, text);
    }
}

// A hole of a cycle block in G91 written out: the first with the block's
// words, absolute; each repeat after it as the place it steps to.
void write_expanded_hole(Writer& w, const Simulator& a, const Motion& hole) {
    const Command& command = a.command;
    CycleAxes c = cycle_axes(hole.plane);
    const int place_axes[2] = {c.axes.first, c.axes.second};
    double unit = hole.unit;
    double at[2];
    for (int i = 0; i < 2; ++i) at[i] = (hole.end[0].v[place_axes[i]] - hole.origin[0].v[place_axes[i]]) / unit;
    double r = (hole.r_level[0] - hole.origin[0].v[c.axes.across]) / unit;
    double z = (hole.bottom[0] - hole.origin[0].v[c.axes.across]) / unit;
    // A repeat steps the axes the block names; one that names neither
    // place drills the same place again, as a repeat in G90 does: its K or
    // L is kept.
    bool steps = command.has(c.place[0]) || command.has(c.place[1]);
    if (hole.repeat == 1) {
        base_edits(w, a);
        if (steps && a.holes.holes_left > 0) hold_program_end(w, a);
        absolute_mode_edits(w, a);
        replace_word(w, a, c.place[0], at[0]);
        replace_word(w, a, c.place[1], at[1]);
        if (steps) {
            drop_word(w, a, 'K');
            drop_word(w, a, 'L');
        }
        forget_cycle_levels(w, a);
        absolute_cycle_words(w, a, r, z);
        if (w.to.other) cycle_words_for_target(w, a);
        write_edited(w, a);
    } else if (steps) {
        // The next hole's place, in the absolute program: the axes the
        // block steps, and only those, since the others may be unknown.
        char text[128];
        std::size_t n = 0;
        for (int i = 0; i < 2; ++i) {
            if (!command.has(c.place[i])) continue;
            if (n > 0) text[n++] = ' ';
            text[n++] = c.place[i];
            n += format_value(text + n, at[i], decimals_of(w, a));
        }
        write_line(w, a, text, n);
        ++w.holes_as_blocks;
    }
}

}  // namespace ncabs::expand
