#include "expand/run_expand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "expand/block_writer.h"
#include "expand/expand_report.h"
#include "files/file_names.h"
#include "files/pipes.h"
#include "files/proven_output.h"
#include "machine/compare.h"
#include "macro/dialect.h"
#include "macro/language.h"

namespace ncabs::expand {

using namespace machine;

namespace {

// When no start is given, the original is written from one start and
// checked against a second: a position that differs between the two
// depends on the start. Numbers far from any a program holds.
constexpr double kOtherStart[3] = {137.3113, 211.4717, 91.7319};

long long size_of(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    long long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size < 0 ? 0 : size;
}

// The lines of the original that hold something, for the summary.
long count_blocks(std::FILE* file) {
    std::fseek(file, 0, SEEK_SET);
    long blocks = 0;
    bool filled = false;  // the line under way holds something
    static char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        const char* end = buffer + n;
        const char* stop = static_cast<const char*>(std::memchr(buffer, 0x1A, n));
        if (stop != nullptr) end = stop;
        for (const char* p = buffer; p < end;) {
            // Most lines begin with what they hold.
            if (!filled) {
                while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
                if (p < end && *p != '\n') filled = true;
            }
            const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (line_end == nullptr) break;
            blocks += filled;
            filled = false;
            p = line_end + 1;
        }
        if (stop != nullptr) break;
    }
    std::fseek(file, 0, SEEK_SET);
    return blocks + (filled ? 1 : 0);
}

// Copies the proof's report, kept in a temporary file, to out, and closes it.
void copy_report(std::FILE* report, std::FILE* out) {
    if (report == nullptr) return;
    std::fseek(report, 0, SEEK_SET);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, report)) > 0;) std::fwrite(buffer, 1, n, out);
    std::fclose(report);
}

const char* refusal_text(OutputRefusal refusal) {
    switch (refusal) {
        case OutputRefusal::NoName:
            return "names no file";
        case OutputRefusal::NamesInput:
            return "is the original program";
        case OutputRefusal::SymbolicLink:
            return "is a symbolic link, which a rename would replace";
        case OutputRefusal::ReadOnly:
            return "is read-only";
        case OutputRefusal::Folder:
            return "is a folder";
        case OutputRefusal::CannotCreate:
            return "cannot be written: no file can be made in its folder";
        case OutputRefusal::None:
            break;
    }
    return "";
}

// The start the original is simulated from: --start, or else the
// program's zero, beside a second start that tells what depends on it.
StartPosition start_of(const ExpandOptions& options) {
    StartPosition start = options.start;
    start.given = true;
    return start;
}

// The output's simulation reads it as the control it is written for.
void read_as_output(const ExpandOptions& options, SimulationSetup& setup) {
    setup.control = output_control(options);
    setup.control_named = options.control_named || options.to_named;
}

// The expansion under way, proven in step with its writing: the original
// is simulated once, each event goes to the writer and then to the
// comparison, and the output is simulated from the text as it is written.
struct InStep {
    const ExpandOptions* options = nullptr;
    Progress* progress = nullptr;
    Writer writer;
    std::unique_ptr<Simulator> a;        // the original
    std::unique_ptr<Simulator> b;        // the original from another start, while the start matters
    std::unique_ptr<Simulator> written;  // the output: plain blocks, read without the parametric language
    std::unique_ptr<macro::MacroState> a_macros;
    std::unique_ptr<macro::MacroState> b_macros;
    // The events of the original the writer has had and the comparison
    // not yet: a batch (kBatch), as many as the comparison looks ahead,
    // and the few more the output's simulation needs to read the text they
    // make. The writer writes a block's text before its motions, so they
    // stay few.
    static constexpr int kWaiting = 1024;
    static constexpr int kBatch = 16;
    Motion waiting[kWaiting];
    int waiting_head = 0;
    int waiting_count = 0;
    bool fell_behind = false;  // more were waiting than that: never expected
    // The text written and not yet in the file; the output's simulation
    // has read it up to text_read. It goes to the file in large pieces.
    static constexpr std::size_t kTextToFile = 1 << 18;
    std::string text;
    std::size_t text_read = 0;
    std::FILE* file = nullptr;
    bool finished = false;  // the original gave its last event, or the writer refused
    StopReason stop = StopReason::None;
    long stop_line = 0;
    char stop_detail[kStopDetailLength] = {};
    long long step_limit = 0;
    Motion other;  // the event of the run from another start; kept here, as a motion is large
};

