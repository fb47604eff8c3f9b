// qxrun: runs a game image headless, for tests, benchmarks and a quick check
// of a ROM from a shell.
//
//   qxrun ROM --frames N                 frame and audio CRCs after N frames
//   qxrun ROM --test [--frames N]        the $6000 result protocol of test ROMs
//   qxrun ROM --nestest LOG              compare the CPU against nestest.log
//   qxrun ROM --bench [--warmup W] [--frames N] [--rgb]
//                                        frames per second; --rgb also turns
//                                        every frame into 32-bit colour
//   common: --press FRAME:BUTTONS (repeatable; letters ABsSUDLR; on a tune
//           they are the player keys: S play, s stop, L/R previous/next
//           song, D/U sixteen songs back/on), --pal,
//           --dump FILE (the last frame's palette indices as a PGM picture),
//           --snapshot FILE (the last frame as the program's screenshot: a PNG
//           when FILE ends in ".png", else a BMP),
//           --wav FILE (the run's sound: 44100 Hz, 16-bit mono),
//           --chips LIST (vrc6,vrc7,fds,mmc5,n106,fme7: a stand-in board for
//           sound test programs; see ChipTestBoard),
//           --program-folder DIR (where the disk BIOS, the game database and
//           the save folder are looked for; default: the runner's own folder),
//           --backups (write battery RAM and ".dsv" disk changes beside the
//           image when the run ends, and read them from there; without it
//           nothing is written),
//           --fail-write N (the Nth file write of the run fails, as on a
//           full disk: for tests of what a failed write reports),
//           --run-ahead N (after each frame, run N frames ahead with the
//           frame's input held and take them back: the frames themselves run
//           undrawn and make the sound, the picture is the one N frames on)
//   save states (with --frames): --state-load FILE loads a state before the
//           first frame; --state-save FRAME:FILE saves one once FRAME frames
//           have run and adds the audio CRC of the frames after it, which a
//           run loading that state prints as its audio CRC
//   movies (with --frames): --movie-record FILE records the run (presses
//           included) from its first frame; --movie-play FILE plays one,
//           read-only, for --frames frames or until it ends; both add the
//           CRC of every frame's pad word

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/paths.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "base/messages.h"
#include "core/movie.h"
#include "core/nes.h"
#include "core/nestest_trace.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/screenshot.h"
#include "core/zapper_link.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "media/wave_writer.h"
#include "media/blit.h"
#include "media/palette.h"
#include "tools/tool_options.h"

namespace {

constexpr int kSampleRate = 44100;

struct Options {
    std::string rom;
    enum Mode { kFrames, kTest, kNestest, kBench } mode = kFrames;
    int frames = -1;
    int warmup = 60;
    bool pal = false;
    bool rgb = false;
    std::string nestestLog;
    std::string dumpPath;
    std::string snapshotPath;
    std::string wavPath;
    int chips = -1;  // --chips: the chip mask of the stand-in board
    std::string programFolder;
    bool backups = false;
    std::map<int, uint8_t> presses;
    int stateSaveFrame = -1;
    std::string stateSavePath;
    std::string stateLoadPath;
    std::string movieRecordPath;
    std::string moviePlayPath;
    int runAhead = 0;
    int failWrite = 0;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: qxrun ROM [--frames N] [--test] [--nestest LOG]\n"
                 "             [--bench [--warmup W] [--rgb]]\n"
                 "             [--press FRAME:BUTTONS]... [--pal] [--dump FILE] [--snapshot FILE]\n"
                 "             [--wav FILE] [--chips vrc6,vrc7,fds,mmc5,n106,fme7]\n"
                 "             [--state-save FRAME:FILE] [--state-load FILE]\n"
                 "             [--program-folder DIR] [--backups] [--run-ahead N]\n"
                 "             [--fail-write N]\n"
                 "             [--movie-record FILE] [--movie-play FILE]\n");
}

