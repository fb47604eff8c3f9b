#pragma once
// The machine's sound unit. No sound is made while the CPU runs: every
// register write is stamped with the CPU cycle count and queued, and once per
// frame RenderSamples replays the queued writes at their stamped times while
// it generates a block of samples. What the CPU must see at once ($4015
// status, the frame and DMC interrupts, the disk-system and MMC5 read-backs)
// comes from CPU-side copies inside the chips, updated at the moment of the
// write.
//
// The console's own channels are APU_INTERNAL; the six expansion chips live
// in the unit too, each plugged into its slot of ExpansionSlot, and sound
// when the board selects them (SelectExpansionChips). The DC level of the
// output filter is one value for the whole process, shared by every sound
// unit.

#include <cstdint>

#include "core/apu_fds.h"
#include "core/apu_fme7.h"
#include "core/apu_interface.h"
#include "core/apu_internal.h"
#include "core/apu_mmc5.h"
#include "core/apu_n106.h"
#include "core/apu_vrc6.h"
#include "core/apu_vrc7.h"

class NES;
class SnapshotCopier;

// One queued register write.
struct ApuWriteEntry {
    uint32_t time;  // CPU::GetCycleCount at the write
    uint16_t addr;
    uint8_t data;
};

// What a save state keeps of the sound unit beside the chips' records, so
// that the samples rendered after a load are those a run that went on would
// have rendered: where the render side stands against the CPU's cycle count,
// the output filters' history, and the few writes it has not reached yet.
struct ApuRenderTiming {
    static constexpr int kMaxPending = 2;
    struct Pending {
        int32_t time;  // relative to the CPU's cycle count
        uint16_t addr;
        uint8_t data;
    };
    double lead = 0;  // render clock minus the CPU's cycle count
    double dcLevel = 0;
    int32_t lowPass[3] = {};
    int32_t pendingCount = 0;
    Pending pending[kMaxPending] = {};
};

// The sample formats the sound stream accepts. The Sound settings are kept
// as read from the ini; every user of "SamplingRate" and "SamplingBits"
// passes them through these first.
constexpr int kSampleRates[] = {11025, 22050, 32000, 44100, 48000, 96000, 192000};
// The supported rate nearest to rate (the lower one on a tie).
int ClampSamplingRate(int rate);
// 8 or 16, whichever is nearer (8 on a tie).
int ClampSamplingBits(int bits);

// Bits of the chip mask (APU::SelectExpansionChips).
enum ApuChipBit : uint8_t {
    kChipVrc6 = 0x01,
    kChipVrc7 = 0x02,
    kChipFds = 0x04,
    kChipMmc5 = 0x08,
    kChipN106 = 0x10,
    kChipFme7 = 0x20,
};

// Indexes of APU::channelEnable.
enum ApuChannelFlag : int {
    kFlagMaster = 0,
    kFlagRect1 = 1,
    kFlagRect2 = 2,
    kFlagTriangle = 3,
    kFlagNoise = 4,
    kFlagDmc = 5,
    kFlagExpansion0 = 6,  // expansion channel k uses 6 + k, for every chip
};

class APU {
public:
    static constexpr int kQueueSize = 8192;
    static constexpr int kStateSize = 2048;  // the "SND DATA" block
    static constexpr int kChannelFlags = 16;
    static constexpr int kRecentSamples = 256;

    // Expansion chips in their dispatch order (queue replay, mixing and save
    // state). A slot is empty until its chip is built into the sound unit.
    enum ExpansionSlot : int {
        kSlotVrc6,
        kSlotVrc7,
        kSlotFds,
        kSlotMmc5,
        kSlotN106,
        kSlotFme7,
        kExpansionSlots,
    };

    explicit APU(NES* owner);
    virtual ~APU();

    APU(const APU&) = delete;
    APU& operator=(const APU&) = delete;

    // Empties the queues, sets the render clock to 0, resets every chip with
    // the machine's CPU clock and the sample rate, then configures them.
    void Reset();
    // A new CPU clock (PAL switch) or sample rate, without a reset.
    void SetupRate();
    // The output filters start from silence (their history and the
    // process-wide DC level), so that what follows sounds the same whatever
    // played before: a movie that starts from a power-on reset.
    void ResetOutputFilters();
    // Called by the CPU at the end of every execution slice.
    void Sync(int cycles);

    // $4000-$401F as the bus writes them (also the frame step $4018); any
    // other address is ignored.
    void Write(uint16_t addr, uint8_t data);
    // The CPU-side read of the console's channels ($4015, $4017).
    uint8_t Read(uint16_t addr);

    // Sound register writes and reads of the cartridge's chips.
    void QueueExpansionWrite(uint16_t addr, uint8_t data);
    uint8_t ExpansionRead(uint16_t addr);
    // Stores the chip mask (ApuChipBit); resets no chip.
    void SelectExpansionChips(uint8_t mask) { chipMask = mask; }
    uint8_t GetExpansionChips() const { return chipMask; }

