#include "expand/expand_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ncabs::expand {

using namespace machine;

namespace {

// The axes whose end differs beyond the tolerance, in the program's unit.
void write_shift(const ProofReport& r, const Finding& f) {
    const Motion& a = f.original;
    int set = 0;
    for (int axis = 0; axis < kAxes; ++axis)
        if (std::fabs(f.shift[1][axis]) > r.tolerance && std::fabs(f.shift[0][axis]) <= r.tolerance) set = 1;
    bool any = false;
    for (int axis = 0; axis < kAxes; ++axis) {
        double d = f.shift[set][axis];
        if (std::fabs(d) <= r.tolerance) continue;
        double scale = is_rotary(axis) ? 1.0 : a.unit;
        double at = (a.end[set].v[axis] - a.origin[set].v[axis]) / scale;
        std::fprintf(r.out, "%s %c %.4f in the original, %.4f", any ? ";" : "", kAxisLetters[axis], at, at + d / scale);
        any = true;
    }
    if (!any) std::fprintf(r.out, " its centre, levels or time");
}

}  // namespace

void report_proof_finding(void* context, const Finding& f) {
    ProofReport& r = *static_cast<ProofReport*>(context);
    if (f.kind == FindingKind::OtherStops && r.written_for != nullptr && !stop_is_limit(f.stop)) {
        char stop[2 * kStopDetailLength + 128];
        if (f.stop == StopReason::CodeOfAnotherControl)
            std::snprintf(stop, sizeof stop, "%s, which it does not read", f.stop_detail);
        else
            stop_text(f.stop, f.stop_detail, stop, sizeof stop);
        long line = r.original_line != nullptr ? r.original_line(r.line_context, f.stop_line) : 0;
        std::fprintf(r.out, "%s:%ld: this cannot be written for %s, which stops at %s:%ld: %s\n", r.original_name,
                     line != 0 ? line : f.line, r.written_for, r.output_name, f.stop_line, stop);
        ++r.unreadable;
        return;
    }
    ++r.findings;
    std::fprintf(r.out, "%s:%ld: the expansion differs: ", r.original_name, f.line);
    char count[32];
    switch (f.kind) {
        case FindingKind::Differs:
            if (f.original.kind != f.other.kind) {
                std::fprintf(r.out, "%s in the original, %s", motion_kind_text(f.original.kind),
                             motion_kind_text(f.other.kind));
            } else {
                std::fprintf(r.out, "%s to", motion_kind_text(f.original.kind));
                write_shift(r, f);
            }
            std::fprintf(r.out, " at %s:%ld", r.output_name, f.other.line);
            break;
        case FindingKind::Missing:
            std::fprintf(r.out, "%s of the original is not in %s", motion_kind_text(f.original.kind), r.output_name);
            break;
        case FindingKind::Extra:
            std::fprintf(r.out, "%s:%ld makes %s the original does not", r.output_name, f.other.line,
                         motion_kind_text(f.other.kind));
            break;
        case FindingKind::OtherStops: {
            char stop[2 * kStopDetailLength + 128];
            stop_text(f.stop, f.stop_detail, stop, sizeof stop);
            std::fprintf(r.out, "%s stops at its line %ld: %s", r.output_name, f.stop_line, stop);
            break;
        }
        case FindingKind::OriginalGoesOn:
            std::fprintf(r.out, "%s has ended; the original makes %s more motion%s", r.output_name,
                         count_text(f.count, count), f.count == 1 ? "" : "s");
            break;
        case FindingKind::OtherGoesOn:
            std::fprintf(r.out, "the original has ended; %s makes %s more motion%s", r.output_name,
                         count_text(f.count, count), f.count == 1 ? "" : "s");
            break;
    }
    std::fprintf(r.out, "%s. This is a fault of ncabs-expand; %s was not written\n", r.setting, r.output_name);
}

void add_note(NoteBook& book, long line, const char* text) {
    std::uint64_t hash = 14695981039346656037ull ^ static_cast<std::uint64_t>(line);  // FNV-1a
    for (const char* p = text; *p != '\0'; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 1099511628211ull;
    }
    for (std::size_t probe = hash % kNoteSlots;; probe = (probe + 1) % kNoteSlots) {
        int at = book.slot[probe];
        if (at == 0) {
            if (book.count == kKeptNotes) break;
            Note& note = book.notes[book.count];
            note.line = line;
            note.count = 1;
            note.order = book.count;
            std::snprintf(note.text, sizeof note.text, "%s", text);
            book.slot[probe] = static_cast<short>(++book.count);
            return;
        }
        Note& note = book.notes[at - 1];
        if (note.line == line && std::strncmp(note.text, text, sizeof note.text - 1) == 0) {
            ++note.count;
            return;
        }
    }
    ++book.more;
}

void write_notes(const NoteBook& book, const char* name, std::FILE* out) {
    int order[kKeptNotes];
    for (int i = 0; i < book.count; ++i) order[i] = i;
    std::sort(order, order + book.count, [&book](int x, int y) {
        const Note& a = book.notes[x];
        const Note& b = book.notes[y];
        return a.line != b.line ? a.line < b.line : a.order < b.order;
    });
    for (int i = 0; i < book.count; ++i) {
        const Note& note = book.notes[order[i]];
        std::fprintf(out, "%s:%ld: note: %s", name, note.line, note.text);
        if (note.count > 1) {
            std::fprintf(out, " (");
            write_count(out, note.count);
            std::fprintf(out, " times)");
        }
        std::fprintf(out, "\n");
    }
    if (book.more > 0) {
        std::fprintf(out, "%s: note: ", name);
        write_count(out, book.more);
        std::fprintf(out, " more note%s, not listed\n", book.more == 1 ? "" : "s");
    }
}

const char* count_text(long long count, char* text) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%lld", count < 0 ? 0 : count);
    int k = 0;
    for (int i = 0; i < n && k < 30; ++i) {
        if (i > 0 && (n - i) % 3 == 0) text[k++] = ',';
        text[k++] = digits[i];
    }
    text[k] = '\0';
    return text;
}

void write_count(std::FILE* out, long long count) {
    char text[32];
    std::fputs(count_text(count, text), out);
}

}  // namespace ncabs::expand
