// Runs of blocks written in the original's incremental form, where a
// position depends on the machine data: an inserted G91 line that says why
// starts one, an inserted G90 line ends it, and the report names it.

#include <cstdio>

#include "expand/writer_steps.h"

namespace ncabs::expand {

using namespace machine;

// --- Incremental runs -------------------------------------------------------

const char* unknown_reason(const Command& command) {
    switch (command.in(ModalGroup::NonModal)) {
        case GCode::G28:
            return "the reference point after G28";
        case GCode::G30:
            return "the reference point after G30";
        case GCode::G53:
            return "the machine position after G53";
        case GCode::G10:
            return "the work offset G10 wrote";
        default:
            break;
    }
    if (command.in(ModalGroup::WorkCoordinates) != GCode::None) return "the work offset selected";
    return "the machine data";
}

void open_run(Writer& w, const Simulator& a, const char* why) {
    // The inserted G91 says why, so that the operator reads the run for
    // what it is.
    char text[256];
    int n = std::snprintf(text, sizeof text, "G91 (INCREMENTAL: ");
    for (const char* p = why; *p != '\0' && n < 240; ++p)
        if (*p != '(' && *p != ')') text[n++] = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
    text[n++] = ')';
    write_line(w, a, text, static_cast<std::size_t>(n));
    w.run.open = true;
    w.run.first_line = a.line.number;
    w.run.last_line = a.line.number;
    w.run.blocks = 0;
    std::snprintf(w.run.why, sizeof w.run.why, "%s", why);
}

void close_run(Writer& w, const Simulator& a, bool write_g90) {
    if (!w.run.open) return;
    if (write_g90) write_text(w, a, "G90 (ABSOLUTE AGAIN)");
    w.run.open = false;
    char text[320];
    if (w.run.last_line < w.run.first_line) {
        // The run went on into a called program above it in the file.
        char blocks[32];
        std::snprintf(text, sizeof text, "%s; %s blocks from line %ld on stay incremental (G91), the last at line %ld",
                      w.run.why, count_text(w.run.blocks, blocks), w.run.first_line, w.run.last_line);
    } else {
        std::snprintf(text, sizeof text, "%s; line%s %ld%s%.0ld stay%s incremental (G91)", w.run.why,
                      w.run.first_line == w.run.last_line ? "" : "s", w.run.first_line,
                      w.run.first_line == w.run.last_line ? "" : "-",
                      w.run.first_line == w.run.last_line ? 0L : w.run.last_line,
                      w.run.first_line == w.run.last_line ? "s" : "");
    }
    note(w, w.run.first_line, text);
}

// Gives the output's control the R or Z number it must keep: the block's
// own word, replaced by needed (replace) or kept as written, or else a word
// added where the number kept so far differs.

void write_as_original(Writer& w, const Simulator& a, bool holes) {
    if (holes && w.to.flat) {
        start_flat_cycle(w, a, true);
    } else {
        base_edits(w, a);
        if (holes) {
            keep_cycle_words(w, a);
            w.cycle.form = CycleWriting::Form::AsWritten;
        }
        write_edited(w, a);
    }
    ++w.blocks_incremental;
    ++w.run.blocks;
    w.run.last_line = a.line.number;
}

// Whether every axis the program uses has a known position again.
bool all_known(const Writer& w, const Simulator& a) {
    for (int axis = 0; axis < kAxes; ++axis)
        if ((w.named_axes >> axis & 1u) != 0 && !known(a, axis)) return false;
    return true;
}

// The target of one axis word of the block: under both data sets, under
// the other start (b), and the increment the word gives.
}  // namespace ncabs::expand
