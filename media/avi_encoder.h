#pragma once
// AviEncoder: the AVI export engine. An AviWriter fed with frames through a
// video compressor of the system's Video Compression Manager (or
// uncompressed) and with sound through the ACM stage, with the correction of
// that stage's delay ("lag"), and, for plain AVI, the split into part files
// named "_part2", "_part3" and so on.
//
// The conversion dialog sets the formats and the rate and lets the user
// choose the codecs on the user-interface thread, then opens the encoder;
// its conversion thread writes every frame and closes it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/acm_converter.h"
#include "media/avi_writer.h"

// The layout of a BITMAPINFOHEADER.
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

// The Video Compression Manager's calls, as the encoder uses them, over one
// compressor choice (a COMPVARS).
class AviVideoCodec {
public:
    virtual ~AviVideoCodec() = default;
    // The chosen compressor's FOURCC; 0 when none is open (uncompressed).
    virtual uint32_t Handler() const = 0;
    // The system's chooser; false when the user cancels (the old choice stays).
    virtual bool Choose(void* owner, const BitmapInfoHeader& input) = 0;
    // The compressor of a FOURCC without the chooser ("DIB " or 0: none,
    // uncompressed); false when it cannot be opened (the old choice stays).
    virtual bool Use(uint32_t fourcc) = 0;
    // ICM_COMPRESS_GET_FORMAT without an output: the output format's size.
    virtual int64_t FormatSize(const BitmapInfoHeader& input) = 0;
    // ICM_COMPRESS_GET_FORMAT into `out` (sized by the caller); true on ICERR_OK.
    virtual bool GetFormat(const BitmapInfoHeader& input, std::vector<uint8_t>& out) = 0;
    // ICSeqCompressFrameStart.
    virtual bool Start(const BitmapInfoHeader& input) = 0;
    // ICM_COMPRESS_GET_SIZE: the largest compressed frame.
    virtual uint32_t MaxFrameSize(const BitmapInfoHeader& input, const std::vector<uint8_t>& output) = 0;
    // ICSeqCompressFrame: the data (null on failure), its size and whether
    // it is a key frame.
    virtual const void* Compress(const void* frame, bool* keyFrame, int32_t* size) = 0;
    // ICSeqCompressFrameEnd.
    virtual void End() = 0;
};

// The system's compressor choice (Video for Windows), or null where there is none.
std::unique_ptr<AviVideoCodec> MakeSystemVideoCodec();

class AviEncoder : public AviWriter {
public:
    // AviEncoder::Open results.
    static constexpr int kOk = 0;
    static constexpr int kVideoFailed = 1;
    static constexpr int kAudioFailed = 2;
    static constexpr int kFileFailed = 3;

    AviEncoder();
    ~AviEncoder() override;

    // The caller's frame format; it must stay valid while a file is open.
    void SetVideoFormat(const BitmapInfoHeader* format) { frameFormat_ = format; }
    // Frames per second = rate / scale.
    void SetVideoRate(uint32_t scale, uint32_t rate);
    void SetAudioFormat(uint32_t rate, uint16_t bits, uint16_t channels);
    bool ChooseVideoCompressor(void* owner);
    // The same choice made without the dialog, by the compressor's FOURCC.
    bool UseVideoCompressor(uint32_t fourcc);

    // 0, or kVideoFailed (no frame format, no rate, or the compressor could
    // not start), kAudioFailed (the ACM stage's format does not fit the PCM
    // input or its stream does not open), kFileFailed (the file cannot be
    // created or its headers written). Replaces an existing file. Further
    // parts are named after partsAfter when given (a first file written
    // under a temporary name), else after path.
    int Open(const char* path, bool openDml, bool acm, int lagMode, const char* partsAfter = nullptr);
    // A 24-bit bottom-up frame of the format set. False on a failure, which
    // latches: nothing more is written until Close.
    bool WriteVideo(const void* frame);
    // PCM of the format set; false for a size that is not whole samples.
    bool WriteAudio(const void* data, int32_t size);
    // Finishes the file; true when the whole file was written without
    // error. Clears the failure latch. Fine on a closed encoder.
    bool Close();

    AcmAudioConverter& Acm() { return acm_; }
    const WaveFormatEx& PcmFormat() const { return pcm_; }
    int PartNumber() const { return part_; }
    // The files the last Open created, also one whose headers then failed:
    // parts 1 to this one (0 when none). A set-up refused for its video or
    // audio creates none.
    int PartsWritten() const { return written_; }
    const std::string& CurrentPath() const { return path_; }

    // Seams for tests: the compressor choice (the system's by default).
    void SetVideoCodec(std::unique_ptr<AviVideoCodec> codec) { video_ = std::move(codec); }

    // The path of part `part` (2, 3, ...) of `first`: "_part%lu" before the
    // extension (the last "." after the last "\" or "/"), or at the end.
    static std::string PartPath(const std::string& first, unsigned long part);
    // The frames that cover `lag` samples, and the silence (in samples) that
    // fills them up: F = ceil(lag x video rate / (audio rate x video scale)),
    // silence = floor(audio rate x video scale x F / video rate) - lag.
    static uint32_t LagFrames(uint32_t lag, uint32_t audioRate, uint32_t videoScale, uint32_t videoRate);
    static uint32_t LagSilence(uint32_t lag, uint32_t audioRate, uint32_t videoScale, uint32_t videoRate);

private:
    int OpenFile(bool replace);
    bool Finish();
    bool NextPart();
    bool Fail() {
        latched_ = true;
        return false;
    }

    AcmAudioConverter acm_;
    std::unique_ptr<AviVideoCodec> video_;
    const BitmapInfoHeader* frameFormat_ = nullptr;
    WaveFormatEx pcm_;
    AviStreamInfo videoInfo_;
    AviStreamInfo pcmInfo_;
    std::string firstPath_;
    std::string partBase_;
    std::string path_;
    int part_ = 0;
    int written_ = 0;
    bool openDml_ = false;
    bool useAcm_ = false;
    int lagMode_ = 0;
    uint32_t extraFrames_ = 0;
    std::vector<uint8_t> lagSilence_;
    bool compressing_ = false;
    bool latched_ = false;  // a write failed: nothing more until Close
};
