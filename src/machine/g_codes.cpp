#include "machine/g_codes.h"

#include <cstdio>

namespace ncabs::machine {

namespace {

constexpr ControlSet kF = kFanuc, kH = kHaas, kL = kLinuxCnc, kG = kGrbl;
constexpr ControlSet kFH = kF | kH, kFL = kF | kL, kFHL = kF | kH | kL, kAll = kAllControls;

struct GCodeRow {
    int number;  // as written before the point
    int tenth;   // the digit after the point, 0 for none
    GCode code;
    ModalGroup group;
    ControlSet readers;  // the controls that read it as the simulation does
    const char* name;    // what it does, in a refusal under another control
};

// NOTE: G05, G05.1 and G08 are Fanuc's look-ahead modes; LinuxCNC reads
// the same numbers as splines and lathe radius mode, and G76 and G87 as a
// lathe thread and another back boring cycle. They are named apart below.
constexpr GCodeRow kFollowed[] = {
    {0, 0, GCode::G00, ModalGroup::Motion, kAll, "rapid move"},
    {1, 0, GCode::G01, ModalGroup::Motion, kAll, "feed move"},
    {2, 0, GCode::G02, ModalGroup::Motion, kAll, "clockwise arc"},
    {3, 0, GCode::G03, ModalGroup::Motion, kAll, "counter-clockwise arc"},
    {4, 0, GCode::G04, ModalGroup::NonModal, kAll, "dwell"},
    {10, 0, GCode::G10, ModalGroup::NonModal, kAll, "offset setting"},
    {28, 0, GCode::G28, ModalGroup::NonModal, kAll, "reference return"},
    {30, 0, GCode::G30, ModalGroup::NonModal, kAll, "second reference return"},
    {52, 0, GCode::G52, ModalGroup::NonModal, kFHL, "local coordinate system"},
    {53, 0, GCode::G53, ModalGroup::NonModal, kAll, "machine coordinates"},
    {92, 0, GCode::G92, ModalGroup::NonModal, kAll, "coordinate system setting"},
    {92, 1, GCode::G92_1, ModalGroup::NonModal, kL | kG, "G92 offsets cancelled"},
    {92, 2, GCode::G92_2, ModalGroup::NonModal, kL, "G92 offsets cancelled"},
    {92, 3, GCode::G92_3, ModalGroup::NonModal, kL, "G92 offsets restored"},
    {17, 0, GCode::G17, ModalGroup::Plane, kAll, "XY plane"},
    {18, 0, GCode::G18, ModalGroup::Plane, kAll, "ZX plane"},
    {19, 0, GCode::G19, ModalGroup::Plane, kAll, "YZ plane"},
    {90, 0, GCode::G90, ModalGroup::Distance, kAll, "absolute"},
    {91, 0, GCode::G91, ModalGroup::Distance, kAll, "incremental"},
    {94, 0, GCode::G94, ModalGroup::FeedMode, kAll, "feed per minute"},
    {95, 0, GCode::G95, ModalGroup::FeedMode, kFHL, "feed per revolution"},
    {20, 0, GCode::G20, ModalGroup::Units, kAll, "inch"},
    {21, 0, GCode::G21, ModalGroup::Units, kAll, "millimetre"},
    {40, 0, GCode::G40, ModalGroup::RadiusComp, kAll, "cutter compensation off"},
    {41, 0, GCode::G41, ModalGroup::RadiusComp, kFHL, "cutter compensation left"},
    {42, 0, GCode::G42, ModalGroup::RadiusComp, kFHL, "cutter compensation right"},
    {41, 1, GCode::G41_1, ModalGroup::RadiusComp, kL, "cutter compensation left, diameter in D"},
    {42, 1, GCode::G42_1, ModalGroup::RadiusComp, kL, "cutter compensation right, diameter in D"},
    {43, 0, GCode::G43, ModalGroup::LengthComp, kFHL, "tool length compensation"},
    {44, 0, GCode::G44, ModalGroup::LengthComp, kFH, "tool length compensation minus"},
    {49, 0, GCode::G49, ModalGroup::LengthComp, kAll, "tool length compensation off"},
    {73, 0, GCode::G73, ModalGroup::Cycle, kFHL, "peck drilling cycle"},
    {74, 0, GCode::G74, ModalGroup::Cycle, kFH, "left-hand tapping cycle"},
    {76, 0, GCode::G76, ModalGroup::Cycle, kFH, "fine boring cycle"},
    {80, 0, GCode::G80, ModalGroup::Cycle, kAll, "canned cycle off"},
    {81, 0, GCode::G81, ModalGroup::Cycle, kFHL, "drilling cycle"},
    {82, 0, GCode::G82, ModalGroup::Cycle, kFHL, "drilling cycle with dwell"},
    {83, 0, GCode::G83, ModalGroup::Cycle, kFHL, "deep hole peck drilling cycle"},
    {84, 0, GCode::G84, ModalGroup::Cycle, kFHL, "tapping cycle"},
    {85, 0, GCode::G85, ModalGroup::Cycle, kFHL, "boring cycle"},
    {86, 0, GCode::G86, ModalGroup::Cycle, kFHL, "boring cycle, spindle stop"},
    {87, 0, GCode::G87, ModalGroup::Cycle, kFH, "back boring cycle"},
    {88, 0, GCode::G88, ModalGroup::Cycle, kFHL, "boring cycle, manual retract"},
    {89, 0, GCode::G89, ModalGroup::Cycle, kFHL, "boring cycle with dwell"},
    {98, 0, GCode::G98, ModalGroup::ReturnLevel, kFHL, "return to the initial level"},
    {99, 0, GCode::G99, ModalGroup::ReturnLevel, kFHL, "return to the R level"},
    {54, 0, GCode::G54, ModalGroup::WorkCoordinates, kAll, "work coordinates 1"},
    {55, 0, GCode::G55, ModalGroup::WorkCoordinates, kAll, "work coordinates 2"},
    {56, 0, GCode::G56, ModalGroup::WorkCoordinates, kAll, "work coordinates 3"},
    {57, 0, GCode::G57, ModalGroup::WorkCoordinates, kAll, "work coordinates 4"},
    {58, 0, GCode::G58, ModalGroup::WorkCoordinates, kAll, "work coordinates 5"},
    {59, 0, GCode::G59, ModalGroup::WorkCoordinates, kAll, "work coordinates 6"},
    {15, 0, GCode::G15, ModalGroup::Polar, kFH, "polar coordinates off"},
    {50, 0, GCode::G50, ModalGroup::Scaling, kFH, "scaling off"},
    {50, 1, GCode::G50_1, ModalGroup::Mirror, kF, "programmable mirror image off"},
    {69, 0, GCode::G69, ModalGroup::Rotation, kFH, "coordinate rotation off"},
    {61, 0, GCode::G61, ModalGroup::PathMode, kAll, "exact stop mode"},
    {61, 1, GCode::G61_1, ModalGroup::PathMode, kL, "exact stop mode"},
    {62, 0, GCode::G62, ModalGroup::PathMode, kF, "automatic corner override"},
    {63, 0, GCode::G63, ModalGroup::PathMode, kF, "tapping mode"},
    {64, 0, GCode::G64, ModalGroup::PathMode, kFHL, "cutting mode"},
    {67, 0, GCode::G67, ModalGroup::MacroModal, kFH, "modal macro call off"},
    {5, 0, GCode::G05, ModalGroup::Preview, kF, "high-precision contour control"},
    {5, 1, GCode::G05_1, ModalGroup::Preview, kF, "AI contour control"},
    {8, 0, GCode::G08, ModalGroup::Preview, kF, "advanced preview control"},
    {103, 0, GCode::G103, ModalGroup::Preview, kH, "block look-ahead limit"},
    {187, 0, GCode::G187, ModalGroup::Preview, kH, "accuracy control"},
    {96, 0, GCode::G96, ModalGroup::SpindleMode, kFL, "constant surface speed"},
    {97, 0, GCode::G97, ModalGroup::SpindleMode, kFL, "spindle speed in rpm"},
    {91, 1, GCode::G91_1, ModalGroup::ArcDistance, kL | kG, "arc centres incremental"},
};

// G codes that change the path, or the state it is read in, in ways the
// simulation does not follow, by the controls that read them so.
struct RefusedRow {
    int number;
    int tenth;
    ControlSet readers;
    const char* name;
};

constexpr RefusedRow kRefused[] = {
    {5, 0, kL, "cubic spline"},
    {5, 1, kL, "quadratic spline"},
    {5, 2, kL, "NURBS"},
    {6, 2, kF, "NURBS interpolation"},
    {7, 0, kL, "lathe diameter mode"},
    {7, 1, kF, "cylindrical interpolation"},
    {8, 0, kL, "lathe radius mode"},
    {9, 0, kFH, "exact stop check"},
    {12, 0, kH, "circular pocket milling"},
    {13, 0, kH, "circular pocket milling"},
    {12, 1, kF, "polar coordinate interpolation"},
    {13, 1, kF, "polar coordinate interpolation off"},
    {16, 0, kFH, "polar coordinates"},
    {28, 1, kL | kG, "setting the G28 position"},
    {30, 1, kL | kG, "setting the G30 position"},
    {31, 0, kFH, "skip, probing"},
    {33, 0, kFL, "thread cutting"},
    {33, 1, kL, "rigid tapping"},
    {37, 0, kFH, "tool length measurement"},
    {38, 2, kL | kG, "probing"},
    {38, 3, kL | kG, "probing"},
    {38, 4, kL | kG, "probing"},
    {38, 5, kL | kG, "probing"},
    {41, 1, kF, "normal direction control"},
    {42, 1, kF, "normal direction control"},
    {43, 1, kL | kG, "dynamic tool length offset"},
    {43, 1, kF, "tool length compensation along the tool axis"},
    {43, 2, kL, "added tool length offset"},
    {47, 0, kH, "engraving"},
    {51, 0, kFH, "scaling"},
    {51, 1, kF, "programmable mirror image"},
    {54, 1, kF, "additional work coordinates"},
    {59, 1, kL, "work coordinates 7"},
    {59, 2, kL, "work coordinates 8"},
    {59, 3, kL, "work coordinates 9"},
    {60, 0, kFH, "single direction positioning"},
    {65, 0, kFH, "macro call"},
    {66, 0, kFH, "modal macro call"},
    {68, 0, kFH, "coordinate rotation"},
    {68, 2, kF, "tilted working plane"},
    {70, 0, kH, "bolt hole circle"},
    {71, 0, kH, "bolt hole arc"},
    {72, 0, kH, "bolt holes along an angle"},
    {70, 0, kL, "lathe finishing cycle"},
    {71, 0, kL, "lathe roughing cycle"},
    {72, 0, kL, "lathe facing cycle"},
    {76, 0, kL, "lathe threading cycle"},
    {77, 0, kH, "back bore cycle"},
    {87, 0, kL, "back boring cycle with I, J and K"},
    {90, 1, kL, "absolute arc centres"},
    {92, 1, kF, "workpiece coordinate system preset"},
    {93, 0, kAll, "inverse time feed"},
    {100, 0, kH, "mirror image off"},
    {101, 0, kH, "mirror image"},
    {107, 0, kH, "cylindrical mapping"},
    {110, 0, kH, "additional work coordinates"},
    {141, 0, kH, "3D cutter compensation"},
    {143, 0, kH, "five-axis tool length compensation"},
    {150, 0, kH, "pocket milling"},
    {153, 0, kH, "five-axis peck drilling"},
    {154, 0, kH, "additional work coordinates"},
    {174, 0, kH, "rigid tapping"},
    {184, 0, kH, "rigid tapping"},
    {234, 0, kH, "tool centre point control"},
    {254, 0, kH, "dynamic work offset"},
};

// The code as written, "G05.1", and its name after it where one is given.
void write_text(char text[kGCodeTextLength], int whole, int tenth, const char* name) {
    int n = tenth != 0 ? std::snprintf(text, kGCodeTextLength, "G%02d.%d", whole, tenth)
                       : std::snprintf(text, kGCodeTextLength, "G%02d", whole);
    if (name != nullptr && n > 0 && n < kGCodeTextLength)
        std::snprintf(text + n, static_cast<std::size_t>(kGCodeTextLength - n), " (%s)", name);
}

// A G word that names no code (G-1, G1.25, G123456), as written.
void write_number(char text[kGCodeTextLength], const WordNumber& number) {
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%0*llu", number.decimals + 1,
                          static_cast<unsigned long long>(number.digits));
    int whole = n - number.decimals;
    std::snprintf(text, kGCodeTextLength, "G%s%.*s%s%s", number.negative ? "-" : "", whole, digits,
                  number.point ? "." : "", digits + whole);
}

}  // namespace

