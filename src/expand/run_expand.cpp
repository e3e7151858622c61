#include "expand/run_expand.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "expand/block_writer.h"
#include "expand/expand_report.h"
#include "files/file_names.h"
#include "files/proven_output.h"
#include "machine/compare.h"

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
    bool filled = false;
    for (int c; (c = std::fgetc(file)) != EOF && c != 0x1A;) {
        if (c == '\n') {
            blocks += filled;
            filled = false;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            filled = true;
        }
    }
    std::fseek(file, 0, SEEK_SET);
    return blocks + (filled ? 1 : 0);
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

struct Pass {
    Writer writer;
    std::unique_ptr<Simulator> a;
    std::unique_ptr<Simulator> b;
    StopReason stop = StopReason::None;
    long stop_line = 0;
    long long step_limit = 0;
};

// Simulates the original and writes the expansion. Returns the exit
// status so far: 0 to go on to the proof, 2 refused (reported).
int write_expansion(const ExpandOptions& options, const ExpandFiles& files, Pass& pass, std::FILE* out) {
    SimulationSetup setup;
    setup.name = options.original;
    setup.give_blocks = true;
    setup.block_delete = options.block_delete_given && options.block_delete_on;
    setup.step_limit = pass.step_limit;
    setup.start = options.start;
    setup.start.given = true;  // without --start, from the program's zero
    pass.a = std::make_unique<Simulator>();
    start_simulation(*pass.a, files.original, setup);
    if (!options.start.given) {
        for (int axis = 0; axis < 3; ++axis) setup.start.xyz[axis] = kOtherStart[axis];
        pass.b = std::make_unique<Simulator>();
        start_simulation(*pass.b, files.original_again, setup);
    }
    WriterSetup writer_setup;
    writer_setup.options = &options;
    writer_setup.out = files.output;
    writer_setup.report = out;
    begin_writer(pass.writer, writer_setup);
    Simulator& a = *pass.a;
    Motion event, other;
    while (next_motion(a, event)) {
        if (pass.b != nullptr) {
            // The same program from another start runs the same blocks.
            if (!next_motion(*pass.b, other) || other.kind != event.kind || other.line != event.line) {
                refuse(pass.writer, a, event.line,
                       "from here the program runs otherwise from another start; give the start with --start X,Y,Z");
                return 2;
            }
        }
        if (event.kind == MotionKind::Stop) {
            pass.stop = event.stop;
            pass.stop_line = event.line;
            break;
        }
        write_event(pass.writer, a, pass.b.get(), event);
        if (pass.writer.status != 0) return pass.writer.status;
        // Once the mode line has set the start with G92, the start no longer
        // matters.
        if (pass.b != nullptr && a.started && !a.start_applied) pass.b.reset();
    }
    if (pass.stop != StopReason::None) {
        if (pass.stop == StopReason::StepLimit) {
            std::fprintf(out, "%s:%ld: stopped: more than ", options.original, pass.stop_line);
            write_count(out, pass.step_limit);
            std::fprintf(out,
                         " blocks and holes run, the most a program of this size is given, as a loop of calls or "
                         "a huge repeat count makes\n");
        } else {
            std::fprintf(out, "%s:%ld: %s: %s\n", options.original, pass.stop_line,
                         stop_is_limit(pass.stop) ? "stopped" : "not followed", stop_reason_text(pass.stop));
        }
        return 2;
    }
    finish_writer(pass.writer, a);
    return pass.writer.status;
}

// Simulates both programs and compares them under both sets of machine
// data, with the block delete switch as given. Returns the comparison.
CompareResult prove_once(const ExpandOptions& options, std::FILE* original, std::FILE* output, bool block_delete,
                         bool output_block_delete, long long step_limit, ProofReport& report) {
    std::fseek(original, 0, SEEK_SET);
    auto simulated = std::make_unique<Simulator>();
    auto written = std::make_unique<Simulator>();
    SimulationSetup setup;
    setup.start = options.start;
    setup.require_start = false;
    setup.step_limit = step_limit;
    setup.name = options.original;
    setup.block_delete = block_delete;
    start_simulation(*simulated, original, setup);
    setup.name = options.output;
    setup.block_delete = output_block_delete;
    start_simulation(*written, output, setup);
    CompareSetup compare;
    compare.tolerance = options.tolerance;
    compare.observer.context = &report;
    compare.observer.finding = report_proof_finding;
    return compare_motions(motion_source(*simulated), motion_source(*written), compare);
}

}  // namespace

