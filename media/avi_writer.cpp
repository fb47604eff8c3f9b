/*
 * Builds the file front to back, leaving sizes and counts at zero and patching them in once they
 * are known. Open writes the headers and leaves the RIFF and its "movi" list open. WriteChunk then
 * appends data and notes each chunk in records_, from which FinishRiff makes the indexes, and
 * Close patches the totals. Positions all derive from pos_, the end of the data written so far.
 * The first failed write sets failed_, which stops further output until a new Open.
 */
#include "media/avi_writer.h"

#include <cstring>

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
constexpr uint32_t kAviifKeyFrame = 0x10;
constexpr uint32_t kStandardIndexBlock = 256;  // entries written at a time
// Top bit of the size in a standard index entry. It marks chunks that are not key frames, the
// reverse of the idx1 flag.
constexpr uint32_t kNotKeyFrame = 0x80000000;

void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

AviWriter::AviWriter() = default;

AviWriter::~AviWriter() { Close(); }

// ---------------------------------------------------------------- output

void AviWriter::Put(const void* data, uint32_t size) {
    if (failed_ || size == 0) return;
    if (!file_->Write(data, size)) {
        failed_ = true;
        return;
    }
    pos_ += size;
}

void AviWriter::Put32(uint32_t v) {
    uint8_t b[4];
    Store32(b, v);
    Put(b, 4);
}

void AviWriter::Put16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Put(b, 2);
}

void AviWriter::PutZeros(uint32_t size) {
    static const uint8_t zeros[4096] = {};
    while (size > 0 && !failed_) {
        const uint32_t n = size < sizeof(zeros) ? size : static_cast<uint32_t>(sizeof(zeros));
        Put(zeros, n);
        size -= n;
    }
}

// Writes over bytes already written, then returns to the end.
void AviWriter::PatchAt(uint64_t position, const void* data, uint32_t size) {
    if (failed_) return;
    // pos_ stays unchanged because a patch adds no bytes. Without the last seek the next Put would
    // overwrite whatever follows the patched field.
    if (!file_->Seek(position) || !file_->Write(data, size) || !file_->Seek(pos_)) failed_ = true;
}

// The returned header position is what EndChunk needs to find the size field, 4 bytes in. Chunks
// nest, so an inner one must end before the one around it.
uint64_t AviWriter::BeginChunk(uint32_t id) {
    const uint64_t start = pos_;
    Put32(id);
    Put32(0);
    return start;
}

uint64_t AviWriter::BeginList(uint32_t list, uint32_t type) {
    const uint64_t start = BeginChunk(list);
    Put32(type);
    return start;
}

void AviWriter::EndChunk(uint64_t start) {
    // The id and size fields don't count: a chunk begun at 100 with pos_ at 113 has size 5. Its
    // pad byte then moves pos_ to 114, and counts only in the size of the enclosing list.
    const uint64_t size = pos_ - start - 8;
    if (size > 0xFFFFFFFFull) {
        failed_ = true;
        return;
    }
    Patch32(start + 4, static_cast<uint32_t>(size));
    if (size & 1) {
        const uint8_t pad = 0;
        Put(&pad, 1);
    }
}

// ---------------------------------------------------------------- headers

