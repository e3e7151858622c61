// The flow of a parametric program: jumps to sequence numbers, loops,
// branches, and the calls and returns of macros and O-word subroutines.
// A loop goes back by the offset of its first line; a branch not taken and
// a loop that ends are passed by reading on to the statement that ends
// them, each line read counted against the run limit.

#include "macro/flow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "machine/machine_view.h"
#include "macro/variables.h"

namespace ncabs::macro {

using namespace machine;

namespace {

// Fanuc nests at most three DO loops in one program.
constexpr int kFanucLoopsPerProgram = 3;
// And at most five macro calls (G65) in one another.
constexpr int kFanucMacroLevels = 5;

// What a line is to the flow of the program.
struct FlowMark {
    bool program_number = false;  // an O line that starts another program, or "%"
    int fanuc_do = 0;             // m of WHILE [...] DOm or of DOm
    int fanuc_end = 0;            // m of ENDm
    long label = -1;              // its N number, where it begins with one
    char o_label[kLoopLabelLength] = {};
    char keyword[16] = {};       // of an O-word, upper case
    const char* rest = nullptr;  // what follows the O-word's keyword
};

const char* skip(const char* p, const char* end) {
    while (p < end && is_blank(*p)) ++p;
    return p;
}

// The m after DO or END at p, or 0.
int loop_number(const char* p, const char* end) {
    p = skip(p, end);
    return p < end && *p >= '1' && *p <= '9' && (p + 1 == end || !is_digit(p[1])) ? *p - '0' : 0;
}

bool starts_with(const char* p, const char* end, const char* word) {
    std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (upper(p[i]) != word[i]) return false;
    return true;
}

void classify(const ProgramLine& line, FlowMark& mark) {
    mark = FlowMark{};
    const char* p = skip(line.text, line.text + line.length);
    const char* end = line.text + line.length;
    if (p < end && *p == '%') {
        mark.program_number = true;
        return;
    }
    if (p < end && *p == '/') p = skip(p + 1, end);
    if (p < end && upper(*p) == 'N') {
        const char* q = skip(p + 1, end);
        long n = 0;
        bool any = false;
        while (q < end && is_digit(*q) && n < 100000000) {
            n = n * 10 + (*q - '0');
            any = true;
            q = skip(q + 1, end);
        }
        if (any) mark.label = n;
        p = q;
    }
    if (p >= end) return;
    if (upper(*p) == 'O' || *p == ':') {
        const char* after = read_o_word_label(p + 1, end, mark.o_label, mark.keyword);
        // A program number, or a line no control reads, ends the program.
        mark.rest = after;
        if (after == nullptr || mark.keyword[0] == '\0') mark.program_number = *p == ':' || mark.o_label[0] != '\0';
        return;
    }
    if (starts_with(p, end, "WHILE")) {
        // Its DOm stands after the condition's last "]".
        const char* last = end;
        while (last > p && last[-1] != ']') --last;
        const char* q = skip(last, end);
        if (starts_with(q, end, "DO")) mark.fanuc_do = loop_number(q + 2, end);
    } else if (starts_with(p, end, "DO")) {
        mark.fanuc_do = loop_number(p + 2, end);
    } else if (starts_with(p, end, "END")) {
        mark.fanuc_end = loop_number(p + 3, end);
    }
}

bool one_of(const char* keyword, const char* const* keywords, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(keyword, keywords[i]) == 0) return true;
    return false;
}

// Reads on from the reader's place to the line of the O-word label with
// one of the keywords, leaving the reader after it and the line in
// the view's scan line. Stops the run where the program ends first, naming what.
bool read_on_to(MacroState& m, const char* label, const char* const* keywords, int count, const char* what,
                FlowMark& mark) {
    ProgramReader& file = program_file(m.view);
    ProgramLine& scan = scan_line(m.view);
    while (read_program_line(file, scan)) {
        if (count_step(m.view)) return false;
        classify(scan, mark);
        if (mark.keyword[0] != '\0' && std::strcmp(mark.o_label, label) == 0 && one_of(mark.keyword, keywords, count))
            return true;
    }
    stop_run(m.view, file.failed ? StopReason::ReadFailed : StopReason::FlowEndMissing, what);
    return false;
}

// The statement as a detail: "o100 while", "o<pocket> call".
void o_word_text(const char* label, const char* keyword, char* out, std::size_t capacity) {
    int n = std::snprintf(out, capacity, "o%s ", label);
    for (const char* k = keyword; *k != '\0' && n > 0 && static_cast<std::size_t>(n) + 1 < capacity; ++k)
        out[n++] = static_cast<char>(*k - 'A' + 'a');
    if (n > 0 && static_cast<std::size_t>(n) < capacity) out[n] = '\0';
}

bool is_blank_text(const ProgramLine& line) {
    for (std::size_t i = 0; i < line.length; ++i)
        if (!is_blank(line.text[i])) return false;
    return true;
}

// Looks through the lines from the reader's place for N label, up to the
// program's end or (until > 0) the line until. The first O line of the
// main program is its own number, not the next program's. Counts in
// passed[m] the ENDm lines passed without their DOm: the loops that a jump
// forward leaves.
bool look_for_label(MacroState& m, long label, long until, bool own_number_first, std::uint64_t& offset, long& line,
                    int passed[4]) {
    ProgramReader& file = program_file(m.view);
    ProgramLine& scan = scan_line(m.view);
    bool first = own_number_first;
    int opened[4] = {};
    FlowMark mark;
    while (read_program_line(file, scan)) {
        if (until > 0 && scan.number >= until) return false;
        if (count_step(m.view)) return false;
        classify(scan, mark);
        if (mark.program_number && !first) return false;
        if (!mark.program_number && !is_blank_text(scan)) first = false;
        if (mark.label == label) {
            offset = scan.offset;
            line = scan.number;
            return true;
        }
        if (mark.fanuc_do > 0 && mark.fanuc_do < 4) ++opened[mark.fanuc_do];
        if (mark.fanuc_end > 0 && mark.fanuc_end < 4) {
            if (opened[mark.fanuc_end] > 0) {
                --opened[mark.fanuc_end];
            } else {
                ++passed[mark.fanuc_end];
            }
        }
    }
    return false;
}

LoopEntry* innermost_loop(MacroState& m) {
    if (m.loop_count == 0 || m.loops[m.loop_count - 1].depth != call_depth(m.view)) return nullptr;
    return &m.loops[m.loop_count - 1];
}

bool push_loop(MacroState& m, LoopKind kind, int number, const char* label, std::uint64_t offset, long line,
               long repeats) {
    int here = 0;
    for (int i = 0; i < m.loop_count; ++i)
        if (m.loops[i].depth == call_depth(m.view)) ++here;
    bool fanuc = kind == LoopKind::FanucWhile || kind == LoopKind::FanucDo;
    if (m.loop_count == kMaxLoops || (fanuc && here == kFanucLoopsPerProgram)) {
        stop_run(m.view, StopReason::NestingTooDeep, fanuc ? "DO loops" : "loops");
        return false;
    }
    LoopEntry& entry = m.loops[m.loop_count++];
    entry.kind = kind;
    entry.depth = call_depth(m.view);
    entry.number = number;
    std::snprintf(entry.label, sizeof entry.label, "%s", label);
    entry.offset = offset;
    entry.line = line;
    entry.repeats_left = repeats;
    return true;
}

bool go_to(MacroState& m, std::uint64_t offset, long line) {
    if (seek_program(program_file(m.view), offset, line)) return true;
    stop_run(m.view, StopReason::CannotReadBack);
    return false;
}

// The sub's place in the index, the file looked through for its "sub"
// lines when a call first needs them; -1 where it is not there.
int find_sub(MacroState& m, const char* label) {
    ProgramReader& file = program_file(m.view);
    ProgramLine& scan = scan_line(m.view);
    if (!m.subs_indexed) {
        m.subs_indexed = true;
        std::uint64_t back_offset = file.block_offset + file.pos;
        long back_line = file.next_line_number;
        if (seek_program(file, 0, 1)) {
            FlowMark mark;
            while (read_program_line(file, scan) && m.sub_count < kMaxIndexedSubs) {
                classify(scan, mark);
                if (std::strcmp(mark.keyword, "SUB") != 0) continue;
                SubEntry& entry = m.subs[m.sub_count++];
                std::snprintf(entry.label, sizeof entry.label, "%s", mark.o_label);
                entry.offset = file.block_offset + file.pos;
                entry.line = file.next_line_number;
            }
        }
        seek_program(file, back_offset, back_line);
    }
    for (int i = 0; i < m.sub_count; ++i)
        if (std::strcmp(m.subs[i].label, label) == 0) return i;
    return -1;
}

// The branch of o-label if that runs: after a condition that failed, the
// next elseif whose condition holds, the else, or the endif.
void skip_branch(MacroState& m, const char* label, const char* what) {
    static constexpr const char* kBranches[] = {"ELSEIF", "ELSE", "ENDIF"};
    FlowMark mark;
    for (;;) {
        if (!read_on_to(m, label, kBranches, 3, what, mark)) return;
        if (std::strcmp(mark.keyword, "ELSEIF") != 0) return;
        MacroReader r;
        r.state = &m;
        r.dialect = m.dialect;
        r.p = mark.rest;
        r.end = scan_line(m.view).text + scan_line(m.view).length;
        bool holds = false;
        if (!read_condition(m, r, holds) || holds) return;
    }
}

void o_call(MacroState& m, const char* label, MacroReader& r) {
    for (MacroValue& v : m.call_args) v = MacroValue{};
    int count = 0;
    for (;;) {
        skip_macro_blanks(r);
        if (r.p >= r.end || *r.p != '[') break;
        if (count == 30) {
            stop_run(m.view, StopReason::ExpressionUnreadable, "a call with more than 30 arguments");
            return;
        }
        MacroValue value;
        if (!read_expression(r, value)) {
            stop_run(m.view, r.failure, r.detail);
            return;
        }
        m.call_args[++count] = {value.number, false};
    }
    int sub = find_sub(m, label);
    if (sub < 0) {
        char text[kStopDetailLength];
        std::snprintf(text, sizeof text, "o%s", label);
        stop_run(m.view, StopReason::CallNotInFile, text);
        return;
    }
    m.call_pending = true;
    m.call_is_sub = true;
    m.call_sub = sub;
}

void o_return(MacroState& m, const char* label, MacroReader& r, const char* what, bool with_value) {
    int sub = call_tag(m.view);
    if (sub < 0 || std::strcmp(m.subs[sub].label, label) != 0) {
        stop_run(m.view, StopReason::LoopEndWithoutStart, what);
        return;
    }
    m.value_returned = false;
    m.returned_value = 0.0;
    skip_macro_blanks(r);
    if (with_value && r.p < r.end && *r.p == '[') {
        MacroValue value;
        if (!read_expression(r, value)) {
            stop_run(m.view, r.failure, r.detail);
            return;
        }
        m.returned_value = value.number;
        m.value_returned = true;
    }
    return_from_call(m.view);
}

}  // namespace

