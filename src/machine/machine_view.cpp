#include "machine/machine_view.h"

#include <cstdio>

#include "machine/simulator.h"

namespace ncabs::machine {

ProgramLine& line_under_way(MachineView view) {
    return view.sim->line;
}

Block& block_under_way(MachineView view) {
    return view.sim->block;
}

void set_call_text(MachineView view, const char* text) {
    std::snprintf(view.sim->call_text, sizeof view.sim->call_text, "%s", text);
}

ProgramReader& program_file(MachineView view) {
    return view.sim->reader;
}

ProgramLine& scan_line(MachineView view) {
    return view.sim->scan;
}

void program_start(MachineView view, std::uint64_t& offset, long& line) {
    const Simulator& sim = *view.sim;
    if (sim.depth == 0) {
        offset = 0;
        line = 1;
    } else {
        offset = sim.frames[sim.depth - 1].start_offset;
        line = sim.frames[sim.depth - 1].start_line;
    }
}

Control control_of(MachineView view) {
    return view.sim->setup.control;
}

bool control_named(MachineView view) {
    return view.sim->setup.control_named;
}

const ControlRules& rules_of(MachineView view) {
    return *view.sim->rules;
}

bool block_delete_on(MachineView view) {
    return view.sim->setup.block_delete;
}

const ModalState& modes_of(MachineView view) {
    return view.sim->modal;
}

void tool_position(MachineView view, int axis, double values[kDataSets]) {
    Simulator& sim = *view.sim;
    sim.state_in_language = true;
    // Read before any block moved the tool: the start is taken here.
    if (!sim.start_taken) take_start_here(sim);
    double scale = is_rotary(axis) ? 1.0 : unit_scale(sim.modal);
    for (int set = 0; set < kDataSets; ++set)
        values[set] = (sim.machine[set].position.v[axis] - sim.origin[set].v[axis]) / scale;
}

unsigned axes_from_start(MachineView view) {
    return view.sim->from_start;
}

void work_offset(MachineView view, int offset, int axis, double values[kDataSets]) {
    const Simulator& sim = *view.sim;
    double scale = is_rotary(axis) ? 1.0 : unit_scale(sim.modal);
    for (int set = 0; set < kDataSets; ++set) values[set] = sim.machine[set].data.work_offset[offset].v[axis] / scale;
}

bool running(MachineView view) {
    return view.sim->state == RunState::Running;
}

void stop_run(MachineView view, StopReason reason, const char* detail) {
    stop_simulation(*view.sim, reason, detail);
}

bool count_step(MachineView view) {
    return over_step_limit(*view.sim);
}

int call_depth(MachineView view) {
    return view.sim->depth;
}

int call_tag(MachineView view) {
    const Simulator& sim = *view.sim;
    return sim.depth > 0 ? sim.frames[sim.depth - 1].tag : kPlainCallTag;
}

namespace {

bool tag_call(Simulator& sim, int depth, int tag) {
    if (sim.depth != depth + 1 || sim.state != RunState::Running) return false;
    sim.frames[sim.depth - 1].tag = tag;
    return true;
}

}  // namespace

bool call_at(MachineView view, std::uint64_t offset, long line, int tag) {
    Simulator& sim = *view.sim;
    int depth = sim.depth;
    enter_program(sim, offset, line, 1);
    return tag_call(sim, depth, tag);
}

bool call_numbered(MachineView view, long number, int tag) {
    Simulator& sim = *view.sim;
    int depth = sim.depth;
    call_program(sim, number, 1);
    return tag_call(sim, depth, tag);
}

void return_from_call(MachineView view) {
    return_from_program(*view.sim);
}

}  // namespace ncabs::machine