// Takes the original's next event through the writer and keeps it for the
// comparison. Returns false once there is none.
bool advance(InStep& s) {
    if (s.finished) return false;
    Simulator& a = *s.a;
    if (s.waiting_count == InStep::kWaiting) {
        s.fell_behind = true;
        s.finished = true;
        return false;
    }
    // Straight into the queue: a motion is large, and copied once less.
    Motion& event = s.waiting[(s.waiting_head + s.waiting_count) % InStep::kWaiting];
    if (!next_motion(a, event)) {
        s.finished = true;
        return false;
    }
    Motion& other = s.other;
    bool other_given = false;
    if (s.b != nullptr) {
        other_given = next_motion(*s.b, other);
        if (!other_given || other.kind != event.kind || other.line != event.line) {
            // The same program from another start runs the same blocks.
            refuse(s.writer, a, event.line,
                   "from here the program runs otherwise from another start; give the start with --start X,Y,Z");
        } else if (event.kind == MotionKind::Block && a.parametric_line &&
                   (a.line.length != s.b->line.length ||
                    std::memcmp(a.line.text, s.b->line.text, a.line.length) != 0)) {
            // A value read from where the tool stands (#5001, #5420) went
            // into the line's words: from another start they are others.
            refuse(s.writer, a, event.line,
                   "the values of this line depend on where the tool stands at the start; give the start with "
                   "--start X,Y,Z");
        }
    }
    if (event.kind == MotionKind::Stop) {
        s.stop = event.stop;
        s.stop_line = event.line;
        std::memcpy(s.stop_detail, event.text, sizeof s.stop_detail);
    } else if (s.writer.status == 0) {
        write_event(s.writer, a, s.b.get(), event, other_given ? &other : nullptr);
        if (event.kind == MotionKind::End) finish_writer(s.writer, a);
    }
    // Once the program has set every position whatever the start (by
    // absolute moves, a G92), the start no longer matters.
    if (s.b != nullptr && event.kind == MotionKind::Block && same_state(a, *s.b)) {
        s.b.reset();
        s.b_macros.reset();
    }
    if (s.writer.status != 0 || event.kind == MotionKind::Stop || event.kind == MotionKind::End) s.finished = true;
    // The comparison reads the motions, causes and stop; the blocks and
    // calls are the writer's.
    if (s.writer.status == 0 && event.kind != MotionKind::Block && event.kind != MotionKind::Call) ++s.waiting_count;
    return true;
}

bool next_original(void* context, Motion& motion) {
    InStep& s = *static_cast<InStep*>(context);
    if (s.waiting_count == 0) {
        // The original and the writer go on for a batch of events, then the
        // output's simulation and the comparison take them: each part's
        // code stays in the cache for a while.
        while (s.waiting_count < InStep::kBatch && advance(s)) {
        }
        if (s.progress != nullptr) tell_progress(*s.progress, s.writer.lines_written);
        if (s.waiting_count == 0) return false;
    }
    motion = s.waiting[s.waiting_head];
    s.waiting_head = (s.waiting_head + 1) % InStep::kWaiting;
    // Mostly the queue holds one event or none: begun again at its start,
    // it stays in the cache.
    if (--s.waiting_count == 0) s.waiting_head = 0;
    return true;
}

void move_text_to_file(InStep& s) {
    std::fwrite(s.text.data(), 1, s.text.size(), s.file);
    s.text.clear();
    s.text_read = 0;
}

// The bytes of the output for its simulation: what is written, and more
// written on demand.
std::size_t pull_written(void* context, unsigned char* into, std::size_t room) {
    InStep& s = *static_cast<InStep*>(context);
    while (s.text_read == s.text.size() && advance(s)) {
    }
    std::size_t n = s.text.size() - s.text_read;
    if (n > room) n = room;
    std::memcpy(into, s.text.data() + s.text_read, n);
    s.text_read += n;
    if (s.text_read == s.text.size() && s.text.size() >= InStep::kTextToFile) move_text_to_file(s);
    return n;
}

