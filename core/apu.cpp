#include "core/apu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "base/config.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/nes_timing.h"
#include "core/snapshot_copier.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kClockWrap = 4294967296.0;  // the CPU cycle count is 32-bit

// What the front end needs to know of each expansion slot, in slot order.
struct ExpansionRow {
    uint8_t bit;          // ApuChipBit
    int channels;         // mixed channels 0..channels-1
    int volumeIndex;      // entry of the Sound "Volume" setting
    int factor;           // mixer factor
    int hzBase;           // GetChannelHz ids hzBase..hzBase+hzCount-1
    int hzCount;
    bool hzSingleFlag;    // every channel answers to flag 6
};

const ExpansionRow kExpansionRows[APU::kExpansionSlots] = {
    {kChipVrc6, 3, 6, 240, 0x100, 3, false},
    {kChipVrc7, 1, 7, 304, 0x700, 9, true},
    {kChipFds, 1, 8, 240, 0x300, 1, true},
    {kChipMmc5, 3, 9, 240, 0x400, 2, false},
    {kChipN106, 8, 10, 136, 0x500, 8, false},
    {kChipFme7, 3, 11, 304, 0x600, 3, false},
};

// Resets and rate changes reach the chips in construction order.
const APU::ExpansionSlot kResetOrder[APU::kExpansionSlots] = {
    APU::kSlotVrc6, APU::kSlotVrc7, APU::kSlotMmc5,
    APU::kSlotFds,  APU::kSlotN106, APU::kSlotFme7,
};

// Console channels: volume index, factor (the flag is channel + 1).
const int kInternalVolume[5] = {1, 2, 3, 4, 5};
const int kInternalFactor[5] = {240, 240, 304, 192, 240};

std::mutex dcMutex;
double dcLevel = 0.0;

int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

int ClampSamplingRate(int rate) {
    int best = kSampleRates[0];
    for (int r : kSampleRates) {
        if (std::llabs(static_cast<long long>(rate) - r) < std::llabs(static_cast<long long>(rate) - best))
            best = r;
    }
    return best;
}

int ClampSamplingBits(int bits) { return bits > 12 ? 16 : 8; }

double APU::GetDcLevel() {
    std::lock_guard<std::mutex> lock(dcMutex);
    return dcLevel;
}

void APU::SetDcLevel(double level) {
    std::lock_guard<std::mutex> lock(dcMutex);
    dcLevel = level;
}

APU::APU(NES* owner) : nes(owner), internal(owner) {
    expansion[kSlotVrc6] = &vrc6;
    expansion[kSlotVrc7] = &vrc7;
    expansion[kSlotFds] = &fds;
    expansion[kSlotMmc5] = &mmc5;
    expansion[kSlotN106] = &n106;
    expansion[kSlotFme7] = &fme7;
    for (int32_t& flag : channelEnable) flag = 1;
    std::memset(recentSamples, 0, sizeof(recentSamples));
    std::memset(internalQueue.entries, 0, sizeof(internalQueue.entries));
    std::memset(expansionQueue.entries, 0, sizeof(expansionQueue.entries));
}

APU::~APU() = default;

void APU::PlugExpansionChip(ExpansionSlot slot, APU_INTERFACE* chip) {
    if (slot >= 0 && slot < kExpansionSlots) expansion[slot] = chip;
}

uint32_t APU::CpuCycles() const {
    return (nes && nes->cpu) ? nes->cpu->GetCycleCount() : 0;
}

// ------------------------------------------------------------------ control

void APU::Reset() {
    ClearQueues();
    renderClock = 0;
    const float clock = static_cast<float>(nes->timing->cpuClock);
    const int rate = ClampSamplingRate(config.sound.SamplingRate);
    internal.ResetChip(clock, rate);
    for (ExpansionSlot slot : kResetOrder)
        if (expansion[slot]) expansion[slot]->ResetChip(clock, rate);
    SetupRate();
}

void APU::SetupRate() {
    const float clock = static_cast<float>(nes->timing->cpuClock);
    const int rate = ClampSamplingRate(config.sound.SamplingRate);
    internal.ConfigureRate(clock, rate);
    for (ExpansionSlot slot : kResetOrder)
        if (expansion[slot]) expansion[slot]->ConfigureRate(clock, rate);
}