bool jump_to_label(MacroState& m, long label) {
    std::uint64_t start_offset = 0;
    long start_line = 0;
    program_start(m.view, start_offset, start_line);
    long here = line_under_way(m.view).number;
    std::uint64_t offset = 0;
    long line = 0;
    bool found = false;
    // A jump back is taken from the cache; a jump forward looks through the
    // lines it passes for the ends of the loops it leaves.
    for (int i = 0; i < m.jump_count && !found; ++i) {
        if (m.jumps[i].label != label || m.jumps[i].program != start_offset || m.jumps[i].line > here) continue;
        offset = m.jumps[i].offset;
        line = m.jumps[i].line;
        found = true;
    }
    int passed[4] = {};
    if (!found) {
        found = look_for_label(m, label, 0, false, offset, line, passed);
        if (!found && running(m.view) && go_to(m, start_offset, start_line)) {
            int ignored[4] = {};
            found = look_for_label(m, label, here + 1, call_depth(m.view) == 0, offset, line, ignored);
        }
        if (!running(m.view)) return false;
        if (!found) {
            char text[24];
            std::snprintf(text, sizeof text, "N%ld", label);
            stop_run(m.view, StopReason::SequenceNumberMissing, text);
            return false;
        }
        if (line <= here && m.jump_count < kCachedJumps) m.jumps[m.jump_count++] = {label, start_offset, offset, line};
    }
    // The loops the jump leaves: back before where they begin, or forward
    // past their ENDm. Fanuc allows no jump into a loop.
    while (m.loop_count > 0) {
        LoopEntry& loop = m.loops[m.loop_count - 1];
        if (loop.depth != call_depth(m.view)) break;
        bool left = line <= here ? loop.line >= line : passed[loop.number & 3] > 0;
        if (!left) break;
        if (line > here) --passed[loop.number & 3];
        --m.loop_count;
    }
    return go_to(m, offset, line);
}

