// Writes the fuzz targets' seed corpora: a few small, valid inputs of each
// target's formats, so that the short fuzz runs start inside the parsers
// instead of at their first magic-word check. The images come from the test
// fixtures' own builders, states and movies from a real run of the test game.
//
// Usage: fuzz_seeds <corpus folder>; writes <corpus folder>/<target>/seed-*,
// replacing the seeds an earlier run wrote, and leaves what the fuzzer added.
// The output is the same on every run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/messages.h"
#include "core/cheat_code.h"
#include "core/movie.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "media/acm_converter.h"
#include "media/wave_writer.h"
#include "netplay/game_message.h"
#include "netplay/kaillera_records.h"
#include "netplay/net_socket.h"
#include "tests/base/archive_test_util.h"
#include "tests/core/test_program.h"
#include "tests/mappers/disk_image.h"
#include "tests/netplay/reader_fuzz_types.h"
#include "ui/cheat_file.h"
#include "ui/launcher_items.h"

namespace {

using qxtest::Bytes;
namespace fs = std::filesystem;

fs::path root;
fs::path scratch;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Seed(const char* target, const std::string& name, const Bytes& data) {
    const fs::path dir = root / target;
    qxtest::WriteFile((dir / ("seed-" + name)).string(), data);
}

// Clears the seeds of an earlier run (a renamed seed must not linger).
void PrepareFolder(const char* target) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("seed-", 0) == 0) fs::remove(entry.path());
}

Bytes Zip(const std::vector<qxtest::ZipMember>& members) {
    const std::string path = (scratch / "seed.zip").string();
    fs::remove(path);
    if (!qxtest::WriteZip(path, members, true)) throw std::runtime_error("zip not written");
    return qxtest::ReadFile(path);
}

// A small tune: init and play each set up the first rectangle. `chips` is
// the expansion-chip byte; `banked` gives every 4 KB window its own page.
Bytes Tune(uint8_t chips, bool banked) {
    Bytes image(128, 0);
    std::memcpy(image.data(), "NESM\x1A\x01", 6);
    image[6] = 3;  // songs
    image[7] = 1;  // first song
    image[8] = 0x00, image[9] = 0x80;    // load
    image[10] = 0x00, image[11] = 0x80;  // init
    image[12] = 0x10, image[13] = 0x80;  // play
    std::memcpy(&image[14], "Seed", 4);
    image[0x6E] = 0x1A, image[0x6F] = 0x41;  // NTSC speed 16666 us
    if (banked)
        for (int i = 0; i < 8; i++) image[0x70 + i] = uint8_t(i % 2);
    image[0x78] = 0x20, image[0x79] = 0x4E;  // PAL speed 20000 us
    image[0x7B] = chips;
    ProgramAssembler a(0x8000);
    a.Store(0x4015, 0x0F);
    a.Store(0x4000, 0xBF);
    a.Op(0x60);  // RTS
    while (a.Here() < 0x8010) a.Op(0xEA);
    a.Op(0xE6, 0x10);  // INC $10
    a.LdaZp(0x10);
    a.StaAbs(0x4002);
    a.Store(0x4003, 0x01);
    a.Op(0x60);
    Bytes data = a.Bytes();
    data.resize(banked ? 8192 : 256, 0xEA);
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

Bytes IpsPatch(std::initializer_list<Bytes> records, bool truncation) {
    Bytes patch = Text("PATCH");
    for (const Bytes& r : records) patch.insert(patch.end(), r.begin(), r.end());
    patch.insert(patch.end(), {'E', 'O', 'F'});
    if (truncation) patch.insert(patch.end(), {0x00, 0x50, 0x00});
    return patch;
}

Bytes OneSideDisk() {
    board_test::DiskFile program, pattern;
    program.data.assign(32, 0xEA);
    pattern.kind = 1;
    pattern.address = 0x0000;
    pattern.data.assign(64, 0x5A);
    return board_test::MakeDiskImage({board_test::MakeDiskSide(0x5A, 0x54414721, 0, {program, pattern})});
}

void WriteFileBytes(const fs::path& path, const Bytes& data) { qxtest::WriteFile(path.string(), data); }

// ---------------------------------------------------------------------------

void RomSeeds(const Bytes& cartridge, const Bytes& disk, const Bytes& tune) {
    const char* t = "rom_fuzz";
    PrepareFolder(t);
    const Bytes patch = IpsPatch({{0x00, 0x00, 0x10, 0x00, 0x03, 0xA9, 0x01, 0x60},  // 3 bytes at $10
                                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x20, 0xEE}},  // a run of 32
                                 false);
    Seed(t, "ips", Cat({{0}, IpsPatch({{0x00, 0x00, 0x10, 0x00, 0x02, 0xA9, 0x01},
                                       {0x00, 0x9C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x42}},
                                      true)}));
    Seed(t, "nes", Cat({{1}, cartridge}));
    Seed(t, "nsf", Cat({{1}, tune}));
    Seed(t, "zip-nes", Cat({{1}, Zip({{"game.nes", cartridge}})}));
    Seed(t, "zip-fds", Cat({{1}, Zip({{"game.fds", disk}})}));
    Seed(t, "zip-nsf", Cat({{1}, Zip({{"tune.nsf", tune}})}));
    Seed(t, "zip-two", Cat({{1}, Zip({{"readme.txt", Text("not an image\r\n")}, {"game.nes", cartridge}})}));
    Seed(t, "auto-ips", Cat({{2, uint8_t(patch.size() >> 8), uint8_t(patch.size())}, patch, cartridge}));
}

