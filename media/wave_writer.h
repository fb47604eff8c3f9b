// The WAV recorder: the sound the player hears, written as the stream plays
// it into a canonical 44-byte RIFF/WAVE header followed by the raw samples
// (8-bit unsigned or 16-bit signed little-endian).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kWaveHeaderSize = 44;

class WaveWriter {
 public:
  WaveWriter();
  // Closes an open recording.
  ~WaveWriter();
  WaveWriter(const WaveWriter&) = delete;
  WaveWriter& operator=(const WaveWriter&) = delete;

  // Starts a recording: finalises one still open, creates a new temporary
  // file beside `path` (CreateTempBeside; beside the file a link there leads
  // to) and writes the header with the sizes still 0; a file already at
  // `path` stays until the recording is complete. Non-zero on success; 0
  // when the file cannot be created or `path` is no plain file (a device, a
  // pipe, a link to nothing), and nothing is recorded.
  int Open(const char* path, int samplesPerSecond, int bitsPerSample, int stereo);
  // Appends samples while recording (1); does nothing otherwise (1). A
  // write that would take the file past what a WAV header can describe
  // finalises the recording with what was written and returns 0; one that
  // fails drops the recording (the old file stays) and returns 0.
  int Write(const void* data, uint32_t bytes);
  // Finalises an open recording: fills both sizes into the header, rewrites
  // it at the start of the file and puts the file in the place of the path
  // given to Open. 1 on success or when nothing is open; 0 when that failed,
  // and then the old file stays: a recording written whole whose file could
  // not be replaced (another program holds it) is kept beside it (Kept), any
  // other is dropped.
  int Close();

  bool IsRecording() const { return file_ != nullptr; }
  // The path of the last recording opened ("" before the first).
  const char* Path() const { return path_.c_str(); }
  // Where the last recording was kept when it could not replace its file;
  // "" when it was not.
  const char* Kept() const { return kept_.c_str(); }
  // True once after a write or a close failed, so the caller can tell the
  // player that the recording is incomplete.
  bool TakeFailure();

  const uint8_t* Header() const { return header_; }

 private:
  void SetHeaderSizes(uint32_t fileLength);
  void Drop();

  uint8_t header_[kWaveHeaderSize];
  std::FILE* file_ = nullptr;
  std::string path_, temp_, kept_;
  uint64_t fileLength_ = 0;  // bytes written so far, header included
  bool failed_ = false;
};
