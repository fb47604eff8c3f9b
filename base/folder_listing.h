// Listing the files of one folder that match a wildcard pattern.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The names (without folder) of the plain files in `folder` whose names match
// `pattern` ("*" and "?" wildcards, letters compared without regard to case),
// in the order the file system returns them. Subfolders are neither listed
// nor entered. An unreadable or missing folder gives an empty list.
std::vector<std::string> ListFolderFiles(const std::string& folder, const char* pattern);

// The wildcard match used above, for the native listing and for tests.
bool WildcardMatchNoCase(const char* pattern, const char* name);

// One entry of a folder as the directory search reports it.
struct FolderEntry {
    std::string name;                  // without folder; "." and ".." included
    uint32_t sizeHigh = 0, sizeLow = 0;
    uint64_t lastWriteTime = 0;        // FILETIME: 100 ns units since 1601
    uint64_t creationTime = 0;
    bool isFolder = false;
    // A link (Windows reparse point: junction or symbolic link; natively a
    // symbolic link), which a tree walk does not follow.
    bool isReparsePoint = false;
};

// Every entry of `folder` (with or without its trailing separator), in the
// order the file system returns them. False when the folder cannot be listed.
// A link to a file carries the size and times of the file it leads to.
// Natively the creation time is the file's birth time where the file system
// keeps one (as on Windows, a new last-write time leaves it alone), else the
// inode's change time.
bool ListFolderEntries(const std::string& folder, std::vector<FolderEntry>* entries);