void APU::ResetOutputFilters() {
    for (int32_t& h : lowPass) h = 0;
    SetDcLevel(0.0);
}

void APU::Sync(int cycles) {
    internal.AdvanceCpuTime(cycles);
    if ((chipMask & kChipFds) && expansion[kSlotFds]) expansion[kSlotFds]->AdvanceCpuTime(cycles);
    if ((chipMask & kChipMmc5) && expansion[kSlotMmc5]) expansion[kSlotMmc5]->AdvanceCpuTime(cycles);
}

void APU::ClearQueues() {
    internalQueue.Clear();
    expansionQueue.Clear();
}

// Only the writes waiting in the ring travel, oldest first: a snapshot is
// taken every frame, and the ring is far larger than a frame's writes. They
// come back at the start of the ring, which the ring does not notice.
void APU::CopyQueue(SnapshotCopier& copier, WriteQueue& q) {
    int32_t count = q.Count();
    copier.Object(count);
    if (copier.mode() == SnapshotCopier::kLoad) {
        if (count < 0 || count >= kQueueSize) count = 0;
        q.readIndex = 0;
        q.writeIndex = count;
        copier.Bytes(q.entries, sizeof(ApuWriteEntry) * size_t(count));
        return;
    }
    const int first = count < kQueueSize - q.readIndex ? count : kQueueSize - q.readIndex;
    copier.Bytes(&q.entries[q.readIndex], sizeof(ApuWriteEntry) * size_t(first));
    copier.Bytes(q.entries, sizeof(ApuWriteEntry) * size_t(count - first));
}

void APU::CopySnapshot(SnapshotCopier& copier) {
    static_assert(std::is_trivially_copyable_v<ApuWriteEntry>, "queued writes are plain data");
    CopyQueue(copier, internalQueue);
    CopyQueue(copier, expansionQueue);
    copier.Object(chipMask);
    copier.Object(renderClock);
    copier.Object(lowPass);
    copier.Object(channelEnable);
    copier.Object(recentSamples);
    copier.Base<ApuInternalState>(internal);
    copier.Base<Vrc6State>(vrc6);
    copier.Base<Vrc7State>(vrc7);
    copier.Base<Mmc5State>(mmc5);
    copier.Base<FdsState>(fds);
    copier.Base<N106State>(n106);
    copier.Base<Fme7State>(fme7);
    // The process-wide DC level is left out: only RenderSamples and a state
    // load move it, never a frame.
}

// ------------------------------------------------------------------- queues

void APU::Enqueue(bool expansionSide, uint16_t addr, uint8_t data) {
    WriteQueue& q = expansionSide ? expansionQueue : internalQueue;
    // A full ring (thousands of writes without a render call, as while sound
    // is off) gives its oldest write to the chips now rather than lose it.
    if (q.Full()) {
        const ApuWriteEntry& oldest = q.entries[q.readIndex];
        q.readIndex = (q.readIndex + 1) & (kQueueSize - 1);
        if (expansionSide)
            DispatchExpansion(oldest);
        else
            ApplyInternal(oldest);
    }
    q.entries[q.writeIndex] = ApuWriteEntry{CpuCycles(), addr, data};
    q.writeIndex = (q.writeIndex + 1) & (kQueueSize - 1);
}

void APU::ApplyInternal(const ApuWriteEntry& e) {
    if (e.addr >= 0x4000 && e.addr <= 0x401F) internal.WriteRegister(e.addr, e.data);
}

void APU::DispatchExpansion(const ApuWriteEntry& e) {
    for (int slot = 0; slot < kExpansionSlots; slot++) {
        APU_INTERFACE* chip = expansion[slot];
        if (!chip || !(chipMask & kExpansionRows[slot].bit)) continue;
        // Address 0 replays a CPU read of $4800 (its address auto-increment).
        if (slot == kSlotN106 && e.addr == 0)
            chip->ReadRegister(0);
        else
            chip->WriteRegister(e.addr, e.data);
    }
}

