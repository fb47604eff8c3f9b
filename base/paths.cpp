#include "base/paths.h"

#include <vector>

// Both separators are accepted: the Windows API takes "/" as well, and the
// native tools work on Linux paths.
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The separator to write when joining: a path written with "/" only keeps
// that style, anything else gets "\".
char SepFor(const std::string& a, const std::string& b = std::string()) {
  bool slash = false;
  for (const std::string* s : {&a, &b}) {
    for (char c : *s) {
      if (c == '\\') return '\\';
      if (c == '/') slash = true;
    }
  }
  return slash ? '/' : '\\';
}

struct SplitPath {
  std::string drive, dir, fname, ext;
};

// Splits like the C run-time library's _splitpath: drive ("X:"), folder with
// its trailing separator, base name, and extension from the last dot of the
// last component. A double-byte lead byte (Windows builds) never makes its
// trail byte a separator or a dot.
SplitPath Split(const std::string& path) {
  SplitPath s;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':' && !PathIsLeadByte(static_cast<unsigned char>(path[0]))) {
    s.drive = path.substr(0, 2);
    pos = 2;
  }
  size_t lastSep = std::string::npos;  // index just past the last separator
  size_t lastDot = std::string::npos;
  for (size_t i = pos; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (PathIsLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (IsSep(path[i])) {
      lastSep = i + 1;
      lastDot = std::string::npos;
    } else if (path[i] == '.') {
      lastDot = i;
    }
  }
  size_t nameStart = lastSep == std::string::npos ? pos : lastSep;
  s.dir = path.substr(pos, nameStart - pos);
  if (lastDot == std::string::npos) {
    s.fname = path.substr(nameStart);
  } else {
    s.fname = path.substr(nameStart, lastDot - nameStart);
    s.ext = path.substr(lastDot);
  }
  return s;
}

bool EndsWithSep(const std::string& s) { return !s.empty() && IsSep(s.back()); }

// A path is absolute when it starts with a separator or a drive ("X:").
bool IsRelative(const std::string& path) {
  if (path.empty()) return true;
  if (IsSep(path[0])) return false;
  return !(path.size() >= 2 && path[1] == ':' && !PathIsLeadByte(static_cast<unsigned char>(path[0])));
}

// Removes "." and ".." components. ".." never climbs above the root of an
// absolute path; a relative path keeps the ".." it cannot resolve.
std::string Canonicalize(const std::string& path, char sep) {
  std::string prefix;
  size_t pos = 0;
  bool absolute = false;
  if (path.size() >= 2 && path[1] == ':' && !PathIsLeadByte(static_cast<unsigned char>(path[0]))) {
    prefix = path.substr(0, 2);
    pos = 2;
  }
  if (pos == 0 && path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    // "\\server\share": the server and share are never removed.
    prefix.assign(2, sep);
    pos = 2;
    for (int part = 0; part < 2 && pos < path.size(); ++part) {
      size_t end = pos;
      while (end < path.size() && !IsSep(path[end])) ++end;
      prefix += path.substr(pos, end - pos);
      pos = end;
      if (pos < path.size()) {
        prefix += sep;
        ++pos;
      }
    }
    absolute = true;
  } else if (pos < path.size() && IsSep(path[pos])) {
    prefix += sep;
    ++pos;
    absolute = true;
  } else if (!prefix.empty()) {
    absolute = true;  // "C:" alone names the drive's root
    prefix += sep;
  }

  std::vector<std::string> parts;
  bool trailingSep = EndsWithSep(path);
  size_t i = pos;
  while (i <= path.size()) {
    size_t end = i;
    while (end < path.size()) {
      unsigned char c = static_cast<unsigned char>(path[end]);
      if (PathIsLeadByte(c) && end + 1 < path.size()) {
        end += 2;
        continue;
      }
      if (IsSep(path[end])) break;
      ++end;
    }
    std::string part = path.substr(i, end - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out = prefix;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += sep;
    out += parts[k];
  }
  if (trailingSep && !parts.empty()) out += sep;
  return out;
}

}  // namespace

std::string MakeFullPath(const std::string& baseFolder, const std::string& path) {
  if (!IsRelative(path)) return path;
  char sep = SepFor(baseFolder, path);
  std::string joined = baseFolder;
  if (!joined.empty() && !EndsWithSep(joined) && !path.empty()) joined += sep;
  joined += path;
  return Canonicalize(joined, sep);
}

std::string MakePathInFolder(const std::string& path, const std::string& fileName) {
  SplitPath s = Split(path);
  return s.drive + s.dir + fileName;
}

std::string MakePathInFolderExt(const std::string& path, const std::string& baseName,
                                const std::string& ext) {
  SplitPath s = Split(path);
  std::string out = s.drive + s.dir + baseName;
  if (!ext.empty()) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  return out;
}

std::string AsFolder(const std::string& folder) {
  SplitPath s = Split(folder);
  if (s.fname.empty() && s.ext.empty()) return folder;
  return folder + SepFor(folder);
}

std::string GetFolder(const std::string& path) {
  SplitPath s = Split(path);
  return s.drive + s.dir;
}

std::string GetFileName(const std::string& path) {
  SplitPath s = Split(path);
  return s.fname + s.ext;
}

std::string GetFileBase(const std::string& path) { return Split(path).fname; }

std::string GetFileExt(const std::string& path) { return Split(path).ext; }
