// The frame loop's order of work on every line, per render method and
// television system, recorded through stand-ins for the picture processor,
// the CPU, the controller hub and the board. This file supplies those parts'
// operations itself, so the test links the loop alone (core/frame_loop.cpp)
// and sees every call it makes and every CPU slice it asks for.
//
// The expected order is written out below as the steps of one line for each
// method and kind of line, apart from the loop's own code, so that a step
// that moves in either shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"

namespace {

enum Kind {
  kCheats,
  kRenderLine,
  kFrameStart,
  kNextLine,
  kLineStart,
  kDrawLine,
  kSkipLine,
  kVBlankStart,
  kVBlankEnd,
  kCopyInput,
  kOnScanline,
  kOnFrameEnd,
  kCpu,
};
const char* const kKindNames[] = {"ApplyCheats", "SetRenderLine", "FrameStart", "NextLine",
                                  "LineStart",   "DrawLine",      "SkipLine",   "VBlankStart",
                                  "VBlankEnd",   "CopyFrameInput", "OnScanline", "OnFrameEnd",
                                  "CPU"};

// One call, with the machine's counters as the call found them.
struct Event {
  Kind kind;
  int arg;   // the line; for the CPU the cycles asked for
  int arg2;  // DrawLine: spriteMax << 8 | leftClip; CPU: 1 when an NMI was pending
  uint64_t master;
  int currentLine;
  int zapperLineHit;
  bool operator==(const Event& o) const {
    return kind == o.kind && arg == o.arg && arg2 == o.arg2 && master == o.master &&
           currentLine == o.currentLine && zapperLineHit == o.zapperLineHit;
  }
};

std::string Describe(const Event& e) {
  std::ostringstream s;
  s << kKindNames[e.kind] << "(" << e.arg << ", " << e.arg2 << ") at " << e.master
    << " line " << e.currentLine << " hit " << e.zapperLineHit;
  return s.str();
}

// What the stand-ins record into, and what they answer.
struct Recorder {
  NES* nes = nullptr;
  std::vector<Event> events;
  std::set<int> sprite0Lines;
  int overrun = 0;  // cycles the CPU runs past each request (an instruction's tail)

  void Add(Kind kind, int arg = 0, int arg2 = 0) {
    events.push_back({kind, arg, arg2, nes->masterCycles, nes->currentLine, nes->zapperLineHit});
  }
};
Recorder recorder;

class RecordingBoard : public Mapper {
 public:
  using Mapper::Mapper;
  void Reset() override {}
  void OnScanline(int line) override { recorder.Add(kOnScanline, line); }
  void OnFrameEnd() override { recorder.Add(kOnFrameEnd); }
};

}  // namespace

// The stand-ins' definitions of the parts' operations the loop calls.
NES::~NES() {}
void NES::ApplyCheats() { recorder.Add(kCheats); }

int CPU::Execute(int cycles) {
  const int nmi = (irqRequest & kIrqNmi) ? 1 : 0;
  irqRequest &= uint8_t(~kIrqNmi);  // taken in this slice
  recorder.Add(kCpu, cycles, nmi);
  return cycles + recorder.overrun;
}

PPU::PPU(NES* o) : owner(o) {}
PPU::~PPU() {}
void PPU::Reset() {}
void PPU::SetRenderLine(int line) { recorder.Add(kRenderLine, line); }
void PPU::FrameStart() { recorder.Add(kFrameStart); }
void PPU::NextLine() { recorder.Add(kNextLine); }
void PPU::LineStart() { recorder.Add(kLineStart); }
void PPU::DrawLine(int line, int spriteMax, int leftClip) {
  recorder.Add(kDrawLine, line, spriteMax << 8 | leftClip);
  // In tile mode the picture processor hands the CPU 32 master cycles before
  // each of the line's 32 tiles.
  if (owner->renderMethod == 4) {
    for (int tile = 0; tile < 32; tile++) owner->AdvanceMasterCycles(32);
  }
}
void PPU::SkipLine(int line) { recorder.Add(kSkipLine, line); }
int PPU::IsSprite0Line(int line) const { return recorder.sprite0Lines.count(line) ? 1 : 0; }
void PPU::VBlankStart() { recorder.Add(kVBlankStart); }
void PPU::VBlankEnd() { recorder.Add(kVBlankEnd); }

