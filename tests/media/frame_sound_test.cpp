// The queue that carries the frames' sound to the stream.
#include "media/frame_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The buffer is filled with 0xEE, a value no expected row contains, so a byte that Pop leaves
// unwritten shows as a mismatch.
std::vector<uint8_t> PopBytes(FrameSoundQueue& q, uint32_t n) {
    std::vector<uint8_t> out(n, 0xEE);
    q.Pop(out.data(), n);
    return out;
}

}  // namespace

// What the stream takes after a series of frames: the oldest bytes first; a
// dry queue repeats the last sample played (silence before any); a full one
// drops its oldest bytes.
TEST(FrameSoundQueueTest, StreamTakesTheFramesInOrder) {
    struct Step {
        // Pushed even when empty: a {} step calls Push with zero bytes, and the later pop shows
        // that the queue and its last sample are unchanged by it.
        std::vector<uint8_t> push;  // a frame's samples
        uint32_t pop;               // then the stream asks for this many (0: none)
        std::vector<uint8_t> want;
    };
    // The bit depth sets the unit that a dry queue repeats, two bytes or one, and the byte used
    // for silence, 0 or 0x80.
    struct Case {
        const char* name;
        int bits;
        uint32_t capacity;
        std::vector<Step> steps;
    };
    // In the last row, popping 2 of 10 bytes leaves 8, while two blocks of 2 are only 4. So 3 to 6
    // are gone by the next pop, which gets 7 to 10 and then 9, 10 again. The row before leaves
    // exactly 4 and loses nothing.
    const Case cases[] = {
        {"16-bit, exactly what was made", 16, 64,
         {{Bytes({1, 2, 3, 4}), 0, {}}, {Bytes({5, 6}), 6, Bytes({1, 2, 3, 4, 5, 6})}}},
        {"16-bit, dry before any frame: silence", 16, 64, {{{}, 4, Bytes({0, 0, 0, 0})}}},
        {"8-bit, dry before any frame: silence", 8, 64, {{{}, 3, Bytes({0x80, 0x80, 0x80})}}},
        {"16-bit, dry: the last sample again", 16, 64,
         {{Bytes({1, 2, 3, 4}), 8, Bytes({1, 2, 3, 4, 3, 4, 3, 4})}, {{}, 2, Bytes({3, 4})}}},
        {"8-bit, dry: the last sample again", 8, 64,
         {{Bytes({9, 8, 7}), 5, Bytes({9, 8, 7, 7, 7})}}},
        {"full: the oldest bytes give way", 16, 6,
         {{Bytes({1, 2, 3, 4}), 0, {}}, {Bytes({5, 6, 7, 8}), 6, Bytes({3, 4, 5, 6, 7, 8})}}},
        {"one frame larger than the queue keeps its newest part", 16, 4,
         {{Bytes({1, 2, 3, 4, 5, 6}), 6, Bytes({3, 4, 5, 6, 5, 6})}}},
        {"a half sample is never queued", 16, 64,
         {{Bytes({1, 2, 3}), 4, Bytes({1, 2, 1, 2})}}},
        {"the rest waits for the next block", 16, 64,
         {{Bytes({1, 2, 3, 4, 5, 6}), 2, Bytes({1, 2})}, {{}, 4, Bytes({3, 4, 5, 6})}}},
        {"more than two blocks behind: the oldest give way", 16, 64,
         {{Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 2, Bytes({1, 2})},
          {{}, 6, Bytes({7, 8, 9, 10, 9, 10})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSoundQueue q;
        q.Start(c.bits, c.capacity);
        EXPECT_TRUE(q.Active());
        for (const Step& s : c.steps) {
            q.Push(s.push.data(), static_cast<uint32_t>(s.push.size()));
            // A zero pop is skipped so that frames can pile up first. That is how 8 bytes meet the
            // 6-byte queue and push out 1 and 2.
            if (s.pop) EXPECT_EQ(PopBytes(q, s.pop), s.want);
        }
    }
}

TEST(FrameSoundQueueTest, StopEmptiesAndStartsAfresh) {
    FrameSoundQueue q;
    EXPECT_FALSE(q.Active());
    const std::vector<uint8_t> frame = Bytes({1, 2, 3, 4});
    q.Push(frame.data(), 4);
    EXPECT_EQ(q.Queued(), 0u) << "nothing is queued before a start";
    q.Start(16, 64);
    q.Push(frame.data(), 4);
    EXPECT_EQ(q.Queued(), 4u);
    q.Stop();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.Queued(), 0u);
    q.Start(16, 64);
    // Nothing was pushed since the restart, so 16-bit silence is due; a sample kept across Stop
    // would give 3, 4 here.
    EXPECT_EQ(PopBytes(q, 2), Bytes({0, 0})) << "the last sample of before is forgotten";
}
