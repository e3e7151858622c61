// NOTE: this simulation shares no code with ncabs's conversion (src/text,
// src/words, src/conversion), so that it stays an independent judge of it;
// its reader and number reading are its own by design.
//
// A Fanuc-type control reading one part program: its modal state, the
// blocks it executes (following subprogram calls) and the motions they
// make, given out one by one under both sets of machine data as the
// motion stream of motion.h.
//
// Axes followed: X, Y, Z (millimetres or inches) and A, B, C (degrees); a
// U, V or W word is not followed.
//
// Followed: G00 to G03 in G17, G18 and G19 (I, J, K always from the start
// point, or R); G04 with P, X or U; G10 L2 and L20; G17 to G21; G28 and G30
// with their intermediate point; G15, G40, G43, G44, G49, G50, G61, G64,
// G67, G69, G91.1, G94, G95 (no effect on the path); G52, G53, G54 to G59,
// G90, G91, G92; canned cycles G73, G74, G76, G81 to G89 with G80, G98, G99
// and K or L repeats; M98 P (with L, or the repeat count in P's leading
// digits), M97 P, M99, M02, M30. Parametric lines (macro statements,
// O-words, G65) are read by the language the setup hands in
// (machine_view.h), and refused without one. Not followed, reported with
// their line: G66, G16, G68, G51, G31 and any other G code, a cycle outside
// G17, calls nested deeper than kMaxCallDepth, and a run of more blocks and
// motions than the step limit.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/block_command.h"
#include "machine/block_words.h"
#include "machine/control.h"
#include "machine/machine_data.h"
#include "machine/machine_view.h"
#include "machine/modal_state.h"
#include "machine/motion.h"
#include "machine/program_reader.h"