void LauncherSeeds(const Bytes& cartridge, const Bytes& disk, const Bytes& tune) {
    const char* t = "launcher_fuzz";
    PrepareFolder(t);
    LauncherItem game;
    game.fileName = "game.nes";
    game.folder = "C:\\roms\\";
    game.kind = 1;
    game.prgCount = 1;
    game.crc = 0x12345678;
    game.prgCrc = 0x9ABCDEF0;
    game.info = "Mapper #0";
    game.verdict = "OK";
    LauncherItem song = game;
    song.fileName = "tune.nsf";
    song.folder = "D:\\music\\sub dir\\";
    song.kind = 2;
    song.prgCount = 3;
    song.crc = song.prgCrc = 0;
    song.info = "VRC VI";
    song.verdict = "";
    Seed(t, "list", Cat({{0}, Text("; launcher list\r\n" + FormatLauncherLine(game) + FormatLauncherLine(song))}));
    Seed(t, "nes", Cat({{1}, cartridge}));
    Seed(t, "nsf", Cat({{1}, tune}));
    // A whole side is 64 KB: the start of one keeps the seed small (the
    // probe calls it damaged, which is a path of its own).
    Seed(t, "fds-cut", Cat({{1}, Bytes(disk.begin(), disk.begin() + 16 + 160)}));
}

void NsfSeeds() {
    const char* t = "nsf_fuzz";
    PrepareFolder(t);
    Seed(t, "plain", Cat({{0x01, 0x80}, Tune(0x00, false)}));
    Seed(t, "banked", Cat({{0x40, 0x02}, Tune(0x00, true)}));
    Seed(t, "chips", Cat({{0x01, 0x01}, Tune(0x3F, false)}));
}

// State and movie seeds from the same machine the targets run: the board 4
// test game.
void MachineSeeds() {
    LoadBuiltInMessageTexts();
    config.movie.UsePlayer[0] = config.movie.UsePlayer[1] = 0xFF;
    config.movie.Rerecord = 1;
    config.movie.RecordChat = 1;
    const fs::path game = scratch / "game.nes";
    WriteFileBytes(game, MakeTestGame(4));
    static uint8_t screen[kScreenBytes];
    static uint8_t attrs[kScreenLines];
    NES machine(game.string().c_str(), true);
    machine.ppu->SetScreenBuffers(screen, attrs);

    const char* s = "state_fuzz";
    PrepareFolder(s);
    for (int f = 0; f < 3; f++) machine.RunFrame(1);
    Bytes early;
    machine.WriteStateImage(early);
    for (int f = 3; f < 20; f++) machine.RunFrame(1);
    Bytes state;
    machine.WriteStateImage(state);
    Seed(s, "early", Cat({{0}, early}));
    Seed(s, "state", Cat({{0}, state}));
    // The target's own valid state, cut and patched.
    Seed(s, "patched", {0x01, 0xFF, 0xFF, 0x00, 0x20, 0xFF, 0x01, 0x00, 0x80, 0x02, 0x40, 0x7F});
    Seed(s, "cut", {0x01, 0x00, 0x40});

    const char* m = "movie_fuzz";
    PrepareFolder(m);
    const fs::path movie = scratch / "seed.qmv";
    machine.StartMovieRecord(movie.string().c_str(), 0);
    for (int f = 0; f < 8; f++) {
        machine.pad->SetSyncWord(uint32_t(f * 0x0105));
        if (f == 2) machine.MovieChatHook("hello");
        machine.MovieFrame();
        machine.RunFrame(1);
    }
    machine.StopMovie();
    const Bytes recorded = qxtest::ReadFile(movie.string());
    const Bytes chat = qxtest::ReadFile(movie.string() + ".chat");
    if (recorded.empty()) throw std::runtime_error("no movie recorded");
    Seed(m, "movie", Cat({{0}, recorded}));
    Seed(m, "append", Cat({{2}, recorded}));
    if (!chat.empty()) Seed(m, "chat", Cat({{4}, chat}));
    Seed(m, "patched", {0x01, 0xFF, 0xFF, 0x00, 0x08, 0x02, 0x00, 0x40, 0x00});
}

