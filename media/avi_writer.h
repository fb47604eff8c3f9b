#pragma once
// AviWriter: one RIFF "AVI " file with exactly two streams, video (0) and
// audio (1), written chunk by chunk with the classic "idx1" index in the
// first RIFF. With OpenDML the file grows beyond the RIFF size limit through
// further "AVIX" RIFFs, each stream with a super index in the header and a
// standard index per RIFF; without it the caller starts a new part file
// before the limit (NeedsNewPart). All numbers are little-endian.

#include <cstdint>
#include <memory>
#include <vector>

#include "media/avi_file.h"

constexpr uint32_t FourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// What the writer needs to know of one stream.
struct AviStreamInfo {
    uint32_t handler = 0;              // FOURCC; "DIB " is uncompressed video
    uint32_t scale = 0;                // rate / scale samples per second
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t sampleSize = 0;           // bytes per sample; 0: one sample per chunk
    uint32_t suggestedBufferSize = 0;
    std::vector<uint8_t> format;       // BITMAPINFOHEADER (+ palette) or WAVEFORMATEX (+ extra)
};

// The sizes the writer keeps to. Tests lower them to reach the limits with
// small files.
struct AviLimits {
    uint64_t openDmlRiff = 0x40000000;  // a RIFF of an OpenDML file
    uint64_t plainRiff = 0x7FFFFFFF;    // the one RIFF of a plain file
    uint64_t plainPart = 0x7D000000;    // where a plain file asks for the next part
};

class AviWriter {
public:
    static constexpr int kSuperIndexEntries = 4096;

    AviWriter();
    virtual ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // False (nothing created) when a file is open, width or height (as 16-bit
    // values) is 0, or a stream has scale 0, rate 0 or no format bytes; false
    // when the file cannot be created (CREATE_ALWAYS with replace, else
    // CREATE_NEW) or its headers cannot be written.
    bool Open(const char* path, bool openDml, bool replace, int width, int height, const AviStreamInfo& video,
              const AviStreamInfo& audio);
    // Appends one chunk to stream 0 or 1. False without an open file, after a
    // failure, for a size that is negative or not whole samples, or when the
    // chunk would break the RIFF limit or, with OpenDML, need a 4,097th
    // standard index of its stream (refused without failing the file).
    bool WriteChunk(int stream, const void* data, int32_t size, bool keyFrame);
    // Plain AVI only: true once the RIFF nears the part limit.
    bool NeedsNewPart() const;
    // Finishes and closes the file; true when nothing failed. True without a file.
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    bool Failed() const { return failed_; }
    // Whether the last Open created its file, also when its headers then
    // failed (the file is there, broken).
    bool Created() const { return created_; }

    // Seams: where files come from (CreateAviFile by default) and the limits.
    void SetFileFactory(AviFileFactory factory) { factory_ = std::move(factory); }
    void SetLimits(const AviLimits& limits) { limits_ = limits; }

private:
    struct IndexRecord {
        uint32_t chunkId;
        uint32_t flags;
        uint32_t offset;  // chunk header position minus the "movi" FOURCC position
        uint32_t size;
        uint8_t stream;
    };
    struct Stream {
        uint32_t chunkId = 0;
        uint32_t sampleSize = 0;
        uint64_t totalSamples = 0;
        uint32_t riffSamples = 0;
        uint32_t riffChunks = 0;
        int superEntries = 0;
        uint64_t lengthPos = 0;      // strh dwLength
        uint64_t entriesPos = 0;     // indx nEntriesInUse
        uint64_t tablePos = 0;       // indx entry table
    };

    void Put(const void* data, uint32_t size);
    void Put32(uint32_t v);
    void Put16(uint16_t v);
    void PutZeros(uint32_t size);
    void PatchAt(uint64_t position, const void* data, uint32_t size);
    void Patch32(uint64_t position, uint32_t v) { PatchAt(position, &v, 4); }
    uint64_t BeginChunk(uint32_t id);                 // FOURCC, size 0 for now
    uint64_t BeginList(uint32_t list, uint32_t type);  // "LIST"/"RIFF", size 0, type
    void EndChunk(uint64_t start);
    void WriteStreamHeader(int s, const AviStreamInfo& info, int width, int height);
    void OpenMovi(uint32_t riffType);
    void FinishRiff();
    void WriteStandardIndex(int s);
    uint64_t ProjectedRiffSize(uint32_t size) const;

    AviFileFactory factory_;
    AviLimits limits_;
    std::unique_ptr<AviFile> file_;
    bool failed_ = false;
    bool created_ = false;
    bool openDml_ = false;
    bool idx1Pending_ = false;
    uint64_t pos_ = 0;
    uint64_t riffPos_ = 0;
    uint64_t moviPos_ = 0;  // the "movi" LIST header
    uint64_t avihFramesPos_ = 0;
    uint64_t dmlhFramesPos_ = 0;
    Stream streams_[2];
    std::vector<IndexRecord> records_;
};
