// The long comparison of the fast renderer with the exact reference:
//
//   render_soak [COUNT] [SEED]       (10^8 by default)
//
// Values are drawn from the families of the unit tests (value_families.h):
// thousandths and their neighbours, exact ties, the rule's constants,
// dyadic fractions, random magnitudes, running sums, and a share of
// arbitrary bit patterns; then the boundaries of the fast paths. Prints the
// count and any mismatch.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exact_reference.h"
#include "value_families.h"
#include "words/render.h"

int main(int argc, char** argv) {
    long long count = argc > 1 ? std::atoll(argv[1]) : 100000000LL;
    std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 42;
    long long checked = 0, mismatches = 0;
    char buf[ncabs::kRenderedCapacity];
    auto check = [&](double v) {
        if (!std::isfinite(v)) return;
        for (int decimals : {0, 3}) {
            std::string got(buf, ncabs::render_fixed(v, decimals, buf));
            std::string want = ncabs_test::reference_render(v, decimals);
            ++checked;
            if (got != want && mismatches++ < 20)
                std::printf("MISMATCH %a decimals %d: %s want %s\n", v, decimals, got.c_str(), want.c_str());
        }
    };
    ncabs_test::ValueFamilies families(seed);
    while (checked < count) families.draw_round(check);
    ncabs_test::for_each_boundary_value(check);
    std::printf("%lld renderings checked, %lld mismatches\n", checked, mismatches);
    return mismatches == 0 ? 0 : 1;
}
