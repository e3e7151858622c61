// The controls a program is written for, and the rules where they read the
// same text differently. Each rule's source is cited in ncabs-check(1).
#pragma once

namespace ncabs::machine {

enum class Control : unsigned char { Fanuc, Haas, LinuxCnc, Grbl };

inline constexpr int kControls = 4;

// A set of controls, one bit each.
using ControlSet = unsigned;
inline constexpr ControlSet kFanuc = 1u << static_cast<int>(Control::Fanuc);
inline constexpr ControlSet kHaas = 1u << static_cast<int>(Control::Haas);
inline constexpr ControlSet kLinuxCnc = 1u << static_cast<int>(Control::LinuxCnc);
inline constexpr ControlSet kGrbl = 1u << static_cast<int>(Control::Grbl);
inline constexpr ControlSet kAllControls = kFanuc | kHaas | kLinuxCnc | kGrbl;

inline ControlSet control_bit(Control control) {
    return 1u << static_cast<int>(control);
}

// How a control reads G04 P.
enum class DwellP : unsigned char {
    MillisecondsWithoutPoint,  // P500 is 0.5 s, P0.5 is 0.5 s
    Seconds,                   // P500 is 500 s, P0.5 is 0.5 s
};

// What a control does with G53 while G91 is in force.
enum class MachineMoveInG91 : unsigned char {
    Refused,   // an alarm, or an error
    Absolute,  // G53 moves to the machine position its words give, whatever the distance mode
};

struct ControlRules {
    const char* option;  // as --control names it: "fanuc"
    const char* name;    // in messages: "Fanuc"
    // A dimension number without a point counts whole units (X10 is 10 mm)
    // rather than least increments (X10 is 0.010 mm, 0.0010 in).
    bool whole_units;
    bool repeat_k;     // K counts the holes of a canned cycle block
    bool repeat_l;     // L counts them
    bool zero_repeat;  // K0 or L0 drills nothing and keeps the cycle's data (else refused)
    // M98 P of more than four digits: the digits before the last four count
    // the calls (M98 P30010 calls O0010 three times).
    bool packed_call_count;
    bool label_calls;          // M97 P calls the block of this program with that N
    bool subprograms;          // M98 and M99
    bool canned_cycles;        // G73 to G89
    bool cycles_in_any_plane;  // in G18 and G19 the cycles drill along Y and X, the axis across the plane
    bool bottom_below_r;       // a hole's bottom above its R level is an error
    // The first block of a cycle code after another motion mode needs its
    // R and depth, and the Q of G73 and G83 or the P of G82, G86, G88 and
    // G89: no word is kept from an earlier cycle.
    bool new_cycle_needs_words;
    bool arc_turns;        // P on G02 and G03 counts the arc's turns
    bool saves_modes;      // M70 saves the modes, M71 forgets them, M72 restores them, M73 restores them at the return
    bool g80_ends_motion;  // after G80 no motion is in force: axis words need a motion code
    bool offset_adds_in_g91;  // G10 L2 in G91 adds its words to the offset, rather than setting it
    bool peck_ijk;            // G73 and G83 peck I first, J less each time, at least K (Haas)
    bool g52_in_g92_offset;   // G52 sets the offset G92 sets, which G92.1 and G92.2 cancel (LinuxCNC)
    // The return level of a canned cycle where neither G98 nor G99 was
    // given is the configuration's (LinuxCNC's startup code), not known.
    bool return_level_configured;
    DwellP dwell_p;
    MachineMoveInG91 g53_in_g91;
    // An arc by I, J, K whose end lies off its circle: the difference of
    // the radii at its start and end that the control accepts, in
    // millimetres (in inches under G20 where it is given in them, else 0);
    // beyond it, up to most times it while within share of the radius.
    double arc_slack_mm;
    double arc_slack_inches;
    double arc_slack_share;
    double arc_slack_most;
};

// How a program is written for a control: what an expansion written for it
// holds, so that the control reads it as the simulation does. Each rule's
// source is cited beside its row in control.cpp and in ncabs-expand(1).
enum class DwellWriting : unsigned char {
    PSeconds,        // G04 P2.5: seconds, with a point
    PMilliseconds,   // G04 P2500: milliseconds without a point, else G04 X2.5 in seconds
    PMillisecondsP,  // G04 P2500, else G04 P2.5 in seconds with a point
};

enum class ProgramNumber : unsigned char {
    Given,    // the program begins with an O number: one is written where the original has none
    Comment,  // an O number is no block the control reads: written as a comment, "(O1234)"
};

struct WritingRules {
    bool cycles;             // canned cycles are written as cycle blocks (else as the moves they make)
    bool semicolon_comment;  // ";" begins a comment to the line's end (else written as "( )")
    bool percent_lines;      // "%" lines are read (else left out)
    ProgramNumber program_number;
    DwellWriting dwell;
    bool length_by_h;            // G43 H takes the length from the tool table (else only G43.1 with the length)
    bool tool_change_by_sender;  // M6 is the sender's to act on: kept, though the control rejects it
    // A feed move before any F is an error, as the control words it: the
    // first one gets the feed in force (null: no such error).
    const char* no_feed_error;
    // The longest line the control reads, in characters: with its blanks
    // and comments, or (count_without_comments) without them; 0 for no
    // published limit.
    int longest_line;
    bool count_without_comments;
    // The words that make a comment a command to the control, when its text
    // begins with one of them (any case, after blanks), "py," on a line
    // that begins ";py,"; null-ended, or null for none.
    const char* const* command_comments;
};

const WritingRules& writing_rules(Control control);

// Whether the control accepts an arc whose radii at start and end differ
// by difference, the larger being radius (millimetres), in the unit given.
bool accepts_arc_radii(const ControlRules& rules, double difference, double radius, bool inches);

const ControlRules& control_rules(Control control);

// The control that --control names, from its option text. Returns false
// for any other text.
bool control_of_option(const char* text, Control& control);

}  // namespace ncabs::machine
