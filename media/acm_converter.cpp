/*
 * Converts PCM sound to a format picked through an ACM codec and writes it as chunks to an AVI
 * writer. SelectFormat checks a choice, works out the source block, delay and stream header, and
 * stores them together. Begin then opens a stream, Write collects PCM and converts whole blocks
 * through ConvertPending, Emit cuts the output into chunks, and Flush pads with silence to bring
 * out the rest before End closes the stream. input_ holds PCM not yet converted, pending_ encoded
 * bytes not yet written. PCM in the source's own layout bypasses the codec.
 */
#include "media/acm_converter.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kFormatBytes = 18;  // WAVEFORMATEX without extra bytes

uint32_t RoundUp(uint64_t value, uint32_t multiple) {
    // The sum is taken in 64 bits so it can't wrap before the division; 100 rounded up to 36 gives
    // 108. `multiple` must not be 0.
    return static_cast<uint32_t>((value + multiple - 1) / multiple * multiple);
}

// 8-bit PCM is unsigned with its middle at 0x80; wider samples are signed and rest at 0.
uint8_t Silence(uint16_t bitsPerSample) { return bitsPerSample == 8 ? 0x80 : 0x00; }

// One pass through the ACM: the output size for the input, a buffer of that
// size, the conversion. False on any error, or when the codec claims to have
// used more than it was given; the output is cut to what was made.
bool ConvertOnce(AcmCodec& codec, AcmCodec::Stream stream, const uint8_t* in, uint32_t size, uint32_t flags,
                 uint32_t* used, std::vector<uint8_t>* out) {
    uint32_t outSize = 0;
    if (!codec.StreamSize(stream, size, false, &outSize) || outSize == 0) return false;
    out->assign(outSize, 0);
    uint32_t inUsed = 0, outUsed = 0;
    if (!codec.Convert(stream, in, size, out->data(), outSize, flags, &inUsed, &outUsed)) return false;
    if (inUsed > size || outUsed > outSize) return false;
    out->resize(outUsed);
    *used = inUsed;
    return true;
}

// Converts the whole buffer in one pass of a new stream.
bool ConvertAll(AcmCodec& codec, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to,
                const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    AcmCodec::Stream stream = codec.OpenStream(from, to);
    if (!stream) return false;
    uint32_t used = 0;
    const bool ok = ConvertOnce(codec, stream, in.data(), static_cast<uint32_t>(in.size()),
                                AcmCodec::kStart | AcmCodec::kEnd, &used, out);
    // Closed before the result is judged, so a failed conversion doesn't leak the stream. Input
    // the codec left unused counts as failure.
    codec.CloseStream(stream);
    return ok && used == in.size() && !out->empty();
}

}  // namespace

// ---------------------------------------------------------------- WaveFormatEx

WaveFormatEx WaveFormatEx::Pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
    WaveFormatEx f;
    f.formatTag = kPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

std::vector<uint8_t> WaveFormatEx::Bytes() const {
    const std::vector<uint8_t> none;
    const std::vector<uint8_t>& more = formatTag == kPcm ? none : extra;
    std::vector<uint8_t> b(kFormatBytes + more.size(), 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, formatTag, 2);
    put(2, channels, 2);
    put(4, samplesPerSec, 4);
    put(8, avgBytesPerSec, 4);
    put(12, blockAlign, 2);
    put(14, bitsPerSample, 2);
    put(16, static_cast<uint32_t>(more.size()), 2);
    std::copy(more.begin(), more.end(), b.begin() + kFormatBytes);
    return b;
}

