// The fast number paths against slow, plainly exact references, over
// millions of generated values: rendering against decimal expansion of the
// exact binary value, and reading against the C library's strtod.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "exact_reference.h"
#include "value_families.h"
#include "words/number_text.h"
#include "words/render.h"
#include "words/word_format.h"

using namespace ncabs;
using ncabs_test::reference_render;

namespace {

// How many values each family draws. The sanitizer build runs fewer.
long samples_per_family() {
    // Any value of the variable wins; atol gives 0 for text that is no number, and every loop then
    // runs no rounds.
    if (const char* n = std::getenv("NCABS_RENDER_SAMPLES")) return std::atol(n);
    return std::getenv("NCABS_UNDER_SANITIZER") != nullptr ? 30000 : 400000;
}

// render_fixed returns the count of bytes it wrote into buf, and the string takes exactly that
// many.
std::string fast(double value, int decimals) {
    char buf[kRenderedCapacity];
    return std::string(buf, render_fixed(value, decimals, buf));
}

std::string slow_path(double value, int decimals) {
    char buf[kRenderedCapacity];
    return std::string(buf, render_fixed_slowly(value, decimals, buf));
}

// Checks one value both ways; counts and reports the first few faults.
struct Checker {
    long checked = 0;
    long faults = 0;
    // Infinities and NaN are skipped, so checked grows by two for each finite value, one per
    // decimal count.
    void check(double v) {
        if (!std::isfinite(v)) return;
        for (int decimals : {0, 3}) {
            std::string want = reference_render(v, decimals);
            std::string got = fast(v, decimals);
            ++checked;
            // Every mismatch is counted, but the postfix increment lets only faults 0 to 9 report,
            // so at most ten failures are printed.
            if (got != want && faults++ < 10)
                ADD_FAILURE() << "render_fixed(" << std::hexfloat << v << ", " << decimals << ") = " << got << ", want "
                              << want;
        }
    }
};

}  // namespace

TEST(RenderExactness, TheSlowPathMatchesTheReferenceAcrossAllMagnitudes) {
    std::mt19937_64 rng(20261211);
    // A twentieth of the samples, for example 20000 values when the default 400000 applies.
    long n = samples_per_family() / 20;
    long faults = 0;
    for (long i = 0; i < n; ++i) {
        // Raw random bits spread the values evenly over exponents, so subnormals and the largest
        // magnitudes turn up as often as ordinary ones.
        double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v)) continue;
        for (int decimals : {0, 3})
            if (slow_path(v, decimals) != reference_render(v, decimals) && faults++ < 10)
                ADD_FAILURE() << std::hexfloat << v << " " << decimals;
    }
}

TEST(RenderExactness, FastRendererMatchesTheReference) {
    ncabs_test::ValueFamilies families(6983);
    Checker c;
    auto check = [&](double v) { c.check(v); };
    for (long i = 0; i < samples_per_family(); ++i) families.draw_round(check);
    ncabs_test::for_each_boundary_value(check);
    EXPECT_EQ(c.faults, 0) << "of " << c.checked << " renderings";
}

TEST(TextValueExactness, MatchesStrtodOnGeneratedTexts) {
    std::mt19937_64 rng(1274);
    long n = samples_per_family() / 4;
    long faults = 0;
    for (long i = 0; i < n; ++i) {
        std::string text;
        if (rng() % 2) text += '-';
        int int_digits = static_cast<int>(rng() % 25);
        for (int d = 0; d < int_digits; ++d) text += static_cast<char>('0' + rng() % 10);
        if (rng() % 4) {
            text += '.';
            int frac_digits = static_cast<int>(rng() % 25);
            for (int d = 0; d < frac_digits; ++d) text += static_cast<char>('0' + rng() % 10);
        }
        // rng() % 640 - 330 gives exponents from -330 to 309, past both ends of the double range.
        if (rng() % 3 == 0) text += std::string("e") + std::to_string(static_cast<int>(rng() % 640) - 330);
        double want = std::strtod(text.c_str(), nullptr);
        // On overflow strtod returns an infinity, while the test expects text_value to give the
        // largest finite double of that sign.
        if (std::isinf(want)) want = std::copysign(DBL_MAX, want);
        double got = text_value(text.data(), text.data() + text.size());
        // When the exact value is zero, a result of either sign is set to +0 before comparing, so
        // a sign mismatch on zero is not counted.
        if (want == 0.0) want = 0.0, got = got == 0.0 ? 0.0 : got;  // either zero is a zero
        // Comparing bit patterns demands the identical double, not one within a tolerance.
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && faults++ < 10)
            ADD_FAILURE() << text << ": " << got << " want " << want;
    }
}

namespace {

// The written forms by the rules, over the reference rendering.
std::string reference_word(char letter, double v, bool axis) {
    double a = std::fabs(v);
    double f = a - std::trunc(a);
    // Axis words below 0.0001 in magnitude are written with no decimals and no point.
    if (axis && a < 0.0001) return letter + reference_render(v, 0);
    // std::string(1, letter) is needed here: a char plus a string literal would offset the pointer
    // instead of joining text.
    if (!axis && v == 0.0) return std::string(1, letter) + "0";
    // A fraction below 0.0005 takes the no-decimal form with a point: 2.0003 has f = 0.0003 and
    // becomes the 0-decimal rendering plus ".". Axis words with f at least 0.99999, such as
    // 2.99999, take the same form.
    if (f < 0.0005 || (axis && f >= 0.99999)) return letter + reference_render(v, 0) + ".";
    return letter + reference_render(v, 3);
}

std::string written(void (*format)(OutputStream&, char, double), char letter, double v) {
    static OutputStream out;
    attach_output(out, nullptr);
    format(out, letter, v);
    // The result is the bytes in the stream's block up to used, read without flushing.
    return std::string(out.block, out.used);
}

}  // namespace

TEST(WordFormExactness, FormattersMatchTheRulesOverTheReference) {
    ncabs_test::ValueFamilies families(912);
    long faults = 0;
    auto check = [&](double v) {
        if (!std::isfinite(v)) return;
        std::string axis = written(format_axis_word, 'X', v);
        std::string arc = written(format_arc_word, 'I', v);
        if (axis != reference_word('X', v, true) && faults++ < 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << axis << " want " << reference_word('X', v, true);
        if (arc != reference_word('I', v, false) && faults++ < 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << arc << " want " << reference_word('I', v, false);
    };
    // Each drawn value is checked both as an axis word with X and as an arc word with I.
    for (long i = 0; i < samples_per_family() / 2; ++i) families.draw_round(check);
    ncabs_test::for_each_boundary_value(check);
    EXPECT_EQ(faults, 0);
}
