/*
 * Builds and checks the 16-byte records that carry input, ready answers and block transfers, and
 * formats chat lines. A block is compressed behind its raw length, cut into ten-byte chunks by
 * KailleraBlockSender and put together again by KailleraBlockReceiver, which unpacks it when the
 * end record arrives. Sender and receiver share the chunk index as their only check on order.
 */
#include "netplay/kaillera_records.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "netplay/game_message.h"

namespace {

void PutLe32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32At(const uint8_t* in) {
    return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

}  // namespace

KailleraRecord MakeKailleraFrameRecord(uint8_t input, bool stateFollows) {
    KailleraRecord r{};
    r[0] = kKailleraFrameTag;
    r[1] = input;
    r[2] = stateFollows ? 1 : 0;
    return r;
}

KailleraRecord MakeKailleraReadyRecord(bool romMatched, bool wantsStateTransfer) {
    KailleraRecord r{};
    r[0] = kKailleraReadyTag;
    r[1] = romMatched ? 1 : 0;
    r[2] = wantsStateTransfer ? 1 : 0;
    return r;
}

KailleraRecord MakeKailleraTransferRecord(int kind, const uint8_t* bytes, size_t length,
                                          uint32_t index) {
    KailleraRecord r{};
    // The cut keeps the copy inside the record: 6 header bytes and 10 data bytes fill all 16.
    length = std::min(length, kKailleraChunkBytes);
    r[0] = static_cast<uint8_t>(kKailleraTransferTag + kind);
    r[1] = static_cast<uint8_t>(length);
    PutLe32(&r[2], index);
    if (length > 0 && bytes) std::memcpy(&r[6], bytes, length);
    return r;
}

KailleraReady EvaluateKailleraReady(const uint8_t* records, int players, bool ownWish) {
    KailleraReady ready;
    ready.allMatch = true;
    ready.allWant = ownWish;
    for (int i = 0; i < players; i++) {
        const uint8_t* r = records + i * kKailleraRecordBytes;
        // A record with another tag counts as a mismatch, so one player without a proper ready
        // record stops the start for all.
        if (r[0] != kKailleraReadyTag || r[1] != 1) ready.allMatch = false;
        if (r[2] != 1) ready.allWant = false;
    }
    return ready;
}

bool BuildKailleraStartData(const uint8_t (&sha256)[32], const uint8_t (&options)[5],
                            bool transferState, const std::vector<uint8_t>& battery,
                            std::vector<uint8_t>& data) {
    // Leaves 131110 - 38 = 131072 bytes for the battery image.
    if (battery.size() > kKailleraStartDataLimit - kKailleraStartBatteryAt) return false;
    data.assign(sha256, sha256 + 32);
    data.insert(data.end(), options, options + 5);
    data.push_back(transferState ? 1 : 0);
    data.insert(data.end(), battery.begin(), battery.end());
    return true;
}

bool KailleraStartDataMatches(const std::vector<uint8_t>& data, const uint8_t (&sha256)[32]) {
    // More than 37 bytes means the flag at offset 37 exists, which RunKailleraGame relies on when
    // it reads the block.
    return data.size() > kKailleraStartFlagAt && std::memcmp(data.data(), sha256, 32) == 0;
}

bool PackKailleraBlock(const std::vector<uint8_t>& raw, uint32_t limit,
                       std::vector<uint8_t>& packed) {
    packed.clear();
    if (raw.empty() || raw.size() > limit) return false;
    // Data that does not compress grows a little, so the buffer gets 1% and 16 bytes extra.
    // `compress` then sets `outLength` to the real size and the last resize trims to it.
    uLongf outLength = static_cast<uLongf>(raw.size() + raw.size() / 100 + 16);
    packed.resize(4 + outLength);
    PutLe32(packed.data(), static_cast<uint32_t>(raw.size()));
    if (compress(packed.data() + 4, &outLength, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
        packed.clear();
        return false;
    }
    packed.resize(4 + outLength);
    return true;
}

KailleraRecord KailleraBlockSender::RecordFor(uint32_t counter) const {
    // The 64-bit product cannot wrap for a large counter. With 25 packed bytes, counters 0, 1 and
    // 2 send 10, 10 and 5 bytes; from 3 on, each call gives the end record with index 3.
    const uint64_t from = uint64_t{counter} * kKailleraChunkBytes;
    if (from >= packed_.size()) return MakeKailleraTransferRecord(kind_, nullptr, 0, ChunkCount());
    const size_t length = std::min<size_t>(kKailleraChunkBytes, packed_.size() - from);
    return MakeKailleraTransferRecord(kind_, packed_.data() + from, length, counter);
}

KailleraBlockReceiver::Step KailleraBlockReceiver::Take(const uint8_t* records, int returned) {
    if (returned < 0) return Step::kFailed;
    if (returned == 0) return Step::kMore;
    const uint8_t* r = records;
    // Only the first record, player 1's, carries the block. A call that brings nothing or another
    // tag is passed over without changing what was received.
    if (r[0] != kKailleraTransferTag + kind_) return Step::kMore;
    if (players_ < 1 || players_ > kKailleraMaxPlayers ||
        returned != static_cast<int>(kKailleraRecordBytes) * players_) {
        return Step::kFailed;
    }
    const size_t length = r[1];
    if (length > kKailleraChunkBytes) return Step::kFailed;
    // Rounded up, this is the index due next: after 20 bytes it is 2, for a third chunk or for the
    // end record. A lost or repeated chunk therefore fails the transfer.
    const uint64_t chunksSoFar = (received_.size() + kKailleraChunkBytes - 1) / kKailleraChunkBytes;
    if (GetLe32At(&r[2]) != chunksSoFar) return Step::kFailed;
    if (length == 0) return Finish();
    if (received_.size() + length > PackedLimit()) return Step::kFailed;
    received_.insert(received_.end(), &r[6], &r[6] + length);
    return Step::kMore;
}

KailleraBlockReceiver::Step KailleraBlockReceiver::Finish() {
    // Four length bytes and at least one compressed byte.
    if (received_.size() < 5) return Step::kFailed;
    const uint32_t rawLength = GetLe32At(received_.data());
    // Checked before the allocation, so a received length cannot ask for more than `limit_` bytes.
    if (rawLength == 0 || rawLength > limit_) return Step::kFailed;
    std::vector<uint8_t> raw(rawLength);
    uLongf outLength = rawLength;
    // `uncompress` fails when the data needs more room than announced; the comparison after it
    // catches data that yields less.
    if (uncompress(raw.data(), &outLength, received_.data() + 4,
                   static_cast<uLong>(received_.size() - 4)) != Z_OK ||
        outLength != rawLength) {
        return Step::kFailed;
    }
    result_ = std::move(raw);
    received_.clear();
    return Step::kDone;
}

std::string KailleraChatLine(const char* nickname, const char* text) {
    constexpr size_t kNickBytes = 32, kTextBytes = 160, kLineBytes = 200;
    // `strnlen` reads no further than the limit, even when no zero byte comes earlier. At most 32
    // + 2 + 160 = 194 bytes reach the final cut at 200.
    const std::string nick = SanitizeText(reinterpret_cast<const uint8_t*>(nickname),
                                          strnlen(nickname, kNickBytes), kNickBytes);
    const std::string body = SanitizeText(reinterpret_cast<const uint8_t*>(text),
                                          strnlen(text, kTextBytes), kTextBytes);
    return SanitizeText(nick + ": " + body, kLineBytes);
}
