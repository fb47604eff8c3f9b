#include "netplay/state_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "core/memory_map.h"
#include "core/rom.h"
#include "core/state_file.h"
#include "tests/core/game_fixture.h"
#include "tests/core/stub_game.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The games a state is taken of: the test game on boards 0 (no board
// block), 1 with battery RAM and 4 (both keep a board block), and a CHR-RAM
// cartridge.
enum class Game { kBoard0, kBoard1Battery, kBoard4, kChrRam };

struct Block {
    std::string tag;
    uint16_t reserved, version;
    Bytes data;
};

// A state image taken apart into its header and blocks, and put together.
struct Parsed {
    Bytes header;
    std::vector<Block> blocks;

    explicit Parsed(const Bytes& image) : header(image.begin(), image.begin() + kStateHeaderBytes) {
        size_t at = kStateHeaderBytes;
        while (at + 16 <= image.size()) {
            Block b{std::string(reinterpret_cast<const char*>(&image[at]), 8), GetLe16(&image[at + 8]),
                    GetLe16(&image[at + 10]), {}};
            const uint32_t size = GetLe32(&image[at + 12]);
            b.data.assign(image.begin() + at + 16, image.begin() + at + 16 + size);
            blocks.push_back(b);
            at += 16 + size;
        }
    }
    Block& Find(const char* tag) {
        for (Block& b : blocks)
            if (b.tag == tag) return b;
        throw "no such block";
    }
    void Remove(const char* tag) {
        for (size_t i = 0; i < blocks.size(); i++)
            if (blocks[i].tag == tag) blocks.erase(blocks.begin() + i);
    }
    Bytes Join() const {
        Bytes out = header;
        for (const Block& b : blocks) {
            uint8_t head[16];
            std::memcpy(head, b.tag.data(), 8);
            PutLe16(head + 8, b.reserved);
            PutLe16(head + 10, b.version);
            PutLe32(head + 12, uint32_t(b.data.size()));
            out.insert(out.end(), head, head + 16);
            out.insert(out.end(), b.data.begin(), b.data.end());
        }
        return out;
    }
};

// Points the system's temporary folder somewhere else while it lives.
class TempFolderSetting {
public:
    explicit TempFolderSetting(const std::string& folder) {
#ifdef _WIN32
        Set("TMP", folder, &oldTmp_, &hadTmp_);
        Set("TEMP", folder, &oldTemp_, &hadTemp_);
#else
        Set("TMPDIR", folder, &oldTmp_, &hadTmp_);
#endif
    }
    ~TempFolderSetting() {
#ifdef _WIN32
        Restore("TMP", oldTmp_, hadTmp_);
        Restore("TEMP", oldTemp_, hadTemp_);
#else
        Restore("TMPDIR", oldTmp_, hadTmp_);
#endif
    }

private:
    // The C runtime's environment calls also set the process environment
    // that the system's temporary-folder lookup reads.
    static void Set(const char* name, const std::string& value, std::string* old, bool* had) {
        const char* current = std::getenv(name);
        *had = current != nullptr;
        if (current) *old = current;
#ifdef _WIN32
        _putenv_s(name, value.c_str());
#else
        setenv(name, value.c_str(), 1);
#endif
    }
    static void Restore(const char* name, const std::string& old, bool had) {
#ifdef _WIN32
        _putenv_s(name, had ? old.c_str() : "");
#else
        if (had) setenv(name, old.c_str(), 1);
        else unsetenv(name);
#endif
    }
    std::string oldTmp_, oldTemp_;
    bool hadTmp_ = false, hadTemp_ = false;
};

size_t FilesIn(const fs::path& folder) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

class StateImageTest : public GameTest {
protected:
    NES& BuildGame(Game game) {
        switch (game) {
        case Game::kBoard0: return Build(0);
        case Game::kBoard4: return Build(4);
        case Game::kBoard1Battery: {
            Bytes image = MakeTestGame(1);
            image[6] |= 0x02;
            return BuildImage("qx_state_image_battery.nes", image);
        }
        case Game::kChrRam: break;
        }
        return BuildImage("qx_state_image_chr_ram.nes", LoopingInes(2, 0, 0x01));
    }
    // A state of the game after a few frames, as the core writes it.
    Bytes StateOf(Game game) {
        BuildGame(game);
        Run(0, 12);
        Bytes image;
        nes->WriteStateImage(image);
        return image;
    }
};

}  // namespace

