#include "machine/events.h"

namespace ncabs::machine {

namespace {

struct StopRow {
    StopReason reason;
    bool limit;  // a limit or a file fault, not what a block holds
    const char* text;
};

constexpr StopRow kStops[] = {
    {StopReason::None, false, "no stop"},
    {StopReason::NumberWithoutLetter, false, "a number without a letter"},
    {StopReason::StrayCharacter, false, "@, a character that is no part of a word"},
    {StopReason::NestedComment, false, "a parenthesis inside a comment, @, which a control rejects"},
    {StopReason::TwoDecimalPoints, false, "a number with two decimal points"},
    {StopReason::TooManyDigits, false, "a number with more digits than a control reads"},
    {StopReason::LetterWithoutNumber, false, "a letter without a number"},
    {StopReason::TwoWordsOfOneLetter, false, "two words of one letter in a block, two of @, which a control rejects"},
    {StopReason::TwoCodesOfOneGroup, false, "two G codes of one modal group in a block, @, which a control rejects"},
    {StopReason::MotionAndCycle, false, "a motion G code and a canned cycle in one block, @, which a control rejects"},
    {StopReason::MacroStatement, false, "a macro statement, @"},
    {StopReason::OWord, false, "a LinuxCNC O-word, @"},
    {StopReason::ExpressionUnreadable, false, "@, which the control cannot read as an expression"},
    {StopReason::DivisionByZero, false, "a division by zero, @"},
    {StopReason::OutsideDomain, false, "@, a function of a value outside its domain"},
    {StopReason::ParameterNotSet, false, "@, a parameter that the program reads before it sets it"},
    {StopReason::SystemVariable, false, "@, a system variable that the simulation does not follow"},
    {StopReason::VariableOfMachineData, false,
     "@ differs between the sets of machine data, which the plain program cannot hold"},
    {StopReason::VariableNotWritable, false, "@, a variable that a program cannot set"},
    {StopReason::ValueTooLarge, false, "@, a value beyond the nine digits before the point that a control reads"},
    {StopReason::SequenceNumberMissing, false, "a jump to @, a sequence number that is not in the program"},
    {StopReason::LoopEndWithoutStart, false, "@ without the statement that begins it"},
    {StopReason::FlowEndMissing, false, "@ without the statement that ends it"},
    {StopReason::NestingTooDeep, false, "@ nested deeper than the control allows"},
    {StopReason::ArgumentWithoutPoint, false,
     "@, a G65 argument without a decimal point, whose unit the control's parameters decide; write it with a "
     "point"},
    {StopReason::OtherControlsMacro, false,
     "@, which belongs to another control's macros than the rest of the program; name its control with --control"},
    {StopReason::TooManyWords, false, "a block of more than 64 words"},
    {StopReason::GCodeNotFollowed, false, "@, which the simulation does not follow"},
    {StopReason::UnknownGCode, false, "@, a G code the simulation does not know"},
    {StopReason::CodeOfAnotherControl, false, "@, which the control named with --control does not read"},
    {StopReason::UnknownMCode, false, "an M code that is no whole number, or more than four in a block"},
    {StopReason::UnfollowedAxis, false, "a U, V or W axis, which the simulation does not follow"},
    {StopReason::MachineMoveIncremental, false, "G53 in G91"},
    {StopReason::CycleOutsideXY, false, "a canned cycle outside G17, which only LinuxCNC's rules follow here"},
    {StopReason::CycleWithoutDepth, false, "a canned cycle without its depth (Z in G17)"},
    {StopReason::PeckMissing, false,
     "a peck drilling cycle (G73, G83) without a peck Q above 0, which a control rejects"},
    {StopReason::RepeatNotWhole, false, "a repeat count that is no whole number, which a control rejects"},
    {StopReason::CycleWordNotFollowed, false, "@"},
    {StopReason::ArcEndOffCircle, false, "an arc whose end lies off its circle: @"},
    {StopReason::CallInHoleBlock, false,
     "a subprogram call in a block that drills with a canned cycle, where P and L would be read by both"},
    {StopReason::RotaryAxisInCycle, false, "an A, B or C word in a canned cycle block, which a control rejects"},
    {StopReason::OffsetSettingNotFollowed, false, "a G10 other than L2 or L20 with P1 to P6"},
    {StopReason::SecondReferenceBadP, false, "a G30 with a P other than 2 to 4"},
    {StopReason::ArcWithoutCentre, false, "an arc by R that ends where it starts, which has no one centre"},
    {StopReason::ArcRadiusTooShort, false, "an arc by R shorter than half its chord, which a control rejects"},
    {StopReason::CallWithoutNumber, false, "a call without a program number"},
    {StopReason::ReturnToLabel, false, "@, a return to a label that the simulation does not follow"},
    {StopReason::CallOutsideFile, false, "a call of a program from outside the file"},
    {StopReason::CallNotInFile, false, "a call to @, a program that is not in the file"},
    {StopReason::CallBeyondIndex, false, "a call to a program beyond the first 1024 of the file"},
    {StopReason::LabelNotInFile, false, "a call to @, a label that is not in the file"},
    {StopReason::CallsTooDeep, false, "subprogram calls nested deeper than 10 levels"},
    {StopReason::SubprogramWithoutReturn, false, "a subprogram without M99"},
    {StopReason::FileEndsInSubprogram, false, "the file ends inside a subprogram, before its M99"},
    {StopReason::ReturnInMainProgram, false, "M99 in the main program, which repeats it without end"},
    {StopReason::NotFollowed, false, "@"},
    {StopReason::MacroAlarm, false, "macro alarm @: the control stops here"},
    {StopReason::ReadFailed, true, "a read of the file failed"},
    {StopReason::CannotReadBack, true, "the file cannot be read back to a subprogram or a call"},
    {StopReason::LineTooLong, true, "a line longer than 65,535 characters"},
    {StopReason::StepLimit, true,
     "more blocks and holes than the run limit, as a loop of calls or a huge repeat makes"},
    {StopReason::NeedsStart, false, "@ depends on where the tool stands at the start, which the program does not set"},
};

constexpr int kStopRows = sizeof kStops / sizeof kStops[0];

constexpr bool one_row_per_reason_in_order() {
    if (kStopRows != static_cast<int>(StopReason::NeedsStart) + 1) return false;
    for (int i = 0; i < kStopRows; ++i)
        if (kStops[i].reason != static_cast<StopReason>(i)) return false;
    return true;
}
static_assert(one_row_per_reason_in_order(), "one row per stop reason, in the order of the enum");

const StopRow& row_of(StopReason reason) {
    return kStops[static_cast<int>(reason)];
}

}  // namespace

void stop_text(StopReason reason, const char* detail, char* out, int capacity) {
    if (capacity <= 0) return;
    int n = 0;
    for (const char* p = row_of(reason).text; *p != '\0' && n < capacity - 1; ++p) {
        if (*p != '@') {
            out[n++] = *p;
            continue;
        }
        const char* d = detail != nullptr && detail[0] != '\0' ? detail : "it";
        for (; *d != '\0' && n < capacity - 1; ++d) out[n++] = *d;
    }
    out[n] = '\0';
}

bool stop_is_limit(StopReason reason) {
    return row_of(reason).limit;
}

}  // namespace ncabs::machine