GCode g_code_of(const WordNumber& number, ControlSet readers, ModalGroup& group, StopReason& reason,
                char text[kGCodeTextLength]) {
    reason = StopReason::UnknownGCode;
    text[0] = '\0';
    if (number.negative || number.decimals > 1 || number.digits > 9999) {
        write_number(text, number);
        return GCode::None;
    }
    // G91.1 holds the digits 911 and one decimal; G91 and G91. hold 91.
    int whole = static_cast<int>(number.decimals == 1 ? number.digits / 10 : number.digits);
    int tenth = static_cast<int>(number.decimals == 1 ? number.digits % 10 : 0);
    const GCodeRow* other_control = nullptr;
    for (const GCodeRow& row : kFollowed) {
        if (!(whole == row.number && tenth == row.tenth)) continue;
        if ((row.readers & readers) == 0) {
            other_control = &row;
            continue;
        }
        group = row.group;
        reason = StopReason::None;
        return row.code;
    }
    for (const RefusedRow& row : kRefused) {
        if (!(whole == row.number && tenth == row.tenth) || (row.readers & readers) == 0) continue;
        reason = StopReason::GCodeNotFollowed;
        write_text(text, whole, tenth, row.name);
        return GCode::None;
    }
    if (other_control != nullptr) {
        reason = StopReason::CodeOfAnotherControl;
        write_text(text, whole, tenth, other_control->name);
        return GCode::None;
    }
    write_text(text, whole, tenth, nullptr);
    return GCode::None;
}