// A comma-separated list of expansion sound chips.
bool ParseChips(const char* text, int* mask) {
    static const struct {
        const char* name;
        uint8_t bit;
    } kChips[] = {{"vrc6", kChipVrc6}, {"vrc7", kChipVrc7}, {"fds", kChipFds},
                  {"mmc5", kChipMmc5}, {"n106", kChipN106}, {"fme7", kChipFme7}};
    *mask = 0;
    std::string list = text;
    if (list.empty()) return true;  // the stand-in board with no chip
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        bool known = false;
        for (const auto& c : kChips) {
            if (name == c.name) {
                *mask |= c.bit;
                known = true;
            }
        }
        if (!known) return false;
        start = comma + 1;
    }
    return true;
}

using tool_options::ParseInt;

// One option (and its value, which moves *index on): false when refused.
bool ParseArg(int argc, char** argv, int* index, Options* o) {
    int& i = *index;
    const std::string a = argv[i];
    auto next = [&](const char** v) {
        if (i + 1 >= argc) return false;
        *v = argv[++i];
        return true;
    };
    const char* v = nullptr;
    if (a == "--frames") {
        if (!next(&v) || !ParseInt(v, &o->frames)) return false;
    } else if (a == "--warmup") {
        if (!next(&v) || !ParseInt(v, &o->warmup)) return false;
    } else if (a == "--test") {
        o->mode = Options::kTest;
    } else if (a == "--bench") {
        o->mode = Options::kBench;
    } else if (a == "--nestest") {
        if (!next(&v)) return false;
        o->mode = Options::kNestest;
        o->nestestLog = v;
    } else if (a == "--dump") {
        if (!next(&v)) return false;
        o->dumpPath = v;
    } else if (a == "--state-save") {
        if (!next(&v)) return false;
        const char* colon = std::strchr(v, ':');
        if (!colon || !colon[1] || !ParseInt(std::string(v, colon).c_str(), &o->stateSaveFrame))
            return false;
        o->stateSavePath = colon + 1;
    } else if (a == "--state-load") {
        if (!next(&v)) return false;
        o->stateLoadPath = v;
    } else if (a == "--movie-record") {
        if (!next(&v)) return false;
        o->movieRecordPath = v;
    } else if (a == "--movie-play") {
        if (!next(&v)) return false;
        o->moviePlayPath = v;
    } else if (a == "--snapshot") {
        if (!next(&v)) return false;
        o->snapshotPath = v;
    } else if (a == "--wav") {
        if (!next(&v)) return false;
        o->wavPath = v;
    } else if (a == "--chips") {
        if (!next(&v) || !ParseChips(v, &o->chips)) return false;
    } else if (a == "--rgb") {
        o->rgb = true;
    } else if (a == "--program-folder") {
        if (!next(&v)) return false;
        o->programFolder = v;
    } else if (a == "--backups") {
        o->backups = true;
    } else if (a == "--fail-write") {
        if (!next(&v) || !ParseInt(v, &o->failWrite) || o->failWrite < 1) return false;
    } else if (a == "--run-ahead") {
        if (!next(&v) || !ParseInt(v, &o->runAhead) || o->runAhead < 0 || o->runAhead > 60)
            return false;
    } else if (a == "--pal") {
        o->pal = true;
    } else if (a == "--press") {
        if (!next(&v) || !tool_options::ParsePress(v, &o->presses)) return false;
    } else if (!a.empty() && a[0] == '-') {
        return false;
    } else if (o->rom.empty()) {
        o->rom = a;
    } else {
        return false;
    }
    return true;
}

// The whole command line; on refusal `why` names what was refused.
bool ParseArgs(int argc, char** argv, Options* o, std::string* why) {
    for (int i = 1; i < argc; i++) {
        const int first = i;
        if (!ParseArg(argc, argv, &i, o)) {
            *why = std::string("bad argument: ") + argv[first];
            if (i > first) *why += std::string(" ") + argv[i];
            return false;
        }
    }
    if (o->rom.empty()) {
        *why = "no ROM named";
        return false;
    }
    // Save states and movies belong to the plain run of frames.
    if (o->mode != Options::kFrames &&
        (o->stateSaveFrame >= 0 || !o->stateLoadPath.empty() || !o->movieRecordPath.empty() ||
         !o->moviePlayPath.empty())) {
        *why = "--state-save, --state-load, --movie-record and --movie-play "
               "go only without --test, --bench and --nestest";
        return false;
    }
    return true;
}

