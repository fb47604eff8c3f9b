#pragma once
// A stand-in for the machine around the CPU: console RAM through the memory
// map, a flat store for $2000-$7FFF, and a flat 32 KB PRG image mapped at
// $8000. It records what the CPU asks of the bus and the board.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cpu_exec.h"
#include "core/memory_map.h"

struct CpuTestHost {
    struct Access {
        char kind;  // 'r' bus read, 'w' bus write, 'o' ROM-read notice
        uint16_t addr;
        uint8_t data;
        bool operator==(const Access& o) const {
            return kind == o.kind && addr == o.addr && data == o.data;
        }
    };

    uint8_t bus[0x8000] = {};        // $0000-$7FFF as seen by ReadBus/WriteBus
    uint8_t prg[0x8000] = {};        // mapped at $8000-$FFFF
    std::vector<Access> log;
    std::vector<int> cycleNotices;   // OnCpuCycles arguments
    std::vector<int> tapeClocks;
    std::vector<int> syncs;
    bool jamContinues = false;
    bool logAccesses = true;
    // Called on the ROM-read notice (a board that switches banks there).
    void (*onRomRead)(CpuTestHost&, uint16_t) = nullptr;

    CpuTestHost() {
        ClearMemoryMap();
        MemoryMap::prgRom = prg;
        MemoryMap::prgBanks8K = 4;
        SetPrgBank32K(0);
    }

    // Bytes at a CPU address in the PRG image.
    void Poke(uint16_t addr, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) {
            if (addr >= 0x8000) prg[addr - 0x8000] = b;
            else if (addr < 0x2000) MemoryMap::ram[addr & 0x7FF] = b;
            else bus[addr] = b;
            addr++;
        }
    }
    void SetVector(uint16_t at, uint16_t target) {
        prg[at - 0x8000] = static_cast<uint8_t>(target);
        prg[at - 0x8000 + 1] = static_cast<uint8_t>(target >> 8);
    }

    uint8_t ReadBus(uint16_t addr) {
        if (logAccesses) log.push_back({'r', addr, bus[addr & 0x7FFF]});
        return bus[addr & 0x7FFF];
    }
    void WriteBus(uint16_t addr, uint8_t data) {
        if (logAccesses) log.push_back({'w', addr, data});
        if (addr < 0x8000) bus[addr] = data;
    }
    void OnRomRead(uint16_t addr, uint8_t data) {
        if (logAccesses) log.push_back({'o', addr, data});
        if (onRomRead) onRomRead(*this, addr);
    }
    void OnCpuCycles(int cycles) {
        if (logAccesses) cycleNotices.push_back(cycles);
    }
    void ClockTape(int cycles) { tapeClocks.push_back(cycles); }
    void Sync(int cycles) { syncs.push_back(cycles); }
    bool JamContinues() { return jamContinues; }
    const char* JamText() { return "jammed"; }
};
