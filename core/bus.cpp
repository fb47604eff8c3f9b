// The CPU's view of the console: RAM, the picture and sound registers, the
// controller ports, the board and the mapped ROM pages, and the numbered
// machine commands.

#include "base/config.h"
#include "core/apu.h"
#include "core/cpu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"

uint8_t NES::ReadBus(uint16_t addr) {
    // The top three address bits choose an 8 KB region. RAM repeats every 2 KB, so $0812 reads
    // ram[0x012], and the picture registers repeat every 8 bytes, so $3F0A reads $2002.
    switch (addr >> 13) {
    case 0:
        return MemoryMap::ram[addr & 0x7FF];
    case 1:
        return ppu->ReadRegister(addr & 0xE007);
    case 2:
        // The tests run from the highest address down; each later one relies on the earlier ones
        // having taken the addresses above it.
        if (addr >= 0x4100) return mapper->ReadCartSpace(addr);
        if (addr >= 0x4018) return mapper->ReadIoPort(addr);
        if (addr == 0x4014) return 0x14;
        if (addr == 0x4016) {
            // Bit 0 of header byte 7 marks a VS System image in iNES. Its reads return the pad's
            // value alone, without the tape bit or the constant 0x40.
            if (rom->header[7] & 0x01) return pad->Read(addr);
            return pad->Read(addr) | tapeInputBit | 0x40;
        }
        if (addr == 0x4017) {
            if (rom->header[7] & 0x01) return pad->Read(addr);
            // The sequence bit is fetched only while the pad asks for it, and then merged with the
            // pad and sound values.
            const uint8_t sequence = pad->byteSequence ? static_cast<uint8_t>(ReadSequenceBit()) : 0;
            return pad->Read(addr) | apu->Read(addr) | sequence;
        }
        return apu->Read(addr);
    case 3:
        return mapper->ReadCartSpace(addr);
    default:
        // The index is 4 to 7 here: $C123 reads offset 0x123 of page 6.
        return MemoryMap::cpuPages[addr >> 13][addr & 0x1FFF];
    }
}

void NES::WriteBus(uint16_t addr, uint8_t data) {
    switch (addr >> 13) {
    case 0:
        MemoryMap::ram[addr & 0x7FF] = data;
        return;
    case 1:
        // While an NSF is loaded, writes to the picture registers are dropped.
        if (!rom->isNsf) ppu->WriteRegister(addr & 0xE007, data);
        return;
    case 2:
        if (addr >= 0x4100) {
            mapper->WriteCartSpace(addr, data);
        } else if (addr >= 0x4019) {
            mapper->WriteIoPort(addr, data);
        } else if (addr == 0x4018) {
            apu->Write(addr, data);
        } else if (addr == 0x4014) {
            ppu->SpriteDma(data);
            // Sprite DMA halts the CPU, and the game's timing depends on these cycles being
            // charged.
            cpu->AddDmaCycles(514);
            ioRegisters[0x14] = data;
        } else if (addr == 0x4016) {
            mapper->WriteIoPort(addr, data);
            pad->Write(addr, data);
            ioRegisters[0x16] = data;
            port4016Out = data;
        } else if (addr == 0x4017) {
            ioRegisters[0x17] = data;
            // $4017 is shared by the controller port and the sound chip's frame counter, so both
            // get the write.
            pad->Write(addr, data);
            apu->Write(addr, data);
        } else {
            apu->Write(addr, data);
            ioRegisters[addr & 0x1F] = data;
        }
        return;
    case 3:
        mapper->WriteCartSpace(addr, data);
        return;
    default:
        mapper->WriteRomSpace(addr, data);
        // The write may have switched ROM banks under a Game Genie code.
        if (!netplayMode && !genieCodes.empty()) ApplyGenieCodes();
        return;
    }
}

// Returns 1 even for an unknown command or an absent disk side. Only the channel toggle differs:
// it returns the new state, or 0 for a channel number out of range. lastCommand is updated only by
// the resets, device choice, ejecting, and inserting a side that exists.
int NES::ExecuteCommandArg(int command, int param) {
    switch (command) {
    case kCmdHardReset:
        PowerReset();
        lastCommand = command;
        break;
    case kCmdSoftReset:
        SoftReset();
        lastCommand = command;
        break;
    case kCmdSetExpansion:
        pad->SelectExpansionDevice(param & 0xFF);
        // Must follow the selection, because it looks at the device the pad now has.
        ReadTurboFileOnFirstUse();
        lastCommand = 0x100 + (param & 0xFF);
        break;
    case kCmdDiskAccessOn:
        if (config.emulation.DiskThrottle) diskAccess = 1;
        break;
    case kCmdDiskAccessOff:
        diskAccess = 0;
        break;
    case kCmdEjectDisk:
        mapper->CommandExternal(2, 0);
        lastCommand = command;
        break;
    case kCmdToggleChannel:
        if (param < 0 || param >= APU::kChannelFlags) return 0;
        apu->channelEnable[param] = !apu->channelEnable[param];
        return apu->channelEnable[param] ? 1 : 0;
    default:
        if (command >= kCmdInsertDisk0 && command <= kCmdInsertDisk7) {
            const int side = command - kCmdInsertDisk0;
            if (side < GetDiskSideCount()) {
                mapper->CommandExternal(1, side);
                lastCommand = command;
            }
        }
        break;
    }
    return 1;
}