// The program folder is the runner's own, so the disk BIOS and the game
// database are found beside it as beside the program.
void SetFolderFromExecutable() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return;
    buf[n] = 0;
    SetProgramFolder(GetFolder(buf).c_str());
}

// --chips: a stand-in cartridge for sound test programs, so that a chip can
// be heard whether or not a board that carries it is built. It maps the
// first 32 KB of PRG and hands every write that could be a sound register to the
// sound unit with its address as it is: $4040-$40FF (disk system),
// $4100-$5FFF (N106 data port, MMC5) and $8000-$FFFF (VRC6, VRC7, the N106
// address port, FME7). Each chip ignores the addresses that are not its own.
// $6000-$7FFF stays work RAM, for the result protocol.
class ChipTestBoard final : public Mapper {
public:
    ChipTestBoard(NES* nes, uint8_t mask) : Mapper(nes), chips(mask) {}

    void Reset() override {
        latch::MapPrgFirst32K();
        owner->apu->SelectExpansionChips(chips);
    }
    void WriteRomSpace(uint16_t addr, uint8_t data) override { owner->apu->QueueExpansionWrite(addr, data); }
    void WriteCartSpace(uint16_t addr, uint8_t data) override {
        if (addr < 0x6000)
            owner->apu->QueueExpansionWrite(addr, data);
        else
            Mapper::WriteCartSpace(addr, data);
    }
    void WriteIoPort(uint16_t addr, uint8_t data) override {
        if (addr >= 0x4040) owner->apu->QueueExpansionWrite(addr, data);
    }
    uint8_t ReadCartSpace(uint16_t addr) override {
        return addr < 0x6000 ? owner->apu->ExpansionRead(addr) : Mapper::ReadCartSpace(addr);
    }
    uint8_t ReadIoPort(uint16_t addr) override {
        return addr >= 0x4040 ? owner->apu->ExpansionRead(addr) : 0;
    }

private:
    uint8_t chips;
};

// The tune player's keys for a pad-1 byte: Start play, Select stop,
// Left/Right previous/next song, Down/Up sixteen songs back/on.
uint8_t PlayerKeys(uint8_t pad) {
    static const struct {
        uint8_t button, key;
    } kKeys[] = {{kPadBitStart, 0x01}, {kPadBitSelect, 0x02}, {kPadBitLeft, 0x04},
                 {kPadBitRight, 0x08}, {kPadBitDown, 0x10}, {kPadBitUp, 0x20}};
    uint8_t keys = 0;
    for (const auto& k : kKeys)
        if (pad & k.button) keys |= k.key;
    return keys;
}

// A file the run could not write; one that names no plain file is left as
// it is, and the line says why.
void ReportCannotWrite(const std::string& path, const char* kept = nullptr) {
    if (kept && *kept)
        std::fprintf(stderr, "qxrun: cannot write %s: not replaced, saved as %s\n", path.c_str(),
                     kept);
    else if (InspectPath(path) == PathKind::kOther)
        std::fprintf(stderr,
                     "qxrun: cannot write %s: not a plain file (a device, a pipe or a folder, "
                     "or a link to one or to nothing); it was left as it is\n",
                     path.c_str());
    else
        std::fprintf(stderr, "qxrun: cannot write %s\n", path.c_str());
}

// Writes a movie or a state, reporting a failure as the other outputs do;
// false when it failed.
template <typename Write>
bool WriteOrReport(const std::string& path, Write write) {
    try {
        write();
        return true;
    } catch (const char* text) {
        ReportCannotWrite(path, KeptRecordingFile(text));
        return false;
    }
}