bool WaveFormatEx::Parse(const uint8_t* data, size_t size, WaveFormatEx* out) {
    // 16 bytes are enough for PCM, which may lack the size field; other formats need all 18.
    if (!data || size < 16) return false;
    auto get = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        return v;
    };
    // Filled aside and copied at the end, so a failed parse leaves *out untouched.
    WaveFormatEx f;
    f.formatTag = static_cast<uint16_t>(get(0, 2));
    f.channels = static_cast<uint16_t>(get(2, 2));
    f.samplesPerSec = get(4, 4);
    f.avgBytesPerSec = get(8, 4);
    f.blockAlign = static_cast<uint16_t>(get(12, 2));
    f.bitsPerSample = static_cast<uint16_t>(get(14, 2));
    // PCM counts as having no extra bytes, whatever its size field says.
    if (f.formatTag != kPcm) {
        if (size < kFormatBytes) return false;
        const uint32_t extra = get(16, 2);
        if (extra > size - kFormatBytes) return false;
        f.extra.assign(data + kFormatBytes, data + kFormatBytes + extra);
        f.extraSize = static_cast<uint16_t>(extra);
    }
    *out = f;
    return true;
}

// ---------------------------------------------------------------- choice

AcmAudioConverter::AcmAudioConverter() : codec_(SystemAcmCodec()) {}

AcmAudioConverter::~AcmAudioConverter() { End(); }

// Samples that one encoded block stands for: a positive count where it is known, 0 where the
// format gives none and the codec must be asked, -1 where the header should hold a count but it is
// missing or 0.
int AcmAudioConverter::SamplesPerBlock(const WaveFormatEx& f) {
    switch (f.formatTag) {
        case WaveFormatEx::kMsAdpcm:
        case WaveFormatEx::kImaAdpcm:
        case WaveFormatEx::kGsm610: {
            if (f.extra.size() < 2) return -1;
            const int samples = f.extra[0] | f.extra[1] << 8;
            return samples != 0 ? samples : -1;
        }
        case WaveFormatEx::kMpegLayer3:
            return f.samplesPerSec < 32000 ? 576 : 1152;
        case WaveFormatEx::kAc3:
            return 1536;
        default:
            return 0;
    }
}

bool AcmAudioConverter::MatchesSource(const WaveFormatEx& pcm) const {
    return Chosen() && source_.samplesPerSec == pcm.samplesPerSec && source_.bitsPerSample == pcm.bitsPerSample &&
           source_.channels == pcm.channels;
}

int AcmAudioConverter::ChooseFormat(void* owner, const WaveFormatEx& source) {
    if (!codec_) return kNotPossible;
    uint32_t maxSize = 0;
    if (const uint32_t rc = codec_->MaxFormatSize(&maxSize)) return static_cast<int>(rc);
    if (maxSize < kFormatBytes) return kNotPossible;
    std::vector<uint8_t> buffer(maxSize, 0);
    // The earlier choice is offered again if the source layout is the same and it fits the buffer;
    // otherwise the source format is the starting point.
    const std::vector<uint8_t> start = MatchesSource(source) && chosen_.size() <= maxSize ? chosen_ : source.Bytes();
    std::copy(start.begin(), start.end(), buffer.begin());
    if (const uint32_t rc = codec_->ChooseFormat(owner, source.Bytes(), buffer)) return static_cast<int>(rc);
    return SelectFormat(source, buffer);
}

