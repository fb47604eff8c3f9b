#pragma once
// The fields of a WAVEFORMATEX, as a WAVE "fmt " chunk holds them. A chunk
// shorter than 18 bytes leaves the fields it lacks at 0.
#include <cstdint>

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

constexpr uint16_t kWaveFormatPcm = 1;
