// A Fanuc-type control reading one part program: its modal state, the
// blocks it executes (following subprogram calls) and the motions they make,
// given out one by one under both sets of machine data.
//
// Axes followed: X, Y, Z (millimetres or inches) and A, B, C (degrees); a
// U, V or W word is not followed.
//
// Followed: G00 to G03 in G17, G18 and G19 (I, J, K always from the start
// point, or R); G04 with P, X or U; G10 L2 and L20; G17 to G21; G28 and G30
// with their intermediate point; G40 to G44, G49, G50, G61, G64, G67, G69,
// G94, G95 (no effect on the path); G52, G53, G54 to G59, G90, G91, G92;
// canned cycles G73, G74, G76, G81 to G89 with G80, G98, G99 and K or L
// repeats; M98 P (with L, or the repeat count in P's leading digits), M97
// P, M99, M02, M30. Not followed, reported with their line: macro
// statements, G65 and G66, G16, G68, G51, G31, any other G code, a cycle
// outside G17, calls nested deeper than kMaxCallDepth, and a run of more
// blocks than the limit (a loop of calls).
#pragma once

#include <cstdint>
#include <cstdio>

#include "check/block_words.h"
#include "check/causes.h"
#include "check/machine_data.h"
#include "check/motion.h"
#include "check/program_reader.h"

namespace ncabs::check {

inline constexpr int kMaxCallDepth = 10;
inline constexpr int kMaxIndexedPrograms = 1024;
inline constexpr int kMaxCachedLabels = 64;
inline constexpr long long kDefaultBlockLimit = 200000000;

// The start position ncabs was given at its prompts, in the program's own
// unit, for a program whose mode line is no G92 line.
struct StartPosition {
    bool given = false;
    double xyz[3] = {};
};

struct MachineState {
    Point position;  // machine coordinates
    Point g92;       // the shift G92 sets
    Point g52;       // the local offset G52 sets
    MachineData data;
};

struct CallFrame {
    std::uint64_t return_offset = 0;  // the line after the call
    long return_line = 0;
    std::uint64_t start_offset = 0;  // the first line of the called program
    long start_line = 0;
    long repeats_left = 0;
};

struct ProgramEntry {
    long number = 0;
    std::uint64_t offset = 0;  // of the line after the O line
    long line = 0;
};

struct LabelEntry {
    long label = 0;
    std::uint64_t offset = 0;  // of the labelled line
    long line = 0;
};

enum class RunState { Running, Ended, Stopped };

// One hole pattern under way: the holes of a cycle block with repeats.
struct HoleJob {
    long holes_left = 0;
    long holes_made = 0;
    bool incremental = false;
    double step[kDataSets][2] = {};    // X and Y of each repeat in G91
    double target[kDataSets][2] = {};  // X and Y of each hole in G90
    bool moves_xy[2] = {};             // whether X, Y were given
    double r_level[kDataSets] = {};
    double bottom[kDataSets] = {};
    long line = 0;
};

struct Simulator {
    const char* name = "";
    StartPosition start;
    long long block_limit = kDefaultBlockLimit;

    ProgramReader reader;
    ProgramLine line;
    Block block;

    // Modal state.
    int motion = 0;  // 0 to 3: G00 to G03
    int cycle = 0;   // 0, or the canned cycle in force
    bool incremental = false;
    int plane = 17;
    bool inch = false;
    bool return_to_r = false;  // G99
    int work = 0;              // G54 to G59 as 0 to 5
    bool have_cycle_r = false;
    bool have_cycle_z = false;
    WordNumber cycle_r;
    WordNumber cycle_z;
    double cycle_peck = 0.0;
    double cycle_dwell = 0.0;
    bool initial_level_set = false;
    double initial_level[kDataSets] = {};

    MachineState machine[kDataSets];
    Point origin[kDataSets];  // the program's zero, worked out once per block
    HoleJob holes;
    Motion queue[2];  // motions of a block beyond its first
    int queued = 0;
    Motion* out = nullptr;  // where the block's first motion goes
    bool out_filled = false;

    CallFrame frames[kMaxCallDepth];
    int depth = 0;
    bool index_built = false;
    bool index_full = false;
    int indexed = 0;
    ProgramEntry programs[kMaxIndexedPrograms];
    int cached_labels = 0;
    LabelEntry labels[kMaxCachedLabels];

    RunState state = RunState::Running;
    const char* reason = nullptr;  // why the simulation stopped
    long reason_line = 0;
    bool end_given = false;
    bool started = false;  // the mode line was met
    bool moved = false;    // a motion was given out
    bool any_block = false;
    long long blocks = 0;

    CauseLog causes;
    unsigned notes_seen = 0;  // ReadNote kinds met so far
    unsigned new_notes = 0;   // kinds met first since the caller last looked
    long note_line[5] = {};
};

// Starts simulating the program in file (read from its beginning). name is
// used in messages.
void start_simulation(Simulator& sim, std::FILE* file, const char* name, const StartPosition& start);

// Gives out the next motion. After the program's end it gives one End
// motion; after that, or when the simulation stopped, it returns false.
bool next_motion(Simulator& sim, Motion& motion);

// Executes the block now in sim.line and sim.block (block_execution.cpp).
void execute_block(Simulator& sim);

// The next hole of the hole pattern under way, and the End motion.
void next_hole(Simulator& sim, Motion& motion);
void end_motion(Simulator& sim, Motion& motion);

// Stops the simulation at the current line: a construct not followed, or a
// block no control reads.
void stop_simulation(Simulator& sim, const char* reason);

// Calls the program numbered number, repeats times (M98), or the block
// labelled with it in this file (M97).
void call_program(Simulator& sim, long number, long repeats);
void call_label(Simulator& sim, long label, long repeats);

// Returns from a subprogram (M99).
void return_from_program(Simulator& sim);

// Ends the program (M02, M30).
void end_program(Simulator& sim);

}  // namespace ncabs::check
