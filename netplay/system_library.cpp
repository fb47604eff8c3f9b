/*
 * Joins folder, backslash and name into one path after checking the total length.
 */
#include "netplay/system_library.h"

#include <cstring>

bool SystemLibraryPath(const char* folder, uint32_t reportedLength, const char* fileName,
                       std::string* path) {
    if (reportedLength == 0 || reportedLength >= kSystemPathMax) return false;
    // A 19-character folder and an 11-character name need 19 + 1 + 11 + 1 = 32.
    const size_t name = std::strlen(fileName);
    // folder + '\\' + name + terminator
    if (size_t(reportedLength) + 1 + name + 1 > kSystemPathMax) return false;
    path->assign(folder, reportedLength);
    path->push_back('\\');
    path->append(fileName, name);
    return true;
}
