#include "machine/g_codes.h"

namespace ncabs::machine {

namespace {

struct GCodeRow {
    int number;  // as written before the point
    int tenth;   // the digit after the point, 0 for none
    GCode code;
    ModalGroup group;
};

constexpr GCodeRow kFollowed[] = {
    {0, 0, GCode::G00, ModalGroup::Motion},           {1, 0, GCode::G01, ModalGroup::Motion},
    {2, 0, GCode::G02, ModalGroup::Motion},           {3, 0, GCode::G03, ModalGroup::Motion},
    {4, 0, GCode::G04, ModalGroup::NonModal},         {10, 0, GCode::G10, ModalGroup::NonModal},
    {28, 0, GCode::G28, ModalGroup::NonModal},        {30, 0, GCode::G30, ModalGroup::NonModal},
    {52, 0, GCode::G52, ModalGroup::NonModal},        {53, 0, GCode::G53, ModalGroup::NonModal},
    {92, 0, GCode::G92, ModalGroup::NonModal},        {17, 0, GCode::G17, ModalGroup::Plane},
    {18, 0, GCode::G18, ModalGroup::Plane},           {19, 0, GCode::G19, ModalGroup::Plane},
    {90, 0, GCode::G90, ModalGroup::Distance},        {91, 0, GCode::G91, ModalGroup::Distance},
    {94, 0, GCode::G94, ModalGroup::FeedMode},        {95, 0, GCode::G95, ModalGroup::FeedMode},
    {20, 0, GCode::G20, ModalGroup::Units},           {21, 0, GCode::G21, ModalGroup::Units},
    {40, 0, GCode::G40, ModalGroup::RadiusComp},      {43, 0, GCode::G43, ModalGroup::LengthComp},
    {44, 0, GCode::G44, ModalGroup::LengthComp},      {49, 0, GCode::G49, ModalGroup::LengthComp},
    {73, 0, GCode::G73, ModalGroup::Cycle},           {74, 0, GCode::G74, ModalGroup::Cycle},
    {76, 0, GCode::G76, ModalGroup::Cycle},           {80, 0, GCode::G80, ModalGroup::Cycle},
    {81, 0, GCode::G81, ModalGroup::Cycle},           {82, 0, GCode::G82, ModalGroup::Cycle},
    {83, 0, GCode::G83, ModalGroup::Cycle},           {84, 0, GCode::G84, ModalGroup::Cycle},
    {85, 0, GCode::G85, ModalGroup::Cycle},           {86, 0, GCode::G86, ModalGroup::Cycle},
    {87, 0, GCode::G87, ModalGroup::Cycle},           {88, 0, GCode::G88, ModalGroup::Cycle},
    {89, 0, GCode::G89, ModalGroup::Cycle},           {98, 0, GCode::G98, ModalGroup::ReturnLevel},
    {99, 0, GCode::G99, ModalGroup::ReturnLevel},     {54, 0, GCode::G54, ModalGroup::WorkCoordinates},
    {55, 0, GCode::G55, ModalGroup::WorkCoordinates}, {56, 0, GCode::G56, ModalGroup::WorkCoordinates},
    {57, 0, GCode::G57, ModalGroup::WorkCoordinates}, {58, 0, GCode::G58, ModalGroup::WorkCoordinates},
    {59, 0, GCode::G59, ModalGroup::WorkCoordinates}, {15, 0, GCode::G15, ModalGroup::Polar},
    {50, 0, GCode::G50, ModalGroup::Scaling},         {61, 0, GCode::G61, ModalGroup::PathMode},
    {64, 0, GCode::G64, ModalGroup::PathMode},        {67, 0, GCode::G67, ModalGroup::MacroModal},
    {69, 0, GCode::G69, ModalGroup::Rotation},        {91, 1, GCode::G91_1, ModalGroup::ArcDistance},
};

// G codes that change the path in ways the simulation does not follow,
// named by what they do.
struct RefusedRow {
    int number;
    StopReason reason;
};

constexpr RefusedRow kRefused[] = {
    {65, StopReason::MacroCall},          {66, StopReason::MacroCall}, {16, StopReason::PolarCoordinates},
    {68, StopReason::CoordinateRotation}, {51, StopReason::Scaling},
};

// The row of each whole G number below 100 in kFollowed, or -1: a G word
// is looked up at once, not searched for.
struct NumberIndex {
    signed char row[100];
};

constexpr NumberIndex make_number_index() {
    NumberIndex index{};
    for (signed char& r : index.row) r = -1;
    int n = 0;
    for (const GCodeRow& row : kFollowed) {
        if (row.tenth == 0) index.row[row.number] = static_cast<signed char>(n);
        ++n;
    }
    return index;
}

constexpr NumberIndex kByNumber = make_number_index();

}  // namespace

GCode g_code_of(const WordNumber& number, ModalGroup& group, StopReason& reason) {
    reason = StopReason::UnknownGCode;
    if (number.negative || number.decimals > 1 || number.digits > 9999) return GCode::None;
    // G91.1 holds the digits 911 and one decimal; G91 and G91. hold 91.
    int whole = static_cast<int>(number.decimals == 1 ? number.digits / 10 : number.digits);
    int tenth = static_cast<int>(number.decimals == 1 ? number.digits % 10 : 0);
    if (tenth == 0 && whole < 100 && kByNumber.row[whole] >= 0) {
        group = kFollowed[kByNumber.row[whole]].group;
        reason = StopReason::None;
        return kFollowed[kByNumber.row[whole]].code;
    }
    for (const GCodeRow& row : kFollowed) {
        if (row.number != whole || row.tenth != tenth) continue;
        group = row.group;
        reason = StopReason::None;
        return row.code;
    }
    if (tenth == 0) {
        for (const RefusedRow& row : kRefused)
            if (row.number == whole) reason = row.reason;
    }
    return GCode::None;
}

bool is_cycle(GCode code) {
    switch (code) {
        case GCode::G73:
        case GCode::G74:
        case GCode::G76:
        case GCode::G81:
        case GCode::G82:
        case GCode::G83:
        case GCode::G84:
        case GCode::G85:
        case GCode::G86:
        case GCode::G87:
        case GCode::G88:
        case GCode::G89:
            return true;
        default:
            return false;
    }
}

int g_number(GCode code) {
    for (const GCodeRow& row : kFollowed)
        if (row.code == code) return row.number;
    return -1;
}

}  // namespace ncabs::machine
