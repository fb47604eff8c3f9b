#pragma once
// Writing files so that a failed or interrupted write never damages what
// was saved before: the data goes to a temporary file in the same folder,
// which is flushed to the disk and then replaces the old file in one step.
// A symbolic link is written through: the file it finally leads to is the
// one replaced (its temporary beside it), and the link stays a link.
// The native build takes "\" as a separator as well, as the path functions
// do, so folder settings written for Windows (".\save\") name folders there.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class WriteResult {
    kOk,
    kCannotCreate,  // the temporary file could not be created
    kWriteFailed,   // writing, flushing or replacing failed
    kNotAFile,      // the path names a device, a pipe or a folder, or a link to one of
                    // them or to nothing: left alone
};

// Writes `size` bytes to `path` whole, replacing any existing file only
// after the new contents are complete on disk. A path that names anything
// but a plain file, or a link to one, is left alone (kNotAFile).
WriteResult WriteFileAtomic(const std::string& path, const void* data, size_t size);

// The same, through a temporary file with a short unique name beginning with
// `prefix` in the file's folder (so a path near the length limit needs no
// longer name for its temporary), replacing `path` with write-through.
WriteResult WriteFileViaTemp(const std::string& path, const void* data, size_t size,
                             const char* prefix);

// Creates one folder level; an existing folder is fine. Returns false when
// the folder does not exist afterwards.
bool CreateFolder(const std::string& path);

// Replaces `to` (or the file a link at `to` leads to) by `from`, which is in
// the same folder as the file replaced, the change itself written through to
// the disk; refused (false) when InspectPath(to) is kOther. Platform specific.
bool ReplaceFileWith(const std::string& from, const std::string& to);

// What a write to a path would replace. A renamed file would take the place
// of a link, a pipe or a device rather than write to it, so a link is
// followed to the file it finally leads to (*target, when given: the path
// itself when it is no link), and only a plain file (or nothing) is ever
// replaced. Platform specific.
enum class PathKind {
    kNothing,  // no such file, or nothing can be told (the write will say)
    kFile,     // a plain file, or a link that leads to one
    kOther,    // a pipe, a device, a folder, a link to one of them, or a link
               // that leads nowhere
};
PathKind InspectPath(const std::string& path, std::string* target = nullptr);

// How the Windows build takes a name from its attributes and reparse tag
// (FILE_ATTRIBUTE_TAG_INFO); kept free of the Windows headers so that every
// build tests the decision. Only a name surrogate (a symbolic link, a
// junction, a mount point) leads elsewhere; any other reparse point (a cloud
// file's placeholder, a deduplicated file) is the file itself, but for a
// socket and the Linux subsystem's pipes and devices.
enum class WindowsNameKind {
    kPlain,  // a plain file
    kLink,   // leads elsewhere: what it leads to decides
    kOther,  // a folder, a device, or a reparse point whose tag is unknown
};
WindowsNameKind ClassifyWindowsName(uint32_t attributes, uint32_t reparseTag);

// The same from the attributes alone (a query every file system answers),
// asking for the tag only of a reparse point: first of the open name
// (`handleTag`; FAT and exFAT refuse that query), else of the folder's
// listing (`listedTag`). Each gives the tag and true, or false when it has
// none; a reparse point whose tag neither gives is kOther.
WindowsNameKind ClassifyWindowsName(uint32_t attributes,
                                    const std::function<bool(uint32_t*)>& handleTag,
                                    const std::function<bool(uint32_t*)>& listedTag);

// A path as GetFinalPathNameByHandle gives it, in the form the file
// functions take: "\\?\C:\x" becomes "C:\x" and "\\?\UNC\host\share\x"
// becomes "\\host\share\x"; "" for anything but a drive's or a share's path
// (a volume's own name).
std::string FromFinalPathName(const std::string& finalPath);

// Creates a file that did not exist and opens it with `mode` ("wb" or
// "w+b"); null when the name is taken (*taken true) or the file cannot be
// made. Platform specific.
std::FILE* OpenNewFile(const std::string& path, const char* mode, bool* taken);

