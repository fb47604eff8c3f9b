// Save states: the machine written into a "Quenatrix ST" stream and read back.
//
// Reading parses the whole stream into scratch space first and applies it to
// the machine only when every block is valid, so a refused load leaves the
// running game exactly as it was.

#include "core/state_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"
#include "mappers/mapper.h"

namespace {

constexpr char kTagReg[] = "REG DATA";
constexpr char kTagRam[] = "RAM DATA";
constexpr char kTagMmu[] = "MMU DATA";
constexpr char kTagMmc[] = "MMC DATA";
constexpr char kTagCtr[] = "CTR DATA";
constexpr char kTagSnd[] = "SND DATA";
constexpr char kTagDisk[] = "DISKDATA";
constexpr char kTagExpansion[] = "EXCTRDAT";

constexpr uint16_t kRegVersion = 0x0210;
constexpr uint16_t kRamVersion = 0x0100;
constexpr uint16_t kMmuVersion = 0x0200;
constexpr uint16_t kMmcVersion = 0x0100;
constexpr uint16_t kCtrVersion = 0x0100;
constexpr uint16_t kSndVersion = 0x0100;
constexpr uint16_t kDiskVersion = 0x0210;
constexpr uint16_t kExpansionVersion = 0x0100;

constexpr size_t kRegBytes = 96;
constexpr size_t kOldRegBytes = 344;  // block versions below 0x0200
constexpr size_t kRamBytes = 2048 + 16 + 16 + 256;
constexpr size_t kMmuFixedBytes = 68;
constexpr size_t kPageBytes = 8192;
constexpr size_t kChrBlockBytes = 4096;
constexpr size_t kCtrBytes = 32;
// "CTR DATA": the latched pad bytes 1-4 and the latched microphone byte.
constexpr size_t kCtrLatched = 17;
// More than the console's and every expansion chip's records together.
constexpr size_t kMaxSoundBytes = 8192;

// A state is taken between frames, when the CPU has run at most one
// instruction, an interrupt entry and a pending sprite DMA past the master
// clock: counters further apart would make the next frame run for ages.
constexpr uint64_t kMaxCpuLead = 0x10000;
constexpr uint64_t kMaxMasterCycles = uint64_t(1) << 60;
// A DMA stall is never longer than a sprite copy and a few sample fetches.
constexpr int32_t kMaxStall = 0x1000;

constexpr int kFirstStoredCpuPage = 3;

// "REG DATA" offsets of the sound unit's render timing, in bytes the format
// leaves zero (a state without them loads as a render side in step with the
// CPU and quiet filters).
constexpr size_t kRegLead = 36;
constexpr size_t kRegDcLevel = 44;
constexpr size_t kRegLowPass = 52;
constexpr size_t kRegPendingCount = 76;
constexpr size_t kRegPending = 80;

bool HasBattery(const ROM& rom) { return (rom.header[6] & 0x02) != 0; }
bool IsDisk(const ROM& rom) { return rom.mapperNumber == 20; }

size_t BatteryBytes(const NES& nes) {
    if (!HasBattery(*nes.rom) || nes.saveRamSize <= 0) return 0;
    return std::min(size_t(nes.saveRamSize), sizeof MemoryMap::workRam);
}

// Header and sides of a disk image: the bytes "DISKDATA" may change.
size_t DiskBytes(const ROM& rom) {
    if (!IsDisk(rom) || !rom.prg || !rom.diskChanged || rom.diskSideCount <= 0) return 0;
    return 16 + size_t(rom.diskSideCount) * kDiskSideSize;
}

bool HasChrRom() { return MemoryMap::chrRom != nullptr && MemoryMap::chrBanks1K > 0; }

uint64_t DoubleBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

double BitsDouble(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Whether a CPU page points into the console's or the cartridge's RAM, so
// that a state's page image may be copied into it. A page that shows ROM
// (a PRG bank, the disk BIOS) is never written.
bool IsRamPage(const uint8_t* page) {
    if (!page) return false;
    struct Area {
        const uint8_t* base;
        size_t size;
    };
    const Area areas[] = {
        {MemoryMap::ram, sizeof MemoryMap::ram},
        {MemoryMap::workRam, sizeof MemoryMap::workRam},
        {MemoryMap::diskRam, sizeof MemoryMap::diskRam},
        {MemoryMap::dummyBank, sizeof MemoryMap::dummyBank},
        {MemoryMap::expansionRam, sizeof MemoryMap::expansionRam},
    };
    const std::less_equal<const uint8_t*> le;
    for (const Area& a : areas) {
        if (a.size >= kPageBytes && le(a.base, page) && le(page, a.base + (a.size - kPageBytes)))
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ writing

class ImageWriter {
public:
    explicit ImageWriter(std::vector<uint8_t>& out) : out_(out) {}

    // Appends a block header and `bytes` zeroed bytes of data; returns the data.
    uint8_t* Block(const char* tag, uint16_t version, uint32_t sizeField, size_t bytes) {
        const size_t at = out_.size();
        out_.resize(at + kStateBlockHeaderBytes + bytes, 0);
        uint8_t* h = out_.data() + at;
        std::memcpy(h, tag, 8);
        PutLe16(h + 10, version);
        PutLe32(h + 12, sizeField);
        return h + kStateBlockHeaderBytes;
    }

private:
    std::vector<uint8_t>& out_;
};

void WriteRegisters(ImageWriter& w, NES& nes, const ApuRenderTiming& timing) {
    uint8_t* p = w.Block(kTagReg, kRegVersion, kRegBytes, kRegBytes);
    const CPU& cpu = *nes.cpu;
    PutLe16(p + 0, cpu.PC);
    p[2] = cpu.A;
    p[3] = cpu.X;
    p[4] = cpu.Y;
    p[5] = cpu.S;
    p[6] = cpu.P;
    p[7] = cpu.irqRequest;
    const ApuFrameSequencer seq = nes.apu->Internal().GetFrameSequencer();
    p[8] = seq.reg4017;
    p[9] = seq.frameFlag;
    p[10] = seq.step;
    p[11] = seq.fiveStep;
    PutLe32(p + 12, uint32_t(seq.counter));
    PutLe32(p + 16, uint32_t(cpu.GetDmaCycles()));
    PutLe64(p + 20, nes.cpuCycles);
    PutLe64(p + 28, nes.masterCycles);

    PutLe64(p + kRegLead, DoubleBits(timing.lead));
    PutLe64(p + kRegDcLevel, DoubleBits(timing.dcLevel));
    for (int i = 0; i < 3; i++) PutLe32(p + kRegLowPass + 4 * i, uint32_t(timing.lowPass[i]));

    std::memcpy(p + 64, MemoryMap::ppuRegs, 4);
    p[68] = MemoryMap::ppuReadBuffer;
    p[69] = MemoryMap::ppuToggle;
    PutLe16(p + 70, MemoryMap::loopyT);
    PutLe16(p + 72, MemoryMap::loopyV);
    PutLe16(p + 74, MemoryMap::loopyX);

    p[kRegPendingCount] = uint8_t(timing.pendingCount);
    for (int i = 0; i < timing.pendingCount; i++) {
        uint8_t* e = p + kRegPending + 8 * i;
        PutLe32(e, uint32_t(timing.pending[i].time));
        PutLe16(e + 4, timing.pending[i].addr);
        e[6] = timing.pending[i].data;
    }
}

void WriteRam(ImageWriter& w, const NES& nes) {
    const size_t battery = BatteryBytes(nes);
    uint8_t* p = w.Block(kTagRam, kRamVersion, uint32_t(kRamBytes + battery), kRamBytes + battery);
    std::memcpy(p, MemoryMap::ram, 2048);
    std::memcpy(p + 2048, MemoryMap::bgPalette, 16);
    std::memcpy(p + 2064, MemoryMap::spritePalette, 16);
    std::memcpy(p + 2080, MemoryMap::spriteRam, 256);
    std::memcpy(p + kRamBytes, MemoryMap::workRam, battery);
}

void WriteMemoryMap(ImageWriter& w) {
    int pages = 0, blocks = 0;
    for (int i = kFirstStoredCpuPage; i < 8; i++) pages += MemoryMap::cpuPageTypes[i] != 0;
    for (uint8_t used : MemoryMap::chrRamBlockUsed) blocks += used != 0;
    const size_t size = kMmuFixedBytes + kPageBytes * pages + sizeof MemoryMap::nameTableRam +
                        kChrBlockBytes * blocks;
    uint8_t* p = w.Block(kTagMmu, kMmuVersion, uint32_t(size), size);
    for (int i = kFirstStoredCpuPage; i < 8; i++) {
        p[i] = MemoryMap::cpuPageTypes[i];
        PutLe16(p + 8 + 2 * i, uint16_t(MemoryMap::cpuPageBanks[i]));
    }
    for (int i = 0; i < 12; i++) {
        p[24 + i] = MemoryMap::ppuPageTypes[i];
        PutLe16(p + 36 + 2 * i, uint16_t(MemoryMap::ppuPageBanks[i]));
    }
    std::memcpy(p + 60, MemoryMap::chrRamBlockUsed, 8);
    uint8_t* data = p + kMmuFixedBytes;
    for (int i = kFirstStoredCpuPage; i < 8; i++) {
        if (!MemoryMap::cpuPageTypes[i]) continue;
        if (MemoryMap::cpuPages[i]) std::memcpy(data, MemoryMap::cpuPages[i], kPageBytes);
        data += kPageBytes;
    }
    std::memcpy(data, MemoryMap::nameTableRam, sizeof MemoryMap::nameTableRam);
    data += sizeof MemoryMap::nameTableRam;
    for (int b = 0; b < 8; b++) {
        if (!MemoryMap::chrRamBlockUsed[b]) continue;
        std::memcpy(data, MemoryMap::chrRam + b * kChrBlockBytes, kChrBlockBytes);
        data += kChrBlockBytes;
    }
}

void WriteController(ImageWriter& w, const PAD& pad) {
    uint8_t* p = w.Block(kTagCtr, kCtrVersion, kCtrBytes, kCtrBytes);
    PutLe32(p + 0, pad.port1);
    PutLe32(p + 4, pad.port2);
    PutLe32(p + 8, pad.pad3Reg);
    PutLe32(p + 12, pad.pad4Reg);
    p[16] = pad.strobe ? 0xFF : 0x00;
    // The bytes latched in the last vertical blank: a strobe before the next
    // one reads them, so a state without them does not go on as it was.
    std::memcpy(p + kCtrLatched, pad.latched, 4);
    p[kCtrLatched + 4] = pad.latchedMicrophone;
}

void WriteDisk(ImageWriter& w, const ROM& rom) {
    const size_t bytes = DiskBytes(rom);
    std::vector<uint32_t> records;
    for (size_t i = 16; i < bytes; i++) {
        if (rom.diskChanged[i]) records.push_back(uint32_t(rom.prg[i]) << 24 | uint32_t(i));
    }
    // The format leaves the size field 0 here; the count says how much follows.
    uint8_t* p = w.Block(kTagDisk, kDiskVersion, 0, 4 + 4 * records.size());
    PutLe32(p, uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); i++) PutLe32(p + 4 + 4 * i, records[i]);
}

// -------------------------------------------------------------- the parse

struct RegBlock {
    uint16_t pc = 0;
    uint8_t a = 0, x = 0, y = 0, s = 0, p = 0, irq = 0;
    bool hasSequencer = false;
    ApuFrameSequencer sequencer;
    bool hasStall = false;
    int32_t stall = 0;
    bool hasCounters = false;
    uint64_t cpuCycles = 0, masterCycles = 0;
    uint8_t ppuRegs[4] = {};
    uint8_t readBuffer = 0, toggle = 0;
    uint16_t loopyT = 0, loopyV = 0, loopyX = 0;
    bool hasTiming = false;
    ApuRenderTiming timing;
};

struct RamBlock {
    uint8_t ram[2048];
    uint8_t bgPalette[16];
    uint8_t spritePalette[16];
    uint8_t spriteRam[256];
    size_t batteryBytes = 0;
    uint8_t battery[sizeof MemoryMap::workRam];
};

struct MmuBlock {
    uint8_t cpuTypes[8] = {};
    uint16_t cpuBanks[8] = {};
    bool remapPrg[8] = {};  // type 0: map the PRG bank again
    bool hasImage[8] = {};  // an 8 KB image of the page follows
    uint8_t ppuTypes[12] = {};
    uint16_t ppuBanks[12] = {};
    uint8_t chrUsed[8] = {};
    uint8_t pages[8][kPageBytes];
    uint8_t nameTables[sizeof MemoryMap::nameTableRam];
    uint8_t chrRam[sizeof MemoryMap::chrRam];
};

struct CtrBlock {
    uint32_t shift[4] = {};
    uint8_t strobe = 0;
    uint8_t latched[4] = {};
    uint8_t latchedMicrophone = 0;
};

struct ParsedState {
    // A state loaded into a running movie turns it into a recording from
    // the state's frame and position in the movie file.
    bool handOver = false;
    uint32_t movieFrame = 0, moviePosition = 0;
    bool hasReg = false, hasRam = false, hasMmu = false, hasMmc = false, hasCtr = false,
         hasSound = false, hasDisk = false, hasExpansion = false;
    RegBlock reg;
    RamBlock ram;
    MmuBlock mmu;
    MapperStateBlock mmc;
    CtrBlock ctr;
    std::vector<uint8_t> sound;
    std::vector<uint32_t> diskRecords;
    uint32_t expansion = 0;
};

[[noreturn]] void Refuse(int message) { throw GetMessageText(message); }

class Parser {
public:
    Parser(NES& nes, StateSource& src) : nes_(nes), src_(src) {}

    // Fills `st` from the stream: 1 when it may be applied, 0 refused by the
    // movie rules. Throws the refusal texts.
    int Parse(ParsedState& st);

private:
    void ReadExactly(void* dst, size_t n) {
        if (src_.Read(dst, n) != n) Refuse(kMsgReadFailed);
    }
    // The size field of a block version this program writes must match
    // what the block holds; older versions are read by their layout alone.
    static void CheckSize(bool known, uint32_t sizeField, size_t expected) {
        if (known && sizeField != expected) Refuse(kMsgUnsupportedFormat);
    }

    void ParseRegisters(uint16_t version, uint32_t size, RegBlock& r);
    void ParseRam(uint16_t version, uint32_t size, RamBlock& r);
    void ParseMemoryMap(uint16_t version, uint32_t size, MmuBlock& m);
    void ParseSound(uint16_t version, uint32_t size, std::vector<uint8_t>& out);
    void ParseDisk(std::vector<uint32_t>& out);

    NES& nes_;
    StateSource& src_;
};

void Parser::ParseRegisters(uint16_t version, uint32_t size, RegBlock& r) {
    uint8_t b[kOldRegBytes] = {};
    const bool old = version < 0x0200;
    CheckSize(version == kRegVersion || version == 0x0200, size, kRegBytes);
    ReadExactly(b, old ? kOldRegBytes : kRegBytes);
    r = RegBlock{};
    r.pc = GetLe16(b);
    r.a = b[2];
    r.x = b[3];
    r.y = b[4];
    r.s = b[5];
    r.p = b[6];
    r.irq = b[7];
    // The picture unit's fields keep their layout, at 32 in the old block
    // and at 64 in the new one.
    const uint8_t* ppu = b + (old ? 32 : 64);
    std::memcpy(r.ppuRegs, ppu, 4);
    r.readBuffer = ppu[4];
    r.toggle = ppu[5];
    r.loopyT = GetLe16(ppu + 6);
    r.loopyV = GetLe16(ppu + 8);
    r.loopyX = GetLe16(ppu + 10);
    if (old) {
        if (version < 0x0110) {
            // A 32-bit master count, taken as unsigned: sign-extended it would
            // wrap the 64-bit counter within minutes and stop the CPU. The
            // CPU count follows from it.
            r.hasCounters = true;
            r.masterCycles = GetLe32(b + 12);
            r.cpuCycles = r.masterCycles / 12;
        } else if (version == 0x0110) {
            r.hasCounters = true;
            r.cpuCycles = GetLe64(b + 16);
            r.masterCycles = GetLe64(b + 24);
        }
    } else {
        if (version != 0x0200) {
            r.hasSequencer = true;
            r.sequencer.reg4017 = b[8];
            r.sequencer.frameFlag = b[9];
            r.sequencer.step = b[10];
            r.sequencer.fiveStep = b[11];
            r.sequencer.counter = int32_t(GetLe32(b + 12));
        }
        r.hasStall = true;
        r.stall = int32_t(GetLe32(b + 16));
        r.hasCounters = true;
        r.cpuCycles = GetLe64(b + 20);
        r.masterCycles = GetLe64(b + 28);

        r.hasTiming = true;
        r.timing.lead = BitsDouble(GetLe64(b + kRegLead));
        r.timing.dcLevel = BitsDouble(GetLe64(b + kRegDcLevel));
        for (int i = 0; i < 3; i++) r.timing.lowPass[i] = int32_t(GetLe32(b + kRegLowPass + 4 * i));
        const int pending = b[kRegPendingCount];
        if (pending > ApuRenderTiming::kMaxPending) Refuse(kMsgUnsupportedFormat);
        r.timing.pendingCount = pending;
        for (int i = 0; i < pending; i++) {
            const uint8_t* e = b + kRegPending + 8 * i;
            r.timing.pending[i] = {int32_t(GetLe32(e)), GetLe16(e + 4), e[6]};
        }
    }
    if (r.hasCounters) {
        const uint64_t target = r.masterCycles / 12;
        if (r.masterCycles > kMaxMasterCycles || r.cpuCycles < target ||
            r.cpuCycles - target > kMaxCpuLead)
            Refuse(kMsgUnsupportedFormat);
    }
}

void Parser::ParseRam(uint16_t version, uint32_t size, RamBlock& r) {
    r.batteryBytes = BatteryBytes(nes_);
    CheckSize(version == kRamVersion, size, kRamBytes + r.batteryBytes);
    ReadExactly(r.ram, sizeof r.ram);
    ReadExactly(r.bgPalette, sizeof r.bgPalette);
    ReadExactly(r.spritePalette, sizeof r.spritePalette);
    ReadExactly(r.spriteRam, sizeof r.spriteRam);
    ReadExactly(r.battery, r.batteryBytes);
}

void Parser::ParseMemoryMap(uint16_t version, uint32_t size, MmuBlock& m) {
    uint8_t fixed[kMmuFixedBytes];
    ReadExactly(fixed, sizeof fixed);
    // Field by field: the page images make the block too large for a
    // temporary on the stack.
    for (int i = 0; i < 8; i++) {
        m.remapPrg[i] = false;
        m.hasImage[i] = false;
        m.cpuTypes[i] = fixed[i];
        m.cpuBanks[i] = GetLe16(fixed + 8 + 2 * i);
    }
    for (int i = 0; i < 12; i++) {
        m.ppuTypes[i] = fixed[24 + i];
        m.ppuBanks[i] = GetLe16(fixed + 36 + 2 * i);
    }
    std::memcpy(m.chrUsed, fixed + 60, 8);

    const bool battery = HasBattery(*nes_.rom);
    for (int i = kFirstStoredCpuPage; i < 8; i++) {
        const uint8_t type = m.cpuTypes[i];
        if (version == 0x0200 || (version == 0x0100 && i > kFirstStoredCpuPage)) {
            m.hasImage[i] = type != 0;
            m.remapPrg[i] = type == 0;
        } else if (version == 0x0100) {
            m.hasImage[i] = type == MemoryMap::kPageRam || type == 1;
            m.remapPrg[i] = !m.hasImage[i] && !battery;
        }
    }

    // Check what can be checked before reading on.
    const bool chrRom = HasChrRom();
    for (uint8_t type : m.ppuTypes) {
        if (type != MemoryMap::kPageChrRom && type != MemoryMap::kPageChrRam &&
            type != MemoryMap::kPageNameTable)
            throw kUnknownBankTypes;
        if (type == MemoryMap::kPageChrRom && !chrRom) throw kUnknownBankTypes;
    }
    int images = 0, blocks = 0;
    for (bool h : m.hasImage) images += h;
    for (uint8_t used : m.chrUsed) blocks += used != 0;
    CheckSize(version == kMmuVersion, size,
              kMmuFixedBytes + kPageBytes * images + sizeof m.nameTables + kChrBlockBytes * blocks);

    for (int i = kFirstStoredCpuPage; i < 8; i++) {
        if (m.hasImage[i]) ReadExactly(m.pages[i], kPageBytes);
    }
    ReadExactly(m.nameTables, sizeof m.nameTables);
    for (int b = 0; b < 8; b++) {
        if (m.chrUsed[b]) ReadExactly(m.chrRam + b * kChrBlockBytes, kChrBlockBytes);
    }
}

void Parser::ParseSound(uint16_t version, uint32_t size, std::vector<uint8_t>& out) {
    size_t bytes = APU::kStateSize;
    if (version == kSndVersion) {
        // Larger when an NSF tune selects more chips than the usual block holds.
        if (size < APU::kStateSize || size > kMaxSoundBytes) Refuse(kMsgUnsupportedFormat);
        bytes = size;
    }
    out.assign(bytes, 0);
    ReadExactly(out.data(), bytes);
}

void Parser::ParseDisk(std::vector<uint32_t>& out) {
    uint8_t b[4];
    ReadExactly(b, 4);
    const uint32_t count = GetLe32(b);
    // One record per disk byte at most.
    if (count > DiskBytes(*nes_.rom)) Refuse(kMsgUnsupportedFormat);
    out.clear();
    out.reserve(count);
    uint8_t chunk[4096];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(count - done, sizeof chunk / 4);
        ReadExactly(chunk, size_t(n) * 4);
        for (uint32_t i = 0; i < n; i++) out.push_back(GetLe32(chunk + 4 * i));
        done += n;
    }
}

int Parser::Parse(ParsedState& st) {
    uint8_t head[kStateHeaderBytes];
    const size_t got = src_.Read(head, 16);
    if (got == 0) return 1;  // an empty stream loads nothing, successfully
    if (got < 16) Refuse(kMsgReadFailed);
    if (std::memcmp(head, kStateMagic, 12) != 0) Refuse(kMsgUnsupportedFormat);
    const uint16_t version = GetLe16(head + 14);
    if (version == 0x0100) {
        if (nes_.moviePlay) return 0;
        // Without the disk identity the state cannot be matched to a disk.
        if (IsDisk(*nes_.rom)) Refuse(kMsgUnsupportedFormat);
    } else if (version == 0x0200 || version == 0x0210) {
        ReadExactly(head + 16, 16);
        if (nes_.moviePlay || nes_.movieRecord) {
            st.movieFrame = GetLe32(head + 24);
            st.moviePosition = GetLe32(head + 28);
            if (!nes_.MovieTakesState(st.movieFrame, st.moviePosition)) return 0;
            st.handOver = true;
        }
    }

    const bool disk = IsDisk(*nes_.rom);
    for (;;) {
        uint8_t bh[kStateBlockHeaderBytes];
        const size_t n = src_.Read(bh, sizeof bh);
        if (n == 0) break;
        if (n < sizeof bh) Refuse(kMsgReadFailed);
        const uint16_t v = GetLe16(bh + 10);
        const uint32_t size = GetLe32(bh + 12);
        auto is = [&](const char* tag) { return std::memcmp(bh, tag, 8) == 0; };
        if (is(kTagReg)) {
            ParseRegisters(v, size, st.reg);
            st.hasReg = true;
        } else if (is(kTagRam)) {
            ParseRam(v, size, st.ram);
            st.hasRam = true;
        } else if (is(kTagMmu)) {
            ParseMemoryMap(v, size, st.mmu);
            st.hasMmu = true;
        } else if (is(kTagMmc)) {
            CheckSize(v == kMmcVersion, size, MapperStateBlock::kSize);
            ReadExactly(st.mmc.bytes, MapperStateBlock::kSize);
            st.hasMmc = true;
        } else if (is(kTagCtr)) {
            CheckSize(v == kCtrVersion, size, kCtrBytes);
            uint8_t b[kCtrBytes];
            ReadExactly(b, sizeof b);
            for (int i = 0; i < 4; i++) st.ctr.shift[i] = GetLe32(b + 4 * i);
            st.ctr.strobe = b[16] ? 1 : 0;
            std::memcpy(st.ctr.latched, b + kCtrLatched, 4);
            // Only the microphone bit can be latched.
            st.ctr.latchedMicrophone = b[kCtrLatched + 4] & kMicrophoneBit;
            st.hasCtr = true;
        } else if (is(kTagSnd)) {
            ParseSound(v, size, st.sound);
            st.hasSound = true;
        } else if (disk && is(kTagDisk)) {
            ParseDisk(st.diskRecords);
            st.hasDisk = true;
        } else if (is(kTagExpansion)) {
            CheckSize(v == kExpansionVersion, size, 4);
            uint8_t b[4];
            ReadExactly(b, 4);
            st.expansion = GetLe32(b);
            st.hasExpansion = true;
        } else {
            // Whatever follows is not ours (a movie's frame data).
            break;
        }
    }
    return 1;
}

// ------------------------------------------------------------ applying

void ApplyRegisters(NES& nes, const RegBlock& r) {
    CPU& cpu = *nes.cpu;
    cpu.PC = r.pc;
    cpu.A = r.a;
    cpu.X = r.x;
    cpu.Y = r.y;
    cpu.S = r.s;
    cpu.P = r.p;
    cpu.irqRequest = r.irq;
    if (r.hasSequencer) nes.apu->Internal().SetFrameSequencer(r.sequencer);
    if (r.hasStall) cpu.SetDmaCycles(std::min(r.stall, kMaxStall));
    if (r.hasCounters) {
        nes.cpuCycles = r.cpuCycles;
        nes.masterCycles = r.masterCycles;
        // The CPU's own count runs with the machine's from every reset; the
        // sound unit's clock is placed against it.
        cpu.cycleCount = uint32_t(r.cpuCycles);
    }
    std::memcpy(MemoryMap::ppuRegs, r.ppuRegs, 4);
    MemoryMap::ppuReadBuffer = r.readBuffer;
    MemoryMap::ppuToggle = r.toggle & 1;
    MemoryMap::loopyT = r.loopyT & 0x7FFF;
    MemoryMap::loopyV = r.loopyV;
    MemoryMap::loopyX = r.loopyX & 7;
    nes.apu->ClearQueues();
}

void ApplyRam(const RamBlock& r) {
    std::memcpy(MemoryMap::ram, r.ram, sizeof r.ram);
    std::memcpy(MemoryMap::bgPalette, r.bgPalette, 16);
    std::memcpy(MemoryMap::spritePalette, r.spritePalette, 16);
    std::memcpy(MemoryMap::spriteRam, r.spriteRam, 256);
    std::memcpy(MemoryMap::workRam, r.battery, r.batteryBytes);
}

void ApplyMemoryMap(const MmuBlock& m) {
    for (int i = kFirstStoredCpuPage; i < 8; i++) {
        if (m.remapPrg[i]) {
            // A page the board placed itself (the disk BIOS, RAM) stays.
            if (!MemoryMap::cpuPagePlaced[i]) SetPrgBank8K(i, m.cpuBanks[i]);
        } else if (m.hasImage[i] && IsRamPage(MemoryMap::cpuPages[i])) {
            std::memcpy(MemoryMap::cpuPages[i], m.pages[i], kPageBytes);
            MemoryMap::cpuPageTypes[i] = m.cpuTypes[i];
            MemoryMap::cpuPageBanks[i] = m.cpuBanks[i];
            // The stored type may make the page writable.
            MarkRamLive(MemoryMap::cpuPages[i], kPageBytes);
        }
    }
    std::memcpy(MemoryMap::nameTableRam, m.nameTables, sizeof m.nameTables);
    for (int b = 0; b < 8; b++) {
        if (!m.chrUsed[b]) continue;
        std::memcpy(MemoryMap::chrRam + b * kChrBlockBytes, m.chrRam + b * kChrBlockBytes,
                    kChrBlockBytes);
        MemoryMap::chrRamBlockUsed[b] = 0xFF;
    }
    for (int i = 0; i < 12; i++) {
        switch (m.ppuTypes[i]) {
        case MemoryMap::kPageChrRom: SetChrRomBank1K(i, m.ppuBanks[i]); break;
        case MemoryMap::kPageChrRam: SetChrRamBank1K(i, m.ppuBanks[i]); break;
        default: SetNameTablePage(i, m.ppuBanks[i]); break;
        }
    }
}

void ApplyDisk(ROM& rom, const std::vector<uint32_t>& records) {
    const size_t bytes = DiskBytes(rom);
    if (!bytes) return;
    std::memset(rom.diskChanged, 0, bytes);
    for (uint32_t record : records) {
        const uint32_t offset = record & 0x00FFFFFF;
        if (offset < 16 || offset >= bytes) continue;
        rom.prg[offset] = uint8_t(record >> 24);
        rom.diskChanged[offset] = 0xFF;
    }
}

void Apply(NES& nes, const ParsedState& st) {
    if (st.hasReg) ApplyRegisters(nes, st.reg);
    if (st.hasRam) ApplyRam(st.ram);
    if (st.hasMmu) ApplyMemoryMap(st.mmu);
    if (st.hasMmc) LoadMapperState(*nes.mapper, st.mmc);
    if (st.hasCtr) {
        PAD& pad = *nes.pad;
        pad.port1 = st.ctr.shift[0];
        pad.port2 = st.ctr.shift[1];
        pad.pad3Reg = st.ctr.shift[2];
        pad.pad4Reg = st.ctr.shift[3];
        pad.strobe = st.ctr.strobe;
        std::memcpy(pad.latched, st.ctr.latched, 4);
        pad.latchedMicrophone = st.ctr.latchedMicrophone;
    }
    if (st.hasSound) {
        const ApuRenderTiming* timing = st.hasReg && st.reg.hasTiming ? &st.reg.timing : nullptr;
        nes.apu->LoadState(st.sound.data(), int(st.sound.size()), timing);
    }
    if (st.hasDisk) ApplyDisk(*nes.rom, st.diskRecords);
    if (st.hasExpansion) nes.pad->SetExpansionSyncWord(st.expansion);
}

int ReadState(NES& nes, StateSource& src) {
    std::unique_ptr<ParsedState> st(new ParsedState);
    Parser parser(nes, src);
    if (!parser.Parse(*st)) return 0;
    if (st->handOver) nes.HandMovieOver(st->movieFrame, st->moviePosition);
    Apply(nes, *st);
    return 1;
}

void CopyText(char* dst, size_t size, const char* text) {
    std::snprintf(dst, size, "%s", text ? text : "");
}

}  // namespace

size_t MemoryStateSource::Read(void* dst, size_t n) {
    const size_t k = std::min(n, size_ - pos_);
    if (k) std::memcpy(dst, data_ + pos_, k);
    pos_ += k;
    return k;
}

// ---------------------------------------------------------------- machine

void NES::WriteStateImage(std::vector<uint8_t>& image) {
    image.clear();
    image.resize(kStateHeaderBytes, 0);
    std::memcpy(image.data(), kStateMagic, 12);
    PutLe16(&image[14], kStateVersion);
    PutGameIdentity(*rom, &image[16]);
    if ((moviePlay || movieRecord) && movieFile) {
        const long position = std::ftell(movieFile);
        PutLe32(&image[24], uint32_t(movieFrame));
        PutLe32(&image[28], position > 0 ? uint32_t(position) : 0);
    }

    // The sound block first: taking it decides which writes stay queued,
    // which the registers block carries.
    ApuRenderTiming timing;
    std::vector<uint8_t> sound(size_t(apu->StateSize()), 0);
    apu->SaveState(sound.data(), int(sound.size()), &timing);

    ImageWriter w(image);
    WriteRegisters(w, *this, timing);
    WriteRam(w, *this);
    WriteMemoryMap(w);
    MapperStateBlock board;
    if (SaveMapperState(*mapper, board))
        std::memcpy(w.Block(kTagMmc, kMmcVersion, MapperStateBlock::kSize, MapperStateBlock::kSize),
                    board.bytes, MapperStateBlock::kSize);
    WriteController(w, *pad);
    std::memcpy(w.Block(kTagSnd, kSndVersion, uint32_t(sound.size()), sound.size()), sound.data(),
                sound.size());
    if (IsDisk(*rom)) WriteDisk(w, *rom);
    if (pad->device) {
        uint8_t* p = w.Block(kTagExpansion, kExpansionVersion, 4, 4);
        PutLe32(p, pad->GetExpansionSyncWord());
    }
}

void NES::WriteStateBlocks(FILE* file) {
    std::vector<uint8_t> image;
    WriteStateImage(image);
    if (!file || std::fwrite(image.data(), 1, image.size(), file) != image.size())
        throw GetMessageText(kMsgWriteFailed);
}

int NES::ReadStateBlocks(FILE* file) {
    if (!file) throw GetMessageText(kMsgReadFailed);
    FileStateSource src(file);
    return ReadState(*this, src);
}

int NES::ReadStateImage(const uint8_t* data, size_t size) {
    MemoryStateSource src(data, data ? size : 0);
    return ReadState(*this, src);
}

int NES::SaveStateFile(const char* path) {
    if (rom->isNsf) return 1;
    try {
        std::vector<uint8_t> image;
        WriteStateImage(image);
        // Written whole beside the old file, which it then replaces: a failed
        // save never costs the slot its previous state.
        switch (WriteFileViaTemp(path, image.data(), image.size(), "qst")) {
        case WriteResult::kOk: break;
        case WriteResult::kCannotCreate: throw FormatMessageWithText(kMsgCannotOpenFile, path);
        case WriteResult::kWriteFailed:
        case WriteResult::kNotAFile: throw FormatMessageNamingFile(kMsgWriteFailed, path);
        }
    } catch (const char*) {
        throw;
    } catch (...) {
        throw GetMessageText(kMsgUnexpectedError);
    }
    return 1;
}

int NES::LoadStateFile(const char* path) {
    stateLoadError[0] = '\0';
    if (rom->isNsf) return 1;
    // A slot never saved has no file: nothing to load, nothing to report.
    // One that is there but cannot be read is no empty slot: that is said.
    errno = 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        if (errno != ENOENT && errno != ENOTDIR)
            CopyText(stateLoadError, sizeof stateLoadError,
                     FormatMessageNamingFile(kMsgReadFailed, path));
        return 0;
    }
    int result = 0;
    try {
        result = ReadStateBlocks(file);
        if (!result)
            CopyText(stateLoadError, sizeof stateLoadError, "The running movie does not take this state.");
    } catch (const char* text) {
        CopyText(stateLoadError, sizeof stateLoadError, text);
        result = 0;
    } catch (...) {
        std::fclose(file);
        throw GetMessageText(kMsgUnexpectedError);
    }
    std::fclose(file);
    return result;
}

int ProbeStateFile(const char* path, const ROM& rom) {
    uint8_t h[kStateHeaderBytes];
    if (!ReadFileHead(path, h, sizeof h) || std::memcmp(h, kStateMagic, 12) != 0) return -1;
    if (GetLe16(h + 14) < 0x0200 || !config.emulation.CrcCheck) return 0;
    return MatchesGameIdentity(rom, h + 16) ? 0 : kMsgStateOtherGame;
}
