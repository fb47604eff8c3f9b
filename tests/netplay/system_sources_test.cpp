// Random bytes from the system's sources in their order, and the path rule
// of system libraries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netplay/random_bytes.h"
#include "netplay/system_library.h"

namespace {

// The sources of this build in the order they are tried.
std::vector<uint32_t> SourceOrder() {
#ifdef _WIN32
    // The order must match the one in which FillRandomBytes falls back, because the test below
    // expects the source at each place to answer once those before it fail.
    std::vector<uint32_t> order = {kRandomBcrypt, kRandomRtlGen, kRandomCryptoApi};
#else
    std::vector<uint32_t> order = {kRandomSystem};
#endif
    // RDRAND is the last resort and is expected only where the processor has it, so the list
    // length differs between machines.
    if (HasRdrand()) order.push_back(kRandomRdrand);
    return order;
}

// The mask of failing sources outlives a single test. Clearing it in TearDown, which runs even
// after a failed ASSERT, keeps a later test from drawing with sources still switched off.
class RandomSeam : public testing::Test {
 protected:
    void TearDown() override { SetFailingRandomSources(0); }
};

TEST_F(RandomSeam, EachSourceFailsInTurn) {
    const std::vector<uint32_t> order = SourceOrder();
    uint32_t failing = 0;
    // Each pass switches off the sources already seen. The first runs with mask 0 and expects
    // order[0], the second with only order[0] failing and expects order[1].
    for (uint32_t source : order) {
        SetFailingRandomSources(failing);
        std::vector<uint8_t> buffer(37, 0);
        // 37 bytes are nine 32-bit words and one byte over, so a source that delivers whole words
        // also has to fill a short last piece.
        EXPECT_EQ(FillRandomBytes(buffer.data(), uint32_t(buffer.size())), 0) << source;
        EXPECT_EQ(LastRandomSource(), source) << "with sources " << failing << " failing";
        EXPECT_NE(buffer, std::vector<uint8_t>(37, 0)) << source;
        failing |= source;
    }
    // Every source failing: -1 and a zero buffer.
    SetFailingRandomSources(failing | kRandomRdrand);
    // The 0xAB filling shows that the zeros expected below were written by the failing call.
    std::vector<uint8_t> buffer(13, 0xAB);
    EXPECT_EQ(FillRandomBytes(buffer.data(), 13), -1);
    EXPECT_EQ(LastRandomSource(), uint32_t(kRandomNone));
    EXPECT_EQ(buffer, std::vector<uint8_t>(13, 0));
}

TEST_F(RandomSeam, LengthZeroSucceedsAndTouchesNothing) {
    // With every mask bit set no source can answer, so success here comes from the length alone.
    SetFailingRandomSources(0xFFFFFFFF);
    uint8_t byte = 0x77;
    EXPECT_EQ(FillRandomBytes(&byte, 0), 0);
    EXPECT_EQ(byte, 0x77);
    EXPECT_EQ(FillRandomBytes(nullptr, 0), 0);
}

TEST_F(RandomSeam, TwoBuffersDiffer) {
    uint8_t a[16], b[16];
    ASSERT_EQ(FillRandomBytes(a, 16), 0);
    ASSERT_EQ(FillRandomBytes(b, 16), 0);
    EXPECT_NE(0, std::memcmp(a, b, 16));
}

// Scripted RDRAND draws: each entry is one attempt (-1 = no value).
std::vector<long long> script;
// Index of the next attempt. It keeps counting past the end of the script, where every draw is a
// miss, and has to be reset for each case.
size_t scriptPos;
bool ScriptedDraw(uint32_t* value) {
    // The 64-bit entries hold any 32-bit value and still leave -1 free to mean a miss.
    const long long v = scriptPos < script.size() ? script[scriptPos] : -1;
    scriptPos++;
    if (v < 0) return false;
    *value = uint32_t(v);
    return true;
}

// Each value gets ten attempts, and a draw equal to the value before it counts as a miss. With {5,
// 5, 6} the second 5 is dropped and 6 becomes the second word. The case of ten repeats needs
// eleven fives, since the first is accepted.
TEST(Rdrand, DrawRules) {
    struct Case {
        const char* name;
        std::vector<long long> draws;
        uint32_t length;
        bool ok;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"two values", {0x04030201, 0x08070605}, 8, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"short last piece takes the low bytes", {0x04030201, 0x08070605}, 6, true,
         {1, 2, 3, 4, 5, 6}},
        {"no value nine times, then one", {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0x11}, 1, true,
         {0x11}},
        {"no value ten times", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x11}, 1, false, {}},
        {"a repeat is a failed attempt", {5, 5, 6}, 8, true, {5, 0, 0, 0, 6, 0, 0, 0}},
        {"ten repeats fail", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 8, false, {}},
        {"the first value may be anything", {0}, 4, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        script = c.draws;
        scriptPos = 0;
        std::vector<uint8_t> buffer(c.length, 0xEE);
        EXPECT_EQ(FillFromDraws(buffer.data(), c.length, ScriptedDraw), c.ok) << c.name;
        // After a failure the content of the buffer is left open, so only successful cases compare
        // it.
        if (c.ok) { EXPECT_EQ(buffer, c.bytes) << c.name; }
    }
}

TEST(SystemLibrary, PathFitsIn260Characters) {
    const std::string folder = "C:\\windows\\system32";
    std::string path;
    ASSERT_TRUE(SystemLibraryPath(folder.c_str(), uint32_t(folder.size()), "bcrypt.dll", &path));
    EXPECT_EQ(path, "C:\\windows\\system32\\bcrypt.dll");
    struct Case {
        size_t folderLength;
        // The length the system claims is passed apart from the real one: a folder of 100
        // characters reported as 260 must be refused on the claim alone.
        uint32_t reported;
        size_t nameLength;
        bool ok;
    } cases[] = {
        {0, 0, 5, false},          // the system reported nothing
        {259, 259, 0, false},      // 259 + '\' + terminator = 261
        {258, 258, 0, true},       // exactly 260
        {250, 250, 8, true},       // 250 + 1 + 8 + 1 = 260
        {250, 250, 9, false},      // 261
        {100, 260, 1, false},      // a reported length of 260 or more
        {100, 300, 1, false},
    };
    for (const Case& c : cases) {
        const std::string f(c.folderLength, 'f');
        const std::string name(c.nameLength, 'n');
        std::string out = "untouched";
        EXPECT_EQ(SystemLibraryPath(f.c_str(), c.reported, name.c_str(), &out), c.ok)
            << c.folderLength << " + " << c.nameLength;
        // Both sides count the terminator: 250 + 1 + 8 + 1 = 260 for the longest case with a name.
        if (c.ok) { EXPECT_EQ(out.size() + 1, c.folderLength + 1 + c.nameLength + 1); }
    }
}

}  // namespace