void APU::ApplyDue(uint32_t t) {
    // Stamps wrap with the CPU's cycle count, so they are compared by their
    // signed distance.
    while (!internalQueue.Empty()) {
        const ApuWriteEntry& e = internalQueue.entries[internalQueue.readIndex];
        if (static_cast<int32_t>(e.time - t) > 0) break;
        internalQueue.readIndex = (internalQueue.readIndex + 1) & (kQueueSize - 1);
        ApplyInternal(e);
    }
    while (!expansionQueue.Empty()) {
        const ApuWriteEntry& e = expansionQueue.entries[expansionQueue.readIndex];
        if (static_cast<int32_t>(e.time - t) > 0) break;
        expansionQueue.readIndex = (expansionQueue.readIndex + 1) & (kQueueSize - 1);
        DispatchExpansion(e);
    }
}

void APU::Flush() {
    while (!internalQueue.Empty()) {
        const ApuWriteEntry& e = internalQueue.entries[internalQueue.readIndex];
        internalQueue.readIndex = (internalQueue.readIndex + 1) & (kQueueSize - 1);
        ApplyInternal(e);
    }
    while (!expansionQueue.Empty()) {
        const ApuWriteEntry& e = expansionQueue.entries[expansionQueue.readIndex];
        expansionQueue.readIndex = (expansionQueue.readIndex + 1) & (kQueueSize - 1);
        DispatchExpansion(e);
    }
}

// ------------------------------------------------------------------ the bus

void APU::Write(uint16_t addr, uint8_t data) {
    if (addr < 0x4000 || addr > 0x401F) return;
    internal.CpuWrite(addr, data);
    Enqueue(false, addr, data);
}

uint8_t APU::Read(uint16_t addr) { return internal.CpuRead(addr); }

void APU::QueueExpansionWrite(uint16_t addr, uint8_t data) {
    Enqueue(true, addr, data);
    if ((chipMask & kChipFds) && addr >= 0x4040 && addr <= 0x40FF) fds.CpuWrite(addr, data);
    if ((chipMask & kChipMmc5) && addr >= 0x5000 && addr <= 0x5015) mmc5.CpuWrite(addr, data);
}

uint8_t APU::ExpansionRead(uint16_t addr) {
    if ((chipMask & kChipN106) && addr == 0x4800) Enqueue(true, 0, 0);
    if ((chipMask & kChipFds) && addr >= 0x4040 && addr <= 0x40FF) return fds.CpuRead(addr);
    if ((chipMask & kChipMmc5) && addr >= 0x5000 && addr <= 0x5015) return mmc5.CpuRead(addr);
    return 0;
}

int APU::GetChannelHz(int id) {
    if (!channelEnable[kFlagMaster]) return 0;
    if (id >= 0 && id <= 4) return channelEnable[id + 1] ? internal.ChannelHz(id) : 0;
    for (int slot = 0; slot < kExpansionSlots; slot++) {
        const ExpansionRow& row = kExpansionRows[slot];
        if (id < row.hzBase || id >= row.hzBase + row.hzCount) continue;
        if (!(chipMask & row.bit) || !expansion[slot]) return 0;
        const int channel = id - row.hzBase;
        const int flag = kFlagExpansion0 + (row.hzSingleFlag ? 0 : channel);
        return channelEnable[flag] ? expansion[slot]->ChannelHz(channel) : 0;
    }
    return 0;
}

// ---------------------------------------------------------------- rendering

int32_t APU::LowPass(int type, int32_t x, int32_t h[3]) {
    int64_t y;
    switch (type) {
    case 1: y = (int64_t{x} + h[0]) / 2; break;
    case 2:
        y = (int64_t{x} + h[0] + h[1]) / 3;
        h[1] = h[0];
        break;
    case 3:
        y = (int64_t{x} + h[0] + h[1] + h[2]) / 4;
        h[2] = h[1];
        h[1] = h[0];
        break;
    case 4:
        y = (int64_t{x} + 2 * int64_t{h[0]} + h[1]) / 4;
        h[1] = h[0];
        break;
    default: return x;
    }
    h[0] = static_cast<int32_t>(y);
    return h[0];
}

// The signed distance from the CPU's cycle count to the render clock, across
// the wrap of the 32-bit count.
double APU::ClockLead(uint32_t cpuNow) const {
    double lead = renderClock - static_cast<double>(cpuNow);
    if (lead > kClockWrap / 2) lead -= kClockWrap;
    if (lead < -kClockWrap / 2) lead += kClockWrap;
    return lead;
}

