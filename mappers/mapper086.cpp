// Board 086: one register at $6000 selects 32 KB of PRG and 8 KB of CHR; a
// speech chip behind $7000 says the game's phrases, played here as sampled
// clips 0-15.
#include <cstdint>

#include "core/memory_map.h"
#include "core/nes.h"
#include "mappers/latch_board.h"
#include "mappers/mapper.h"
#include "mappers/mapper_factory.h"

namespace {

constexpr uint16_t kBankReg = 0x6000;
constexpr uint16_t kSpeechReg = 0x7000;

// Two phrases are long: after them the chip takes no new phrase for about a
// second.
constexpr uint8_t kLongPhrases[] = {0, 5};
constexpr uint8_t kCooldownFrames = 60;

}  // namespace

class Mapper086 final : public Mapper {
public:
    using Mapper::Mapper;
    struct Regs {
        uint8_t lastSpeech;  // the last $7000 value
        uint8_t cooldown;    // frames
    };
    Regs r;

    void Reset() override {
        r = Regs{};
        r.lastSpeech = 0xFF;
        SetPrgBanks8x4(0, 1, 2, 3);
        latch::MapChr8K(0);
    }

    // Only the two registers answer; the rest of $6000-$7FFF takes no writes.
    void WriteCartSpace(uint16_t a, uint8_t d) override {
        if (a == kBankReg) {
            SetPrgBank32K((d >> 4) & 3);
            latch::MapChr8K(((d >> 4) & 4) | (d & 3));
        } else if (a == kSpeechReg) {
            // A phrase starts on a rising bit 4.
            const bool start = !(r.lastSpeech & 0x10) && (d & 0x10);
            if (start && r.cooldown == 0) {
                const uint8_t phrase = d & 0x0F;
                for (uint8_t p : kLongPhrases)
                    if (phrase == p) r.cooldown = kCooldownFrames;
                PlaySoundClip(phrase);
            }
            r.lastSpeech = d;
        }
    }

    void OnFrameEnd() override {
        if (r.cooldown) r.cooldown--;
    }
};

Mapper* CreateMapper086(NES* nes) { return NewBoard<Mapper086>(nes); }