int AcmAudioConverter::SelectFormat(const WaveFormatEx& source, const std::vector<uint8_t>& chosen) {
    WaveFormatEx f;
    // All checks come before any member changes, so a refused format leaves the earlier choice in
    // force.
    if (!WaveFormatEx::Parse(chosen.data(), chosen.size(), &f)) return kNotPossible;
    if (f.blockAlign == 0 || f.avgBytesPerSec == 0 || f.samplesPerSec != source.samplesPerSec ||
        f.channels != source.channels || source.blockAlign == 0)
        return kNotPossible;
    const int samplesPerBlock = SamplesPerBlock(f);
    if (samplesPerBlock < 0) return kNotPossible;
    const std::vector<uint8_t> chosenBytes = f.Bytes();
    const bool passThrough =
        f.formatTag == WaveFormatEx::kPcm && f.bitsPerSample == source.bitsPerSample && f.blockAlign == source.blockAlign;
    AcmCodec::Stream test = nullptr;
    if (!passThrough) {
        if (!codec_) return kNotPossible;
        test = codec_->OpenStream(source.Bytes(), chosenBytes);
        if (!test) return kNotPossible;
    }
    // Source bytes for one encoded block: 1152 samples of 16-bit stereo are 4 * 1152 = 4608.
    uint32_t block = source.blockAlign * static_cast<uint32_t>(samplesPerBlock);
    if (samplesPerBlock == 0) {
        // Whole input for one output block, when the codec says so sensibly.
        block = source.blockAlign;
        // Answers of 0 or above a quarter second of sound are ignored, which leaves one sample
        // frame as the block. Rounding up keeps blocks on sample-frame boundaries.
        uint32_t input = 0;
        if (test && codec_->StreamSize(test, f.blockAlign, true, &input) && input >= 1 &&
            input <= source.avgBytesPerSec / 4)
            block = RoundUp(input, source.blockAlign);
    }
    if (test) codec_->CloseStream(test);
    const uint32_t lag = f.formatTag == WaveFormatEx::kPcm ? 0 : MeasureLag(*codec_, source, chosenBytes, block);

    End();
    source_ = source;
    chosen_ = chosenBytes;
    chosenTag_ = f.formatTag;
    sourceBlock_ = block;
    passThrough_ = passThrough;
    lagSamples = lag;
    const bool framed = f.formatTag == WaveFormatEx::kMpegLayer3 || f.formatTag == WaveFormatEx::kAc3;
    AviStreamInfo info;
    // rate / scale is the number of units per second: 44100 / 1152 is about 38.3 frames, while a
    // format without a sample count uses avgBytesPerSec / blockAlign.
    if (samplesPerBlock != 0) {
        info.scale = static_cast<uint32_t>(samplesPerBlock);
        info.rate = f.samplesPerSec;
    } else {
        info.scale = f.blockAlign;
        info.rate = f.avgBytesPerSec;
    }
    // 0 marks variable-size chunks and also makes Emit split the output by frame headers.
    info.sampleSize = framed ? 0 : f.blockAlign;
    info.suggestedBufferSize = std::max<uint32_t>(f.blockAlign, f.avgBytesPerSec / 25);
    WaveFormatEx written = f;
    if (framed) {
        // Frames vary in size: the block align and the buffer hint cover the
        // largest frame the stream can have.
        uint32_t largest;
        // The constants are the top bit rate times samples per frame over 8, and the addition
        // covers rounding and padding: 320 kbit/s Layer-3 at 44100 gives 46080000 / 44100 + 1 =
        // 1045 bytes.
        if (f.formatTag == WaveFormatEx::kAc3)
            largest = 122880000u / f.samplesPerSec + 2;
        else
            largest = (samplesPerBlock == 1152 ? 46080000u : 11520000u) / f.samplesPerSec + 1;
        // The larger value goes into the header copy; chosen_ keeps the codec's own bytes for
        // opening streams. The cap fits the 16-bit field.
        written.blockAlign = static_cast<uint16_t>(std::max<uint32_t>(f.blockAlign, std::min<uint32_t>(largest, 0xFFFF)));
        info.suggestedBufferSize = std::max(info.suggestedBufferSize, largest);
    }
    info.format = written.Bytes();
    info_ = info;
    return kOk;
}

// ---------------------------------------------------------------- lag

