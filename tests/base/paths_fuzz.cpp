// Path splitting and joining on arbitrary text: never a crash, and the parts
// always put back together into the original path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('\n');
  std::string base = cut == std::string::npos ? std::string() : text.substr(0, cut);
  std::string path = cut == std::string::npos ? text : text.substr(cut + 1);

  if (GetFolder(path) + GetFileName(path) != path) std::abort();
  if (GetFileBase(path) + GetFileExt(path) != GetFileName(path)) std::abort();
  std::string ext = GetFileExt(path);
  if (!ext.empty() && ext[0] != '.') std::abort();
  std::string full = MakeFullPath(base, path);
  // Canonical: no ".." component survives below an absolute root (a UNC
  // server and share are kept as they are).
  if (!base.empty() && (base[0] == '\\' || base[0] == '/') &&
      (base.size() < 2 || (base[1] != '\\' && base[1] != '/')) &&
      (path.empty() || (path[0] != '\\' && path[0] != '/' && (path.size() < 2 || path[1] != ':')))) {
    if (full.find("\\..\\") != std::string::npos || full.find("/../") != std::string::npos) {
      std::abort();
    }
  }
  MakePathInFolder(path, base);
  MakePathInFolderExt(path, base, ext);
  return 0;
}
