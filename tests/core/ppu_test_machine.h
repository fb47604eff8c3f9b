#pragma once
// A bare machine for the picture-processor tests and benchmark: an NES built
// with NES::Bare, a CPU that only collects interrupt requests, a board that
// records the PPU's hooks, a CPU bus of plain memory for sprite DMA, and a
// hook that runs while the PPU hands time to the CPU in tile mode.
//
// ppu_test_machine.cpp supplies the few NES members the PPU links against,
// so the tests see every CPU slice the PPU asks for; the PPU tests therefore
// do not link the machine component.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/cpu.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "mappers/mapper.h"

namespace ppu_test {

// What NES::ReadBus returns for each CPU address.
extern uint8_t busMemory[0x10000];

// NES::AdvanceMasterCycles records each request here and then runs onAdvance
// (standing in for the CPU slice) when it is set.
extern std::vector<int> advances;
extern std::function<void()> onAdvance;

// The board's side of the PPU hooks, in call order.
struct HookEvent {
    enum Kind { kPpuAddress, kChrFetch, kTileColumn, kFetchTile } kind;
    int value;
    bool operator==(const HookEvent& o) const { return kind == o.kind && value == o.value; }
};

class RecordingBoard : public Mapper {
public:
    using Mapper::Mapper;
    void Reset() override {}
    void OnPpuAddress(uint16_t addr) override { Record(HookEvent::kPpuAddress, addr); }
    void OnChrFetch(uint16_t addr) override { Record(HookEvent::kChrFetch, addr); }
    void OnTileColumn(int column) override { Record(HookEvent::kTileColumn, column); }
    // Hands back the tile stored for column (address & 0x1F), if any.
    void FetchTileExtended(uint16_t addr, uint8_t& low, uint8_t& high, uint8_t& attr) override {
        Record(HookEvent::kFetchTile, addr);
        const ExtendedTile& t = extendedTiles[addr & 0x1F];
        low = t.low;
        high = t.high;
        attr = t.attr;
    }

    void Record(HookEvent::Kind kind, int value) {
        if (recording) events.push_back({kind, value});
    }
    std::vector<int> Values(HookEvent::Kind kind) const {
        std::vector<int> out;
        for (const HookEvent& e : events)
            if (e.kind == kind) out.push_back(e.value);
        return out;
    }

    struct ExtendedTile {
        uint8_t low, high, attr;
    };
    ExtendedTile extendedTiles[32] = {};
    bool recording = true;
    std::vector<HookEvent> events;
};

// One machine with a PPU, a CPU and the recording board, over a cleared
// memory map with 8 KB of CHR-RAM and vertical mirroring, and its own
// ScreenBuffer and LineAttributes.
struct Machine {
    Machine();
    ~Machine();

    NES nes{NES::Bare{}};
    CPU cpu{&nes};
    RecordingBoard board{&nes};
    PPU ppu{&nes};
    uint8_t screen[kScreenBytes];
    uint8_t attributes[kScreenLines];

    uint8_t* Row(int line) { return screen + line * kScreenPitch; }
    uint8_t Pixel(int line, int x) { return Row(line)[kScreenLeft + x]; }
};

}  // namespace ppu_test
