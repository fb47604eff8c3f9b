// Board 020: the disk-system adapter and its drive. 32 KB of RAM at
// $6000-$DFFF, the BIOS at $E000, a 16-bit cycle timer, the FDS sound chip at
// $4040-$40FF, and the drive modelled block by block: the BIOS moves from one
// block to the next with each rising edge of $4025 bit 6 and takes or gives
// one byte per transfer interrupt. Bytes the game writes go straight into the
// loaded image and are flagged there, for the ".dsv" file.
#include <cstring>

#include "base/config.h"
#include "core/apu.h"
#include "core/clip_player.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/rom.h"
#include "mappers/mapper.h"

namespace {

constexpr uint8_t kNoDisk = 0xFF;
constexpr uint8_t kOn = 0xFF;

enum BlockType : uint32_t {
    kBeforeFirst = 0,
    kDiskInfo = 1,
    kFileAmount = 2,
    kFileHeader = 3,
    kFileData = 4,
};
constexpr uint32_t kDiskInfoBytes = 56;
constexpr uint32_t kFileAmountBytes = 2;
constexpr uint32_t kFileHeaderBytes = 16;

// A side has settled once it has been in the drive for more than this many
// frame ends; the machine is told of disk access while it is younger.
constexpr uint8_t kSettleFrames = 120;

// The drive's clips: the head seek, the running motor, the motor stopping.
constexpr int kSeekClip = 35;
constexpr int kMotorClip = 36;
constexpr int kMotorStopClip = 37;
constexpr int32_t kSeekDelay = 40;
constexpr int32_t kMotorRunFrames = 420;

// A timer whose reload is shorter than an instruction falls behind by a few
// cycles each time; held here, it can never wrap round however long it runs.
constexpr int32_t kTimerFloor = -0x10000;

// Per-disk settings, by maker and game id.
struct DiskRow {
    uint8_t maker;
    uint32_t game;
    int8_t renderMethod;  // -1: unchanged
    uint8_t timerQuirk;
};
constexpr DiskRow kDisks[] = {
    {0x01, 0x4B4D4152, 1, 0}, {0xB6, 0x47414C20, 1, 0}, {0xB6, 0x46424D20, 1, 0},
    {0x01, 0x54540120, 1, 0}, {0xA4, 0x424F4B20, 1, 0}, {0x01, 0x54445245, 1, 1},
    {0x99, 0x50504720, -1, 0x63},
};
// With this quirk the timer raises a pulse instead of a held line.
constexpr uint8_t kPulseQuirk = 0x63;

}  // namespace

