// libFuzzer target over the ROM loader, the header probe and the IPS
// patcher. The first input byte picks what the rest feeds:
//   0: an IPS patch applied to a fixed image;
//   1: a file given to the loader and the probe (plain image or archive);
//   2: two bytes of patch length, the patch, then the image, loaded with
//      "AutoIPS" on and the patch beside it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "core/ips.h"
#include "core/rom.h"

namespace {

std::string folder;

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) std::abort();
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);
}

void LoadAndProbe(const std::string& path) {
  try {
    ROM rom(path.c_str());
    // Touch what boards read, so a wrong size shows under the sanitizers.
    volatile uint8_t sink = rom.header[0];
    if (rom.prg) sink = rom.prg[0];
    if (rom.chr) sink = rom.chr[rom.header[5] * 8192 - 1];
    if (rom.diskSideCount) sink = rom.prg[16 + rom.diskSideCount * kDiskSideSize - 1];
    if (rom.isNsf && rom.nsfPageCount) sink = rom.prg[rom.nsfPageCount * 4096 - 1];
    (void)sink;
  } catch (const char*) {
  }
  ProbeRomFile(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = (std::filesystem::temp_directory_path() / ("qx-rom-fuzz-" + std::to_string(getpid())) / "").string();
  std::filesystem::create_directories(folder);
  SetProgramFolder(folder.c_str());
  std::vector<uint8_t> bios(8192, 0xEA);
  WriteFile(folder + "DISKSYS.ROM", bios.data(), bios.size());
  config.path.IpsPathUse = 0;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  data++;
  size--;
  if (mode == 0) {
    std::vector<uint8_t> image(40000, 0x11);
    ApplyIpsPatch(data, image.data(), uint32_t(image.size()), uint32_t(size));
  } else if (mode == 1) {
    config.emulation.AutoIPS = 0;
    std::string path = folder + "input.zip";
    WriteFile(path, data, size);
    LoadAndProbe(path);
  } else {
    if (size < 2) return 0;
    size_t patchSize = (size_t(data[0]) << 8 | data[1]);
    data += 2;
    size -= 2;
    if (patchSize > size) patchSize = size;
    config.emulation.AutoIPS = 1;
    std::string path = folder + "patched.nes";
    WriteFile(folder + "patched.ips", data, patchSize);
    WriteFile(path, data + patchSize, size - patchSize);
    LoadAndProbe(path);
  }
  return 0;
}
