// The sound object: the DirectSound device, the looping stream buffer that
// the emulation thread refills block by block, and the 38 sampled clips that
// cartridge boards play by ClipSlot. While it exists it is the installed
// ClipPlayer (core/clip_player.h).
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/clip_player.h"
#include "media/sound_stream.h"
#include "media/wave_data.h"

struct IDirectSound;
struct IDirectSoundBuffer;
struct ConfigExtraSound;

class CDirectSound : public ClipPlayer {
 public:
  // 22050 Hz, 16 bits, factor 1, nothing created; takes a COM reference and
  // installs itself as the clip player.
  CDirectSound();
  // Releases everything, uninstalls itself and gives the COM reference back.
  ~CDirectSound() override;
  CDirectSound(const CDirectSound&) = delete;
  CDirectSound& operator=(const CDirectSound&) = delete;

  // Opens the default device with priority level and its primary buffer. 1
  // on success; on failure everything is released, the error is shown in a
  // box titled "ERROR" and 0 is returned. Without a device every other call
  // does nothing, so the program can go on silent.
  int Init(HWND window);
  bool HasDevice() const { return directSound_ != nullptr; }

  // 1 and the new format for a pair of kStreamFormats; else 0, unchanged.
  int SetStreamFormat(int rate, int bits);
  void GetStreamFormat(int& rate, int& bits) const;

  // Builds the stream buffer (10 x factor blocks of factor/60 s) after
  // setting the stream format on the primary buffer. 1 on success; on
  // failure the box is shown and 0 returned.
  int CreateStreamBuffer();
  // Stops a playing stream (the wait is bounded) and releases the buffer.
  void ReleaseStreamBuffer();
  bool HasStreamBuffer() const { return streamBuffer_ != nullptr; }

  // 0 and nothing without a device or stream buffer, or in the wrong state.
  // StartStream throws "CDirectSound:Lock failed." when the buffer cannot be
  // filled with silence.
  int StartStream();
  int PauseStream();
  int ResumeStream();
  int StopStream();
  bool IsStreamPlaying() const { return stream_.IsPlaying(); }
  bool IsStreamPaused() const { return stream_.IsPaused(); }

  // The block protocol: the next block to fill (once per block), then lock,
  // write, unlock. 1 on success.
  int GetNextStreamBlock(DWORD& offset, DWORD& bytes);
  int LockStream(DWORD offset, DWORD bytes, void** data1, DWORD* bytes1, void** data2,
                 DWORD* bytes2, DWORD flags);
  int UnlockStream(void* data1, DWORD bytes1, void* data2, DWORD bytes2);

  // The sound step of one emulated frame, all of the block protocol at
  // once: when a new block is due and the stream is not paused, renders it
  // through `source.RenderSamples(buffer, bytes)` (the machine's sound unit)
  // and hands the same bytes to `recorder`. 1 when a block was filled.
  template <class Source>
  int StreamBlock(Source& source, WaveWriter* recorder) {
    return stream_.FillNextBlock(source, recorder);
  }
  int StreamBlock(SoundStream::Renderer render, void* context, WaveWriter* recorder) {
    return stream_.FillNextBlock(render, context, recorder);
  }

  // Loads a clip file into a slot (0-37) and makes its buffer. 0 for a slot
  // out of range, a file that is not a PCM WAVE file, a sample rate outside
  // DirectSound's range, or no device.
  int LoadClip(const char* path, int slot);
  // Loads every "ExtraSound" clip whose path is set, each relative path
  // taken against `programFolder`. Returns the number loaded.
  int LoadClips(const ConfigExtraSound& paths, const char* programFolder);
  bool HasClip(int slot) const;

  // ClipPlayer: 0 and nothing for a slot out of range, without a device or
  // for a slot without a buffer.
  int PlayClip(int slot) override;
  int LoopClip(int slot) override;
  int StopClip(int slot) override;
  void StopAllClips() override;

  void Release();

  // How set-up errors reach the user: a message box titled "ERROR" unless a
  // test puts its own reporter in (null restores the box).
  using ErrorReporter = void (*)(HWND owner, const char* text);
  static void SetErrorReporter(ErrorReporter reporter);

  // "BufferSize": the block factor of the next CreateStreamBuffer; at least
  // 2 once a stream buffer was built.
  int bufferFactor = 1;

 private:
  // The stream's view of the DirectSound stream buffer.
  class StreamPort : public StreamBufferPort {
   public:
    explicit StreamPort(CDirectSound& owner) : owner_(owner) {}
    bool Lock(uint32_t offset, uint32_t bytes, bool wholeBuffer, LockedRegion regions[2]) override;
    bool Unlock(const LockedRegion regions[2]) override;
    bool PlayLooped() override;
    bool Stop() override;
    bool Rewind() override;
    bool IsPlaying() override;
    bool GetCursors(uint32_t* play, uint32_t* write) override;

   private:
    CDirectSound& owner_;
  };

  int CreateClipBuffer(int slot, const CWaveData& clip);
  int StartClip(int slot, bool looped);
  void Fail(const char* text);

  int rate_ = 22050;
  int bits_ = 16;
  HWND window_ = nullptr;
  IDirectSound* directSound_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSoundBuffer* streamBuffer_ = nullptr;
  StreamPort port_{*this};
  SoundStream stream_;
  CWaveData clips_[kClipSlotCount];
  IDirectSoundBuffer* clipBuffers_[kClipSlotCount] = {};
  bool comTaken_ = false;
};