uint32_t AcmAudioConverter::MeasureLag(AcmCodec& codec, const WaveFormatEx& source, const std::vector<uint8_t>& chosen,
                                       uint32_t sourceBlockSize) {
    // Finds the codec's delay by encoding and decoding a burst of noise set in silence, then
    // sliding the known noise along the result to find the best match. Returns samples, or 0 when
    // the round trip fails or nothing matches well enough.
    const uint32_t rate = source.samplesPerSec;
    const uint32_t channels = source.channels;
    const uint32_t align = source.blockAlign;
    if (rate == 0 || channels == 0 || align == 0 || sourceBlockSize == 0) return 0;
    const bool eightBit = source.bitsPerSample == 8;
    const uint32_t noiseAt = rate / 10;
    constexpr uint32_t kNoise = 768;
    // Leading silence, the noise, and about half a second after it, which leaves room for a burst
    // delayed by up to a quarter second. At 44100 Hz that is 4410 + 22050 + 768 = 27228 sample
    // frames before rounding to blocks.
    const uint32_t bytes = RoundUp(static_cast<uint64_t>(noiseAt + 2 * (rate / 4) + kNoise) * align, sourceBlockSize);
    std::vector<uint8_t> pcm(bytes, Silence(source.bitsPerSample));
    std::vector<int32_t> reference(kNoise);
    uint32_t x = 42;
    int32_t e = 0;
    for (uint32_t k = 0; k < kNoise; ++k) {
        x = x * 1664525u + 1013904223u;
        // The new term lies in -16384..16383 and the old value is halved, so e stays within 16
        // bits without clamping.
        e = e / 2 + static_cast<int32_t>(x >> 17) - 0x4000;
        uint8_t* frame = &pcm[static_cast<size_t>(noiseAt + k) * align];
        if (eightBit) {
            const uint8_t b = static_cast<uint8_t>(e / 256 + 128);
            for (uint32_t c = 0; c < channels; ++c) frame[c] = b;
            reference[k] = (static_cast<int32_t>(b) - 128) * 256;
        } else {
            for (uint32_t c = 0; c < channels; ++c) {
                frame[2 * c] = static_cast<uint8_t>(e);
                frame[2 * c + 1] = static_cast<uint8_t>(e >> 8);
            }
            reference[k] = e;
        }
    }
    std::vector<uint8_t> encoded;
    if (!ConvertAll(codec, source.Bytes(), chosen, pcm, &encoded)) return 0;
    std::vector<uint8_t> decoded;
    bool decoded8 = false;
    if (!ConvertAll(codec, chosen, WaveFormatEx::Pcm(rate, 16, static_cast<uint16_t>(channels)).Bytes(), encoded,
                    &decoded)) {
        // An 8-bit source gets a second try, decoding to its own format, if the conversion to 16
        // bits fails.
        if (!eightBit || !ConvertAll(codec, chosen, source.Bytes(), encoded, &decoded)) return 0;
        decoded8 = true;
    }
    const uint32_t frameBytes = channels * (decoded8 ? 1 : 2);
    const uint32_t n = static_cast<uint32_t>(decoded.size() / frameBytes);
    // Too short to hold even the undelayed noise window; this also keeps the subtraction for
    // `last` from wrapping.
    if (n < noiseAt + kNoise) return 0;
    // The first channel, on the 16-bit scale.
    std::vector<int32_t> first(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = &decoded[static_cast<size_t>(i) * frameBytes];
        first[i] = decoded8 ? (static_cast<int32_t>(p[0]) - 128) * 256 : static_cast<int16_t>(p[0] | p[1] << 8);
    }
    double q = 0;
    for (int32_t r : reference) q += static_cast<double>(r) * r;
    // The last window ends at noiseAt + last + kNoise, which is at most n, so the reads below stay
    // in range.
    const uint32_t last = std::min(rate / 4, n - noiseAt - kNoise);
    int64_t energy = 0;  // over the window at d, kept up to date as d moves
    for (uint32_t k = 0; k < kNoise; ++k) energy += static_cast<int64_t>(first[noiseAt + k]) * first[noiseAt + k];
    // The score is the squared normalised correlation, from 0 to 1. Starting at 0.25 demands a
    // correlation above 0.5; anything weaker is reported as no lag.
    double best = 0.25;
    uint32_t lag = 0;
    for (uint32_t d = 0; d <= last; ++d) {
        const int32_t* window = &first[noiseAt + d];
        if (d > 0) {
            // For d = 1 the sample at noiseAt leaves and the one at noiseAt + 768 enters, which
            // avoids summing 768 squares per step.
            const int64_t out = window[-1], in = window[kNoise - 1];
            energy += in * in - out * out;
        }
        int64_t c = 0;
        for (uint32_t k = 0; k < kNoise; ++k) c += static_cast<int64_t>(window[k]) * reference[k];
        // Squaring would hide the sign of an inverted match, and a silent window would divide by
        // zero.
        if (c <= 0 || energy <= 0) continue;
        const double score = static_cast<double>(c) * static_cast<double>(c) / (static_cast<double>(energy) * q);
        if (score > best) {
            best = score;
            lag = d;
        }
    }
    return lag;
}

