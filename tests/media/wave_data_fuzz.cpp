// Any file image is parsed without reading outside it; what is accepted
// points inside the image.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/wave_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CWaveData wave;
  std::vector<uint8_t> image(data, data + size);
  if (wave.Parse(image)) {
    if (wave.SampleBytes() == 0 || wave.SampleBytes() > size) std::abort();
    if (wave.Format().formatTag != kWaveFormatPcm) std::abort();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < wave.SampleBytes(); ++i) sum = sum + wave.Samples()[i];
  }
  return 0;
}
