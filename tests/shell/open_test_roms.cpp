#include "tests/shell/open_test_roms.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr uint16_t kOrigin = 0xC000;  // the 16 KiB bank is mirrored at $8000 and $C000
constexpr size_t kPrgSize = 16384;
constexpr size_t kChrSize = 8192;

// Just enough of an assembler for the two programs: bytes, words, labels and
// relative branches resolved at the end.
class Program {
 public:
  Program() : prg_(kPrgSize, 0xEA) {}  // NOP fill

  uint16_t Here() const { return uint16_t(kOrigin + pc_); }
  void Label(const char* name) { labels_[name] = Here(); }
  Program& B(std::initializer_list<int> bytes) {
    for (int b : bytes) prg_[pc_++] = uint8_t(b);
    return *this;
  }
  Program& W(uint16_t word) { return B({word & 0xFF, word >> 8}); }
  // opcode + absolute address
  Program& Abs(int opcode, uint16_t address) { return B({opcode}).W(address); }
  Program& AbsLabel(int opcode, const char* label) {
    B({opcode});
    absFixups_.push_back({pc_, label});
    return W(0);
  }
  Program& Branch(int opcode, const char* label) {
    B({opcode, 0});
    branchFixups_.push_back({pc_ - 1, label});
    return *this;
  }
  void Data(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) prg_[pc_++] = b;
  }

  std::vector<uint8_t> Finish(const char* reset, const char* nmi) {
    for (const auto& f : branchFixups_) {
      int target = labels_.at(f.label);
      int from = kOrigin + int(f.at) + 1;
      prg_[f.at] = uint8_t(int8_t(target - from));
    }
    for (const auto& f : absFixups_) {
      uint16_t target = labels_.at(f.label);
      prg_[f.at] = uint8_t(target);
      prg_[f.at + 1] = uint8_t(target >> 8);
    }
    uint16_t resetAt = labels_.at(reset);
    uint16_t nmiAt = nmi ? labels_.at(nmi) : resetAt;
    prg_[kPrgSize - 6] = uint8_t(nmiAt);
    prg_[kPrgSize - 5] = uint8_t(nmiAt >> 8);
    prg_[kPrgSize - 4] = uint8_t(resetAt);
    prg_[kPrgSize - 3] = uint8_t(resetAt >> 8);
    prg_[kPrgSize - 2] = uint8_t(resetAt);  // IRQ: never enabled
    prg_[kPrgSize - 1] = uint8_t(resetAt >> 8);
    return prg_;
  }

 private:
  struct Fixup {
    size_t at;
    const char* label;
  };
  std::vector<uint8_t> prg_;
  size_t pc_ = 0;
  std::map<std::string, uint16_t> labels_;
  std::vector<Fixup> branchFixups_;
  std::vector<Fixup> absFixups_;
};

enum Op : int {
  LDA_IMM = 0xA9, LDA_ZP = 0xA5, LDA_ABS = 0xAD, LDA_ABSX = 0xBD, LDA_ABSY = 0xB9,
  LDX_IMM = 0xA2, LDY_IMM = 0xA0, STA_ZP = 0x85, STA_ABS = 0x8D,
  AND_IMM = 0x29, ORA_IMM = 0x09, ORA_ZP = 0x05, EOR_ZP = 0x45, LSR_A = 0x4A, ROR_ZP = 0x66, INC_ZP = 0xE6,
  CMP_IMM = 0xC9, INC_ABS = 0xEE,
  INX = 0xE8, INY = 0xC8, DEX = 0xCA, TXA = 0x8A, TXS = 0x9A,
  CPX_IMM = 0xE0, CPY_IMM = 0xC0, CMP_ZP = 0xC5, BPL = 0x10, BNE = 0xD0, BEQ = 0xF0,
  BIT_ABS = 0x2C, JMP_ABS = 0x4C, RTI = 0x40, SEI = 0x78, CLD = 0xD8,
};

