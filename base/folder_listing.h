// Listing the files of one folder that match a wildcard pattern.
#pragma once
#include <string>
#include <vector>

// The names (without folder) of the plain files in `folder` whose names match
// `pattern` ("*" and "?" wildcards, letters compared without regard to case),
// in the order the file system returns them. Subfolders are neither listed
// nor entered. An unreadable or missing folder gives an empty list.
std::vector<std::string> ListFolderFiles(const std::string& folder, const char* pattern);

// The wildcard match used above, for the native listing and for tests.
bool WildcardMatchNoCase(const char* pattern, const char* name);
