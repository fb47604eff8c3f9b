// libFuzzer target over the disk-difference reader: the first byte chooses
// whether the file's identity is checked, the rest is a ".dsv" file applied
// to a two-sided disk. Nothing is written outside the sides, and what a file
// marked as changed comes back whole through the file rebuilt from it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "core/backup.h"
#include "core/rom.h"
#include "tests/core/machine_stub.h"
#include "tests/core/test_images.h"
#include "tests/mappers/disk_image.h"

// The reader needs no machine; the backup code links against these.
QX_DEFINE_MACHINE_STUBS

namespace {

constexpr size_t kSides = 2;
constexpr size_t kImageBytes = 16 + kSides * kDiskSideSize;

ROM& Disk() {
    static std::unique_ptr<ROM> rom = [] {
        SetProgramFolder(TestTempDir().c_str());
        WriteTempFile("DISKSYS.ROM", std::vector<uint8_t>(8192, 0xEA));
        const std::vector<uint8_t> image = board_test::MakeDiskImage(
            {board_test::MakeDiskSide(0x5A, 0x54414721, 0, {}), board_test::MakeDiskSide(0x5A, 0x54414721, 1, {})});
        const std::string path = WriteTempFile("qx_disk_diff_fuzz.fds", image);
        auto r = std::make_unique<ROM>(path.c_str());
        if (r->mapperNumber != 20 || r->diskSideCount != int(kSides) || !r->diskChanged) __builtin_trap();
        return r;
    }();
    return *rom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ROM& rom = Disk();
    static const std::vector<uint8_t> pristine(rom.prg, rom.prg + kImageBytes);
    std::memcpy(rom.prg, pristine.data(), kImageBytes);
    std::memset(rom.diskChanged, 0, kImageBytes);

    const bool crcCheck = data[0] & 1;
    const int result = LoadDiskDiffImage(rom, data + 1, size - 1, crcCheck);
    if (result != kDiskDiffApplied && result != kDiskDiffIgnored && result != kDiskDiffUnreadable)
        __builtin_trap();
    if (std::memcmp(rom.prg, pristine.data(), 16) != 0) __builtin_trap();  // the header stays
    for (size_t i = 0; i < 16; i++)
        if (rom.diskChanged[i]) __builtin_trap();
    if (result != kDiskDiffApplied) return 0;

    const std::vector<uint8_t> changed(rom.prg, rom.prg + kImageBytes);
    const std::vector<uint8_t> marks(rom.diskChanged, rom.diskChanged + kImageBytes);
    const std::vector<uint8_t> rebuilt = BuildDiskDiffImage(rom);
    std::memcpy(rom.prg, pristine.data(), kImageBytes);
    if (rebuilt.empty()) {
        for (uint8_t m : marks)
            if (m) __builtin_trap();
        return 0;
    }
    if (LoadDiskDiffImage(rom, rebuilt.data(), rebuilt.size(), true) != kDiskDiffApplied) __builtin_trap();
    for (size_t i = 0; i < kImageBytes; i++) {
        if (marks[i] != rom.diskChanged[i]) __builtin_trap();
        if (marks[i] && rom.prg[i] != changed[i]) __builtin_trap();
    }
    return 0;
}