void write_summary(const ExpandOptions& options, const ExpandSummary& summary, std::FILE* out) {
    const ExpandSummary& w = summary;
    if (w.skipped_blocks > 0)
        std::fprintf(out, "%s: note: with --block-delete on, %ld block%s that begin%s with \"/\" %s left out\n",
                     options.original, w.skipped_blocks, w.skipped_blocks == 1 ? "" : "s",
                     w.skipped_blocks == 1 ? "s" : "", w.skipped_blocks == 1 ? "is" : "are");
    if (w.unslashed_blocks > 0)
        std::fprintf(out,
                     "%s: note: with --block-delete off, %ld block%s that begin%s with \"/\" %s written without it\n",
                     options.original, w.unslashed_blocks, w.unslashed_blocks == 1 ? "" : "s",
                     w.unslashed_blocks == 1 ? "s" : "", w.unslashed_blocks == 1 ? "is" : "are");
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
    } else if (w.mode_line != 0 && !w.start_applied) {
        std::fprintf(out, "; start set by G92 at line %ld", w.mode_line);
    }
    std::fprintf(out, "; the same toolpath (");
    write_count(out, w.moves);
    std::fprintf(out, w.moves == 1 ? " move, " : " moves, ");
    write_count(out, w.holes);
    std::fprintf(out, w.holes == 1 ? " hole)" : " holes)");
    std::fprintf(out, " under both sets of machine data");
    if (w.slashed_blocks > 0) std::fprintf(out, " and both block delete settings");
    if (w.blocks_incremental > 0) {
        std::fprintf(out, "; %ld block%s left incremental", w.blocks_incremental, w.blocks_incremental == 1 ? "" : "s");
    }
    std::fprintf(out, "\n");
}

int expand_streams(const ExpandOptions& options, const ExpandFiles& files, ExpandSummary& summary, std::FILE* out) {
    auto pass = std::make_unique<Pass>();
    long long original_size = size_of(files.original);
    pass->step_limit = options.step_limit > 0 ? options.step_limit : step_limit_for(original_size);
    int status = write_expansion(options, files, *pass, out);
    if (status != 0) return status;
    if (std::fflush(files.output) != 0 || std::ferror(files.output) != 0) {
        std::fprintf(out, "ncabs-expand: %s cannot be written; nothing written\n", options.output);
        return 2;
    }

    // The proof: both programs simulated again and compared.
    long long written_size = size_of(files.output);
    long long step_limit = options.step_limit > 0 ? options.step_limit : step_limit_for(written_size);
    ProofReport report;
    report.out = out;
    report.original_name = options.original;
    report.output_name = options.output;
    report.tolerance = options.tolerance;
    bool switch_on = options.block_delete_given && options.block_delete_on;
    CompareResult proof = prove_once(options, files.original, files.output, switch_on, false, step_limit, report);
    bool complete = proof.complete;
    // "/" blocks kept in the output mean the same under either setting:
    // that is proven too.
    if (complete && report.findings == 0 && pass->writer.slashed_blocks > 0) {
        std::fseek(files.output, 0, SEEK_SET);
        report.setting = ", with the block delete switch on";
        CompareResult on = prove_once(options, files.original, files.output, true, true, step_limit, report);
        complete = on.complete;
    }
    if (report.findings > 0) {
        std::fprintf(out, "%s: %ld difference%s found by the proof; %s was not written\n", options.original,
                     report.findings, report.findings == 1 ? "" : "s", options.output);
        return 1;
    }
    if (!complete) {
        std::fprintf(out, "%s: the proof could not follow the original to its end; %s was not written\n",
                     options.original, options.output);
        return 2;
    }
    const Writer& w = pass->writer;
    summary.lines_written = w.lines_written;
    summary.bytes = written_size;
    summary.original_blocks = count_blocks(files.original);
    summary.start_applied = pass->a->start_applied;
    summary.mode_line = pass->a->mode_line;
    summary.moves = proof.moves;
    summary.holes = proof.holes;
    summary.blocks_incremental = w.blocks_incremental;
    summary.skipped_blocks = w.skipped_blocks;
    summary.unslashed_blocks = w.unslashed_blocks;
    summary.slashed_blocks = w.slashed_blocks;
    return 0;
}

int run_expand(const ExpandOptions& options, std::FILE* out) {
    OutputRefusal refusal = check_output_target(options.output, options.original);
    if (refusal != OutputRefusal::None) {
        std::fprintf(out, "ncabs-expand: %s %s; nothing written\n", options.output, refusal_text(refusal));
        return 2;
    }
    ExpandFiles files;
    files.original = open_file_to_read(options.original);
    if (!options.start.given) files.original_again = open_file_to_read(options.original);
    if (files.original == nullptr || (!options.start.given && files.original_again == nullptr)) {
        if (files.original != nullptr) std::fclose(files.original);
        if (files.original_again != nullptr) std::fclose(files.original_again);
        std::fprintf(out, "ncabs-expand: cannot open %s\n", options.original);
        return 2;
    }
    PendingOutput pending;
    refusal = create_pending_output(options.output, options.original, pending);
    int status = 2;
    ExpandSummary summary;
    if (refusal != OutputRefusal::None) {
        std::fprintf(out, "ncabs-expand: %s %s; nothing written\n", options.output, refusal_text(refusal));
    } else {
        std::setvbuf(pending.file, nullptr, _IOFBF, 1 << 18);
        files.output = pending.file;
        status = expand_streams(options, files, summary, out);
        if (status == 0 && !publish_output(pending)) {
            std::fprintf(out, "ncabs-expand: %s cannot be replaced; nothing written\n", options.output);
            status = 2;
        }
    }
    discard_output(pending);
    std::fclose(files.original);
    if (files.original_again != nullptr) std::fclose(files.original_again);
    if (status == 0) write_summary(options, summary, out);
    return status;
}

}  // namespace ncabs::expand
