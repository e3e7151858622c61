#include "check/causes.h"

#include <cstdio>
#include <cstring>

namespace ncabs::check {

namespace {

bool reads_machine_data(Cause cause) {
    return cause == Cause::ReferenceReturn || cause == Cause::MachineCoordinates ||
           cause == Cause::OffsetWhileIncremental || cause == Cause::G92MissingAxis;
}

const char* explanation(Cause cause) {
    switch (cause) {
        case Cause::DwellWithX:
            return "is a dwell to the control; ncabs converted its X as an axis word. Write the dwell with P";
        case Cause::CycleIncremental:
            return "is a canned cycle in G91, where R counts from the initial level and Z from the R point; ncabs "
                   "converted Z as a position and kept R. Write canned cycles in G90";
        case Cause::CycleRepeat:
            return "repeats its hole; ncabs rewrote K as a value, and in G90 a repeat drills the same place again. "
                   "Write one hole per block";
        case Cause::ReferenceReturn:
            return "sends the machine to its reference point, which ncabs cannot know; ncabs went on from the position "
                   "before it. Give each homed axis an absolute position (G90 G00 Z50.) or a G92 line before moving it";
        case Cause::MachineCoordinates:
            return "moves in machine coordinates; ncabs took its words as work positions. Follow it with an absolute "
                   "move of each axis";
        case Cause::OffsetWhileIncremental:
            return "selects a work offset in G91, so the positions after it depend on the offsets' values. Select work "
                   "offsets in G90 and move every axis to an absolute position";
        case Cause::SubprogramCall:
            return "calls a subprogram; ncabs converted its incremental moves once, by the text, so every call goes to "
                   "the same place. Expand the calls before converting";
        case Cause::RotaryIncremental:
            return "turns a rotary axis in G91; ncabs kept A, B and C as written, which the converted program reads "
                   "as absolute. Write rotary moves in G90";
        case Cause::InchWithoutPoint:
            return "is inch input without a decimal point: the control counts 0.0001 in, ncabs counted thousandths. "
                   "Write every number with a decimal point";
        case Cause::BodyG92:
            return "sets the coordinates with G92 after the start; ncabs converted its words as positions. Set "
                   "coordinates with G92 only at the start";
        case Cause::G92MissingAxis:
            return "sets the start without naming every axis; ncabs took an axis it lacks as 0, where the machine "
                   "keeps "
                   "its own position. Name X, Y and Z on the G92 line";
        case Cause::LowerCase:
            return "holds a lower-case word that lenient controls read; ncabs copied it unchanged. Write words in "
                   "upper case";
        case Cause::BlankInWord:
            return "has a blank between a letter and its number; lenient controls read the word, ncabs read the "
                   "letter as 0 and copied the number as text. Write the number right after its letter";
        case Cause::PlusSign:
            return "has a number with \"+\"; ncabs read the letter as 0 and copied the rest as text. Write numbers "
                   "without \"+\"";
        case Cause::SemicolonWords:
            return "holds words after \";\", a comment to the control; ncabs converted them. Put comments in "
                   "parentheses";
    }
    return "";
}

}  // namespace

void note_cause(CauseLog& log, Cause cause, long line, const char* text, std::size_t length) {
    CauseEvent& event = log.events[log.next];
    event.cause = cause;
    event.line = line;
    event.sequence = log.noted++;
    // The block without its leading and trailing blanks, shortened.
    while (length > 0 && (*text == ' ' || *text == '\t')) {
        ++text;
        --length;
    }
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r')) --length;
    std::size_t keep = length < kCauseTextLength - 1 ? length : kCauseTextLength - 4;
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
    log.next = (log.next + 1) % CauseLog::kKept;
    if (log.count < CauseLog::kKept) ++log.count;
}

const CauseEvent* likely_cause(const CauseLog& log, long before, bool depends_on_machine_data) {
    const CauseEvent* newest = nullptr;
    for (int i = 0; i < log.count; ++i) {
        const CauseEvent& event = log.events[(log.next - 1 - i + CauseLog::kKept) % CauseLog::kKept];
        if (event.sequence >= before) continue;
        if (newest == nullptr) newest = &event;
        if (!depends_on_machine_data) return newest;
        if (reads_machine_data(event.cause)) return &event;
    }
    return newest;
}

void explain_cause(const CauseEvent& event, char* out, std::size_t capacity) {
    std::snprintf(out, capacity, "%s %s", event.text, explanation(event.cause));
}

}  // namespace ncabs::check