namespace ncabs::machine {

inline constexpr int kMaxCallDepth = 10;
inline constexpr int kMaxIndexedPrograms = 1024;
inline constexpr int kMaxCachedLabels = 64;
// Blocks read and holes made before a run stops (a block makes at most two
// other motions): kStepsPerByte for each byte of the program, and
// kMinimumSteps more. A real program runs a few blocks per line it holds
// (a line is some 30 bytes), calls and repeats included; a loop of calls or
// a huge repeat count in a tiny program reaches the limit within seconds,
// and no program runs longer than its size allows.
inline constexpr long long kMinimumSteps = 20000000;
inline constexpr long long kStepsPerByte = 64;
inline constexpr long long kDefaultStepLimit = kMinimumSteps;

// The step limit for a program of the given size in bytes.
inline long long step_limit_for(long long bytes) {
    constexpr long long kLargest = (1LL << 62) / kStepsPerByte;
    return kMinimumSteps + kStepsPerByte * (bytes < 0 ? 0 : bytes > kLargest ? kLargest : bytes);
}

// Where the tool stands when the program begins. Its numbers are in the
// unit and the work coordinates in force at the first block that moves the
// tool or reads where it stands: the start typed at ncabs's prompts, or
// given to ncabs-expand.
struct StartPosition {
    bool given = false;
    double xyz[3] = {};
};

struct SimulationSetup {
    const char* name = "";  // the file, for messages
    StartPosition start;    // without it the program runs from wherever the machine stands
    // Without a start, for a program whose mode line is no G92 line (where
    // ncabs asked for the start): stop at the first incremental word of an
    // axis whose place only the start gives (true), or run on (false).
    bool require_start = true;
    bool block_delete = false;  // the block delete switch: "/" blocks are skipped when on
    // The control the program is written for, and whether --control named
    // it: unnamed, its rules are Fanuc's and any control's codes are read.
    Control control = Control::Fanuc;
    bool control_named = false;
    long long step_limit = kDefaultStepLimit;
    // Give out a Block event for every line read and a Call event for every
    // call made, for a writer that reads the executed blocks.
    bool give_blocks = false;
    // The language of the program's parametric lines (macro/language.h);
    // without one they are refused.
    LineLanguage language;
};

struct MachineState {
    Point position;   // machine coordinates
    Point g92;        // the shift G92 sets
    Point g92_saved;  // and its value kept in the parameters (LinuxCNC #5211 on), which G92.3 sets again
    Point g52;        // the local offset G52 sets
    MachineData data;
};

struct CallFrame {
    std::uint64_t return_offset = 0;  // the line after the call
    long return_line = 0;
    std::uint64_t start_offset = 0;  // the first line of the called program
    long start_line = 0;
    long call_line = 0;  // the line of the call
    long repeats = 0;    // the calls it makes in all
    long repeats_left = 0;
    long long start_steps = 0;  // the steps run when its first pass began
    int tag = kPlainCallTag;    // what the language that made the call knows it by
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

// The O numbers and N labels of the file, found when a call first needs them.
struct ProgramIndex {
    bool built = false;
    bool full = false;
    int count = 0;
    ProgramEntry programs[kMaxIndexedPrograms];
    int cached_labels = 0;
    LabelEntry labels[kMaxCachedLabels];
};

enum class RunState { Running, Ended, Stopped, Finished };

// What ended a program that ran to its end.
enum class ProgramEnd : unsigned char {
    None,
    FileEnd,        // the file ended
    EndCode,        // M02 or M30
    ProgramNumber,  // another program's number
    Percent,        // the tape's closing "%"
};

// What became of the block last read.
enum class BlockFate : unsigned char {
    Executed,  // its words took effect
    Blank,     // it holds no word: a comment, or nothing
    Percent,   // a "%" line
    Skipped,   // a "/" block, with the block delete switch on
    Refused,   // the run stopped at it
};

// One hole pattern under way: the holes of a cycle block with repeats.
struct HoleJob {
    long holes_left = 0;
    long holes_made = 0;
    bool incremental = false;
    Plane plane = Plane::XY;           // its drilling axis is the one across the plane
    double step[kDataSets][2] = {};    // along the plane's two axes, of each repeat in G91
    double target[kDataSets][2] = {};  // the hole on them in G90
    double r_level[kDataSets] = {};
    double bottom[kDataSets] = {};
    long line = 0;
};

// The modes LinuxCNC's M70 or M73 saved at one call level: its units,
// plane, distance mode, return level, work coordinates and whether the G92
// offsets apply (restore_settings
// of rs274ngc also restores F and S, which no path depends on, and never
// the motion mode).
struct SavedModes {
    bool valid = false;              // M70 or M73 saved them, and no M71 forgot them
    bool restore_on_return = false;  // M73: the return from this level restores them
    ModalState modal;
    long long unkept_mode_changes = 0;  // the simulation's count when they were saved
};

// A machine builder's M code met (Fanuc, Haas): taken as changing
// nothing, and named in the report.
struct AssumedMCode {
    long code = 0;
    long line = 0;  // where it was first met
    long long count = 0;
};

inline constexpr int kAssumedMCodes = 16;

// Events of the block under way beyond the first, which goes straight to
// the caller: at most one cause of each kind, a few motions and a stop.
inline constexpr int kQueuedEvents = kCauseKinds + 8;

struct Simulator {
    SimulationSetup setup;
    const ControlRules* rules = nullptr;  // of setup.control
    ControlSet readers = kAllControls;    // the controls whose codes are read

    ProgramReader reader;
    ProgramLine line;
    ProgramLine scan;  // for looking through the file for a called program, so that line stays whole
    Block block;
    Command command;  // the block's words by group, once it is executed
    BlockFate fate = BlockFate::Blank;
    int block_depth = 0;           // the call depth at which the block was read
    bool parametric_line = false;  // the language read the line: a statement, or words with expressions
    // The call the line makes as written, for the reports; "" for none.
    char call_text[kStopDetailLength] = {};
    // The language took in where the tool stood: the run's state lies in
    // its values too.
    bool state_in_language = false;

    ModalState modal;
    MachineState machine[kDataSets];
    Point origin[kDataSets];  // the program's zero, kept current with the offsets
    HoleJob holes;

    Motion* out = nullptr;  // where the next event goes first
    bool out_filled = false;
    Motion queue[kQueuedEvents];
    int queue_head = 0;
    int queued = 0;