// ---------------------------------------------------------------- frames

uint32_t AcmAudioConverter::Layer3FrameLength(const uint8_t* b, uint32_t rate) {
    // Gives the frame size in bytes from its header, or 0 if these bytes are no usable Layer-3
    // header at this rate. Reads b[0] to b[2].
    static const uint16_t kMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const uint16_t kMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    if (b[0] != 0xFF || (b[1] & 0xE6) != 0xE2) return 0;
    const int version = b[1] & 0x18;  // 0x18 MPEG-1, 0x10 MPEG-2, 0x00 MPEG-2.5
    if (version == 0x08) return 0;
    const int bitrate = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (bitrate == 0 || bitrate == 15 || rateIndex == 3) return 0;
    uint32_t frameRate = kRates[rateIndex];
    // The table holds MPEG-1 rates; index 0 means 22050 for MPEG-2 and 11025 for MPEG-2.5.
    if (version == 0x10) frameRate /= 2;
    if (version == 0x00) frameRate /= 4;
    if (frameRate != rate) return 0;
    const bool mpeg1 = version == 0x18;
    const uint32_t kbps = mpeg1 ? kMpeg1[bitrate] : kMpeg2[bitrate];
    // 128 kbit/s at 44100 gives 128 * 144000 / 44100 = 417 bytes, 418 with the padding bit.
    return kbps * (mpeg1 ? 144000u : 72000u) / frameRate + ((b[2] >> 1) & 1);
}

uint32_t AcmAudioConverter::Ac3FrameLength(const uint8_t* b, uint32_t rate) {
    static const uint16_t kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                       192, 224, 256, 320, 384, 448, 512, 576, 640};
    static const uint32_t kRates[3] = {48000, 44100, 32000};
    if (b[0] != 0x0B || b[1] != 0x77) return 0;
    const int fscod = b[4] >> 6;
    const int frmsizecod = b[4] & 0x3F;
    if (fscod == 3 || frmsizecod >= 38) return 0;
    if (kRates[fscod] != rate) return 0;
    const uint32_t kbps = kKbps[frmsizecod / 2];
    switch (fscod) {
        case 0: return 4 * kbps;
        case 2: return 6 * kbps;
        // At 44100 Hz the exact frame length isn't a whole number of words, so the odd code of a
        // pair is one 2-byte word longer: 192 kbit/s gives 834 bytes for code 20 and 836 for 21.
        default: return 2 * (kbps * 320 / 147 + (frmsizecod & 1));
    }
}

// ---------------------------------------------------------------- conversion

bool AcmAudioConverter::Begin(bool trim) {
    End();
    // Set after End, which zeroes it. The bytes dropped from the start of the input equal the
    // measured delay, so the decoded sound stays in step.
    trim_ = trim ? source_.blockAlign * lagSamples : 0;
    if (!Chosen()) return false;
    if (passThrough_) return true;
    if (!codec_) return false;
    stream_ = codec_->OpenStream(source_.Bytes(), chosen_);
    return stream_ != nullptr;
}

void AcmAudioConverter::End() {
    if (stream_ && codec_) codec_->CloseStream(stream_);
    stream_ = nullptr;
    input_.clear();
    pending_.clear();
    trim_ = 0;
    started_ = false;
}

bool AcmAudioConverter::Write(AviWriter& writer, const uint8_t* data, uint32_t size) {
    if (size == 0) return true;
    if (passThrough_) return writer.WriteChunk(1, data, static_cast<int32_t>(size), true);
    if (!stream_) return false;
    input_.insert(input_.end(), data, data + size);
    if (trim_ > 0) {
        if (trim_ >= input_.size()) return true;  // keep collecting
        input_.erase(input_.begin(), input_.begin() + trim_);
        trim_ = 0;
    }
    // A few dozen conversions per second of sound, not one per frame.
    if (input_.size() >= std::max<uint64_t>(2ull * sourceBlock_, source_.avgBytesPerSec / 25))
        return ConvertPending(writer, false);
    return true;
}

