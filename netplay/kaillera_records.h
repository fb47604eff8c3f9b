// What a Kaillera game puts into the client library's per-frame value
// records: 16 bytes per player and call (frame, ready and transfer records),
// the start data that player 1 sends before a game, and the packed form in
// which larger blocks (start data, save states) travel ten bytes per call.
// Everything here is a pure function of its bytes, so every reader is tested
// and fuzzed without the library.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kKailleraRecordBytes = 16;
constexpr int kKailleraMaxPlayers = 4;
constexpr uint8_t kKailleraFrameTag = 0x91;
constexpr uint8_t kKailleraReadyTag = 0x92;
constexpr uint8_t kKailleraTransferTag = 0xE0;  // + kind
constexpr int kKailleraStartDataKind = 1;
constexpr int kKailleraStateKind = 2;
constexpr size_t kKailleraChunkBytes = 10;
constexpr uint32_t kKailleraStartDataLimit = 131110;
constexpr uint32_t kKailleraStateLimit = 524288;

// Start data: ROM SHA-256, five option bytes, the transfer-state flag, then
// player 1's battery RAM.
constexpr size_t kKailleraStartOptionsAt = 32;
constexpr size_t kKailleraStartFlagAt = 37;
constexpr size_t kKailleraStartBatteryAt = 38;

using KailleraRecord = std::array<uint8_t, kKailleraRecordBytes>;

KailleraRecord MakeKailleraFrameRecord(uint8_t input, bool stateFollows);
KailleraRecord MakeKailleraReadyRecord(bool romMatched, bool wantsStateTransfer);
// A chunk of at most 10 bytes with its index; `length` 0 makes the end record,
// whose index field is the number of chunks.
KailleraRecord MakeKailleraTransferRecord(int kind, const uint8_t* bytes, size_t length,
                                          uint32_t index);

struct KailleraReady {
    bool allMatch = false;
    bool allWant = false;
};
// The records of all players after a ready exchange; `ownWish` is and-ed in.
KailleraReady EvaluateKailleraReady(const uint8_t* records, int players, bool ownWish);

// Start data as player 1 builds it. False when the battery image does not fit.
bool BuildKailleraStartData(const uint8_t (&sha256)[32], const uint8_t (&options)[5],
                            bool transferState, const std::vector<uint8_t>& battery,
                            std::vector<uint8_t>& data);
// Whether received start data names this player's ROM.
bool KailleraStartDataMatches(const std::vector<uint8_t>& data, const uint8_t (&sha256)[32]);

// The packed transfer form: 32-bit little-endian raw length, then the zlib
// `compress` output. False for empty data, data over the limit or a
// compression error.
bool PackKailleraBlock(const std::vector<uint8_t>& raw, uint32_t limit,
                       std::vector<uint8_t>& packed);

// Player 1's side of a block transfer: the record to send on call `counter`.
class KailleraBlockSender {
 public:
    KailleraBlockSender(int kind, std::vector<uint8_t> packed)
        : kind_(kind), packed_(std::move(packed)) {}
    KailleraRecord RecordFor(uint32_t counter) const;
    uint32_t ChunkCount() const {
        return static_cast<uint32_t>((packed_.size() + kKailleraChunkBytes - 1) / kKailleraChunkBytes);
    }

 private:
    int kind_;
    std::vector<uint8_t> packed_;
};

// Every player's side of a block transfer: takes what one call of the
// library returned and reassembles the packed block, with every length and
// index checked before use.
class KailleraBlockReceiver {
 public:
    enum class Step { kMore, kDone, kFailed };

    KailleraBlockReceiver(int kind, uint32_t limit, int players)
        : kind_(kind), limit_(limit), players_(players) {}

    // `returned` is the library's return value; `records` holds that many
    // bytes when it is positive.
    Step Take(const uint8_t* records, int returned);

    // The unpacked block once `Take` said kDone.
    std::vector<uint8_t>& Result() { return result_; }
    // The received packed bytes may not grow past this.
    uint64_t PackedLimit() const { return uint64_t{limit_} + limit_ / 100 + 20; }

 private:
    Step Finish();

    int kind_;
    uint32_t limit_;
    int players_;
    std::vector<uint8_t> received_;
    std::vector<uint8_t> result_;
};

// A received chat line as the frame-chat queue takes it: nickname (its first
// 32 bytes), ": ", text (its first 160 bytes), control characters removed,
// then cut to 200 bytes.
std::string KailleraChatLine(const char* nickname, const char* text);
