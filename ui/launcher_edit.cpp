/*
 * Holds the file and settings work behind the header editor and the folder list, free of any
 * window code. A header is read, unpacked into fields, compared with the edit, rebuilt and put
 * back into the file; both the comparison and the rebuild use the same two flag functions, so they
 * cannot disagree.
 */
#include "ui/launcher_edit.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/config.h"
#include "base/file_util.h"
#include "base/paths.h"

bool IsInesHeader(const uint8_t* data, size_t size) {
    return size >= 4 && data[0] == 'N' && data[1] == 'E' && data[2] == 'S' && data[3] == 0x1A;
}

InesHeaderFields ReadInesHeaderFields(const uint8_t h[kInesHeaderSize]) {
    InesHeaderFields f;
    // The mapper number is split over two bytes: h6 = 0x42 and h7 = 0x10 give 0x04 | 0x10 = 20,
    // with the battery bit set.
    f.mapper = (h[6] >> 4) | (h[7] & 0xF0);
    f.vertical = (h[6] & 0x01) != 0;
    f.battery = (h[6] & 0x02) != 0;
    f.trainer = (h[6] & 0x04) != 0;
    f.fourScreen = (h[6] & 0x08) != 0;
    f.vs = (h[7] & 0x01) != 0;
    return f;
}

namespace {

uint8_t NewFlags6(const InesHeaderFields& f) {
    // The low half of the mapper goes into the upper four bits: 20 is 0x14, shifted to 0x140 and
    // masked to 0x40.
    return static_cast<uint8_t>(((f.mapper << 4) & 0xF0) | (f.vertical ? 1 : 0) |
                                (f.battery ? 2 : 0) | (f.trainer ? 4 : 0) | (f.fourScreen ? 8 : 0));
}

uint8_t NewFlags7(const InesHeaderFields& f) {
    return static_cast<uint8_t>((f.mapper & 0xF0) | (f.vs ? 1 : 0));
}

}  // namespace

void BuildInesHeader(const uint8_t old[kInesHeaderSize], const InesHeaderFields& fields,
                     uint8_t out[kInesHeaderSize]) {
    std::memcpy(out, old, kInesHeaderSize);
    out[6] = NewFlags6(fields);
    out[7] = NewFlags7(fields);
    std::memset(out + 8, 0, kInesHeaderSize - 8);
}

bool InesHeaderEditChanges(const uint8_t old[kInesHeaderSize], const InesHeaderFields& fields) {
    // Bits 1-3 of byte 7 are never rebuilt, so an old value of 0x08 counts as a change even when
    // no field was edited.
    return old[6] != NewFlags6(fields) || old[7] != NewFlags7(fields);
}

bool IsLauncherArchiveName(const std::string& path) {
    std::string ext = GetFileExt(path);
    for (char& c : ext) {
        // Only A-Z are folded, independent of the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext == ".lzh" || ext == ".zip" || ext == ".cab" || ext == ".rar";
}

bool ReadInesHeaderFile(const std::string& path, uint8_t header[kInesHeaderSize]) {
    return ReadFileHead(path, header, kInesHeaderSize) && IsInesHeader(header, kInesHeaderSize);
}

HeaderRewrite RewriteInesHeader(const std::string& path, const uint8_t header[kInesHeaderSize]) {
    // Opening for writing first: a file the user may not change is left
    // alone and reported, before any new file is made beside it.
    FILE* fp = OpenFile(path, "r+b");
    if (!fp) return HeaderRewrite::kCannotOpen;
    std::string bytes;
    bool readOk = std::fseek(fp, 0, SEEK_END) == 0;
    const long size = readOk ? std::ftell(fp) : -1;
    // A failed ftell gives -1, which this size check turns down together with files shorter than a
    // header.
    readOk = readOk && size >= kInesHeaderSize && std::fseek(fp, 0, SEEK_SET) == 0;
    if (readOk) {
        try {
            bytes.resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc&) {
            std::fclose(fp);
            return HeaderRewrite::kNoMemory;
        } catch (const std::length_error&) {
            std::fclose(fp);
            return HeaderRewrite::kNoMemory;
        }
        readOk = std::fread(&bytes[0], 1, bytes.size(), fp) == bytes.size();
    }
    // Closed before the write, which replaces the file by its path.
    std::fclose(fp);
    if (!readOk) return HeaderRewrite::kReadFailed;
    std::memcpy(&bytes[0], header, kInesHeaderSize);
    return WriteFileAtomic(path, bytes.data(), bytes.size()) == WriteResult::kOk
               ? HeaderRewrite::kOk
               : HeaderRewrite::kWriteFailed;
}

std::vector<LauncherFolderRow> LauncherFolderRows(const ConfigLauncher& s) {
    std::vector<LauncherFolderRow> rows;
    for (int slot = 0; slot < kLauncherFolderSlots; ++slot) {
        const char* text = s.Folder[slot];
        // The search is bounded, so a slot filled to its last byte without a terminator is not
        // read past its end.
        const void* end = std::memchr(text, '\0', sizeof s.Folder[slot]);
        std::string folder(text, end ? static_cast<const char*>(end) : text + sizeof s.Folder[slot]);
        if (folder.empty()) break;
        rows.push_back({folder, s.FolderUse[slot] != 0});
    }
    return rows;
}

void ApplyLauncherFolderRows(ConfigLauncher* s, const std::vector<LauncherFolderRow>& rows) {
    for (int slot = 0; slot < kLauncherFolderSlots; ++slot) {
        const bool filled = static_cast<size_t>(slot) < rows.size();
        const std::string folder = filled ? rows[slot].folder : std::string();
        // Slots without a row get an empty text and use 0, which ends the list when it is read
        // back; rows beyond the last slot are dropped.
        std::snprintf(s->Folder[slot], sizeof s->Folder[slot], "%s", folder.c_str());
        s->FolderUse[slot] = filled && rows[slot].use ? 1 : 0;
    }
}