void APU::RenderSamples(void* buffer, int bytes) {
    if (!buffer || bytes <= 0) return;
    const int bits = ClampSamplingBits(config.sound.SamplingBits);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (!config.sound.Enable) {
        std::memset(out, bits == 8 ? 0x80 : 0, static_cast<size_t>(bytes));
        return;
    }
    const int rate = ClampSamplingRate(config.sound.SamplingRate);
    const int count = bytes / (bits / 8);

    // Mixer weights, once per call. The ini's volumes are 16-bit; computing
    // in 64 bits keeps any of them from overflowing.
    const int64_t master = channelEnable[kFlagMaster] ? config.sound.Volume[0] : 0;
    auto weight = [&](int flag, int volumeIndex, int factor) -> int32_t {
        if (!channelEnable[flag]) return 0;
        return static_cast<int32_t>(master * config.sound.Volume[volumeIndex] * factor / 10000);
    };
    int32_t internalWeight[5];
    for (int ch = 0; ch < 5; ch++)
        internalWeight[ch] = weight(ch + 1, kInternalVolume[ch], kInternalFactor[ch]);
    // Only the chips that take part, in slot order, so that a game without
    // expansion sound pays nothing for the slots per sample.
    struct MixedChip {
        APU_INTERFACE* chip;
        int channels;
        bool fme7;
        int32_t weight[8];
    };
    MixedChip mixed[kExpansionSlots];
    int mixedCount = 0;
    for (int slot = 0; slot < kExpansionSlots; slot++) {
        const ExpansionRow& row = kExpansionRows[slot];
        if (!expansion[slot] || !(chipMask & row.bit)) continue;
        MixedChip& m = mixed[mixedCount++];
        m.chip = expansion[slot];
        m.channels = row.channels;
        m.fme7 = slot == kSlotFme7;
        for (int ch = 0; ch < row.channels; ch++)
            m.weight[ch] = weight(kFlagExpansion0 + ch, row.volumeIndex, row.factor);
    }

    // One sixtieth of a second of output covers one frame of CPU time, for
    // NTSC and PAL alike.
    const NesTiming& timing = *nes->timing;
    const double clockStep = static_cast<double>(timing.masterPerFrame) * 60.0 / 12.0 / rate;
    const uint32_t cpuNow = CpuCycles();
    if (ClockLead(cpuNow) > 0) Flush();

    const int filterType = config.sound.FilterType;
    const double dcStep = 80.0 * kPi / rate;  // a one-pole high-pass at 40 Hz
    double dc = GetDcLevel();

    const bool filtered = filterType >= 1 && filterType <= 4;

    for (int i = 0; i < count; i++) {
        if (!internalQueue.Empty() || !expansionQueue.Empty())
            ApplyDue(static_cast<uint32_t>(static_cast<uint64_t>(renderClock)));

        int64_t sum = internal.MixSample(internalWeight);
        for (int k = 0; k < mixedCount; k++) {
            const MixedChip& m = mixed[k];
            // The FME7 advances its shared noise and envelope through channel 3.
            if (m.fme7) m.chip->RenderChannel(3);
            for (int ch = 0; ch < m.channels; ch++)
                sum += int64_t{m.chip->RenderChannel(ch)} * m.weight[ch];
        }

        const int32_t x = ClampToInt32(sum >> 8);
        const int32_t y = filtered ? LowPass(filterType, x, lowPass) : x;
        double o = y - dc;
        dc += dcStep * (y - dc);
        if (o > 32767.0) o = 32767.0;
        if (o < -32768.0) o = -32768.0;
        const int16_t s = static_cast<int16_t>(static_cast<int32_t>(o));

        if (bits == 16) {
            out[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(s));
            out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
        } else {
            out[i] = static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) ^ 0x80);
        }
        if (i < kRecentSamples) recentSamples[i] = s;
        renderClock += clockStep;
    }
    SetDcLevel(dc);

    // Resynchronise: a render clock far ahead (about half a frame) or far
    // behind (about two frames, as when frames ran without a sound block)
    // jumps to the CPU's time.
    if (ClockLead(cpuNow) > timing.masterPerFrame / 24) renderClock = cpuNow;
    if (-ClockLead(cpuNow) > timing.masterPerFrame / 6) renderClock = cpuNow;
    if (renderClock >= kClockWrap) renderClock -= kClockWrap;
}

