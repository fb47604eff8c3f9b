/*
 * Writes video frames and PCM sound to an AVI file and carries on in numbered parts when the
 * writer needs a new one. Open checks and stores the settings, OpenFile sets up codecs and stream
 * formats for each part, and Finish flushes and ends them; NextPart joins the two. Only WriteVideo
 * switches parts, so a part changes between frames. The audio codec's lag is made up for anew in
 * each part. While latched_ is set, both write methods refuse data until Open or Close clears it.
 */
#include "media/avi_encoder.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMinFormatSize = 40;
constexpr uint32_t kMaxFormatSize = 0x100000;

// Rounds up; b must not be 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

AviEncoder::AviEncoder() : video_(MakeSystemVideoCodec()) {
    videoInfo_.handler = FourCC("DIB ");
    videoInfo_.scale = 1;
    videoInfo_.rate = 60;
    SetAudioFormat(44100, 16, 1);
}

AviEncoder::~AviEncoder() { Finish(); }

void AviEncoder::SetVideoRate(uint32_t scale, uint32_t rate) {
    videoInfo_.scale = scale;
    videoInfo_.rate = rate;
}

void AviEncoder::SetAudioFormat(uint32_t rate, uint16_t bits, uint16_t channels) {
    pcm_ = WaveFormatEx::Pcm(rate, bits, channels);
    pcmInfo_ = AviStreamInfo();
    pcmInfo_.scale = pcm_.blockAlign;
    pcmInfo_.rate = pcm_.avgBytesPerSec;
    pcmInfo_.sampleSize = pcm_.blockAlign;
    // A 25th of a second of sound: at 88200 bytes per second, 3528 bytes.
    pcmInfo_.suggestedBufferSize = pcm_.avgBytesPerSec / 25;
    pcmInfo_.format = pcm_.Bytes();
}

bool AviEncoder::ChooseVideoCompressor(void* owner) {
    if (!video_ || !frameFormat_) return false;
    return video_->Choose(owner, *frameFormat_);
}

bool AviEncoder::UseVideoCompressor(uint32_t fourcc) { return video_ && video_->Use(fourcc); }

// The video frames needed to cover the lag, rounded up. A lag of 1105 samples at 44100 Hz and 60
// frames per second is 1.5 frames, so 2.
uint32_t AviEncoder::LagFrames(uint32_t lag, uint32_t audioRate, uint32_t videoScale, uint32_t videoRate) {
    if (audioRate == 0 || videoScale == 0) return 0;
    return static_cast<uint32_t>(CeilDiv(static_cast<uint64_t>(lag) * videoRate,
                                         static_cast<uint64_t>(audioRate) * videoScale));
}

// The samples that fill the lag up to whole frames. In the same example 2 frames last 1470
// samples, so 365 of silence follow from 1470 - 1105.
uint32_t AviEncoder::LagSilence(uint32_t lag, uint32_t audioRate, uint32_t videoScale, uint32_t videoRate) {
    if (videoRate == 0) return 0;
    const uint64_t frames = LagFrames(lag, audioRate, videoScale, videoRate);
    const uint64_t covered = static_cast<uint64_t>(audioRate) * videoScale * frames / videoRate;
    return covered > lag ? static_cast<uint32_t>(covered - lag) : 0;
}

std::string AviEncoder::PartPath(const std::string& first, unsigned long part) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "_part%lu", part);
    const size_t slash = first.find_last_of("\\/");
    const size_t dot = first.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/take" becomes "a.b/take_part2", while
    // "take.avi" becomes "take_part2.avi".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return first + suffix;
    return first.substr(0, dot) + suffix + first.substr(dot);
}

// ---------------------------------------------------------------- files

int AviEncoder::Open(const char* path, bool openDml, bool acm, int lagMode, const char* partsAfter) {
    // Ends any file still open before its settings are replaced.
    Finish();
    latched_ = false;
    written_ = 0;
    if (!frameFormat_ || videoInfo_.scale == 0 || videoInfo_.rate == 0) return kVideoFailed;
    if (acm && !acm_.MatchesSource(pcm_)) return kAudioFailed;
    openDml_ = openDml;
    useAcm_ = acm;
    lagMode_ = lagMode;
    firstPath_ = path ? path : "";
    // Later parts may be named after another path than the first file.
    partBase_ = partsAfter ? partsAfter : firstPath_;
    path_ = firstPath_;
    part_ = 1;
    return OpenFile(true);
}

