#include "macro/variables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/machine_view.h"

namespace ncabs::macro {

using namespace machine;

namespace {

constexpr int kFanucLocals = 33;
constexpr int kLinuxCncLocals = 30;

bool fanuc(const MacroReader& r) {
    return r.dialect == MacroDialect::Fanuc;
}

bool fail_for(MacroReader& r, StopReason reason, const VariableRef& ref, const char* what) {
    char text[kStopDetailLength];
    variable_text(ref, text, sizeof text);
    if (what != nullptr) {
        std::size_t n = std::strlen(text);
        std::snprintf(text + n, sizeof text - n, " (%s)", what);
    }
    return macro_failure(r, reason, text);
}

// A value the simulation has under each set of machine data: the program
// can hold it only where the sets agree.
bool one_value(MacroReader& r, const VariableRef& ref, const char* what, const double values[kDataSets],
               unsigned start_axes, MacroValue& value) {
    for (int set = 1; set < kDataSets; ++set) {
        if (std::fabs(values[set] - values[0]) <= 1e-9) continue;
        if ((axes_from_start(r.state->view) & start_axes) != 0) return fail_for(r, StopReason::NeedsStart, ref, what);
        return fail_for(r, StopReason::VariableOfMachineData, ref, what);
    }
    value = {values[0], false};
    return true;
}

constexpr const char* kAxisNames[] = {"X", "Y", "Z", "A", "B", "C"};

// Where the tool stands on axis, in the program's coordinates and the unit
// in force.
bool position_value(MacroReader& r, const VariableRef& ref, int axis, MacroValue& value) {
    double values[kDataSets];
    tool_position(r.state->view, axis, values);
    char what[48];
    std::snprintf(what, sizeof what, "the %s position", kAxisNames[axis]);
    return one_value(r, ref, what, values, axis < 3 ? 1u << axis : 0u, value);
}

// The offset of G54 + set_number on axis, in the unit in force.
bool offset_value(MacroReader& r, const VariableRef& ref, int offset, int axis, MacroValue& value) {
    double values[kDataSets];
    work_offset(r.state->view, offset, axis, values);
    char what[48];
    std::snprintf(what, sizeof what, "the G%d %s offset", 54 + offset, kAxisNames[axis]);
    return one_value(r, ref, what, values, 0u, value);
}

// #3000 = n (TEXT): the control stops with macro alarm 3000 + n and the
// text of the line's comment (Fanuc custom macro B, "Alarm"; Haas mill
// operator's manual, "#3000 Programmable Alarm").
bool macro_alarm(MacroReader& r, const MacroValue& value) {
    const ProgramLine& line = line_under_way(r.state->view);
    const char* open = static_cast<const char*>(std::memchr(line.text, '(', line.length));
    const char* end = line.text + line.length;
    const char* close = open != nullptr ? static_cast<const char*>(std::memchr(open, ')', end - open)) : nullptr;
    char comment[kStopDetailLength] = {};
    if (open != nullptr) shortened_text(open + 1, close != nullptr ? close : end, comment, kStopDetailLength - 24);
    char text[2 * kStopDetailLength];
    long number = 3000 + std::lround(value.vacant ? 0.0 : value.number);
    std::snprintf(text, sizeof text, comment[0] != '\0' ? "%ld (%s)" : "%ld", number, comment);
    return macro_failure(r, StopReason::MacroAlarm, text);
}

double motion_code(const ModalState& modes) {
    switch (modes.motion) {
        case GCode::G01:
            return 1.0;
        case GCode::G02:
            return 2.0;
        case GCode::G03:
            return 3.0;
        default:
            return 0.0;
    }
}

double cycle_code(const ModalState& modes) {
    GCode code = modes.cycle.code;
    if (code == GCode::None) return 80.0;
    char text[kGCodeTextLength];
    g_code_text(code, text);
    return static_cast<double>(std::atoi(text + 1));
}

bool fanuc_system(MacroReader& r, const VariableRef& ref, MacroValue& value) {
    const ModalState& modes = modes_of(r.state->view);
    long n = ref.number;
    double plane = modes.plane == Plane::XY ? 17.0 : modes.plane == Plane::ZX ? 18.0 : 19.0;
    switch (n) {
        case 4001:
            value = {motion_code(modes), false};
            return true;
        case 4002:
            value = {plane, false};
            return true;
        case 4003:
            value = {incremental(modes) ? 91.0 : 90.0, false};
            return true;
        case 4006:
            value = {modes.units == Units::Inches ? 20.0 : 21.0, false};
            return true;
        case 4009:
            value = {cycle_code(modes), false};
            return true;
        case 4010:
            value = {modes.return_level == ReturnLevel::R ? 99.0 : 98.0, false};
            return true;
        case 4014:
            value = {54.0 + modes.work, false};
            return true;
        default:
            break;
    }
    if (n >= 5001 && n <= 5003) return position_value(r, ref, static_cast<int>(n - 5001), value);
    if (n >= 5041 && n <= 5043) return position_value(r, ref, static_cast<int>(n - 5041), value);
    if (n >= 5221 && n < 5221 + 20 * 6 && (n - 5221) % 20 < 3)
        return offset_value(r, ref, static_cast<int>((n - 5221) / 20), static_cast<int>((n - 5221) % 20), value);
    return fail_for(r, StopReason::SystemVariable, ref, nullptr);
}

bool linuxcnc_system(MacroReader& r, const VariableRef& ref, MacroValue& value) {
    long n = ref.number;
    if (n == 5220) {
        value = {1.0 + modes_of(r.state->view).work, false};
        return true;
    }
    if (n >= 5420 && n <= 5425) return position_value(r, ref, static_cast<int>(n - 5420), value);
    if (n >= 5221 && n < 5221 + 20 * 6 && (n - 5221) % 20 < 6)
        return offset_value(r, ref, static_cast<int>((n - 5221) / 20), static_cast<int>((n - 5221) % 20), value);
    return fail_for(r, StopReason::SystemVariable, ref, nullptr);
}

// The place of a named parameter in force, or -1.
int named_place(const MacroState& m, const char* name) {
    bool global = name[0] == '_';
    for (int i = m.named_count - 1; i >= 0; --i) {
        const NamedVariable& v = m.named[i];
        if (v.level == (global ? -1 : m.level) && std::strcmp(v.name, name) == 0) return i;
    }
    return -1;
}

NamedVariable* find_named(MacroState& m, const char* name) {
    int place = named_place(m, name);
    return place < 0 ? nullptr : &m.named[place];
}

constexpr const char* kPredefined[] = {"_x",
                                       "_y",
                                       "_z",
                                       "_a",
                                       "_b",
                                       "_c",
                                       "_metric",
                                       "_imperial",
                                       "_absolute",
                                       "_incremental",
                                       "_plane",
                                       "_coord_system",
                                       "_retract_r_plane",
                                       "_retract_old_z",
                                       "_motion_mode"};

bool is_predefined(const char* name) {
    for (const char* predefined : kPredefined)
        if (std::strcmp(name, predefined) == 0) return true;
    return false;
}

// rs274ngc's read-only named parameters that the simulation keeps
// (interp_namedparams.cc, lookup_named_param): where the tool stands, and
// the modes. Returns false for any other name.
bool predefined_named(MacroReader& r, const VariableRef& ref, MacroValue& value, bool& known) {
    const ModalState& m = modes_of(r.state->view);
    static constexpr const char* kPositions[] = {"_x", "_y", "_z", "_a", "_b", "_c"};
    for (int axis = 0; axis < kAxes; ++axis) {
        if (std::strcmp(ref.name, kPositions[axis]) != 0) continue;
        known = true;
        return position_value(r, ref, axis, value);
    }
    struct Mode {
        const char* name;
        double value;
    };
    // G codes in rs274ngc's own numbering, ten times the code: _plane is
    // 170 in G17, _coord_system 540 in G54, _motion_mode 10 in G01.
    double cycle = m.cycle.code == GCode::None ? 0.0 : cycle_code(m) * 10.0;
    const Mode modes[] = {
        {"_metric", m.units == Units::Millimetres ? 1.0 : 0.0},
        {"_imperial", m.units == Units::Inches ? 1.0 : 0.0},
        {"_absolute", incremental(m) ? 0.0 : 1.0},
        {"_incremental", incremental(m) ? 1.0 : 0.0},
        {"_plane", m.plane == Plane::XY   ? 170.0
                   : m.plane == Plane::ZX ? 180.0
                                          : 190.0},
        {"_coord_system", 540.0 + 10.0 * m.work},
        {"_retract_r_plane", m.return_level == ReturnLevel::R ? 1.0 : 0.0},
        {"_retract_old_z", m.return_level == ReturnLevel::Initial ? 1.0 : 0.0},
        {"_motion_mode", m.cycle.code != GCode::None ? cycle
                         : m.motion_ended            ? 800.0
                                                     : motion_code(m) * 10.0},
    };
    for (const Mode& mode : modes) {
        if (std::strcmp(ref.name, mode.name) != 0) continue;
        known = true;
        // Before G98 or G99, the return level is the startup code's.
        if (std::strncmp(mode.name, "_retract", 8) == 0 && !m.return_level_given)
            return fail_for(r, StopReason::NotFollowed, ref, "before G98 or G99, as LinuxCNC's startup code sets it");
        value = {mode.value, false};
        return true;
    }
    known = false;
    return false;
}

bool get_named(MacroReader& r, const VariableRef& ref, MacroValue& value) {
    MacroState& m = *r.state;
    if (ref.name[0] == '_') {
        bool known = false;
        bool read = predefined_named(r, ref, value, known);
        if (known) return read;
    }
    if (std::strcmp(ref.name, "_value") == 0) {
        value = {m.returned_value, false};
        return true;
    }
    if (std::strcmp(ref.name, "_value_returned") == 0) {
        value = {m.value_returned ? 1.0 : 0.0, false};
        return true;
    }
    const NamedVariable* v = find_named(m, ref.name);
    if (v == nullptr) {
        // rs274ngc's own names (#<_x>, #<_metric>) are system parameters.
        return fail_for(r, ref.name[0] == '_' ? StopReason::SystemVariable : StopReason::ParameterNotSet, ref, nullptr);
    }
    value = {v->number, false};
    return true;
}

bool set_named(MacroReader& r, const VariableRef& ref, const MacroValue& value) {
    MacroState& m = *r.state;
    if (std::strcmp(ref.name, "_value") == 0 || std::strcmp(ref.name, "_value_returned") == 0 ||
        is_predefined(ref.name))
        return fail_for(r, StopReason::VariableNotWritable, ref, nullptr);
    NamedVariable* v = find_named(m, ref.name);
    if (v == nullptr) {
        if (m.named_count == kNamedVariables)
            return fail_for(r, StopReason::VariableNotWritable, ref, "more named parameters than 512");
        v = &m.named[m.named_count++];
        std::snprintf(v->name, sizeof v->name, "%s", ref.name);
        v->level = ref.name[0] == '_' ? -1 : m.level;
    }
    v->number = value.vacant ? 0.0 : value.number;
    return true;
}

}  // namespace

bool get_variable(MacroReader& r, const VariableRef& ref, MacroValue& value) {
    if (ref.named) return get_named(r, ref, value);
    MacroState& m = *r.state;
    long n = ref.number;
    if (fanuc(r)) {
        if (n == 0) {
            value = MacroValue{};
            return true;
        }
        if (n <= kFanucLocals) {
            value = m.local[m.level][n];
            return true;
        }
        if (n >= 100 && n <= 999) {
            value = m.numbered[n];
            return true;
        }
        if (n < 1000) return fail_for(r, StopReason::SystemVariable, ref, nullptr);
        return fanuc_system(r, ref, value);
    }
    if (n >= 1 && n <= kLinuxCncLocals) {
        value = m.local[m.level][n];
        return true;
    }
    if (n < kUserVariables) {
        value = m.numbered[n];
        return true;
    }
    return linuxcnc_system(r, ref, value);
}

bool set_variable(MacroReader& r, const VariableRef& ref, const MacroValue& value) {
    if (ref.named) return set_named(r, ref, value);
    MacroState& m = *r.state;
    long n = ref.number;
    MacroValue stored = value;
    if (fanuc(r)) {
        if (n >= 1 && n <= kFanucLocals) {
            m.local[m.level][n] = stored;
            return true;
        }
        if (n >= 100 && n <= 999) {
            m.numbered[n] = stored;
            return true;
        }
        if (n == 3000) return macro_alarm(r, value);
        return fail_for(r, StopReason::VariableNotWritable, ref, nullptr);
    }
    if (stored.vacant) stored.number = 0.0;
    stored.vacant = false;
    if (n >= 1 && n <= kLinuxCncLocals) {
        m.local[m.level][n] = stored;
        return true;
    }
    if (n < kUserVariables) {
        m.numbered[n] = stored;
        return true;
    }
    return fail_for(r, StopReason::VariableNotWritable, ref, nullptr);
}

bool named_exists(const MacroState& m, const char* name) {
    return named_place(m, name) >= 0;
}

void enter_macro_level(MacroState& m) {
    if (m.level + 1 >= kMacroLevels) return;
    ++m.level;
    bool vacant = m.dialect != MacroDialect::LinuxCnc;
    for (MacroValue& v : m.local[m.level]) v = {0.0, vacant};
}

void leave_macro_level(MacroState& m) {
    if (m.level == 0) return;
    int kept = 0;
    for (int i = 0; i < m.named_count; ++i)
        if (m.named[i].level != m.level) m.named[kept++] = m.named[i];
    m.named_count = kept;
    --m.level;
}

void start_macros(MacroState& m, MachineView view) {
    m.view = view;
    m.block = &block_under_way(view);
    Control control = control_of(view);
    m.reads_g65 = !control_named(view) || control == Control::Fanuc || control == Control::Haas;
    m.dialect = MacroDialect::Unset;
    m.level = 0;
    m.named_count = 0;
    m.loop_count = 0;
    m.returned_value = 0.0;
    m.value_returned = false;
    m.subs_indexed = false;
    m.sub_count = 0;
    m.jump_count = 0;
    m.computed_count = 0;
    m.call_pending = false;
    m.g65_levels = 0;
}

void reset_variables(MacroState& m) {
    bool vacant = m.dialect != MacroDialect::LinuxCnc;
    for (MacroValue& v : m.local[0]) v = {0.0, vacant};
    for (MacroValue& v : m.numbered) v = {0.0, vacant};
    m.level = 0;
    m.named_count = 0;
    m.loop_count = 0;
}

}  // namespace ncabs::macro
