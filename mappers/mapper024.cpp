// Board 024 (VRC6): 16 KB and 8 KB PRG banks, eight 1 KB CHR banks, the
// scanline-length interrupt counter and the VRC6 sound chip (two pulse
// channels and a sawtooth).
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"
#include "mappers/vrc.h"

namespace {

constexpr uint16_t kMask = 0xF003;
constexpr uint16_t kMirroringReg = 0xB003;

}  // namespace

class Mapper024 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        vrc::Irq irq;
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        vrc::PowerOnVrc6(*owner);
        owner->renderMethod = 2;
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        const uint16_t reg = a & kMask;
        if (reg == kMirroringReg)
            SetMirroringValue((d >> 2) & 3);
        else
            vrc::WriteVrc6(r.irq, reg, a, d, *owner);
    }

    void OnCpuCycles(int cycles) override { r.irq.Clock(vrc::kVrc6Irq, cycles, *owner->cpu); }

    bool HasState() const override { return true; }
    void SaveState(MapperStateBlock& b) const override { r.irq.Save(b, vrc::kVrc6Layout); }
    void LoadState(const MapperStateBlock& b) override { r.irq.Load(b, vrc::kVrc6Layout); }
};

Mapper* CreateMapper024(NES* nes) { return NewBoard<Mapper024>(nes); }
