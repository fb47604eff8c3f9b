/*
 * Builds one text line per netplay frame from checksums of the machine's memory and appends it to
 * a file or standard output. The exchange hands a frame to Confirmed, which only keeps it; the
 * next WriteConfirmed, made once the machine has run that frame, passes it through Write and
 * FrameLogLine to Put, where the writing happens. A single frame is kept at a time, so a second
 * Confirmed replaces it.
 */
#include "netplay/netplay_frame_log.h"

#include <cstring>

#include "base/crc32.h"
#include "core/memory_map.h"
#include "core/nes.h"

namespace {

// A full state image is checked every this many frames.
constexpr uint32_t kStateEvery = 600;

uint32_t Crc(const void* data, size_t size) { return Crc32(int(size), data); }

}  // namespace

std::string FrameLogLine(uint32_t frame, uint32_t word, NES& machine, bool withState) {
  // The two 16-byte palettes are joined so that one checksum covers both.
  uint8_t palette[32];
  std::memcpy(palette, MemoryMap::bgPalette, 16);
  std::memcpy(palette + 16, MemoryMap::spritePalette, 16);
  char text[200];
  std::snprintf(text, sizeof text, "frame %u word %08x ram %08x cart %08x nt %08x pal %08x", frame,
                word, Crc(MemoryMap::ram, MemoryMap::kCpuRamBytes),
                Crc(MemoryMap::workRam, 8192), Crc(MemoryMap::nameTableRam,
                                                   sizeof MemoryMap::nameTableRam),
                Crc(palette, sizeof palette));
  std::string line = text;
  if (withState) {
    std::vector<uint8_t> image;
    machine.WriteStateImage(image);
    std::snprintf(text, sizeof text, " state %08x", Crc(image.data(), image.size()));
    line += text;
  }
  return line;
}

bool NetplayFrameLog::Open(const std::string& path, bool flushEachLine) {
  // A log still open is closed first, which also puts ownsFile_ back to false; for standard output
  // it stays false, and Close then only flushes.
  Close();
  if (path.empty() || path == "-") {
    file_ = stdout;
  } else {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) return false;
    ownsFile_ = true;
  }
  flushEachLine_ = flushEachLine;
  failed_ = false;
  pending_ = false;
  return true;
}

// A line goes out whole or not at all; after a failure the log stays
// silent rather than leave holes.
void NetplayFrameLog::Put(std::string line) {
  if (file_ == nullptr || failed_) return;
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
      (flushEachLine_ && std::fflush(file_) != 0))
    failed_ = true;
}

void NetplayFrameLog::Start(int ownIndex, uint32_t frame) {
  Put("start: index " + std::to_string(ownIndex) + " frame " + std::to_string(frame));
}

void NetplayFrameLog::Write(uint32_t frame, uint32_t word, NES& machine,
                            const std::vector<std::string>& chat) {
  // Without a file, or after a failure, the checksums are not even computed.
  if (file_ == nullptr || failed_) return;
  // Frame 599 is the first with a state checksum, as 599 + 1 divides by 600, then frame 1199.
  std::string line = FrameLogLine(frame, word, machine, (frame + 1) % kStateEvery == 0);
  for (const std::string& said : chat) line += " chat=[" + said + "]";
  Put(std::move(line));
}

void NetplayFrameLog::WriteLine(const std::string& line) { Put(line); }

void NetplayFrameLog::End(const std::string& reason) {
  Put("end: " + reason);
  Close();
}

void NetplayFrameLog::Close() {
  pending_ = false;
  if (file_ == nullptr) return;
  if (ownsFile_) {
    std::fclose(file_);
  } else {
    std::fflush(file_);
  }
  file_ = nullptr;
  ownsFile_ = false;
}

void NetplayFrameLog::Confirmed(uint32_t frame, uint32_t word,
                                const std::vector<std::string>& chat) {
  pending_ = true;
  pendingFrame_ = frame;
  pendingWord_ = word;
  pendingChat_ = chat;
}

int64_t NetplayFrameLog::WriteConfirmed(NES& machine) {
  // The return type is 64 bits wide, so -1 differs from every 32-bit frame number.
  if (!pending_) return -1;
  pending_ = false;
  Write(pendingFrame_, pendingWord_, machine, pendingChat_);
  return pendingFrame_;
}
