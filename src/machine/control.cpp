#include "machine/control.h"

#include <cstring>

namespace ncabs::machine {

namespace {

// NOTE: each row follows the control's own documentation, cited in
// ncabs-check(1); where none was found for Fanuc or Haas, the row keeps the
// reading the simulation had before it knew controls apart.
constexpr ControlRules kRules[kControls] = {
    // Fanuc 0i/30i: least input increments; K (or L, as on the 15i) counts
    // holes; M98 P packs the count (0i-MA operator's manual, 12.3); G04 P in
    // milliseconds; G53 in G91 refused; the arc radius tolerance of
    // parameter 3410, in the input unit, which the machine builder sets:
    // 0.020 mm (0.0020 in) taken here.
    {.option = "fanuc",
     .name = "Fanuc",
     .whole_units = false,
     .repeat_k = true,
     .repeat_l = true,
     .zero_repeat = true,
     .packed_call_count = true,
     .label_calls = true,
     .subprograms = true,
     .canned_cycles = true,
     .cycles_in_any_plane = false,
     .bottom_below_r = false,
     .new_cycle_needs_words = false,
     .arc_turns = false,
     .saves_modes = false,
     .g80_ends_motion = false,
     .offset_adds_in_g91 = true,
     .peck_ijk = false,
     .g52_in_g92_offset = false,
     .return_level_configured = false,
     .dwell_p = DwellP::MillisecondsWithoutPoint,
     .g53_in_g91 = MachineMoveInG91::Refused,
     .arc_slack_mm = 0.020,
     .arc_slack_inches = 0.0020,
     .arc_slack_share = 0.0,
     .arc_slack_most = 1.0},
    // Haas: least input increments (Setting 162 off); L counts holes; G73
    // and G83 peck Q each time, or I first, J less each time and at least K
    // (mill operator's manual, G83); M98 P is the program number; M97
    // calls a block by its N; G04 P in milliseconds without a point; G53
    // always in machine coordinates; no published arc tolerance found:
    // Fanuc's taken.
    {.option = "haas",
     .name = "Haas",
     .whole_units = false,
     .repeat_k = false,
     .repeat_l = true,
     .zero_repeat = true,
     .packed_call_count = false,
     .label_calls = true,
     .subprograms = true,
     .canned_cycles = true,
     .cycles_in_any_plane = false,
     .bottom_below_r = false,
     .new_cycle_needs_words = false,
     .arc_turns = false,
     .saves_modes = false,
     .g80_ends_motion = false,
     .offset_adds_in_g91 = true,
     .peck_ijk = true,
     .g52_in_g92_offset = false,
     .return_level_configured = false,
     .dwell_p = DwellP::MillisecondsWithoutPoint,
     .g53_in_g91 = MachineMoveInG91::Absolute,
     .arc_slack_mm = 0.020,
     .arc_slack_inches = 0.0020,
     .arc_slack_share = 0.0,
     .arc_slack_most = 1.0},
    // LinuxCNC: whole units; L counts holes, "Cannot do zero repeats of
    // cycle", K refused; M98 P is the program number; P on G2 and G3 the
    // number of turns, a whole number of 1 or more (interp_check.cc:
    // "P value should be 1 or greater with G2 or G3"); M70 to M73 save and
    // restore the modes (interp_convert.cc, convert_m and restore_settings);
    // G10 L2 sets the offset whatever G91 (convert_setup); G52 sets the
    // offset G92 sets (convert_axis_offsets: "pars[G92_APPLIED] = 1"),
    // which G92.1 and G92.2 cancel; after G80 axis
    // words need a motion code ("Cannot use axis values
    // without a g code that uses them"); without G98 or G99 the return
    // level is the startup code's (rs274 alone returns to R);
    // G04 P in seconds; in G18 and G19 the cycles drill along Y and X
    // (interp_cycles.cc, convert_cycle_zx and convert_cycle_yz), and a
    // hole's bottom above its R level is an error ("R less than Z in cycle"),
    // and so is a cycle's first block after another motion mode without its
    // R, its depth, or the Q or P of its code ("R clearance plane unspecified
    // in cycle", "Z value unspecified in XY plane canned cycle", "Q word
    // missing with G83", "Dwell time P word missing with G82");
    // "Cannot use g53 incremental"; rs274ngc's radius check: the radii may
    // differ by CENTER_ARC_RADIUS_TOLERANCE (in the program's unit), or by
    // up to 100 times it within 0.1 % of the radius.
    {.option = "linuxcnc",
     .name = "LinuxCNC",
     .whole_units = true,
     .repeat_k = false,
     .repeat_l = true,
     .zero_repeat = false,
     .packed_call_count = false,
     .label_calls = false,
     .subprograms = true,
     .canned_cycles = true,
     .cycles_in_any_plane = true,
     .bottom_below_r = true,
     .new_cycle_needs_words = true,
     .arc_turns = true,
     .saves_modes = true,
     .g80_ends_motion = true,
     .offset_adds_in_g91 = false,
     .peck_ijk = false,
     .g52_in_g92_offset = true,
     .return_level_configured = true,
     .dwell_p = DwellP::Seconds,
     .g53_in_g91 = MachineMoveInG91::Refused,
     .arc_slack_mm = 0.0282843,
     .arc_slack_inches = 0.0028284,
     .arc_slack_share = 0.001,
     .arc_slack_most = 100.0},
    // grbl 1.1: whole units; no canned cycles or subprograms; G80 leaves
    // no motion in force (gcode.c, error 31 for axis words then); G04 P in
    // seconds; G53 in machine coordinates whatever G91; gc_execute_line's
    // radius check: 0.005 mm, or up to 0.5 mm within 0.1 % of the radius.
    {.option = "grbl",
     .name = "grbl",
     .whole_units = true,
     .repeat_k = false,
     .repeat_l = false,
     .zero_repeat = false,
     .packed_call_count = false,
     .label_calls = false,
     .subprograms = false,
     .canned_cycles = false,
     .cycles_in_any_plane = false,
     .bottom_below_r = false,
     .new_cycle_needs_words = false,
     .arc_turns = false,
     .saves_modes = false,
     .g80_ends_motion = true,
     .offset_adds_in_g91 = false,
     .peck_ijk = false,
     .g52_in_g92_offset = false,
     .return_level_configured = false,
     .dwell_p = DwellP::Seconds,
     .g53_in_g91 = MachineMoveInG91::Absolute,
     .arc_slack_mm = 0.005,
     .arc_slack_inches = 0.0,
     .arc_slack_share = 0.001,
     .arc_slack_most = 100.0},
};

// rs274ngc's convert_comment (interp_convert.cc) runs a comment that
// begins with these as a command: it writes a log file, runs Python or
// aborts the program; read_semicolon passes ";py," to it; the task's
// emccanon.cc opens and closes a probe file. MSG, DEBUG and PRINT only
// show their text.
constexpr const char* kLinuxCncCommandComments[] = {"log,",      "logopen,",   "logappend,", "logclose",
                                                    "py,",       "pyrun,",     "pyreload",   "abort,",
                                                    "probeopen", "probeclose", nullptr};

// NOTE: the rules an expansion is written by, one row per control, in the
// order of kRules.
constexpr WritingRules kWriting[kControls] = {
    // Fanuc 0i-MF operator's manual: G04 P in milliseconds, no point
    // allowed; G04 X in seconds with a point ("Dwell", G04); a program
    // stored in memory begins with its O number ("Program configuration");
    // ";" is the end of block code, so a comment is written in parentheses
    // (control-out, control-in). No published limit of a block's length
    // was found.
    {.cycles = true,
     .semicolon_comment = false,
     .percent_lines = true,
     .program_number = ProgramNumber::Given,
     .dwell = DwellWriting::PMilliseconds,
     .length_by_h = true,
     .tool_change_by_sender = false,
     .no_feed_error = nullptr,
     .longest_line = 0,
     .count_without_comments = false,
     .command_comments = nullptr},
    // Haas mill operator's manual: G04 P in milliseconds without a point,
    // in seconds with one (G04); programs are numbered Onnnnn; comments in
    // parentheses. No published limit of a block's length was found.
    {.cycles = true,
     .semicolon_comment = false,
     .percent_lines = true,
     .program_number = ProgramNumber::Given,
     .dwell = DwellWriting::PMillisecondsP,
     .length_by_h = true,
     .tool_change_by_sender = false,
     .no_feed_error = nullptr,
     .longest_line = 0,
     .count_without_comments = false,
     .command_comments = nullptr},
    // LinuxCNC, rs274ngc: ";" begins a comment (read_comment); an O word
    // is a label of O-word flow, and "O1234" alone is an error; G04 P in
    // seconds; read_text reads a line with fgets into LINELEN (255)
    // characters and stops at one that fills it ("Command too long"): with
    // its CR LF a line may hold 251; a feed move before any F is an error
    // ("Cannot do g1 with zero feed rate", "Cannot make arc with zero feed
    // rate").
    {.cycles = true,
     .semicolon_comment = true,
     .percent_lines = true,
     .program_number = ProgramNumber::Comment,
     .dwell = DwellWriting::PSeconds,
     .length_by_h = true,
     .tool_change_by_sender = false,
     .no_feed_error = "Cannot do g1 with zero feed rate",
     .longest_line = 251,
     .count_without_comments = false,
     .command_comments = kLinuxCncCommandComments},
    // grbl 1.1: no canned cycles (gcode.c: G73 to G89 unsupported, error
    // 20); protocol.c drops blanks and comments, "(...)" and ";" to the
    // line's end, and refuses a line with more than LINE_BUFFER_SIZE - 1
    // (79) characters left (error 11); "%" and O are no word letters it
    // reads (errors 1 and 20); G04 P in seconds; G43.1 Z only, G43 H
    // refused (error 20); a feed move before any F is error 22
    // (STATUS_GCODE_UNDEFINED_FEED_RATE); M6 is error 20, but a sender
    // that handles tool changes stops at it and keeps it from grbl.
    {.cycles = false,
     .semicolon_comment = true,
     .percent_lines = false,
     .program_number = ProgramNumber::Comment,
     .dwell = DwellWriting::PSeconds,
     .length_by_h = false,
     .tool_change_by_sender = true,
     .no_feed_error = "error 22",
     .longest_line = 79,
     .count_without_comments = true,
     .command_comments = nullptr},
};

}  // namespace

const ControlRules& control_rules(Control control) {
    return kRules[static_cast<int>(control)];
}

const WritingRules& writing_rules(Control control) {
    return kWriting[static_cast<int>(control)];
}

bool accepts_arc_radii(const ControlRules& rules, double difference, double radius, bool inches) {
    double slack = inches && rules.arc_slack_inches > 0.0 ? rules.arc_slack_inches * 25.4 : rules.arc_slack_mm;
    if (difference <= slack) return true;
    return difference <= rules.arc_slack_most * slack && difference <= rules.arc_slack_share * radius;
}

bool control_of_option(const char* text, Control& control) {
    for (int i = 0; i < kControls; ++i) {
        if (std::strcmp(text, kRules[i].option) != 0) continue;
        control = static_cast<Control>(i);
        return true;
    }
    return false;
}

}  // namespace ncabs::machine