// The host side of a machine: picture buffers and the sound stream.
class Host {
public:
    explicit Host(NES& machine) : nes(machine) {
        nes.ppu->SetScreenBuffers(screen.data(), attributes.data());
    }

    bool StartWave(const std::string& path) { return wave.Open(path.c_str(), kSampleRate, 16, 0) != 0; }
    bool FinishWave() { return wave.Close() != 0 && !wave.TakeFailure(); }
    bool Recording() const { return wave.IsRecording(); }
    const char* WaveKept() const { return wave.Kept(); }

    void RunFrame(int frame, const Options& o, bool draw, bool sound) {
        auto it = o.presses.find(frame);
        const uint8_t pressed = it != o.presses.end() ? it->second : 0;
        nes.pad->SetSyncWord(pressed);
        if (nes.rom->isNsf) nes.pad->nsfKeys = PlayerKeys(pressed);
        // A playing movie sets the pads, a recording one takes them.
        nes.MovieFrame();
        uint8_t word[4];
        for (int i = 0; i < 4; i++) word[i] = uint8_t(nes.pad->GetSyncWord() >> (8 * i));
        padsCrc = uint32_t(crc32(padsCrc, word, 4));
        if (o.runAhead > 0) {
            nes.RunFrame(0);
            guesses.assign(size_t(o.runAhead), nes.pad->GetSyncWord());
            if (!nes.RunAheadFrames(guesses.data(), o.runAhead, runAheadStore) && !refusedShown) {
                // A light gun or the tape: the picture is the last one drawn.
                std::fprintf(stderr, "qxrun: run-ahead refused from frame %d\n", frame);
                refusedShown = true;
            }
        } else {
            nes.RunFrame(draw ? 1 : 0);
        }
        if (sound) {
            const int bytes = kSampleRate / 60 * 2;
            samples.resize(size_t(bytes));
            nes.apu->RenderSamples(samples.data(), bytes);
            audioCrc = uint32_t(crc32(audioCrc, samples.data(), uInt(samples.size())));
            audioCrcSince = uint32_t(crc32(audioCrcSince, samples.data(), uInt(samples.size())));
            if (wave.IsRecording()) wave.Write(samples.data(), uint32_t(samples.size()));
        }
    }

    uint32_t FrameCrc() const {
        uint32_t crc = uint32_t(crc32(0, nullptr, 0));
        for (int y = 0; y < kScreenLines; y++)
            crc = uint32_t(crc32(crc, &screen[size_t(y) * kScreenPitch + kScreenLeft], kScreenWidth));
        return crc;
    }

    // The last frame as a greyscale PGM of the palette indices (index x 4),
    // for a quick look at what the machine drew.
    bool DumpFrame(const std::string& path) const {
        std::string image = "P5\n256 240\n255\n";
        for (int y = 0; y < kScreenLines; y++)
            for (int x = 0; x < kScreenWidth; x++)
                image += char((screen[size_t(y) * kScreenPitch + kScreenLeft + x] & 0x3F) * 4);
        return WriteFileAtomic(path, image.data(), image.size()) == WriteResult::kOk;
    }

    // The last frame as the program saves screenshots, in the colours of the
    // built-in palette.
    bool Snapshot(const std::string& path) const {
        uint8_t palette[kSnapshotPaletteBytes] = {};
        GetZapperLink().CopyCurrentPalette(reinterpret_cast<uint8_t(*)[4]>(palette));
        const uint8_t* pixels = screen.data() + kScreenLeft;
        const WriteResult r =
            IsPngPath(path)
                ? WritePngFile(path.c_str(), kSnapshotWidth, kSnapshotHeight, palette, pixels,
                               kScreenPitch)
                : WriteBmpFile(path.c_str(), palette, pixels, kScreenPitch);
        return r == WriteResult::kOk;
    }