void write_stop(const ExpandOptions& options, const InStep& s, std::FILE* out) {
    if (s.stop == StopReason::StepLimit && s.stop_detail[0] != '\0') {
        std::fprintf(out, "%s:%ld: stopped: %s would run more than ", options.original, s.stop_line, s.stop_detail);
        write_count(out, s.step_limit);
        std::fprintf(out, " blocks and holes, the most a program of this size is given\n");
    } else if (s.stop == StopReason::StepLimit) {
        std::fprintf(out, "%s:%ld: stopped: more than ", options.original, s.stop_line);
        write_count(out, s.step_limit);
        std::fprintf(out,
                     " blocks and holes run, the most a program of this size is given, as a loop of calls or "
                     "a huge repeat count makes\n");
    } else {
        char stop[2 * kStopDetailLength + 128];
        stop_text(s.stop, s.stop_detail, stop, sizeof stop);
        std::fprintf(out, "%s:%ld: %s: %s\n", options.original, s.stop_line,
                     stop_is_limit(s.stop) ? "stopped" : "not followed", stop);
    }
}

// Simulates both programs, from their files, and compares them under both
// sets of machine data with the block delete switch on.
CompareResult prove_switch_on(const ExpandOptions& options, std::FILE* original, std::FILE* output,
                              long long step_limit, ProofReport& report) {
    std::fseek(original, 0, SEEK_SET);
    std::fseek(output, 0, SEEK_SET);
    auto simulated = std::make_unique<Simulator>();
    auto written = std::make_unique<Simulator>();
    auto macros = std::make_unique<macro::MacroState>();
    SimulationSetup setup;
    setup.start = start_of(options);
    setup.step_limit = step_limit;
    setup.block_delete = true;
    setup.control = options.control;
    setup.control_named = options.control_named;
    setup.name = options.original;
    setup.language = macro::parametric_language(*macros);
    start_simulation(*simulated, original, setup);
    // The output holds plain blocks only, read as the control it is written
    // for reads them.
    setup.name = options.output;
    read_as_output(options, setup);
    setup.language = LineLanguage{};
    start_simulation(*written, output, setup);
    CompareSetup compare;
    compare.tolerance = options.tolerance;
    compare.observer.context = &report;
    compare.observer.finding = report_proof_finding;
    return compare_motions(motion_source(*simulated), motion_source(*written), compare);
}

// What the expansion comes to once the original has run out: the reason it
// was not written, the proof's findings, or the summary filled in and its
// notes written (0).
int conclude(const ExpandOptions& options, const ExpandFiles& files, InStep& s, const CompareResult& proof,
             ProofReport& report, ExpandSummary& summary, std::FILE* out) {
    if (s.fell_behind) {
        if (report.out != nullptr) std::fclose(report.out);
        std::fprintf(out,
                     "%s: the proof fell behind the writing, which is a fault of ncabs-expand; %s was not written\n",
                     options.original, options.output);
        return 2;
    }
    if (s.writer.status != 0 || s.stop != StopReason::None) {
        if (report.out != nullptr) std::fclose(report.out);
        if (s.stop != StopReason::None && s.writer.status == 0) write_stop(options, s, out);
        return 2;
    }
    if (std::fflush(files.output) != 0 || std::ferror(files.output) != 0) {
        if (report.out != nullptr) std::fclose(report.out);
        std::fprintf(out, "ncabs-expand: %s cannot be written; nothing written\n", options.output);
        return 2;
    }
    bool complete = proof.complete;
    long long written_size = size_of(files.output);
    // "/" blocks kept in the output mean the same under either setting:
    // that is proven too.
    if (complete && report.findings == 0 && s.writer.slashed_blocks > 0) {
        report.setting = ", with the block delete switch on";
        CompareResult on = prove_switch_on(options, files.original, files.output,
                                           std::max(s.step_limit, step_limit_for(written_size)), report);
        complete = on.complete;
    }
    copy_report(report.out, out);
    if (report.findings > 0) {
        char findings[32];
        std::fprintf(out, "%s: %s difference%s found by the proof; %s was not written\n", options.original,
                     count_text(report.findings, findings), report.findings == 1 ? "" : "s", options.output);
        return 1;
    }
    if (report.unreadable > 0) {
        std::fprintf(out, "%s: %s was not written\n", options.original, options.output);
        return 2;
    }
    if (!complete) {
        std::fprintf(out, "%s: the proof could not follow the output to its end; %s was not written\n",
                     options.original, options.output);
        return 2;
    }
    if (proof.motions == 0) {
        // A file of subroutines that nothing in it calls: its program is
        // another file's.
        macro::DialectSign sub;
        if (macro::defines_uncalled_subroutines(files.original, sub)) {
            std::fprintf(out,
                         "%s:%ld: defines %s, which nothing in the file calls: expand the program that calls it; "
                         "%s was not written\n",
                         options.original, sub.line, sub.text, options.output);
            return 2;
        }
        // Words that would move the tool, and no motion: nothing is proven.
        bool axis_words = false, cr_alone = false;
        scan_program_text(files.original, 0, axis_words, cr_alone);
        if (axis_words) {
            std::fprintf(out, "%s: not expanded: it holds axis words but gives no motion; %s was not written\n",
                         options.original, options.output);
            return 2;
        }
    }
    const Writer& w = s.writer;
    summary.lines_written = w.lines_written;
    summary.bytes = written_size;
    summary.original_blocks = count_blocks(files.original);
    summary.start_applied = s.a->start_applied;
    summary.start_line = s.a->start_line;
    summary.moves = proof.moves;
    summary.holes = proof.holes;
    summary.blocks_incremental = w.blocks_incremental;
    summary.skipped_blocks = w.skipped_blocks;
    summary.unslashed_blocks = w.unslashed_blocks;
    summary.slashed_blocks = w.slashed_blocks;
    summary.ended_by = s.a->ended_by;
    summary.end_line = s.a->end_line;
    write_notes(w.notes, options.original, out);
    return 0;
}

}  // namespace

