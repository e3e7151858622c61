// The kinds of event that the simulation notes as it reads and runs a
// program, beside the motions it gives out: why it stopped, and the causes
// after which a program converted by ncabs is known to move differently.
// They travel in the motion stream (motion.h); their texts and advice
// belong to the tools that report them.
#pragma once

namespace ncabs::machine {

// Why a simulation stopped before the program's end: a block no control
// reads, a construct the simulation does not follow, or a limit.
enum class StopReason : unsigned char {
    None,
    // Blocks no control reads as words.
    NumberWithoutLetter,  // "5." with no letter before it
    StrayCharacter,       // a character that is no part of a word ("$" at column 1)
    NestedComment,        // "(" inside a comment
    TwoDecimalPoints,     // X1.2.3
    TooManyDigits,        // more digits than a control reads
    LetterWithoutNumber,  // G01 X Y1.
    TwoWordsOfOneLetter,  // G01 X1. X2.
    TwoCodesOfOneGroup,   // G00 G01, G90 G91: two G codes of one modal group
    MotionAndCycle,       // G01 G81: a motion code and a canned cycle in one block
    // Constructs the simulation does not follow.
    MacroStatement,  // #100=5, IF, WHILE, X#1
    OWord,           // a LinuxCNC O-word: o100 sub, o<pocket> call
    // Parametric programs.
    ExpressionUnreadable,      // X[#1+], #1=, a function the control does not have
    DivisionByZero,            // #1=[1/0]
    OutsideDomain,             // SQRT of a negative, ASIN of 2, LN of 0
    ParameterNotSet,           // LinuxCNC: #<name> read before it is set
    SystemVariable,            // a system variable the simulation does not follow
    VariableOfMachineData,     // a work offset read into a variable: it differs between the sets of machine data
    VariableNotWritable,       // #0, a system variable set, a variable the control does not have
    ValueTooLarge,             // a word whose value has more digits than a control reads
    SequenceNumberMissing,     // GOTO 50 with no N50 in the program
    LoopEndWithoutStart,       // END1 without DO1, o100 endwhile without o100 while
    FlowEndMissing,            // WHILE without END, o100 if without o100 endif, o100 sub without endsub
    NestingTooDeep,            // loops or macro calls nested deeper than the control allows
    ArgumentWithoutPoint,      // G65 A1: the control's parameters decide what it means
    OtherControlsMacro,        // without --control: WHILE among O-words, or an O-word among Fanuc macros
    TooManyWords,              // more than kMaxWords words in a block
    GCodeNotFollowed,          // a G code that changes the path in a way not followed (G68, G47)
    UnknownGCode,              // a G code no control named here has
    CodeOfAnotherControl,      // a code that the control named with --control does not read
    UnknownMCode,              // an M code that is no whole number, or a fifth M code
    UnfollowedAxis,            // U, V or W
    MachineMoveIncremental,    // G53 in G91
    CycleOutsideXY,            // a canned cycle in G18 or G19
    CycleWithoutDepth,         // a canned cycle that has never been given Z
    PeckMissing,               // G73 or G83 without a Q above zero
    RepeatNotWhole,            // K or L that is no whole number
    CycleWordNotFollowed,      // K where the control reads no repeat count, L0 on LinuxCNC
    ArcEndOffCircle,           // an arc by I, J, K whose end lies off its circle beyond what the control accepts
    CallInHoleBlock,           // G82 ... M98 P L: P and L would be read by both
    RotaryAxisInCycle,         // an A, B or C word in a block that drills
    OffsetSettingNotFollowed,  // G10 other than L2 or L20 with P1 to P6
    SecondReferenceBadP,       // G30 P other than 2 to 4
    ArcWithoutCentre,          // an arc by R that ends where it starts
    ArcRadiusTooShort,         // an arc by R shorter than half its chord
    CallWithoutNumber,         // M98 or M97 without P
    ReturnToLabel,             // M99 P
    CallOutsideFile,           // M198, M96
    CallNotInFile,             // M98 P of a program that is not in the file
    CallBeyondIndex,           // M98 P of a program beyond the first kMaxIndexedPrograms
    LabelNotInFile,            // M97 P of a label that is not in the file
    CallsTooDeep,              // calls nested deeper than kMaxCallDepth
    SubprogramWithoutReturn,   // a subprogram that runs into the next O number
    FileEndsInSubprogram,      // the file ends before a subprogram's M99
    ReturnInMainProgram,       // M99 in the main program: it repeats without end
    NotFollowed,               // a construct the detail names with why it is not followed
    MacroAlarm,                // Fanuc #3000 = n (text): the control stops with macro alarm 3000 + n
    // The file and the limits.
    ReadFailed,      // a read of the file failed
    CannotReadBack,  // the file cannot be positioned back to a call or return
    LineTooLong,     // a line longer than kMaxBlockLength characters
    StepLimit,       // more blocks and motions than the run limit
    NeedsStart,      // the mode line sets no start with G92, and none was given
};

// The constructs after which ncabs's conversion is known to move a machine
// otherwise than the original: each is noted where the original meets it.
enum class Cause : unsigned char {
    DwellWithX,              // G04 X1.: the X is a time
    CycleIncremental,        // a canned cycle in G91
    CycleRepeat,             // a K repeat of a canned cycle
    CycleRepeatL,            // an L repeat of a canned cycle
    ReferenceReturn,         // G28, G30
    MachineCoordinates,      // G53
    OffsetWhileIncremental,  // G54 to G59 selected in G91
    OffsetMissingAxis,       // G54 to G59 selected in G90 on a block that does not name X, Y and Z
    OffsetTableWrite,        // G10: a work offset written into the control's table
    SubprogramCall,          // M98, M97
    RotaryIncremental,       // A, B or C in G91
    InchWithoutPoint,        // G20 and a number without a point
    WholeUnitsWithoutPoint,  // a number without a point, which LinuxCNC and grbl read in whole units
    UnitSwitch,              // G20 or G21 that changes the unit after the mode line
    MoreThanThreeDecimals,   // a dimension word with more decimals than ncabs writes
    BodyG92,                 // G92 after the first motion
    G92MissingAxis,          // a G92 start that does not name X, Y and Z
    ModeWordInComment,       // "G90", "G91" or "G92" in a comment on a line before the mode line
    OffsetCommentG91,        // a comment line before the mode line naming G53 to G59 and G90
    PositionBeforeModeLine,  // X, Y or Z on a line before the mode line, where ncabs stops
    BlockDeleteSkipped,      // a "/" block skipped with the block delete switch on
    LowerCase,               // a lower-case word
    BlankInWord,             // a blank between a letter and its number
    PlusSign,                // a number with "+"
    SemicolonWords,          // words after ";"
};

// The detail a stop names beside its reason: the code and its name
// ("G47 (engraving)"), the character and its column, the program called,
// the axis that needs the start. The simulation fills it in where it knows.
inline constexpr int kStopDetailLength = 80;

// What a stop reason names, as a phrase with its detail ("G47
// (engraving), which the simulation does not follow"), written into out
// (at most capacity bytes, always ended). The phrases speak of the
// program, not of the tool that reports.
void stop_text(StopReason reason, const char* detail, char* out, int capacity);

// Whether the run stopped at a limit or a file fault rather than at what a
// block holds.
bool stop_is_limit(StopReason reason);

inline constexpr int kCauseKinds = static_cast<int>(Cause::SemicolonWords) + 1;

// Whether a difference that depends on the machine data (work offsets,
// reference points, the machine's own position) may come from the cause.
inline bool cause_reads_machine_data(Cause cause) {
    switch (cause) {
        case Cause::ReferenceReturn:
        case Cause::MachineCoordinates:
        case Cause::OffsetWhileIncremental:
        case Cause::OffsetMissingAxis:
        case Cause::OffsetTableWrite:
        case Cause::G92MissingAxis:
        case Cause::OffsetCommentG91:
        case Cause::ModeWordInComment:
            return true;
        default:
            return false;
    }
}

}  // namespace ncabs::machine
