// Drives every built board with arbitrary bus traffic on images of many
// shapes (16 KB PRG, no CHR-ROM, sizes that are not powers of two; for the
// disk system, disk images of 1 to 8 sides), under the sanitizers, and loads
// state blocks with bytes changed at random, as a state from elsewhere may
// carry. After the traffic every page the board mapped must still be
// readable, and a run-ahead style copy of the board must restore it.
//
// Input: board pick, PRG size (or side count) pick, CHR size pick, header
// flags, game-CRC pick, then operations of 4 bytes each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "core/memory_map.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "tests/mappers/board_fixture.h"

namespace {

using namespace board_test;

const int kPrg16k[] = {1, 2, 3, 4, 8, 16, 32};
const int kChr8k[] = {0, 1, 2, 3, 4, 16, 32};
// Game CRCs that switch per-game paths of the boards, and 0 for none.
const uint32_t kGameCrcs[] = {
#include "tests/mappers/fuzz_game_crcs.inc"
};

// Boards that need a tune image of their own.
bool NeedsOwnImageKind(int number) { return number == 256; }

std::vector<int> BuiltBoards() {
    std::vector<int> numbers;
    for (int i = 0; i < kBoardTableSize; i++)
        if (kBoardTable[i].create && !NeedsOwnImageKind(kBoardTable[i].number))
            numbers.push_back(kBoardTable[i].number);
    return numbers;
}

// A disk of `sides` sides whose last file runs up to near the side's end,
// as it was loaded (every run starts from the same disk).
ROM& CachedDiskRom(int sides) {
    struct Loaded {
        std::unique_ptr<ROM> rom;
        std::vector<uint8_t> pristine;
    };
    static std::map<int, Loaded> cache;
    Loaded& slot = cache[sides];
    const size_t bytes = 16 + size_t(sides) * kDiskSideSize;
    if (!slot.rom) {
        std::vector<std::vector<uint8_t>> image;
        for (int s = 0; s < sides; s++) {
            DiskFile small, large;
            small.data.assign(size_t(16 + s), uint8_t(s));
            large.data.assign(kDiskSideSize - 200, 0xA5);
            std::vector<uint8_t> side = MakeDiskSide(0x5A, 0x54414721, s, {small, large});
            side[kDiskSideSize - 3] = 0x03;  // a header cut off by the side's end
            image.push_back(side);
        }
        slot.rom = LoadDiskRom(MakeDiskImage(image));
        slot.pristine.assign(slot.rom->prg, slot.rom->prg + bytes);
    }
    std::memcpy(slot.rom->prg, slot.pristine.data(), bytes);
    std::memset(slot.rom->diskChanged, 0, bytes);
    return *slot.rom;
}

ROM& CachedRom(int prg16k, int chr8k, uint8_t flags6) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<ROM>> cache;
    auto& slot = cache[{prg16k, chr8k, flags6}];
    if (!slot) {
        ImageSpec spec;
        spec.prg16k = prg16k;
        spec.chr8k = chr8k;
        spec.flags6 = flags6;
        slot = LoadTaggedRom(spec);
    }
    return *slot;
}

// Reads both ends of every mapped page, so ASan sees a page that points
// nowhere valid.
unsigned TouchPages() {
    unsigned sum = 0;
    for (int p = 3; p < 8; p++)
        if (MemoryMap::cpuPages[p]) sum += MemoryMap::cpuPages[p][0] + MemoryMap::cpuPages[p][8191];
    for (int p = 0; p < 12; p++)
        if (MemoryMap::ppuPages[p]) sum += MemoryMap::ppuPages[p][0] + MemoryMap::ppuPages[p][1023];
    return sum;
}

