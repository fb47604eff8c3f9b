// One video frame: the scanlines of the frame with the CPU interleaved at
// the points the game's render method asks for, or the NSF driver's frame.

#include <cstring>

#include "base/config.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/movie_overlay.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"

namespace {

// Fixed master-cycle splits of a drawn line in methods 2-4 (both systems).
constexpr int kBeforeReload = 256;
constexpr int kAfterLine = 80;
constexpr int kTileRun = 1024;
// 80 + 176 = 256, so in method 4 LineStart comes as many cycles after the tile run as
// kBeforeReload puts between the mapper hook and LineStart in methods 2 and 3.
constexpr int kAfterHook = 176;

// NSF driver entry points (the board's code).
constexpr uint16_t kNsfIdle = 0x4700;
constexpr uint16_t kNsfInit = 0x4710;
constexpr uint16_t kNsfPlay = 0x4720;

}  // namespace

void NES::AdvanceMasterCycles(int master) {
    masterCycles += uint64_t(master);
    // Dividing the running total, not the single step, keeps fractions of a CPU cycle from being
    // lost. From zero, 1364 master cycles give a target of 113; if Execute reports 115, the next
    // 1364 give a target of 227 and only 112 cycles are asked for.
    const uint64_t target = masterCycles / 12;
    if (target > cpuCycles) {
        const int64_t n = int64_t(target - cpuCycles);
        cpuCycles += uint64_t(cpu->Execute(int(n)));
    }
}

void NES::NsfPlaySong(int song, int pal) {
    nsfSong = song;
    nsfPal = pal;
    nsfPlaying = 1;
    // This is only a request: the next RunNsfFrame does the set-up and clears it.
    nsfInitRequest = 1;
}

void NES::NsfStop() {
    nsfPlaying = 0;
    apu->Reset();
}

void NES::RunNsfFrame() {
    const NesTiming& t = *timing;
    ppu->Reset();
    mapper->OnFrameEnd();
    if (!nsfPlaying) {
        // PC and S are forced back on every stopped frame, so a song halted in the middle of a
        // routine does not run on.
        cpu->PC = kNsfIdle;
        cpu->S = 0xFF;
        AdvanceMasterCycles(t.masterPerLine * t.scanlinesPerFrame);
        return;
    }
    if (nsfInitRequest) {
        std::memset(MemoryMap::ram, 0, MemoryMap::kCpuRamBytes);
        // In the NSF header, bit 2 of byte 0x7B announces the FDS sound chip; for such a file work
        // RAM keeps its contents.
        if (!(rom->nsfHeader[0x7B] & 0x04)) std::memset(MemoryMap::workRam, 0, 8192);
        apu->Reset();
        apu->Write(0x4015, 0x0F);
        apu->Write(0x4017, 0xC0);
        apu->QueueExpansionWrite(0x4080, 0x80);
        apu->QueueExpansionWrite(0x408A, 0xE8);
        // The init routine gets the song number in A and the PAL flag in X; P = 0x26 starts it
        // with interrupts disabled.
        cpu->PC = kNsfInit;
        cpu->A = uint8_t(nsfSong);
        cpu->X = uint8_t(nsfPal);
        cpu->Y = 0;
        cpu->S = 0xFF;
        cpu->P = 0x26;
        // An init routine that never returns is given one second of lines.
        for (int i = 0; i < t.scanlinesPerFrame * 60; i++) {
            AdvanceMasterCycles(t.masterPerLine);
            if (cpu->PC == kNsfIdle) break;
        }
        nsfInitRequest = 0;
    }
    // The driver counts as free only when it is back at the idle address. A play routine that
    // overruns its frame is continued, not started again.
    if (cpu->PC == kNsfIdle) {
        cpu->PC = kNsfPlay;
        cpu->A = 0;
        cpu->S = 0xFF;
    }
    for (int i = 0; i < t.scanlinesPerFrame; i++) AdvanceMasterCycles(t.masterPerLine);
}

