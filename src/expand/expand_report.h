// What ncabs-expand reports: its notes, kept until the expansion is
// proven, one for each line and text however often the line runs; what
// its proof found; and the summary.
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
    // Written for another control (--to): its name. Where its simulation
    // stops at what the writer wrote, the program cannot be written for it,
    // which is no fault of the writer's: counted apart.
    const char* written_for = nullptr;
    long unreadable = 0;
    // The original's line an output line was written from, where it is
    // still known (else 0).
    long (*original_line)(const void* context, long output_line) = nullptr;
    const void* line_context = nullptr;
};

inline constexpr int kKeptNotes = 1024;
inline constexpr int kNoteSlots = 2048;  // a table twice the notes kept, found by line and text
inline constexpr int kNoteLength = 240;

struct Note {
    long line = 0;
    long count = 0;  // how often the line gave it
    int order = 0;   // in the order first given, within a line
    char text[kNoteLength] = {};
};

struct NoteBook {
    Note notes[kKeptNotes];
    int count = 0;
    long long more = 0;           // notes of further lines and texts, counted only
    short slot[kNoteSlots] = {};  // a note's place in notes plus 1, or 0 for none
};

// Keeps the note of the line, or counts it again.
void add_note(NoteBook& book, long line, const char* text);

// Writes the notes kept, by line: "FILE:LINE: note: text", with how often
// a line run more than once gave its note.
void write_notes(const NoteBook& book, const char* name, std::FILE* out);

// The comparison's observer call for a finding of the proof.
void report_proof_finding(void* report, const machine::Finding& finding);

// A count with commas between thousands: 8,410.
void write_count(std::FILE* out, long long count);

// The same into text, which holds 32 characters; returns text.
const char* count_text(long long count, char* text);

}  // namespace ncabs::expand
