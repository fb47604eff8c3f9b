// qxnet: hosts, joins or watches a netplay game from the command line, and
// plays a hostile peer against a real host or joiner, for process tests.
//
//   qxnet host ROM [options]             host the game of ROM
//   qxnet join HOST[:PORT] [options]     join a host
//   qxnet spectate HOST[:PORT] [options] join as a spectator
//   qxnet join-listed DIRECTORY [options] join the first game the waiting-game
//                                         directory lists (asked again every
//                                         100 ms until one is there)
//   qxnet hostile-join HOST[:PORT] CASE  a misbehaving joiner (cases below)
//   qxnet hostile-host CASE [options]    a misbehaving host for a real joiner
//
// Host options: --port N (0: the system picks; --port-file FILE receives it),
//   --max-players N (2..4), --wait-players N and --wait-spectators N (ask to
//   start once the lobby holds that many; --peak-players N: only after it
//   once held N players), --start-alone (first ask to start while alone),
//   --spectators, --late-join, --late-joins N (after the start take in N
//   late joiners, then end), --back-buffer, --per-player-delay, --delay N,
//   --rom-transfer, --state-transfer, --send-state (start from the game's
//   state), --frames N (run N frames first) with --press FRAME:BUTTONS as
//   qxrun's into pad --pad P, --encrypt LEVEL, --rtt MS (every round trip
//   the host measures is MS).
// Joiner options: --nickname NAME, --rom FILE, --rom-folder DIR (the ROM
//   catalogue's root), --rom-transfer, --state-transfer, --delay N,
//   --encrypt LEVEL, --force-encryption, --listed-without-fingerprint,
//   --leave-on-player N (leave the lobby once player N is there).
// Both: --udp (through the UDP tunnel; a listed game brings its own),
//   --directory ADDR (host: list the game there), --program-folder DIR, --clock-scale K (the netplay clock runs K
//   times as fast as real time, so time-outs end sooner), --clock-real-ms MS
//   (with --clock-scale: the clock's first MS ms run at real speed, so that a
//   connect on a loaded machine is not timed out by the fast clock), --limit-s S (the
//   whole run; default 60).
//
// Game options (all modes but the hostile ones): --play N (play N frames of
//   the started game on the program's emulation thread), --log FILE (the
//   per-frame log, see tools/qxnet_play.h), --seed S (the scripted hands),
//   --chat FRAME:TEXT (say TEXT at the own FRAME-th frame; repeatable),
//   --real-time (frames paced by the system clock instead of as fast as the
//   peers allow).
//
// Output lines: "lobby: ...", "result: ok" or "result: failed: TEXT", then
// the game as agreed ("welcome: ..."), and the digests of the ROM, battery
// RAM and state received ("rom: ", "battery: ", "state: ", "none" when
// empty), and where the joiner's ROM file is ("rom-path: ...").
//
// Hostile joiner cases: hello37, hello71, length-max, wrong-type (one
// connection for each type other than HELLO), ping-wrong-type, delay-bad,
// hash-reply-bad, trickle (a HELLO one byte at a time inside the host's
// deadline, then lobby answers likewise), silent, bad-magic, hello-flags=XX
// (a HELLO with these flags), flood (the first eight again and again for
// --rounds N), stall (a late joiner that asks for the ROM and the state,
// then reads nothing for --hold-s S seconds, default 10, and sends nothing;
// --udp through the UDP tunnel; prints "stall: asked" and then how the host
// ended the link).
// Hostile host cases: refuse-9, welcome-index2, welcome-extra,
// second-hash-query, delay-index0, delay-index4, rom-over,
// transfer-wrong-type (a state where the ROM is due), length-max,
// wrong-type (connection k gets the k-th type a joiner's lobby refuses),
// channel, trickle (a WELCOME, ROM, battery and state one byte at a time),
// spectator-running, silent. --connections N serves N joiners in turn.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/sha256.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "netplay/directory_client.h"
#include "netplay/game_io.h"
#include "netplay/game_message.h"
#include "netplay/netplay_session.h"
#include "netplay/rom_identity.h"
#include "netplay/state_image.h"
#include "netplay/transport.h"
#include "netplay/udp_tunnel.h"
#include "tools/qxnet_play.h"
#include "tools/qxnet_sockets.h"
#include "tools/tool_options.h"