class Mapper020 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint32_t busyFrames;
        int32_t timerCounter;
        uint32_t timerReload;
        uint8_t timerEnabled;
        uint8_t timerRepeat;
        uint8_t timerFired;
        uint8_t transferIrq;
        uint8_t ioEnable;
        uint8_t previousBlockStart;
        uint8_t readMode;
        uint8_t motor;
        uint8_t settling;
        uint8_t notReady;
        uint8_t skipNextWrite;
        uint8_t side;  // kNoDisk when the drive is empty
        uint8_t framesSinceInsertion;
        uint8_t timerQuirk;
        uint8_t motorSoundPlaying;
        uint32_t position;
        uint32_t blockType;
        uint32_t fileSize;
        uint32_t fileCount;
        uint32_t blockStart;
        int32_t seekCountdown;
        int32_t motorCountdown;
    };
    Regs r;

    void Reset() override {
        // Read mode, motor and not-ready keep what they were: the BIOS sets
        // them with its first $4025 write.
        const uint8_t readMode = r.readMode, motor = r.motor, notReady = r.notReady;
        r = Regs{};
        r.readMode = readMode;
        r.motor = motor;
        r.notReady = notReady;
        r.ioEnable = kOn;
        r.previousBlockStart = kOn;
        r.motorSoundPlaying = kOn;
        r.seekCountdown = -1;
        r.motorCountdown = -1;
        GetClipPlayer().StopAllClips();

        MapBios();
        for (int page = 3; page < 7; page++)
            SetCpuPage(page, MemoryMap::diskRam + (page - 3) * 0x2000, kPageDiskRam);
        SetChrRamBank8K(0);

        const ROM& rom = *owner->rom;
        for (const DiskRow& d : kDisks) {
            if (d.maker != rom.diskMakerId || d.game != rom.diskGameId) continue;
            if (d.renderMethod >= 0) owner->renderMethod = d.renderMethod;
            r.timerQuirk = d.timerQuirk;
        }
        if (rom.diskMakerId == 0 && rom.diskGameId == 0)
            std::memset(MemoryMap::ram + 0x100, 0xFF, 0x100);

        owner->apu->SelectExpansionChips(kChipFds);

        if (rom.diskSideCount > 0) {
            Insert(0);
            r.framesSinceInsertion = kSettleFrames - 1;  // nearly settled at power-on
        } else {
            r.side = kNoDisk;
            r.settling = kOn;
        }
        owner->ExecuteCommand(kCmdDiskAccessOff);
        r.busyFrames = 0;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a >= 0x6000) MemoryMap::diskRam[a - 0x6000] = d;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        if (a < 0xE000) MemoryMap::diskRam[a - 0x6000] = d;
    }

    uint8_t ReadIoPort(uint16_t a) override {
        switch (a) {
        case 0x4030: return ReadStatus();
        case 0x4031: return ReadData();
        case 0x4032: return ReadDriveStatus();
        case 0x4033: return 0x80;  // battery good
        default: break;
        }
        if (a >= 0x4040) return owner->apu->ExpansionRead(a);
        return 0x40;
    }

    void WriteIoPort(uint16_t a, uint8_t d) override {
        switch (a) {
        case 0x4020: r.timerReload = (r.timerReload & 0xFF00) | d; return;
        case 0x4021: r.timerReload = (r.timerReload & 0x00FF) | uint32_t(d) << 8; return;
        case 0x4022: WriteTimerControl(d); return;
        case 0x4023: WriteIoEnable(d); return;
        case 0x4024: WriteData(d); return;
        case 0x4025: WriteControl(d); return;
        default: break;
        }
        if (a >= 0x4040 && a <= 0x40FF) owner->apu->QueueExpansionWrite(a, d);
    }

    uint8_t QueryExternal(int query) override { return query == 1 && r.transferIrq ? 0xFF : 0; }

    void CommandExternal(int command, int value) override {
        if (command == 1) {
            if (value >= 0 && value < owner->rom->diskSideCount) Insert(uint8_t(value));
        } else if (command == 2) {
            r.side = kNoDisk;
            r.framesSinceInsertion = 0;
            r.settling = kOn;
        }
    }

    // The adapter asks for the next byte once per line while transfers are on.
    void OnScanline(int) override {
        if (r.transferIrq) owner->cpu->RaiseIrq(kIrqDisk);
    }

    void OnCpuCycles(int cycles) override {
        if (!r.timerEnabled) return;
        if (r.timerQuirk == 0) r.timerCounter -= cycles;
        if (r.timerCounter <= 0) {
            r.timerCounter += int32_t(r.timerReload);
            if (!r.timerFired) {
                r.timerFired = kOn;
                if (!r.timerRepeat) r.timerEnabled = 0;
                owner->cpu->RaiseIrq(r.timerQuirk == kPulseQuirk ? kIrqMapperPulse : kIrqMapper);
            }
        }
        if (r.timerQuirk != 0) r.timerCounter -= cycles;
        if (r.timerCounter < kTimerFloor) r.timerCounter = kTimerFloor;
    }

    void OnFrameEnd() override {
        if (r.side != kNoDisk) {
            if (r.settling) {
                if (r.framesSinceInsertion > kSettleFrames)
                    r.settling = 0;
                else
                    r.framesSinceInsertion++;
            }
            // Each clip sounds one frame after its countdown reaches 0.
            if (r.seekCountdown > 0) {
                r.seekCountdown--;
            } else if (r.seekCountdown == 0) {
                r.seekCountdown = -1;
                if (ClipsAllowed()) GetClipPlayer().PlayClip(kSeekClip);
            }
            if (r.motorCountdown > 0) {
                r.motorCountdown--;
            } else if (r.motorCountdown == 0) {
                r.motorCountdown = -1;
                if (!owner->runningAhead) GetClipPlayer().StopClip(kMotorClip);
                if (ClipsAllowed()) GetClipPlayer().PlayClip(kMotorStopClip);
                r.motorSoundPlaying = 0;
            }
        }
        const bool busy =
            r.transferIrq || (r.side != kNoDisk && r.framesSinceInsertion < kSettleFrames);
        if (busy && r.busyFrames > 2) {
            owner->ExecuteCommand(kCmdDiskAccessOn);
        } else if (busy) {
            r.busyFrames++;
            owner->ExecuteCommand(kCmdDiskAccessOff);
        } else {
            r.busyFrames = 0;
            owner->ExecuteCommand(kCmdDiskAccessOff);
        }
    }

    bool HasState() const override { return true; }

    void SaveState(MapperStateBlock& b) const override {
        b.bytes[0] = r.timerEnabled;
        b.bytes[1] = r.timerRepeat;
        b.bytes[2] = r.timerFired;
        b.bytes[3] = r.transferIrq;
        b.Put32(4, uint32_t(r.timerCounter));
        b.Put32(8, r.timerReload);
        b.bytes[12] = r.ioEnable;
        b.bytes[13] = 0xFF;
        b.bytes[14] = r.previousBlockStart;
        b.bytes[15] = r.readMode;
        b.bytes[16] = r.motor;
        b.bytes[17] = r.settling;
        b.bytes[18] = 0;
        b.bytes[19] = r.notReady;
        b.Put32(20, r.position);
        b.Put32(24, r.blockType);
        b.Put32(28, r.fileSize);
        b.Put32(32, r.fileCount);
        b.Put32(36, r.blockStart);
        b.bytes[40] = r.skipNextWrite;
        b.bytes[41] = r.side;
        b.bytes[42] = r.framesSinceInsertion;
        b.bytes[44] = r.motorSoundPlaying;
        b.Put32(48, uint32_t(r.seekCountdown));
        b.Put32(52, uint32_t(r.motorCountdown));
    }

    // A state may come from another machine (a netplay host): every value
    // that indexes the image or feeds the timer is brought into range.
    void LoadState(const MapperStateBlock& b) override {
        r.timerEnabled = b.bytes[0];
        r.timerRepeat = b.bytes[1];
        r.timerFired = b.bytes[2];
        r.transferIrq = b.bytes[3];
        r.timerReload = b.Get32(8) & 0xFFFF;
        r.timerCounter = Clamp(int32_t(b.Get32(4)), kTimerFloor, 0xFFFF);
        r.ioEnable = b.bytes[12];
        r.previousBlockStart = b.bytes[14];
        r.readMode = b.bytes[15];
        r.motor = b.bytes[16];
        r.settling = b.bytes[17];
        r.notReady = b.bytes[19];
        r.position = b.Get32(20) > kDiskSideSize ? kDiskSideSize : b.Get32(20);
        r.blockType = b.Get32(24) > kFileData ? uint32_t(kBeforeFirst) : b.Get32(24);
        r.fileSize = b.Get32(28) & 0xFFFF;
        r.fileCount = b.Get32(32);
        r.blockStart = b.Get32(36) > kDiskSideSize ? kDiskSideSize : b.Get32(36);
        r.skipNextWrite = b.bytes[40];
        r.side = b.bytes[41];
        r.framesSinceInsertion = b.bytes[42] > kSettleFrames + 1 ? kSettleFrames + 1 : b.bytes[42];
        r.motorSoundPlaying = b.bytes[44];
        r.seekCountdown = int32_t(b.Get32(48));
        r.motorCountdown = int32_t(b.Get32(52));
        if (r.side != kNoDisk && r.side >= owner->rom->diskSideCount) {
            r.side = kNoDisk;
            r.settling = kOn;
        }
        MapBios();
    }

