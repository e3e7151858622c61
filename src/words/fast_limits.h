// The bounds of the fast paths, gathered in one place, each with its reason:
// those of the word numbers, and the one of the walk in the input block.
// Outside them the slow, exact paths decide.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ncabs::fast_limits {

// --- Reading numbers (number_text.h, number_text.cpp) ----------------------

// The common reading of a word's number takes at most eight digits: they
// fill one register of eight bytes, and their value (below 10^8) and the
// power of ten (at most 10^7) are both exact doubles.
inline constexpr int kCommonDigits = 8;

// The fast reading of a typed number (text_value): up to 19 significant
// digits (they fit 64 bits) whose value is at most 2^53 (an exact double),
// times or over a power of ten up to 10^22 (the last exact one): one
// correctly rounded operation.
inline constexpr int kTextDigits = 19;
inline constexpr std::uint64_t kTextMantissaAtMost = std::uint64_t{1} << 53;
inline constexpr int kTextExponentAtMost = 22;

// --- The formatters' common path (word_format.h) ---------------------------

// From 2^-11 up, a magnitude's binary exponent is at least -63, so its
// exact product with 1000 is m * 1000 / 2^k with k <= 63, which splits into
// whole and remainder in 64 bits. 2^-11 (0.00049) is above 0.0001, so the
// common path never meets the axis rule's bare form.
inline constexpr double kCommonWordFrom = 0x1p-11;

// Below 10^13 the whole part converts to a signed 64-bit integer exactly
// (one instruction), and the thousandths, below 10^16, need at most 16
// digits: the 17-digit rounding then falls in the fraction.
inline constexpr double kCommonWordBelow = 1e13;

// --- The thousandths of a magnitude (render.h, rule_thousandths) ----------

// Below 10^9 the product t = magnitude * 1000 (below 2^40) is within 2^-13
// of the exact product, whose rounding it then decides alone when its
// fraction is clear of the rule's threshold.
inline constexpr double kProductBelow = 1e9;

// The rule rounds the exact product up when its fraction reaches
// 1/2 - 1/(2 * 10^f), a threshold between 0.45 and 1/2. Measured from the
// nearest whole number n, an offset t - n below 0.44 rounds down to n and
// one above -0.49 up to n, with margin for t's error; between them the
// exact path decides.
inline constexpr double kOffsetDecidesBelow = 0.44;
inline constexpr double kOffsetDecidesAbove = -0.49;

// --- Writing digits (digits.h) ---------------------------------------------

// Below 10^8 a whole number has at most eight digits, which fill one
// register of eight bytes and are written at once; so are thousandths below
// 10^8, five whole digits and three decimals.
inline constexpr std::uint64_t kRegisterDigitsBelow = 100000000;

// --- render_fixed (render.cpp) -------------------------------------------

// A fraction x = remainder / 2^k of a scaled magnitude carries into its
// whole part under the rule exactly when x >= 1/2 - 1/(2 * 10^f), with f at
// least 1: never below 0.45. So in 64 bits a remainder below
// half - half / kCarryBandOfHalf (0.45 * 2^k) keeps the whole part at once,
// one of half or more carries, and only the band between needs the exact
// test.
inline constexpr std::uint64_t kCarryBandOfHalf = 10;

// Magnitudes whose every written digit is 0: below half of the last place
// with room for the 17-digit rounding, which can carry 0.000499999... up
// to 0.0005.
inline constexpr double kAllZeroBelowWithDecimals = 0.0004;
inline constexpr double kAllZeroBelowWhole = 0.4;

// Below these, the scaled value m * 10^decimals / 2^k has a whole part of
// at most 16 digits, so one rounding step in 64 or 128 bits decides.
inline constexpr double kScaledBelowWithDecimals = 1e13;
inline constexpr double kScaledBelowWhole = 1e16;

// A whole double below 10^17 has at most 17 digits: it is its own 17-digit
// form and is written as it stands.
inline constexpr double kWholeAsItStandsBelow = 1e17;

// --- The walk in the input block (conversion/line_walk.h) ----------------

// Room made at the end of the output block before each line: enough for
// the conversion of nearly every line, so that a walk that guesses the
// line's facts, which never flushes a line it may take back, seldom gives
// up for want of room.
inline constexpr std::size_t kRoomBeforeLine = 2048;

}  // namespace ncabs::fast_limits
