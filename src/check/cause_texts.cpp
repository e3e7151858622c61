#include "check/cause_texts.h"

namespace ncabs::check {

using machine::Cause;

namespace {

struct CauseRow {
    Cause cause;
    const char* advice;
};

constexpr CauseRow kCauses[] = {
    {Cause::DwellWithX,
     "is a dwell to the control; ncabs converted its X as an axis word. Write the dwell with P, or expand the "
     "program with ncabs-expand"},
    {Cause::CycleIncremental,
     "is a canned cycle in G91, where R counts from the initial level and Z from the R point; ncabs converted Z as "
     "a position and kept R. Write canned cycles in G90, or expand the program with ncabs-expand"},
    {Cause::CycleRepeat,
     "repeats its hole; ncabs rewrote K as a value, and in G90 a repeat drills the same place again. Write one "
     "hole per block, or expand the program with ncabs-expand"},
    {Cause::CycleRepeatL,
     "repeats its hole; ncabs kept L and wrote the block in G90, where a repeat drills the same place again. Write "
     "one hole per block, or expand the program with ncabs-expand"},
    {Cause::ReferenceReturn,
     "sends the machine to its reference point, which ncabs cannot know; ncabs went on from the position before "
     "it. Give each homed axis an absolute position (G90 G00 Z50.) or a G92 line before moving it"},
    {Cause::MachineCoordinates,
     "moves in machine coordinates; ncabs took its words as work positions. Follow it with an absolute move of "
     "each axis"},
    {Cause::OffsetWhileIncremental,
     "selects a work offset in G91, so the positions after it depend on the offsets' values. Select work offsets "
     "in G90 and move every axis to an absolute position"},
    {Cause::OffsetMissingAxis,
     "selects another work offset without naming X, Y and Z: an axis it does not name keeps its place on the "
     "machine, which the new offset reads as another position, while ncabs kept the old one. Name every axis on "
     "the block that selects the offset (G90 G55 X0 Y0 Z50.)"},
    {Cause::OffsetTableWrite,
     "writes a work offset into the control's table; ncabs read its words as positions, so in G91 it wrote "
     "another offset, and it moved its own position by them. Set the offset in G90, or expand the program with "
     "ncabs-expand"},
    {Cause::SubprogramCall,
     "calls a subprogram; ncabs converted its incremental moves once, by the text, so every call goes to the same "
     "place. Expand the calls with ncabs-expand"},
    {Cause::RotaryIncremental,
     "turns a rotary axis in G91; ncabs kept A, B and C as written, which the converted program reads as "
     "absolute. Write rotary moves in G90, or expand the program with ncabs-expand"},
    {Cause::InchWithoutPoint,
     "is inch input without a decimal point: the control counts 0.0001 in, ncabs counted thousandths. Write "
     "every number with a decimal point"},
    {Cause::WholeUnitsWithoutPoint,
     "has a number without a decimal point, which the control reads in whole units (X10 is 10 mm); ncabs read it "
     "in Fanuc's least increments (X10 is 0.010 mm). Write every number with a decimal point, or expand the "
     "program with ncabs-expand"},
    {Cause::UnitSwitch,
     "switches between millimetres and inches; ncabs added the increments after it as numbers, whatever their "
     "unit, to positions in the other. Keep one unit in a program, or expand the program with ncabs-expand"},
    {Cause::MoreThanThreeDecimals,
     "has more decimals than ncabs writes: ncabs writes three, so 0.0625 in becomes 0.063 and a tenth is lost. "
     "ncabs-expand writes four decimals in inches"},
    {Cause::BodyG92,
     "sets the coordinates with G92 after the start; ncabs converted its words as positions. Set coordinates "
     "with G92 only at the start"},
    {Cause::G92MissingAxis,
     "sets the start without naming every axis; ncabs took an axis it lacks as 0, where the machine keeps its "
     "own position. Name X, Y and Z on the G92 line"},
    {Cause::ModeWordInComment,
     "holds G90, G91 or G92 in a comment, so ncabs took it for the mode line: it asked for a start there and "
     "converted the lines after it as motion lines, a G92 line among them. Keep G90, G91 and G92 out of the "
     "comments before the mode line"},
    {Cause::OffsetCommentG91,
     "is a comment line that names a work offset and G90, after which ncabs inserts a line G91: the converted "
     "program reads its moves in G91 until the next G90. Keep G90 out of such comments"},
    {Cause::PositionBeforeModeLine,
     "holds X, Y or Z before the mode line, where ncabs stops with its warning that the location of G92/G90/G91 "
     "may be wrong, so the converted program ends before it. Put the mode line (G92 X Y Z, or G90 or G91) before "
     "the first move"},
    {Cause::BlockDeleteSkipped,
     "is a block-delete block: ncabs converted it as a block that always runs, so with the switch on the "
     "positions after it differ. Keep the moves of \"/\" blocks absolute, or expand the program with ncabs-expand "
     "--block-delete"},
    {Cause::LowerCase,
     "holds a lower-case word that lenient controls read; ncabs copied it unchanged. Write words in upper case"},
    {Cause::BlankInWord,
     "has a blank between a letter and its number; lenient controls read the word, ncabs read the letter as 0 "
     "and copied the number as text. Write the number right after its letter"},
    {Cause::PlusSign,
     "has a number with \"+\"; ncabs read the letter as 0 and copied the rest as text. Write numbers without "
     "\"+\""},
    {Cause::SemicolonWords,
     "holds words after \";\", a comment to the control; ncabs converted them. Put comments in parentheses"},
};

constexpr bool one_row_per_cause_in_order() {
    if (sizeof kCauses / sizeof kCauses[0] != machine::kCauseKinds) return false;
    for (int i = 0; i < machine::kCauseKinds; ++i)
        if (kCauses[i].cause != static_cast<Cause>(i)) return false;
    return true;
}
static_assert(one_row_per_cause_in_order(), "one row per cause, in the order of the enum");

const CauseRow& row_of(Cause cause) {
    return kCauses[static_cast<int>(cause)];
}

}  // namespace

const char* cause_advice(Cause cause) {
    return row_of(cause).advice;
}

}  // namespace ncabs::check
