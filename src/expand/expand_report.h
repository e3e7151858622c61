// What ncabs-expand reports besides its notes: why it did not follow the
// original, what its proof found, and the summary.
#pragma once

#include <cstdio>

#include "machine/compare.h"

namespace ncabs::expand {

struct ProofReport {
    std::FILE* out = stdout;
    const char* original_name = "";
    const char* output_name = "";
    const char* setting = "";  // after each finding: which block delete setting shows it
    double tolerance = 0.0006;
    long findings = 0;
};

// The comparison's observer call for a finding of the proof.
void report_proof_finding(void* report, const machine::Finding& finding);

// A count with commas between thousands: 8,410.
void write_count(std::FILE* out, long long count);

}  // namespace ncabs::expand
