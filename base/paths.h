// Building file names and taking paths apart. Paths are ANSI texts of at
// most 259 characters, with "\" (or "/") separators; every function returns
// a new string and changes nothing else.
#pragma once
#include <string>

constexpr int kMaxPathChars = 259;

// A relative path is appended to baseFolder and canonicalised ("." and ".."
// removed); an absolute one is returned unchanged.
std::string MakeFullPath(const std::string& baseFolder, const std::string& path);
// Drive and folder of path, then fileName. A path ending with a separator
// names that folder itself.
std::string MakePathInFolder(const std::string& path, const std::string& fileName);
// Drive and folder of path, baseName and ext (a dot is put before an
// extension that lacks one).
std::string MakePathInFolderExt(const std::string& path, const std::string& baseName,
                                const std::string& ext);
// A folder setting as a folder: a separator is added when the text does not
// end with one, so that the functions above take the folder itself and not
// its parent ("", a bare drive and a path already ending so are unchanged).
std::string AsFolder(const std::string& folder);
std::string GetFolder(const std::string& path);    // drive + folder, trailing separator
std::string GetFileName(const std::string& path);  // base name + extension
std::string GetFileBase(const std::string& path);  // base name only
std::string GetFileExt(const std::string& path);   // extension with its dot, or ""

// True for the lead byte of a double-byte character in the ANSI code page
// (Windows builds); its trail byte is never taken for a separator or a dot.
// Always false in the native build.
bool PathIsLeadByte(unsigned char c);