bool flat_leaves_out(GCode code) {
    switch (code) {
        case GCode::G15:
        case GCode::G50:
        case GCode::G50_1:
        case GCode::G69:
        case GCode::G61_1:
        case GCode::G62:
        case GCode::G63:
        case GCode::G64:
        case GCode::G67:
        case GCode::G05:
        case GCode::G05_1:
        case GCode::G08:
        case GCode::G103:
        case GCode::G187:
        case GCode::G97:
            return true;
        default:
            return false;
    }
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

bool cycle_reads(GCode cycle, char letter, ControlSet readers) {
    switch (cycle) {
        case GCode::G82:
        case GCode::G84:
        case GCode::G86:
        case GCode::G88:
        case GCode::G89:
        case GCode::G74:
            return letter == 'P';
        case GCode::G73:
        case GCode::G83:
            return letter == 'Q';
        case GCode::G76:
        case GCode::G87:
            return letter == 'P' || (letter == 'Q' && (readers & (kFanuc | kHaas)) != 0);
        default:
            return false;
    }
}

int g_number(GCode code) {
    for (const GCodeRow& row : kFollowed)
        if (row.code == code) return row.number;
    return -1;
}

const char* g_code_name(GCode code) {
    for (const GCodeRow& row : kFollowed)
        if (row.code == code) return row.name;
    return "";
}

void g_code_text(GCode code, char text[kGCodeTextLength]) {
    text[0] = '\0';
    for (const GCodeRow& row : kFollowed)
        if (row.code == code) write_text(text, row.number, row.tenth, nullptr);
}

void each_followed_g_code(void (*visit)(void* context, const char* text, ControlSet readers), void* context) {
    for (const GCodeRow& row : kFollowed) {
        char text[kGCodeTextLength];
        write_text(text, row.number, row.tenth, nullptr);
        visit(context, text, row.readers);
    }
}

}  // namespace ncabs::machine