// Common start: interrupts off, stack, rendering off, two vertical blanks so
// the picture unit accepts writes.
void StartUp(Program& p) {
  p.Label("reset");
  p.B({SEI, CLD, LDX_IMM, 0xFF, TXS, LDA_IMM, 0x00});
  p.Abs(STA_ABS, 0x2000).Abs(STA_ABS, 0x2001);
  p.Abs(BIT_ABS, 0x2002);
  p.Label("vblank1");
  p.Abs(BIT_ABS, 0x2002).Branch(BPL, "vblank1");
  p.Label("vblank2");
  p.Abs(BIT_ABS, 0x2002).Branch(BPL, "vblank2");
}

void SetPpuAddress(Program& p, uint16_t address) {
  p.B({LDA_IMM, address >> 8}).Abs(STA_ABS, 0x2006);
  p.B({LDA_IMM, address & 0xFF}).Abs(STA_ABS, 0x2006);
}

// The end of an NMI handler: the backdrop becomes the colour in the zero
// page byte, then the address and scroll are put back and it returns.
void SetBackdropAndReturn(Program& p, int zeroPage) {
  SetPpuAddress(p, 0x3F00);
  p.B({LDA_ZP, zeroPage}).Abs(STA_ABS, 0x2007);
  SetPpuAddress(p, 0x0000);
  p.B({LDA_IMM, 0x00}).Abs(STA_ABS, 0x2005).Abs(STA_ABS, 0x2005);
  p.B({LDA_IMM, 0x80}).Abs(STA_ABS, 0x2000);
  p.B({RTI});
}

std::vector<uint8_t> Image(const std::vector<uint8_t>& prg, const std::vector<uint8_t>& chr,
                           uint8_t flags6 = 0, uint8_t flags7 = 0) {
  const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, flags6, flags7};
  std::vector<uint8_t> image(sizeof header + prg.size() + chr.size());
  std::copy(header, header + sizeof header, image.begin());
  std::copy(prg.begin(), prg.end(), image.begin() + sizeof header);
  std::copy(chr.begin(), chr.end(), image.begin() + long(sizeof header + prg.size()));
  return image;
}

}  // namespace

namespace {

// Tile X of each quarter of the name table, scrambled per quarter so that
// rows do not repeat every eight lines.
const std::vector<uint8_t> kStillPictureSalt = {0x00, 0x5A, 0xC3, 0x2D};

}  // namespace

std::vector<uint8_t> StillPicturePalette() {
  // Backdrop and twelve colours; the sprite half repeats the backdrop first,
  // since $3F10 writes land on $3F00.
  return {0x0F, 0x01, 0x16, 0x2A, 0x0F, 0x12, 0x27, 0x30, 0x0F, 0x05, 0x19, 0x3C, 0x0F, 0x08, 0x24, 0x11,
          0x0F, 0x21, 0x06, 0x1A, 0x0F, 0x13, 0x28, 0x37, 0x0F, 0x04, 0x29, 0x31, 0x0F, 0x09, 0x25, 0x14};
}

std::vector<uint8_t> StillPictureNameTable() {
  std::vector<uint8_t> table(1024);
  for (size_t i = 0; i < table.size(); i++) table[i] = uint8_t((i & 0xFF) ^ kStillPictureSalt[i >> 8]);
  return table;
}

