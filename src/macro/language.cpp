#include "macro/language.h"

#include "macro/flow.h"
#include "macro/variables.h"

namespace ncabs::macro {

using namespace machine;

namespace {

MacroState& state_of(void* context) {
    return *static_cast<MacroState*>(context);
}

void start(void* context, MachineView view) {
    start_macros(state_of(context), view);
}

bool read_line(void* context) {
    MacroState& m = state_of(context);
    StopReason unread = m.block->unread;
    if (unread == StopReason::MacroStatement || unread == StopReason::OWord ||
        (unread == StopReason::None && macro_call_block(m))) {
        run_macro_line(m);
        return true;
    }
    print_parameters(m);
    return false;
}

void line_given(void* context) {
    finish_macro_line(state_of(context));
}

void call_returned(void* context, int depth, int tag, bool left) {
    MacroState& m = state_of(context);
    if (left && tag != kPlainCallTag) {
        leave_macro_level(m);
        if (tag == kMacroCallTag && m.g65_levels > 0) --m.g65_levels;
    }
    drop_loops_below(m, depth);
}

void jump(void* context, long label) {
    jump_to_label(state_of(context), label);
}

}  // namespace

LineLanguage parametric_language(MacroState& state) {
    LineLanguage language;
    language.context = &state;
    language.start = start;
    language.read_line = read_line;
    language.line_given = line_given;
    language.call_returned = call_returned;
    language.jump_to_label = jump;
    return language;
}

}  // namespace ncabs::macro