// --------------------------------------------------------------- save state

// Walks the selected chips' records in "SND DATA": each starts at a multiple
// of 16 after the console's record. Records that would pass the end of a
// block of `size` bytes are left out. Returns where the records end.
template <class Visit>
int APU::ForEachChipRecord(int size, Visit visit) {
    int pos = (APU_INTERNAL::kStateBytes + 15) & ~15;
    for (int slot = 0; slot < kExpansionSlots; slot++) {
        APU_INTERFACE* chip = expansion[slot];
        if (!chip || !(chipMask & kExpansionRows[slot].bit)) continue;
        const int bytes = chip->StateBytes();
        if (bytes < 0 || pos + bytes > size) break;
        visit(*chip, pos);
        pos += (bytes + 15) & ~15;
    }
    return pos;
}

int APU::StateSize() {
    const int end = ForEachChipRecord(INT32_MAX / 2, [](APU_INTERFACE&, int) {});
    return end > kStateSize ? end : kStateSize;
}

void APU::SaveState(uint8_t* dst, int size, ApuRenderTiming* timing) {
    if (timing) {
        *timing = ApuRenderTiming{};
        const uint32_t cpuNow = CpuCycles();
        if (QueuedWrites() <= ApuRenderTiming::kMaxPending) {
            for (const WriteQueue* q : {&internalQueue, &expansionQueue}) {
                for (int i = q->readIndex; i != q->writeIndex; i = (i + 1) & (kQueueSize - 1)) {
                    const ApuWriteEntry& e = q->entries[i];
                    timing->pending[timing->pendingCount++] = {
                        static_cast<int32_t>(e.time - cpuNow), e.addr, e.data};
                }
            }
        } else {
            Flush();
        }
        timing->lead = ClockLead(cpuNow);
        timing->dcLevel = GetDcLevel();
        for (int i = 0; i < 3; i++) timing->lowPass[i] = lowPass[i];
    } else {
        Flush();
    }
    if (size < APU_INTERNAL::kStateBytes) return;
    internal.SaveState(dst);
    ForEachChipRecord(size, [dst](APU_INTERFACE& chip, int pos) { chip.SaveState(dst + pos); });
}

void APU::LoadState(const uint8_t* src, int size, const ApuRenderTiming* timing) {
    ClearQueues();
    if (size >= APU_INTERNAL::kStateBytes) {
        internal.LoadState(src);
        ForEachChipRecord(size, [src](APU_INTERFACE& chip, int pos) { chip.LoadState(src + pos); });
    }
    if (!timing) return;
    // Values from a file: anything not finite or far off is taken as none.
    auto sane = [](double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
    const uint32_t cpuNow = CpuCycles();
    const double lead = sane(timing->lead, kClockWrap / 4) ? timing->lead : 0.0;
    // No wrap added unless needed: it would cost the clock its last bits.
    double clock = static_cast<double>(cpuNow) + lead;
    if (clock < 0) clock += kClockWrap;
    if (clock >= kClockWrap) clock -= kClockWrap;
    renderClock = clock;
    SetDcLevel(sane(timing->dcLevel, 1e9) ? timing->dcLevel : 0.0);
    for (int i = 0; i < 3; i++) lowPass[i] = timing->lowPass[i];
    const int count = std::min<int>(std::max(timing->pendingCount, 0), ApuRenderTiming::kMaxPending);
    for (int i = 0; i < count; i++) {
        const ApuRenderTiming::Pending& p = timing->pending[i];
        const bool internalSide = p.addr >= 0x4000 && p.addr <= 0x401F;
        WriteQueue& q = internalSide ? internalQueue : expansionQueue;
        // The CPU made the write before the state was taken: a later stamp
        // would hold every write queued behind it for minutes.
        const int32_t time = std::min<int32_t>(std::max<int32_t>(p.time, -(1 << 30)), 0);
        q.entries[q.writeIndex] = ApuWriteEntry{cpuNow + static_cast<uint32_t>(time), p.addr, p.data};
        q.writeIndex = (q.writeIndex + 1) & (kQueueSize - 1);
    }
}
