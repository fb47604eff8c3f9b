// The system's codecs for AVI export: a Video for Windows compressor choice
// (COMPVARS and the ICSeqCompressFrame family) and the Audio Compression
// Manager of MSACM32.
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
#include <vfw.h>

#include <cstring>

#include "media/acm_converter.h"
#include "media/avi_encoder.h"

// BitmapInfoHeader pointers are handed to Video for Windows by cast alone, so a difference in size
// would make the compressor read wrong fields.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER), "the same layout");

namespace {

// ---------------------------------------------------------------- video

class VfwVideoCodec final : public AviVideoCodec {
public:
    VfwVideoCodec() { Reset(); }
    ~VfwVideoCodec() override { Free(); }

    // 0 stands for uncompressed frames: the fccHandler that Reset stores counts only while a
    // compressor is open.
    uint32_t Handler() const override { return cv_.hic ? cv_.fccHandler : 0; }

    // Fills a separate COMPVARS, so a cancelled dialog leaves the current compressor and its
    // settings untouched.
    bool Choose(void* owner, const BitmapInfoHeader& input) override {
        COMPVARS fresh;
        std::memset(&fresh, 0, sizeof(fresh));
        fresh.cbSize = sizeof(fresh);
        if (!ICCompressorChoose(static_cast<HWND>(owner), ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE,
                                const_cast<BitmapInfoHeader*>(&input), nullptr, &fresh, nullptr))
            return false;
        // The old compressor has to be freed before the assignment, which overwrites its handle.
        // From then on cv_ owns what the dialog opened.
        Free();
        cv_ = fresh;
        return true;
    }

    // Selects a compressor by its code without a dialog. 0 and "DIB " both mean uncompressed and
    // always succeed.
    bool Use(uint32_t fourcc) override {
        if (fourcc == 0 || fourcc == mmioFOURCC('D', 'I', 'B', ' ')) {
            Free();
            Reset();
            return true;
        }
        // Opened before the old one is freed, so a code no driver answers to returns false and
        // keeps the current choice.
        HIC hic = ICOpen(ICTYPE_VIDEO, fourcc, ICMODE_COMPRESS);
        if (!hic) return false;
        Free();
        Reset();
        cv_.hic = hic;
        cv_.fccType = ICTYPE_VIDEO;
        cv_.fccHandler = fourcc;
        return true;
    }

    // With no output buffer the driver returns the size its format needs. Its error codes are
    // negative and stay so in the signed result, which lets the caller's minimum size check reject
    // them.
    int64_t FormatSize(const BitmapInfoHeader& input) override {
        return static_cast<int64_t>(ICSendMessage(cv_.hic, ICM_COMPRESS_GET_FORMAT, Param(&input), 0));
    }
    // The driver is not told how long `out` is, so `out` must already have the size FormatSize
    // returned for the same input.
    bool GetFormat(const BitmapInfoHeader& input, std::vector<uint8_t>& out) override {
        return ICSendMessage(cv_.hic, ICM_COMPRESS_GET_FORMAT, Param(&input), Param(out.data())) == ICERR_OK;
    }
    // Begins a sequence with the key frame interval and quality held in cv_; each successful start
    // needs a matching End.
    bool Start(const BitmapInfoHeader& input) override {
        return ICSeqCompressFrameStart(&cv_, reinterpret_cast<BITMAPINFO*>(const_cast<BitmapInfoHeader*>(&input))) !=
               FALSE;
    }
    uint32_t MaxFrameSize(const BitmapInfoHeader& input, const std::vector<uint8_t>& output) override {
        return static_cast<uint32_t>(ICSendMessage(cv_.hic, ICM_COMPRESS_GET_SIZE, Param(&input), Param(output.data())));
    }
    // The returned data lies in a buffer belonging to the sequence, so it has to be written out
    // before the next Compress or End. Null means the frame failed.
    const void* Compress(const void* frame, bool* keyFrame, int32_t* size) override {
        BOOL key = FALSE;
        LONG bytes = 0;
        const void* data = ICSeqCompressFrame(&cv_, 0, const_cast<void*>(frame), &key, &bytes);
        *keyFrame = key != FALSE;
        *size = bytes;
        return data;
    }
    void End() override { ICSeqCompressFrameEnd(&cv_); }

private:
    static DWORD_PTR Param(const void* p) { return reinterpret_cast<DWORD_PTR>(p); }

