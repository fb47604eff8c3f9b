/*
 * Finds the IPS patch belonging to a game image and applies it in memory. The lookup reads a loose
 * patch file or, when none opens, a zip member into a temporary buffer and hands it to the record
 * parser. The parser checks each field's length against the bytes left before reading it.
 */
#include "core/ips.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/paths.h"

namespace {

uint32_t ReadBigEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++) value = (value << 8) | p[i];
  return value;
}

constexpr uint32_t kEofRecord = 0x454F46;  // "EOF"

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(FILE* fp, std::vector<uint8_t>* data) {
  if (std::fseek(fp, 0, SEEK_END) != 0) return false;
  long length = std::ftell(fp);
  if (length < 0 || std::fseek(fp, 0, SEEK_SET) != 0) return false;
  try {
    data->resize(size_t(length));
  } catch (...) {
    return false;
  }
  // An empty file skips the read and succeeds here; the parser's minimum size then rejects it.
  return length == 0 || std::fread(data->data(), 1, size_t(length), fp) == size_t(length);
}

}  // namespace

int ApplyIpsPatch(const uint8_t* patch, uint8_t* image, uint32_t imageSize, uint32_t patchSize) {
  if (!patch || patchSize < 8 || std::memcmp(patch, "PATCH", 5) != 0) return 0;
  uint32_t pos = 5;
  for (;;) {
    // pos never passes patchSize, so this unsigned subtraction cannot wrap.
    if (patchSize - pos < 3) return 0;
    uint32_t offset = ReadBigEndian(patch + pos, 3);
    pos += 3;
    if (offset == kEofRecord) return 1;
    if (patchSize - pos < 2) return 0;
    uint32_t length = ReadBigEndian(patch + pos, 2);
    pos += 2;
    if (length > 0) {
      if (patchSize - pos < length) return 0;
      // Bytes past the image are dropped, but pos still advances by the full length to stay on the
      // next record.
      for (uint32_t i = 0; i < length && offset + i < imageSize; i++) image[offset + i] = patch[pos + i];
      pos += length;
    } else {
      // Length zero marks a run: offset 00 00 10, length 00 00, count 00 04 and value FF fill 0x10
      // to 0x13 with FF.
      if (patchSize - pos < 3) return 0;
      uint32_t count = ReadBigEndian(patch + pos, 2);
      uint8_t value = patch[pos + 2];
      pos += 3;
      for (uint32_t i = 0; i < count && offset + i < imageSize; i++) image[offset + i] = value;
    }
  }
}

int ApplyIpsPatchFile(const char* imagePath, uint8_t* image, uint32_t imageSize) {
  // The patch folder setting names the folder itself, with or without a
  // trailing separator.
  std::string folder = config.path.IpsPathUse
                           ? AsFolder(MakeFullPath(GetProgramFolder(), config.path.IpsPath))
                           : GetFolder(imagePath);
  std::string patchPath = MakePathInFolderExt(folder, GetFileBase(imagePath), "ips");
  // Once the loose file opens, its result is final: a bad one returns 0 without trying the
  // archive.
  if (FILE* fp = std::fopen(patchPath.c_str(), "rb")) {
    std::vector<uint8_t> patch;
    bool read = ReadWholeFile(fp, &patch);
    std::fclose(fp);
    if (!read || patch.size() > UINT32_MAX) return 0;
    return ApplyIpsPatch(patch.data(), image, imageSize, uint32_t(patch.size()));
  }

  // Only an archive named in lower case is searched.
  if (GetFileExt(imagePath) != ".zip") return 0;
  static const char* const kIpsExtension[] = {".ips"};
  uint8_t* patch = nullptr;
  uint32_t patchSize = 0;
  if (!LoadZipMember(imagePath, kIpsExtension, 1, &patch, &patchSize)) return 0;
  int result = ApplyIpsPatch(patch, image, imageSize, patchSize);
  std::free(patch);
  return result;
}