bool AviWriter::Open(const char* path, bool openDml, bool replace, int width, int height,
                     const AviStreamInfo& video, const AviStreamInfo& audio) {
    if (file_) return false;
    created_ = false;
    // Narrowing comes before the check, so a width of 65536 becomes 0 and is refused too.
    const uint16_t w = static_cast<uint16_t>(width);
    const uint16_t h = static_cast<uint16_t>(height);
    if (w == 0 || h == 0) return false;
    // Checked before the file is created, so that bad stream data cannot replace an existing file.
    // The rate is also a divisor below.
    for (const AviStreamInfo* info : {&video, &audio})
        if (info->scale == 0 || info->rate == 0 || info->format.empty()) return false;
    file_ = factory_ ? factory_(path, replace) : CreateAviFile(path, replace);
    if (!file_) return false;
    created_ = true;

    openDml_ = openDml;
    failed_ = false;
    pos_ = 0;
    idx1Pending_ = true;
    records_.clear();
    streams_[0] = Stream();
    streams_[1] = Stream();
    streams_[0].chunkId = video.handler == FourCC("DIB ") ? FourCC("00db") : FourCC("00dc");
    streams_[1].chunkId = FourCC("01wb");
    streams_[0].sampleSize = video.sampleSize;
    streams_[1].sampleSize = audio.sampleSize;

    riffPos_ = BeginList(FourCC("RIFF"), FourCC("AVI "));
    const uint64_t hdrl = BeginList(FourCC("LIST"), FourCC("hdrl"));
    const uint64_t avih = BeginChunk(FourCC("avih"));
    // Microseconds per frame: scale 1 and rate 25 give 40000. The product is taken in 64 bits
    // because a large scale would overflow 32.
    Put32(static_cast<uint32_t>(static_cast<uint64_t>(video.scale) * 1000000u / video.rate));
    Put32(0);  // max bytes per second
    Put32(0);  // padding granularity
    Put32(kAvifHasIndex | kAvifIsInterleaved);
    avihFramesPos_ = pos_;
    Put32(0);  // total frames: the first RIFF's, at the end
    Put32(0);  // initial frames
    Put32(2);  // streams
    Put32(video.suggestedBufferSize);
    Put32(w);
    Put32(h);
    PutZeros(16);
    EndChunk(avih);
    WriteStreamHeader(0, video, w, h);
    WriteStreamHeader(1, audio, 0, 0);
    if (openDml_) {
        const uint64_t odml = BeginList(FourCC("LIST"), FourCC("odml"));
        const uint64_t dmlh = BeginChunk(FourCC("dmlh"));
        dmlhFramesPos_ = pos_;
        // Only the first 4 bytes are filled later, with the frame count over all RIFFs; the rest
        // stays zero.
        PutZeros(248);
        EndChunk(dmlh);
        EndChunk(odml);
    }
    EndChunk(hdrl);
    moviPos_ = BeginList(FourCC("LIST"), FourCC("movi"));
    // The Put calls report nothing themselves, so this one check covers every header write above.
    if (failed_) {
        file_->Close();
        file_.reset();
        return false;
    }
    return true;
}

void AviWriter::WriteStreamHeader(int s, const AviStreamInfo& info, int width, int height) {
    // Besides writing the header, this keeps the positions of the fields that are patched later in
    // the stream's record.
    Stream& st = streams_[s];
    const uint64_t strl = BeginList(FourCC("LIST"), FourCC("strl"));
    const uint64_t strh = BeginChunk(FourCC("strh"));
    Put32(s == 0 ? FourCC("vids") : FourCC("auds"));
    Put32(info.handler);
    Put32(0);  // flags
    Put16(0);  // priority
    Put16(0);  // language
    Put32(0);  // initial frames
    Put32(info.scale);
    Put32(info.rate);
    Put32(info.start);
    st.lengthPos = pos_;
    Put32(0);  // length, at the end
    Put32(info.suggestedBufferSize);
    Put32(0xFFFFFFFFu);  // quality: the codec's default
    Put32(info.sampleSize);
    Put16(0);
    Put16(0);
    Put16(static_cast<uint16_t>(width));
    Put16(static_cast<uint16_t>(height));
    EndChunk(strh);
    const uint64_t strf = BeginChunk(FourCC("strf"));
    Put(info.format.data(), static_cast<uint32_t>(info.format.size()));
    EndChunk(strf);
    if (openDml_) {
        // The super index: room for every standard index the stream can
        // have, reserved now so that nothing has to move later.
        const uint64_t indx = BeginChunk(FourCC("indx"));
        Put16(4);  // longs per entry
        const uint8_t subTypeAndType[2] = {0, 0};  // AVI_INDEX_OF_INDEXES
        Put(subTypeAndType, 2);
        st.entriesPos = pos_;
        Put32(0);
        Put32(st.chunkId);
        PutZeros(12);
        st.tablePos = pos_;
        // 4096 entries of 16 bytes take 64 KiB per stream. WriteStandardIndex fills them one by
        // one.
        PutZeros(kSuperIndexEntries * 16);
        EndChunk(indx);
    }
    EndChunk(strl);
}