void fanuc_while(MacroState& m, bool holds, int loop) {
    ProgramReader& file = program_file(m.view);
    ProgramLine& scan = scan_line(m.view);
    bool endless = loop < 0;
    int number = endless ? -loop : loop;
    if (holds) {
        push_loop(m, endless ? LoopKind::FanucDo : LoopKind::FanucWhile, number, "", line_under_way(m.view).offset,
                  line_under_way(m.view).number, 0);
        return;
    }
    // On past its ENDm, loops of the same number within counted.
    int nested = 0;
    FlowMark mark;
    while (read_program_line(file, scan)) {
        if (count_step(m.view)) return;
        classify(scan, mark);
        if (mark.program_number) break;
        if (mark.fanuc_do == number) ++nested;
        if (mark.fanuc_end == number && nested-- == 0) return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "DO%d", number);
    stop_run(m.view, file.failed ? StopReason::ReadFailed : StopReason::FlowEndMissing, text);
}

void fanuc_end(MacroState& m, int number) {
    LoopEntry* loop = innermost_loop(m);
    bool fanuc = loop != nullptr && (loop->kind == LoopKind::FanucWhile || loop->kind == LoopKind::FanucDo);
    if (!fanuc || loop->number != number) {
        char text[16];
        std::snprintf(text, sizeof text, "END%d", number);
        stop_run(m.view, StopReason::LoopEndWithoutStart, text);
        return;
    }
    --m.loop_count;
    go_to(m, loop->offset, loop->line);
}

