// --flat: the holes of canned cycles written as the straight moves they
// make, the cycle block's other words on the first of them, and dwells in
// seconds.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "expand/flat_holes.h"
#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

namespace {

// The cycle block's words that stay with its first move: all but the
// cycle, its return level, its place and levels, its pecks, its repeats and the
// distance mode (the moves say theirs).
void flat_block_edits(Writer& w, const Simulator& a) {
    base_edits(w, a);
    for (int i = 0; i < a.block.count; ++i) {
        const Word& word = a.block.words[i];
        bool distance = word.letter == 'G' && g_group_of(word) == ModalGroup::Distance;
        if (std::strchr("XYZRQPKLIJ", word.letter) != nullptr || distance) w.edits.word[i].fate = WordFate::Drop;
    }
}

// The cycle block's other words on a line of their own, when no move of
// its holes carries them. In a run that line says the distance mode the
// block selects, as a move would: later blocks of the run read it.
void write_flat_words(Writer& w, const Simulator& a, bool in_run) {
    flat_block_edits(w, a);
    if (in_run) set_prefix(w.edits, incremental(a.modal) ? "G91" : "G90", 3);
    if (a.holes.holes_left > 0) hold_program_end(w, a);
    write_edited(w, a);
    w.cycle.flat_words_pending = false;
}

struct FlatLine {
    Writer* w;
    const Simulator* a;
    bool in_run;                // written in the original's distance mode, each line saying it
    bool incremental;           // and that mode is G91: the lines are steps
    double last[kDataSets][3];  // where the output's tool is after the lines written
    bool moved;                 // a line with an axis word was written
};

// Returns false once the writer has stopped, so that the hole's moves stop.
bool write_flat_move(void* context, const HoleMove& move) {
    FlatLine& f = *static_cast<FlatLine*>(context);
    Writer& w = *f.w;
    const Simulator& a = *f.a;
    char text[200];
    std::size_t n = 0;
    if (move.kind == HoleMove::Kind::Dwell) {
        n = static_cast<std::size_t>(std::snprintf(text, sizeof text, "G04 P"));
        n += format_value(text + n, move.seconds, 0);
    } else {
        if (f.in_run)
            n += static_cast<std::size_t>(std::snprintf(text + n, sizeof text - n, f.incremental ? "G91 " : "G90 "));
        n += static_cast<std::size_t>(
            std::snprintf(text + n, sizeof text - n, move.kind == HoleMove::Kind::Rapid ? "G00" : "G01"));
        for (int i = 0; i < 3; ++i) {
            double step[kDataSets];
            for (int set = 0; set < kDataSets; ++set) step[set] = move.at[set][i] - f.last[set][i];
            if (std::fabs(step[0]) <= 1e-9 && std::fabs(step[1]) <= 1e-9) continue;
            // Absolute outside a run, a step inside one: either way the
            // same under both sets of machine data, as planned.
            double value = f.incremental ? step[0] : move.at[0][i];
            if (f.incremental ? !same(step[0], step[1]) : !same(move.at[0][i], move.at[1][i])) {
                refuse(w, a, a.line.number, "a hole whose moves depend on the machine data cannot be written flat");
                return false;
            }
            text[n++] = ' ';
            text[n++] = kAxisLetters[i];
            n += format_value(text + n, value, decimals_of(w, a));
            f.moved = true;
        }
        for (int set = 0; set < kDataSets; ++set)
            for (int i = 0; i < 3; ++i) f.last[set][i] = move.at[set][i];
        w.cycle.motion_code_owed = true;
        if (w.to.other && !w.cycle.flat_words_pending && owes_feed(w, a, move.kind != HoleMove::Kind::Rapid)) {
            text[n++] = ' ';
            text[n++] = 'F';
            n += format_value(text + n, a.modal.feed, 3);
        }
    }
    if (w.cycle.flat_words_pending && move.kind != HoleMove::Kind::Dwell) {
        // The first move carries the cycle block's other words (F, M...).
        flat_block_edits(w, a);
        hold_program_end(w, a);
        set_prefix(w.edits, text, n);
        bool owed = w.cycle.motion_code_owed;
        w.cycle.motion_code_owed = false;
        edit_line(a.line, a.block, w.edits, w.line);
        write_line(w, a, w.line.text, w.line.length);
        w.cycle.motion_code_owed = owed;
        w.cycle.flat_words_pending = false;
        return w.status == 0;
    }
    write_line(w, a, text, n);
    return w.status == 0;
}

}  // namespace