namespace {

using tool_options::ParseInt;

struct Options {
    std::string mode;
    std::string target;  // ROM (host), address (join) or case (hostile host)
    std::string hostileCase;
    int port = 10000;
    std::string portFile;
    int maxPlayers = 4;
    int waitPlayers = 2;
    int waitSpectators = 0;
    int peakPlayers = 0;
    bool startAlone = false;
    bool spectators = false;
    bool lateJoin = false;
    int lateJoins = 0;
    bool backBuffer = false;
    bool perPlayerDelay = false;
    int delay = -1;
    bool romTransfer = false;
    bool stateTransfer = false;
    bool sendState = false;
    int frames = 0;
    std::map<int, uint8_t> presses;
    int pad = 1;
    int encrypt = 0;
    bool forceEncryption = false;
    bool listedWithoutFingerprint = false;
    int rtt = -1;
    std::string nickname;
    std::string rom;
    std::string romFolder;
    std::string programFolder;
    int leaveOnPlayer = 0;
    int clockScale = 1;
    int clockRealMs = 0;
    int limitSeconds = 60;
    int connections = 1;
    int rounds = 1;
    int holdSeconds = 10;
    bool udp = false;
    std::string directory;
    PlayOptions play;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: qxnet host ROM | join HOST[:PORT] | spectate HOST[:PORT] | join-listed DIRECTORY |\n"
                 "             hostile-join HOST[:PORT] CASE | hostile-host CASE  [options]\n"
                 "       (see the head of tools/qxnet.cpp)\n");
}

bool ParseArgs(int argc, char** argv, Options* o, std::string* why) {
    if (argc < 2) {
        *why = "no mode named";
        return false;
    }
    o->mode = argv[1];
    int first = 2;
    if (o->mode == "host" || o->mode == "join" || o->mode == "spectate" ||
        o->mode == "hostile-host" || o->mode == "join-listed") {
        if (argc < 3) {
            *why = "no " + std::string(o->mode == "host" ? "ROM" : o->mode == "hostile-host" ? "case" : "address") + " named";
            return false;
        }
        o->target = argv[2];
        first = 3;
    } else if (o->mode == "hostile-join") {
        if (argc < 4) {
            *why = "hostile-join needs an address and a case";
            return false;
        }
        o->target = argv[2];
        o->hostileCase = argv[3];
        first = 4;
    } else {
        *why = "unknown mode: " + o->mode;
        return false;
    }
    if (o->mode == "hostile-host") o->hostileCase = o->target;
    for (int i = first; i < argc; i++) {
        const std::string a = argv[i];
        const char* v = nullptr;
        auto next = [&]() {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        auto number = [&](int* out, int lo, int hi) {
            return next() && ParseInt(v, out) && *out >= lo && *out <= hi;
        };
        bool ok = true;
        if (a == "--port") ok = number(&o->port, 0, 65535);
        else if (a == "--port-file") ok = next() && (o->portFile = v, true);
        else if (a == "--max-players") ok = number(&o->maxPlayers, 2, 4);
        else if (a == "--wait-players") ok = number(&o->waitPlayers, 1, 4);
        else if (a == "--wait-spectators") ok = number(&o->waitSpectators, 0, 8);
        else if (a == "--peak-players") ok = number(&o->peakPlayers, 1, 4);
        else if (a == "--start-alone") o->startAlone = true;
        else if (a == "--spectators") o->spectators = true;
        else if (a == "--late-join") o->lateJoin = true;
        else if (a == "--late-joins") ok = number(&o->lateJoins, 0, 11);
        else if (a == "--back-buffer") o->backBuffer = true;
        else if (a == "--per-player-delay") o->perPlayerDelay = true;
        else if (a == "--delay") ok = number(&o->delay, 0, 20);
        else if (a == "--rom-transfer") o->romTransfer = true;
        else if (a == "--state-transfer") o->stateTransfer = true;
        else if (a == "--send-state") o->sendState = true;
        else if (a == "--frames") ok = number(&o->frames, 0, 100000);
        else if (a == "--press") ok = next() && tool_options::ParsePress(v, &o->presses);
        else if (a == "--pad") ok = number(&o->pad, 1, 4);
        else if (a == "--encrypt") ok = number(&o->encrypt, 0, 2);
        else if (a == "--force-encryption") o->forceEncryption = true;
        else if (a == "--listed-without-fingerprint") o->listedWithoutFingerprint = true;
        else if (a == "--rtt") ok = number(&o->rtt, 0, 100000);
        else if (a == "--nickname") ok = next() && (o->nickname = v, true);
        else if (a == "--rom") ok = next() && (o->rom = v, true);
        else if (a == "--rom-folder") ok = next() && (o->romFolder = v, true);
        else if (a == "--program-folder") ok = next() && (o->programFolder = v, true);
        else if (a == "--leave-on-player") ok = number(&o->leaveOnPlayer, 1, 3);
        else if (a == "--clock-scale") ok = number(&o->clockScale, 1, 100000);
        else if (a == "--clock-real-ms") ok = number(&o->clockRealMs, 0, 60000);
        else if (a == "--limit-s") ok = number(&o->limitSeconds, 1, 3600);
        else if (a == "--connections") ok = number(&o->connections, 1, 100);
        else if (a == "--rounds") ok = number(&o->rounds, 1, 1000);
        else if (a == "--hold-s") ok = number(&o->holdSeconds, 0, 3600);
        else if (a == "--udp") o->udp = true;
        else if (a == "--directory") ok = next() && (o->directory = v, true);
        else if (a == "--play") ok = number(&o->play.frames, 1, 10000000);
        else if (a == "--real-time") o->play.realTime = true;
        else if (a == "--log") ok = next() && (o->play.logPath = v, true);
        else if (a == "--seed") {
            int seed = 0;
            ok = number(&seed, 0, 1 << 30);
            o->play.seed = unsigned(seed);
        } else if (a == "--chat") {
            ok = next();
            const char* colon = ok ? std::strchr(v, ':') : nullptr;
            int frame = 0;
            ok = colon && ParseInt(std::string(v, colon).c_str(), &frame) && frame >= 0;
            if (ok) o->play.chat[frame] = colon + 1;
        }
        else ok = false;
        if (!ok) {
            *why = "bad argument: " + a + (v ? std::string(" ") + v : std::string());
            return false;
        }
    }
    return true;
}

// The netplay clock for tests: real milliseconds times a scale, and, with a
// fixed round trip, a fine counter that moves that many milliseconds between
// each reading and the next (a ping reads it once before and once after).
class TestClock final : public NetClockSource {
 public:
    TestClock(int scale, int realMs, int rtt)
        : scale_(uint32_t(scale)), realMs_(uint64_t(realMs)), rtt_(rtt) {}
    uint32_t TickMs() override {
        const auto ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_).count());
        const uint64_t real = std::min(ms, realMs_);
        return uint32_t(1000 + real + (ms - real) * scale_);
    }
    bool CounterFrequency(uint64_t* perSecond) override {
        if (rtt_ < 0) return SystemNetClock().CounterFrequency(perSecond);
        *perSecond = 1000;
        return true;
    }
    uint64_t Counter() override {
        if (rtt_ < 0) return SystemNetClock().Counter();
        return readings_++ * uint64_t(rtt_);
    }

 private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    uint32_t scale_;
    uint64_t realMs_;
    int rtt_;
    uint64_t readings_ = 0;
};