void run_o_word(MacroState& m, const char* label, const char* keyword, MacroReader& r) {
    char what[kStopDetailLength];
    o_word_text(label, keyword, what, sizeof what);
    FlowMark mark;
    LoopEntry* loop = innermost_loop(m);
    bool same_loop = loop != nullptr && std::strcmp(loop->label, label) == 0;
    if (std::strcmp(keyword, "SUB") == 0) {
        // A definition: the program runs on after it.
        static constexpr const char* kEnd[] = {"ENDSUB"};
        read_on_to(m, label, kEnd, 1, what, mark);
    } else if (std::strcmp(keyword, "ENDSUB") == 0 || std::strcmp(keyword, "RETURN") == 0) {
        o_return(m, label, r, what, keyword[0] == 'R');
    } else if (std::strcmp(keyword, "CALL") == 0) {
        o_call(m, label, r);
    } else if (std::strcmp(keyword, "IF") == 0) {
        bool holds = false;
        if (read_condition(m, r, holds) && !holds) skip_branch(m, label, what);
    } else if (std::strcmp(keyword, "ELSEIF") == 0 || std::strcmp(keyword, "ELSE") == 0) {
        // The branch before it ran: on past the endif, its condition unread.
        r.p = r.end;
        static constexpr const char* kEnd[] = {"ENDIF"};
        read_on_to(m, label, kEnd, 1, what, mark);
    } else if (std::strcmp(keyword, "ENDIF") == 0) {
        return;
    } else if (std::strcmp(keyword, "WHILE") == 0) {
        bool holds = false;
        if (!read_condition(m, r, holds)) return;
        if (same_loop && loop->kind == LoopKind::DoWhile) {
            // The end of a do loop.
            --m.loop_count;
            if (holds) go_to(m, loop->offset, loop->line);
        } else if (holds) {
            push_loop(m, LoopKind::While, 0, label, line_under_way(m.view).offset, line_under_way(m.view).number, 0);
        } else {
            static constexpr const char* kEnd[] = {"ENDWHILE"};
            read_on_to(m, label, kEnd, 1, what, mark);
        }
    } else if (std::strcmp(keyword, "ENDWHILE") == 0) {
        if (!same_loop || loop->kind != LoopKind::While) {
            stop_run(m.view, StopReason::LoopEndWithoutStart, what);
            return;
        }
        --m.loop_count;
        go_to(m, loop->offset, loop->line);
    } else if (std::strcmp(keyword, "DO") == 0) {
        push_loop(m, LoopKind::DoWhile, 0, label, line_under_way(m.view).offset, line_under_way(m.view).number, 0);
    } else if (std::strcmp(keyword, "REPEAT") == 0) {
        MacroValue count;
        if (!read_bracketed_expression(m, r, count)) return;
        long repeats = count.number >= 1.0 ? static_cast<long>(std::fmin(std::round(count.number), 2e9)) : 0;
        if (repeats == 0) {
            static constexpr const char* kEnd[] = {"ENDREPEAT"};
            read_on_to(m, label, kEnd, 1, what, mark);
            return;
        }
        push_loop(m, LoopKind::Repeat, 0, label, program_file(m.view).block_offset + program_file(m.view).pos,
                  program_file(m.view).next_line_number, repeats);
    } else if (std::strcmp(keyword, "ENDREPEAT") == 0) {
        if (!same_loop || loop->kind != LoopKind::Repeat) {
            stop_run(m.view, StopReason::LoopEndWithoutStart, what);
            return;
        }
        if (--loop->repeats_left > 0) {
            go_to(m, loop->offset, loop->line);
        } else {
            --m.loop_count;
        }
    } else if (std::strcmp(keyword, "BREAK") == 0 || std::strcmp(keyword, "CONTINUE") == 0) {
        // The loop of that label, and the loops inside it that it leaves.
        int at = m.loop_count - 1;
        while (at >= 0 && m.loops[at].depth == call_depth(m.view) && std::strcmp(m.loops[at].label, label) != 0) --at;
        if (at < 0 || m.loops[at].depth != call_depth(m.view) ||
            (m.loops[at].kind != LoopKind::While && m.loops[at].kind != LoopKind::DoWhile)) {
            stop_run(m.view, StopReason::LoopEndWithoutStart, what);
            return;
        }
        LoopEntry target = m.loops[at];
        bool do_loop = target.kind == LoopKind::DoWhile;
        if (keyword[0] == 'B') {
            m.loop_count = at;
            static constexpr const char* kEndWhile[] = {"ENDWHILE"};
            static constexpr const char* kWhile[] = {"WHILE"};
            read_on_to(m, label, do_loop ? kWhile : kEndWhile, 1, what, mark);
        } else if (!do_loop) {
            m.loop_count = at;
            go_to(m, target.offset, target.line);
        } else {
            // The do loop's condition decides: its while line is read next.
            m.loop_count = at + 1;
            static constexpr const char* kWhile[] = {"WHILE"};
            if (read_on_to(m, label, kWhile, 1, what, mark))
                go_to(m, scan_line(m.view).offset, scan_line(m.view).number);
        }
    } else {
        stop_run(m.view, StopReason::OWord, what);
    }
}