// Starts a file that is to replace `path` once complete (CommitTempFile,
// ReplaceFileWith): creates and opens a new file beside the file replaced
// (`path`, or the file a link there leads to), named like it with ".tmp", or
// ".tmp1", ".tmp2"... when that name is taken, so that no file of anyone
// else's is ever emptied or removed. Null when none can be made, or when
// InspectPath(path) is kOther (then `*notAFile` is set, when given, and
// nothing is created).
std::FILE* CreateTempBeside(const std::string& path, const char* mode, std::string* temp,
                            bool* notAFile = nullptr);
// Creates a new empty file with a unique name beginning with `prefix` in
// `folder` (with its trailing separator, or "" for the current folder);
// false when none can be made. Platform specific.
bool CreateTempFileIn(const std::string& folder, const char* prefix, std::string* name);

// Pushes what was written to an open file (already fflush-ed) to the disk.
// Platform specific.
bool FlushFileToDisk(std::FILE* fp);

// The path as the platform's file functions take it (native: "\" becomes
// "/"; Windows: unchanged).
std::string PlatformPath(const std::string& path);

// fopen through PlatformPath.
std::FILE* OpenFile(const std::string& path, const char* mode);

// fopen(path, "rb") through PlatformPath; when that fails, *missing tells a
// file that is not there from one that is but cannot be opened (another
// program holds it without sharing, no permission).
std::FILE* OpenFileToRead(const std::string& path, bool* missing);

// Reads the first n bytes of a file; false when it cannot be opened or is
// shorter.
bool ReadFileHead(const std::string& path, void* dst, size_t n);

// Reads a whole file; false when it cannot be opened or read, or is longer
// than maxSize.
bool ReadWholeFile(const std::string& path, std::string& out, size_t maxSize);

// Reads a whole file of 1 to maxSize bytes into `out`, which is empty after
// any failure.
bool ReadFileCapped(const std::string& path, std::vector<uint8_t>& out, size_t maxSize);

// Creates or truncates the file and writes the bytes unchanged; false for no
// bytes, or when creating, writing or closing fails.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Renames `from` to `to` only when `to` does not exist yet (an existing file
// is never replaced), the change written through. Platform specific.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

// The system's temporary folder with its trailing separator; false when
// there is none usable (Windows: GetTempPathA gives no length in 1..259;
// natively TMPDIR, else /tmp, must be an existing folder). Platform specific.
bool GetSystemTempFolder(std::string* folder);

enum class ReadResult {
    kOk,
    kMissing,     // no such file
    kUnreadable,  // it exists but cannot be opened or read (no permission, a folder)
    kTooLong,     // longer than maxSize: not read
};
// ReadWholeFile that tells a missing file from one that cannot be read.
ReadResult ReadWholeFileChecked(const std::string& path, std::string& out, size_t maxSize);

// For tests: make the nth write from now on fail (1 the next one; 0 none).
// A write is one WriteFileAtomic, or one write of a settings file.
void FailNthFileWrite(int nth);
// Called by every writer before it writes: false when this write is to fail.
bool FileWriteAllowed();

// Puts a finished recording that could not take the place of `path` (or of
// the file a link there leads to) beside that file, under the first name of
// "name (1).ext", "name (2).ext"... that names no file, nor a file with
// `companion` appended (a movie's chat log). Never replaces anything. Gives
// the name the recording is under now: that one, or `temp` itself when no
// name could be taken.
std::string KeepBeside(const std::string& temp, const std::string& path,
                       const char* companion = "");

// What became of a recording that CommitTempFile ended.
enum class CommitResult {
    kReplaced,     // it is in the place of `path`
    kKept,         // whole on the disk, but the old file could not be
                   // replaced (another program holds it): kept by KeepBeside
    kWriteFailed,  // writing or flushing failed: the temporary is left for
                   // the caller
};
// Ends a file written under a temporary name (a recording): flushes it to
// the disk, closes it and puts it in the place of `path`; counts as one
// write for FailNthFileWrite. Unless it is kReplaced, the old `path` is
// untouched; the name a kept recording is under goes to *kept.
CommitResult CommitTempFile(std::FILE* fp, const std::string& temp, const std::string& path,
                            std::string* kept, const char* companion = "");

// Copies the first `size` bytes of `from` into the start of `to` (both open
// files, positioned by this call); false on a short read or write. Counts
// as one write for FailNthFileWrite.
bool CopyFileHead(std::FILE* from, std::FILE* to, long size);