void write_summary(const ExpandOptions& options, const ExpandSummary& summary, std::FILE* out) {
    const ExpandSummary& w = summary;
    char count[32];
    if (w.skipped_blocks > 0)
        std::fprintf(out, "%s: note: with --block-delete on, %s block%s that begin%s with \"/\" %s left out\n",
                     options.original, count_text(w.skipped_blocks, count), w.skipped_blocks == 1 ? "" : "s",
                     w.skipped_blocks == 1 ? "s" : "", w.skipped_blocks == 1 ? "is" : "are");
    if (w.unslashed_blocks > 0)
        std::fprintf(out,
                     "%s: note: with --block-delete off, %s block%s that begin%s with \"/\" %s written without it\n",
                     options.original, count_text(w.unslashed_blocks, count), w.unslashed_blocks == 1 ? "" : "s",
                     w.unslashed_blocks == 1 ? "s" : "", w.unslashed_blocks == 1 ? "is" : "are");
    if (w.lines_written == 0) {
        // Written and proven, and empty: say why.
        std::fprintf(out, "%s: warning: no block written: the program ends at line %ld%s, before any block it runs\n",
                     options.output, w.end_line,
                     w.ended_by == ProgramEnd::ProgramNumber ? ", at another program's number" : "");
    }
    std::fprintf(out, "%s: ", options.output);
    write_count(out, w.lines_written);
    std::fprintf(out, w.lines_written == 1 ? " block (" : " blocks (");
    write_count(out, w.bytes);
    std::fprintf(out, " bytes) written from ");
    write_count(out, w.original_blocks);
    std::fprintf(out, " blocks of %s", options.original);
    if (w.start_applied && options.start.given) {
        std::fprintf(out, "; start");
        for (int axis = 0; axis < 3; ++axis) {
            // As few decimals as give the number back, as it was typed.
            double value = options.start.xyz[axis];
            char number[48];
            std::size_t n = 0;
            for (int decimals = 0; decimals <= 6; ++decimals) {
                n = format_value(number, value, decimals);
                number[n] = '\0';
                if (std::fabs(std::strtod(number, nullptr) - value) < 1e-9) break;
            }
            std::fprintf(out, " %c%s", kAxisLetters[axis], number);
        }
    } else if (w.start_line != 0 && !w.start_applied) {
        std::fprintf(out, "; start set by G92 at line %ld", w.start_line);
    }
    std::fprintf(out, "; the same toolpath (");
    write_count(out, w.moves);
    std::fprintf(out, w.moves == 1 ? " move, " : " moves, ");
    write_count(out, w.holes);
    std::fprintf(out, w.holes == 1 ? " hole)" : " holes)");
    std::fprintf(out, " under both sets of machine data");
    if (w.slashed_blocks > 0) std::fprintf(out, " and both block delete settings");
    if (w.blocks_incremental > 0) {
        std::fprintf(out, "; %s block%s left incremental", count_text(w.blocks_incremental, count),
                     w.blocks_incremental == 1 ? "" : "s");
    }
    std::fprintf(out, "\n");
}