void NES::RunFrame(int draw) {
    if (rom->isNsf) {
        RunNsfFrame();
        return;
    }
    if (!netplayMode && !cheats.empty()) ApplyCheats();

    const NesTiming& t = *timing;
    const int lines = t.scanlinesPerFrame;
    const int line = t.masterPerLine;
    const int hDraw = t.hDraw;
    const int hBlank = t.hBlank;
    const int remainder = t.lineRemainder;
    const int method = renderMethod;
    const int spriteMax = config.graphics.SpriteMax;
    const int leftClip = config.graphics.LeftClip;
    const bool gun = pad->lightGun != 0;

    currentLine = 0;
    zapperLineHit = 0;

    for (int j = 0; j < lines; j++) {
        ppu->SetRenderLine(j);
        // Even in a frame that is not to be drawn, the line the gun points at and the sprite 0
        // lines still go through DrawLine.
        const bool drawIt = draw || (gun && j == zapperY) || ppu->IsSprite0Line(j);

        if (j == 0) {
            if (method <= 1) {
                AdvanceMasterCycles(line);
                ppu->FrameStart();
                ppu->NextLine();
                mapper->OnScanline(0);
                ppu->LineStart();
            } else if (method <= 3) {
                AdvanceMasterCycles(hDraw);
                ppu->FrameStart();
                ppu->NextLine();
                mapper->OnScanline(0);
                AdvanceMasterCycles(kBeforeReload);
                ppu->LineStart();
                AdvanceMasterCycles(remainder + kAfterLine);
            } else {
                AdvanceMasterCycles(kTileRun);
                ppu->FrameStart();
                ppu->NextLine();
                AdvanceMasterCycles(kAfterLine);
                mapper->OnScanline(0);
                AdvanceMasterCycles(kAfterHook);
                ppu->LineStart();
                AdvanceMasterCycles(remainder + kAfterLine);
            }
        } else if (j < 240) {
            switch (method) {
            case 0:
                // Method 0 runs the CPU for the whole line first, so its register writes can
                // already affect this line's drawing; method 1 draws first, so they can only show
                // from the next line on.
                AdvanceMasterCycles(line);
                if (drawIt) ppu->DrawLine(j, spriteMax, leftClip); else ppu->SkipLine(j);
                ppu->NextLine();
                mapper->OnScanline(j);
                ppu->LineStart();
                break;
            case 1:
                if (drawIt) ppu->DrawLine(j, spriteMax, leftClip); else ppu->SkipLine(j);
                ppu->NextLine();
                AdvanceMasterCycles(line);
                mapper->OnScanline(j);
                ppu->LineStart();
                break;
            case 2:
                // Methods 2 and 3 both split the line around the mapper hook and LineStart; they
                // differ in whether the hDraw cycles run before or after the drawing.
                AdvanceMasterCycles(hDraw);
                if (drawIt) ppu->DrawLine(j, spriteMax, leftClip); else ppu->SkipLine(j);
                ppu->NextLine();
                mapper->OnScanline(j);
                AdvanceMasterCycles(kBeforeReload);
                ppu->LineStart();
                AdvanceMasterCycles(remainder + kAfterLine);
                break;
            case 3:
                if (drawIt) ppu->DrawLine(j, spriteMax, leftClip); else ppu->SkipLine(j);
                AdvanceMasterCycles(hDraw);
                ppu->NextLine();
                mapper->OnScanline(j);
                AdvanceMasterCycles(kBeforeReload);
                ppu->LineStart();
                AdvanceMasterCycles(remainder + kAfterLine);
                break;
            default:
                // Tile mode: the PPU advances the CPU between the tiles.
                if (drawIt) {
                    ppu->DrawLine(j, spriteMax, leftClip);
                } else {
                    // A drawn line spends its tile cycles inside DrawLine, so a skipped one has to
                    // spend them here to keep the CPU in step.
                    AdvanceMasterCycles(kTileRun);
                    ppu->SkipLine(j);
                }
                ppu->NextLine();
                AdvanceMasterCycles(kAfterLine);
                mapper->OnScanline(j);
                AdvanceMasterCycles(kAfterHook);
                ppu->LineStart();
                AdvanceMasterCycles(remainder + kAfterLine);
                break;
            }
        } else {
            if (j == 240) {
                mapper->OnFrameEnd();
            } else {
                pad->CopyFrameInput();
                if (j == lines - 1) ppu->VBlankEnd();
                if (j == 241) {
                    // VBlankStart precedes the NMI, and both precede this line's CPU cycles, so
                    // the handler runs with the state VBlankStart has set.
                    ppu->VBlankStart();
                    if (MemoryMap::ppuRegs[0] & 0x80) cpu->RaiseNmi();
                }
            }
            if (method <= 1) {
                AdvanceMasterCycles(line);
                mapper->OnScanline(j);
            } else {
                // From method 2 up the hook falls after the hDraw cycles, inside the line; methods
                // 0 and 1 call it once the whole line has run.
                AdvanceMasterCycles(hDraw);
                mapper->OnScanline(j);
                AdvanceMasterCycles(hBlank);
            }
        }

        if (j < lines - 1) {
            if (gun) zapperLineHit = j == zapperY;
            currentLine = j + 1;
        }
    }

    if (draw && moviePlay)
        DrawMovieOverlay(ppu->screenBuffer, moviePadMask, pad->GetSyncWord(), movieFrame,
                         config.graphics.AllLine != 0, config.movie.PadDisplay != 0,
                         config.movie.TimeDisplay != 0);
}