// A real state validates, is what capture gives, and restores the machine
// to where it was, for games with and without battery RAM and a board block.
TEST_F(StateImageTest, RealStatesValidateCaptureAndRestore) {
    struct Case {
        Game game;
        bool battery, boardBlock;
    };
    const Case cases[] = {{Game::kBoard0, false, false},
                          {Game::kBoard1Battery, true, true},
                          {Game::kBoard4, false, true},
                          {Game::kChrRam, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.game));
        const Bytes written = StateOf(c.game);
        Parsed parsed(written);
        EXPECT_EQ(parsed.Find("RAM DATA").data.size(), 2336u + (c.battery ? size_t(nes->saveRamSize) : 0));
        bool hasBoard = false;
        for (const Block& b : parsed.blocks) hasBoard |= b.tag == "MMC DATA";
        EXPECT_EQ(hasBoard, c.boardBlock);
        EXPECT_TRUE(ValidateStateImage(*nes, written));

        Bytes captured;
        ASSERT_TRUE(CaptureStateImage(*nes, captured));
        EXPECT_EQ(captured, written);
        const Snapshot at(*nes);
        Run(12, 9);
        ASSERT_TRUE(RestoreTransferredState(*nes, captured));
        const Snapshot after(*nes);
        EXPECT_TRUE(after.memory == at.memory);
        EXPECT_TRUE(after.cpuPages == at.cpuPages);
        EXPECT_TRUE(after.ppuPages == at.ppuPages);
        // The looping CHR-RAM cartridge leaves a sound field that a load does
        // not give back (the core's own state round trip, not this one's).
        if (c.game != Game::kChrRam) {
            EXPECT_TRUE(after.image == at.image);
        }
    }
}

