#include "check/simulator.h"

namespace ncabs::check {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The number of the first word of a line, when that word has the letter
// (either case; ":" counts as "O"); false for any other line.
bool first_word(const ProgramLine& line, char letter, long& number) {
    std::size_t i = 0;
    while (i < line.length && is_blank(line.text[i])) ++i;
    if (i == line.length) return false;
    char c = line.text[i];
    if (c == ':') c = 'O';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != letter) return false;
    ++i;
    while (i < line.length && is_blank(line.text[i])) ++i;
    long n = 0;
    bool any = false;
    while (i < line.length && line.text[i] >= '0' && line.text[i] <= '9') {
        if (n > 99999999) return false;
        n = n * 10 + (line.text[i] - '0');
        any = true;
        ++i;
    }
    number = n;
    return any;
}

// Notes, once per program, each kind of text that the lenient reading
// reads otherwise than ncabs did, as a likely cause too.
void note_reading(Simulator& sim) {
    static constexpr Cause kNoteCause[5] = {Cause::LowerCase, Cause::BlankInWord, Cause::PlusSign,
                                            Cause::SemicolonWords, Cause::LowerCase};
    for (int kind = 0; kind < 5; ++kind) {
        unsigned bit = 1u << kind;
        if ((sim.block.notes & bit) == 0) continue;
        if (bit != NoteBlockDelete)
            note_cause(sim.causes, kNoteCause[kind], sim.line.number, sim.line.text, sim.line.length);
        if ((sim.notes_seen & bit) != 0) continue;
        sim.notes_seen |= bit;
        sim.new_notes |= bit;
        sim.note_line[kind] = sim.line.number;
    }
}

// Reads the whole file once for the lines that start with an O word, and
// goes back to where the reading was.
void build_index(Simulator& sim) {
    sim.index_built = true;
    std::uint64_t back_offset = sim.reader.block_offset + sim.reader.pos;
    long back_line = sim.reader.next_line_number;
    if (!seek_program(sim.reader, 0, 1)) return;
    while (read_program_line(sim.reader, sim.line)) {
        long number = 0;
        if (!first_word(sim.line, 'O', number)) continue;
        if (sim.indexed == kMaxIndexedPrograms) {
            sim.index_full = true;
            continue;
        }
        ProgramEntry& entry = sim.programs[sim.indexed++];
        entry.number = number;
        entry.offset = sim.reader.block_offset + sim.reader.pos;
        entry.line = sim.reader.next_line_number;
    }
    seek_program(sim.reader, back_offset, back_line);
}

void enter(Simulator& sim, std::uint64_t offset, long line, long repeats) {
    if (sim.depth == kMaxCallDepth) {
        stop_simulation(sim, "subprogram calls nested deeper than 10 levels");
        return;
    }
    CallFrame& frame = sim.frames[sim.depth++];
    frame.return_offset = sim.reader.block_offset + sim.reader.pos;
    frame.return_line = sim.reader.next_line_number;
    frame.start_offset = offset;
    frame.start_line = line;
    frame.repeats_left = repeats;
    if (!seek_program(sim.reader, offset, line)) stop_simulation(sim, "a subprogram the file cannot be read back to");
}

}  // namespace

void start_simulation(Simulator& sim, std::FILE* file, const char* name, const StartPosition& start) {
    sim.name = name;
    sim.start = start;
    attach_program(sim.reader, file);
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        m.data = machine_data(set);
        m.position = m.data.start;
        m.g92 = Point{};
        m.g52 = Point{};
        sim.origin[set] = m.data.work_offset[0];
    }
}

void stop_simulation(Simulator& sim, const char* reason) {
    if (sim.state == RunState::Stopped) return;
    sim.state = RunState::Stopped;
    sim.reason = reason;
    sim.reason_line = sim.line.number;
    sim.holes.holes_left = 0;
    sim.queued = 0;
}

void end_program(Simulator& sim) {
    if (sim.state == RunState::Running) sim.state = RunState::Ended;
}

