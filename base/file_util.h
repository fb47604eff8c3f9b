#pragma once
// Writing files so that a failed or interrupted write never damages what
// was saved before: the data goes to a temporary file in the same folder,
// which then replaces the old file in one step.

#include <cstddef>
#include <string>

enum class WriteResult {
    kOk,
    kCannotCreate,  // the temporary file could not be created
    kWriteFailed,   // writing, flushing or replacing failed
};

// Writes `size` bytes to `path` whole, replacing any existing file only
// after the new contents are complete on disk.
WriteResult WriteFileAtomic(const std::string& path, const void* data, size_t size);

// Creates one folder level; an existing folder is fine. Returns false when
// the folder does not exist afterwards.
bool CreateFolder(const std::string& path);

// Replaces `to` by `from` (both in the same folder). Platform specific.
bool ReplaceFileWith(const std::string& from, const std::string& to);

// Reads a whole file; false when it cannot be opened or read, or is longer
// than maxSize.
bool ReadWholeFile(const std::string& path, std::string& out, size_t maxSize);
