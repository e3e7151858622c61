// The families of values that test the rendering rule and the written
// forms, in one place for the unit tests, the soak run and their checks:
//   - thousandths, as programs write them, and their neighbours;
//   - exact ties at the fourth decimal;
//   - the rule's constants: fractions of 0.0005 and 0.99999;
//   - dyadic fractions (sixteenths), exact in binary;
//   - random magnitudes from 1e-5 to 1e18, where the fast paths end;
//   - running sums of increments, like a program's positions;
//   - every 16th round, an arbitrary bit pattern: all magnitudes,
//     subnormals included.
// Plus the boundaries of the fast paths and of the rule, each with its
// neighbours, of both signs.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "words/fast_limits.h"

namespace ncabs_test {

inline double nudge(double v, int ulps) {
    for (; ulps > 0; --ulps) v = std::nextafter(v, INFINITY);
    for (; ulps < 0; ++ulps) v = std::nextafter(v, -INFINITY);
    return v;
}

class ValueFamilies {
  public:
    explicit ValueFamilies(std::uint64_t seed) : rng_(seed) {}

    // Hands check one value of every family (some values may be NaN or
    // infinite; check skips those it cannot take).
    template <typename Check>
    void draw_round(Check&& check) {
        if (round_++ % 16 == 0) check(std::bit_cast<double>(rng_()));
        std::int64_t k = static_cast<std::int64_t>(rng_() % 2000000001) - 1000000000;
        check(nudge(static_cast<double>(k) / 1000.0, ulps_(rng_)));
        std::int64_t t = static_cast<std::int64_t>(rng_() % 200000001) - 100000000;
        check(nudge((static_cast<double>(t) + 0.5) / 1000.0, ulps_(rng_)));
        check(nudge(static_cast<double>(t % 100000) + 0.0005, ulps_(rng_)));
        check(nudge(static_cast<double>(t % 100000) + 0.99999, ulps_(rng_)));
        check(static_cast<double>(t) / 16.0);
        double scale = std::pow(10.0, static_cast<double>(rng_() % 24) - 5.0);
        check(std::ldexp(static_cast<double>(rng_() >> 11), -53) * scale);
        position_ += static_cast<double>(static_cast<std::int64_t>(rng_() % 20001) - 10000) / 1000.0;
        check(position_);
    }

  private:
    std::mt19937_64 rng_;
    std::uniform_int_distribution<int> ulps_{-3, 3};
    double position_ = 0.0;
    long round_ = 0;
};

// The boundaries of the fast paths (as they are set) and of the rule, and
// 8 neighbours on each side, of both signs.
template <typename Check>
void for_each_boundary_value(Check&& check) {
    namespace limits = ncabs::fast_limits;
    const double boundaries[] = {limits::kCommonWordFrom,
                                 limits::kCommonWordBelow,
                                 limits::kProductBelow,
                                 limits::kAllZeroBelowWithDecimals,
                                 limits::kAllZeroBelowWhole,
                                 limits::kScaledBelowWithDecimals,
                                 limits::kScaledBelowWhole,
                                 limits::kWholeAsItStandsBelow,
                                 static_cast<double>(limits::kRegisterDigitsBelow),           // whole digits
                                 static_cast<double>(limits::kRegisterDigitsBelow) / 1000.0,  // thousandths
                                 0.0001,  // the axis rule's bare form
                                 0.0005,  // the point form's fraction
                                 0.99999,
                                 1e-5,
                                 0.5,
                                 1.0,
                                 1e12,                 // below it a 17-digit scientific rendering gives the same digits
                                 4503599627370496.0};  // 2^52: the last doubles with a fraction
    for (double b : boundaries) {
        for (int u = -8; u <= 8; ++u) {
            check(nudge(b, u));
            check(-nudge(b, u));
        }
    }
}

}  // namespace ncabs_test
