// libFuzzer target over locating and verifying ROM images: the bytes as a
// received image, and the same bytes as a file, which may also be read as an
// archive. Received images and files in the ROM folders are hostile.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "netplay/rom_identity.h"

namespace {

std::string path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qx-rom-identity-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    path = (folder / "image.zip").string();
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    size_t offset = 0, bytes = 0;
    uint8_t digest[kSha256Bytes] = {};
    if (LocateInesData(image.data(), image.size(), &offset, &bytes)) {
        if (offset + bytes > size) std::abort();
        ComputeSha256(data, offset + bytes, digest);
    }
    const bool exact = VerifyRomImage(image, digest);
    if (exact && offset + bytes != size) std::abort();

    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return 0;
    if (size) std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    std::vector<uint8_t> loaded;
    if (LoadInesImage(path, loaded, &offset, &bytes)) {
        if (offset + bytes > loaded.size()) std::abort();
        ComputeSha256(loaded.data(), offset + bytes, digest);
        if (!VerifyRomFile(path, digest)) std::abort();
    } else if (!loaded.empty()) {
        std::abort();
    }
    return 0;
}
