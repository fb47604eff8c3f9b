// Loading system libraries by their full path in the system folder, never
// through the search path.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kSystemPathMax = 260;

// The full path of `fileName` in the system folder, given the folder text
// and the length the system reported for it: false when that length is 0 or
// 260 or more, or when folder, backslash, name and terminator need more than
// 260 characters.
bool SystemLibraryPath(const char* folder, uint32_t reportedLength, const char* fileName,
                       std::string* path);