// Every refusal: each row changes a real state in one way.
TEST_F(StateImageTest, RefusedImages) {
    struct Case {
        const char* what;
        Game game;
        std::function<Bytes(Bytes, NES&)> change;
        bool valid;
    };
    auto edit = [](std::function<void(Parsed&)> f) {
        return [f](Bytes image, NES&) {
            Parsed p(image);
            f(p);
            return p.Join();
        };
    };
    auto header = [](size_t at, uint32_t value, int bytes) {
        return [=](Bytes image, NES&) {
            if (bytes == 2) PutLe16(&image[at], uint16_t(value));
            else PutLe32(&image[at], value);
            return image;
        };
    };
    const Case cases[] = {
        {"unchanged", Game::kBoard4, [](Bytes b, NES&) { return b; }, true},
        {"one byte short", Game::kBoard4, [](Bytes b, NES&) { b.pop_back(); return b; }, false},
        {"one byte more", Game::kBoard0, [](Bytes b, NES&) { b.push_back(0); return b; }, false},
        {"version 0x0210", Game::kBoard0, header(14, 0x0210, 2), true},
        {"version 0x0100", Game::kBoard0, header(14, 0x0100, 2), false},
        {"version 0x0201", Game::kBoard0, header(14, 0x0201, 2), false},
        {"another game's CRC", Game::kBoard0,
         [](Bytes b, NES& n) { PutLe32(&b[16], n.rom->gameCrc ^ 1); return b; }, false},
        {"magic", Game::kBoard0, [](Bytes b, NES&) { b[11] = 'X'; return b; }, false},
        {"header alone", Game::kBoard0, [](Bytes b, NES&) { b.resize(kStateHeaderBytes); return b; }, false},
        {"shorter than a header", Game::kBoard0, [](Bytes b, NES&) { b.resize(31); return b; }, false},
        {"524,289 bytes", Game::kBoard0,
         [](Bytes b, NES&) { b.resize(kMaxStateImageBytes + 1); return b; }, false},
        {"duplicate block", Game::kBoard0,
         edit([](Parsed& p) { p.blocks.push_back(p.Find("CTR DATA")); }), false},
        {"unknown tag (the disk block)", Game::kBoard0,
         edit([](Parsed& p) { p.blocks.push_back(Block{"DISKDATA", 0, 0x0210, Bytes(4)}); }), false},
        {"tag differs in its last byte", Game::kBoard0,
         edit([](Parsed& p) { p.Find("SND DATA").tag = "SND DATa"; }), false},
        {"block version", Game::kBoard0, edit([](Parsed& p) { p.Find("REG DATA").version = 0x0200; }),
         false},
        {"optional block version", Game::kBoard4,
         edit([](Parsed& p) { p.Find("MMC DATA").version = 0x0200; }), false},
        {"optional blocks missing", Game::kBoard4, edit([](Parsed& p) { p.Remove("MMC DATA"); }), true},
        {"expansion block", Game::kBoard0,
         edit([](Parsed& p) { p.blocks.push_back(Block{"EXCTRDAT", 0, 0x0100, Bytes(4)}); }), true},
        {"expansion block size", Game::kBoard0,
         edit([](Parsed& p) { p.blocks.push_back(Block{"EXCTRDAT", 0, 0x0100, Bytes(5)}); }), false},
        {"required block missing", Game::kBoard0, edit([](Parsed& p) { p.Remove("SND DATA"); }), false},
        {"register block size", Game::kBoard0,
         edit([](Parsed& p) { p.Find("REG DATA").data.push_back(0); }), false},
        {"RAM block without the battery RAM", Game::kBoard1Battery,
         edit([](Parsed& p) { p.Find("RAM DATA").data.resize(2336); }), false},
        {"RAM block with battery RAM the game lacks", Game::kBoard0,
         edit([](Parsed& p) { p.Find("RAM DATA").data.resize(2336 + 8192); }), false},
        {"PPU page type 0x02", Game::kBoard0,
         edit([](Parsed& p) { p.Find("MMU DATA").data[24] = 0x02; }), false},
        {"PPU page type 0x80 on a pattern page", Game::kBoard0,
         edit([](Parsed& p) { p.Find("MMU DATA").data[24] = 0x80; }), true},
        {"CHR-ROM page type on a CHR-RAM game", Game::kChrRam,
         edit([](Parsed& p) { p.Find("MMU DATA").data[25] = 0x00; }), false},
        {"CHR-RAM block flag without its data", Game::kBoard0,
         edit([](Parsed& p) { p.Find("MMU DATA").data[67] = 0xFF; }), false},
        {"CHR-RAM block flag with its data", Game::kBoard0,
         edit([](Parsed& p) {
             Bytes& d = p.Find("MMU DATA").data;
             d[67] = 0xFF;
             d.resize(d.size() + 4096);
         }),
         true},
        {"CPU page flag without its page", Game::kBoard0,
         edit([](Parsed& p) {
             Bytes& d = p.Find("MMU DATA").data;
             const int page = d[3] ? 4 : 3;
             d[page] = d[page] ? 0 : 0xFF;
         }),
         false},
        {"memory-map block shorter than its fixed part", Game::kBoard0,
         edit([](Parsed& p) { p.Find("MMU DATA").data.resize(4163); }), false},
        {"block size past the end", Game::kBoard0,
         [](Bytes b, NES&) { PutLe32(&b[b.size() - 2048 - 4], 2049); return b; }, false},
        {"half a block header at the end", Game::kBoard0,
         [](Bytes b, NES&) { b.insert(b.end(), 15, 0); return b; }, false},
        {"disk game", Game::kBoard0,
         [](Bytes b, NES& n) { n.rom->mapperNumber = 20; return b; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes state = StateOf(c.game);
        ASSERT_TRUE(ValidateStateImage(*nes, state));
        Run(12, 3);
        const Snapshot before(*nes);
        const int mapper = nes->rom->mapperNumber;
        const Bytes changed = c.change(state, *nes);
        EXPECT_EQ(ValidateStateImage(*nes, changed), c.valid);
        // Nothing is loaded from a refused image.
        if (!c.valid) {
            EXPECT_FALSE(RestoreTransferredState(*nes, changed));
        }
        nes->rom->mapperNumber = mapper;
        if (!c.valid) {
            EXPECT_TRUE(Snapshot(*nes) == before);
        }
    }
}

TEST_F(StateImageTest, BatteryImage) {
    struct Case {
        Game game;
        size_t imageBytes;
        bool loaded;
    };
    const Case cases[] = {
        {Game::kBoard0, 0, true},    {Game::kBoard0, 8192, false}, {Game::kBoard1Battery, 0, false},
        {Game::kBoard1Battery, 8191, false}, {Game::kBoard1Battery, 8192, true},
        {Game::kBoard1Battery, 8193, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.game)) + " " + std::to_string(c.imageBytes));
        BuildGame(c.game);
        ASSERT_EQ(nes->saveRamSize, 8192);
        Bytes captured;
        CaptureBatteryImage(*nes, captured);
        const bool battery = c.game == Game::kBoard1Battery;
        EXPECT_EQ(captured.size(), battery ? 8192u : 0u);

        for (size_t i = 0; i < 8200; i++) MemoryMap::workRam[i] = uint8_t(i * 3);
        Bytes image(c.imageBytes);
        for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(i * 7 + 1);
        EXPECT_EQ(LoadBatteryImage(*nes, image), c.loaded);
        // Copied whole when taken, not a byte when refused, nothing past it.
        for (size_t i = 0; i < 8200; i++) {
            const uint8_t expected = c.loaded && i < image.size() ? uint8_t(i * 7 + 1) : uint8_t(i * 3);
            ASSERT_EQ(MemoryMap::workRam[i], expected) << i;
        }
        if (battery) {
            CaptureBatteryImage(*nes, captured);
            EXPECT_EQ(captured, Bytes(MemoryMap::workRam, MemoryMap::workRam + 8192));
        }
    }
}

