/*
 * Works out the sizes of a looping sound buffer and decides which block of it to refill. A
 * geometry from ComputeStreamGeometry goes with its buffer into Attach; after Start, repeated
 * FillNextBlock calls ask GetNextBlock whether the write cursor has entered another block and
 * render the one after it. The flags playing_ and paused_ hold what was asked of the buffer, while
 * WaitUntilStopped asks the buffer itself. lastBlock_ ties the calls together, so that one cursor
 * block leads to one fill.
 */
#include "media/sound_stream.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "media/wave_writer.h"

const StreamFormatPair kStreamFormats[kStreamFormatCount] = {
    {11025, 8},  {22050, 8},  {32000, 8},  {44100, 8},  {48000, 8},  {96000, 8},  {192000, 8},
    {11025, 16}, {22050, 16}, {32000, 16}, {44100, 16}, {48000, 16}, {96000, 16}, {192000, 16},
};

bool IsStreamFormat(int rate, int bits) {
  for (const StreamFormatPair& pair : kStreamFormats) {
    if (pair.rate == rate && pair.bits == bits) return true;
  }
  return false;
}

uint8_t SilenceByte(int bits) { return bits == 8 ? 0x80 : 0x00; }

bool ComputeStreamGeometry(int rate, int bits, int factor, StreamGeometry* out) {
  if (rate <= 0 || bits < 8) return false;
  if (factor < 2) factor = 2;
  uint64_t blockAlign = static_cast<uint64_t>(bits) / 8;
  uint64_t bytesPerSecond = static_cast<uint64_t>(rate) * blockAlign;
  // A block lasts factor/60 s. At 44100 Hz, 16 bits and factor 2 there are 88200 bytes per second,
  // so a block is 2 x 88200 / 60 = 2940 bytes and the 20 blocks make 58800 bytes.
  uint64_t blockBytes = static_cast<uint64_t>(factor) * bytesPerSecond / 60;
  // Keeps a 16-bit sample from being split between two blocks: 11025 Hz at factor 2 gives 735
  // bytes, cut to 734.
  blockBytes -= blockBytes % blockAlign;
  uint64_t blockCount = 10 * static_cast<uint64_t>(factor);
  uint64_t streamBytes = blockCount * blockBytes;
  if (blockBytes == 0 || streamBytes > kMaxStreamBytes) return false;
  out->factor = factor;
  out->blockAlign = static_cast<uint32_t>(blockAlign);
  out->bytesPerSecond = static_cast<uint32_t>(bytesPerSecond);
  out->blockBytes = static_cast<uint32_t>(blockBytes);
  out->blockCount = static_cast<uint32_t>(blockCount);
  out->streamBytes = static_cast<uint32_t>(streamBytes);
  return true;
}

void SoundStream::Attach(StreamBufferPort* buffer, const StreamGeometry& geometry) {
  buffer_ = buffer;
  geometry_ = geometry;
  lastBlock_ = 0;
  playing_ = false;
  paused_ = false;
}

void SoundStream::Detach() {
  if (buffer_ && playing_) {
    playing_ = false;
    paused_ = false;
    buffer_->Stop();
    WaitUntilStopped();
    buffer_->Rewind();
  }
  buffer_ = nullptr;
  geometry_ = StreamGeometry();
  playing_ = false;
  paused_ = false;
}

void SoundStream::FillSilence() {
  LockedRegion regions[2];
  if (!buffer_ || !buffer_->Lock(0, 0, true, regions)) throw "CDirectSound:Lock failed.";
  // The stream is mono, so the bytes per sample give back the bits per sample.
  uint8_t silence = SilenceByte(static_cast<int>(geometry_.blockAlign * 8));
  for (const LockedRegion& region : regions) {
    if (region.data) std::memset(region.data, silence, region.bytes);
  }
  buffer_->Unlock(regions);
}

int SoundStream::Start() {
  if (!buffer_ || playing_) return 0;
  // Comes before the state changes: when it throws, the stream still counts as stopped.
  FillSilence();
  // Matches no block, so the first GetNextBlock reports one even while the write cursor is still
  // in block 0.
  lastBlock_ = -1;
  playing_ = true;
  paused_ = false;
  buffer_->Rewind();
  buffer_->PlayLooped();
  return 1;
}

int SoundStream::Pause() {
  if (!buffer_ || !playing_ || paused_) return 0;
  paused_ = true;
  buffer_->Stop();
  return 1;
}

int SoundStream::Resume() {
  if (!buffer_ || !playing_ || !paused_) return 0;
  paused_ = false;
  buffer_->PlayLooped();
  return 1;
}

int SoundStream::Stop() {
  if (!buffer_ || !playing_) return 0;
  playing_ = false;
  paused_ = false;
  buffer_->Stop();
  WaitUntilStopped();
  buffer_->Rewind();
  return 1;
}

bool SoundStream::WaitUntilStopped() {
  for (int i = 0; i < kStopWaitPolls; ++i) {
    if (!buffer_->IsPlaying()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopWaitMillis));
  }
  // One more look, as the buffer may have stopped during the last sleep.
  return !buffer_->IsPlaying();
}

int SoundStream::GetNextBlock(uint32_t* offset, uint32_t* bytes) {
  if (!buffer_ || geometry_.blockBytes == 0) return 0;
  uint32_t play = 0;
  uint32_t write = 0;
  if (!buffer_->GetCursors(&play, &write)) return 0;
  // With 2940-byte blocks and 20 of them, a write cursor at 58000 is in block 19, and (19 + 1) %
  // 20 gives offset 0. When the cursor has crossed several blocks since the last call, only the
  // one after its present block is handed out.
  int block = static_cast<int>(write / geometry_.blockBytes);
  if (block == lastBlock_) return 0;
  lastBlock_ = block;
  *offset = geometry_.blockBytes * ((static_cast<uint32_t>(block) + 1) % geometry_.blockCount);
  *bytes = geometry_.blockBytes;
  return 1;
}

int SoundStream::FillNextBlock(Renderer render, void* context, WaveWriter* recorder) {
  // Tested before GetNextBlock, which would otherwise mark a block as handled during a pause.
  if (!buffer_ || paused_) return 0;
  uint32_t offset = 0;
  uint32_t bytes = 0;
  if (!GetNextBlock(&offset, &bytes)) return 0;
  LockedRegion regions[2];
  if (!buffer_->Lock(offset, bytes, false, regions) || !regions[0].data) return 0;
  // Blocks never straddle the end of the buffer, so the first region is the
  // whole block; never write past what the lock gave.
  uint32_t fill = regions[0].bytes < bytes ? regions[0].bytes : bytes;
  render(context, regions[0].data, static_cast<int>(fill));
  // Reads the samples back from the locked memory, so it has to come before Unlock.
  if (recorder) recorder->Write(regions[0].data, fill);
  buffer_->Unlock(regions);
  return 1;
}
