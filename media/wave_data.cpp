#include "media/wave_data.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(Get16(p)) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}

constexpr uint32_t kMinFormatChunk = 14;  // the fields up to the block align

WaveFormat ReadFormat(const uint8_t* chunk, uint32_t size) {
  // Copied out with the missing tail as zeros, so a short chunk is never
  // read past its end.
  uint8_t raw[18] = {};
  std::memcpy(raw, chunk, size < sizeof raw ? size : sizeof raw);
  WaveFormat f;
  f.formatTag = Get16(raw + 0);
  f.channels = Get16(raw + 2);
  f.samplesPerSec = Get32(raw + 4);
  f.avgBytesPerSec = Get32(raw + 8);
  f.blockAlign = Get16(raw + 12);
  f.bitsPerSample = Get16(raw + 14);
  f.extraSize = Get16(raw + 16);
  return f;
}

}  // namespace

void CWaveData::Free() {
  std::vector<uint8_t>().swap(image_);
  format_ = WaveFormat();
  samples_ = nullptr;
  sampleBytes_ = 0;
}

int CWaveData::Load(const char* path) {
  Free();
  std::FILE* fp = path ? std::fopen(path, "rb") : nullptr;
  if (!fp) return 0;
  std::vector<uint8_t> image;
  long length = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  bool ok = length >= 0 && std::fseek(fp, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      image.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok && std::fread(image.data(), 1, image.size(), fp) == image.size();
  std::fclose(fp);
  if (!ok) return 0;
  return Parse(std::move(image));
}

int CWaveData::Parse(std::vector<uint8_t> image) {
  Free();
  const size_t length = image.size();
  const uint8_t* p = image.data();
  if (length < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
    return 0;
  }
  // The walk ends where the RIFF chunk ends, or where the file ends when the
  // RIFF size claims more: a recording written as a stream may never have had
  // its size filled in. The chunks used must still lie wholly inside.
  const uint64_t riffEnd = 8 + static_cast<uint64_t>(Get32(p + 4));
  const uint64_t end = riffEnd < length ? riffEnd : length;

  bool haveFormat = false;
  WaveFormat format;
  const uint8_t* data = nullptr;
  uint32_t dataBytes = 0;
  uint64_t pos = 12;
  while (pos + 8 <= end) {
    const uint8_t* chunk = p + pos;
    const uint32_t size = Get32(chunk + 4);
    const uint64_t body = pos + 8;
    if (body + size > end) return 0;
    if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < kMinFormatChunk) return 0;
      format = ReadFormat(p + body, size);
      haveFormat = true;
    } else if (!data && size != 0 && std::memcmp(chunk, "data", 4) == 0) {
      data = p + body;
      dataBytes = size;
    }
    if (haveFormat && data) {
      if (format.formatTag != kWaveFormatPcm) return 0;
      image_ = std::move(image);
      format_ = format;
      samples_ = image_.data() + (data - p);
      sampleBytes_ = dataBytes;
      return 1;
    }
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  return 0;
}
