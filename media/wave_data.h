// One sampled sound clip: a whole RIFF/WAVE file kept in memory, with its
// PCM format and where its samples lie.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/wave_format.h"


class CWaveData {
 public:
  virtual ~CWaveData() = default;

  // Reads the file whole and parses it (Parse). 0 when it cannot be read or
  // is not a PCM WAVE file; the clip is then empty.
  int Load(const char* path);
  // Takes a file image. It must be "RIFF" <size> "WAVE" with the RIFF size
  // within the image, a "fmt " chunk of at least 14 bytes with the PCM tag
  // and a non-empty "data" chunk, every chunk up to those two inside the
  // RIFF size. 1 on success; 0 leaves the clip empty.
  int Parse(std::vector<uint8_t> image);
  void Free();

  bool IsLoaded() const { return samples_ != nullptr; }
  const WaveFormat& Format() const { return format_; }
  const uint8_t* Samples() const { return samples_; }
  uint32_t SampleBytes() const { return sampleBytes_; }

 private:
  std::vector<uint8_t> image_;
  WaveFormat format_;
  const uint8_t* samples_ = nullptr;
  uint32_t sampleBytes_ = 0;
};
