/*
 * Plays sound through one DirectSound device in two ways: a looping stream buffer that a
 * SoundStream keeps filled, and one static buffer per clip slot. Init comes first, since the other
 * calls test the device or primary pointer it sets. The stream format is only stored until
 * CreateStreamBuffer builds a buffer from it. From then on the SoundStream reaches that buffer
 * through StreamPort, which forwards to the owner. Clip samples stay in memory beside their
 * buffers, so that a lost buffer can be filled again.
 */
#include "media/dsound_win.h"

#include <mmsystem.h>
#include <dsound.h>

#include <cstring>
#include <string>

#include "base/com_win.h"
#include "base/config.h"
#include "base/paths.h"
#include "media/directx_win.h"

namespace {

CDirectSound::ErrorReporter errorReporter = dx::ShowErrorBox;

// GLOBALFOCUS keeps the stream audible while another program has the focus. Clip buffers are made
// without it and fall silent then.
constexpr DWORD kStreamBufferFlags =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_LOCSOFTWARE;

// The bounds check for clips_ and clipBuffers_. CreateClipBuffer and StartClip index without it,
// so their callers must have checked the slot.
bool ValidSlot(int slot) { return slot >= 0 && slot < kClipSlotCount; }

WAVEFORMATEX ToWaveFormatEx(const WaveFormat& f) {
  WAVEFORMATEX w = {};
  w.wFormatTag = f.formatTag;
  w.nChannels = f.channels;
  w.nSamplesPerSec = f.samplesPerSec;
  w.nAvgBytesPerSec = f.avgBytesPerSec;
  w.nBlockAlign = f.blockAlign;
  w.wBitsPerSample = f.bitsPerSample;
  w.cbSize = 0;  // PCM carries no extra bytes
  return w;
}

}  // namespace

void CDirectSound::SetErrorReporter(ErrorReporter reporter) {
  errorReporter = reporter ? reporter : dx::ShowErrorBox;
}

CDirectSound::CDirectSound() {
  // Remembers whether the destructor owes a ComUninit; only S_OK counts.
  comTaken_ = ComInit() == S_OK;
  SetClipPlayer(this);
}

CDirectSound::~CDirectSound() {
  // The interfaces must be released while COM is still up, so this precedes ComUninit.
  Release();
  // If another player has been installed since, that one stays.
  if (&GetClipPlayer() == this) SetClipPlayer(nullptr);
  if (comTaken_) ComUninit();
}

void CDirectSound::Fail(const char* text) { errorReporter(window_, text); }

int CDirectSound::Init(HWND window) {
  window_ = window;
  const char* failure = nullptr;
  // Runs once; the loop exists so that a break can jump to the shared cleanup below.
  do {
    void* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_ALL, IID_IDirectSound,
                                &created))) {
      failure = "CDirectSound:CoCreateInstance failed.";
      break;
    }
    directSound_ = static_cast<IDirectSound*>(created);
    // An object made by CoCreateInstance is unusable until Initialize is called; null picks the
    // default device.
    if (FAILED(directSound_->Initialize(nullptr))) {
      failure = "CDirectSound:IDirectSound->Initialize failed.";
      break;
    }
    // Priority level is what permits the SetFormat call on the primary buffer in
    // CreateStreamBuffer.
    if (FAILED(directSound_->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
      failure = "CDirectSound:SetCooperativeLevel failed.";
      break;
    }
    // A primary buffer must be described with zero size and no format, so both fields stay zero.
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(directSound_->CreateSoundBuffer(&desc, &primary_, nullptr))) {
      primary_ = nullptr;
      failure = "CDirectSound:CreateSoundBuffer failed.";
      break;
    }
  } while (false);
  // Release clears window_, so the error goes to the parameter instead of through Fail, which
  // would have no owner window.
  if (failure) {
    Release();
    errorReporter(window, failure);
    return 0;
  }
  return 1;
}

int CDirectSound::SetStreamFormat(int rate, int bits) {
  if (!IsStreamFormat(rate, bits)) return 0;
  // A stream buffer that already exists keeps its old format until CreateStreamBuffer runs again.
  rate_ = rate;
  bits_ = bits;
  return 1;
}

void CDirectSound::GetStreamFormat(int& rate, int& bits) const {
  rate = rate_;
  bits = bits_;
}