// ---------------------------------------------------------------- chunks

uint64_t AviWriter::ProjectedRiffSize(uint32_t size) const {
    // Index bytes per chunk: 24 in the first RIFF of an OpenDML file (16 for idx1, 8 for the
    // standard index), 8 in its later RIFFs, 16 in a plain file.
    const uint64_t perRecord = (idx1Pending_ ? 16 : 0) + (openDml_ ? 8 : 0);
    // The size this RIFF would have if the chunk were added and the RIFF then finished. The 80
    // covers the fixed parts: 8 for the chunk's header, 8 for that of idx1 and 32 for each of two
    // standard indexes.
    return (pos_ - riffPos_) + size + (size & 1) + 80 + (records_.size() + 1) * perRecord;
}

bool AviWriter::WriteChunk(int stream, const void* data, int32_t size, bool keyFrame) {
    if (!file_ || failed_ || size < 0 || (stream != 0 && stream != 1)) return false;
    Stream& st = streams_[stream];
    const uint32_t n = static_cast<uint32_t>(size);
    uint32_t samples = 1;
    if (st.sampleSize != 0) {
        // With 4 bytes per sample, 400 bytes are 100 samples and 402 are refused.
        if (n % st.sampleSize != 0) return false;
        samples = n / st.sampleSize;
    }
    // The header holds the stream length in 32 bits, so a chunk that would pass that is refused.
    if (st.totalSamples + samples > 0xFFFFFFFFull) return false;
    // An empty RIFF is never left for a new one: a chunk too big for it would not fit the next
    // either, and the limit check below refuses it.
    const bool newRiff = openDml_ && !records_.empty() && ProjectedRiffSize(n) > limits_.openDmlRiff;
    // A stream has room for 4,096 standard indexes: its first chunk in a RIFF
    // (this one, or the next when this chunk starts it) takes one, and is
    // refused when none is left, before anything is finished, so that the
    // file stays whole whichever stream opened the RIFF.
    if (openDml_ && (newRiff || st.riffChunks == 0) &&
        st.superEntries + (newRiff && st.riffChunks > 0 ? 1 : 0) >= kSuperIndexEntries)
        return false;
    if (newRiff) {
        FinishRiff();
        if (failed_) return false;
        riffPos_ = BeginList(FourCC("RIFF"), FourCC("AVIX"));
        moviPos_ = BeginList(FourCC("LIST"), FourCC("movi"));
    }
    // Measured afresh, since a new RIFF has changed the start position, the records and the index
    // cost. For a plain file this is the only limit check.
    if (ProjectedRiffSize(n) > (openDml_ ? limits_.openDmlRiff : limits_.plainRiff)) return false;
    const uint64_t chunkPos = pos_;
    Put32(st.chunkId);
    Put32(n);
    Put(data, n);
    if (n & 1) {
        const uint8_t pad = 0;
        Put(&pad, 1);
    }
    if (failed_) return false;
    // Recorded only once the whole chunk is written. Offsets count from the "movi" FOURCC, so the
    // first chunk of a RIFF has offset 4.
    records_.push_back({st.chunkId, keyFrame ? kAviifKeyFrame : 0, static_cast<uint32_t>(chunkPos - (moviPos_ + 8)), n,
                        static_cast<uint8_t>(stream)});
    st.totalSamples += samples;
    st.riffSamples += samples;
    ++st.riffChunks;
    return true;
}

bool AviWriter::NeedsNewPart() const {
    if (!file_ || openDml_) return false;
    // Allows for the index of one more chunk. The default part limit lies about 48 MiB below the
    // plain RIFF limit, which leaves room for chunks written after this turns true.
    const uint64_t index = idx1Pending_ ? 16 * (records_.size() + 1) : 0;
    return (pos_ - riffPos_) + index + 80 >= limits_.plainPart;
}

// ---------------------------------------------------------------- RIFF ends