    // No compressor: uncompressed frames, a key frame every 15 frames and
    // the codec's own quality once one is chosen.
    void Reset() {
        // Zeroing also forgets hic without closing it, so Use calls Free first.
        std::memset(&cv_, 0, sizeof(cv_));
        cv_.cbSize = sizeof(cv_);
        // Tells Video for Windows that the structure was filled in by hand, not by
        // ICCompressorChoose.
        cv_.dwFlags = ICMF_COMPVARS_VALID;
        cv_.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
        cv_.lKey = 15;
        cv_.lQ = ICQUALITY_DEFAULT;
    }
    // Clearing hic makes a second call harmless and turns Handler back to 0.
    void Free() {
        if (cv_.hic) ICCompressorFree(&cv_);
        cv_.hic = nullptr;
    }

    COMPVARS cv_;
};

// ---------------------------------------------------------------- audio

class MsacmCodec final : public AcmCodec {
public:
    uint32_t MaxFormatSize(uint32_t* size) override {
        DWORD value = 0;
        const MMRESULT rc = acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &value);
        *size = value;
        return rc;
    }

    uint32_t ChooseFormat(void* owner, const std::vector<uint8_t>& source, std::vector<uint8_t>& format) override {
        // The chooser's structure takes a non-const pointer, so it gets a copy and the caller's
        // source stays as it was.
        std::vector<uint8_t> enumerated = source;
        char title[] = "AVI Audio Compression";
        ACMFORMATCHOOSEA choose;
        std::memset(&choose, 0, sizeof(choose));
        choose.cbStruct = sizeof(choose);
        choose.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
        choose.hwndOwner = static_cast<HWND>(owner);
        choose.pwfx = Wave(format);
        // The choice is written over `format` in place, so the buffer must be large enough for
        // whichever format the user picks; MaxFormatSize gives that bound.
        choose.cbwfx = static_cast<DWORD>(format.size());
        choose.pszTitle = title;
        choose.fdwEnum = ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_NSAMPLESPERSEC | ACM_FORMATENUMF_CONVERT;
        choose.pwfxEnum = Wave(enumerated);
        return acmFormatChooseA(&choose);
    }

    Stream OpenStream(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) override {
        std::vector<uint8_t> source = from, target = to;
        HACMSTREAM stream = nullptr;
        // Without the non-real-time flag the ACM may refuse a codec that cannot keep up with
        // playback. No callback is given, so conversions run synchronously.
        if (acmStreamOpen(&stream, nullptr, Wave(source), Wave(target), nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
            MMSYSERR_NOERROR)
            return nullptr;
        return stream;
    }

    bool StreamSize(Stream stream, uint32_t bytes, bool fromDestination, uint32_t* result) override {
        DWORD out = 0;
        const MMRESULT rc = acmStreamSize(static_cast<HACMSTREAM>(stream), bytes, &out,
                                          fromDestination ? ACM_STREAMSIZEF_DESTINATION : ACM_STREAMSIZEF_SOURCE);
        *result = out;
        return rc == MMSYSERR_NOERROR;
    }

    // The header lives for one call only, so each call may bring different buffers. The used
    // counts are set only once preparing has succeeded.
    bool Convert(Stream stream, const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize, uint32_t flags,
                 uint32_t* inUsed, uint32_t* outUsed) override {
        HACMSTREAM h = static_cast<HACMSTREAM>(stream);
        ACMSTREAMHEADER header;
        std::memset(&header, 0, sizeof(header));
        header.cbStruct = sizeof(header);
        header.pbSrc = const_cast<uint8_t*>(in);
        header.cbSrcLength = inSize;
        header.pbDst = out;
        header.cbDstLength = outSize;
        if (acmStreamPrepareHeader(h, &header, 0) != MMSYSERR_NOERROR) return false;
        const bool converted = acmStreamConvert(h, &header, flags) == MMSYSERR_NOERROR;
        // Runs even after a failed conversion, since a prepared header must be released before its
        // buffers go away.
        const bool unprepared = acmStreamUnprepareHeader(h, &header, 0) == MMSYSERR_NOERROR;
        *inUsed = header.cbSrcLengthUsed;
        *outUsed = header.cbDstLengthUsed;
        return converted && unprepared;
    }

    void CloseStream(Stream stream) override { acmStreamClose(static_cast<HACMSTREAM>(stream), 0); }

private:
    static WAVEFORMATEX* Wave(std::vector<uint8_t>& bytes) { return reinterpret_cast<WAVEFORMATEX*>(bytes.data()); }
};

}  // namespace

AcmCodec* SystemAcmCodec() {
    // One stateless object shared by all callers, who must not delete it.
    static MsacmCodec codec;
    return &codec;
}

std::unique_ptr<AviVideoCodec> MakeSystemVideoCodec() { return std::make_unique<VfwVideoCodec>(); }