int expand_streams(const ExpandOptions& options, const ExpandFiles& files, ExpandSummary& summary, std::FILE* out) {
    // A file whose lines end in CR alone is one line to a control: its
    // first block tells.
    bool axis_words = false, cr_alone = false;
    scan_program_text(files.original, kReadBlockSize, axis_words, cr_alone);
    if (cr_alone) {
        std::fprintf(out,
                     "%s: not expanded: its lines end in CR alone, which a control does not read as line ends; save "
                     "it with CR LF or LF line ends. %s was not written\n",
                     options.original, options.output);
        return 2;
    }
    auto step = std::make_unique<InStep>();
    InStep& s = *step;
    s.options = &options;
    s.progress = files.progress;
    s.step_limit = options.step_limit > 0 ? options.step_limit : step_limit_for(size_of(files.original));

    // The original, and the same from another start when none is given.
    SimulationSetup setup;
    setup.name = options.original;
    setup.give_blocks = true;
    setup.block_delete = options.block_delete_given && options.block_delete_on;
    setup.step_limit = s.step_limit;
    setup.start = start_of(options);
    setup.control = options.control;
    setup.control_named = options.control_named;
    s.a = std::make_unique<Simulator>();
    s.a_macros = std::make_unique<macro::MacroState>();
    setup.language = macro::parametric_language(*s.a_macros);
    start_simulation(*s.a, files.original, setup);
    if (!options.start.given) {
        SimulationSetup other = setup;
        for (int axis = 0; axis < 3; ++axis) other.start.xyz[axis] = kOtherStart[axis];
        s.b = std::make_unique<Simulator>();
        s.b_macros = std::make_unique<macro::MacroState>();
        other.language = macro::parametric_language(*s.b_macros);
        start_simulation(*s.b, files.original_again, other);
    }
    WriterSetup writer_setup;
    writer_setup.options = &options;
    writer_setup.text = &s.text;
    s.file = files.output;
    writer_setup.report = out;
    begin_writer(s.writer, writer_setup);

    // The output, simulated from its text as it is written, from the same
    // start: what the writer wrote does not depend on it.
    SimulationSetup written_setup;
    written_setup.name = options.output;
    read_as_output(options, written_setup);
    written_setup.start = setup.start;
    written_setup.step_limit = std::max(s.step_limit, step_limit_for(10 * size_of(files.original)));
    s.written = std::make_unique<Simulator>();
    start_simulation_of_source(*s.written, pull_written, &s, written_setup);

    // The proof's report waits for the end: a refusal of the writer, which
    // ends the original's stream early, makes its findings moot.
    ProofReport report;
    report.out = open_scratch_file(options.output);
    report.original_name = options.original;
    report.output_name = options.output;
    report.tolerance = options.tolerance;
    if (written_for_other(options)) {
        report.written_for = control_rules(output_control(options)).name;
        report.original_line = [](const void* context, long line) {
            return original_line_of(*static_cast<const Writer*>(context), line);
        };
        report.line_context = &s.writer;
    }
    CompareSetup compare;
    compare.tolerance = options.tolerance;
    compare.observer.context = &report;
    compare.observer.finding = report_proof_finding;
    CompareResult proof = compare_motions({&s, next_original}, motion_source(*s.written), compare);
    // The output's simulation reads no more: what the writer still writes
    // goes straight on to the file.
    while (advance(s)) {
        if (s.text.size() >= InStep::kTextToFile) move_text_to_file(s);
    }
    move_text_to_file(s);
    // The report begins on a clean line.
    if (files.progress != nullptr) end_progress(*files.progress);
    int status = conclude(options, files, s, proof, report, summary, out);
    char numbers_note[512];
    without_point_note(*s.a, numbers_note, sizeof numbers_note);
    if (numbers_note[0] != '\0') std::fprintf(out, "%s\n", numbers_note);
    char m_code_notes[kAssumedNotesLength];
    assumed_m_code_notes(*s.a, m_code_notes, sizeof m_code_notes);
    std::fputs(m_code_notes, out);
    return status;
}

namespace {
int expand_settled(const ExpandOptions& options, ExpandFiles& files, std::FILE* out);
}  // namespace

