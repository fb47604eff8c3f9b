/*
 * Checks the 16-byte records that carry a Kaillera game and the blocks sent over them. A block is
 * packed with its raw length in front, cut by the sender into numbered chunks of up to 10 bytes
 * and closed by an end record; the receiver collects the chunks in order and unpacks them at the
 * end. Most tests drive that path through SendBlock, which imitates the library by handing over
 * one record per player and call. The others compare exact bytes, the ready and start data checks,
 * and the chat line format. The limits matter most, since the data comes from another player.
 */
#include "netplay/kaillera_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Repeatable pseudo-random bytes that packing cannot shrink much, so a block of them needs many
// chunks.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The byte is taken from bits 16 to
        // 23 because the lowest bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

// What the library returns for one call: player 1's record first, the
// others' zero records behind it.
std::vector<uint8_t> Returned(const KailleraRecord& first, int players) {
    // For two players this is 32 bytes, with the sender's record at 0 and zeros from 16 on.
    std::vector<uint8_t> out(kKailleraRecordBytes * players, 0);
    std::memcpy(out.data(), first.data(), first.size());
    return out;
}

// Sends a packed block through the receiver the way the library would.
KailleraBlockReceiver::Step SendBlock(KailleraBlockReceiver& rx, const KailleraBlockSender& tx,
                                int players, uint32_t calls) {
    // Stops at the first result other than kMore, so a failure in the middle is returned as it is.
    // The end record has the index ChunkCount(), so a whole block takes ChunkCount() + 1 calls.
    for (uint32_t c = 0; c < calls; c++) {
        std::vector<uint8_t> r = Returned(tx.RecordFor(c), players);
        const auto step = rx.Take(r.data(), static_cast<int>(r.size()));
        if (step != KailleraBlockReceiver::Step::kMore) return step;
    }
    return KailleraBlockReceiver::Step::kMore;
}

