// Board 005 (MMC5): four PRG modes with RAM pages anywhere in $6000-$DFFF,
// separate CHR sets for sprites and background, 1 KB of extra RAM usable as a
// name table, as per-tile attributes or as a vertical split, a fill-mode
// name table, a scanline counter, a multiplier and its own sound channels.
// The board fetches every background tile itself.
#include "core/apu.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/latch_board.h"

namespace {

// The extra RAM is the third 1 KB page of name-table RAM; the fourth is the
// fill-mode table, which is never read (the fetch substitutes the fill tile).
uint8_t* ExRam() { return MemoryMap::nameTableRam + 0x800; }

struct LayoutGame {
    uint32_t crc;
    uint8_t layout;
};
constexpr LayoutGame kLayoutGames[] = {
    {0x2B548D75, 1}, {0xF4CD4998, 1}, {0x8FA95456, 1}, {0x98C8E090, 1}, {0x8E9A5E2F, 1},
    {0x57E3218B, 1}, {0x2F50BD38, 1}, {0xB56958D1, 1}, {0xE6C28C5F, 1}, {0xCD35E2E9, 1},
    {0xF4120E58, 2}, {0x286613D8, 2}, {0x11EAAD26, 2}, {0x95BA5733, 2},
};
constexpr int32_t kLayoutSaveSize[3] = {16384, 32768, 65536};
constexpr uint32_t kRenderMethod4Game = 0x95CA9EC7;
constexpr uint32_t kIrqBeforeCountGame = 0xCD9ACF43;
constexpr uint32_t kBgThroughSpriteSetGame = 0xE91548D8;

// Byte 56 of the state block marks that bytes 40-55 hold the background
// page banks; blocks without it rebuild the pages from the registers.
constexpr int kBgBanksAt = 40;
constexpr int kBgBanksMarkAt = 56;

}  // namespace