int AviEncoder::OpenFile(bool replace) {
    extraFrames_ = 0;
    lagSilence_.clear();
    latched_ = false;
    videoInfo_.start = 0;
    if (useAcm_) {
        // Mode 2 trims the lag from the sound itself, so it needs neither silence nor a video
        // shift.
        if (!acm_.Begin(lagMode_ == 2)) return kAudioFailed;
        const uint32_t lag = acm_.lagSamples;
        if (lag != 0 && lagMode_ != 2) {
            const uint32_t frames = LagFrames(lag, pcm_.samplesPerSec, videoInfo_.scale, videoInfo_.rate);
            const uint32_t silence = LagSilence(lag, pcm_.samplesPerSec, videoInfo_.scale, videoInfo_.rate);
            // 8-bit PCM is unsigned, with its midpoint at 0x80; wider samples are silent at 0.
            lagSilence_.assign(static_cast<size_t>(silence) * pcm_.blockAlign, pcm_.bitsPerSample == 8 ? 0x80 : 0);
            // Mode 1 repeats the first frame to hold the picture back; otherwise the video
            // stream's start is delayed by as many frames.
            if (lagMode_ == 1)
                extraFrames_ = frames;
            else
                videoInfo_.start = frames;
        }
    }

    const BitmapInfoHeader& in = *frameFormat_;
    videoInfo_.handler = FourCC("DIB ");
    videoInfo_.sampleSize = 0;
    videoInfo_.suggestedBufferSize = in.biSizeImage;
    const uint32_t handler = video_ ? video_->Handler() : 0;
    if (handler != 0 && handler != FourCC("DIB ")) {
        const int64_t size = video_->FormatSize(in);
        // Also catches the negative error codes a driver returns as a size.
        if (size < kMinFormatSize || size > kMaxFormatSize) {
            acm_.End();
            return kVideoFailed;
        }
        videoInfo_.format.assign(static_cast<size_t>(size), 0);
        if (!video_->GetFormat(in, videoInfo_.format) || !video_->Start(in)) {
            acm_.End();
            return kVideoFailed;
        }
        // Set only after Start succeeded, so Finish ends only a sequence that was begun.
        compressing_ = true;
        videoInfo_.handler = handler;
        videoInfo_.suggestedBufferSize = video_->MaxFrameSize(in, videoInfo_.format);
    } else {
        // The frame format itself: the header and its palette.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&in);
        videoInfo_.format.assign(bytes, bytes + in.biSize + 4ull * in.biClrUsed);
    }
    const AviStreamInfo& audio = useAcm_ ? acm_.StreamInfo() : pcmInfo_;
    if (!AviWriter::Open(path_.c_str(), openDml_, replace, in.biWidth, in.biHeight, videoInfo_, audio)) {
        // Asked before Finish closes the writer.
        if (Created()) written_ = part_;  // there, if broken: the caller's to remove
        Finish();
        return kFileFailed;
    }
    written_ = part_;
    return kOk;
}

// The flush comes first because it still needs the ACM stream and the open file. An exception
// there counts as a failure, so the codecs and the file are closed all the same, also from the
// destructor. latched_ is left set for the caller to see.
bool AviEncoder::Finish() {
    bool flushed = true;
    if (useAcm_ && !latched_ && IsOpen()) {
        try {
            flushed = acm_.Flush(*this);
        } catch (...) {
            flushed = false;
        }
    }
    acm_.End();
    if (compressing_) {
        video_->End();
        compressing_ = false;
    }
    const bool closed = AviWriter::Close();
    return !latched_ && flushed && closed;
}

bool AviEncoder::Close() {
    const bool ok = Finish();
    latched_ = false;
    return ok;
}

bool AviEncoder::NextPart() {
    if (!Finish()) return false;
    ++part_;
    path_ = PartPath(partBase_, static_cast<unsigned long>(part_));
    // A part that already exists is never overwritten.
    return OpenFile(false) == kOk;
}

// ---------------------------------------------------------------- data

bool AviEncoder::WriteVideo(const void* frame) {
    if (!IsOpen() || latched_ || !frame) return false;
    // Must precede reading extraFrames_, which OpenFile sets afresh for the new part.
    if (NeedsNewPart() && !NextPart()) return Fail();
    const uint32_t copies = extraFrames_ + 1;
    extraFrames_ = 0;
    for (uint32_t i = 0; i < copies; ++i) {
        const void* data = frame;
        int32_t size = static_cast<int32_t>(frameFormat_->biSizeImage);
        bool key = true;
        if (compressing_) {
            bool keyFlag = false;
            // Repeated frames are compressed one by one, since each is a step of the compressor's
            // sequence.
            data = video_->Compress(frame, &keyFlag, &size);
            if (!data || size < 0) return Fail();
            // An empty chunk holds no picture and so cannot be a key frame.
            key = size != 0 && keyFlag;
        }
        if (!WriteChunk(0, data, size, key)) return Fail();
    }
    return true;
}

bool AviEncoder::WriteAudio(const void* data, int32_t size) {
    if (!IsOpen() || latched_ || size < 0 || pcm_.blockAlign == 0 || size % pcm_.blockAlign != 0) return false;
    if (size == 0) return true;
    // Goes out once per file, ahead of its first sound. It is filled only when the ACM is in use,
    // hence the direct call to the converter.
    if (!lagSilence_.empty()) {
        const std::vector<uint8_t> silence = std::move(lagSilence_);
        lagSilence_.clear();
        if (!acm_.Write(*this, silence.data(), static_cast<uint32_t>(silence.size()))) return Fail();
    }
    const bool ok = useAcm_ ? acm_.Write(*this, static_cast<const uint8_t*>(data), static_cast<uint32_t>(size))
                            : WriteChunk(1, data, size, true);
    return ok ? true : Fail();
}