void Sleep10() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

std::string Digest(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "none";
    uint8_t d[kSha256Bytes];
    ComputeSha256(bytes.data(), bytes.size(), d);
    return Sha256Hex(d) + " (" + std::to_string(bytes.size()) + " bytes)";
}

bool WritePortFile(const Options& o, int port) {
    if (o.portFile.empty()) return true;
    const std::string text = std::to_string(port) + "\n";
    return WriteFileAtomic(o.portFile, text.data(), text.size()) == WriteResult::kOk;
}

void PrintGame(NetplaySession& s) {
    const NetplaySettings& g = s.settings;
    std::printf("welcome: index=%d players=%d state-transfer=%d back-buffer=%d frame=%u\n",
                s.ownIndex.load(), g.players, g.allowStateTransfer ? 1 : 0, g.backBuffer ? 1 : 0,
                s.frameNumber);
    std::printf("delays: %d,%d,%d,%d\n", g.playerDelays[0], g.playerDelays[1], g.playerDelays[2],
                g.playerDelays[3]);
    std::printf("options: %d,%d,%d,%d,%d\n", g.optionBytes[0], g.optionBytes[1], g.optionBytes[2],
                g.optionBytes[3], g.optionBytes[4]);
    std::printf("names:");
    for (int i = 0; i < g.players && i < 4; i++) std::printf(" [%s]", s.names[i].c_str());
    std::printf("\n");
    std::printf("game: %s\n", Sha256Hex(g.romSha256.data()).c_str());
}

// Polls the worker until it ends or the run's limit; the lobby's changes
// are printed as they happen.
int WaitForWorker(NetplaySession& s, const Options& o, const std::function<bool()>& step) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(o.limitSeconds);
    int players = -1, spectators = -1, index = -2;
    for (;;) {
        const int r = s.PollWorker();
        if (r != 0) return r;
        if (s.playerCount.load() != players || s.spectatorCount.load() != spectators ||
            s.assignedIndex.load() != index) {
            players = s.playerCount.load();
            spectators = s.spectatorCount.load();
            index = s.assignedIndex.load();
            std::printf("lobby: players=%d spectators=%d index=%d\n", players, spectators, index);
            std::fflush(stdout);
        }
        if (!step()) return 0;
        if (std::chrono::steady_clock::now() > limit) {
            std::printf("result: limit reached\n");
            return 0;
        }
        Sleep10();
    }
}

// A machine with screen buffers, run for the options' frames with their
// presses in the chosen pad.
struct Machine {
    std::unique_ptr<NES> nes;
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0);
    std::vector<uint8_t> attributes = std::vector<uint8_t>(kScreenLines, 0);

    bool Open(const std::string& rom) {
        try {
            nes = std::make_unique<NES>(rom.c_str(), true);
        } catch (const char* text) {
            std::fprintf(stderr, "qxnet: %s\n", text);
            return false;
        } catch (...) {
            std::fprintf(stderr, "qxnet: cannot open %s\n", rom.c_str());
            return false;
        }
        nes->ppu->SetScreenBuffers(screen.data(), attributes.data());
        return true;
    }
    void Run(const Options& o) {
        for (int f = 0; f < o.frames; f++) {
            auto it = o.presses.find(f);
            const uint32_t pressed = it != o.presses.end() ? it->second : 0;
            nes->pad->SetSyncWord(pressed << (8 * (o.pad - 1)));
            nes->RunFrame(0);
        }
    }
};

