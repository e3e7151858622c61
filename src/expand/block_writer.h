// The writer of the expanded program. It reads the original as the
// simulation executes it (the Block, Call and motion events of the motion
// stream, and the simulator's state at each) and writes each executed block
// as the absolute program's text. It never changes how a block is read.
//
// The original is simulated from two starts when no start was given (b,
// else null), so that a position that depends on the start is told from
// one that depends on the machine data.
#pragma once

#include <cstdio>
#include <string>

#include "expand/expand_options.h"
#include "expand/expand_report.h"
#include "expand/line_text.h"
#include "machine/simulator.h"

namespace ncabs::expand {

// The first line of an expansion after its "%" and its number, by which it
// is known for what it is.
inline constexpr const char* kExpandedMark = "(EXPANDED BY NCABS-EXPAND)";
inline constexpr const char* kFlatMark = "(EXPANDED FLAT BY NCABS-EXPAND)";

struct WriterSetup {
    const ExpandOptions* options = nullptr;
    // The output's text, with CR LF line ends, appended to: the simulation
    // that proves it reads it, and the caller moves it on to the file.
    std::string* text = nullptr;
    std::FILE* report = nullptr;  // the refusals
};

// The run of blocks written in the original's incremental form.
struct IncrementalRun {
    bool open = false;
    long first_line = 0;  // of the original
    long last_line = 0;
    long blocks = 0;
    char why[200] = {};
};

// The control the output is written for, and what the writer has given
// it so far by its writing rules.
struct WrittenFor {
    machine::Control control = machine::Control::Fanuc;
    const machine::ControlRules* reads = nullptr;
    const machine::WritingRules* writes = nullptr;
    bool other = false;                  // another control than the original's: its codes and words are translated
    bool flat = false;                   // no canned cycles: --flat, or a control that has none
    bool feed_given = false;             // an F is written (a control that needs one before a feed move)
    bool return_level_given = false;     // a G98 or G99 is written (a control that configures the default)
    bool left_out_noted = false;         // a code that changes no path was left out
    bool tool_change_noted = false;      // M6 kept for a sender
    bool comment_noted = false;          // a ";" comment written in parentheses
    bool numbered = false;               // a program number is written
    bool command_comment_noted = false;  // a comment kept from running as a command
    long g52_line = 0;                   // the original's G52 and G92 lines, where the controls read them apart
    long g92_line = 0;
};

// The program's frame, by the control's rules for its "%" lines and its
// number.
struct ProgramFrame {
    bool tape = false;  // the program begins with "%"
    bool closing_percent = false;
    bool program_number_written = false;
    bool drop_program_number = false;  // the O word was written on a line of its own
    bool marked = false;               // kExpandedMark or kFlatMark is written
    long held_end = 0;                 // M2 or M30 of a block whose holes take several lines: written after them
};

// How the output holds the canned cycles, by the control's rules: as
// cycle blocks, or (flat) as the plain moves of their holes.
struct CycleWriting {
    // How the holes of the cycle block under way are written: as cycle
    // blocks, expanded or as written, or as plain moves, absolute or in a
    // run.
    enum class Form : unsigned char { None, Expanded, AsWritten, Flat, FlatIncremental } form = Form::None;
    bool flat_words_pending = false;  // the cycle block's other words still to go on a move
    bool motion_code_owed = false;    // plain moves of holes changed the output's G00 or G01
    long flat_holes = 0;              // holes written as plain moves
    struct KeptWord {
        bool known = false;  // the output has given the word since the program began
        double value = 0.0;  // in the program's unit
    };
    KeptWord out_r;  // the R and Z the output's control keeps
    KeptWord out_z;
};

struct Writer {
    WriterSetup setup;
    WrittenFor to;
    ProgramFrame frame;
    CycleWriting cycle;
    int status = 0;               // 0 while all goes well; 2 once the expansion is refused (message written)
    long long lines_written = 0;  // lines of the output
    long blocks_incremental = 0;  // blocks written in incremental runs
    long holes_as_blocks = 0;     // holes of K or L repeats written one block each
    long skipped_blocks = 0;      // "/" blocks left out (--block-delete on)
    long unslashed_blocks = 0;    // "/" blocks written without it (--block-delete off)
    long slashed_blocks = 0;      // "/" blocks kept
    long executed_blocks = 0;     // blocks of the original whose words took effect
    int decimals_seen = 0;        // most decimals of any dimension word read so far
    unsigned named_axes = 0;      // axes the program has named: X, Y and Z, and A, B, C once named
    // The unit of the first block run, and whether another has been
    // selected since: only then can a position lie between the decimals
    // written; in one unit it is off them only by the rounding of sums.
    bool units_seen = false;
    machine::Units first_units = machine::Units::Millimetres;
    bool units_changed = false;
    long furthest_main_line = 0;  // the furthest line of the main program whose block was edited
    bool start_written = false;
    bool start_seen = false;  // the original has taken its start
    // The parametric line that took the start by reading where the tool
    // stands, the unit and origins it took it in, and whether the output
    // has taken its start since: at a block that moves or reads where the
    // tool stands.
    long start_by_reading = 0;
    machine::Units start_units = machine::Units::Millimetres;
    machine::Point start_origin[machine::kDataSets];
    bool output_started = false;
    machine::Point origin_before[machine::kDataSets];  // the program's zero after the block before
    IncrementalRun run;
    // Why each axis became unknown, for the report.
    long unknown_line[machine::kAxes] = {};
    const char* unknown_why[machine::kAxes] = {};
    bool known_before[machine::kAxes] = {};
    // Where the tool was after the block before (both sets), for G28 and G30.
    machine::Point before[machine::kDataSets];
    machine::Point before_b;
    // The call words of each call under way, for the comment lines.
    char call_words[machine::kMaxCallDepth][96] = {};
    // The original's modes after the block before, which a "/" block must
    // leave as they are.
    machine::ModalState modes_before;
    // Block delete: axes a kept "/" block moved in G90, and its line.
    unsigned slash_moved = 0;
    long slash_line = 0;
    // The original's line each of the last lines written was written from,
    // by the output's line: what its control stops at is named at the
    // original's line. The output's simulation reads close behind.
    static constexpr int kLinesRemembered = 4096;
    long written_from[kLinesRemembered] = {};
    NoteBook notes;  // written once the expansion is proven
    // Scratch.
    BlockEdits edits;
    LineText line;
    LineText translated;  // a line as the output's control reads it
};

void begin_writer(Writer& w, const WriterSetup& setup);

// Writes what the event e of simulation a makes of the program; other is
// b's event of the same step, if any.
void write_event(Writer& w, const machine::Simulator& a, const machine::Simulator* b, const machine::Motion& e,
                 const machine::Motion* other);

// Ends the output after the program's End: a run still open is closed and
// the tape's closing "%" written.
void finish_writer(Writer& w, const machine::Simulator& a);

// The original's line the output's line was written from, where it is
// one of the last written; else 0.
long original_line_of(const Writer& w, long long output_line);

// Refuses the expansion at line with the message, unless already refused.
void refuse(Writer& w, const machine::Simulator& a, long line, const char* message);

}  // namespace ncabs::expand
