#pragma once
// The file under the AVI writer: whole writes at the current position and
// seeks to 64-bit positions that the writer keeps itself.

#include <cstdint>
#include <functional>
#include <memory>

class AviFile {
public:
    virtual ~AviFile() = default;
    // False unless all `size` bytes were written.
    virtual bool Write(const void* data, uint32_t size) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool Close() = 0;
};

// Creates the file for writing, shared for reading. With replace an existing
// file is replaced, without it an existing file makes the creation fail.
// Null on failure.
std::unique_ptr<AviFile> CreateAviFile(const char* path, bool replace);

using AviFileFactory = std::function<std::unique_ptr<AviFile>(const char* path, bool replace)>;
