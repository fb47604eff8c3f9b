#pragma once
// A stand-in Audio Compression Manager for the converter and encoder tests,
// with three made-up codecs that behave like the real kinds:
//  - "block" (tag 0x11, as IMA ADPCM): 16-bit mono in blocks of
//    wSamplesPerBlock samples, each block a 4-byte mark and the samples; it
//    delays the sound by `lag` samples, as real codecs do;
//  - "frames" (tag 0x55, as MPEG Layer-3): one frame per 1,152 samples, each
//    with a valid MPEG-1 Layer III header for the stream's rate;
//  - PCM to PCM of any bit depth (8 or 16), the way back for lag measuring.
// Every call is counted; failures can be asked for.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/acm_converter.h"

namespace acm_test {

inline WaveFormatEx BlockFormat(uint32_t rate, uint16_t samplesPerBlock) {
    WaveFormatEx f;
    f.formatTag = WaveFormatEx::kImaAdpcm;
    f.channels = 1;
    f.samplesPerSec = rate;
    f.bitsPerSample = 4;
    f.blockAlign = static_cast<uint16_t>(4 + 2 * samplesPerBlock);
    f.avgBytesPerSec = rate * f.blockAlign / samplesPerBlock;
    f.extra = {static_cast<uint8_t>(samplesPerBlock), static_cast<uint8_t>(samplesPerBlock >> 8)};
    return f;
}

inline WaveFormatEx FrameFormat(uint32_t rate) {
    WaveFormatEx f;
    f.formatTag = WaveFormatEx::kMpegLayer3;
    f.channels = 1;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = 16000;
    f.blockAlign = 1;
    f.extra = std::vector<uint8_t>(12, 0);
    return f;
}

class StandInAcm : public AcmCodec {
public:
    struct Stream {
        WaveFormatEx from, to;
        std::vector<int16_t> held;  // samples not yet in an output block
        bool delayed = false;
        std::vector<uint8_t> seen;  // every input byte, in order
    };

    uint32_t lag = 0;               // samples of delay of the block and frame codecs
    uint32_t echoAfter = 0;         // the block codec repeats the sound this much later
    bool invert = false;            // the block codec turns the sound upside down
    uint32_t frameRateInHeader = 0;  // the rate the frame codec writes (0: the stream's)
    int failConvertAt = -1;          // the Convert call (counted from 0) that fails
    bool useNoInput = false;         // Convert consumes nothing
    bool claimMoreInput = false;     // Convert reports more input used than it had
    bool claimMoreOutput = false;    // Convert reports more output made than it had room for
    uint32_t inputForOutput = 0;     // when set, StreamSize's input for any output size
    bool refuseOpen = false;
    bool refuseDecode = false;       // streams to 16-bit PCM do not open
    uint32_t maxFormatSize = 256;
    uint32_t maxFormatResult = 0;
    uint32_t chooseResult = 0;
    std::vector<uint8_t> choice;     // what the chooser picks
    std::vector<uint8_t> startValue; // what the chooser was started with
    int converts = 0;
    std::vector<uint32_t> convertSizes;
    std::vector<uint32_t> convertFlags;
    std::vector<std::unique_ptr<Stream>> streams;
    int open = 0;

