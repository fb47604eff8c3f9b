// Fixtures for the archive and ROM loader tests: a temporary folder, files
// and zip archives written by the tests themselves.
#pragma once
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/messages.h"

namespace qxtest {

using Bytes = std::vector<uint8_t>;

// A folder of its own below the system temporary folder, removed at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("qx-" + tag + "-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // With a trailing separator.
  std::string Folder() const { return (dir_ / "").string(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

inline void WriteFile(const std::string& path, const Bytes& data) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return;
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), fp);
  std::fclose(fp);
}

inline Bytes ReadFile(const std::string& path) {
  Bytes data;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return data;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), fp)) > 0) data.insert(data.end(), chunk, chunk + got);
  std::fclose(fp);
  return data;
}

inline Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Bytes whose value follows their position, so a copy from a wrong offset
// shows.
inline Bytes Pattern(size_t size, uint8_t seed = 0) {
  Bytes data(size);
  for (size_t i = 0; i < size; i++) data[i] = uint8_t(seed + i * 7 + (i >> 8));
  return data;
}

struct ZipMember {
  std::string name;
  Bytes data;
};

// Members in this order. Stored (not compressed) unless deflate is set, so a
// test can find and damage a member's bytes in the file.
inline bool WriteZip(const std::string& path, const std::vector<ZipMember>& members, bool deflate = false) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const ZipMember& m : members) {
    zip_fileinfo info = {};
    ok = ok && zipOpenNewFileInZip(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK;
    if (ok && !m.data.empty()) {
      ok = zipWriteInFileInZip(zip, m.data.data(), unsigned(m.data.size())) == ZIP_OK;
    }
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// LoadArchiveImage as a vector; *found tells whether it gave an image (the
// vector is empty when not).
inline Bytes LoadArchived(const std::string& path, bool* found) {
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  *found = LoadArchiveImage(path.c_str(), &buffer, &size);
  Bytes out;
  if (*found) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Flips one byte inside the first occurrence of `needle` in the file.
inline bool DamageFile(const std::string& path, const Bytes& needle) {
  Bytes data = ReadFile(path);
  for (size_t i = 0; i + needle.size() <= data.size(); i++) {
    if (std::equal(needle.begin(), needle.end(), data.begin() + i)) {
      data[i + needle.size() / 2] ^= 0x5A;
      WriteFile(path, data);
      return true;
    }
  }
  return false;
}

// The Windows build fills the message table from string resources, which a
// test program has none of: give every slot its built-in English text, so
// both builds show the same texts.
inline void UseBuiltInMessages() {
  for (int i = 0; MessageTable[i] != 0; i++) {
    char* slot = MessageSlotBuffer(i);
    std::snprintf(slot, kMessageTextSize, "%s", BuiltInMessageText(MessageTable[i]));
  }
}

}  // namespace qxtest