// What travels between netplay peers: ROM images plain and zipped, a ROM
// catalogue cache, and state images of the machine state_image_fuzz runs
// (the board 4 test game with battery RAM).
void NetplaySeeds(const Bytes& cartridge) {
    const char* r = "rom_identity_fuzz";
    PrepareFolder(r);
    Bytes trainer = cartridge;
    trainer[6] |= 0x04;
    trainer.insert(trainer.begin() + 16, 512, 0x5A);
    Bytes nes2 = cartridge;
    nes2[7] |= 0x08;
    Seed(r, "nes", cartridge);
    Seed(r, "trainer", trainer);
    Seed(r, "nes2", nes2);
    Seed(r, "trailing", Cat({cartridge, Text("trailing")}));
    Seed(r, "zip", Zip({{"readme.txt", Text("x")}, {"game.nes", cartridge}}));

    const char* c = "rom_cache_fuzz";
    PrepareFolder(c);
    Bytes cache = Cat({Text("QXTROM2"), {0}, {0x78, 0x56, 0x34, 0x12}});
    for (const char* name : {"C:\\roms\\a.nes", "C:\\roms\\b.zip"}) {
        const std::string path = name;
        const std::string title = path.substr(8) + " [12345678]";
        Bytes record = {uint8_t(path.size()), 0, uint8_t(title.size()), 0};
        for (int i = 0; i < 56; i++) record.push_back(uint8_t(i * 13));
        cache = Cat({cache, record, Text(path), Text(title)});
    }
    Seed(c, "cache", cache);

    const char* s = "state_image_fuzz";
    PrepareFolder(s);
    Bytes image = MakeTestGame(4);
    image[6] |= 0x02;
    const fs::path game = scratch / "battery.nes";
    WriteFileBytes(game, image);
    static uint8_t screen[kScreenBytes];
    static uint8_t attrs[kScreenLines];
    NES machine(game.string().c_str(), true);
    machine.ppu->SetScreenBuffers(screen, attrs);
    for (int f = 0; f < 20; f++) machine.RunFrame(1);
    Bytes state;
    machine.WriteStateImage(state);
    Seed(s, "state", Cat({{0}, state}));
    Seed(s, "patched", {0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x20, 0xFF, 0x01, 0x00, 0x80});
    Seed(s, "cut", {0x01, 0x00, 0x00, 0x40});
}

void BoardSeeds() {
    const char* t = "board_fuzz";
    PrepareFolder(t);
    // Board pick, PRG pick, CHR pick, header flags, CRC pick, then 4-byte
    // operations: bank writes, a scanline run, CPU cycles, and state blocks
    // loaded back with a byte, a repeated byte and a range end replaced.
    const Bytes ops = {0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00, 0x03, 0x02, 0x00, 0x20, 0x01,
                       0x04, 0x00, 0x60, 0x80, 0x06, 0x00, 0x10, 0x0F, 0x0B, 0x10, 0x00, 0x00,
                       0x0B, 0xF0, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x70, 0x0D, 0x00, 0x10, 0x00,
                       0x0F, 0x03, 0x07, 0x02, 0x0F, 0x09, 0x42, 0x06, 0x0F, 0x05, 0x80, 0x1E,
                       0x09, 0x01, 0x00, 0x01, 0x08, 0x00, 0x10, 0x00, 0x0A, 0x00, 0x40, 0x12};
    const uint8_t picks[][5] = {{0, 1, 1, 0, 0}, {1, 3, 2, 0x01, 0}, {4, 4, 0, 0x02, 1},
                                {9, 2, 3, 0x08, 0}, {17, 5, 4, 0x03, 2}, {23, 6, 5, 0, 0}};
    for (const auto& p : picks) Seed(t, "board-" + std::to_string(p[0]), Cat({Bytes(p, p + 5), ops}));
}

