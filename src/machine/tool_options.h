// The options ncabs-check and ncabs-expand share, read in one place:
// --start, --control, --to, --tolerance and --block-delete. Each tool reads its
// own options and its file names, "-" among them, itself.
#pragma once

#include <cstdio>

#include "machine/simulator.h"

namespace ncabs::machine {

struct SharedOptions {
    StartPosition start;               // --start
    const char* start_text = nullptr;  // --start as given
    Control control = Control::Fanuc;  // --control
    bool control_named = false;
    Control to = Control::Fanuc;  // --to: the control the second program is read (written) for
    bool to_named = false;
    double tolerance = 0.0006;        // --tolerance, millimetres whatever the program's unit
    bool block_delete_given = false;  // --block-delete on or off
    bool block_delete_on = false;
};

// How a tool reads the numbers of --start: as ncabs reads the answers to
// its prompts (50 is 0.05), or only with a point where a number is not 0,
// so that the trap of ncabs's reading cannot hide in it.
enum class StartReading { AsTypedToNcabs, PointRequired };

enum class OptionTaken { No, Yes, Refused };

// Reads argv[i], with its value, when it is a shared option; i then names
// the value. Refused: the message is written to out (usage, the tool's
// usage lines, after a missing value).
OptionTaken read_shared_option(const char* tool, const char* usage, StartReading reading, int argc, char** argv, int& i,
                               SharedOptions& options, std::FILE* out);

// Puts the shared options into a tool's own record of its options, which
// names them alike (ncabs-check keeps --start as given too).
template <class ToolOptions>
void take_shared_options(const SharedOptions& shared, ToolOptions& options) {
    options.start = shared.start;
    if constexpr (requires { options.start_text; }) options.start_text = shared.start_text;
    options.control = shared.control;
    options.control_named = shared.control_named;
    options.to = shared.to;
    options.to_named = shared.to_named;
    options.tolerance = shared.tolerance;
    options.block_delete_given = shared.block_delete_given;
    options.block_delete_on = shared.block_delete_on;
}

// The value of one number of --start read as ncabs reads a typed start
// coordinate: the number the text begins with (sign, digits, point,
// exponent), divided by 1000 when the text holds no point.
double start_value(const char* begin, const char* end);

}  // namespace ncabs::machine