    CallFrame frames[kMaxCallDepth];
    int depth = 0;
    SavedModes saved_modes[kMaxCallDepth + 1];  // by call level
    AssumedMCode assumed_m[kAssumedMCodes];
    int assumed_m_count = 0;
    bool assumed_m_more = false;  // more builder's codes than the table holds
    // M72 or the return from where M73 saved them set the modes in the block
    // under way: the modes it set, and whether before the block's own words
    // (M72) or after them (a return).
    bool modes_restored = false;
    bool restored_before_words = false;
    // Blocks that set a mode LinuxCNC's restore sets again but the
    // simulation does not keep (G43, the spindle, the coolant...).
    long long unkept_mode_changes = 0;
    bool g92_parameters_set = false;  // a G92, G52 (LinuxCNC) or G92.1 set the G92 offset's parameters
    ModalState restored;
    ProgramIndex index;

    RunState state = RunState::Running;
    ProgramEnd ended_by = ProgramEnd::None;
    long end_line = 0;  // the line that ended it
    StopReason reason = StopReason::None;
    long reason_line = 0;
    char reason_detail[kStopDetailLength] = {};
    bool start_given = false;  // the Start event was given out
    bool block_given = false;  // the Block event of the block under way was given out
    // The start, taken at the first block that moves the tool or reads
    // where it stands.
    bool start_taken = false;
    long start_line = 0;         // that block's line
    bool start_applied = false;  // a start was given, and that block is no G92 that names X, Y and Z
    unsigned from_start = 0;     // without a start: the axes (X, Y, Z bits) whose place only the start gives
    long mode_line = 0;          // the first block with G90, G91 or G92, where ncabs takes its start
    bool mode_line_g92 = false;  // and it holds G92
    bool ncabs_started = false;  // a line ncabs takes for its mode line was met
    bool moved = false;          // a motion was given out
    bool any_block = false;
    bool saw_block_delete = false;  // a "/" block was read
    // Dimension words with digits and no decimal point, and the first line
    // that holds one: the controls read them in different units.
    long long words_without_point = 0;
    long first_without_point = 0;
    long furthest_line = 0;     // the furthest line executed: those before it are counted
    unsigned block_causes = 0;  // cause kinds noted in the block under way
    long long steps = 0;        // blocks read and holes made
};

// Starts simulating the program in file (read from its beginning).
void start_simulation(Simulator& sim, std::FILE* file, const SimulationSetup& setup);

// Starts simulating a program read as it is being written, from the bytes
// that pull gives: one that calls no subprogram, since it cannot be read
// back.
void start_simulation_of_source(Simulator& sim, std::size_t (*pull)(void*, unsigned char*, std::size_t), void* context,
                                const SimulationSetup& setup);

// Gives out the next event of the motion stream: a Start event first, then
// motions and causes in the order the program makes them, and last an End
// motion, or a Stop event when the run stopped. Returns false after that.
bool next_motion(Simulator& sim, Motion& motion);

// Where no control was named and the program holds dimension words without
// a decimal point: the note that says how many, how they were read and
// where the first stands, written into out ("" where there is none).
void without_point_note(const Simulator& sim, char* out, std::size_t capacity);

// Writes a note for each machine builder's M code the run met, at the
// line that first held it: "p.nc:12: note: M50 (3 times): taken as
// changing no position; a machine's own M code can call a macro".
// The notes, each ending in a line end, written into out ("" for none).
inline constexpr std::size_t kAssumedNotesLength = kAssumedMCodes * 160 + 160;
void assumed_m_code_notes(const Simulator& sim, char* out, std::size_t capacity);

// Whether two simulations of one program from different starts stand in
// the same state after the block each has just executed: the same
// positions in the program's coordinates, shifts, offsets and cycle levels
// under both sets of machine data, the machine itself standing elsewhere
// only by what a G92 took in. From there on every position the program
// names is the same whatever the start was; what reads the machine's own
// position (G53, a reference return, G92.1) reads it under both sets of
// machine data too, whose starts differ, and is found there.
bool same_state(const Simulator& a, const Simulator& b);

// The simulation as a motion source for the comparison.
MotionSource motion_source(Simulator& sim);

// Executes the block now in sim.line and sim.block (block_execution.cpp).
void execute_block(Simulator& sim);

// The seconds of a dwell word as the control reads it: P counts
// milliseconds unless it has a point on Fanuc and Haas, seconds on
// LinuxCNC and grbl; X and U count seconds, or thousandths of one without
// a point.
double seconds_of(const Simulator& sim, const WordNumber& number, bool is_p);

// What a length without a point counts of the unit in force: 1000 or
// 10000 increments (Fanuc, Haas), or whole units (LinuxCNC, grbl). Degrees
// count 1000 where lengths count increments.
double increments_per_unit(const Simulator& sim);

// The value of a dimension word as the control reads it, in the unit in
// force (degrees for A, B and C).
double dimension_value(const Simulator& sim, char letter, const WordNumber& number);

// Whether the block holds the cycle's holes: a cycle is in force, and the
// block names one, an axis or R.
bool holes_block(const Simulator& sim, const Command& command);

// Whether the letter is a dimension word in the block the simulation has
// just executed, a length or an angle a number without a point counts
// increments of: X Y Z A B C, I J K of an arc, R of an arc or a hole, Q
// and I J of a hole; not K of a hole (a count), Q of a mode (G05.1 Q1), nor
// the time of a dwell.
bool is_dimension_word(const Simulator& sim, const Command& command, char letter);

// --- For the steps of a block -----------------------------------------------

// The event the block gives out next: the caller's, or the queue.
Motion& new_event(Simulator& sim);

// A motion of the block: its frame filled in (kind, line, unit, the
// position now and the origin), the rest cleared.
Motion& new_motion(Simulator& sim, MotionKind kind);

// Gives out the Start event, once: where the tool stands as the start is
// taken, before any motion.
void give_start(Simulator& sim);

// Gives out the Block event of the block under way, once, for a writer
// that asks for blocks: after its modes and the start are taken, before
// its motions.
void give_block(Simulator& sim);

// Notes a cause at the current line, once per block.
void note_cause(Simulator& sim, Cause cause);

// Stops the simulation at the current line, with the detail that the
// reason names (a code, a column, a program number), if any.
void stop_simulation(Simulator& sim, StopReason reason, const char* detail = nullptr);

// The same at another line of the program (a call's).
void stop_simulation_at(Simulator& sim, StopReason reason, long line, const char* detail);

// Whether steps more blocks and holes would pass the run limit: a call's
// passes or a block's holes, estimated before they run, so that a program
// that would run for hours stops at once. Stops the run at line when they
// would, saying what would run them.
bool would_pass_step_limit(Simulator& sim, long long steps, long line, const char* what);

// Takes the start where a parametric line reads where the tool stands
// before any block moved it.
void take_start_here(Simulator& sim);

// Works the program's zero out again after a change of offsets.
void update_origin(Simulator& sim);

// Enters the program that starts at offset and line, repeats times: the
// frame of a call (M98, M97, G65, an O-word call).
void enter_program(Simulator& sim, std::uint64_t offset, long line, long repeats);

// Counts a step: a block read, a hole made, a line looked through. Stops
// the run and returns true when the steps pass the run limit.
bool over_step_limit(Simulator& sim);

// Calls the program numbered number, repeats times (M98), or the block
// labelled with it in this file (M97).
void call_program(Simulator& sim, long number, long repeats);
void call_label(Simulator& sim, long label, long repeats);

// Returns from a subprogram (M99).
void return_from_program(Simulator& sim);

// M99 P: returns from the subprogram to the block labelled N label of the
// calling program (in the main program: goes there).
void return_to_label(Simulator& sim, long label);

// LinuxCNC's G92.1 cancels the G92 offsets and zeroes their parameters,
// G92.2 cancels them and keeps the parameters, G92.3 sets them again from
// the parameters (G-code reference, G92.1 to G92.3); grbl's G92.1 cancels
// them.
// Returns false, the run stopped, where G92.3 would read parameters an
// earlier run left.
bool set_g92_offsets(Simulator& sim, GCode code);

// Sets the modes saved at a call level (LinuxCNC's M72, and the return from
// a level where M73 saved them). Returns false, the run stopped, where a
// mode the simulation does not keep changed since they were saved.
bool restore_modes(Simulator& sim, const SavedModes& saved);

// Ends the program (M02, M30, the next O number, the closing %, the end
// of the file).
void end_program(Simulator& sim, ProgramEnd by);

// The next hole of the hole pattern under way (canned_cycles.cpp).
void next_hole(Simulator& sim);

}  // namespace ncabs::machine