void AviWriter::WriteStandardIndex(int s) {
    Stream& st = streams_[s];
    if (st.superEntries >= kSuperIndexEntries) {
        failed_ = true;
        return;
    }
    const uint64_t moviFourcc = moviPos_ + 8;
    const uint64_t start = BeginChunk(s == 0 ? FourCC("ix00") : FourCC("ix01"));
    Put16(2);  // longs per entry
    const uint8_t subTypeAndType[2] = {0, 1};  // AVI_INDEX_OF_CHUNKS
    Put(subTypeAndType, 2);
    Put32(st.riffChunks);
    Put32(st.chunkId);
    // The 64-bit base lets the entries keep 32-bit offsets even when the RIFF starts beyond 4 GiB.
    Put32(static_cast<uint32_t>(moviFourcc));
    Put32(static_cast<uint32_t>(moviFourcc >> 32));
    Put32(0);
    uint8_t block[kStandardIndexBlock * 8];
    uint32_t used = 0;
    for (const IndexRecord& r : records_) {
        if (r.stream != s) continue;
        // These entries point at the data, not the chunk header: offset 4 in the record becomes 12
        // here.
        Store32(block + used * 8, r.offset + 8);
        Store32(block + used * 8 + 4, r.size | ((r.flags & kAviifKeyFrame) ? 0 : kNotKeyFrame));
        if (++used == kStandardIndexBlock) {
            Put(block, used * 8);
            used = 0;
        }
    }
    // Writes the remainder; when the count is a multiple of 256 the size is 0 and Put does
    // nothing.
    Put(block, used * 8);
    EndChunk(start);
    uint8_t entry[16];
    Store32(entry, static_cast<uint32_t>(start));
    Store32(entry + 4, static_cast<uint32_t>(start >> 32));
    // Taken after EndChunk, so it covers the index chunk with its 8-byte header.
    Store32(entry + 8, static_cast<uint32_t>(pos_ - start));
    Store32(entry + 12, st.riffSamples);
    PatchAt(st.tablePos + 16u * static_cast<uint32_t>(st.superEntries), entry, sizeof(entry));
    ++st.superEntries;
}

// The order is fixed by the layout: standard indexes lie inside the "movi" list and must precede
// its end, while idx1 follows it within the RIFF. Records and per-RIFF counters are cleared last
// because the indexes are built from them.
void AviWriter::FinishRiff() {
    if (openDml_)
        for (int s = 0; s < 2; ++s)
            if (streams_[s].riffChunks > 0) WriteStandardIndex(s);
    EndChunk(moviPos_);
    if (idx1Pending_) {
        Patch32(avihFramesPos_, streams_[0].riffChunks);
        const uint64_t idx1 = BeginChunk(FourCC("idx1"));
        for (const IndexRecord& r : records_) {
            uint8_t b[16];
            Store32(b, r.chunkId);
            Store32(b + 4, r.flags);
            Store32(b + 8, r.offset);
            Store32(b + 12, r.size);
            Put(b, sizeof(b));
        }
        EndChunk(idx1);
        idx1Pending_ = false;
    }
    EndChunk(riffPos_);
    records_.clear();
    for (Stream& st : streams_) {
        st.riffSamples = 0;
        st.riffChunks = 0;
    }
}

bool AviWriter::Close() {
    if (!file_) return true;
    // After a failure the file is closed as it stands, without indexes or patched totals.
    if (!failed_) {
        FinishRiff();
        if (openDml_) Patch32(dmlhFramesPos_, static_cast<uint32_t>(streams_[0].totalSamples));
        for (const Stream& st : streams_) Patch32(st.lengthPos, static_cast<uint32_t>(st.totalSamples));
        // Has to follow FinishRiff, which may have added the last super index entry.
        if (openDml_)
            for (const Stream& st : streams_) Patch32(st.entriesPos, static_cast<uint32_t>(st.superEntries));
    }
    const bool closed = file_->Close();
    file_.reset();
    records_.clear();
    // failed_ is left set, so Failed() still answers after the close; the next Open that creates a
    // file clears it.
    return !failed_ && closed;
}
