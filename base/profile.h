// Access to the settings files: one current ini file in the program folder,
// read and written with the Windows profile functions.
#pragma once

namespace Profile {

// Longest current-file path, terminator excluded.
constexpr int kMaxFilePath = 263;

// The current ini file becomes the program folder followed directly by
// fileName. A path that would not fit kMaxFilePath characters, or a program
// folder that is not set, is refused:
// the current file is then cleared, so reads give defaults and writes go
// nowhere rather than to a cut, wrong name.
void SetFile(const char* fileName);
// The current ini file ("" when none is set or the last SetFile was refused).
const char* GetFile();

// The value as GetPrivateProfileIntA reads it; defaultValue when absent.
int GetInt(const char* section, const char* key, int defaultValue);
// Reads with an empty default. 1 when at least one and fewer than size
// characters were read (a longer value arrives cut to size - 1 characters
// and counts as read), else 0. The buffer is written in either case.
int GetString(const char* section, const char* key, char* buffer, int size);
// Nonzero when a stored value of exactly size bytes with a good checksum was
// read into buffer; otherwise the buffer is not to be relied upon.
int GetStruct(const char* section, const char* key, void* buffer, int size);

// A settings file is written whole: after BeginUpdate, reads and writes go
// to a copy of the current file, and EndUpdate replaces the file with the
// copy only when every write succeeded and the copy on the disk holds every
// value (the profile functions do not report a disk that filled up under
// them). Otherwise the copy is removed and the file stays as it was.
void BeginUpdate();
// True when the file now holds every write since BeginUpdate.
bool EndUpdate();

void WriteInt(const char* section, const char* key, int value);  // "%d"
void WriteString(const char* section, const char* key, const char* text);
void WriteStruct(const char* section, const char* key, const void* data, int size);

}  // namespace Profile