    // The files the options ask for; false when one could not be written.
    bool WriteOutputs(const Options& o) const {
        bool ok = true;
        if (!o.dumpPath.empty() && !DumpFrame(o.dumpPath)) {
            ReportCannotWrite(o.dumpPath);
            ok = false;
        }
        if (!o.snapshotPath.empty() && !Snapshot(o.snapshotPath)) {
            ReportCannotWrite(o.snapshotPath);
            ok = false;
        }
        return ok;
    }

    NES& nes;
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0);
    std::vector<uint8_t> attributes = std::vector<uint8_t>(kScreenLines, 0);
    std::vector<uint8_t> samples;
    uint32_t audioCrc = uint32_t(crc32(0, nullptr, 0));
    uint32_t padsCrc = uint32_t(crc32(0, nullptr, 0));
    // Of the frames since the state was saved.
    uint32_t audioCrcSince = uint32_t(crc32(0, nullptr, 0));
    WaveWriter wave;
    std::vector<uint32_t> guesses;
    std::vector<uint8_t> runAheadStore;
    bool refusedShown = false;
};

bool HasSignature(NES& nes) {
    return nes.ReadBus(0x6001) == 0xDE && nes.ReadBus(0x6002) == 0xB0 &&
           nes.ReadBus(0x6003) == 0x61;
}

// The text at $6004, once the program has written its signature.
std::string ResultText(NES& nes) {
    std::string text;
    if (!HasSignature(nes)) return text;
    for (uint16_t a = 0x6004; a < 0x7FFF && text.size() < 1024; a++) {
        const uint8_t c = nes.ReadBus(a);
        if (!c) break;
        text += (c >= 0x20 && c < 0x7F) || c == '\n' ? char(c) : '?';
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

int RunTest(NES& nes, Host& host, const Options& o) {
    const int limit = o.frames >= 0 ? o.frames : 60 * 60 * 2;
    int resetAt = -1;
    for (int f = 0; f < limit; f++) {
        host.RunFrame(f, o, false, host.Recording());
        if (!HasSignature(nes)) continue;
        const uint8_t status = nes.ReadBus(0x6000);
        if (status == 0x80) continue;
        if (status == 0x81) {
            // The program asks for a reset: wait a few frames, then press it.
            if (resetAt < 0) resetAt = f + 6;
            if (f >= resetAt) {
                nes.ExecuteCommand(kCmdSoftReset);
                resetAt = -1;
            }
            continue;
        }
        const std::string text = ResultText(nes);
        if (status == 0) std::printf("result: passed\n");
        else std::printf("result: failed %d\n", status);
        std::printf("%s\n", text.c_str());
        return status == 0 ? 0 : 1;
    }
    std::printf("result: timeout\n");
    std::printf("%s\n", ResultText(nes).c_str());
    return 2;
}

int RunNestestMode(NES& nes, const Options& o) {
    std::string text;
    if (!ReadWholeFile(o.nestestLog, text, 16 << 20)) {
        std::fprintf(stderr, "qxrun: cannot read %s\n", o.nestestLog.c_str());
        return 2;
    }
    std::vector<NestestLine> reference;
    if (!ParseNestestLog(text, &reference)) {
        std::fprintf(stderr, "qxrun: %s is not a nestest log\n", o.nestestLog.c_str());
        return 2;
    }
    CPU& cpu = *nes.cpu;
    StartNestestAutomation(cpu);
    const NestestReport report = RunNestest(reference, cpu, [&] { return cpu.Execute(1); });
    std::printf("nestest: %d of %d lines match\n", report.matching, report.lines);
    if (report.firstMismatch)
        std::printf("first mismatch: line %d: %s\n", report.firstMismatch,
                    report.firstMismatchText.c_str());
    if (!report.error.empty()) std::printf("error: %s\n", report.error.c_str());
    const bool ok = report.matching == report.lines && report.lines > 0 &&
                    MemoryMap::ram[2] == 0 && MemoryMap::ram[3] == 0;
    std::printf("$02=%02X $03=%02X\n", MemoryMap::ram[2], MemoryMap::ram[3]);
    return ok ? 0 : 1;
}

// Colour conversion as the program's plain 32-bit screen does it, so that the
// figures compare with runners that count it: every frame's 256 x 240
// palette indices turned into pixels through the colour tables.
class RgbConverter {
public:
    explicit RgbConverter(const Host& host) {
        BuildColorTables(*tables, BuiltInPalette, 75, kMasks888);
        frame.tables = tables.get();
        frame.lineAttributes = host.attributes.data();
        frame.screen = host.screen.data() + kScreenLeft;
        frame.shadow = scratch.data() + kScratchShadowOffset;
    }
    void Convert() {
        // A whole redraw: no line is skipped as unchanged.
        RenderNormal32(frame, BlitSurface{pixels.data(), kScreenWidth * 4}, 1);
    }
    uint32_t Crc() const { return uint32_t(crc32(0, pixels.data(), uInt(pixels.size()))); }

private:
    std::unique_ptr<ColorTables> tables = std::make_unique<ColorTables>();
    std::vector<uint8_t> scratch = std::vector<uint8_t>(kScratchBytes, 0);
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kScreenWidth) * kScreenLines * 4, 0);
    BlitFrame frame = {};
};