std::vector<uint8_t> StillPictureRom() {
  const std::vector<uint8_t> palette = StillPicturePalette();
  const std::vector<uint8_t>& pageSalt = kStillPictureSalt;

  Program p;
  StartUp(p);
  SetPpuAddress(p, 0x3F00);
  p.B({LDX_IMM, 0x00});
  p.Label("palette");
  p.AbsLabel(LDA_ABSX, "paltab").Abs(STA_ABS, 0x2007);
  p.B({INX, CPX_IMM, 0x20}).Branch(BNE, "palette");

  // Both visible name tables' 1024 bytes (tiles and attributes): tile X of a
  // page, scrambled per page so that rows do not repeat every eight lines.
  SetPpuAddress(p, 0x2000);
  p.B({LDY_IMM, 0x00});
  p.Label("page");
  p.AbsLabel(LDA_ABSY, "salt").B({STA_ZP, 0x00, LDX_IMM, 0x00});
  p.Label("tile");
  p.B({TXA, EOR_ZP, 0x00}).Abs(STA_ABS, 0x2007);
  p.B({INX}).Branch(BNE, "tile");
  p.B({INY, CPY_IMM, 0x04}).Branch(BNE, "page");

  p.B({LDA_IMM, 0x00}).Abs(STA_ABS, 0x2005).Abs(STA_ABS, 0x2005);
  p.Abs(STA_ABS, 0x2000);                    // no NMI, name table 0, patterns at $0000
  p.B({LDA_IMM, 0x0A}).Abs(STA_ABS, 0x2001);  // background only, left column shown
  p.Label("forever");
  p.AbsLabel(JMP_ABS, "forever");
  p.Label("paltab");
  p.Data(palette);
  p.Label("salt");
  p.Data(pageSalt);
  std::vector<uint8_t> prg = p.Finish("reset", nullptr);

  std::vector<uint8_t> chr(kChrSize);
  for (int tile = 0; tile < 512; tile++) {
    for (int row = 0; row < 8; row++) {
      chr[size_t(tile) * 16 + size_t(row)] = uint8_t((tile * 0x1F + row * 0x45 + 0x13) ^ (row << 3));
      chr[size_t(tile) * 16 + 8 + size_t(row)] = uint8_t((tile * 0x3B) ^ (row * 0x29 + 0x71));
    }
  }
  return Image(prg, chr);
}

namespace {

// A program that only shows its backdrop, set by its NMI handler, which
// follows this start.
void BackdropProgramStart(Program& p) {
  StartUp(p);
  p.B({LDA_IMM, 0x80}).Abs(STA_ABS, 0x2000);  // NMI on
  p.B({LDA_IMM, 0x0A}).Abs(STA_ABS, 0x2001);  // blank tiles: the backdrop fills the screen
  p.Label("forever");
  p.AbsLabel(JMP_ABS, "forever");
  p.Label("nmi");
}

// The same, its NMI handler starting with a strobe of the controller ports.
void BackdropViewerStart(Program& p) {
  BackdropProgramStart(p);
  p.B({LDA_IMM, 0x01}).Abs(STA_ABS, 0x4016);
  p.B({LDA_IMM, 0x00}).Abs(STA_ABS, 0x4016);
}

}  // namespace

std::vector<uint8_t> PadViewerRom() {
  Program p;
  BackdropViewerStart(p);
  p.B({INC_ZP, kPadViewerFramesByte});
  p.B({LDX_IMM, 0x08});
  p.Label("bit");
  // The first bit read (A) ends in bit 0.
  p.Abs(LDA_ABS, 0x4016).B({LSR_A, ROR_ZP, 0x00, DEX}).Branch(BNE, "bit");
  p.B({LDA_ZP, 0x00, AND_IMM, 0x3F, STA_ZP, 0x01});
  SetBackdropAndReturn(p, 0x01);
  std::vector<uint8_t> prg = p.Finish("reset", "nmi");
  return Image(prg, std::vector<uint8_t>(kChrSize, 0));
}

std::vector<uint8_t> PortViewerRom() {
  Program p;
  BackdropViewerStart(p);
  p.Abs(LDA_ABS, 0x4017).B({AND_IMM, 0x1E, STA_ZP, 0x00});
  p.Abs(LDA_ABS, kPortViewerBaseAddress).B({ORA_ZP, 0x00, STA_ZP, 0x01});
  SetBackdropAndReturn(p, 0x01);
  std::vector<uint8_t> prg = p.Finish("reset", "nmi");
  prg[kPortViewerBaseAddress - kOrigin] = kPortViewerBase;
  return Image(prg, std::vector<uint8_t>(kChrSize, 0));
}