void ApuSeeds() {
    const char* t = "apu_state_fuzz";
    PrepareFolder(t);
    for (int bit = 0; bit < 6; bit++) {
        Bytes block(64);
        for (size_t i = 0; i < block.size(); i++) block[i] = uint8_t(i * 37 + bit);
        Seed(t, "chip-" + std::to_string(bit), Cat({{uint8_t(1 << bit)}, block}));
    }
    Seed(t, "all-zero", Cat({{0x3F}, Bytes(32, 0)}));
}

void TextSeeds() {
    const char* c = "cheat_file_fuzz";
    PrepareFolder(c);
    std::vector<CheatCode> codes;
    for (int i = 0; i < 4; i++) {
        CheatCode code;
        code.flags = uint8_t(i);
        code.type = uint8_t(3 - i);
        code.size = uint8_t(i);
        code.address = uint16_t(0x0010 + 0x2000 * i);
        code.data = 0x12345678u >> (8 * (3 - i));
        code.comment = i % 2 ? "lives" : "";
        codes.push_back(code);
    }
    Seed(c, "file", Text(CheatFileText("Game (J)", codes)));
    Seed(c, "old-form", Text("10010 01 FF\r\n10000 32 AB Inf-inite lives\r\n00123-04-12345678\r\n"));

    const char* g = "genie_fuzz";
    PrepareFolder(g);
    Seed(g, "codes", Text("; codes\r\nSXIOPO\r\nAAEAULPA infinite\r\nYEUZUGAA\n\nPAZLGI\n"));
    Seed(g, "eight", Text("AAEAULPA"));

    const char* b = "barcode_fuzz";
    PrepareFolder(b);
    Seed(b, "ean13", Text(std::string("\x00", 1) + "4901234567894"));
    Seed(b, "ean8", Text(std::string("\x00", 1) + "49123456"));
    Seed(b, "sequence", Text("\x01" "1234567890123"));

    const char* p = "paths_fuzz";
    PrepareFolder(p);
    Seed(p, "drive", Text("C:\\games\\\nroms\\..\\sub\\game.nes"));
    Seed(p, "root", Text("/home/user\n../save/./state.qst"));
    Seed(p, "unc", Text("\\\\server\\share\\\n..\\..\\x.zip"));
    Seed(p, "bare", Text("movie.qmv"));

    const char* v = "tool_views_fuzz";
    PrepareFolder(v);
    // Create, resize, scrolls, wheel, click, keys, typed hex digits.
    Seed(v, "view", {0x40, 0x00, 0x30, 0x01, 0x03, 0x05, 0x02, 0x20, 0x01, 0x03, 0x10, 0x20,
                     0x04, 0x01, 0x05, 'A', 0x05, '7', 0x04, 0x06, 0x01, 0x07, 0xFF, 0x02, 0xF0, 0x00});
    Seed(v, "field", Text("3F"));
    Seed(v, "field-wide", Text("0x1G0"));
}

