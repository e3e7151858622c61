// A program's bytes as a file for the fuzz targets that read one as the
// tools do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

// A private copy of exactly the bytes, so that a read past them is a
// sanitizer report; fmemopen needs at least one byte of buffer.
inline std::FILE* open_bytes(const std::uint8_t* data, std::size_t size, std::unique_ptr<char[]>& copy) {
    copy.reset(new char[size + 1]);
    std::memcpy(copy.get(), data, size);
    std::FILE* file = fmemopen(copy.get(), size == 0 ? 1 : size, "rb");
    if (file != nullptr && size == 0) std::fseek(file, 0, SEEK_END);
    return file;
}