// The holes of the cycle block are written as plain moves as they are
// made; a cycle that needs the spindle cannot be.
void start_flat_cycle(Writer& w, const Simulator& a, bool in_run) {
    GCode cycle = a.modal.cycle.code;
    if (!is_flat_cycle(cycle)) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "G%d needs the spindle (tapping, a spindle stop or an oriented shift) and cannot be written "
                      "as plain moves; --flat writes G73, G81, G82, G83, G85 and G89",
                      g_number(cycle));
        refuse(w, a, a.line.number, message);
        return;
    }
    // The program's number stays on a line before the moves: an O word
    // after the first block ends the program.
    if (!in_run && a.command.has('O') && a.block_depth == 0 && !w.frame.drop_program_number) write_program_number(w, a);
    w.cycle.form = in_run ? CycleWriting::Form::FlatIncremental : CycleWriting::Form::Flat;
    w.cycle.flat_words_pending = true;
    long holes = a.holes.holes_left;
    if (holes == 0) {
        // K0 drills nothing: its other words as a block of their own.
        write_flat_words(w, a, in_run);
        return;
    }
    char text[96];
    char count[32];
    std::snprintf(text, sizeof text, "its %s hole%s written as plain moves", count_text(holes, count),
                  holes == 1 ? " is" : "s are");
    note(w, a.line.number, text);
}

void write_flat_hole(Writer& w, const Simulator& a, const Motion& hole) {
    bool in_run = w.cycle.form == CycleWriting::Form::FlatIncremental;
    FlatLine f{&w, &a, in_run, in_run && incremental(a.modal), {}, false};
    double from[kDataSets][3];
    for (int set = 0; set < kDataSets; ++set)
        for (int i = 0; i < 3; ++i)
            f.last[set][i] = from[set][i] = (w.before[set].v[i] - hole.origin[set].v[i]) / hole.unit;
    hole_moves(hole, from, write_flat_move, &f);
    // Found by fuzz_expand: a hole that moves nothing writes no move, and
    // where the original takes the start from --start at it, the flat
    // program would take it at a later block, in the unit and work offsets
    // in force there.
    if (!f.moved && w.status == 0 && a.start_applied && a.start_line == a.line.number) {
        refuse(w, a, a.line.number,
               "this hole makes no move, and the start from --start is taken at it: written flat, the start would be "
               "taken at a later block, in the unit and work offsets in force there; it cannot be written flat");
        return;
    }
    if (w.cycle.flat_words_pending) write_flat_words(w, a, in_run);
    ++w.cycle.flat_holes;
}

// A dwell in a flat program: G04 P with the time in seconds and a point,
// as grbl and LinuxCNC read it (a Fanuc control reads P in milliseconds).
void flat_dwell_edits(Writer& w, const Simulator& a) {
    const Command& command = a.command;
    char letter = command.has('P') ? 'P' : command.has('X') ? 'X' : command.has('U') ? 'U' : 0;
    if (letter == 0) return;
    // As the control the program is written for reads it.
    double seconds = seconds_of(a, command.of(letter), letter == 'P');
    for (int i = 0; i < a.block.count; ++i) {
        if (a.block.words[i].letter != letter) continue;
        w.edits.word[i] = {WordFate::Replace, 'P', seconds, false};
        break;
    }
    // As few decimals as the time needs, but always its point.
    int decimals = 0;
    while (decimals < 3 &&
           std::fabs(seconds * std::pow(10.0, decimals) - std::nearbyint(seconds * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    w.edits.decimals = decimals;
}

}  // namespace ncabs::expand