void FileSeeds() {
    const char* d = "disk_diff_fuzz";
    PrepareFolder(d);
    // The first byte: 1 checks the file's identity against the disk.
    Bytes records = Cat({{0x00}, Text("Quenatrix DI"), {0x10, 0x02, 0x00, 0x00},
                         {0x21, 0x47, 0x41, 0x54, 0x5A, 0x00, 0x02, 0x00}, {0x03, 0x00, 0x00, 0x00},
                         {0x10, 0x00, 0x00, 0x11}, {0x00, 0x10, 0x00, 0x22}, {0xC7, 0xFF, 0x01, 0x33}});  // the last byte of side 1
    Seed(d, "records", records);
    records[0] = 0x01;
    Seed(d, "records-checked", records);
    Bytes old = Cat({{0x00}, Text("Quenatrix DI"), {0x00, 0x01, 0x02, 0x00}, Text("SIDE0A"),
                     {0x01}, Bytes(15, 0x00), Bytes(4096, 0x6D), Text("SIDE0B"), Bytes(15, 0x00), {0x01},
                     Bytes(4060, 0x4E)});
    Seed(d, "old-blocks", old);

    const char* t = "tone_data_fuzz";
    PrepareFolder(t);
    std::string tone = "; tones\r\n@0=";
    for (int i = 0; i < 32; i++) tone += std::to_string(i < 16 ? 100 : -100) + (i < 31 ? "," : "\r\n");
    tone += "@1=0,10,20,30,40,50,60,70,80,90,100,110,120,130,140,150\nA0=0\nA2=1\nB1=0\nC=1\n";
    Seed(t, "tones", Text(tone));

    const char* g = "game_database_fuzz";
    PrepareFolder(g);
    Seed(g, "lines", Text("AAAA0001;BBBB0001;First Game;1;0;5;6;J\n"
                          "; a comment;11111111;0;x;1;0;0;0;J\n"
                          "AAAA0002;BBBB0002;Second Game;17;8;0;0;E;Maker;Text 2;Text 3;Text 4;more\r\n"));
}

void SoundSeeds() {
    const char* w = "wave_data_fuzz";
    PrepareFolder(w);
    for (int bits : {8, 16}) {
        const fs::path path = scratch / "seed.wav";
        WaveWriter writer;
        if (!writer.Open(path.string().c_str(), 22050, bits, bits == 16)) throw std::runtime_error("wav");
        Bytes samples(64);
        for (size_t i = 0; i < samples.size(); i++) samples[i] = uint8_t(0x80 + (i % 16) * 8);
        writer.Write(samples.data(), uint32_t(samples.size()));
        writer.Close();
        Seed(w, "pcm" + std::to_string(bits), qxtest::ReadFile(path.string()));
    }

    const char* a = "acm_output_fuzz";
    PrepareFolder(a);
    // Layer-3 frames of 32 kbit/s at 44.1 kHz, the second padded.
    Bytes layer3;
    for (int i = 0; i < 3; i++) {
        const uint8_t header[5] = {0xFF, 0xFB, uint8_t(0x10 | (i == 1 ? 2 : 0)), 0x44, 0};
        Bytes frame(AcmAudioConverter::Layer3FrameLength(header, 44100), 0x55);
        std::memcpy(frame.data(), header, 4);
        layer3.insert(layer3.end(), frame.begin(), frame.end());
    }
    Seed(a, "layer3", Cat({{0x00}, layer3}));
    // AC-3 frames of the smallest size code at 48 kHz.
    Bytes ac3;
    for (int i = 0; i < 3; i++) {
        const uint8_t header[5] = {0x0B, 0x77, 0x00, 0x00, uint8_t(i)};
        Bytes frame(AcmAudioConverter::Ac3FrameLength(header, 48000), 0x33);
        std::memcpy(frame.data(), header, 5);
        ac3.insert(ac3.end(), frame.begin(), frame.end());
    }
    Seed(a, "ac3", Cat({{0x03}, ac3}));
    WaveFormatEx format;
    format.formatTag = WaveFormatEx::kMpegLayer3;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.avgBytesPerSec = 16000;
    format.blockAlign = 1;
    format.extra = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xA1, 0x01, 0x01, 0x00, 0x71, 0x05};
    Seed(a, "format", format.Bytes());
}