PAD::PAD(NES* owner) : nes(owner) {}
PAD::~PAD() {}
void PAD::CopyFrameInput() { recorder.Add(kCopyInput); }
// Read only for a playing movie's overlay.
PadSyncWord PAD::GetSyncWord() const { return 0; }

// Only the tune-file driver uses the sound unit; the machine here has none.
APU::~APU() {}
void APU::Reset() {}
void APU::Write(uint16_t, uint8_t) {}
void APU::QueueExpansionWrite(uint16_t, uint8_t) {}

ROM::ROM(const char*) {}
ROM::~ROM() {}

namespace {

// The steps of one line by render method and kind of line. "adv:X" asks the
// CPU for X master cycles; "draw" is DrawLine on a line that is drawn and
// SkipLine on one that is not; "tiles" is tile mode's draw step (DrawLine,
// which runs the CPU between the tiles, or 1024 cycles and then SkipLine);
// "vblank" is the vertical-blank step.
struct MethodSteps {
  const char* line0;
  const char* visible;  // lines 1-239
  const char* line240;
  const char* vblank;  // lines 241 to the last
};
const MethodSteps kMethods[5] = {
    {"adv:line FrameStart NextLine OnScanline LineStart",
     "adv:line draw NextLine OnScanline LineStart",
     "OnFrameEnd adv:line OnScanline",
     "vblank adv:line OnScanline"},
    {"adv:line FrameStart NextLine OnScanline LineStart",
     "draw NextLine adv:line OnScanline LineStart",
     "OnFrameEnd adv:line OnScanline",
     "vblank adv:line OnScanline"},
    {"adv:hdraw FrameStart NextLine OnScanline adv:256 LineStart adv:remainder+80",
     "adv:hdraw draw NextLine OnScanline adv:256 LineStart adv:remainder+80",
     "OnFrameEnd adv:hdraw OnScanline adv:hblank",
     "vblank adv:hdraw OnScanline adv:hblank"},
    {"adv:hdraw FrameStart NextLine OnScanline adv:256 LineStart adv:remainder+80",
     "draw adv:hdraw NextLine OnScanline adv:256 LineStart adv:remainder+80",
     "OnFrameEnd adv:hdraw OnScanline adv:hblank",
     "vblank adv:hdraw OnScanline adv:hblank"},
    {"adv:1024 FrameStart NextLine adv:80 OnScanline adv:176 LineStart adv:remainder+80",
     "tiles NextLine adv:80 OnScanline adv:176 LineStart adv:remainder+80",
     "OnFrameEnd adv:hdraw OnScanline adv:hblank",
     "vblank adv:hdraw OnScanline adv:hblank"},
};

struct System {
  int lines, line, hdraw, hblank, remainder;
};
constexpr System kNtsc = {262, 1364, 1024, 340, 4};
constexpr System kPal = {312, 1278, 960, 318, 2};

struct Frame {
  int pal = 0;
  int method = 0;
  int draw = 1;
  bool gun = false;
  int zapperY = 0;
  bool nmiEnabled = false;
  bool cheats = false;
  int overrun = 0;
  std::set<int> sprite0Lines;
};

constexpr int kSpriteMax = 1;
constexpr int kLeftOverLine = 123;
constexpr int kLeftClip = 1;

// The frame as the tables above describe it.
std::vector<Event> ExpectedFrame(const Frame& f) {
  const System& sys = f.pal ? kPal : kNtsc;
  std::vector<Event> out;
  uint64_t master = 0, cpu = 0;
  // What the previous frame left; the frame starts both afresh after the cheats.
  int currentLine = kLeftOverLine, hit = 1;
  bool nmiPending = false;
  auto add = [&](Kind kind, int arg = 0, int arg2 = 0) {
    out.push_back({kind, arg, arg2, master, currentLine, hit});
  };
  auto advance = [&](int m) {
    master += uint64_t(m);
    const uint64_t target = master / 12;
    if (target > cpu) {
      const int n = int(target - cpu);
      add(kCpu, n, nmiPending ? 1 : 0);
      nmiPending = false;
      cpu += uint64_t(n + f.overrun);
    }
  };
  auto amount = [&](const std::string& what) {
    if (what == "line") return sys.line;
    if (what == "hdraw") return sys.hdraw;
    if (what == "hblank") return sys.hblank;
    if (what == "remainder+80") return sys.remainder + 80;
    return std::stoi(what);
  };

  if (f.cheats) add(kCheats);
  currentLine = 0;
  hit = 0;
  for (int j = 0; j < sys.lines; j++) {
    const MethodSteps& m = kMethods[f.method];
    const char* steps = j == 0 ? m.line0 : j < 240 ? m.visible : j == 240 ? m.line240 : m.vblank;
    const bool drawn = f.draw || (f.gun && j == f.zapperY) || f.sprite0Lines.count(j);
    add(kRenderLine, j);
    std::istringstream in(steps);
    std::string step;
    while (in >> step) {
      if (step.rfind("adv:", 0) == 0) {
        advance(amount(step.substr(4)));
      } else if (step == "draw") {
        if (drawn)
          add(kDrawLine, j, kSpriteMax << 8 | kLeftClip);
        else
          add(kSkipLine, j);
      } else if (step == "tiles") {
        if (drawn) {
          add(kDrawLine, j, kSpriteMax << 8 | kLeftClip);
          for (int tile = 0; tile < 32; tile++) advance(32);
        } else {
          advance(1024);
          add(kSkipLine, j);
        }
      } else if (step == "vblank") {
        add(kCopyInput);
        if (j == sys.lines - 1) add(kVBlankEnd);
        if (j == 241) {
          add(kVBlankStart);
          if (f.nmiEnabled) nmiPending = true;
        }
      } else if (step == "FrameStart") {
        add(kFrameStart);
      } else if (step == "NextLine") {
        add(kNextLine);
      } else if (step == "LineStart") {
        add(kLineStart);
      } else if (step == "OnScanline") {
        add(kOnScanline, j);
      } else if (step == "OnFrameEnd") {
        add(kOnFrameEnd);
      } else {
        ADD_FAILURE() << "unknown step " << step;
      }
    }
    if (j < sys.lines - 1) {
      if (f.gun) hit = j == f.zapperY ? 1 : 0;
      currentLine = j + 1;
    }
  }
  return out;
}

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = config;
    config.graphics.SpriteMax = kSpriteMax;
    config.graphics.LeftClip = kLeftClip;
    ClearMemoryMap();
    nes_.cpu = &cpu_;
    nes_.ppu = &ppu_;
    nes_.pad = &pad_;
    nes_.rom = &rom_;
    nes_.mapper = &board_;
    recorder = Recorder();
    recorder.nes = &nes_;
  }
  void TearDown() override {
    nes_.cpu = nullptr;
    nes_.ppu = nullptr;
    nes_.pad = nullptr;
    nes_.rom = nullptr;
    nes_.mapper = nullptr;
    config = saved_;
  }

  // The frame the loop runs.
  std::vector<Event> RunFrame(const Frame& f) {
    nes_.timing = f.pal ? &kPalTiming : &kNtscTiming;
    nes_.renderMethod = f.method;
    nes_.masterCycles = nes_.cpuCycles = 0;
    nes_.currentLine = kLeftOverLine;
    nes_.zapperLineHit = 1;
    nes_.zapperY = f.zapperY;
    pad_.lightGun = f.gun ? 1 : 0;
    MemoryMap::ppuRegs[0] = f.nmiEnabled ? 0x80 : 0x00;
    nes_.cheats.clear();
    if (f.cheats) nes_.cheats.push_back(CheatCode{});
    recorder.events.clear();
    recorder.sprite0Lines = f.sprite0Lines;
    recorder.overrun = f.overrun;
    cpu_.irqRequest = 0;
    nes_.RunFrame(f.draw);
    return recorder.events;
  }

  // Both sequences, compared event by event so a failure names the first
  // place they part.
  void ExpectFrame(const Frame& f) {
    SCOPED_TRACE(::testing::Message() << (f.pal ? "PAL" : "NTSC") << " method " << f.method
                                      << " draw " << f.draw);
    const std::vector<Event> actual = RunFrame(f);
    const std::vector<Event> expected = ExpectedFrame(f);
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; i++) {
      if (!(actual[i] == expected[i])) {
        ADD_FAILURE() << "event " << i << ": " << Describe(actual[i]) << ", expected "
                      << Describe(expected[i]);
        return;
      }
    }
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(nes_.currentLine, (f.pal ? kPal : kNtsc).lines - 1);
  }

  Config saved_;
  NES nes_{NES::Bare{}};
  CPU cpu_{&nes_};
  PPU ppu_{&nes_};
  PAD pad_{&nes_};
  ROM rom_{""};
  RecordingBoard board_{&nes_};
};