    // 256 times the channel's frequency in Hz (1 while sounding for the
    // console's noise and DMC); 0 when muted or absent. Ids: 0-4 the
    // console's channels, 0x100 VRC6, 0x300 FDS, 0x400 MMC5, 0x500 N106,
    // 0x600 FME7, 0x700 VRC7, plus the chip's channel.
    int GetChannelHz(int id);

    // Fills `bytes` bytes with mono samples (unsigned 8-bit or signed 16-bit
    // little-endian, after the Sound settings) covering the CPU time since
    // the last call.
    void RenderSamples(void* buffer, int bytes);

    // The "SND DATA" block: the console's record, then the record of every
    // selected chip, each at a multiple of 16. The block is kStateSize bytes
    // unless the selected chips need more (an NSF tune with every chip):
    // StateSize gives the size for the chips selected now.
    int StateSize();
    // Records that would pass `size` are left out. With `timing`, up to
    // ApuRenderTiming::kMaxPending queued writes stay queued and are reported
    // there instead of being rendered ahead of time; without it, or with more
    // writes waiting, the queues are flushed first.
    void SaveState(uint8_t* dst, int size, ApuRenderTiming* timing);
    // Empties the queues and reads the records back; `timing`, when given,
    // places the render side and queues its writes again.
    void LoadState(const uint8_t* src, int size, const ApuRenderTiming* timing);
    void SaveState(uint8_t* dst) { SaveState(dst, kStateSize, nullptr); }
    void LoadState(const uint8_t* src) { LoadState(src, kStateSize, nullptr); }
    void ClearQueues();

    // Run-ahead: visits what running changes of the unit (the queues, the
    // render clock and filter history, each chip's state block) for a
    // snapshot to copy.
    void CopySnapshot(SnapshotCopier& copier);

    // Where an expansion chip plugs in (the unit's own chips are plugged in
    // at construction; tests put stand-ins there); null empties the slot.
    void PlugExpansionChip(ExpansionSlot slot, APU_INTERFACE* chip);

    APU_INTERNAL& Internal() { return internal; }
    const APU_INTERNAL& Internal() const { return internal; }
    APU_VRC6& Vrc6() { return vrc6; }
    APU_VRC7& Vrc7() { return vrc7; }
    APU_MMC5& Mmc5() { return mmc5; }
    APU_FDS& Fds() { return fds; }
    APU_N106& N106() { return n106; }
    APU_FME7& Fme7() { return fme7; }
    // The CPU time up to which sound has been rendered (wraps with the CPU's
    // 32-bit cycle count).
    double GetRenderClock() const { return renderClock; }
    int QueuedWrites() const { return internalQueue.Count() + expansionQueue.Count(); }
    // The ring slot the console's next queued write takes (tests).
    int NextInternalSlot() const { return internalQueue.writeIndex; }

    // The process-wide DC level of the output filter.
    static double GetDcLevel();
    static void SetDcLevel(double level);

    // One step of the "FilterType" low-pass on the history h (last, second
    // last, third last output); types other than 1-4 pass x through.
    static int32_t LowPass(int type, int32_t x, int32_t h[3]);

    // Mute flags toggled by machine command 15: 0 master, 1-5 the console's
    // channels, 6-13 expansion channels 0-7. A muted channel keeps running.
    int32_t channelEnable[kChannelFlags];
    // The first samples of the latest RenderSamples call, after clipping.
    int16_t recentSamples[kRecentSamples];

private:
    template <class Visit>
    int ForEachChipRecord(int size, Visit visit);
    struct WriteQueue {
        ApuWriteEntry entries[kQueueSize];
        int readIndex = 0;
        int writeIndex = 0;
        bool Empty() const { return readIndex == writeIndex; }
        bool Full() const { return ((writeIndex + 1) & (kQueueSize - 1)) == readIndex; }
        int Count() const { return (writeIndex - readIndex) & (kQueueSize - 1); }
        void Clear() { readIndex = writeIndex = 0; }
    };

    static void CopyQueue(SnapshotCopier& copier, WriteQueue& q);
    uint32_t CpuCycles() const;
    void Enqueue(bool expansionSide, uint16_t addr, uint8_t data);
    void ApplyInternal(const ApuWriteEntry& e);
    void DispatchExpansion(const ApuWriteEntry& e);
    void ApplyDue(uint32_t t);
    void Flush();
    double ClockLead(uint32_t cpuNow) const;

    NES* nes;
    WriteQueue internalQueue;
    WriteQueue expansionQueue;
    uint8_t chipMask = 0;
    double renderClock = 0;  // CPU cycles, kept below 2^32
    int32_t lowPass[3] = {};

    // Built in this order, destroyed in the reverse one.
    APU_INTERNAL internal;
    APU_VRC6 vrc6;
    APU_VRC7 vrc7;
    APU_MMC5 mmc5;
    APU_FDS fds;
    APU_N106 n106;
    APU_FME7 fme7;
    APU_INTERFACE* expansion[kExpansionSlots] = {};
};