// Fixes the byte layout that both sides must share. In a transfer record the low half of byte 0 is
// the kind, byte 1 the chunk length, bytes 2 to 5 the index with its low byte first, and the chunk
// starts at 6. The index 0x01020304 thus appears as 4, 3, 2, 1, and a full chunk of 10 fills the
// record to byte 16.
TEST(KailleraRecordsTest, RecordBytes) {
    const uint8_t chunk[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Row {
        const char* what;
        KailleraRecord record;
        std::vector<uint8_t> head;
    } rows[] = {
        {"frame", MakeKailleraFrameRecord(0x5A, false), {0x91, 0x5A, 0}},
        {"frame with state", MakeKailleraFrameRecord(0xFF, true), {0x91, 0xFF, 1}},
        {"ready matched", MakeKailleraReadyRecord(true, false), {0x92, 1, 0}},
        {"ready wants", MakeKailleraReadyRecord(false, true), {0x92, 0, 1}},
        {"chunk", MakeKailleraTransferRecord(2, chunk, 3, 0x01020304),
         {0xE2, 3, 4, 3, 2, 1, 1, 2, 3}},
        {"full chunk", MakeKailleraTransferRecord(1, chunk, 10, 7),
         {0xE1, 10, 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"end", MakeKailleraTransferRecord(1, nullptr, 0, 12), {0xE1, 0, 12, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> want = row.head;
        // Padding the expectation to 16 also checks that the unused tail of each record is zero.
        want.resize(16, 0);
        EXPECT_EQ(std::vector<uint8_t>(row.record.begin(), row.record.end()), want) << row.what;
    }
}

TEST(KailleraRecordsTest, ReadyEvaluation) {
    const auto yes = MakeKailleraReadyRecord(true, true);
    const auto noMatch = MakeKailleraReadyRecord(false, true);
    const auto noWant = MakeKailleraReadyRecord(true, false);
    // Chosen to equal a ready record in all but its tag: 0x91, 1, 1 against 0x92, 1, 1. The last
    // row therefore shows that the tag is checked.
    const auto frame = MakeKailleraFrameRecord(1, true);
    struct Row {
        const char* what;
        std::vector<KailleraRecord> records;
        bool ownWish, allMatch, allWant;
    } rows[] = {
        {"all agree", {yes, yes}, true, true, true},
        {"own wish off", {yes, yes, yes}, false, true, false},
        {"player 2 wants none", {yes, noWant}, true, true, false},
        {"player 3 has another ROM", {yes, yes, noMatch}, true, false, true},
        {"not a ready record", {yes, frame}, true, false, true},
    };
    // The two results are independent: another ROM clears allMatch and leaves allWant set. Our own
    // wish counts too, so turning it off clears allWant even if all records ask for states.
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes;
        for (const auto& r : row.records) bytes.insert(bytes.end(), r.begin(), r.end());
        const KailleraReady got =
            EvaluateKailleraReady(bytes.data(), static_cast<int>(row.records.size()), row.ownWish);
        EXPECT_EQ(got.allMatch, row.allMatch) << row.what;
        EXPECT_EQ(got.allWant, row.allWant) << row.what;
    }
}

TEST(KailleraRecordsTest, StartData) {
    uint8_t sha[32], other[32];
    for (int i = 0; i < 32; i++) sha[i] = other[i] = static_cast<uint8_t>(i * 7);
    // The difference is in the last byte, so a comparison of just the start of the hash would be
    // caught.
    other[31] ^= 1;
    const uint8_t options[5] = {1, 2, 0, 1, 0};
    const std::vector<uint8_t> battery = Pattern(8192, 3);
    std::vector<uint8_t> data;
    ASSERT_TRUE(BuildKailleraStartData(sha, options, true, battery, data));
    // The head is 32 bytes of hash, 5 of options and 1 flag, 38 in all, and the battery RAM
    // follows it.
    ASSERT_EQ(data.size(), 38u + 8192u);
    EXPECT_EQ(0, std::memcmp(data.data(), sha, 32));
    EXPECT_EQ(0, std::memcmp(&data[kKailleraStartOptionsAt], options, 5));
    EXPECT_EQ(data[kKailleraStartFlagAt], 1);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 38, data.end()), battery);
    EXPECT_TRUE(KailleraStartDataMatches(data, sha));
    EXPECT_FALSE(KailleraStartDataMatches(data, other));

    // No battery: 38 bytes still match; 37 do not.
    ASSERT_TRUE(BuildKailleraStartData(sha, options, false, {}, data));
    EXPECT_EQ(data.size(), 38u);
    EXPECT_EQ(data[kKailleraStartFlagAt], 0);
    EXPECT_TRUE(KailleraStartDataMatches(data, sha));
    data.pop_back();
    EXPECT_FALSE(KailleraStartDataMatches(data, sha));

    // The largest battery fits the limit exactly; one byte more does not.
    EXPECT_TRUE(BuildKailleraStartData(sha, options, false, std::vector<uint8_t>(131072), data));
    // 38 + 131072 = 131110, the size that BlocksArriveWhole sends as start data.
    EXPECT_EQ(data.size(), kKailleraStartDataLimit);
    EXPECT_FALSE(BuildKailleraStartData(sha, options, false, std::vector<uint8_t>(131073), data));
}

// The limit is inclusive: 100 bytes pass at limit 100 and 101 do not. An empty block is refused,
// so a raw length of 0 does not occur in a proper transfer.
TEST(KailleraRecordsTest, PackRefusesEmptyAndOverLimit) {
    std::vector<uint8_t> packed;
    EXPECT_FALSE(PackKailleraBlock({}, 100, packed));
    EXPECT_FALSE(PackKailleraBlock(std::vector<uint8_t>(101), 100, packed));
    EXPECT_TRUE(PackKailleraBlock(std::vector<uint8_t>(100), 100, packed));
    // Four bytes of raw length, low byte first, and at least one byte of packed stream; 100 is
    // therefore stored as 100, 0, 0, 0.
    ASSERT_GE(packed.size(), 5u);
    EXPECT_EQ(packed[0], 100);
    EXPECT_EQ(packed[1], 0);
}

TEST(KailleraRecordsTest, BlocksArriveWhole) {
    struct Row {
        const char* what;
        std::vector<uint8_t> raw;
        uint32_t limit;
        int players;
    } rows[] = {
        {"one byte", {42}, 100, 2},
        {"start data, random battery", Pattern(131110, 9), kKailleraStartDataLimit, 4},
        {"state, repetitive", std::vector<uint8_t>(524288, 0x33), kKailleraStateLimit, 3},
        {"text", std::vector<uint8_t>(1000, 'a'), 1000, 2},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(PackKailleraBlock(row.raw, row.limit, packed)) << row.what;
        // Sender and receiver must name the same kind, because the receiver skips records of
        // another one.
        KailleraBlockSender tx(2, packed);
        KailleraBlockReceiver rx(2, row.limit, row.players);
        EXPECT_EQ(SendBlock(rx, tx, row.players, tx.ChunkCount() + 1), KailleraBlockReceiver::Step::kDone)
            << row.what;
        EXPECT_EQ(rx.Result(), row.raw) << row.what;
    }
}

TEST(KailleraRecordsTest, ExactMultipleOfTenEndsWithChunkCount) {
    // Find a block whose packed size is a multiple of 10.
    std::vector<uint8_t> raw, packed;
    // The packed size cannot be chosen directly, so the raw size grows until it fits. The
    // assertion also bounds the loop, as packing fails beyond 1000 raw bytes.
    for (size_t n = 1;; n++) {
        raw = Pattern(n, 5);
        ASSERT_TRUE(PackKailleraBlock(raw, 1000, packed));
        if (packed.size() % 10 == 0) break;
    }
    KailleraBlockSender tx(1, packed);
    const uint32_t chunks = static_cast<uint32_t>(packed.size() / 10);
    EXPECT_EQ(tx.ChunkCount(), chunks);
    // The last chunk is full here, so its length does not show that it is the last. The receiver
    // learns that from the end record, whose length is 0 and whose index is the number of chunks.
    const KailleraRecord last = tx.RecordFor(chunks - 1);
    EXPECT_EQ(last[1], 10);
    const KailleraRecord end = tx.RecordFor(chunks);
    EXPECT_EQ(end[1], 0);
    // Compares the low byte of the index, which is enough while there are fewer than 256 chunks.
    EXPECT_EQ(end[2], chunks);
    KailleraBlockReceiver rx(1, 1000, 2);
    EXPECT_EQ(SendBlock(rx, tx, 2, chunks + 1), KailleraBlockReceiver::Step::kDone);
    EXPECT_EQ(rx.Result(), raw);
}

// Records that belong to something else are skipped and leave the transfer running. A broken call
// or a transfer record that does not fit the sequence ends it with kFailed.
TEST(KailleraRecordsTest, ReceiverSkipsAndRefuses) {
    using Step = KailleraBlockReceiver::Step;
    std::vector<uint8_t> packed;
    ASSERT_TRUE(PackKailleraBlock(Pattern(40, 1), 100, packed));
    KailleraBlockSender tx(1, packed);
    const auto chunk0 = Returned(tx.RecordFor(0), 2);
    const auto chunk1 = Returned(tx.RecordFor(1), 2);
    const auto end = Returned(tx.RecordFor(tx.ChunkCount()), 2);
    const auto frame = Returned(MakeKailleraFrameRecord(3, false), 2);
    // Has the content and index of chunk 0, so that the kind is the sole reason to skip it. If it
    // were taken, the real chunk 0 after it would count as a repeat and fail.
    const auto otherKind = Returned(MakeKailleraTransferRecord(2, packed.data(), 10, 0), 2);
    auto longChunk = chunk0;
    longChunk[1] = 11;
    // A marker and not a length: the calls here carry at most 32 bytes, so it cannot be mistaken
    // for a real return value.
    constexpr int kAll = 1000;
    struct Call {
        std::vector<uint8_t> bytes;
        int returned;  // kAll: the size of bytes
    };
    struct Row {
        const char* what;
        std::vector<Call> calls;
        Step last;
    } rows[] = {
        {"a zero return is skipped", {{{}, 0}, {chunk0, kAll}, {chunk1, kAll}}, Step::kMore},
        {"a frame record is skipped", {{frame, kAll}, {chunk0, kAll}}, Step::kMore},
        {"another kind is skipped", {{otherKind, kAll}, {chunk0, kAll}}, Step::kMore},
        {"a negative return fails", {{chunk0, kAll}, {{}, -3}}, Step::kFailed},
        {"one player's records for two fail", {{chunk0, 16}}, Step::kFailed},
        {"a chunk over 10 bytes fails", {{longChunk, kAll}}, Step::kFailed},
        {"a chunk out of order fails", {{chunk1, kAll}}, Step::kFailed},
        {"a chunk twice fails", {{chunk0, kAll}, {chunk0, kAll}}, Step::kFailed},
        {"an early end fails", {{chunk0, kAll}, {end, kAll}}, Step::kFailed},
        {"an end with nothing fails", {{Returned(tx.RecordFor(1000), 2), kAll}}, Step::kFailed},
    };
    for (const Row& row : rows) {
        // A new receiver for each row, since its position in the sequence carries over from call
        // to call.
        KailleraBlockReceiver rx(1, 100, 2);
        Step step = Step::kMore;
        for (const Call& c : row.calls) {
            step = rx.Take(c.bytes.data(), c.returned == kAll ? static_cast<int>(c.bytes.size())
                                                           : c.returned);
            if (step != Step::kMore) break;
        }
        EXPECT_EQ(step, row.last) << row.what;
    }
}

// A sender that lies about the packed block: what arrives must be refused.
TEST(KailleraRecordsTest, PackedBlockChecks) {
    using Step = KailleraBlockReceiver::Step;
    // The limit of 64 MiB lets the 10 MiB block be packed; the small limit is applied later, by
    // the receiver.
    auto packedOf = [](const std::vector<uint8_t>& raw) {
        std::vector<uint8_t> p;
        PackKailleraBlock(raw, 1u << 26, p);
        return p;
    };
    std::vector<uint8_t> good = packedOf(Pattern(50, 2));
    // Rewrites the length in front and leaves the stream alone. With 49 or 51 the good stream
    // still unpacks to 50 bytes, so the claim and the content disagree.
    auto withLength = [&](uint32_t n) {
        std::vector<uint8_t> p = good;
        for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(n >> (8 * i));
        return p;
    };
    std::vector<uint8_t> corrupt = good;
    // The middle of the block lies behind the four length bytes, so the damage hits the stream
    // itself.
    corrupt[corrupt.size() / 2] ^= 0x40;
    struct Row {
        const char* what;
        std::vector<uint8_t> packed;
        uint32_t limit;
        Step want;
    } rows[] = {
        {"good", good, 100, Step::kDone},
        {"raw length 50 at limit 50", good, 50, Step::kDone},
        {"raw length over the limit", good, 49, Step::kFailed},
        {"raw length 0", withLength(0), 100, Step::kFailed},
        {"raw length too small", withLength(49), 100, Step::kFailed},
        {"raw length too large", withLength(51), 100, Step::kFailed},
        {"four bytes only", {50, 0, 0, 0}, 100, Step::kFailed},
        {"corrupt stream", corrupt, 100, Step::kFailed},
        // 10 MiB of zeros pack small but claim more than the limit.
        {"bomb", packedOf(std::vector<uint8_t>(10u << 20)), 524288, Step::kFailed},
    };
    for (const Row& row : rows) {
        KailleraBlockSender tx(2, row.packed);
        // The receiver gets the row's limit, which may be lower than the one used for packing: 50
        // bytes pass at limit 50 and fail at 49.
        KailleraBlockReceiver rx(2, row.limit, 2);
        EXPECT_EQ(SendBlock(rx, tx, 2, tx.ChunkCount() + 1), row.want) << row.what;
    }
}

TEST(KailleraRecordsTest, ReceivedBytesBounded) {
    using Step = KailleraBlockReceiver::Step;
    // limit 1000: at most 1000 + 10 + 20 = 1030 packed bytes.
    for (size_t total : {size_t{1030}, size_t{1031}}) {
        // Zeros are no valid block, but their content does not matter here because they are not
        // unpacked.
        std::vector<uint8_t> packed(total, 0);
        KailleraBlockSender tx(1, packed);
        KailleraBlockReceiver rx(1, 1000, 2);
        EXPECT_EQ(rx.PackedLimit(), 1030u);
        // The end record is left out, so kMore means that all bytes were accepted. 1030 bytes make
        // 103 full chunks; with 1031 a 104th chunk brings the one byte that crosses the bound.
        Step step = SendBlock(rx, tx, 2, tx.ChunkCount());
        EXPECT_EQ(step, total <= 1030 ? Step::kMore : Step::kFailed) << total;
    }
}

// The cuts apply to the nickname and the text separately, so the longest line here has 32 + 2 +
// 160 = 194 characters. 0x7F is removed like the control characters below the space.
TEST(KailleraRecordsTest, ChatLine) {
    const std::string longNick(40, 'n'), longText(300, 't');
    struct Row {
        const char* what;
        std::string nick, text, want;
    } rows[] = {
        {"plain", "ann", "hi", "ann: hi"},
        {"control characters removed", "a\tb", "x\ny\x7fz", "ab: xyz"},
        {"nickname cut at 32", longNick, "hi", std::string(32, 'n') + ": hi"},
        {"text cut at 160", "a", longText, "a: " + std::string(160, 't')},
        {"both cut", longNick, longText, std::string(32, 'n') + ": " + std::string(160, 't')},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KailleraChatLine(row.nick.c_str(), row.text.c_str()), row.want) << row.what;
    }
}

}  // namespace