TEST_F(FrameLoopTest, EveryLineFollowsItsMethodsSteps) {
  for (int pal = 0; pal < 2; pal++) {
    for (int method = 0; method < 5; method++) {
      // Every line drawn, with NMIs and cheats on.
      Frame drawn;
      drawn.pal = pal;
      drawn.method = method;
      drawn.nmiEnabled = true;
      drawn.cheats = true;
      ExpectFrame(drawn);

      // An undrawn frame: only the sprite-0 lines and the light gun's line
      // are drawn; the CPU runs past each slice it is given.
      Frame undrawn;
      undrawn.pal = pal;
      undrawn.method = method;
      undrawn.draw = 0;
      undrawn.gun = true;
      undrawn.zapperY = 77;
      undrawn.sprite0Lines = {1, 100, 239};
      undrawn.overrun = 3;
      ExpectFrame(undrawn);
    }
  }
}

TEST_F(FrameLoopTest, NetplayGamesRunWithoutCheats) {
  Frame f;
  f.cheats = true;
  nes_.netplayMode = 1;
  const std::vector<Event> events = RunFrame(f);
  ASSERT_FALSE(events.empty());
  EXPECT_NE(events[0].kind, kCheats);
  nes_.netplayMode = 0;
  EXPECT_EQ(RunFrame(f)[0].kind, kCheats);
}

// The lengths follow from the steps, but they are what the games feel: a PAL
// drawn line of methods 2 and 3 lasts 1298 master cycles and one of method 4
// 1362, where vertical-blank lines keep the system's 1278.
TEST_F(FrameLoopTest, FrameLengths) {
  const struct {
    int pal, method;
    uint64_t master;
  } cases[] = {
      {0, 0, 357368}, {0, 1, 357368}, {0, 2, 357368}, {0, 3, 357368}, {0, 4, 357368},
      {1, 0, 398736}, {1, 1, 398736}, {1, 2, 240 * 1298 + 72 * 1278},
      {1, 3, 240 * 1298 + 72 * 1278}, {1, 4, 240 * 1362 + 72 * 1278},
  };
  for (const auto& c : cases) {
    Frame f;
    f.pal = c.pal;
    f.method = c.method;
    RunFrame(f);
    EXPECT_EQ(nes_.masterCycles, c.master) << "pal " << c.pal << " method " << c.method;
    EXPECT_EQ(nes_.cpuCycles, c.master / 12) << "pal " << c.pal << " method " << c.method;
  }
}

}  // namespace
