/*
 * Records samples into a temporary file that takes the place of the target only once it is
 * complete. Open writes a header with zero sizes, Write appends and counts the bytes in
 * fileLength_, and Close turns that count into the header's sizes before it commits the file. Drop
 * discards the temporary file when writing fails, and failed_ stays set until TakeFailure fetches
 * it or another Open succeeds in creating its file.
 */
#include "media/wave_writer.h"

#include <cstring>

#include "base/file_util.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  // Low half first, as RIFF is little-endian: 44100 (0xAC44) is stored as 44 AC 00 00.
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Both sizes in the header are 32-bit.
constexpr uint64_t kMaxWaveFileLength = 0xFFFFFFFFull;

}  // namespace

WaveWriter::WaveWriter() {
  std::memset(header_, 0, sizeof header_);
  std::memcpy(header_ + 0, "RIFF", 4);
  std::memcpy(header_ + 8, "WAVE", 4);
  std::memcpy(header_ + 12, "fmt ", 4);
  Put32(header_ + 16, 16);
  Put16(header_ + 20, 1);  // PCM
  std::memcpy(header_ + 36, "data", 4);
}

WaveWriter::~WaveWriter() { Close(); }

int WaveWriter::Open(const char* path, int samplesPerSecond, int bitsPerSample, int stereo) {
  // Must precede the assignments below, since closing the earlier recording still needs its own
  // path_ and temp_.
  Close();
  if (!path) return 0;
  path_ = path;
  temp_.clear();
  kept_.clear();
  std::FILE* fp = CreateTempBeside(path_, "w+b", &temp_);
  if (!fp) return 0;
  uint32_t channels = stereo ? 2 : 1;
  // Bytes for one sample of all channels: 16-bit stereo gives 16 / 8 x 2 = 4, hence 176400 bytes
  // per second at 44100 Hz.
  uint32_t blockAlign = static_cast<uint32_t>(bitsPerSample) / 8 * channels;
  Put16(header_ + 22, channels);
  Put32(header_ + 24, static_cast<uint32_t>(samplesPerSecond));
  Put32(header_ + 28, static_cast<uint32_t>(samplesPerSecond) * blockAlign);
  Put16(header_ + 32, blockAlign);
  Put16(header_ + 34, static_cast<uint32_t>(bitsPerSample));
  SetHeaderSizes(0);
  file_ = fp;
  fileLength_ = 0;
  failed_ = false;
  if (std::fwrite(header_, 1, kWaveHeaderSize, fp) != kWaveHeaderSize) {
    // The file exists but cannot take even the header: no recording.
    Drop();
    return 0;
  }
  fileLength_ = kWaveHeaderSize;
  return 1;
}

int WaveWriter::Write(const void* data, uint32_t bytes) {
  if (!file_ || bytes == 0) return 1;
  if (fileLength_ + bytes > kMaxWaveFileLength) {
    // A gap would shift everything after it in time: end the recording here.
    Close();
    // Set even if Close succeeded, so that TakeFailure reports the recording as cut short.
    failed_ = true;
    return 0;
  }
  if (FileWriteAllowed() && std::fwrite(data, 1, bytes, file_) == bytes) {
    fileLength_ += bytes;
    return 1;
  }
  Drop();
  failed_ = true;
  return 0;
}

int WaveWriter::Close() {
  if (!file_) return 1;
  SetHeaderSizes(static_cast<uint32_t>(fileLength_));
  bool ok = std::fflush(file_) == 0;
  ok = std::fseek(file_, 0, SEEK_SET) == 0 && ok;
  ok = ok && std::fwrite(header_, 1, kWaveHeaderSize, file_) == kWaveHeaderSize;
  if (!ok) {
    Drop();
    failed_ = true;
    return 0;
  }
  std::FILE* fp = file_;
  file_ = nullptr;
  const CommitResult end = CommitTempFile(fp, temp_, path_, &kept_);
  if (end == CommitResult::kReplaced) return 1;
  if (end == CommitResult::kWriteFailed) std::remove(PlatformPath(temp_).c_str());
  failed_ = true;
  return 0;
}

void WaveWriter::Drop() {
  // Closed first, because Windows does not normally delete a file that is still open.
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::remove(PlatformPath(temp_).c_str());
}

bool WaveWriter::TakeFailure() {
  bool failed = failed_;
  failed_ = false;
  return failed;
}

void WaveWriter::SetHeaderSizes(uint32_t fileLength) {
  // A file of 1044 bytes gets a RIFF size of 1036 and a data size of 1000. The tests keep the 0
  // passed by Open from wrapping round.
  Put32(header_ + 4, fileLength >= 8 ? fileLength - 8 : 0);
  Put32(header_ + 40, fileLength >= kWaveHeaderSize ? fileLength - kWaveHeaderSize : 0);
}