    uint32_t MaxFormatSize(uint32_t* size) override {
        *size = maxFormatSize;
        return maxFormatResult;
    }
    uint32_t ChooseFormat(void*, const std::vector<uint8_t>&, std::vector<uint8_t>& format) override {
        startValue = format;
        if (chooseResult) return chooseResult;
        std::fill(format.begin(), format.end(), 0);
        std::copy(choice.begin(), choice.begin() + std::min(choice.size(), format.size()), format.begin());
        return 0;
    }
    AcmCodec::Stream OpenStream(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) override {
        auto s = std::make_unique<Stream>();
        if (refuseOpen || !WaveFormatEx::Parse(from.data(), from.size(), &s->from) ||
            !WaveFormatEx::Parse(to.data(), to.size(), &s->to))
            return nullptr;
        if (s->from.samplesPerSec != s->to.samplesPerSec || s->from.channels != s->to.channels) return nullptr;
        const bool pcmIn = s->from.formatTag == WaveFormatEx::kPcm, pcmOut = s->to.formatTag == WaveFormatEx::kPcm;
        if (refuseDecode && pcmOut && !pcmIn && s->to.bitsPerSample == 16) return nullptr;
        if (!pcmIn && !pcmOut) return nullptr;
        const uint16_t other = pcmIn ? s->to.formatTag : s->from.formatTag;
        if (other != WaveFormatEx::kPcm && other != WaveFormatEx::kImaAdpcm && other != WaveFormatEx::kMpegLayer3)
            return nullptr;
        if (pcmIn && !pcmOut && s->from.bitsPerSample != 16 && s->to.formatTag == WaveFormatEx::kMpegLayer3) return nullptr;
        streams.push_back(std::move(s));
        ++open;
        return streams.back().get();
    }
    bool StreamSize(AcmCodec::Stream stream, uint32_t bytes, bool fromDestination, uint32_t* result) override {
        const Stream& s = *static_cast<Stream*>(stream);
        if (fromDestination) {
            if (inputForOutput) {
                *result = inputForOutput;
                return true;
            }
            *result = s.to.formatTag == WaveFormatEx::kImaAdpcm ? bytes / s.to.blockAlign * Spb(s.to) * s.from.blockAlign
                                                       : bytes;
            return true;
        }
        // Room for everything: the input twice over, what is held, the
        // delay and a padded last block.
        *result = static_cast<uint32_t>(2ull * bytes + 4ull * (s.held.size() + lag) + 65536);
        return true;
    }
    bool Convert(AcmCodec::Stream stream, const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                 uint32_t flags, uint32_t* inUsed, uint32_t* outUsed) override {
        Stream& s = *static_cast<Stream*>(stream);
        const int call = converts++;
        convertSizes.push_back(inSize);
        convertFlags.push_back(flags);
        if (call == failConvertAt) return false;
        if (useNoInput) {
            *inUsed = 0;
            *outUsed = 0;
            return true;
        }
        s.seen.insert(s.seen.end(), in, in + inSize);
        std::vector<uint8_t> result;
        if (s.from.formatTag == WaveFormatEx::kPcm && s.to.formatTag == WaveFormatEx::kPcm) {
            result = PcmToPcm(s.from, s.to, in, inSize);
        } else if (s.from.formatTag == WaveFormatEx::kPcm) {
            if (!s.delayed) {
                s.held.assign(lag, 0);
                s.delayed = true;
            }
            for (uint32_t i = 0; i + s.from.blockAlign <= inSize; i += s.from.blockAlign) {
                int v = s.from.bitsPerSample == 8 ? (in[i] - 128) * 256 : static_cast<int16_t>(in[i] | in[i + 1] << 8);
                if (invert) v = -v;
                s.held.push_back(static_cast<int16_t>(std::max(-32768, std::min(32767, v))));
            }
            if (echoAfter) {
                // One pass holds the whole sound: lay a copy over it, later.
                const size_t n = s.held.size();
                s.held.resize(n + echoAfter, 0);
                for (size_t i = n; i-- > lag;) {
                    const int v = s.held[i + echoAfter] + s.held[i];
                    s.held[i + echoAfter] = static_cast<int16_t>(std::max(-32768, std::min(32767, v)));
                }
            }
            const bool end = (flags & kEnd) != 0;
            if (s.to.formatTag == WaveFormatEx::kImaAdpcm)
                result = EncodeBlocks(s, end);
            else
                result = EncodeFrames(s, end);
        } else {
            result = Decode(s, in, inSize);
        }
        if (result.size() > outSize) return false;
        std::copy(result.begin(), result.end(), out);
        *inUsed = inSize;
        *outUsed = static_cast<uint32_t>(result.size());
        if (claimMoreInput) *inUsed = 2 * inSize + 4096;
        if (claimMoreOutput) *outUsed = outSize + 1;
        return true;
    }
    void CloseStream(AcmCodec::Stream) override { --open; }

