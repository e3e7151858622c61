#include "machine/simulator.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ncabs::machine {

namespace {

// A count with commas between thousands: 20,000,000.
void with_thousands(long long value, char out[32]) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%lld", value < 0 ? 0 : value);
    int k = 0;
    for (int i = 0; i < n && k < 30; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out[k++] = ',';
        out[k++] = digits[i];
    }
    out[k] = '\0';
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

// Reads the whole file once for the lines that start with an O word, and
// goes back to where the reading was.
void build_index(Simulator& sim) {
    ProgramIndex& index = sim.index;
    index.built = true;
    std::uint64_t back_offset = sim.reader.block_offset + sim.reader.pos;
    long back_line = sim.reader.next_line_number;
    if (!seek_program(sim.reader, 0, 1)) return;
    while (read_program_line(sim.reader, sim.scan)) {
        long number = 0;
        if (!first_word(sim.scan, 'O', number)) continue;
        if (index.count == kMaxIndexedPrograms) {
            index.full = true;
            continue;
        }
        ProgramEntry& entry = index.programs[index.count++];
        entry.number = number;
        entry.offset = sim.reader.block_offset + sim.reader.pos;
        entry.line = sim.reader.next_line_number;
    }
    seek_program(sim.reader, back_offset, back_line);
}

void give_call(Simulator& sim) {
    if (!sim.setup.give_blocks) return;
    Motion& event = new_event(sim);
    event.kind = MotionKind::Call;
    event.line = sim.frames[sim.depth - 1].call_line;
}

}  // namespace

void enter_program(Simulator& sim, std::uint64_t offset, long line, long repeats) {
    if (sim.depth == kMaxCallDepth) {
        stop_simulation(sim, StopReason::CallsTooDeep);
        return;
    }
    CallFrame& frame = sim.frames[sim.depth++];
    sim.saved_modes[sim.depth] = SavedModes{};
    frame.return_offset = sim.reader.block_offset + sim.reader.pos;
    frame.return_line = sim.reader.next_line_number;
    frame.start_offset = offset;
    frame.start_line = line;
    frame.call_line = sim.line.number;
    frame.repeats = repeats;
    frame.repeats_left = repeats;
    frame.start_steps = sim.steps;
    frame.tag = kPlainCallTag;
    if (!seek_program(sim.reader, offset, line)) {
        stop_simulation(sim, StopReason::CannotReadBack);
        return;
    }
    give_call(sim);
}

namespace {

bool pop_queued(Simulator& sim, Motion& motion) {
    if (sim.queued == 0) return false;
    motion = sim.queue[sim.queue_head];
    sim.queue_head = (sim.queue_head + 1) % kQueuedEvents;
    --sim.queued;
    return true;
}

}  // namespace

bool over_step_limit(Simulator& sim) {
    if (++sim.steps <= sim.setup.step_limit) return false;
    stop_simulation(sim, StopReason::StepLimit);
    return true;
}

void start_simulation_of_source(Simulator& sim, std::size_t (*pull)(void*, unsigned char*, std::size_t), void* context,
                                const SimulationSetup& setup) {
    start_simulation(sim, nullptr, setup);
    attach_program_source(sim.reader, pull, context);
}

void start_simulation(Simulator& sim, std::FILE* file, const SimulationSetup& setup) {
    sim.setup = setup;
    sim.rules = &control_rules(setup.control);
    sim.readers = setup.control_named ? control_bit(setup.control) : kAllControls;
    sim.state_in_language = false;
    sim.call_text[0] = '\0';
    if (setup.language.start != nullptr) setup.language.start(setup.language.context, MachineView{&sim});
    sim.saved_modes[0] = SavedModes{};
    attach_program(sim.reader, file);
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        m.data = machine_data(set);
        m.position = m.data.start;
        m.g92 = Point{};
        m.g92_saved = Point{};
        m.g52 = Point{};
    }
    update_origin(sim);
}

Motion& new_event(Simulator& sim) {
    if (!sim.out_filled) {
        sim.out_filled = true;
        return *sim.out;
    }
    // The queue holds the most a block gives out; past that the oldest is
    // overwritten rather than written out of bounds.
    if (sim.queued == kQueuedEvents) {
        sim.queue_head = (sim.queue_head + 1) % kQueuedEvents;
        --sim.queued;
    }
    Motion& event = sim.queue[(sim.queue_head + sim.queued) % kQueuedEvents];
    ++sim.queued;
    return event;
}

