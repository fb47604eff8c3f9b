#pragma once
// Tests that run the generated test game (tests/core/test_program.h) frame
// by frame as the emulation thread does, recording each frame's picture,
// sound and pads, and compare whole machines.

#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/crc32.h"
#include "base/messages.h"
#include "core/apu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "tests/core/machine_fixture.h"
#include "tests/core/test_program.h"

constexpr int kSamplesPerFrame = 735;  // 44100 Hz

struct FrameRecord {
    uint32_t picture;
    uint32_t sound;
    PadSyncWord pads;
    bool operator==(const FrameRecord& o) const {
        return picture == o.picture && sound == o.sound && pads == o.pads;
    }
};

// The pads of frame f of every run: a few presses, so that input matters.
inline PadSyncWord PadsAt(int f) { return (f % 7 == 3) ? kPadBitA : (f % 11 == 5 ? kPadBitRight : 0); }

// Everything of the process-wide memory map and the machine a load touches,
// to show that a refused load changed nothing.
struct Snapshot {
    std::vector<uint8_t> image;
    std::vector<uint8_t> memory;
    std::vector<uint8_t*> cpuPages, ppuPages;

    explicit Snapshot(NES& nes) {
        nes.WriteStateImage(image);
        auto add = [this](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            memory.insert(memory.end(), b, b + n);
        };
        add(MemoryMap::ram, sizeof MemoryMap::ram);
        add(MemoryMap::workRam, sizeof MemoryMap::workRam);
        add(MemoryMap::chrRam, sizeof MemoryMap::chrRam);
        add(MemoryMap::nameTableRam, sizeof MemoryMap::nameTableRam);
        add(MemoryMap::spriteRam, sizeof MemoryMap::spriteRam);
        add(MemoryMap::cpuPageTypes, sizeof MemoryMap::cpuPageTypes);
        add(MemoryMap::ppuPageTypes, sizeof MemoryMap::ppuPageTypes);
        add(MemoryMap::chrRamBlockUsed, sizeof MemoryMap::chrRamBlockUsed);
        add(&nes.cpuCycles, sizeof nes.cpuCycles);
        add(&nes.masterCycles, sizeof nes.masterCycles);
        cpuPages.assign(MemoryMap::cpuPages, MemoryMap::cpuPages + 8);
        ppuPages.assign(MemoryMap::ppuPages, MemoryMap::ppuPages + 12);
    }
    bool operator==(const Snapshot& o) const {
        return image == o.image && memory == o.memory && cpuPages == o.cpuPages &&
               ppuPages == o.ppuPages;
    }
};

class GameTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        config.sound.Enable = 1;
        config.sound.SamplingRate = 44100;
        config.sound.SamplingBits = 16;
        config.sound.FilterType = 4;  // a filter with history
        config.emulation.CrcCheck = 1;
        LoadBuiltInMessageTexts();
    }

    // One machine at a time: they share the memory map.
    NES& Build(int board) { return BuildImage("qx_game" + std::to_string(board) + ".nes", MakeTestGame(board)); }
    NES& BuildImage(const std::string& name, const std::vector<uint8_t>& image) {
        nes.reset();
        return MachineTest::Build(name, image);
    }

    // One frame as the emulation thread runs it: the pads, the movie step
    // (a playing movie replaces the pads), the frame, its sound.
    FrameRecord Frame(int f) { return FrameWith(PadsAt(f)); }
    FrameRecord FrameWith(PadSyncWord pads) {
        nes->pad->SetSyncWord(pads);
        nes->MovieFrame();
        const PadSyncWord used = nes->pad->GetSyncWord();
        nes->RunFrame(1);
        int16_t samples[kSamplesPerFrame];
        nes->apu->RenderSamples(samples, sizeof samples);
        FrameRecord r;
        // The visible pixels: the margins keep the scroll overhang.
        r.picture = 0;
        for (int y = 0; y < kScreenLines; y++)
            r.picture = r.picture * 31 + Crc32(kScreenWidth, screen + y * kScreenPitch + kScreenLeft);
        r.sound = Crc32(sizeof samples, samples);
        r.pads = used;
        return r;
    }
    std::vector<FrameRecord> Run(int from, int count) {
        std::vector<FrameRecord> out;
        for (int f = from; f < from + count; f++) out.push_back(Frame(f));
        return out;
    }

};
