// Taking a game image out of an archive: zip files directly (minizip), and
// LHA, zip, RAR and CAB files through the optional archive DLLs in the
// program folder (Windows builds only).
#pragma once
#include <cstdint>

// No archive member larger than this is allocated for, whatever size the
// archive declares. The largest image the loader accepts is about 6.3 MB.
constexpr uint32_t kMaxArchiveMemberSize = 8u * 1024u * 1024u;

// The first "*.nes", "*.fds" or "*.nsf" member of the archive. True: *buffer
// points to a malloc'ed copy (the caller frees it with free) and *size holds
// its length. False: no image was found and the out values are not to be
// used. Throws a message text (const char*) only when a member extracted to
// the temporary folder cannot be read back.
bool LoadArchiveImage(const char* path, uint8_t** buffer, uint32_t* size);

// Zip only: the first member, in directory order, whose extension equals one
// of `extensions` without regard to case and whose size is not 0, read whole
// and checked against its CRC. The first such member decides: when it cannot
// be read (damaged, or larger than kMaxArchiveMemberSize) the result is false
// and later members are not tried. The buffer is malloc'ed as above.
bool LoadZipMember(const char* path, const char* const* extensions, int extensionCount,
                   uint8_t** buffer, uint32_t* size);

// The extension of a member name: the text from the last dot of its last
// component ("/" or "\" separated), or "" when that component has no dot.
const char* ArchiveMemberExtension(const char* name);

// Whether a member name reported by an archive DLL may go into a quoted
// command line and be joined to the temporary folder: it must be a plain
// file name, not empty, with no double quote, no "\" or "/" separator, no
// drive (":") and no "..". isLeadByte, when given, marks the lead bytes of
// double-byte characters, whose trail byte is never taken for a separator.
bool IsSafeArchiveMemberName(const char* name, bool (*isLeadByte)(unsigned char) = nullptr);

// Message `number` with its first "%s" or "%d" replaced by `text` ("%%"
// gives "%"), in a buffer of the calling thread that stays valid until its
// next call. Other "%" sequences are copied as they stand, so neither the
// text nor a language plug-in's message is ever taken for a format.
const char* FormatMessageWithText(int number, const char* text);
// The same for a message about a file: a message without a place for the
// path (such as "Cannot write the file.") gets it on a line of its own, so
// the player always learns which file it was.
const char* FormatMessageNamingFile(int number, const char* path);
// The texts of a recording that could not take the place of its file, in
// the same buffer, the file the recording is under on a line of its own:
// a finished one kept beside the old file ("Not replaced, saved as"), and a
// tape recording cut short by a failed write ("Cut short, kept in").
const char* KeptRecordingText(const char* kept);
const char* CutShortRecordingText(const char* partial);
// The file a KeptRecordingText names; null for any other text.
const char* KeptRecordingFile(const char* text);

// Windows builds: the archive-DLL route (the native build finds nothing).
bool LoadArchiveImageFromDlls(const char* path, uint8_t** buffer, uint32_t* size);