int run_expand(const ExpandOptions& given, std::FILE* out) {
    // A program from standard input has no file the output could name.
    const char* input_file = given.original_from_stdin ? "" : given.original;
    OutputRefusal refusal =
        given.output_to_stdout ? OutputRefusal::None : check_output_target(given.output, input_file);
    if (refusal != OutputRefusal::None) {
        std::fprintf(out, "ncabs-expand: %s %s; nothing written\n", given.output, refusal_text(refusal));
        return 2;
    }
    ExpandFiles files;
    files.original = given.original_from_stdin ? standard_input_copy() : open_file_to_read(given.original);
    if (files.original == nullptr) {
        std::fprintf(out, "ncabs-expand: cannot open %s\n", given.original);
        return 2;
    }
    ExpandOptions options = given;
    if (!given.control_named) {
        char text[512];
        macro::DialectVerdict verdict = macro::DialectVerdict::AsNamed;
        if (!macro::settle_control(files.original, given.original, options.control, options.control_named, verdict,
                                   text, sizeof text)) {
            std::fclose(files.original);
            std::fprintf(out, "ncabs-expand: cannot read %s\n", given.original);
            return 2;
        }
        if (verdict != macro::DialectVerdict::AsNamed) std::fprintf(out, "%s\n", text);
        if (verdict == macro::DialectVerdict::Both) {
            std::fclose(files.original);
            std::fprintf(out, "ncabs-expand: %s was not written\n", given.output);
            return 2;
        }
    }
    int status = expand_settled(options, files, out);
    std::fclose(files.original);
    return status;
}

namespace {

// The expansion written to standard output: to a scratch file first, and
// copied out only once proven, so that a refused or failed run writes
// nothing there.
int expand_to_standard_output(const ExpandOptions& options, ExpandFiles& files, std::FILE* out) {
    files.output = open_scratch_file("");
    int status = 2;
    ExpandSummary summary;
    if (files.output == nullptr) {
        std::fprintf(out, "ncabs-expand: no scratch file can be made for standard output; nothing written\n");
    } else {
        Progress progress;
        if (options.filter)
            begin_filter_progress(progress, files.original);
        else
            begin_progress(progress, options.original, files.original, "blocks written");
        files.progress = &progress;
        status = expand_streams(options, files, summary, out);
        end_progress(progress);
        files.progress = nullptr;
        if (status == 0 && !copy_to_standard_output(files.output)) {
            std::fprintf(out, "ncabs-expand: standard output could not take the whole program\n");
            status = 2;
        }
        std::fclose(files.output);
    }
    if (files.original_again != nullptr) std::fclose(files.original_again);
    if (status == 0) write_summary(options, summary, out);
    return status;
}

// The expansion once the control the program is read for is settled.
int expand_settled(const ExpandOptions& options, ExpandFiles& files, std::FILE* out) {
    if (!options.start.given) {
        files.original_again =
            options.original_from_stdin ? standard_input_copy() : open_file_to_read(options.original);
    }
    if (!options.start.given && files.original_again == nullptr) {
        std::fprintf(out, "ncabs-expand: cannot open %s\n", options.original);
        return 2;
    }
    if (options.output_to_stdout) return expand_to_standard_output(options, files, out);
    PendingOutput pending;
    OutputRefusal refusal =
        create_pending_output(options.output, options.original_from_stdin ? "" : options.original, pending);
    int status = 2;
    ExpandSummary summary;
    if (refusal != OutputRefusal::None) {
        std::fprintf(out, "ncabs-expand: %s %s; nothing written\n", options.output, refusal_text(refusal));
    } else {
        files.output = pending.file;
        Progress progress;
        begin_progress(progress, options.original, files.original, "blocks written");
        files.progress = &progress;
        status = expand_streams(options, files, summary, out);
        end_progress(progress);
        files.progress = nullptr;
        if (status == 0 && !publish_output(pending)) {
            if (pending.replaced) {
                std::fprintf(out,
                             "ncabs-expand: %s is written, but its folder could not be put on the disk: a power cut "
                             "may lose it\n",
                             options.output);
            } else {
                std::fprintf(out, "ncabs-expand: %s cannot be replaced; nothing written\n", options.output);
            }
            status = 2;
        }
    }
    discard_output(pending);
    if (files.original_again != nullptr) std::fclose(files.original_again);
    if (status == 0) write_summary(options, summary, out);
    return status;
}

}  // namespace

}  // namespace ncabs::expand
