// What ncabs-check says of each cause a program meets: the note it writes
// the first time a reading cause is met, and what the cause does to ncabs's
// conversion with what to do instead.
#pragma once

#include "machine/events.h"

namespace ncabs::check {

// The note written at the first block that shows a reading cause (lower
// case, a blank in a word, "+", words after ";"), or null for other causes.
const char* cause_reading_note(machine::Cause cause);

// What the cause does to ncabs's conversion and what to do instead, as the
// rest of a sentence that begins with the block.
const char* cause_advice(machine::Cause cause);

}  // namespace ncabs::check
