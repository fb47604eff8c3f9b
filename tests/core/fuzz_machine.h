#pragma once
// For the fuzz targets that run a machine: the machine built from an image
// in a temporary folder of its own, and inputs that patch a valid stream.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/nes.h"
#include "core/ppu.h"

// A machine running `image` with the given picture buffers, after 20 frames.
inline std::unique_ptr<NES> MakeFuzzMachine(const char* tag, const std::vector<uint8_t>& image,
                                            uint8_t* screen, uint8_t* attrs) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / (std::string(tag) + "-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/game.nes";
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(image.data(), 1, image.size(), fp);
    std::fclose(fp);
    auto machine = std::make_unique<NES>(path.c_str(), true);
    std::filesystem::remove_all(folder);
    machine->ppu->SetScreenBuffers(screen, attrs);
    for (int f = 0; f < 20; f++) machine->RunFrame(1);
    return machine;
}

// The input after its first byte: odd first byte, a copy of `valid` cut to
// the big-endian length in the next `lengthBytes` bytes and patched by the
// (offset high, offset low, value) triples after it; even, the bytes as
// they are. False when the input is too short for its form.
inline bool FuzzStream(const uint8_t* data, size_t size, const std::vector<uint8_t>& valid,
                       size_t lengthBytes, std::vector<uint8_t>& stream) {
    if (size < 1) return false;
    if (!(data[0] & 1)) {
        stream.assign(data + 1, data + size);
        return true;
    }
    if (size < 1 + lengthBytes) return false;
    stream = valid;
    size_t keep = 0;
    for (size_t i = 1; i <= lengthBytes; i++) keep = keep << 8 | data[i];
    if (keep < stream.size()) stream.resize(keep);
    for (size_t i = 1 + lengthBytes; i + 2 < size; i += 3) {
        if (stream.empty()) break;
        stream[(size_t(data[i]) << 8 | data[i + 1]) % stream.size()] = data[i + 2];
    }
    return true;
}