class Mapper005 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t wramLayout;
        uint8_t prgMode;
        uint8_t chrMode;
        uint8_t protectA, protectB;
        uint8_t exRamMode;
        uint8_t nameTableControl;
        uint8_t source[4];
        uint8_t spare;
        uint8_t fillTile;
        uint8_t fillAttribute;
        uint8_t splitControl;
        uint8_t splitScroll;
        uint8_t splitBank;
        uint8_t tileColumn;
        uint16_t splitCoarseRow;  // row x 32
        uint16_t splitFineRow;
        uint8_t bgThroughSpriteSet;
        uint8_t lastSet;  // 0 sprite set, 1 background set
        uint8_t spriteSet[8];
        uint8_t bgSet[8];  // $5128-$512B twice
        const uint8_t* bgPages[8];
        int32_t bgPageBanks[8];
        uint8_t irqStatus;  // bit 7 pending, bit 6 in frame
        uint8_t irqEnable;
        uint8_t irqCompare;
        uint8_t lineCounter;
        uint8_t idleLines;
        uint8_t irqBeforeCount;
        uint8_t multiplicand, multiplier;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.prgMode = 3;
        r.chrMode = 3;
        for (int i = 0; i < 8; i++) {
            r.spriteSet[i] = static_cast<uint8_t>(i);
            r.bgSet[i] = static_cast<uint8_t>(4 + (i & 3));
        }
        const int32_t last = latch::PrgBanks8K() - 1;
        SetPrgBanks8x4(last, last, last, last);
        latch::MapChr8K(0);
        for (int i = 0; i < 8; i++) SetBgPage(i, i);
        SetCpuPage(3, MemoryMap::workRam, MemoryMap::kPageRam);
        MemoryMap::cpuPageBanks[3] = 0;
        const uint32_t crc = latch::GameCrc(owner);
        if (const LayoutGame* game = FindGameRow(kLayoutGames, crc)) r.wramLayout = game->layout;
        owner->saveRamSize = kLayoutSaveSize[r.wramLayout];
        if (crc == kRenderMethod4Game) owner->renderMethod = 4;
        if (crc == kIrqBeforeCountGame) r.irqBeforeCount = 1;
        if (crc == kBgThroughSpriteSetGame) r.bgThroughSpriteSet = 1;
        owner->ppu->extendedFetchMode = 1;
        owner->apu->SelectExpansionChips(kChipMmc5);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a < 0xE000 && RamWritable(a >> 13)) MemoryMap::cpuPages[a >> 13][a & 0x1FFF] = d;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x6000) {
            if (RamWritable(3)) MemoryMap::cpuPages[3][a & 0x1FFF] = d;
            return;
        }
        if (a >= 0x5C00) {
            if (r.exRamMode == 2) {
                ExRam()[a & 0x3FF] = d;
            } else if (r.exRamMode < 2) {
                // The name-table modes let the CPU write only while a frame
                // is drawn; between frames the chip stores 0.
                ExRam()[a & 0x3FF] = (r.irqStatus & 0x40) ? d : 0;
            }
            return;
        }
        if (a >= 0x5000 && a <= 0x5015) {
            owner->apu->QueueExpansionWrite(a, d);
            return;
        }
        if (a >= 0x5114 && a <= 0x5117) {
            WritePrgRegister(a & 7, d);
            return;
        }
        if (a >= 0x5120 && a <= 0x5127) {
            r.lastSet = 0;
            r.spriteSet[a & 7] = d;
            ApplySpriteSet();
            return;
        }
        if (a >= 0x5128 && a <= 0x512B) {
            r.lastSet = 1;
            r.bgSet[a & 3] = d;
            r.bgSet[4 + (a & 3)] = d;
            ApplyBgSet();
            return;
        }
        switch (a) {
        case 0x5100: r.prgMode = d & 3; break;
        case 0x5101: r.chrMode = d & 3; break;
        case 0x5102: r.protectA = d & 3; break;
        case 0x5103: r.protectB = d & 3; break;
        case 0x5104: r.exRamMode = d & 3; break;
        case 0x5105:
            r.nameTableControl = d;
            for (int q = 0; q < 4; q++) {
                r.source[q] = (d >> (2 * q)) & 3;
                SetNameTablePage(8 + q, r.source[q]);
            }
            break;
        case 0x5106: r.fillTile = d; break;
        case 0x5107: r.fillAttribute = d & 3; break;
        case 0x5113: MapRam(3, d & 7); break;
        case 0x5200: r.splitControl = d; break;
        case 0x5201: r.splitScroll = d; break;
        case 0x5202: r.splitBank = d & 0x3F; break;
        case 0x5203:
            r.irqCompare = d;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case 0x5204:
            r.irqEnable = d;
            owner->cpu->ClearIrq(kIrqMapper);
            break;
        case 0x5205: r.multiplicand = d; break;
        case 0x5206: r.multiplier = d; break;
        }
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        const unsigned product = r.multiplicand * r.multiplier;
        switch (a) {
        case 0x5015: return owner->apu->ExpansionRead(a);
        case 0x5204: {
            const uint8_t status = r.irqStatus;
            r.irqStatus &= 0x7F;
            owner->cpu->ClearIrq(kIrqMapper);
            return status;
        }
        case 0x5205: return static_cast<uint8_t>(product);
        case 0x5206: return static_cast<uint8_t>(product >> 8);
        }
        if (a >= 0x6000) return Mapper::ReadCartSpace(a);
        if (a >= 0x5C00 && r.exRamMode >= 2) return ExRam()[a & 0x3FF];
        return static_cast<uint8_t>(a >> 8);
    }

    void OnScanline(int line) override {
        const bool rendering = (MemoryMap::ppuRegs[1] & 0x18) != 0;
        if ((r.irqBeforeCount & 1) && r.lineCounter == r.irqCompare) r.irqStatus |= 0x80;
        if (rendering && line < 240) {
            r.lineCounter++;
            r.irqStatus |= 0x40;
            r.idleLines = 0;
        } else if (r.irqBeforeCount & 1) {
            r.irqStatus &= 0x3F;
            r.lineCounter = 0;
        }
        if (!(r.irqBeforeCount & 1)) {
            if (r.lineCounter == r.irqCompare) r.irqStatus |= 0x80;
            r.idleLines++;
            if (r.idleLines > 2) {
                r.irqStatus &= 0x3F;
                r.lineCounter = 0;
                owner->cpu->ClearIrq(kIrqMapper);
            }
        }
        if ((r.irqEnable & 0x80) && (r.irqStatus & 0xC0) == 0xC0) owner->cpu->RaiseIrq(kIrqMapper);

        if (line == 0) {
            r.splitFineRow = r.splitScroll & 7;
            r.splitCoarseRow = static_cast<uint16_t>((r.splitScroll & 0xF8) << 2);
        } else if (rendering) {
            if (r.splitFineRow == 7) {
                r.splitFineRow = 0;
                // Past row 29 (the attribute rows) or row 31 the split wraps
                // to its first row.
                if (r.splitCoarseRow == 0x3A0 || r.splitCoarseRow == 0x3E0) {
                    r.splitCoarseRow = 0;
                } else {
                    r.splitCoarseRow = static_cast<uint16_t>((r.splitCoarseRow + 32) & 0x3E0);
                }
            } else {
                r.splitFineRow++;
            }
        }
    }

    void OnTileColumn(int column) override { r.tileColumn = static_cast<uint8_t>(column); }

    void FetchTileExtended(uint16_t a, uint8_t& low, uint8_t& high, uint8_t& attr) override {
        const uint8_t* exRam = ExRam();
        if (InSplit()) {
            const int n = (r.tileColumn & 0x1F) | r.splitCoarseRow;
            const uint8_t tile = exRam[n & 0x3FF];
            attr = AttributeBits(exRam[0x3C0 + ((n >> 4) & 0x38) + ((n >> 2) & 7)], n);
            const uint32_t at = Bank4K(r.splitBank) * 4096 + tile * 16 + (r.splitFineRow & 7);
            low = ChrByte(at);
            high = ChrByte(at + 8);
            return;
        }
        const int y = owner->ppu->fineY & 7;
        uint8_t tile;
        if (r.source[(a >> 10) & 3] == 3) {
            tile = r.fillTile;
            attr = static_cast<uint8_t>(r.fillAttribute << 2);
        } else {
            tile = PpuByte(0x2000 + (a & 0xFFF));
            if (r.exRamMode == 1) {
                attr = static_cast<uint8_t>(((exRam[a & 0x3FF] >> 6) & 3) << 2);
            } else {
                const uint16_t at = static_cast<uint16_t>(0x23C0 + (a & 0xC00) + ((a >> 4) & 0x38) +
                                                          ((a >> 2) & 7));
                attr = AttributeBits(PpuByte(at), a);
            }
        }
        if (r.exRamMode == 1) {
            const uint32_t at = Bank4K(exRam[a & 0x3FF] & 0x3F) * 4096 + tile * 16 + y;
            low = ChrByte(at);
            high = ChrByte(at + 8);
            return;
        }
        const int p = (((MemoryMap::ppuRegs[0] & 0x10) ? 256 : 0) + tile) * 16 + y;
        const uint8_t* page = r.bgThroughSpriteSet ? MemoryMap::ppuPages[p >> 10] : r.bgPages[p >> 10];
        low = page[p & 0x3FF];
        high = page[(p & 0x3FF) + 8];
    }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override {
        const uint8_t head[] = {r.prgMode,     r.chrMode,      r.protectA,      r.protectB,
                                r.exRamMode,   r.nameTableControl, r.source[0], r.source[1],
                                r.source[2],   r.source[3],    r.spare,         r.fillTile,
                                r.fillAttribute, r.splitControl, r.splitScroll, r.splitBank,
                                r.lastSet,     r.irqStatus,    r.irqEnable,     r.irqCompare,
                                r.lineCounter, r.idleLines,    r.multiplicand,  r.multiplier};
        for (size_t i = 0; i < sizeof head; i++) b.bytes[i] = head[i];
        for (int i = 0; i < 8; i++) b.bytes[24 + i] = r.spriteSet[i];
        for (int i = 0; i < 8; i++) b.bytes[32 + i] = r.bgSet[i];
        for (int i = 0; i < 8; i++) b.Put16(kBgBanksAt + 2 * i, static_cast<uint16_t>(r.bgPageBanks[i]));
        b.bytes[kBgBanksMarkAt] = 1;
    }
    void LoadState(const MapperStateBlock& b) override {
        uint8_t* head[] = {&r.prgMode,     &r.chrMode,      &r.protectA,      &r.protectB,
                           &r.exRamMode,   &r.nameTableControl, &r.source[0], &r.source[1],
                           &r.source[2],   &r.source[3],    &r.spare,         &r.fillTile,
                           &r.fillAttribute, &r.splitControl, &r.splitScroll, &r.splitBank,
                           &r.lastSet,     &r.irqStatus,    &r.irqEnable,     &r.irqCompare,
                           &r.lineCounter, &r.idleLines,    &r.multiplicand,  &r.multiplier};
        for (size_t i = 0; i < sizeof head / sizeof head[0]; i++) *head[i] = b.bytes[i];
        r.prgMode &= 3;
        r.chrMode &= 3;
        r.exRamMode &= 3;
        for (uint8_t& s : r.source) s &= 3;
        r.fillAttribute &= 3;
        r.splitBank &= 0x3F;
        for (int i = 0; i < 8; i++) r.spriteSet[i] = b.bytes[24 + i];
        for (int i = 0; i < 8; i++) r.bgSet[i] = b.bytes[32 + i];
        if (b.bytes[kBgBanksMarkAt] == 1) {
            // The background pages as they were; the pattern table the
            // sprites use comes back with the memory map.
            for (int i = 0; i < 8; i++) SetBgPage(i, b.Get16(kBgBanksAt + 2 * i));
        } else if (r.lastSet == 1) {
            ApplyBgSet();
        } else {
            // An older block names the sprite set: the background pages are
            // rebuilt from their registers too, so nothing of the running
            // machine's is left in them.
            ApplySpriteSet();
            ApplyBgSet();
        }
    }