private:
    static constexpr uint8_t kPageDiskRam = 1;

    static int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

    void MapBios() { SetCpuPage(7, owner->rom->diskBios, MemoryMap::kPagePrgRom); }

    void Insert(uint8_t side) {
        r.side = side;
        r.framesSinceInsertion = 0;
        r.settling = kOn;
    }

    // The inserted side's bytes and change flags; null without a disk.
    uint8_t* SideBytes(uint8_t* image) const {
        const ROM& rom = *owner->rom;
        if (r.side == kNoDisk || r.side >= rom.diskSideCount || !image) return nullptr;
        return image + 16 + size_t(r.side) * kDiskSideSize;
    }

    // How many bytes the current block has, as the drive reads it.
    uint32_t BlockLength(bool writing) const {
        switch (r.blockType) {
        case kDiskInfo: return writing ? kDiskInfoBytes - 1 : kDiskInfoBytes;
        case kFileAmount: return kFileAmountBytes;
        case kFileHeader: return kFileHeaderBytes;
        case kFileData: return r.fileSize + 1;
        default: return 0;
        }
    }

    // The side offset of the next byte of the block, or -1 past the block's
    // end or past the end of the side.
    int64_t NextOffset(bool writing) const {
        if (r.position >= BlockLength(writing)) return -1;
        const uint64_t at = uint64_t(r.blockStart) + r.position;
        return at < kDiskSideSize ? int64_t(at) : -1;
    }

    // Bytes 13 and 14 of a file header give the size of the data block after it.
    void NoteHeaderByte(uint8_t d) {
        if (r.blockType != kFileHeader) return;
        if (r.position == 13) r.fileSize = d;
        if (r.position == 14) r.fileSize |= uint32_t(d) << 8;
    }

    uint8_t ReadStatus() {
        uint8_t v = 0x80;
        if (r.timerFired) v = r.transferIrq ? 0x82 : 0x81;
        r.timerFired = 0;
        owner->cpu->ClearIrq(kIrqMapper);
        owner->cpu->ClearIrq(kIrqDisk);
        return v;
    }

    uint8_t ReadData() {
        if (!r.readMode) return 0xFF;
        r.skipNextWrite = 0;
        const uint8_t* side = SideBytes(owner->rom->prg);
        if (!side) return 0xFF;
        if (r.blockType == kBeforeFirst) return 0x40;
        const int64_t at = NextOffset(false);
        if (at < 0) return 0;
        const uint8_t v = side[at];
        if (r.blockType == kFileAmount) r.fileCount = v;
        NoteHeaderByte(v);
        r.position++;
        return v;
    }

    uint8_t ReadDriveStatus() const {
        if (r.settling) return 0x47;  // no disk, not ready, write-protected
        return r.motor && !r.notReady ? 0x40 : 0x42;
    }

    void WriteTimerControl(uint8_t d) {
        r.timerRepeat = d & 1;
        r.timerFired = 0;
        if ((d & 2) && (r.ioEnable & 1)) {
            r.timerEnabled = 1;
            r.timerCounter = int32_t(r.timerReload);
        } else {
            r.timerEnabled = 0;
            owner->cpu->ClearIrq(kIrqMapper);
        }
    }

    void WriteIoEnable(uint8_t d) {
        r.ioEnable = d & 1;
        if (r.ioEnable) return;
        r.timerEnabled = 0;
        r.timerFired = 0;
        owner->cpu->ClearIrq(kIrqMapper);
        owner->cpu->ClearIrq(kIrqDisk);
    }

    void WriteData(uint8_t d) {
        owner->cpu->ClearIrq(kIrqDisk);
        if (r.readMode) return;
        if (r.skipNextWrite) {
            r.skipNextWrite = 0;
            return;
        }
        uint8_t* side = SideBytes(owner->rom->prg);
        uint8_t* changed = SideBytes(owner->rom->diskChanged);
        if (!side || !changed) return;
        const int64_t at = NextOffset(true);
        if (at < 0) return;
        NoteHeaderByte(d);
        // Frames run ahead are thrown away, and with them what they wrote;
        // the image is no part of the run-ahead snapshot, so it is left alone.
        if (!owner->runningAhead) {
            side[at] = d;
            changed[at] = 0xFF;
        }
        r.position++;
    }

    void WriteControl(uint8_t d) {
        r.transferIrq = d & 0x80;
        if (!r.transferIrq) owner->cpu->ClearIrq(kIrqDisk);

        if (r.previousBlockStart == 0 && (d & 0x40)) {
            r.position = 0;
            switch (r.blockType) {
            case kBeforeFirst: r.blockType = kDiskInfo; r.blockStart = 0; break;
            case kDiskInfo: r.blockType = kFileAmount; Advance(kDiskInfoBytes); break;
            case kFileAmount: r.blockType = kFileHeader; Advance(kFileAmountBytes); break;
            case kFileHeader: r.blockType = kFileData; Advance(kFileHeaderBytes); break;
            default: r.blockType = kFileHeader; Advance(r.fileSize + 1); break;
            }
            r.skipNextWrite = kOn;
        }
        r.previousBlockStart = d & 0x40;
        r.readMode = d & 4;

        if (d & 2) {
            r.blockStart = 0;
            r.position = 0;
            r.blockType = kBeforeFirst;
            r.previousBlockStart = kOn;
            r.notReady = kOn;
            r.motorSoundPlaying = 0;
            r.seekCountdown = -1;
        } else {
            r.notReady = 0;
            if (!r.motorSoundPlaying) {
                if (ClipsAllowed()) GetClipPlayer().LoopClip(kMotorClip);
                r.motorSoundPlaying = kOn;
                r.seekCountdown = kSeekDelay;
                r.motorCountdown = kMotorRunFrames;
            }
        }

        r.motor = d & 1;
        if (!r.motor && r.motorCountdown >= 0) {
            r.motorCountdown = -1;
            if (!owner->runningAhead) GetClipPlayer().StopClip(kMotorClip);
        }

        SetMirroring((d & 8) ? kMirrorHorizontal : kMirrorVertical);
    }

    // The next block begins `bytes` after this one; past the side's end the
    // walk stays there and finds nothing more.
    void Advance(uint32_t bytes) {
        const uint64_t next = uint64_t(r.blockStart) + bytes;
        r.blockStart = next > kDiskSideSize ? kDiskSideSize : uint32_t(next);
    }
};

Mapper* CreateMapper020(NES* nes) { return NewBoard<Mapper020>(nes); }