    // Every input byte the last encoding stream saw.
    std::vector<uint8_t> LastEncoderInput() const {
        for (auto it = streams.rbegin(); it != streams.rend(); ++it)
            if ((*it)->from.formatTag == WaveFormatEx::kPcm && (*it)->to.formatTag != WaveFormatEx::kPcm) return (*it)->seen;
        return {};
    }

    static uint32_t Spb(const WaveFormatEx& f) { return static_cast<uint32_t>(f.extra.at(0) | f.extra.at(1) << 8); }

private:
    static std::vector<uint8_t> PcmToPcm(const WaveFormatEx& from, const WaveFormatEx& to, const uint8_t* in,
                                         uint32_t size) {
        std::vector<uint8_t> out;
        const uint32_t inBytes = from.bitsPerSample / 8;
        for (uint32_t i = 0; i + inBytes <= size; i += inBytes) {
            const int v = inBytes == 1 ? (in[i] - 128) * 256 : static_cast<int16_t>(in[i] | in[i + 1] << 8);
            if (to.bitsPerSample == 8) {
                out.push_back(static_cast<uint8_t>(v / 256 + 128));
            } else {
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(v >> 8));
            }
        }
        return out;
    }
    std::vector<uint8_t> EncodeBlocks(Stream& s, bool end) {
        const uint32_t spb = Spb(s.to);
        std::vector<uint8_t> out;
        if (end && !s.held.empty()) s.held.resize((s.held.size() + spb - 1) / spb * spb, 0);
        size_t at = 0;
        while (s.held.size() - at >= spb) {
            out.insert(out.end(), {'B', 'L', 'K', '!'});
            for (uint32_t k = 0; k < spb; ++k) {
                out.push_back(static_cast<uint8_t>(s.held[at + k]));
                out.push_back(static_cast<uint8_t>(s.held[at + k] >> 8));
            }
            at += spb;
        }
        s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(at));
        return out;
    }
    std::vector<uint8_t> EncodeFrames(Stream& s, bool end) {
        // MPEG-1 Layer III, 128 kbit/s, padding alternating: 417 or 418
        // bytes at 44.1 kHz.
        const uint32_t rate = frameRateInHeader ? frameRateInHeader : s.to.samplesPerSec;
        const uint8_t rateIndex = rate == 48000 ? 1 : rate == 32000 ? 2 : 0;
        std::vector<uint8_t> out;
        if (end && !s.held.empty()) s.held.resize((s.held.size() + 1151) / 1152 * 1152, 0);
        size_t at = 0;
        while (s.held.size() - at >= 1152) {
            const uint8_t padding = static_cast<uint8_t>(frames_++ & 1);
            const uint8_t header[4] = {0xFF, 0xFB, static_cast<uint8_t>(0x90 | rateIndex << 2 | padding << 1), 0x44};
            const uint32_t length = AcmAudioConverter::Layer3FrameLength(header, rate);
            std::vector<uint8_t> frame(std::max<uint32_t>(length, 4), 0x5A);
            std::copy(header, header + 4, frame.begin());
            out.insert(out.end(), frame.begin(), frame.end());
            at += 1152;
        }
        s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(at));
        return out;
    }
    std::vector<uint8_t> Decode(Stream& s, const uint8_t* in, uint32_t size) {
        std::vector<uint8_t> out;
        if (s.from.formatTag != WaveFormatEx::kImaAdpcm) return out;  // frames are not decoded
        const uint32_t spb = Spb(s.from);
        const uint32_t block = s.from.blockAlign;
        for (uint32_t b = 0; b + block <= size; b += block)
            for (uint32_t k = 0; k < spb; ++k) {
                const int16_t v = static_cast<int16_t>(in[b + 4 + 2 * k] | in[b + 5 + 2 * k] << 8);
                if (s.to.bitsPerSample == 8) {
                    out.push_back(static_cast<uint8_t>(v / 256 + 128));
                } else {
                    out.push_back(static_cast<uint8_t>(v));
                    out.push_back(static_cast<uint8_t>(v >> 8));
                }
            }
        return out;
    }

    uint32_t frames_ = 0;
};

}  // namespace acm_test
