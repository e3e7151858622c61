#include "check/run_check.h"

#include <cstring>
#include <memory>

#include "check/report.h"
#include "check/svg_plot.h"
#include "files/file_names.h"
#include "files/pipes.h"
#include "files/progress.h"
#include "machine/compare.h"
#include "macro/dialect.h"
#include "macro/language.h"

namespace ncabs::check {

using namespace machine;

namespace {

// What one comparison of the two programs found, beside the comparison's
// own result: what the simulations alone know.
struct RunOutcome {
    CompareResult result;
    bool saw_block_delete = false;
    bool start_applied = false;
    long start_line = 0;  // where the start was taken
    long mode_line = 0;
    double unit = 1.0;                            // of the original's first motion
    char numbers_note[512] = {};                  // how numbers without a point were read, where no control was named
    char m_code_notes[kAssumedNotesLength] = {};  // the machine builder's M codes met
};

// The report and the picture, both fed by the one comparison.
struct Readers {
    Report* report = nullptr;
    Plot* plot = nullptr;  // null when no picture is drawn
    Progress* progress = nullptr;
    long long compared = 0;  // motions of the original
    bool draw_motions = true;
    bool unit_known = false;
    double unit = 1.0;
};

void read_motion(void* context, int program, const Motion& motion) {
    Readers& readers = *static_cast<Readers*>(context);
    if (program == 0 && !readers.unit_known && is_motion(motion.kind)) {
        readers.unit = motion.unit;
        readers.unit_known = true;
    }
    if (program == 0) tell_progress(*readers.progress, ++readers.compared);
    if (readers.plot != nullptr && readers.draw_motions) plot_motion(readers.plot, program, motion);
}

void read_finding(void* context, const Finding& finding) {
    Readers& readers = *static_cast<Readers*>(context);
    end_progress(*readers.progress);  // the finding's line begins clean
    report_finding(readers.report, finding);
    if (readers.plot == nullptr || !readers.report->last_was_new) return;
    // Numbered as the report counts it, over both runs.
    auto marked = std::make_unique<Finding>(finding);
    marked->number = readers.report->findings;
    plot_finding(readers.plot, *marked);
}

void read_cause(void* context, const CauseEvent& cause) {
    end_progress(*static_cast<Readers*>(context)->progress);
    report_cause(static_cast<Readers*>(context)->report, cause);
}

RunOutcome compare_once(std::FILE* original_file, std::FILE* converted_file, const CheckOptions& options,
                        bool block_delete, Readers& readers) {
    auto original = std::make_unique<Simulator>();
    auto converted = std::make_unique<Simulator>();
    auto original_macros = std::make_unique<macro::MacroState>();
    auto converted_macros = std::make_unique<macro::MacroState>();
    SimulationSetup setup;
    setup.start = options.start;
    setup.block_delete = block_delete;
    setup.step_limit = options.step_limit;
    setup.control = options.control;
    setup.control_named = options.control_named;
    setup.name = options.original;
    setup.language = macro::parametric_language(*original_macros);
    start_simulation(*original, original_file, setup);
    // A converted program that sets no start runs from wherever the machine
    // stands, as on a control; only the original's start must be known.
    setup.name = options.converted;
    setup.require_start = false;
    setup.control = options.to_named ? options.to : options.control;
    setup.control_named = options.control_named || options.to_named;
    setup.language = macro::parametric_language(*converted_macros);
    start_simulation(*converted, converted_file, setup);

    CompareSetup compare;
    compare.tolerance = options.tolerance;
    compare.observer.context = &readers;
    compare.observer.motion = read_motion;
    compare.observer.finding = read_finding;
    compare.observer.cause = read_cause;
    RunOutcome outcome;
    outcome.result = compare_motions(motion_source(*original), motion_source(*converted), compare);
    outcome.saw_block_delete = original->saw_block_delete || converted->saw_block_delete;
    outcome.start_applied = original->start_applied;
    outcome.mode_line = original->mode_line;
    outcome.start_line = original->start_line;
    without_point_note(*original, outcome.numbers_note, sizeof outcome.numbers_note);
    assumed_m_code_notes(*original, outcome.m_code_notes, sizeof outcome.m_code_notes);
    outcome.unit = readers.unit;
    return outcome;
}

bool rewind_file(std::FILE* file) {
    std::clearerr(file);
    return std::fseek(file, 0, SEEK_SET) == 0;
}

// The size of a file opened to read, or 0 when it cannot be told (a pipe).
long long file_size(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    long long size = std::ftell(file);
    if (!rewind_file(file)) return 0;
    return size < 0 ? 0 : size;
}

// What the second program is, by the line an expansion opens with.
SecondProgram second_program(std::FILE* file) {
    if (!rewind_file(file)) return SecondProgram::Converted;
    char head[4096];
    std::size_t n = std::fread(head, 1, sizeof head - 1, file);
    head[n] = '\0';
    rewind_file(file);
    if (std::strstr(head, "(EXPANDED FLAT BY NCABS-EXPAND)") != nullptr) return SecondProgram::Flat;
    if (std::strstr(head, "(EXPANDED BY NCABS-EXPAND)") != nullptr) return SecondProgram::Expanded;
    return SecondProgram::Converted;
}

void write_tolerance(std::FILE* out, double millimetres, double unit) {
    if (unit == 1.0) {
        std::fprintf(out, "%.4f mm", millimetres);
    } else {
        std::fprintf(out, "%.7f in (%.4f mm)", millimetres / unit, millimetres);
    }
}

void write_number(std::FILE* out, double value) {
    // At least three decimals, more where the value has them.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0' && n > 3 && text[n - 4] != '.') --n;
    text[n] = '\0';
    std::fputs(std::strcmp(text, "-0.000") == 0 ? "0.000" : text, out);
}

void write_start(std::FILE* out, const CheckOptions& options, const RunOutcome& run) {
    if (run.start_applied) {
        std::fprintf(out, "; start");
        for (int a = 0; a < 3; ++a) {
            std::fprintf(out, " %c", kAxisLetters[a]);
            write_number(out, options.start.xyz[a]);
        }
        std::fprintf(out, " (from --start)");
    } else if (options.start.given && run.start_line != 0) {
        std::fprintf(out, "; --start not used: the program sets its start with G92 at line %ld", run.start_line);
    }
}

// A start whose numbers hold no point counts thousandths, as ncabs reads
// its answers: say so, since --start 0,0,50 puts Z at 0.05.
void note_start_without_point(std::FILE* out, const CheckOptions& options) {
    const char* text = options.start_text;
    if (text == nullptr || std::strchr(text, '.') != nullptr) return;
    bool any = false;
    for (double v : options.start.xyz) any = any || v != 0.0;
    if (!any) return;
    std::fprintf(out,
                 "%s: note: --start %s has no decimal point, so each number counts thousandths, as ncabs reads the "
                 "answers at its prompts; write 50. for 50\n",
                 options.original, text);
}

// Why the original's simulation stopped, when it did.
void write_original_stop(std::FILE* out, const CheckOptions& options, const RunOutcome& run, const Report& report) {
    const CompareResult& r = run.result;
    if (r.original_stop == StopReason::NeedsStart) {
        if (report.first_move_before_mode_line != 0) {
            std::fprintf(out,
                         "%s:%ld: the program sets no start with G92, and ncabs does not ask for one: it stops at "
                         "this line, which moves before the mode line, with its warning that the location of "
                         "G92/G90/G91 may be wrong. Put the mode line (G92 X Y Z, or G90 or G91) before the first "
                         "move\n",
                         options.original, report.first_move_before_mode_line);
        } else {
            std::fprintf(out,
                         "%s:%ld: %s here depends on where the tool stands at the start; the program sets no start "
                         "with G92, so ncabs asked for it at line %ld: give the start you typed, --start X,Y,Z\n",
                         options.original, r.original_stop_line, r.original_stop_detail, run.mode_line);
        }
        return;
    }
    if (r.original_stop == StopReason::StepLimit) {
        char limit[32];
        with_thousands(options.step_limit, limit, sizeof limit);
        if (r.original_stop_detail[0] != '\0') {
            std::fprintf(out,
                         "%s:%ld: stopped: %s would run more than %s blocks and holes, the most a program of this "
                         "size is given; nothing is compared\n",
                         options.original, r.original_stop_line, r.original_stop_detail, limit);
        } else {
            std::fprintf(out,
                         "%s:%ld: stopped: more than %s blocks and holes run, the most a program of this size is "
                         "given, as a loop of calls or a huge repeat count makes; nothing from here on is compared\n",
                         options.original, r.original_stop_line, limit);
        }
        return;
    }
    char stop[2 * kStopDetailLength + 128];
    stop_text(r.original_stop, r.original_stop_detail, stop, sizeof stop);
    std::fprintf(out, "%s:%ld: %s: %s; nothing from here on is compared\n", options.original, r.original_stop_line,
                 stop_is_limit(r.original_stop) ? "stopped" : "not followed", stop);
}

// The check itself, with options.step_limit set.
int check_with_limit(std::FILE* original_file, std::FILE* converted_file, const CheckOptions& options, std::FILE* out);

}  // namespace

int run_check(const CheckOptions& options, std::FILE* out) {
    // A program from standard input has no file the picture could name.
    if (options.plot != nullptr &&
        ((!options.original_from_stdin && names_same_file(options.plot, options.original)) ||
         (!options.converted_from_stdin && names_same_file(options.plot, options.converted)))) {
        std::fprintf(out, "ncabs-check: the picture %s would overwrite a program\n", options.plot);
        return 2;
    }
    std::FILE* original_file =
        options.original_from_stdin ? standard_input_copy() : open_file_to_read(options.original);
    if (original_file == nullptr) {
        std::fprintf(out, "ncabs-check: cannot open %s\n", options.original);
        return 2;
    }
    std::FILE* converted_file =
        options.converted_from_stdin ? standard_input_copy() : open_file_to_read(options.converted);
    if (converted_file == nullptr) {
        std::fclose(original_file);
        std::fprintf(out, "ncabs-check: cannot open %s\n", options.converted);
        return 2;
    }
    int status = check_programs(original_file, converted_file, options, out);
    std::fclose(original_file);
    std::fclose(converted_file);
    return status;
}

int check_programs(std::FILE* original_file, std::FILE* converted_file, const CheckOptions& options, std::FILE* out) {
    CheckOptions run_options = options;
    if (!options.control_named) {
        // The original decides: a second program with macros of the other
        // control is refused where its simulation meets them.
        char text[512];
        macro::DialectVerdict verdict = macro::DialectVerdict::AsNamed;
        if (!macro::settle_control(original_file, options.original, run_options.control, run_options.control_named,
                                   verdict, text, sizeof text)) {
            std::fprintf(out, "ncabs-check: cannot read %s\n", options.original);
            return 2;
        }
        if (verdict != macro::DialectVerdict::AsNamed) std::fprintf(out, "%s\n", text);
        if (verdict == macro::DialectVerdict::Both) return 2;
    }
    if (run_options.step_limit == 0) {
        long long larger = file_size(original_file);
        long long converted_size = file_size(converted_file);
        if (converted_size > larger) larger = converted_size;
        run_options.step_limit = step_limit_for(larger);
    }
    return check_with_limit(original_file, converted_file, run_options, out);
}

namespace {

// The block delete setting the summary names: both when the program was
// compared under both, the one --block-delete gave, or none.
const char* setting_named(const CheckOptions& options, bool both_settings) {
    if (both_settings) return "; block delete switch off and on";
    if (!options.block_delete_given) return "";
    return options.block_delete_on ? "; block delete switch on" : "; block delete switch off";
}

int check_with_limit(std::FILE* original_file, std::FILE* converted_file, const CheckOptions& options, std::FILE* out) {
    auto report = std::make_unique<Report>();
    report->out = out;
    report->original_name = options.original;
    report->converted_name = options.converted;
    report->tolerance = options.tolerance;
    std::unique_ptr<Plot> plot;
    if (options.plot != nullptr) plot = std::make_unique<Plot>();
    Readers readers;
    readers.report = report.get();
    readers.plot = plot.get();
    Progress progress;
    begin_progress(progress, options.original, original_file, "motions compared");
    readers.progress = &progress;

    note_start_without_point(out, options);
    // Without --block-delete the operator may run with the switch either
    // way: a program with "/" blocks is compared again with it on.
    bool first_setting = options.block_delete_given && options.block_delete_on;
    if (first_setting) report->setting = ", with the block delete switch on";
    RunOutcome first = compare_once(original_file, converted_file, options, first_setting, readers);
    bool complete = first.result.complete;
    bool both_settings = !options.block_delete_given && complete && first.saw_block_delete;
    long differing = first.result.differing;
    if (both_settings) {
        if (!rewind_file(original_file) || !rewind_file(converted_file)) {
            end_progress(progress);
            std::fprintf(out, "%s: cannot read the programs again for the block delete switch on\n", options.original);
            return 2;
        }
        end_progress(progress);
        std::fprintf(out,
                     "%s: note: blocks that begin with \"/\" were compared with the block delete switch off; "
                     "now with it on\n",
                     options.original);
        report->second_run = true;
        report->setting = ", with the block delete switch on";
        readers.draw_motions = false;
        long findings_before = report->findings;
        RunOutcome second = compare_once(original_file, converted_file, options, true, readers);
        complete = second.result.complete;
        if (report->findings > findings_before) differing += second.result.differing;
        end_progress(progress);
        if (!complete) write_original_stop(out, options, second, *report);
    } else if (!complete) {
        write_original_stop(out, options, first, *report);
    }
    end_progress(progress);

    const CompareResult& r = first.result;
    if (complete && report->findings == 0 && r.motions == 0) {
        macro::DialectSign sub;
        if (macro::defines_uncalled_subroutines(original_file, sub)) {
            std::fprintf(out, "%s:%ld: defines %s, which nothing in the file calls: check the program that calls it\n",
                         options.original, sub.line, sub.text);
            return 2;
        }
    }
    bool no_motion_to_compare = false, cr_alone = false;
    if (complete && report->findings == 0 && r.motions == 0) {
        bool original_words = false, converted_words = false, converted_cr = false;
        scan_program_text(original_file, 0, original_words, cr_alone);
        scan_program_text(converted_file, 0, converted_words, converted_cr);
        no_motion_to_compare = original_words || converted_words;
        cr_alone = cr_alone || converted_cr;
    }

    if (first.numbers_note[0] != '\0') std::fprintf(out, "%s\n", first.numbers_note);
    std::fputs(first.m_code_notes, out);
    if (report->findings > 0) {
        char findings[32], in[32], of[32];
        with_thousands(report->findings, findings, sizeof findings);
        with_thousands(differing, in, sizeof in);
        with_thousands(r.motions, of, sizeof of);
        std::fprintf(out, "%s: %s difference%s in %s of %s move%s; first at line %ld%s%s", options.original, findings,
                     report->findings == 1 ? "" : "s", in, of, r.motions == 1 ? "" : "s", report->first_line,
                     complete ? "" : "; not checked in full", setting_named(options, both_settings));
    } else if (!complete) {
        std::fprintf(out, "%s: not checked in full", options.original);
    } else if (no_motion_to_compare) {
        std::fprintf(
            out, "%s: not checked: the programs hold axis words but give no motion%s", options.original,
            cr_alone ? "; their lines end in CR alone, which neither a control nor ncabs reads as a line end" : "");
    } else {
        char moves[32], holes[32];
        with_thousands(r.moves, moves, sizeof moves);
        with_thousands(r.holes, holes, sizeof holes);
        std::fprintf(out, "same toolpath: %s move%s, %s hole%s, largest difference ", moves, r.moves == 1 ? "" : "s",
                     holes, r.holes == 1 ? "" : "s");
        std::fprintf(out, first.unit == 1.0 ? "%.4f mm" : "%.5f in", r.largest / first.unit);
        std::fprintf(out, ", within ");
        write_tolerance(out, options.tolerance, first.unit);
        std::fputs(setting_named(options, both_settings), out);
    }
    write_start(out, options, first);
    std::fprintf(out, "\n");

    int status = report->findings > 0 ? 1 : !complete || no_motion_to_compare ? 2 : 0;
    if (plot != nullptr &&
        !write_plot(*plot, options.plot, options.original, options.converted, second_program(converted_file))) {
        std::fprintf(out, "ncabs-check: cannot write %s\n", options.plot);
        return 2;
    }
    return status;
}

}  // namespace

}  // namespace ncabs::check