int CDirectSound::CreateStreamBuffer() {
  // A buffer still there from before would leak.
  ReleaseStreamBuffer();
  try {
    // Init creates primary_ last and Release clears it together with directSound_, so this one
    // test also covers the use of directSound_ below.
    if (!primary_) throw "CDirectSound:DirectSound object uninitialized.";
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(rate_);
    // With one channel a block is a single sample: 16 bits at 22050 Hz give 2 bytes per block and
    // 44100 bytes per second.
    format.nBlockAlign = static_cast<WORD>(bits_ / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = static_cast<WORD>(bits_);
    if (FAILED(primary_->SetFormat(&format))) throw "CDirectSound:SetFormat failed.";

    // The raised value is written back to the public member, so the default of 1 reads as 2
    // afterwards.
    if (bufferFactor < 2) bufferFactor = 2;
    StreamGeometry geometry;
    // A factor too large for any buffer fails like the device's own refusal.
    if (!ComputeStreamGeometry(rate_, bits_, bufferFactor, &geometry)) {
      throw "CDirectSound:CreateSoundBuffer failed.";
    }
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kStreamBufferFlags;
    desc.dwBufferBytes = geometry.streamBytes;
    desc.lpwfxFormat = &format;
    if (FAILED(directSound_->CreateSoundBuffer(&desc, &streamBuffer_, nullptr))) {
      streamBuffer_ = nullptr;
      throw "CDirectSound:CreateSoundBuffer failed.";
    }
    // The port works on streamBuffer_, so the buffer must exist before the stream is attached, and
    // the stream must be attached before it can write silence.
    stream_.Attach(&port_, geometry);
    stream_.FillSilence();
    return 1;
  } catch (const char* text) {
    // The half-built buffer is gone before the reporter runs, as the default message box blocks
    // until it is answered.
    ReleaseStreamBuffer();
    Fail(text);
    return 0;
  }
}

void CDirectSound::ReleaseStreamBuffer() {
  // Detach goes first because the stream's calls still land on streamBuffer_ through the port.
  stream_.Detach();
  dx::Release(streamBuffer_);
}

int CDirectSound::StartStream() {
  if (!directSound_ || !streamBuffer_) return 0;
  return stream_.Start();
}

int CDirectSound::PauseStream() {
  if (!directSound_ || !streamBuffer_) return 0;
  return stream_.Pause();
}

int CDirectSound::ResumeStream() {
  if (!directSound_ || !streamBuffer_) return 0;
  return stream_.Resume();
}

int CDirectSound::StopStream() {
  if (!directSound_ || !streamBuffer_) return 0;
  return stream_.Stop();
}

int CDirectSound::GetNextStreamBlock(DWORD& offset, DWORD& bytes) {
  uint32_t o = 0;
  uint32_t n = 0;
  // On 0 the caller's offset and bytes keep their old values.
  if (!stream_.GetNextBlock(&o, &n)) return 0;
  offset = o;
  bytes = n;
  return 1;
}

// A range running past the end of the buffer comes back in two pieces: 200 bytes at offset 900 of
// a 1000-byte buffer give 100 bytes at the end and 100 at the start. Without a wrap the second
// piece is null and empty.
int CDirectSound::LockStream(DWORD offset, DWORD bytes, void** data1, DWORD* bytes1,
                             void** data2, DWORD* bytes2, DWORD flags) {
  if (!streamBuffer_) return 0;
  return SUCCEEDED(streamBuffer_->Lock(offset, bytes, data1, bytes1, data2, bytes2, flags)) ? 1 : 0;
}

// Takes the pointers that LockStream handed out, with the byte counts really written to each
// piece.
int CDirectSound::UnlockStream(void* data1, DWORD bytes1, void* data2, DWORD bytes2) {
  if (!streamBuffer_) return 0;
  return SUCCEEDED(streamBuffer_->Unlock(data1, bytes1, data2, bytes2)) ? 1 : 0;
}

bool CDirectSound::StreamPort::Lock(uint32_t offset, uint32_t bytes, bool wholeBuffer,
                                    LockedRegion regions[2]) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  if (!owner_.LockStream(offset, bytes, &p1, &n1, &p2, &n2,
                         wholeBuffer ? DSBLOCK_ENTIREBUFFER : 0)) {
    return false;
  }
  regions[0] = {p1, n1};
  regions[1] = {p2, n2};
  return true;
}

bool CDirectSound::StreamPort::Unlock(const LockedRegion regions[2]) {
  return owner_.UnlockStream(regions[0].data, regions[0].bytes, regions[1].data,
                             regions[1].bytes) != 0;
}

// Like the other port methods, answers false when there is no stream buffer.
bool CDirectSound::StreamPort::PlayLooped() {
  return owner_.streamBuffer_ && SUCCEEDED(owner_.streamBuffer_->Play(0, 0, DSBPLAY_LOOPING));
}

bool CDirectSound::StreamPort::Stop() {
  return owner_.streamBuffer_ && SUCCEEDED(owner_.streamBuffer_->Stop());
}

// Stopping a DirectSound buffer leaves its position where it was, so going back to the start is a
// separate step.
bool CDirectSound::StreamPort::Rewind() {
  return owner_.streamBuffer_ && SUCCEEDED(owner_.streamBuffer_->SetCurrentPosition(0));
}

bool CDirectSound::StreamPort::IsPlaying() {
  DWORD status = 0;
  if (!owner_.streamBuffer_ || FAILED(owner_.streamBuffer_->GetStatus(&status))) return false;
  return (status & DSBSTATUS_PLAYING) != 0;
}

// Both cursors are byte offsets into the buffer; the data between play and write is already
// committed to the device. On failure neither output is written.
bool CDirectSound::StreamPort::GetCursors(uint32_t* play, uint32_t* write) {
  DWORD p = 0;
  DWORD w = 0;
  if (!owner_.streamBuffer_ || FAILED(owner_.streamBuffer_->GetCurrentPosition(&p, &w))) {
    return false;
  }
  *play = p;
  *write = w;
  return true;
}

