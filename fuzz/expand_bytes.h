// ncabs-expand on a program given as bytes, for the fuzz targets that
// expand: the run of the tool with small limits, and the check that its
// proof never finds a difference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "expand/run_expand.h"

// A private copy of exactly the bytes, so that a read past them is a
// sanitizer report; fmemopen needs at least one byte of buffer.
inline std::FILE* open_bytes(const std::uint8_t* data, std::size_t size, std::unique_ptr<char[]>& copy) {
    copy.reset(new char[size + 1]);
    std::memcpy(copy.get(), data, size);
    std::FILE* file = fmemopen(copy.get(), size == 0 ? 1 : size, "rb");
    if (file != nullptr && size == 0) std::fseek(file, 0, SEEK_END);
    return file;
}

// Expands the program under options (their file names and limits set
// here): no crash, no hang (a small run limit), no output without bound
// (a small --max-blocks). A difference found by the proof is a fault of
// the writer: it aborts.
inline void expand_bytes(const std::uint8_t* data, std::size_t size, ncabs::expand::ExpandOptions& options) {
    std::unique_ptr<char[]> first, second;
    ncabs::expand::ExpandFiles files;
    files.original = open_bytes(data, size, first);
    files.original_again = open_bytes(data, size, second);
    files.output = std::tmpfile();
    static std::FILE* report = std::fopen("/dev/null", "w");
    if (files.original == nullptr || files.original_again == nullptr || files.output == nullptr || report == nullptr)
        std::abort();
    options.original = "original.nc";
    options.output = "expanded.nc";
    options.max_blocks = 2000;
    options.step_limit = 20000;
    ncabs::expand::ExpandSummary summary;
    int status = ncabs::expand::expand_streams(options, files, summary, report);
    if (status != 0 && status != 2) std::abort();
    std::fclose(files.original);
    std::fclose(files.original_again);
    std::fclose(files.output);
}