// A valid payload of every game message, and streams of them for the
// incremental reader (plain, and split over a second socket).
void NetplaySeeds() {
    const uint8_t digest[32] = {0xDE, 0xAD, 0xBE, 0xEF};
    WelcomeMessage welcome;
    welcome.index = 1;
    welcome.players = 2;
    welcome.flags = kWelcomeStateTransfer;
    welcome.names[0] = "Host";
    welcome.names[1] = "Guest";
    DelayInfoMessage info;
    info.index = 1;
    info.pings[0] = 0;
    info.pings[1] = 40;
    const uint8_t token[32] = {7, 7, 7};
    struct Message {
        const char* name;
        GameMessageType type;
        NetBytes payload;
    };
    WelcomeMessage running = welcome;
    running.index = 4;
    running.frameNumber = 600;
    const std::vector<Message> messages = {
        {"hello", GameMessageType::Hello, BuildHello(0x2D, digest, "Guest")},
        {"welcome", GameMessageType::Result, BuildWelcome(welcome, false)},
        {"refusal", GameMessageType::Result, BuildRefusal(JoinRefusal::NoRoom)},
        {"rom", GameMessageType::Rom, NetBytes(64, 0x4E)},
        {"battery", GameMessageType::Battery, NetBytes(32, 0xBA)},
        {"state", GameMessageType::State, NetBytes(48, 0x57)},
        {"input", GameMessageType::Input, BuildInput(600, 0x81, "hello")},
        {"frame", GameMessageType::Frame, BuildFrame(600, 0x8101, NetBytes(16, 5), {"Host: hi", "Guest: yo"})},
        {"frame-bare", GameMessageType::Frame, BuildFrame(600, 0, {}, {})},
        {"ping", GameMessageType::Ping, {1}},
        {"delay-info", GameMessageType::DelayInfo, BuildDelayInfo(info)},
        {"delay-reply", GameMessageType::DelayInfo, BuildDelayReply(-1)},
        {"rom-hash-query", GameMessageType::RomHashQuery, NetBytes(digest, digest + 32)},
        {"rom-hash-reply", GameMessageType::RomHashReply, {1}},
        {"spectator-wait", GameMessageType::SpectatorWait, {}},
        {"welcome-running", GameMessageType::WelcomeRunning, BuildWelcome(running, true)},
        {"channel-2", GameMessageType::Channel, BuildChannel(2, nullptr)},
        {"channel-1", GameMessageType::Channel, BuildChannel(1, token)},
    };
    const char* m = "netplay_message_fuzz";
    PrepareFolder(m);
    for (const Message& msg : messages) Seed(m, msg.name, msg.payload);

    const char* r = "netplay_reader_fuzz";
    PrepareFolder(r);
    PeerLink plain;
    plain.mainSocket = 1;
    PeerLink split = plain;
    split.secondSocket = 2;
    for (const Message& msg : messages) {
        uint8_t index = 0;
        while (qxtest::kReaderFuzzTypes[index] != msg.type) index++;
        // Two messages of the type, read with the largest maximum.
        for (const PeerLink* link : {&plain, &split}) {
            if (link == &split && msg.type != GameMessageType::Frame &&
                msg.type != GameMessageType::Input)
                continue;
            NetBytes second, main;
            for (int k = 0; k < 2; k++) {
                OutgoingMessage out;
                BuildMessage(*link, msg.type, msg.payload, &out);
                second.insert(second.end(), out.second.begin(), out.second.end());
                main.insert(main.end(), out.main.begin(), out.main.end());
            }
            const size_t rest = second.size() + main.size();
            uint8_t share = 0;
            while (share < 255 && rest * (share + 1u) / 255 <= second.size()) share++;
            if (rest * share / 255 != second.size()) share = 0;
            const bool isSplit = link == &split;
            Bytes seed = {index, uint8_t((2 << 1) | (isSplit ? 1 : 0)), 0x5A, share};
            seed.insert(seed.end(), second.begin(), second.end());
            seed.insert(seed.end(), main.begin(), main.end());
            Seed(r, std::string(msg.name) + (isSplit ? "-split" : ""), seed);
        }
    }
}

// Poll responses of the chat bridge.
void JsonSeeds() {
    const char* t = "json_fuzz";
    PrepareFolder(t);
    Seed(t, "empty", Text("[]"));
    Seed(t, "one", Text("[{\"gateway\":\"gw\",\"username\":\"ann\",\"text\":\"hi \\u00e9\","
                        "\"event\":\"\",\"userid\":\"quenatrix-1-2\"}]"));
    Seed(t, "skipped", Text("[{\"channel\":\"api\",\"x\":[1,{\"y\":null},\"s\"],\"n\":-1.5,"
                            "\"text\":\"\\ud83d\\ude00\"}, {}]"));
    Seed(t, "escapes", Text(" [ {\"text\" : \"\\\"\\/\\\\\\b\\f\\n\\r\\t\"} ] \r\n"));
}

