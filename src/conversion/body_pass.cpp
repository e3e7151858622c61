#include "conversion/body_pass.h"

#include "conversion/line_facts.h"
#include "conversion/line_writes.h"
#include "conversion/motion_line.h"
#include "conversion/ordinary_line.h"
#include "words/number_text.h"

namespace ncabs {

namespace {

// For a work-offset line (a pass-through line holding one of G53 to G59,
// already copied): "G91" selects Incremental and gets the line G90 written
// after it; then "G90" selects Absolute. Every X, Y and Z of the line,
// comments included, then moves the position under the mode so left.
void track_work_offset_line(const LineBuffer& line, const LineFacts& facts, OutputStream& out, ConversionState& state) {
    if (facts.g91) {
        state.mode = InputMode::Incremental;
        // The offset line keeps its G91 as the machine reads it; the G90
        // after it keeps the converted program absolute.
        write_inserted_line(line, out, "G90");
    }
    if (facts.g90) state.mode = InputMode::Absolute;

    const char* p = line.text;
    const char* end = line.text + line_body_length(line);
    while (p < end) {
        char c = *p;
        if (c != 'X' && c != 'Y' && c != 'Z') {
            ++p;
            continue;
        }
        double value = 0.0;
        const char* after = read_word_number(p, end, value);
        move_axis(state, axis_index(c), value);
        p = after;
    }
}

// A reference return holds "G28" or "G30", none of "G53" to "G59" (a
// work-offset line keeps its own rule), and does not begin with "(".
bool is_reference_return_line(const LineFacts& facts, const LineBuffer& line) {
    return facts.reference_return && !facts.work_offset && !is_comment_line(line);
}

// The mode step of a motion line, then the copy. The position stays: where
// the reference point lies is not known here.
void convert_reference_return_line(const LineBuffer& line, const LineFacts& facts, OutputStream& out,
                                   ConversionState& state) {
    select_mode(state, facts.g91, facts.g90);
    if (state.mode == InputMode::Absolute) {
        copy_line(line, out);
        return;
    }
    // NOTE: the machine reads the intermediate point of G28 or G30 under
    // the distance mode in force. In Incremental the original program
    // reads it as an increment, so the converted one must too: the line
    // runs between a G91 (unless it holds its own) and a G90 that returns
    // the converted program to absolute reading.
    if (!facts.g91) write_line_before(line, out, "G91");
    copy_line(line, out);
    write_inserted_line(line, out, "G90");
}

// The full route for one line: its facts, then its class.
void convert_body_line(LineBuffer& line, OutputStream& out, ConversionState& state) {
    LineFacts facts = scan_line_facts(line);
    if (classify_line(facts, line.text[0])) {
        rewrite_motion_line(line, facts, out, state);
        return;
    }
    if (is_reference_return_line(facts, line)) {
        convert_reference_return_line(line, facts, out, state);
        return;
    }
    copy_line(line, out);
    if (facts.work_offset) track_work_offset_line(line, facts, out, state);
}

void convert_body(RunFiles& files, LineBuffer& line, ConversionState& state, bool in_block) {
    for (;;) {
        if (state.mode == InputMode::StartLinePending) {
            state.mode = InputMode::Incremental;  // the waiting mode line comes first
        } else {
            if (in_block) convert_ordinary_lines(files.input, files.output, state);
            if (input_at_eof(files.input)) return;  // the last read already met the end of the data
            if (!read_input_line(files.input, line)) return;
        }
        convert_body_line(line, files.output, state);
    }
}

}  // namespace

void run_body_pass(RunFiles& files, LineBuffer& line, ConversionState& state) {
    convert_body(files, line, state, true);
}

void run_body_pass_line_by_line(RunFiles& files, LineBuffer& line, ConversionState& state) {
    convert_body(files, line, state, false);
}

}  // namespace ncabs