int CDirectSound::LoadClip(const char* path, int slot) {
  if (!ValidSlot(slot)) return 0;
  if (!clips_[slot].Load(path)) {
    // A failed load also drops the slot's earlier buffer, so the old clip cannot play in place of
    // the new one.
    dx::Release(clipBuffers_[slot]);
    return 0;
  }
  return CreateClipBuffer(slot, clips_[slot]);
}

int CDirectSound::LoadClips(const ConfigExtraSound& paths, const char* programFolder) {
  int loaded = 0;
  for (int slot = 0; slot < kClipSlotCount; ++slot) {
    const char* path = paths.ClipPath(slot);
    // A slot without a path is skipped and keeps whatever it held before.
    if (!path || !path[0]) continue;
    std::string full = MakeFullPath(programFolder ? programFolder : "", path);
    loaded += LoadClip(full.c_str(), slot);
  }
  return loaded;
}

bool CDirectSound::HasClip(int slot) const { return ValidSlot(slot) && clipBuffers_[slot]; }

int CDirectSound::CreateClipBuffer(int slot, const CWaveData& clip) {
  // The old buffer goes first, so every early return below leaves the slot empty.
  dx::Release(clipBuffers_[slot]);
  if (!directSound_ || !clip.IsLoaded()) return 0;
  // A rate outside the device's range comes only from a broken or hostile
  // file; some DirectSound implementations accept it and then divide by
  // zero while mixing.
  const uint32_t rate = clip.Format().samplesPerSec;
  if (rate < DSBFREQUENCY_MIN || rate > DSBFREQUENCY_MAX) return 0;
  WAVEFORMATEX format = ToWaveFormatEx(clip.Format());
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_LOCSOFTWARE;
  desc.dwBufferBytes = clip.SampleBytes();
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(directSound_->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) return 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  if (FAILED(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) {
    buffer->Release();
    return 0;
  }
  // The smaller of the two sizes keeps the copy inside both the locked memory and the clip's
  // samples.
  DWORD copy = n1 < clip.SampleBytes() ? n1 : clip.SampleBytes();
  std::memcpy(p1, clip.Samples(), copy);
  buffer->Unlock(p1, n1, p2, n2);
  // Stored only once filled, so a buffer in the table always had its samples copied in.
  clipBuffers_[slot] = buffer;
  return 1;
}

// The caller must have checked the slot and its buffer. Rewinding first makes a clip that is
// already playing start over.
int CDirectSound::StartClip(int slot, bool looped) {
  IDirectSoundBuffer* buffer = clipBuffers_[slot];
  DWORD flags = looped ? DSBPLAY_LOOPING : 0;
  buffer->SetCurrentPosition(0);
  if (buffer->Play(0, 0, flags) == DSERR_BUFFERLOST) {
    // The device took the memory away; refill a fresh buffer from the clip.
    if (SUCCEEDED(buffer->Restore()) && CreateClipBuffer(slot, clips_[slot])) {
      // CreateClipBuffer has released the object that `buffer` points to, so the new one is
      // fetched from the table.
      clipBuffers_[slot]->SetCurrentPosition(0);
      clipBuffers_[slot]->Play(0, 0, flags);
    }
  }
  return 1;
}

int CDirectSound::PlayClip(int slot) {
  if (!ValidSlot(slot) || !directSound_ || !clipBuffers_[slot]) return 0;
  return StartClip(slot, false);
}

int CDirectSound::LoopClip(int slot) {
  if (!ValidSlot(slot) || !directSound_ || !clipBuffers_[slot]) return 0;
  // DSBSTATUS_PLAYING is 1 and DSBSTATUS_LOOPING is 4: a clip playing once reports 1 and matches
  // the test, a looping one reports 5 and does not.
  DWORD status = 0;
  // A clip playing once is left to finish; a looping one (which reports
  // the looping bit too) starts over.
  if (SUCCEEDED(clipBuffers_[slot]->GetStatus(&status)) && status == DSBSTATUS_PLAYING) return 1;
  return StartClip(slot, true);
}

int CDirectSound::StopClip(int slot) {
  if (!ValidSlot(slot) || !directSound_ || !clipBuffers_[slot]) return 0;
  clipBuffers_[slot]->Stop();
  // Stop alone would keep the position in the middle of the clip.
  clipBuffers_[slot]->SetCurrentPosition(0);
  return 1;
}

void CDirectSound::StopAllClips() {
  for (int slot = 0; slot < kClipSlotCount; ++slot) StopClip(slot);
}

// Buffers go before the device that made them. Null pointers are skipped, so a repeated call does
// no harm. The stream format and bufferFactor survive for a later Init, but clips must be loaded
// again.
void CDirectSound::Release() {
  for (int slot = 0; slot < kClipSlotCount; ++slot) {
    if (directSound_ && clipBuffers_[slot]) clipBuffers_[slot]->Stop();
    dx::Release(clipBuffers_[slot]);
    clips_[slot].Free();
  }
  ReleaseStreamBuffer();
  dx::Release(primary_);
  dx::Release(directSound_);
  window_ = nullptr;
}
