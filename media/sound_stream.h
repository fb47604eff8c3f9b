// The sound stream: one looping buffer that the emulation thread refills
// block by block, one block ahead of the write cursor. This is the buffer
// bookkeeping (sizes, which block is next, start, pause, resume, stop); the
// buffer itself is reached through StreamBufferPort, a DirectSound buffer in
// the program and a fake in the tests.
#pragma once
#include <cstdint>

class WaveWriter;

// The (rate, bits) pairs the stream accepts, in this order.
struct StreamFormatPair {
  int rate;
  int bits;
};
constexpr int kStreamFormatCount = 14;
extern const StreamFormatPair kStreamFormats[kStreamFormatCount];
bool IsStreamFormat(int rate, int bits);

// The byte value of silence: 0x80 for unsigned 8-bit samples, 0 for 16-bit.
uint8_t SilenceByte(int bits);

// Sizes of a mono stream buffer of 10 x factor blocks of factor/60 s each.
struct StreamGeometry {
  int factor = 0;               // "BufferSize", at least 2
  uint32_t blockAlign = 0;      // bytes per sample
  uint32_t bytesPerSecond = 0;
  uint32_t blockBytes = 0;      // a multiple of blockAlign
  uint32_t blockCount = 0;
  uint32_t streamBytes = 0;     // blockCount x blockBytes
};
// The largest buffer a sound device accepts (DirectSound's limit).
constexpr uint32_t kMaxStreamBytes = 0x0FFFFFFF;
// Fills `out` for a stream format (any pair of IsStreamFormat) and the
// "BufferSize" factor (below 2 counts as 2). False, with `out` untouched,
// when the buffer would be empty or larger than kMaxStreamBytes (an absurd
// factor from the ini file).
bool ComputeStreamGeometry(int rate, int bits, int factor, StreamGeometry* out);

// One locked part of the buffer; a lock gives two when it wraps.
struct LockedRegion {
  void* data = nullptr;
  uint32_t bytes = 0;
};

// The operations of a looping sound buffer that the stream needs.
class StreamBufferPort {
 public:
  virtual ~StreamBufferPort() = default;
  // Locks `bytes` bytes at `offset`, or the whole buffer when `wholeBuffer`.
  virtual bool Lock(uint32_t offset, uint32_t bytes, bool wholeBuffer, LockedRegion regions[2]) = 0;
  virtual bool Unlock(const LockedRegion regions[2]) = 0;
  virtual bool PlayLooped() = 0;
  virtual bool Stop() = 0;
  virtual bool Rewind() = 0;
  // True while the buffer's status reports playing; false when the status
  // cannot be read.
  virtual bool IsPlaying() = 0;
  virtual bool GetCursors(uint32_t* play, uint32_t* write) = 0;
};

// How often a stop waits for the buffer to report that it stopped, and how
// long between two looks. A device that never reports it (a hung driver)
// costs about half a second instead of hanging the caller.
constexpr int kStopWaitPolls = 500;
constexpr int kStopWaitMillis = 1;

class SoundStream {
 public:
  using Renderer = void (*)(void* context, void* buffer, int bytes);

  // Takes a buffer (not owned) of the geometry's size; the stream is
  // stopped and the next block to fill is the first.
  void Attach(StreamBufferPort* buffer, const StreamGeometry& geometry);
  // Stops the stream when it plays (waiting, bounded, for the buffer to
  // stop) and forgets the buffer. The caller then releases it.
  void Detach();
  bool HasBuffer() const { return buffer_ != nullptr; }
  const StreamGeometry& Geometry() const { return geometry_; }

  // Fills the whole buffer with silence; throws "CDirectSound:Lock failed."
  // when it cannot be locked.
  void FillSilence();

  // Each returns 0 and does nothing without a buffer or in the wrong state.
  // Start: silence, then play looped from the start (throws as FillSilence).
  int Start();
  // Pause stops the buffer where it is; Resume plays on from there.
  int Pause();
  int Resume();
  // Stop: stops, waits (bounded) until the buffer no longer plays, rewinds.
  int Stop();

  bool IsPlaying() const { return playing_; }
  bool IsPaused() const { return paused_; }
  int LastBlock() const { return lastBlock_; }

  // The block after the one the write cursor is in, once per block: 1 with
  // its offset and size when the write cursor entered a new block since the
  // last call, else 0 (also when the cursors cannot be read).
  int GetNextBlock(uint32_t* offset, uint32_t* bytes);

  // The sound step of one frame: when a new block is due and the stream is
  // not paused, locks it, lets `render` write the samples into the buffer,
  // hands the same bytes to `recorder` (when given; it drops them unless it
  // records) and unlocks. 1 when a block was filled, 0 when none was due or
  // the lock failed (that block is skipped).
  int FillNextBlock(Renderer render, void* context, WaveWriter* recorder);
  // The same with any source that has RenderSamples(void*, int), such as
  // the machine's sound unit.
  template <class Source>
  int FillNextBlock(Source& source, WaveWriter* recorder) {
    return FillNextBlock(&RenderThrough<Source>, &source, recorder);
  }

 private:
  template <class Source>
  static void RenderThrough(void* context, void* buffer, int bytes) {
    static_cast<Source*>(context)->RenderSamples(buffer, bytes);
  }
  bool WaitUntilStopped();

  StreamBufferPort* buffer_ = nullptr;
  StreamGeometry geometry_;
  int lastBlock_ = 0;
  bool playing_ = false;
  bool paused_ = false;
};