std::vector<uint8_t> TimerRom() {
  Program p;
  StartUp(p);
  // A reset starts the first screen again, whatever the memory holds.
  p.B({LDA_IMM, 0x00, STA_ZP, 0x00, STA_ZP, 0x02});
  // Square wave 1: constant volume 15, halted length counter, about 440 Hz.
  p.B({LDA_IMM, 0x01}).Abs(STA_ABS, 0x4015);
  p.B({LDA_IMM, 0xBF}).Abs(STA_ABS, 0x4000);
  p.B({LDA_IMM, 0x08}).Abs(STA_ABS, 0x4001);
  p.B({LDA_IMM, 0xFD}).Abs(STA_ABS, 0x4002);
  p.B({LDA_IMM, 0x00}).Abs(STA_ABS, 0x4003);
  p.B({LDA_IMM, 0x80}).Abs(STA_ABS, 0x2000);  // NMI on
  p.B({LDA_IMM, 0x0A}).Abs(STA_ABS, 0x2001);  // blank tiles: the backdrop fills the screen
  p.Label("forever");
  p.AbsLabel(JMP_ABS, "forever");

  // $00 counts frames, $02 is set once the first screen is over, $03 the colour.
  p.Label("nmi");
  p.B({LDA_ZP, 0x02}).Branch(BNE, "running");
  p.B({INC_ZP, 0x00, LDA_ZP, 0x00, CMP_IMM, kTimerFirstFrames}).Branch(BNE, "first");
  p.B({LDA_IMM, 0x01, STA_ZP, 0x02});
  p.Label("first");
  p.B({LDA_IMM, kTimerFirstColor});
  p.AbsLabel(JMP_ABS, "write");
  p.Label("running");
  p.B({INC_ZP, 0x00, LDA_ZP, 0x00, AND_IMM, 0x0F, ORA_IMM, 0x10});
  p.Label("write");
  p.B({STA_ZP, 0x03});
  SetBackdropAndReturn(p, 0x03);
  std::vector<uint8_t> prg = p.Finish("reset", "nmi");
  return Image(prg, std::vector<uint8_t>(kChrSize, 0));
}

std::vector<uint8_t> CounterRom() {
  Program p;
  BackdropProgramStart(p);
  p.Abs(INC_ABS, kCounterAddress);
  SetBackdropAndReturn(p, kCounterBackdropByte);
  std::vector<uint8_t> prg = p.Finish("reset", "nmi");
  return Image(prg, std::vector<uint8_t>(kChrSize, 0));
}

std::vector<uint8_t> BarcodeReaderRom() {
  Program p;
  StartUp(p);
  p.Abs(LDA_ABS, 0x6000).B({AND_IMM, 0x08, STA_ZP, 0x01});
  p.Label("watch");
  p.Abs(LDA_ABS, 0x6000).B({AND_IMM, 0x08, CMP_ZP, 0x01}).Branch(BEQ, "watch");
  p.B({STA_ZP, 0x01}).Abs(INC_ABS, kBarcodeChangesAddress);
  p.AbsLabel(JMP_ABS, "watch");
  std::vector<uint8_t> prg = p.Finish("reset", nullptr);
  return Image(prg, std::vector<uint8_t>(kChrSize, 0), 0x00, 0x10);  // board 16
}

std::vector<uint8_t> VsDipViewerRom() {
  Program p;
  BackdropViewerStart(p);
  p.Abs(LDA_ABS, 0x4016).Abs(STA_ABS, kVsPortAddress);
  p.Abs(LDA_ABS, 0x4017).Abs(STA_ABS, kVsPortAddress + 1);
  SetBackdropAndReturn(p, 0x01);
  std::vector<uint8_t> prg = p.Finish("reset", "nmi");
  return Image(prg, std::vector<uint8_t>(kChrSize, 0), 0x00, 0x01);  // VS System
}

std::vector<uint8_t> DirtyHeaderRom() {
  std::vector<uint8_t> image = StillPictureRom();
  const char tag[] = "DiskDude!";  // what old tools left in bytes 7-15
  for (int i = 0; i < 8; i++) image[size_t(8 + i)] = uint8_t(tag[i + 1]);
  return image;
}

std::vector<uint8_t> NotARom() {
  std::vector<uint8_t> data(64, 0);
  const char text[] = "This is not a game image at all.";
  for (size_t i = 0; i + 1 < sizeof text; i++) data[i] = uint8_t(text[i]);
  return data;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && ok;
}
