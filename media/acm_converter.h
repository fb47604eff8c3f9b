#pragma once
// AcmAudioConverter: the audio compression stage of the AVI encoder. The
// user picks a format with the Audio Compression Manager's chooser; the
// converter checks it, measures the delay the codec adds (the lag), converts
// the PCM sound through a non-real-time ACM stream and hands the result to
// the AVI writer as audio chunks: whole multiples of the block for block
// codecs, one chunk per frame for MPEG Layer-3 and AC-3. The ACM itself is
// reached through AcmCodec (MSACM32 on Windows, stand-ins in tests).

#include <cstdint>
#include <vector>

#include "media/avi_writer.h"
#include "media/wave_format.h"

// A WAVEFORMATEX with the extra bytes after its fixed 18 (extraSize follows
// them when the format is written).
struct WaveFormatEx : WaveFormat {
    std::vector<uint8_t> extra;

    static constexpr uint16_t kPcm = kWaveFormatPcm;
    static constexpr uint16_t kMsAdpcm = 2;
    static constexpr uint16_t kImaAdpcm = 0x11;
    static constexpr uint16_t kGsm610 = 0x31;
    static constexpr uint16_t kMpegLayer3 = 0x55;
    static constexpr uint16_t kAc3 = 0x2000;

    static WaveFormatEx Pcm(uint32_t rate, uint16_t bits, uint16_t channels);
    // 18 bytes and the extra bytes (a PCM format carries none).
    std::vector<uint8_t> Bytes() const;
    // Reads a format of `size` bytes; PCM may come as 16 bytes. False when
    // too short or when its extra size runs past the bytes.
    static bool Parse(const uint8_t* data, size_t size, WaveFormatEx* out);
};

// The Audio Compression Manager's calls, as the converter uses them.
class AcmCodec {
public:
    // acmStreamConvert flags.
    static constexpr uint32_t kBlockAlign = 0x04;
    static constexpr uint32_t kStart = 0x10;
    static constexpr uint32_t kEnd = 0x20;
    using Stream = void*;

    virtual ~AcmCodec() = default;
    // acmMetrics ACM_METRIC_MAX_SIZE_FORMAT: 0, else the ACM's error.
    virtual uint32_t MaxFormatSize(uint32_t* size) = 0;
    // acmFormatChooseA over `format` (its size is the buffer's, its bytes the
    // start value), the enumeration restricted to `source`'s rate and
    // channels and to what it converts to: 0 with the choice in `format`,
    // else the chooser's result (515 when cancelled).
    virtual uint32_t ChooseFormat(void* owner, const std::vector<uint8_t>& source, std::vector<uint8_t>& format) = 0;
    // acmStreamOpen, non-real-time; null when the ACM refuses.
    virtual Stream OpenStream(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) = 0;
    // acmStreamSize: the output for `bytes` of input (or, fromDestination,
    // the input for `bytes` of output); false on an error.
    virtual bool StreamSize(Stream stream, uint32_t bytes, bool fromDestination, uint32_t* result) = 0;
    // Prepares a header over the buffers, converts and unprepares; false on
    // any error. The used input and output come back.
    virtual bool Convert(Stream stream, const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                         uint32_t flags, uint32_t* inUsed, uint32_t* outUsed) = 0;
    virtual void CloseStream(Stream stream) = 0;
};

// The system's ACM (MSACM32 on Windows), or null where there is none.
AcmCodec* SystemAcmCodec();

class AcmAudioConverter {
public:
    static constexpr int kOk = 0;
    static constexpr int kNotPossible = 512;  // ACMERR_NOTPOSSIBLE
    static constexpr int kCanceled = 515;     // ACMERR_CANCELED

    AcmAudioConverter();
    ~AcmAudioConverter();
    AcmAudioConverter(const AcmAudioConverter&) = delete;
    AcmAudioConverter& operator=(const AcmAudioConverter&) = delete;

    void SetCodec(AcmCodec* codec) { codec_ = codec; }

    // Lets the user choose through the ACM's dialog (titled "AVI Audio
    // Compression"), then SelectFormat. 0, 515 when cancelled, 512 when the
    // choice is unusable, or the ACM's error. A failure keeps the old choice.
    int ChooseFormat(void* owner, const WaveFormatEx& source);
    // Takes `chosen` (a WAVEFORMATEX's bytes) for `source` without a dialog:
    // checks it, finds the block size, measures the lag and describes the
    // stream. 0, or 512 (the old choice stays).
    int SelectFormat(const WaveFormatEx& source, const std::vector<uint8_t>& chosen);
    // A format is chosen and was chosen for the same rate, bits and channels.
    bool MatchesSource(const WaveFormatEx& pcm) const;

    // Prepares the conversion of one AVI file; with trim the first
    // (block align x lag) bytes of PCM never reach the codec.
    bool Begin(bool trim);
    bool Write(AviWriter& writer, const uint8_t* data, uint32_t size);
    // Converts the rest at the end of a file.
    bool Flush(AviWriter& writer);
    void End();

    // The codec's delay in samples (0 for PCM).
    uint32_t lagSamples = 0;
    const AviStreamInfo& StreamInfo() const { return info_; }
    bool Chosen() const { return !info_.format.empty(); }
    bool PassThrough() const { return passThrough_; }
    uint32_t SourceBlockSize() const { return sourceBlock_; }
    const WaveFormatEx& Source() const { return source_; }

    // The delay of the codec from `source` to `chosen`, found by encoding a
    // burst of noise in silence, decoding it and finding it again.
    static uint32_t MeasureLag(AcmCodec& codec, const WaveFormatEx& source, const std::vector<uint8_t>& chosen,
                               uint32_t sourceBlockSize);
    // Samples per block of a format by its tag (0 when the tag gives none,
    // -1 when a block codec's format lacks it).
    static int SamplesPerBlock(const WaveFormatEx& format);
    // The length of the MPEG Layer-3 or AC-3 frame whose header starts at
    // `data` (at least 4 or 5 bytes) for a stream of `rate`: 0 when the
    // header is invalid or announces another rate.
    static uint32_t Layer3FrameLength(const uint8_t* data, uint32_t rate);
    static uint32_t Ac3FrameLength(const uint8_t* data, uint32_t rate);

private:
    bool ConvertPending(AviWriter& writer, bool atEnd);
    bool Emit(AviWriter& writer, const std::vector<uint8_t>& output);

    AcmCodec* codec_;
    WaveFormatEx source_;
    std::vector<uint8_t> chosen_;
    uint16_t chosenTag_ = 0;
    AviStreamInfo info_;
    AcmCodec::Stream stream_ = nullptr;
    uint32_t sourceBlock_ = 0;
    bool passThrough_ = false;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> pending_;
    uint32_t trim_ = 0;
    bool started_ = false;
};