// Tunnel sequences: a joiner's OPEN and DATA to the host, the host's ACCEPT
// and DATA to the client, the program writing and closing, the probe.
void TunnelSeeds() {
    const char* t = "tunnel_datagram_fuzz";
    PrepareFolder(t);
    // op: bits 0-2 kind, 3-7 sender; fields = type (n % 6 + 1), id choice,
    // sequence offset, payload size.
    Seed(t, "open-data", {0x02, 0, 0, 0, 0,      // OPEN to the host
                          0x02, 1, 2, 0, 0, 3,   // DATA 0 to the host
                          0x02, 1, 2, 0, 1, 3,   // DATA 1
                          0x04, 0, 4,            // the host's program writes
                          0x02, 2, 3, 0, 0,      // ACK 0
                          0x07, 0x10, 0x00});    // 4 s of silence
    Seed(t, "accept-data", {0x03, 0, 1, 1, 0,    // ACCEPT to the client, its own id
                            0x03, 1, 2, 1, 0, 9, // DATA 0 to the client
                            0x84, 0, 20,         // the client's program writes
                            0x03, 1, 3, 1, 0,    // ACK
                            0x85, 0,             // the client's program closes
                            0x07, 0x80, 0x00});  // 32 s
    Seed(t, "probe", {0x00, 0, 1, 0,             // the probe
                      0x00, 0, 1, 1});           // one byte off
}

// Direct link: a matching and a mismatching handshake from the peer, a
// lockstep game, chat from the peer and from a stranger.
void DirectLinkSeeds() {
    const char* t = "direct_link_fuzz";
    PrepareFolder(t);
    const std::string v = DirectLinkVersionText();
    Bytes hello(v.begin(), v.end());
    for (uint8_t b : {0x78, 0x56, 0x34, 0x12}) hello.push_back(b);
    Seed(t, "host", Cat({{0, 2}, hello, {0, 0}}));
    Seed(t, "joiner", Cat({{1, 0}, hello, {3, 0}}));
    Bytes other = hello;
    other[20] = '8';
    Seed(t, "other-version", Cat({{0, 0}, other, {0, 0}}));
    // Latency 1: two zero blocks, then per frame the peer's block and an exchange.
    Bytes game = {2, 1};
    game.insert(game.end(), 16, 0);
    for (uint8_t f = 0; f < 6; f++) {
        const Bytes block = {uint8_t(f == 3 ? 0x88 : 0), uint8_t(f == 3 ? 2 : 0), 0, 0, f, 0, 0, 0};
        game.push_back(8);
        game.insert(game.end(), block.begin(), block.end());
        game.push_back(uint8_t(128 + (f & 1)));
        game.push_back(200);
    }
    Seed(t, "game", game);
    Bytes chat = {3, 0, 5, 'h', 'e', 'l', 'l', 'o', 1, 3, 'b', 'a', 'd', 2, 128};
    chat.insert(chat.end(), 256, 'x');
    Seed(t, "chat", chat);
}

// Directory answers: byte 0 picks the list dialect (0-2) or a TCP (3) or UDP
// (4) registration; the rest is what the directory sends.
void DirectorySeeds() {
    const char* t = "directory_fuzz";
    PrepareFolder(t);
    const std::string title = "5465747269730a", nick = "416e6e";
    Seed(t, "listudp", Cat({{0}, Text("GAME\t10.0.0.1:10000\t2\t4\t" + title + "\t" + nick +
                                      "\tudp\nGAME\th:1\t?\t2\t\t\ttcp\nEND\n")}));
    Seed(t, "list3", Cat({{1}, Text("GAME\t10.0.0.1:10000\t1\t3\t" + title + "\t\nEND\n")}));
    Seed(t, "list2", Cat({{2}, Text("GAME\t10.0.0.1:10000\t4\t" + title + "\t" + nick + "\nEND\n")}));
    Seed(t, "host4", Cat({{3}, Text("VERIFY\t0123456789abcdef0123456789abcdef\nOK\n")}));
    Seed(t, "host4-old", Cat({{3}, Text("OK\n")}));
    Seed(t, "hostudp", Cat({{4}, Text("VERIFY\t0123456789abcdef0123456789abcdef\t"
                                      "fedcba9876543210fedcba9876543210\nOK\n")}));
}

