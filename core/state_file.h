#pragma once
// The save-state stream: a 32-byte header beginning "Quenatrix ST", then the
// machine in tagged blocks ("REG DATA", "RAM DATA", "MMU DATA", "MMC DATA",
// "CTR DATA", "SND DATA", "DISKDATA", "EXCTRDAT"). The same bytes make the
// state files of the ten slots, the start and end states of movies and the
// netplay state transfer. Every field is written and read byte by byte,
// little-endian, so that every build writes the same file.
//
// The machine's side is in core/nes.h: NES::WriteStateBlocks,
// NES::ReadStateBlocks, NES::SaveStateFile, NES::LoadStateFile and the
// in-memory NES::WriteStateImage / NES::ReadStateImage.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ROM;

inline constexpr char kStateMagic[] = "Quenatrix ST";
constexpr int kStateHeaderBytes = 32;
constexpr int kStateBlockHeaderBytes = 16;
constexpr uint16_t kStateVersion = 0x0200;

// Thrown for a picture page type that the reader does not know, or that the
// game cannot have (CHR-ROM pages on a game without CHR-ROM).
inline constexpr char kUnknownBankTypes[] = "Unknown bank types.";

// Where a state stream is read from.
class StateSource {
public:
    virtual ~StateSource() = default;
    // Reads up to n bytes; fewer only at the end of the data.
    virtual size_t Read(void* dst, size_t n) = 0;
};

class FileStateSource final : public StateSource {
public:
    explicit FileStateSource(FILE* file) : file_(file) {}
    size_t Read(void* dst, size_t n) override { return n ? std::fread(dst, 1, n, file_) : 0; }

private:
    FILE* file_;
};

class MemoryStateSource final : public StateSource {
public:
    MemoryStateSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(void* dst, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Checks a state file against the running game without loading it: -1 when
// it cannot be opened, is shorter than the header or is not a state; 0 when
// it may be loaded (a header older than 0x0200, "CrcCheck" off, or the same
// game); 34 (the message to ask) when it belongs to another game.
int ProbeStateFile(const char* path, const ROM& rom);