bool AcmAudioConverter::ConvertPending(AviWriter& writer, bool atEnd) {
    const uint32_t b = sourceBlock_;
    // One block is held back until the end so the codec always sees whole blocks.
    const uint32_t held = atEnd ? 0 : b;
    while (input_.size() >= static_cast<size_t>(b) + held) {
        // Whole blocks less the one held back: with b = 4608 and 15000 bytes waiting, 15000 - 1176
        // - 4608 = 9216, two blocks. If all are used, 5784 bytes remain, under the 9216 needed for
        // another pass.
        const uint32_t size = static_cast<uint32_t>(input_.size() - input_.size() % b - held);
        // kStart is sent until a conversion has succeeded, kEnd on each pass of the flush.
        const uint32_t flags = (atEnd ? AcmCodec::kEnd : AcmCodec::kBlockAlign) | (started_ ? 0 : AcmCodec::kStart);
        uint32_t used = 0;
        std::vector<uint8_t> output;
        if (!ConvertOnce(*codec_, stream_, input_.data(), size, flags, &used, &output)) return false;
        started_ = true;
        if (!Emit(writer, output)) return false;
        // A codec that takes nothing would loop forever. Before the end it may wait for more
        // input, up to a second's backlog; at the end it is an error.
        if (used == 0) return !atEnd && input_.size() <= source_.avgBytesPerSec;
        input_.erase(input_.begin(), input_.begin() + used);
    }
    return !atEnd || input_.empty();
}

bool AcmAudioConverter::Emit(AviWriter& writer, const std::vector<uint8_t>& output) {
    pending_.insert(pending_.end(), output.begin(), output.end());
    const uint32_t sampleSize = info_.sampleSize;
    if (sampleSize != 0) {
        // Sample units aren't split between chunks; a remainder waits for the next output.
        const size_t whole = pending_.size() - pending_.size() % sampleSize;
        if (whole == 0) return true;
        const bool ok = writer.WriteChunk(1, pending_.data(), static_cast<int32_t>(whole), true);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
        return ok;
    }
    // MPEG Layer-3 and AC-3: one chunk per frame, found by its header.
    const bool layer3 = chosenTag_ == WaveFormatEx::kMpegLayer3;
    const size_t headerBytes = layer3 ? 4 : 5;
    const uint32_t rate = source_.samplesPerSec;
    size_t at = 0;
    bool ok = true;
    while (pending_.size() - at >= headerBytes) {
        const uint32_t length = layer3 ? Layer3FrameLength(&pending_[at], rate) : Ac3FrameLength(&pending_[at], rate);
        // No search for the next header is made: unrecognised bytes stop the output with an error.
        if (length == 0) {
            ok = false;
            break;
        }
        if (pending_.size() - at < length) break;
        if (!writer.WriteChunk(1, &pending_[at], static_cast<int32_t>(length), true)) {
            ok = false;
            break;
        }
        at += length;
    }
    // Frames already written are removed even after an error, so a later call doesn't write them
    // twice.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return ok;
}

bool AcmAudioConverter::Flush(AviWriter& writer) {
    if (!stream_ || input_.empty()) return pending_.empty();
    // Silence pushes the codec's delayed samples out.
    uint64_t pad = static_cast<uint64_t>(source_.blockAlign) * lagSamples;
    if (chosenTag_ == WaveFormatEx::kMpegLayer3) pad = std::max<uint64_t>(pad, 3ull * sourceBlock_);
    if (chosenTag_ == WaveFormatEx::kAc3) pad = std::max<uint64_t>(pad, sourceBlock_);
    // Rounding up leaves no partial block for the final conversion. For Layer-3 with 1000 bytes
    // left, a 4608-byte block and a pad of 13824, the 14824 bytes become 18432, four blocks.
    input_.resize(RoundUp(input_.size() + pad, sourceBlock_), Silence(source_.bitsPerSample));
    return ConvertPending(writer, true) && pending_.empty();
}