// The netplay dialog's Connect: byte 0 the check boxes (1 host, 2 list my
// game, 4 UDP, 8 transfer state, 16 from a state, the top three bits the
// encryption choice; 128 a game runs), then the list selection + 2, the
// delay choice + 2 and the player count choice + 1; then the port, the host
// address, the directory, the nickname, a listed game's address and its
// fingerprint, each ended by a zero byte.
void NetplayDialogSeeds() {
    const char* t = "netplay_dialog_fuzz";
    PrepareFolder(t);
    auto form = [](uint8_t flags, uint8_t selection, uint8_t delay, uint8_t players,
                   std::initializer_list<std::string> fields) {
        Bytes out = {flags, selection, delay, players};
        for (const std::string& f : fields) {
            out.insert(out.end(), f.begin(), f.end());
            out.push_back(0);
        }
        return out;
    };
    Seed(t, "host", form(0x81, 1, 2, 3, {"10000", "", "", "Ann", "", ""}));
    Seed(t, "host-listed-udp", form(0x87, 1, 5, 2, {"10001", "", "127.0.0.1:7000", "Ann", "", ""}));
    Seed(t, "host-from-state", form(0x99, 1, 0, 1, {"65535", "", "", "Ann", "", ""}));
    Seed(t, "join", form(0x00, 1, 2, 0, {"10000", "127.0.0.1:10000", "", "Bob", "", ""}));
    Seed(t, "join-udp-state", form(0x8C, 1, 22, 0, {"10000", "game.example:2000", "", "", "", ""}));
    Seed(t, "join-listed", form(0x80, 2, 1, 0, {"10000", "127.0.0.1:10002", "127.0.0.1:7000", "Cy",
                                                 "127.0.0.1:10002", "0123456789abcdef"}));
    Seed(t, "join-encrypted", form(0x40, 1, 2, 0, {"10000", "127.0.0.1", "", "Di", "", ""}));
    Seed(t, "bad-port", form(0x01, 1, 2, 3, {"1023", "", "", "Ann", "", ""}));
}

// Kaillera: a block sent whole through the library's records (two players,
// start data), a few calls around it, and data to pack.
void KailleraSeeds() {
    const char* k = "kaillera_fuzz";
    PrepareFolder(k);
    Bytes raw(120);
    for (size_t i = 0; i < raw.size(); i++) raw[i] = uint8_t(i * 37 % 11);
    Bytes packed;
    PackKailleraBlock(raw, kKailleraStartDataLimit, packed);
    KailleraBlockSender tx(kKailleraStartDataKind, packed);
    Bytes calls = {0x02};  // start data, two players, calls
    calls.push_back(0);    // a call that brought nothing
    for (uint32_t c = 0; c <= tx.ChunkCount(); c++) {
        const KailleraRecord r = tx.RecordFor(c);
        calls.push_back(32);
        calls.insert(calls.end(), r.begin(), r.end());
        calls.insert(calls.end(), 16, 0);
    }
    Seed(k, "start-data", calls);
    const KailleraRecord frame = MakeKailleraFrameRecord(0x41, true);
    Bytes skipped = {0x07, 16};
    skipped.insert(skipped.end(), frame.begin(), frame.end());
    skipped.push_back(255);
    Seed(k, "frame-then-failure", skipped);
    Bytes pack = {0x19};
    pack.insert(pack.end(), raw.begin(), raw.end());
    Seed(k, "pack", pack);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    try {
        root = argv[1];
        scratch = root / ".seed-scratch";
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const Bytes cartridge = LoopingInes(1, 0, 0x01);  // CHR-RAM keeps it at 16 KB
        const Bytes disk = OneSideDisk();
        const Bytes tune = Tune(0x00, false);
        RomSeeds(cartridge, disk, tune);
        LauncherSeeds(cartridge, disk, tune);
        NsfSeeds();
        MachineSeeds();
        BoardSeeds();
        NetplaySeeds(cartridge);
        DirectLinkSeeds();
        ApuSeeds();
        TextSeeds();
        FileSeeds();
        SoundSeeds();
        NetplaySeeds();
        TunnelSeeds();
        JsonSeeds();
        DirectorySeeds();
        KailleraSeeds();
        NetplayDialogSeeds();
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    } catch (const char* message) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", message);
        return 1;
    }
    return 0;
}
