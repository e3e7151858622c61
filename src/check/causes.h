// The constructs of a program after which a converted program is known to
// move differently: each is noted where the original program meets it, so
// that a difference can be reported with its likely cause and what to do.
#pragma once

#include <cstddef>

namespace ncabs::check {

enum class Cause : unsigned char {
    DwellWithX,              // G04 X1.: the X is a time
    CycleIncremental,        // a canned cycle in G91
    CycleRepeat,             // a K or L repeat of a canned cycle
    ReferenceReturn,         // G28, G30
    MachineCoordinates,      // G53
    OffsetWhileIncremental,  // G54 to G59 selected in G91
    SubprogramCall,          // M98, M97
    RotaryIncremental,       // A, B or C in G91
    InchWithoutPoint,        // G20 and a number without a point
    BodyG92,                 // G92 after the first motion
    G92MissingAxis,          // a G92 start that does not name X, Y and Z
    LowerCase,               // a lower-case word
    BlankInWord,             // a blank between a letter and its number
    PlusSign,                // a number with "+"
    SemicolonWords,          // words after ";"
};

inline constexpr std::size_t kCauseTextLength = 48;

struct CauseEvent {
    Cause cause = Cause::DwellWithX;
    long line = 0;
    long sequence = 0;                 // how many causes were noted before it
    char text[kCauseTextLength] = {};  // the block, shortened
};

// The last few causes met, newest last. The simulation runs a few motions
// ahead of the comparison, so a cause is looked up by the sequence number a
// motion took when it was made.
struct CauseLog {
    static constexpr int kKept = 32;
    CauseEvent events[kKept];
    int count = 0;   // events held, at most kKept
    int next = 0;    // where the next one goes
    long noted = 0;  // causes noted in all
};

// Notes a cause met at line, whose block text is [text, text + length).
void note_cause(CauseLog& log, Cause cause, long line, const char* text, std::size_t length);

// The cause most likely behind a difference shown by a motion made when
// before causes had been noted: the newest of those, or, for a difference
// that depends on the machine data, the newest that reads machine data.
// Null when none was noted.
const CauseEvent* likely_cause(const CauseLog& log, long before, bool depends_on_machine_data);

// Writes what the cause does and what to do instead, naming the block, to
// out (capacity bytes, terminated).
void explain_cause(const CauseEvent& event, char* out, std::size_t capacity);

}  // namespace ncabs::check