void Drive(BoardMachine& m, const uint8_t* ops, size_t count) {
    Mapper& b = *m.board;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* op = ops + i * 4;
        const uint16_t addr = static_cast<uint16_t>(op[1] | (op[2] << 8));
        const uint8_t data = op[3];
        switch (op[0] % 16) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            b.WriteRomSpace(static_cast<uint16_t>(addr | 0x8000), data);
            break;
        case 6: case 7:
            b.WriteCartSpace(static_cast<uint16_t>(0x4100 + addr % 0x3F00), data);
            break;
        case 8:
            b.ReadCartSpace(static_cast<uint16_t>(0x4100 + addr % 0x3F00));
            break;
        case 9:
            b.WriteIoPort(static_cast<uint16_t>(0x4016 + addr % 0xEA), data);
            b.ReadIoPort(static_cast<uint16_t>(0x4018 + addr % 0xE8));
            break;
        case 10:
            b.OnRomRead(static_cast<uint16_t>(addr | 0x8000), data);
            break;
        case 11:
            b.OnScanline(addr % 262);
            if (addr % 262 == 240) b.OnFrameEnd();
            break;
        case 12:
            b.OnCpuCycles(1 + data % 120);
            break;
        case 13:
            b.OnPpuAddress(addr & 0x3FFF);
            b.OnChrFetch(addr & 0x1FFF);
            break;
        case 14: {
            uint8_t low = 0, high = 0, attr = 0;
            b.OnTileColumn(data % 33);
            b.FetchTileExtended(static_cast<uint16_t>(0x2000 | (addr & 0xFFF)), low, high, attr);
            break;
        }
        case 15:
            m.nes.currentLine = addr % 262;
            m.nes.runningAhead = data & 1;
            b.QueryExternal(1);
            b.CommandExternal(1 + (data >> 7), op[1] % 10);
            if (data & 2) {
                // A state block from elsewhere: this board's own, with one
                // byte or one 32-bit value (at any offset) replaced: a
                // repeated byte, or one next to the ends of the signed range.
                MapperStateBlock block;
                SaveMapperState(b, block);
                if (data & 4) {
                    const uint32_t v = (data & 8) ? (uint32_t(op[2]) << 24) | (0x00FFFFFFu * ((data >> 4) & 1))
                                                  : uint32_t(op[2]) * 0x01010101u ^ uint32_t(data >> 3);
                    block.Put32(op[1] % (MapperStateBlock::kSize - 3), v);
                } else {
                    block.bytes[op[1]] = op[2];
                }
                LoadMapperState(b, block);
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<int> boards = BuiltBoards();
    if (boards.empty() || size < 5) return 0;
    const int number = boards[data[0] % boards.size()];
    ROM* picked;
    if (number == 20) {
        picked = &CachedDiskRom(1 + data[1] % 8);
    } else {
        const int prg16k = kPrg16k[data[1] % 7];
        const int chr8k = kChr8k[data[2] % 7];
        const uint8_t flags6 = data[3] & 0x0B;
        picked = &CachedRom(prg16k, chr8k, flags6);
        picked->gameCrc = kGameCrcs[data[4] % (sizeof kGameCrcs / sizeof kGameCrcs[0])];
    }
    ROM& rom = *picked;

    BoardMachine m(rom, number);
    const uint8_t* ops = data + 5;
    const size_t count = (size - 5) / 4;
    const size_t half = count / 2;
    Drive(m, ops, half);
    TouchPages();

    // Run-ahead: copy the board's fields out, run more traffic, copy them
    // back; the board's state block must be what it was.
    MapperStateBlock before{}, after{};
    SaveMapperState(*m.board, before);
    std::vector<uint8_t> snapshot(static_cast<size_t>(m.board->regsBytes));
    std::memcpy(snapshot.data(), m.board->regsBlock, snapshot.size());
    Drive(m, ops + half * 4, count - half);
    TouchPages();
    std::memcpy(m.board->regsBlock, snapshot.data(), snapshot.size());
    SaveMapperState(*m.board, after);
    if (std::memcmp(before.bytes, after.bytes, sizeof before.bytes) != 0) __builtin_trap();
    return 0;
}
