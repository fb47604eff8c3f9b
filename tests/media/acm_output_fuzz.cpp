// Bytes from outside the program: a format the ACM chooser hands back, and
// the output of a codec, which the converter cuts into Layer-3 or AC-3
// frames by their headers. Neither is trusted: nothing is read outside the
// buffers, and whatever is written to the file is whole frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/acm_converter.h"

namespace {

// A codec whose every conversion turns any input into the fuzzer's bytes.
class EchoCodec final : public AcmCodec {
public:
    std::vector<uint8_t> output;
    uint32_t MaxFormatSize(uint32_t* size) override {
        *size = 256;
        return 0;
    }
    uint32_t ChooseFormat(void*, const std::vector<uint8_t>&, std::vector<uint8_t>&) override { return 515; }
    Stream OpenStream(const std::vector<uint8_t>&, const std::vector<uint8_t>& to) override {
        WaveFormatEx f;
        // No way back to PCM: the lag measurement stops at once.
        if (!WaveFormatEx::Parse(to.data(), to.size(), &f) || f.formatTag == WaveFormatEx::kPcm) return nullptr;
        return this;
    }
    bool StreamSize(Stream, uint32_t, bool, uint32_t* result) override {
        *result = static_cast<uint32_t>(output.size()) + 1;
        return true;
    }
    bool Convert(Stream, const uint8_t*, uint32_t inSize, uint8_t* out, uint32_t outSize, uint32_t, uint32_t* inUsed,
                 uint32_t* outUsed) override {
        const uint32_t n = static_cast<uint32_t>(output.size()) < outSize ? static_cast<uint32_t>(output.size()) : outSize;
        if (n) std::memcpy(out, output.data(), n);
        *inUsed = inSize;
        *outUsed = n;
        return true;
    }
    void CloseStream(Stream) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveFormatEx parsed;
    if (WaveFormatEx::Parse(data, size, &parsed) && parsed.formatTag != WaveFormatEx::kPcm &&
        parsed.extra.size() + 18 > size)
        std::abort();
    if (size >= 5) {
        AcmAudioConverter::Layer3FrameLength(data, 44100);
        AcmAudioConverter::Ac3FrameLength(data, 48000);
    }
    if (size < 1) return 0;

    EchoCodec codec;
    codec.output.assign(data + 1, data + size);
    const WaveFormatEx source = WaveFormatEx::Pcm(data[0] & 1 ? 48000 : 44100, 16, 1);
    AcmAudioConverter converter;
    converter.SetCodec(&codec);
    converter.SelectFormat(source, std::vector<uint8_t>(data, data + size));  // any bytes as a choice
    WaveFormatEx chosen;
    chosen.formatTag = data[0] & 2 ? WaveFormatEx::kAc3 : WaveFormatEx::kMpegLayer3;
    chosen.channels = 1;
    chosen.samplesPerSec = source.samplesPerSec;
    chosen.avgBytesPerSec = 16000;
    chosen.blockAlign = 1;
    if (converter.SelectFormat(source, chosen.Bytes()) != 0) std::abort();
    AviWriter writer;
    writer.SetFileFactory([](const char*, bool) -> std::unique_ptr<AviFile> {
        struct Sink : AviFile {
            bool Write(const void*, uint32_t) override { return true; }
            bool Seek(uint64_t) override { return true; }
            bool Close() override { return true; }
        };
        return std::make_unique<Sink>();
    });
    AviStreamInfo video;
    video.handler = FourCC("DIB ");
    video.scale = 1;
    video.rate = 60;
    video.format.assign(40, 0);
    if (!writer.Open("fuzz.avi", false, true, 16, 16, video, converter.StreamInfo())) std::abort();
    if (!converter.Begin(false)) std::abort();
    const std::vector<uint8_t> pcm(8820, 0);
    converter.Write(writer, pcm.data(), static_cast<uint32_t>(pcm.size()));
    converter.Flush(writer);
    converter.End();
    writer.Close();
    return 0;
}