private:
    bool RamWritable(int page) const {
        return r.protectA == 2 && r.protectB == 1 &&
               MemoryMap::cpuPageTypes[page] == MemoryMap::kPageRam;
    }

    // CPU page `page` shows RAM bank `bank` (0-7) as the WRAM layout wires it.
    void MapRam(int page, int bank) {
        int wramBank = -1;
        switch (r.wramLayout) {
        case 0: wramBank = bank < 4 ? 0 : -1; break;
        case 1: wramBank = bank < 4 ? 0 : 1; break;
        case 2: wramBank = bank < 4 ? bank : -1; break;
        case 3: wramBank = bank < 4 ? bank : 4; break;
        }
        if (wramBank < 0) {
            // No chip there: the page keeps its pointer but can no longer be written.
            MemoryMap::cpuPageTypes[page] = MemoryMap::kPagePrgRom;
            return;
        }
        SetCpuPage(page, MemoryMap::workRam + wramBank * 8192, MemoryMap::kPageRam);
        MemoryMap::cpuPageBanks[page] = wramBank;
    }

    void WritePrgRegister(int reg, uint8_t d) {
        const bool rom = (d & 0x80) != 0;
        const int mode = r.prgMode;
        switch (reg) {
        case 4:
            if (mode != 3) return;
            if (rom) {
                SetPrgBank8K(4, d & 0x7F);
            } else {
                MapRam(4, d & 7);
            }
            return;
        case 5:
            if (mode == 1 || mode == 2) {
                if (rom) {
                    SetPrgBank16K(4, (d >> 1) & 0x3F);
                } else {
                    MapRam(4, d & 6);
                    MapRam(5, (d & 6) + 1);
                }
            } else if (mode == 3) {
                if (rom) {
                    SetPrgBank8K(5, d & 0x7F);
                } else {
                    MapRam(5, d & 7);
                }
            }
            return;
        case 6:
            if (mode < 2) return;
            if (rom) {
                SetPrgBank8K(6, d & 0x7F);
            } else {
                MapRam(6, d & 7);
            }
            return;
        case 7:
            if (!rom) return;
            switch (mode) {
            case 0: SetPrgBank32K((d >> 2) & 0x1F); break;
            case 1: SetPrgBank16K(6, (d >> 1) & 0x3F); break;
            default: SetPrgBank8K(7, d & 0x7F); break;
            }
            return;
        }
    }

    void ApplySpriteSet() {
        const uint8_t* s = r.spriteSet;
        switch (r.chrMode) {
        case 0: latch::MapChr8K(s[7]); break;
        case 1:
            latch::MapChr4K(0, s[3]);
            latch::MapChr4K(4, s[7]);
            break;
        case 2:
            for (int i = 0; i < 4; i++) latch::MapChr2K(i * 2, s[i * 2 + 1]);
            break;
        case 3:
            if (latch::HasChrRom()) SetChrRomBanks1Kx8(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
            break;
        }
    }

    void ApplyBgSet() {
        const uint8_t* b = r.bgSet;
        const int32_t count1K = ChrBanks1K();
        for (int i = 0; i < 8; i++) {
            int32_t bank = 0;
            switch (r.chrMode) {
            case 0: bank = (b[7] % (count1K / 8 ? count1K / 8 : 1)) * 8 + i; break;
            case 1: bank = (b[i < 4 ? 3 : 7] % (count1K / 4 ? count1K / 4 : 1)) * 4 + (i & 3); break;
            case 2: bank = (b[(i | 1)] % (count1K / 2 ? count1K / 2 : 1)) * 2 + (i & 1); break;
            case 3: bank = b[i] % count1K; break;
            }
            SetBgPage(i, bank);
        }
    }

    // The images the board reads its background from: CHR-ROM, or the
    // 32 KB of CHR-RAM on an image without it.
    static int32_t ChrBanks1K() { return latch::HasChrRom() ? MemoryMap::chrBanks1K : 32; }
    static const uint8_t* ChrBase() {
        return latch::HasChrRom() ? MemoryMap::chrRom : MemoryMap::chrRam;
    }
    static uint8_t ChrByte(uint32_t offset) {
        return ChrBase()[offset % (static_cast<uint32_t>(ChrBanks1K()) * 1024)];
    }
    static uint32_t Bank4K(int bank) {
        const int32_t count = ChrBanks1K() / 4;
        return static_cast<uint32_t>(bank % (count ? count : 1));
    }

    void SetBgPage(int page, int32_t bank) {
        bank %= ChrBanks1K();
        r.bgPages[page] = ChrBase() + bank * 1024;
        r.bgPageBanks[page] = bank;
    }

    static uint8_t PpuByte(int address) { return MemoryMap::ppuPages[address >> 10][address & 0x3FF]; }

    // The two palette bits of a tile from its attribute byte, by bits 1 and 6
    // of its name-table offset, shifted into place.
    static uint8_t AttributeBits(uint8_t byte, int n) {
        if (n & 2) byte >>= 2;
        if (n & 0x40) byte >>= 4;
        return static_cast<uint8_t>((byte & 3) << 2);
    }

    bool InSplit() const {
        if (!(r.splitControl & 0x80)) return false;
        const int count = r.splitControl & 0x1F;
        return (r.splitControl & 0x40) ? r.tileColumn >= count : r.tileColumn < count;
    }
};

Mapper* CreateMapper005(NES* nes) { return NewBoard<Mapper005>(nes); }