// The temporary file goes on every path; without a usable temporary folder
// capture and restore fail, and nothing is loaded.
TEST_F(StateImageTest, TemporaryFileNeverStays) {
    const fs::path own = fs::absolute(fs::path(TestTempDir()) / "qx-state-image-temp");
    fs::remove_all(own);
    fs::create_directories(own);
    const std::string ownFolder = own.string() + std::string(1, fs::path::preferred_separator);
    StateOf(Game::kBoard4);
    Bytes image;
    {
        TempFolderSetting temp(ownFolder);
        ASSERT_TRUE(CaptureStateImage(*nes, image));
        EXPECT_EQ(FilesIn(own), 0u);
        ASSERT_TRUE(RestoreTransferredState(*nes, image));
        EXPECT_EQ(FilesIn(own), 0u);
        // Written but refused by the check afterwards (a CHR-ROM page on what
        // now looks like a CHR-RAM game): the file goes all the same.
        const uint8_t chr = nes->rom->header[5];
        nes->rom->header[5] = 0;
        Bytes refused{1, 2, 3};
        EXPECT_FALSE(CaptureStateImage(*nes, refused));
        EXPECT_TRUE(refused.empty());
        nes->rom->header[5] = chr;
        EXPECT_EQ(FilesIn(own), 0u);
    }
    fs::remove_all(own);
    {
        TempFolderSetting temp(ownFolder);
        Bytes captured{1, 2, 3};
        EXPECT_FALSE(CaptureStateImage(*nes, captured));
        EXPECT_TRUE(captured.empty());
        Run(12, 3);
        const Snapshot before(*nes);
        EXPECT_FALSE(RestoreTransferredState(*nes, image));
        EXPECT_TRUE(Snapshot(*nes) == before);
    }
    EXPECT_FALSE(fs::exists(own));
}

namespace {

// A late joiner restores the host's image on a machine of its own: the same
// frames from the restored state give the same state, byte for byte, whether
// the image is loaded in place, after a hard reset, or as netplay restores it.
TEST_F(StateImageTest, RestoredStateRunsTheSameFrames) {
    BuildImage("qx_state_image_four.nes",
               stub_game::MakeGame(1, stub_game::FourPlayerLoop(), 8, 2, true));
    for (int f = 0; f < 30; f++) FrameWith(PadSyncWord(0x01020408u * uint32_t(f + 1)));
    const char* ways[] = {"in place", "after a hard reset", "as netplay restores it"};
    for (int way = 0; way < 3; way++) {
        Bytes before;
        nes->WriteStateImage(before);
        for (int f = 0; f < 3; f++) FrameWith(PadSyncWord(0x11223344u + uint32_t(f)));
        Bytes straight;
        nes->WriteStateImage(straight);
        for (int f = 0; f < 5; f++) FrameWith(PadSyncWord(0x55u * uint32_t(f)));
        if (way >= 1) nes->ExecuteCommand(kCmdHardReset);
        if (way < 2) {
            ASSERT_GT(nes->ReadStateImage(before.data(), before.size()), 0) << ways[way];
        } else {
            ASSERT_TRUE(RestoreTransferredState(*nes, before)) << ways[way];
        }
        for (int f = 0; f < 3; f++) FrameWith(PadSyncWord(0x11223344u + uint32_t(f)));
        Bytes again;
        nes->WriteStateImage(again);
        EXPECT_TRUE(again == straight) << ways[way];
    }
}

// A late joiner may come in before any frame: a state taken before each of
// a few hundred frames of the four-player game, restored as netplay restores
// it, runs that frame exactly as the host ran it. The game's loop reads the
// latched microphone bit all through the frame and writes the board's serial
// port from any register range, so both must come back with the state.
TEST_F(StateImageTest, StateBeforeEveryFrameRunsItTheSame) {
    BuildImage("qx_state_image_four.nes",
               stub_game::MakeGame(1, stub_game::FourPlayerLoop(), 8, 2, true));
    auto word = [](int f) {
        uint32_t x = uint32_t(f + 1) * 2654435761u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        return PadSyncWord(x ^ (x >> 15));
    };
    int differing = 0;
    for (int f = 0; f < 300; f++) {
        Bytes before;
        nes->WriteStateImage(before);
        FrameWith(word(f));
        Bytes straight;
        nes->WriteStateImage(straight);
        nes->ExecuteCommand(kCmdHardReset);
        ASSERT_TRUE(RestoreTransferredState(*nes, before)) << "frame " << f;
        FrameWith(word(f));
        Bytes again;
        nes->WriteStateImage(again);
        if (again != straight && differing++ < 3) ADD_FAILURE() << "frame " << f << " ran apart";
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