Motion& new_motion(Simulator& sim, MotionKind kind) {
    sim.moved = true;
    Motion& motion = new_event(sim);
    // Field by field: a motion is large, and most fields belong to arcs or
    // holes alone.
    motion.kind = kind;
    motion.line = sim.line.number;
    motion.causes = 0;
    motion.unit = unit_scale(sim.modal);
    motion.plane = Plane::XY;
    motion.clockwise = false;
    motion.full_circle = false;
    motion.extra_turns = 0;
    motion.by_radius = false;
    motion.radius = 0.0;
    motion.cycle = GCode::None;
    motion.repeat = 0;
    motion.peck = 0.0;
    motion.peck_reduce = 0.0;
    motion.peck_least = 0.0;
    motion.seconds = 0.0;
    for (int set = 0; set < kDataSets; ++set) {
        motion.end[set] = sim.machine[set].position;
        motion.origin[set] = sim.origin[set];
        motion.centre[set][0] = motion.centre[set][1] = 0.0;
        motion.r_level[set] = motion.bottom[set] = motion.initial_level[set] = 0.0;
    }
    return motion;
}

void note_cause(Simulator& sim, Cause cause) {
    unsigned bit = 1u << static_cast<int>(cause);
    if ((sim.block_causes & bit) != 0) return;
    sim.block_causes |= bit;
    Motion& event = new_event(sim);
    event.kind = MotionKind::Cause;
    event.cause = cause;
    event.line = sim.line.number;
    // The block without its leading and trailing blanks, shortened, in
    // printable characters; for a macro call (G65, an O-word call), whose
    // block keeps only its comments, the call as written.
    const char* text = sim.line.text;
    std::size_t length = sim.line.length;
    if (sim.call_text[0] != '\0') {
        text = sim.call_text;
        length = std::strlen(text);
    }
    while (length > 0 && is_blank(*text)) {
        ++text;
        --length;
    }
    while (length > 0 && is_blank(text[length - 1])) --length;
    constexpr std::size_t kShown = 48;  // of a long block, its first 44 characters and "..."
    std::size_t keep = length < kShown - 1 ? length : kShown - 4;
    std::size_t n = 0;
    for (std::size_t i = 0; i < keep; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        event.text[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (keep < length) {
        std::memcpy(event.text + n, "...", 3);
        n += 3;
    }
    event.text[n] = '\0';
}

void stop_simulation(Simulator& sim, StopReason reason, const char* detail) {
    stop_simulation_at(sim, reason, sim.line.number, detail);
}

void stop_simulation_at(Simulator& sim, StopReason reason, long line, const char* detail) {
    if (sim.state == RunState::Stopped || sim.state == RunState::Finished) return;
    sim.state = RunState::Stopped;
    sim.reason = reason;
    sim.reason_line = line;
    std::snprintf(sim.reason_detail, sizeof sim.reason_detail, "%s", detail != nullptr ? detail : "");
    sim.holes.holes_left = 0;
    Motion& event = new_event(sim);
    event.kind = MotionKind::Stop;
    event.stop = reason;
    event.line = line;
    std::memcpy(event.text, sim.reason_detail, sizeof event.text);
}

bool would_pass_step_limit(Simulator& sim, long long steps, long line, const char* what) {
    if (steps <= sim.setup.step_limit - sim.steps) return false;
    char detail[kStopDetailLength];
    if (std::snprintf(detail, sizeof detail, "%s", what) < 0) detail[0] = '\0';
    stop_simulation_at(sim, StopReason::StepLimit, line, detail);
    return true;
}

void update_origin(Simulator& sim) {
    for (int set = 0; set < kDataSets; ++set) {
        const MachineState& m = sim.machine[set];
        for (int a = 0; a < kAxes; ++a)
            sim.origin[set].v[a] = m.data.work_offset[sim.modal.work].v[a] + m.g52.v[a] + m.g92.v[a];
    }
}

void end_program(Simulator& sim, ProgramEnd by) {
    if (sim.state != RunState::Running) return;
    sim.state = RunState::Ended;
    sim.ended_by = by;
    sim.end_line = sim.line.number;
}

void call_program(Simulator& sim, long number, long repeats) {
    if (repeats <= 0) return;
    note_cause(sim, Cause::SubprogramCall);
    if (!sim.index.built) build_index(sim);
    for (int i = 0; i < sim.index.count; ++i) {
        const ProgramEntry& entry = sim.index.programs[i];
        if (entry.number != number) continue;
        enter_program(sim, entry.offset, entry.line, repeats);
        return;
    }
    char program[24];
    std::snprintf(program, sizeof program, "O%ld", number);
    stop_simulation(sim, sim.index.full ? StopReason::CallBeyondIndex : StopReason::CallNotInFile, program);
}

void call_label(Simulator& sim, long label, long repeats) {
    if (repeats <= 0) return;
    note_cause(sim, Cause::SubprogramCall);
    ProgramIndex& index = sim.index;
    for (int i = 0; i < index.cached_labels; ++i) {
        if (index.labels[i].label != label) continue;
        enter_program(sim, index.labels[i].offset, index.labels[i].line, repeats);
        return;
    }
    // The labelled line, searched from the start of the file.
    std::uint64_t back_offset = sim.reader.block_offset + sim.reader.pos;
    long back_line = sim.reader.next_line_number;
    LabelEntry entry;
    bool located = false;
    if (seek_program(sim.reader, 0, 1)) {
        while (!located && read_program_line(sim.reader, sim.scan)) {
            long number = 0;
            if (first_word(sim.scan, 'N', number) && number == label) {
                entry = {label, sim.scan.offset, sim.scan.number};
                located = true;
            }
        }
    }
    seek_program(sim.reader, back_offset, back_line);
    if (!located) {
        char block[24];
        std::snprintf(block, sizeof block, "N%ld", label);
        stop_simulation(sim, StopReason::LabelNotInFile, block);
        return;
    }
    if (index.cached_labels < kMaxCachedLabels) index.labels[index.cached_labels++] = entry;
    enter_program(sim, entry.offset, entry.line, repeats);
}

void return_from_program(Simulator& sim) {
    if (sim.depth == 0) {
        stop_simulation(sim, StopReason::ReturnInMainProgram);
        return;
    }
    CallFrame& frame = sim.frames[sim.depth - 1];
    if (frame.repeats_left == frame.repeats && frame.repeats > 1) {
        // The first pass has run: the others run the same blocks.
        long long pass = sim.steps - frame.start_steps;
        long long rest = frame.repeats - 1;
        long long estimate =
            pass > 0 && rest > (sim.setup.step_limit / pass) + 1 ? sim.setup.step_limit + 1 : pass * rest;
        char passes[32], each[32], what[160];
        with_thousands(frame.repeats, passes);
        with_thousands(pass, each);
        std::snprintf(what, sizeof what, "the calls of this block, %s passes of %s blocks and holes each,", passes,
                      each);
        if (would_pass_step_limit(sim, estimate, frame.call_line, what)) return;
    }
    if (--frame.repeats_left > 0) {
        // Each pass returns: where M73 saved the modes, they are set again,
        // and the next pass saves anew.
        SavedModes& pass = sim.saved_modes[sim.depth];
        if (pass.valid && pass.restore_on_return && !restore_modes(sim, pass)) return;
        pass = SavedModes{};
        const LineLanguage& language = sim.setup.language;
        if (language.call_returned != nullptr)
            language.call_returned(language.context, sim.depth - 1, frame.tag, false);
        if (!seek_program(sim.reader, frame.start_offset, frame.start_line)) {
            stop_simulation(sim, StopReason::CannotReadBack);
            return;
        }
        give_call(sim);
        return;
    }
    --sim.depth;
    const LineLanguage& language = sim.setup.language;
    if (language.call_returned != nullptr) language.call_returned(language.context, sim.depth, frame.tag, true);
    const SavedModes& saved = sim.saved_modes[sim.depth + 1];
    if (saved.valid && saved.restore_on_return && !restore_modes(sim, saved)) return;
    if (!seek_program(sim.reader, frame.return_offset, frame.return_line))
        stop_simulation(sim, StopReason::CannotReadBack);
}

void return_to_label(Simulator& sim, long label) {
    if (sim.depth > 0) {
        const CallFrame& frame = sim.frames[sim.depth - 1];
        if (frame.repeats > 1) {
            char text[kStopDetailLength];
            std::snprintf(text, sizeof text, "M99 P%ld from a subprogram called more than once", label);
            stop_simulation(sim, StopReason::ReturnToLabel, text);
            return;
        }
        return_from_program(sim);
        if (sim.state != RunState::Running) return;
    }
    // The language's jumps find the label, and leave the loops it jumps out of.
    const LineLanguage& language = sim.setup.language;
    if (language.jump_to_label == nullptr) {
        char text[kStopDetailLength];
        std::snprintf(text, sizeof text, "M99 P%ld", label);
        stop_simulation(sim, StopReason::ReturnToLabel, text);
        return;
    }
    language.jump_to_label(language.context, label);
}

void assumed_m_code_notes(const Simulator& sim, char* out, std::size_t capacity) {
    std::size_t n = 0;
    out[0] = '\0';
    auto add = [&](const char* text) {
        for (; *text != '\0' && n + 1 < capacity; ++text) out[n++] = *text;
        out[n] = '\0';
    };
    for (int i = 0; i < sim.assumed_m_count; ++i) {
        const AssumedMCode& m = sim.assumed_m[i];
        char text[160], count[32] = "";
        if (m.count > 1) with_thousands(m.count, count);
        std::snprintf(text, sizeof text, "%.60s:%ld: note: M%ld%s%s%s: taken as changing no position; ", sim.setup.name,
                      m.line, m.code, m.count > 1 ? " (" : "", count, m.count > 1 ? " times)" : "");
        add(text);
        add("a machine's own M code can call a macro\n");
    }
    if (sim.assumed_m_more) {
        add(sim.setup.name);
        add(": note: more machine builder's M codes, each taken as changing no position\n");
    }
}

bool set_g92_offsets(Simulator& sim, GCode code) {
    // LinuxCNC keeps the parameters of the G92 offset from run to run: until
    // the program sets them, G92.3 reads machine data.
    if (code == GCode::G92_3 && !sim.g92_parameters_set) {
        stop_simulation(sim, StopReason::NotFollowed,
                        "G92.3 before the program sets the G92 offset, which an earlier run left");
        return false;
    }
    if (code == GCode::G92_1) sim.g92_parameters_set = true;
    for (int set = 0; set < kDataSets; ++set) {
        MachineState& m = sim.machine[set];
        if (code == GCode::G92_3) {
            m.g92 = m.g92_saved;
        } else {
            m.g92 = Point{};
            if (code == GCode::G92_1) m.g92_saved = Point{};
        }
    }
    sim.modal.g92_applied = code == GCode::G92_3;
    update_origin(sim);
    return true;
}

bool restore_modes(Simulator& sim, const SavedModes& saved) {
    if (sim.unkept_mode_changes != saved.unkept_mode_changes) {
        stop_simulation(sim, StopReason::NotFollowed,
                        "modes set again after G43, a spindle, coolant or like change since their save");
        return false;
    }
    ModalState& modal = sim.modal;
    // restore_settings sets whether the G92 offsets apply, by G92.2 or
    // G92.3, before the other modes.
    if (modal.g92_applied != saved.modal.g92_applied &&
        !set_g92_offsets(sim, saved.modal.g92_applied ? GCode::G92_3 : GCode::G92_2))
        return false;
    modal.units = saved.modal.units;
    modal.plane = saved.modal.plane;
    modal.distance = saved.modal.distance;
    modal.return_level = saved.modal.return_level;
    modal.return_level_given = saved.modal.return_level_given;
    modal.feed = saved.modal.feed;
    if (modal.work != saved.modal.work) {
        modal.work = saved.modal.work;
        update_origin(sim);
    }
    sim.modes_restored = true;
    sim.restored_before_words = false;
    sim.restored = sim.modal;
    return true;
}

void without_point_note(const Simulator& sim, char* out, std::size_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    if (sim.setup.control_named || sim.words_without_point == 0) return;
    char count[32];
    with_thousands(sim.words_without_point, count);
    bool one = sim.words_without_point == 1;
    std::snprintf(out, capacity,
                  "%s:%ld: note: %s dimension word%s no decimal point%s. %s read as Fanuc and Haas read %s, in "
                  "least increments (X10 is 0.010 mm, 0.0010 in); --control linuxcnc or --control grbl reads %s as "
                  "whole units (X10 is 10 mm)",
                  sim.setup.name, sim.first_without_point, count, one ? " has" : "s have",
                  one ? ", at this line" : "; the first is at this line", one ? "It is" : "They are",
                  one ? "it" : "them", one ? "it" : "them");
}

namespace {

bool same_point(const Point& a, const Point& b) {
    for (int axis = 0; axis < kAxes; ++axis)
        if (std::fabs(a.v[axis] - b.v[axis]) > 1e-9) return false;
    return true;
}

}  // namespace

bool same_state(const Simulator& a, const Simulator& b) {
    if (!a.start_taken || !b.start_taken || a.holes.holes_left != 0 || b.holes.holes_left != 0) return false;
    // Variables that took in where the tool stood may hold the start.
    if (a.state_in_language || b.state_in_language) return false;
    if (a.modal.cycle.initial_level_set != b.modal.cycle.initial_level_set) return false;
    for (int set = 0; set < kDataSets; ++set) {
        const MachineState& ma = a.machine[set];
        const MachineState& mb = b.machine[set];
        // Where the machine stands may differ, where a G92 took it in.
        Point program_a = ma.position;
        Point program_b = mb.position;
        for (int axis = 0; axis < kAxes; ++axis) {
            program_a.v[axis] -= ma.g92.v[axis];
            program_b.v[axis] -= mb.g92.v[axis];
        }
        if (!same_point(program_a, program_b) || !same_point(ma.g52, mb.g52)) return false;
        // Where G92.1, G92.2 or a restore can cancel the G92 offset, the
        // start it took in shows again: the offsets must agree too.
        if (a.rules->g52_in_g92_offset || (a.readers & kGrbl) != 0) {
            if (!same_point(ma.g92, mb.g92) || !same_point(ma.g92_saved, mb.g92_saved)) return false;
        }
        for (int offset = 0; offset < 6; ++offset)
            if (!same_point(ma.data.work_offset[offset], mb.data.work_offset[offset])) return false;
        int across = plane_axes(a.modal.cycle.plane).across;
        if (a.modal.cycle.initial_level_set &&
            (a.modal.cycle.plane != b.modal.cycle.plane ||
             std::fabs((a.modal.cycle.initial_level[set] - ma.g92.v[across]) -
                       (b.modal.cycle.initial_level[set] - mb.g92.v[across])) > 1e-9))
            return false;
    }
    return true;
}

void give_start(Simulator& sim) {
    if (sim.start_given) return;
    sim.start_given = true;
    Motion& start = new_event(sim);
    start.kind = MotionKind::Start;
    start.line = sim.line.number;
    start.unit = unit_scale(sim.modal);
    for (int set = 0; set < kDataSets; ++set) {
        start.end[set] = sim.machine[set].position;
        start.origin[set] = sim.origin[set];
    }
}

void give_block(Simulator& sim) {
    if (sim.block_given) return;
    sim.block_given = true;
    // The writer reads the block once all of it has been executed; its
    // motions follow.
    Motion& event = new_event(sim);
    event.kind = MotionKind::Block;
    event.line = sim.line.number;
}

MotionSource motion_source(Simulator& sim) {
    return {&sim, [](void* context, Motion& motion) { return next_motion(*static_cast<Simulator*>(context), motion); }};
}

bool next_motion(Simulator& sim, Motion& motion) {
    sim.out = &motion;
    sim.out_filled = false;
    for (;;) {
        if (pop_queued(sim, motion)) return true;
        if (sim.state == RunState::Stopped || sim.state == RunState::Finished) return false;
        if (sim.holes.holes_left > 0) {
            if (!over_step_limit(sim)) next_hole(sim);
            if (sim.out_filled) return true;
            continue;
        }
        if (sim.state == RunState::Ended) {
            // A program that never moved has its start at its end.
            give_start(sim);
            sim.state = RunState::Finished;
            new_motion(sim, MotionKind::End);
            return true;
        }
        if (!read_program_line(sim.reader, sim.line)) {
            if (sim.reader.failed) {
                stop_simulation(sim, StopReason::ReadFailed);
            } else if (sim.depth > 0) {
                stop_simulation(sim, StopReason::FileEndsInSubprogram);
            } else {
                end_program(sim, ProgramEnd::FileEnd);
            }
            if (sim.out_filled) return true;
            continue;
        }
        if (over_step_limit(sim)) return true;
        if (sim.line.too_long) {
            stop_simulation(sim, StopReason::LineTooLong);
            return true;
        }
        sim.block_causes = 0;
        sim.modes_restored = false;
        sim.block_depth = sim.depth;
        sim.call_text[0] = '\0';
        read_block(sim.line.text, sim.line.length, sim.block);
        sim.block_given = !sim.setup.give_blocks;
        const LineLanguage& language = sim.setup.language;
        sim.parametric_line = language.read_line != nullptr && language.read_line(language.context);
        if (sim.state == RunState::Stopped) {
            sim.fate = BlockFate::Refused;
        } else {
            execute_block(sim);
        }
        give_block(sim);
        if (language.line_given != nullptr) language.line_given(language.context);
        if (sim.out_filled) return true;
    }
}

}  // namespace ncabs::machine
