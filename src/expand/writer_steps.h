// The steps of writing a block that the writer's files share: where the
// original's tool stands, the plan of a block, the lines written and the
// edits of a block's words, incremental runs, canned cycles and flat moves.
// Each is defined in the file that does its job.
#pragma once

#include <cstddef>

#include "expand/block_writer.h"

namespace ncabs::expand {

// Two simulated positions are one when they lie closer than this, in the
// program's unit: the data sets differ by whole millimetres.
inline constexpr double kSame = 1e-6;

inline constexpr unsigned kLinearAxes = 1u << machine::AxisX | 1u << machine::AxisY | 1u << machine::AxisZ;

// --- Positions (block_plan.cpp) ----------------------------------------------

// Where the tool is on axis in program coordinates, under data set set.
double position_of(const machine::Simulator& sim, int set, int axis);

// Whether the axis stands at the same program position under both data sets.
bool known(const machine::Simulator& sim, int axis);

bool same(double a, double b);

// Refuses the block when the tool would stand, or one of the level_count
// levels would lie, beyond what can be written. Returns false when it
// refused.
bool within_written_range(Writer& w, const machine::Simulator& a, const double* levels, const char* level_letters,
                          int level_count);

// --- The plan of a block (block_plan.cpp) ------------------------------------

// The target of one axis word of the block: under both data sets, under
// the other start (b), and the increment the word gives.
// Set whole by add_target: a plan is made for every block, and its unused
// targets are never read.
struct Target {
    int axis;
    double at[machine::kDataSets];
    double other_start;
    bool has_other_start;
    double increment;
};

// What a block is to the writer, and the form it can be written in.
enum class BlockKind : unsigned char { Other, Move, ReferenceReturn, OffsetSetting, Cycle };
enum class Form : unsigned char { Absolute, Run, NeedsStart };

struct Plan {
    BlockKind kind = BlockKind::Other;
    Target targets[machine::kAxes + 2];
    int count = 0;
    Form form = Form::Absolute;
    char why[200];  // set with the form: left uninitialized, since each block makes a plan
};

// The kind, targets and form of the block the original has just executed.
void plan_block(const Writer& w, const machine::Simulator& a, const machine::Simulator* b, Plan& plan);

// --- Lines and edits (written_text.cpp) --------------------------------------

// The axes whose letters the block holds.
unsigned axes_named(const machine::Command& command);

// The decimals positions are written with: those of the unit, or more
// where the program's words have more.
int decimals_of(const Writer& w, const machine::Simulator& sim);

// Appends a line to the output, or refuses once --max-blocks is reached.
void write_line(Writer& w, const machine::Simulator& a, const char* text, std::size_t length);
void write_text(Writer& w, const machine::Simulator& a, const char* text);

// Writes the block's line with the edits in w.edits.
void write_edited(Writer& w, const machine::Simulator& a);

// A note of the report at the original's line, written once the
// expansion is proven.
void note(Writer& w, long line, const char* text);

// The modal group of a G word (G90, G90. and G90.0 alike).
machine::ModalGroup g_group_of(const machine::Word& word);

// The edits of the block as the original has it: N dropped in a
// subprogram, the program number, the calls and returns written out, the
// "/" as the setting asks.
void base_edits(Writer& w, const machine::Simulator& a);

// G91 written as G90.
void absolute_mode_edits(Writer& w, const machine::Simulator& a);

void replace_word(Writer& w, const machine::Simulator& a, char letter, double value);
void drop_word(Writer& w, const machine::Simulator& a, char letter);

// --- Incremental runs (incremental_runs.cpp) ---------------------------------

// Why an axis became unknown at the block, for the report.
const char* unknown_reason(const machine::Command& command);

void open_run(Writer& w, const machine::Simulator& a, const char* why);
void close_run(Writer& w, const machine::Simulator& a, bool write_g90);

// The block as the original has it, inside a run.
void write_as_original(Writer& w, const machine::Simulator& a, bool holes);

// Whether every axis the program uses has a known position again.
bool all_known(const Writer& w, const machine::Simulator& a);

// --- Canned cycles (cycle_blocks.cpp) ----------------------------------------

// The R and Z of a hole block written as the original has it.
void keep_cycle_words(Writer& w, const machine::Simulator& a);

// An M2 or M30 of a block whose holes take several lines, held for after them.
void hold_program_end(Writer& w, const machine::Simulator& a);

// A cycle block that is no run's: written as it stands, absolute, or flat.
void write_cycle_block(Writer& w, const machine::Simulator& a);

// A hole of a cycle block in G91, written out.
void write_expanded_hole(Writer& w, const machine::Simulator& a, const machine::Motion& hole);

// --- Flat moves (flat_moves.cpp) ---------------------------------------------

// Begins writing the holes of the cycle block as plain moves.
void start_flat_cycle(Writer& w, const machine::Simulator& a, bool in_run);

// The moves of one hole.
void write_flat_hole(Writer& w, const machine::Simulator& a, const machine::Motion& hole);

// A dwell as G04 P in seconds.
void flat_dwell_edits(Writer& w, const machine::Simulator& a);

// --- Another control (target_control.cpp) ----------------------------------

// The block's codes and repeat words as the output's control reads them:
// codes that change no path and it does not read left out, others refused
// by name, a repeat counted by its letter.
void edits_for_target(Writer& w, const machine::Simulator& a);

// Whether the G word is a code that changes no path and the output's
// control does not read: it is left out, with the words it reads.
bool target_leaves_out(const Writer& w, const machine::Word& word);

// A dwell written as the output's control reads its time.
void dwell_edits(Writer& w, const machine::Simulator& a);

// Refuses a cycle block the output's control cannot drill as the
// original's does. Returns false when it refused.
bool cycle_for_target(Writer& w, const machine::Simulator& a);

// Before a hole's levels are written: a control that keeps no word from
// an earlier cycle is given both at each cycle code.
void forget_cycle_levels(Writer& w, const machine::Simulator& a);

// The words a cycle code's first block must give that control: its return
// level, once, where the machine's configuration sets the default, and the
// peck or dwell the cycle keeps.
void cycle_words_for_target(Writer& w, const machine::Simulator& a);

// Whether the block is a feed move.
bool block_feeds(const machine::Simulator& a);

// Where the output's control stops at a feed move before any F: whether
// this feed move must carry the feed in force, which then counts as given.
// Refuses the expansion where none is in force.
bool owes_feed(Writer& w, const machine::Simulator& a, bool feed_move);

// Before the program's first block: a number where the output's control
// needs one and the original gives none.
void give_program_number(Writer& w, const machine::Simulator& a);

// The line as the output's control reads it: ";" comments in parentheses
// where ";" is none; refused where it is longer than the control reads.
// Returns false when it refused.
bool line_for_target(Writer& w, const machine::Simulator& a, const char*& text, std::size_t& length);

// --- Block delete (block_delete.cpp) -----------------------------------------

// Checks the block delete rules before a block is written. Returns false
// when the expansion was refused.
bool check_block_delete(Writer& w, const machine::Simulator& a);

// Without --block-delete, a "/" line of a parametric program (an
// assignment, a jump, words with expressions) is refused: what it sets
// for later blocks, the plain program cannot set by the switch. Returns
// false when the expansion was refused.
bool check_parametric_block_delete(Writer& w, const machine::Simulator& a);

// --- The program's frame (block_writer.cpp) ----------------------------------

// Writes the block's O word on a line of its own, and leaves it out of the block.
void write_program_number(Writer& w, const machine::Simulator& a);

}  // namespace ncabs::expand