int RunBench(Host& host, const Options& o) {
    const int frames = o.frames >= 0 ? o.frames : 600;
    std::unique_ptr<RgbConverter> rgb;
    if (o.rgb) rgb = std::make_unique<RgbConverter>(host);
    for (int f = 0; f < o.warmup; f++) {
        host.RunFrame(f, o, true, true);
        if (rgb) rgb->Convert();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        host.RunFrame(o.warmup + f, o, true, true);
        if (rgb) rgb->Convert();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames=%d wall_s=%.3f fps=%.1f\n", frames, wall, wall > 0 ? frames / wall : 0.0);
    if (rgb) std::printf("rgb-crc: %08X\n", rgb->Crc());
    return 0;
}

// Plays a movie of this game read-only; a movie of another game or format is
// refused with the program's message.
bool StartMovie(NES& nes, const std::string& path) {
    const int probe = ProbeMovieFile(path.c_str(), *nes.rom);
    if (probe == kMsgMovieOtherGame || probe == kMsgMovieTooOld) {
        std::fprintf(stderr, "qxrun: %s\n", GetMessageText(probe));
        return false;
    }
    if (probe == kMsgMovieOtherVersion) std::fprintf(stderr, "qxrun: %s\n", GetMessageText(probe));
    if (probe < 0 || !nes.StartMoviePlay(path.c_str(), 1)) {
        std::fprintf(stderr, "qxrun: %s is not a movie that plays\n", path.c_str());
        return false;
    }
    return true;
}

// Runs the mode the options ask for; the process exit status.
int Run(NES& nes, Host& host, const Options& o) {
    try {
        switch (o.mode) {
        case Options::kTest:
            return RunTest(nes, host, o);
        case Options::kNestest:
            return RunNestestMode(nes, o);
        case Options::kBench:
            return RunBench(host, o);
        case Options::kFrames: {
            if (!o.moviePlayPath.empty() && !StartMovie(nes, o.moviePlayPath)) return 2;
            // A movie plays to its end unless told otherwise.
            const bool toEnd = nes.moviePlay && o.frames < 0;
            const int frames = toEnd ? 1 << 30 : o.frames >= 0 ? o.frames : 60;
            if (!o.stateLoadPath.empty() && !nes.LoadStateFile(o.stateLoadPath.c_str())) {
                std::fprintf(stderr, "qxrun: state not loaded: %s\n",
                             nes.stateLoadError[0] ? nes.stateLoadError : "cannot open the file");
                return 2;
            }
            if (!o.movieRecordPath.empty() &&
                !WriteOrReport(o.movieRecordPath,
                               [&] { nes.StartMovieRecord(o.movieRecordPath.c_str(), 0); }))
                return 2;
            int ran = 0;
            bool stateSaved = false;
            for (int f = 0; f <= frames; f++) {
                if (toEnd && (!nes.moviePlay || nes.movieFrame >= nes.movieEndFrame)) break;
                if (f == o.stateSaveFrame) {
                    if (!WriteOrReport(o.stateSavePath,
                                       [&] { nes.SaveStateFile(o.stateSavePath.c_str()); }))
                        return 2;
                    host.audioCrcSince = uint32_t(crc32(0, nullptr, 0));
                    stateSaved = true;
                }
                if (f < frames) {
                    host.RunFrame(f, o, true, true);
                    ran++;
                }
            }
            // A recording gets its end state and header when it stops.
            if (nes.movieRecord) {
                if (!WriteOrReport(o.movieRecordPath, [&] { nes.StopMovie(); })) return 2;
            } else if (nes.moviePlay) {
                nes.StopMovie();
            }
            if (o.stateSaveFrame >= 0 && !stateSaved) {
                std::fprintf(stderr, "qxrun: no state saved: the run ended after %d frames\n", ran);
                return 2;
            }
            std::printf("frame-crc: %08X\n", host.FrameCrc());
            const bool written = host.WriteOutputs(o);
            std::printf("audio-crc: %08X\n", host.audioCrc);
            if (stateSaved)
                std::printf("audio-crc-after-save: %08X\n", host.audioCrcSince);
            if (!o.movieRecordPath.empty() || !o.moviePlayPath.empty()) {
                std::printf("movie-frames: %d\n", ran);
                std::printf("pads-crc: %08X\n", host.padsCrc);
            }
            return written ? 0 : 2;
        }
        }
    } catch (const char* text) {
        std::printf("error: %s\n", text);
        return 2;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string why;
    if (!ParseArgs(argc, argv, &o, &why)) {
        std::fprintf(stderr, "qxrun: %s\n", why.c_str());
        Usage();
        return 2;
    }
    if (o.programFolder.empty()) {
        SetFolderFromExecutable();
    } else {
        std::string folder = o.programFolder;
        if (folder.back() != '/') folder += '/';
        SetProgramFolder(folder.c_str());
    }
    config.sound.Enable = 1;
    config.sound.SamplingRate = kSampleRate;
    config.sound.SamplingBits = 16;
    config.emulation.AutoIPS = 0;
    // The default save folder is written the Windows way; backups go beside
    // the image instead.
    if (o.backups) config.path.SavePathUse = 0;

    std::unique_ptr<NES> nes;
    try {
        nes = std::make_unique<NES>(o.rom.c_str(), !o.backups);
        if (o.pal) nes->SetPalMode(1);
    } catch (const char* text) {
        std::fprintf(stderr, "qxrun: %s\n", text);
        return 2;
    } catch (...) {
        std::fprintf(stderr, "qxrun: unexpected failure\n");
        return 2;
    }

    if (o.chips >= 0) {
        delete nes->mapper;
        nes->mapper = new ChipTestBoard(nes.get(), uint8_t(o.chips));
        nes->mapper->objectBytes = int32_t(sizeof(ChipTestBoard));
        nes->PowerReset();
    }

    Host host(*nes);
    if (!o.wavPath.empty() && !host.StartWave(o.wavPath)) {
        ReportCannotWrite(o.wavPath);
        return 2;
    }
    FailNthFileWrite(o.failWrite);
    int status = Run(*nes, host, o);
    // A recording that ended early (a failed write) is a failure too.
    if (!o.wavPath.empty() && !host.FinishWave()) {
        ReportCannotWrite(o.wavPath, host.WaveKept());
        status = 2;
    }
    if (o.backups) {
        // Written here, where a failure can still be told; the machine's end
        // then writes nothing more.
        const std::string failures = nes->WriteBackups();
        if (!failures.empty()) {
            std::fprintf(stderr, "qxrun: %s\n", failures.c_str());
            status = 2;
        }
        nes->noBackupWrites = 1;
    }
    return status;
}