const char* read_o_word_label(const char* p, const char* end, char label[kLoopLabelLength], char keyword[16]) {
    p = skip(p, end);
    int n = 0;
    if (p < end && *p == '<') {
        label[n++] = '<';
        ++p;
        while (p < end && *p != '>' && n < kLoopLabelLength - 2) {
            char c = *p++;
            if (c != ' ' && c != '\t') label[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        label[n++] = '>';
        label[n] = '\0';
        keyword[0] = '\0';
        if (p >= end || *p != '>') return nullptr;
        ++p;
    } else {
        while (p < end && *p == '0' && p + 1 < end && is_digit(p[1])) ++p;
        while (p < end && is_digit(*p) && n < kLoopLabelLength - 1) label[n++] = *p++;
        label[n] = '\0';
    }
    p = skip(p, end);
    int k = 0;
    while (p < end && is_letter(*p) && k < 15) keyword[k++] = upper(*p++);
    keyword[k] = '\0';
    return p;
}

bool read_bracketed_expression(MacroState& m, MacroReader& r, MacroValue& value) {
    skip_macro_blanks(r);
    if (r.p >= r.end || *r.p != '[') macro_failure(r, StopReason::ExpressionUnreadable, "");
    if (r.failure == StopReason::None && read_expression(r, value)) return true;
    stop_run(m.view, r.failure, r.detail);
    return false;
}

bool read_condition(MacroState& m, MacroReader& r, bool& holds) {
    MacroValue value;
    if (!read_bracketed_expression(m, r, value)) return false;
    holds = !value.vacant && value.number != 0.0;
    return true;
}

void drop_loops_below(MacroState& m, int depth) {
    while (m.loop_count > 0 && m.loops[m.loop_count - 1].depth > depth) --m.loop_count;
}

void finish_macro_line(MacroState& m) {
    if (!m.call_pending) return;
    m.call_pending = false;
    if (!running(m.view)) return;
    if (m.call_is_sub) {
        if (!call_at(m.view, m.subs[m.call_sub].offset, m.subs[m.call_sub].line, m.call_sub)) return;
    } else {
        if (m.g65_levels == kFanucMacroLevels) {
            stop_run(m.view, StopReason::NestingTooDeep, "macro calls (G65)");
            return;
        }
        if (!call_numbered(m.view, m.call_program, kMacroCallTag)) return;
        ++m.g65_levels;
    }
    enter_macro_level(m);
    for (int i = 1; i <= kLocalVariables; ++i)
        if (!m.call_args[i].vacant) m.local[m.level][i] = m.call_args[i];
}

}  // namespace ncabs::macro