void call_program(Simulator& sim, long number, long repeats) {
    if (repeats <= 0) return;
    note_cause(sim.causes, Cause::SubprogramCall, sim.line.number, sim.line.text, sim.line.length);
    long call_line = sim.line.number;
    if (!sim.index_built) build_index(sim);
    sim.line.number = call_line;
    for (int i = 0; i < sim.indexed; ++i) {
        if (sim.programs[i].number != number) continue;
        enter(sim, sim.programs[i].offset, sim.programs[i].line, repeats);
        return;
    }
    stop_simulation(sim, sim.index_full ? "a call to a program beyond the first 1024 of the file"
                                        : "a call to a program that is not in the file");
}

void call_label(Simulator& sim, long label, long repeats) {
    if (repeats <= 0) return;
    note_cause(sim.causes, Cause::SubprogramCall, sim.line.number, sim.line.text, sim.line.length);
    for (int i = 0; i < sim.cached_labels; ++i) {
        if (sim.labels[i].label != label) continue;
        enter(sim, sim.labels[i].offset, sim.labels[i].line, repeats);
        return;
    }
    // The labelled line, searched from the start of the file.
    std::uint64_t back_offset = sim.reader.block_offset + sim.reader.pos;
    long back_line = sim.reader.next_line_number;
    long call_line = sim.line.number;
    LabelEntry entry;
    bool located = false;
    if (seek_program(sim.reader, 0, 1)) {
        while (!located && read_program_line(sim.reader, sim.line)) {
            long number = 0;
            if (first_word(sim.line, 'N', number) && number == label) {
                entry = {label, sim.line.offset, sim.line.number};
                located = true;
            }
        }
    }
    seek_program(sim.reader, back_offset, back_line);
    sim.line.number = call_line;
    if (!located) {
        stop_simulation(sim, "a call to a label that is not in the file");
        return;
    }
    if (sim.cached_labels < kMaxCachedLabels) sim.labels[sim.cached_labels++] = entry;
    enter(sim, entry.offset, entry.line, repeats);
}

void return_from_program(Simulator& sim) {
    if (sim.depth == 0) {
        stop_simulation(sim, "M99 in the main program, which repeats it without end");
        return;
    }
    CallFrame& frame = sim.frames[sim.depth - 1];
    if (--frame.repeats_left > 0) {
        if (!seek_program(sim.reader, frame.start_offset, frame.start_line))
            stop_simulation(sim, "a subprogram the file cannot be read back to");
        return;
    }
    --sim.depth;
    if (!seek_program(sim.reader, frame.return_offset, frame.return_line))
        stop_simulation(sim, "a call the file cannot be read back to");
}

bool next_motion(Simulator& sim, Motion& motion) {
    for (;;) {
        if (sim.queued > 0) {
            motion = sim.queue[0];
            for (int i = 1; i < sim.queued; ++i) sim.queue[i - 1] = sim.queue[i];
            --sim.queued;
            return true;
        }
        if (sim.holes.holes_left > 0) {
            next_hole(sim, motion);
            return true;
        }
        if (sim.state == RunState::Stopped) return false;
        if (sim.state == RunState::Ended) {
            if (sim.end_given) return false;
            sim.end_given = true;
            end_motion(sim, motion);
            return true;
        }
        if (!read_program_line(sim.reader, sim.line)) {
            if (sim.reader.failed) {
                stop_simulation(sim, "a read of the file failed");
            } else if (sim.depth > 0) {
                stop_simulation(sim, "the file ends inside a subprogram, before its M99");
            } else {
                sim.state = RunState::Ended;
            }
            continue;
        }
        if (++sim.blocks > sim.block_limit) {
            stop_simulation(sim, "more blocks than the checker runs, as a loop of calls makes");
            continue;
        }
        if (sim.line.too_long) {
            stop_simulation(sim, "a line longer than 65,535 characters");
            continue;
        }
        read_block(sim.line.text, sim.line.length, sim.block);
        note_reading(sim);
        sim.out = &motion;
        sim.out_filled = false;
        execute_block(sim);
        if (sim.out_filled) return true;
    }
}

}  // namespace ncabs::check