int RunHost(const Options& o) {
    Machine m;
    if (!m.Open(o.target)) return 2;
    if (o.pad > 2) m.nes->SetNetplayMode(1, 4);
    m.Run(o);
    if (o.pad > 2) m.nes->SetNetplayMode(0, 2);

    NetplaySettings g;
    g.isHost = true;
    NetplayRomIdentity id;
    if (!CaptureRomIdentity(m.nes.get(), &id)) {
        std::fprintf(stderr, "qxnet: %s has no netplay identity\n", o.target.c_str());
        return 2;
    }
    g.romImage = id.romImage;
    std::memcpy(g.romSha256.data(), id.romSha256, kDigestSize);
    std::memcpy(g.optionBytes.data(), id.optionBytes, 5);
    g.gameTitle = id.gameTitle;
    g.port = uint16_t(o.port);
    g.maxPlayers = o.maxPlayers;
    g.allowSpectators = o.spectators;
    g.allowLateJoin = o.lateJoin;
    g.backBuffer = o.backBuffer;
    g.perPlayerDelay = o.perPlayerDelay;
    g.inputDelay = o.delay;
    g.allowRomTransfer = o.romTransfer;
    g.allowStateTransfer = o.stateTransfer;
    g.encryptionLevel = o.encrypt;
    g.nickname = o.nickname.empty() ? "Host" : o.nickname;
    g.udp = o.udp;
    g.directoryAddress = o.directory;
    if (o.sendState && !CaptureStateImage(*m.nes, g.stateImage)) {
        std::fprintf(stderr, "qxnet: no state captured\n");
        return 2;
    }
    // The battery travels with the start request, as the dialog gives it.
    NetplaySettings startRecord;
    startRecord.optionBytes = g.optionBytes;
    CaptureBatteryImage(*m.nes, startRecord.batteryImage);

    auto session = std::make_unique<NetplaySession>();
    if (!session->StartWorker(g)) {
        std::printf("result: failed: %s\n", session->errorText.c_str());
        return 1;
    }
    NetplaySession& s = *session;
    bool portWritten = false, askedAlone = false, peaked = o.peakPlayers == 0;
    const int r = WaitForWorker(s, o, [&]() {
        if (!portWritten && s.gamePort.load() != 0) {
            portWritten = true;
            std::printf("port: %d\n", s.gamePort.load());
            std::fflush(stdout);
            if (!WritePortFile(o, s.gamePort.load())) return false;
        }
        if (o.startAlone && !askedAlone && portWritten) {
            askedAlone = true;
            s.RequestStart(nullptr);
            std::printf("start-alone: %s\n", s.startFlag.load() ? "taken" : "ignored");
            std::fflush(stdout);
        }
        if (s.playerCount.load() >= o.peakPlayers) peaked = true;
        if (peaked && s.playerCount.load() == o.waitPlayers &&
            s.spectatorCount.load() >= o.waitSpectators && s.startFlag.load() == 0)
            s.RequestStart(&startRecord);
        return true;
    });
    if (r != 1) {
        std::printf("result: failed: %s\n", r == 0 ? "no start" : s.errorText.c_str());
        return 1;
    }
    std::printf("result: ok\n");
    std::printf("players=%d spectators=%d\n", s.playerCount.load(), s.spectatorCount.load());
    PrintGame(s);
    std::printf("battery: %s\n", Digest(s.settings.batteryImage).c_str());
    std::printf("state: %s\n", Digest(s.settings.stateImage).c_str());
    std::printf("listening: %s\n", s.listeningSocket != kNoSocket ? "open" : "closed");
    std::fflush(stdout);
    // A tunnel closed at once would cut off what it has not delivered yet:
    // the host lingers until each joiner has closed its side.
    // (A game played lingers so at its end.)
    if (o.udp && o.lateJoins == 0 && o.play.frames == 0) WaitForPeersToClose(s, o.limitSeconds);
    if (o.lateJoins > 0) {
        if (!s.StartGame(m.nes.get())) {
            std::printf("late: the game did not start\n");
            return 1;
        }
        const int before = s.playerCount.load() + s.spectatorCount.load();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(o.limitSeconds);
        // Each hand-over goes out while the next joiner is awaited, and
        // whole before the end.
        while (s.playerCount.load() + s.spectatorCount.load() < before + o.lateJoins ||
               s.LateJoinersWaiting()) {
            s.TakePendingJoiner(m.nes.get(), NetBytes());
            s.SendHandOvers();
            if (std::chrono::steady_clock::now() > limit) {
                std::printf("late: limit reached\n");
                return 1;
            }
            Sleep10();
        }
        std::printf("late: players=%d spectators=%d\n", s.playerCount.load(),
                    s.spectatorCount.load());
        std::printf("names:");
        for (int i = 0; i < s.settings.players; i++) std::printf(" [%s]", s.names[i].c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
    if (o.play.frames > 0 && o.lateJoins == 0) {
        PlayOptions play = o.play;
        play.limitSeconds = o.limitSeconds;
        play.lingerForPeers = o.udp;
        return PlayNetplayGame(s, *m.nes, play);
    }
    s.Stop();
    return 0;
}

// The first game the directory lists, asked again until one is there.
bool PickListedGame(const Options& o, NetplaySettings* g) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(o.limitSeconds);
    do {
        std::vector<std::string> addresses, lines, fingerprints;
        std::vector<uint8_t> transports;
        if (ListWaitingGames(o.target, false, &addresses, &lines, &fingerprints, &transports) &&
            !addresses.empty()) {
            std::printf("listed: %s\n", lines[0].c_str());
            g->hostAddress = addresses[0];
            g->udp = transports[0] != 0;
            g->listedFingerprint = fingerprints[0];
            g->listedWithoutFingerprint = fingerprints[0].empty();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    std::printf("result: failed: nothing listed\n");
    return false;
}

int RunJoin(const Options& o, bool spectate) {
    NetplaySettings g;
    g.hostAddress = o.target;
    g.udp = o.udp;
    g.nickname = o.nickname;
    g.allowRomTransfer = o.romTransfer;
    g.allowStateTransfer = o.stateTransfer;
    g.joinAsSpectator = spectate;
    g.inputDelay = o.delay;
    g.encryptionLevel = o.encrypt;
    g.forceEncryption = o.forceEncryption;
    g.listedWithoutFingerprint = o.listedWithoutFingerprint;
    if (o.mode == "join-listed" && !PickListedGame(o, &g)) return 1;
    if (!o.rom.empty()) {
        NetplayRomIdentity id;
        if (!CaptureRomIdentityFromFile(o.rom, &id)) {
            std::fprintf(stderr, "qxnet: %s has no netplay identity\n", o.rom.c_str());
            return 2;
        }
        g.romPath = o.rom;
        std::memcpy(g.romSha256.data(), id.romSha256, kDigestSize);
    }
    if (!o.romFolder.empty()) {
        config.path.RomPathUse = 1;
        std::snprintf(config.path.RomPath, sizeof config.path.RomPath, "%s", o.romFolder.c_str());
    }
    auto session = std::make_unique<NetplaySession>();
    NetplaySession& s = *session;
    if (!s.StartWorker(g)) {
        std::printf("result: failed: %s\n", s.errorText.c_str());
        return 1;
    }
    bool left = false;
    const int r = WaitForWorker(s, o, [&]() {
        if (o.leaveOnPlayer > 0 && s.pings[o.leaveOnPlayer].load() >= 0) {
            left = true;
            return false;
        }
        return true;
    });
    if (left) {
        s.Stop();
        std::printf("result: left the lobby\n");
        return 0;
    }
    if (r != 1) {
        std::printf("result: failed: %s\n", r == 0 ? "no start" : s.errorText.c_str());
        return 1;
    }
    std::printf("result: ok\n");
    PrintGame(s);
    std::printf("rom: %s\n", Digest(s.settings.romImage).c_str());
    std::printf("battery: %s\n", Digest(s.settings.batteryImage).c_str());
    std::printf("state: %s\n", Digest(s.settings.stateImage).c_str());
    std::string path;
    const bool found = GetNetplayRomPath(nullptr, s.settings, &path);
    std::printf("rom-path: %s %s\n", found ? "ok" : "refused", path.c_str());
    std::fflush(stdout);
    if (o.play.frames > 0) {
        Machine m;
        if (!found || path.empty() || !m.Open(path)) {
            std::printf("play: no ROM to play\n");
            s.Stop();
            return 1;
        }
        PlayOptions play = o.play;
        play.limitSeconds = o.limitSeconds;
        return PlayNetplayGame(s, *m.nes, play);
    }
    s.Stop();
    return 0;
}

// --- The hostile peer. ---------------------------------------------------

constexpr uint32_t kHostileWaitMs = 20000;

NetBytes Frame(uint8_t type, const NetBytes& payload) {
    NetBytes out{type};
    AppendU32LE(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

bool SendBytes(SocketHandle s, const NetBytes& bytes) {
    return SendAll(s, bytes.data(), uint32_t(bytes.size()), NetTick(), kHostileWaitMs, nullptr);
}

// One byte at a time, `gapMs` apart.
bool Trickle(SocketHandle s, const NetBytes& bytes, int gapMs) {
    for (uint8_t b : bytes) {
        if (!SendAll(s, &b, 1, NetTick(), kHostileWaitMs, nullptr)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return true;
}

// How the peer ended the link: "closed" (an orderly close, with what came
// before it), or "open" when it still held it after the wait.
std::string AwaitClose(SocketHandle s, uint32_t waitMs) {
    const uint32_t start = NetTick();
    size_t bytes = 0;
    uint8_t buffer[4096];
    NetBytes head;
    for (;;) {
        if (!WaitSocketReady(s, false, start, waitMs, nullptr)) return "open";
        const int r = Sockets().Recv(s, buffer, sizeof buffer);
        if (r == 0 || r == kIoError) break;
        if (r > 0) {
            head.insert(head.end(), buffer, buffer + std::min<size_t>(size_t(r), 6 - head.size()));
            bytes += size_t(r);
        }
    }
    if (bytes == 0) return "closed without a reply";
    std::string text = "closed after " + std::to_string(bytes) + " bytes, first type " +
                       std::to_string(head[0]);
    // A refusal: its code.
    if (head.size() == 6 && head[0] == uint8_t(GameMessageType::Result) && ReadU32LE(&head[1]) == 1)
        text += ", code " + std::to_string(head[5]);
    return text;
}

NetBytes ValidHello(const std::string& nickname) {
    const uint8_t digest[kDigestSize] = {};
    // Without HashQuery: a host with ROM transfer takes it in without asking.
    return BuildHello(HelloFlags::LateJoin | HelloFlags::BackBuffer | HelloFlags::AcceptsRom |
                          HelloFlags::AcceptsState,
                      digest, nickname);
}

SocketHandle Connect(const std::string& address) {
    NetAddress to;
    if (!ResolveHostPort(address, 10000, &to)) return kNoSocket;
    return ConnectTcp(to, 8000, nullptr);
}

// Answers the host's lobby the way a joiner does (pings echoed, delays
// automatic, no ROM), each reply sent one byte at a time with `gapMs`
// between them; true once a DELAY INFO was answered.
bool AnswerLobby(const PeerLink& link, int gapMs, int delayInfos) {
    int answered = 0;
    while (answered < delayInfos) {
        NetBytes payload;
        GameMessageType type;
        if (!ReceiveMessage(link, GameMessageType::Any, &payload, kLobbyMessageMax, kHostileWaitMs,
                            nullptr, &type))
            return false;
        NetBytes reply;
        if (type == GameMessageType::Ping) {
            reply = Frame(uint8_t(GameMessageType::Ping), payload);
        } else if (type == GameMessageType::DelayInfo) {
            reply = Frame(uint8_t(GameMessageType::DelayInfo), BuildDelayReply(-1));
            answered++;
        } else if (type == GameMessageType::RomHashQuery) {
            reply = Frame(uint8_t(GameMessageType::RomHashReply), NetBytes{0});
        } else {
            return false;
        }
        if (!Trickle(link.mainSocket, reply, gapMs)) return false;
    }
    return true;
}

// One hostile joiner connection; prints what the host did.
void HostileJoinOnce(const std::string& address, const std::string& name, const NetBytes& first,
                     const std::function<void(const PeerLink&)>& after = nullptr) {
    PeerLink link;
    link.mainSocket = Connect(address);
    if (!link.IsOpen()) {
        std::printf("%s: no connection\n", name.c_str());
        return;
    }
    if (!first.empty()) SendBytes(link.mainSocket, first);
    if (after) after(link);
    std::printf("%s: %s\n", name.c_str(), AwaitClose(link.mainSocket, kHostileWaitMs).c_str());
    std::fflush(stdout);
    link.Close();
}

NetBytes HelloOfSize(size_t size) {
    NetBytes hello = ValidHello("Hostile");
    hello.resize(size, 'x');
    return Frame(uint8_t(GameMessageType::Hello), hello);
}

// A late joiner that asks for the ROM (its digest is zeros and it does not
// answer hash queries) and the state, and then neither reads nor sends.
void Stall(const Options& o) {
    UdpTunnel tunnel;
    PeerLink link;
    if (o.udp) {
        NetAddress to;
        if (ResolveHostPort(o.target, 10000, &to)) link.mainSocket = tunnel.Connect(to, nullptr);
    } else {
        link.mainSocket = Connect(o.target);
    }
    if (!link.IsOpen() || !SendBytes(link.mainSocket, Frame(1, ValidHello("Stranger")))) {
        std::printf("stall: no connection\n");
        return;
    }
    std::printf("stall: asked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(o.holdSeconds));
    std::printf("stall: %s\n", AwaitClose(link.mainSocket, kHostileWaitMs).c_str());
    std::fflush(stdout);
    link.Close();
    tunnel.Close();
}

int RunHostileJoin(const Options& o) {
    const std::string& c = o.hostileCase;
    const std::string& at = o.target;
    for (int round = 0; round < o.rounds; round++) {
        const bool all = c == "flood";
        if (all || c == "hello37") HostileJoinOnce(at, "hello37", HelloOfSize(37));
        if (all || c == "hello71") HostileJoinOnce(at, "hello71", HelloOfSize(71));
        if (all || c == "length-max") {
            NetBytes header{uint8_t(GameMessageType::Hello)};
            AppendU32LE(header, 0xFFFFFFFFu);
            HostileJoinOnce(at, "length-max", header);
        }
        if (all || c == "wrong-type") {
            for (int t : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255})
                HostileJoinOnce(at, "wrong-type " + std::to_string(t),
                                Frame(uint8_t(t), ValidHello("Hostile")));
        }
        if (all || c == "ping-wrong-type") {
            // Admission measures the round trip: the echo comes back as
            // another type.
            HostileJoinOnce(at, "ping-wrong-type", Frame(1, ValidHello("Hostile")),
                            [](const PeerLink& link) {
                                NetBytes payload;
                                if (ReceiveMessage(link, GameMessageType::Ping, &payload, 1,
                                                   kHostileWaitMs, nullptr))
                                    SendBytes(link.mainSocket,
                                              Frame(uint8_t(GameMessageType::DelayInfo), payload));
                            });
        }
        if (all || c == "delay-bad") {
            HostileJoinOnce(at, "delay-bad", Frame(1, ValidHello("Hostile")),
                            [](const PeerLink& link) {
                                for (;;) {
                                    NetBytes payload;
                                    GameMessageType type;
                                    if (!ReceiveMessage(link, GameMessageType::Any, &payload,
                                                        kLobbyMessageMax, kHostileWaitMs, nullptr,
                                                        &type))
                                        return;
                                    if (type == GameMessageType::Ping) {
                                        SendBytes(link.mainSocket, Frame(8, payload));
                                    } else {
                                        // A delay of 21 frames does not exist.
                                        SendBytes(link.mainSocket, Frame(9, NetBytes{21}));
                                        return;
                                    }
                                }
                            });
        }
        if (all || c == "hash-reply-bad") {
            // A joiner with another digest that answers queries is asked
            // about its ROM; the reply has two bytes.
            NetBytes hello = ValidHello("Hostile");
            hello[4] |= HelloFlags::HashQuery;
            HostileJoinOnce(at, "hash-reply-bad", Frame(1, hello), [](const PeerLink& link) {
                NetBytes payload;
                if (ReceiveMessage(link, GameMessageType::RomHashQuery, &payload, 32,
                                   kHostileWaitMs, nullptr))
                    SendBytes(link.mainSocket, Frame(11, NetBytes{1, 1}));
            });
        }
        if (all || c == "silent") HostileJoinOnce(at, "silent", NetBytes());
        if (c == "bad-magic") {
            NetBytes hello = ValidHello("Hostile");
            hello[3] = '2';
            HostileJoinOnce(at, c, Frame(1, hello));
        }
        if (c.compare(0, 12, "hello-flags=") == 0) {
            // A HELLO with the given flags (two hex digits).
            NetBytes hello = ValidHello("Hostile");
            hello[4] = uint8_t(std::strtoul(c.c_str() + 12, nullptr, 16));
            HostileJoinOnce(at, c, Frame(1, hello));
        }
        if (c == "stall") Stall(o);
        if (c == "trickle") {
            // Inside the host's 1500 ms for the HELLO (43 bytes, 20 ms apart),
            // then every lobby answer likewise; the host takes it in.
            PeerLink link;
            link.mainSocket = Connect(at);
            const bool ok = link.IsOpen() &&
                            Trickle(link.mainSocket, Frame(1, ValidHello("Trickler")), 20) &&
                            AnswerLobby(link, 20, 2);
            std::printf("trickle: %s\n", ok ? "admitted" : "dropped");
            std::fflush(stdout);
            link.Close();
        }
    }
    return 0;
}

// The hostile host: a listening socket; each joiner's HELLO is read, then
// the case is played.
NetBytes WelcomePayload(uint8_t index, uint8_t players, bool running) {
    WelcomeMessage w;
    w.index = index;
    w.players = players;
    w.flags = kWelcomeStateTransfer;
    for (int i = 0; i < 4; i++) w.names[i] = "H" + std::to_string(i);
    return BuildWelcome(w, running);
}

void HostileHostCase(const std::string& c, int k, const PeerLink& link) {
    const SocketHandle s = link.mainSocket;
    auto lobby = [&](uint8_t type, const NetBytes& payload) { SendBytes(s, Frame(type, payload)); };
    if (c == "refuse-9") {
        lobby(2, NetBytes{9});
    } else if (c == "welcome-index2") {
        lobby(2, WelcomePayload(2, 2, false));
    } else if (c == "welcome-extra") {
        NetBytes w = WelcomePayload(1, 2, false);
        w.push_back(0);
        lobby(2, w);
        lobby(3, NetBytes());
        lobby(4, NetBytes());
        lobby(5, NetBytes());
    } else if (c == "second-hash-query") {
        lobby(10, NetBytes(32, 0x11));
        NetBytes reply;
        ReceiveMessage(link, GameMessageType::RomHashReply, &reply, 1, kHostileWaitMs, nullptr);
        lobby(10, NetBytes(32, 0x11));
    } else if (c == "delay-index0" || c == "delay-index4") {
        DelayInfoMessage info;
        info.index = 1;
        NetBytes p = BuildDelayInfo(info);
        p[2] = c == "delay-index0" ? 0 : 4;
        lobby(9, p);
    } else if (c == "rom-over") {
        lobby(2, WelcomePayload(1, 2, false));
        NetBytes rom(kRomImageMax + 1, 0x4E);
        SendBytes(s, Frame(3, rom));
    } else if (c == "transfer-wrong-type") {
        // A state where the ROM is due.
        lobby(2, WelcomePayload(1, 2, false));
        lobby(5, NetBytes());
    } else if (c == "length-max") {
        NetBytes header{8};
        AppendU32LE(header, 0xFFFFFFFFu);
        SendBytes(s, header);
    } else if (c == "wrong-type") {
        static const uint8_t kTypes[] = {0, 1, 3, 4, 5, 6, 7, 11, 14, 16, 255};
        lobby(kTypes[size_t(k) % sizeof kTypes], NetBytes{0});
    } else if (c == "channel") {
        lobby(15, NetBytes{2});
    } else if (c == "trickle") {
        NetBytes all = Frame(2, WelcomePayload(1, 2, false));
        for (const NetBytes& part : {Frame(3, NetBytes()), Frame(4, NetBytes(16, 0xB7)),
                                     Frame(5, NetBytes())})
            all.insert(all.end(), part.begin(), part.end());
        Trickle(s, all, 2);
    } else if (c == "spectator-running") {
        lobby(12, NetBytes());
        lobby(13, WelcomePayload(4, 2, true));
        lobby(3, NetBytes());
        lobby(4, NetBytes());
        lobby(5, NetBytes());
    } else if (c == "silent") {
        // Nothing: the joiner's lobby deadline ends it.
    }
}

int RunHostileHost(const Options& o) {
    SocketHandle listener = Sockets().OpenTcp();
    if (listener == kNoSocket || !SetNonBlockingNoDelay(listener) ||
        !Sockets().BindListen(listener, 0, uint16_t(o.port), 3)) {
        std::fprintf(stderr, "qxnet: cannot listen\n");
        return 2;
    }
    const int port = Sockets().LocalPort(listener);
    std::printf("port: %d\n", port);
    std::fflush(stdout);
    if (!WritePortFile(o, port)) return 2;
    for (int k = 0; k < o.connections; k++) {
        if (!WaitSocketReady(listener, false, NetTick(), uint32_t(o.limitSeconds) * 1000, nullptr))
            return 1;
        PeerLink link;
        link.mainSocket = Sockets().Accept(listener);
        if (!link.IsOpen() || !SetNonBlockingNoDelay(link.mainSocket)) return 1;
        NetBytes hello;
        if (!ReceiveMessage(link, GameMessageType::Hello, &hello, kHelloMax, kHostileWaitMs,
                            nullptr)) {
            std::printf("joiner %d: no hello\n", k);
        } else {
            HelloMessage h;
            ParseHello(hello, &h);
            std::printf("joiner %d: hello %zu bytes, flags %02x, nickname [%s]\n", k, hello.size(),
                        h.flags, h.nickname.c_str());
        }
        std::fflush(stdout);
        HostileHostCase(o.hostileCase, k, link);
        // The joiner is to end the link; the host holds it for the whole
        // run, so a joiner that took the case for good would wait instead.
        AwaitClose(link.mainSocket, uint32_t(o.limitSeconds) * 1000);
        link.Close();
    }
    Sockets().Close(listener);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string why;
    if (!ParseArgs(argc, argv, &o, &why)) {
        std::fprintf(stderr, "qxnet: %s\n", why.c_str());
        Usage();
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 4096);
    if (!StartSocketsLayer()) {
        std::fprintf(stderr, "qxnet: the sockets layer did not start\n");
        return 2;
    }
    std::string folder = o.programFolder.empty() ? "." : o.programFolder;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    SetProgramFolder(folder.c_str());
    config.emulation.AutoIPS = 0;

    TestClock clock(o.clockScale, o.clockRealMs, o.rtt);
    if (o.clockScale != 1 || o.rtt >= 0) SetNetClock(&clock);
    int status = 2;
    if (o.mode == "host") status = RunHost(o);
    else if (o.mode == "join" || o.mode == "join-listed") status = RunJoin(o, false);
    else if (o.mode == "spectate") status = RunJoin(o, true);
    else if (o.mode == "hostile-join") status = RunHostileJoin(o);
    else if (o.mode == "hostile-host") status = RunHostileHost(o);
    std::fflush(stdout);
    SetNetClock(nullptr);
    return status;
}
