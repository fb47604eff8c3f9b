#pragma once
// A small game for the machine tests: an image of board 0, 1, 3 or 4 whose
// program keeps every part of the console busy, so that a run shows in its
// pictures and its sound whatever part of the machine a test gets wrong.
//
// The main loop fills the sprite page and more RAM; each NMI plays the first
// rectangle, the triangle and the noise with frame-dependent periods and a
// DMC sample, copies the sprites by DMA, writes the palette and the name table
// (with a byte read from the switched PRG bank and the IRQ count), scrolls,
// and switches the board's banks. Board 4 also counts scanline interrupts.

#include <cstdint>
#include <vector>

#include "tests/core/test_images.h"

class ProgramAssembler {
public:
    explicit ProgramAssembler(uint16_t origin) : origin_(origin) {}
    uint16_t Here() const { return uint16_t(origin_ + bytes_.size()); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    void Op(uint8_t op) { bytes_.push_back(op); }
    void Op(uint8_t op, uint8_t v) { bytes_.insert(bytes_.end(), {op, v}); }
    void OpAbs(uint8_t op, uint16_t a) { bytes_.insert(bytes_.end(), {op, uint8_t(a), uint8_t(a >> 8)}); }

    void LdaImm(uint8_t v) { Op(0xA9, v); }
    void LdaZp(uint8_t z) { Op(0xA5, z); }
    void LdaAbs(uint16_t a) { OpAbs(0xAD, a); }
    void StaAbs(uint16_t a) { OpAbs(0x8D, a); }
    void Lsr(int n = 1) {
        for (int i = 0; i < n; i++) Op(0x4A);
    }
    void Store(uint16_t a, uint8_t v) {
        LdaImm(v);
        StaAbs(a);
    }
    // The MMC1's serial port: five writes of bit 0 of A, shifting between.
    void SerialWrite(uint16_t a) {
        for (int i = 0; i < 5; i++) {
            StaAbs(a);
            Lsr();
        }
    }

private:
    uint16_t origin_;
    std::vector<uint8_t> bytes_;
};

// The image; `board` is 0, 1, 3 or 4.
inline std::vector<uint8_t> MakeTestGame(int board) {
    int prg16 = 2, chr8 = 1;
    uint8_t flags6 = 0x01;
    if (board == 1) prg16 = 8, chr8 = 4;
    if (board == 3) chr8 = 4;
    if (board == 4) prg16 = 4, chr8 = 2;
    flags6 |= uint8_t((board & 0x0F) << 4);
    std::vector<uint8_t> img = MakeInes(prg16, chr8, flags6, uint8_t(board & 0xF0));

    ProgramAssembler a(0xE000);
    // Reset.
    a.Op(0x78);       // SEI
    a.Op(0xD8);       // CLD
    a.Op(0xA2, 0xFF); // LDX #$FF
    a.Op(0x9A);       // TXS
    if (board == 1) {
        a.Store(0x8000, 0x80);  // reset the shift register
        a.LdaImm(0x1E);         // 4 KB CHR, last PRG bank fixed, vertical
        a.SerialWrite(0x8000);
    }
    if (board == 4) {
        a.Store(0xA000, 0x00);
        a.Store(0xC000, 0x40);  // IRQ every 65 lines
        a.StaAbs(0xC001);
        a.StaAbs(0xE001);
    }
    const uint8_t control = board == 4 ? 0x88 : 0x80;
    a.Store(0x2000, control);
    a.Store(0x2001, 0x1E);
    a.Op(0x58);  // CLI
    const uint16_t loop = a.Here();
    a.Op(0xA6, 0x11);       // LDX $11
    a.Op(0xE8);             // INX
    a.Op(0x86, 0x11);       // STX $11
    a.Op(0x8A);             // TXA
    a.OpAbs(0x9D, 0x0200);  // STA $0200,X
    a.Op(0x45, 0x00);       // EOR $00
    a.OpAbs(0x9D, 0x0400);  // STA $0400,X
    a.OpAbs(0x4C, loop);    // JMP loop

    const uint16_t nmi = a.Here();
    a.Op(0x48);  // PHA
    a.Op(0x8A);  // TXA
    a.Op(0x48);  // PHA
    a.Op(0xE6, 0x00);  // INC $00
    // Sound.
    a.LdaZp(0x00);
    a.StaAbs(0x4002);
    a.Store(0x4000, 0xBF);
    a.Store(0x4003, 0x00);
    a.Store(0x4010, 0x0F);  // DMC: fastest rate, 17 bytes from $C000
    a.Store(0x4012, 0x00);
    a.Store(0x4013, 0x01);
    a.Store(0x4015, 0x1F);
    a.Store(0x4008, 0x81);
    a.LdaZp(0x00);
    a.Op(0x0A);  // ASL
    a.StaAbs(0x400A);
    a.Store(0x400B, 0x01);
    a.LdaZp(0x00);
    a.Op(0x29, 0x0F);  // AND #$0F
    a.StaAbs(0x400E);
    a.Store(0x400C, 0x3C);
    a.Store(0x400F, 0x08);
    // Sprites, palette, name table.
    a.Store(0x4014, 0x02);
    a.Store(0x2006, 0x3F);
    a.Store(0x2006, 0x00);
    a.LdaZp(0x00);
    a.Op(0x29, 0x3F);
    a.StaAbs(0x2007);
    a.StaAbs(0x2007);
    a.Store(0x2006, 0x20);
    a.LdaZp(0x00);
    a.StaAbs(0x2006);
    a.LdaZp(0x00);
    a.StaAbs(0x2007);
    a.LdaAbs(0x8000);  // the switched bank's number
    a.StaAbs(0x2007);
    a.LdaZp(0x01);     // interrupts taken
    a.StaAbs(0x2007);
    // Scroll.
    a.Store(0x2000, control);
    a.LdaZp(0x00);
    a.StaAbs(0x2005);
    a.StaAbs(0x2005);
    // Banks.
    if (board == 1) {
        a.LdaZp(0x00);
        a.Lsr(3);
        a.SerialWrite(0xA000);  // CHR 4 KB bank at $0000
        a.LdaZp(0x00);
        a.Lsr(4);
        a.SerialWrite(0xE000);  // PRG 16 KB bank at $8000
    } else if (board == 3) {
        a.LdaZp(0x00);
        a.Lsr(2);
        a.Op(0x29, 0x03);
        a.StaAbs(0x8000);
    } else if (board == 4) {
        a.Store(0x8000, 0x00);  // R0: CHR 2 KB at $0000
        a.LdaZp(0x00);
        a.StaAbs(0x8001);
        a.Store(0x8000, 0x06);  // R6: PRG 8 KB at $8000
        a.LdaZp(0x00);
        a.Lsr(2);
        a.StaAbs(0x8001);
        a.StaAbs(0xC001);  // reload the IRQ counter
    }
    a.Op(0x68);  // PLA
    a.Op(0xAA);  // TAX
    a.Op(0x68);  // PLA
    a.Op(0x40);  // RTI

    const uint16_t irq = a.Here();
    if (board == 4) {
        a.Op(0x48);
        a.StaAbs(0xE000);  // acknowledge
        a.StaAbs(0xE001);
        a.Op(0xE6, 0x01);  // INC $01
        a.Op(0x68);
    }
    a.Op(0x40);

    const size_t bankStart = 16 + size_t(prg16) * 16384 - 8192;
    const std::vector<uint8_t>& code = a.Bytes();
    std::copy(code.begin(), code.end(), img.begin() + long(bankStart));
    const size_t vectors = 16 + size_t(prg16) * 16384 - 6;
    const uint16_t v[3] = {nmi, 0xE000, irq};
    for (int i = 0; i < 3; i++) {
        img[vectors + 2 * i] = uint8_t(v[i]);
        img[vectors + 2 * i + 1] = uint8_t(v[i] >> 8);
    }
    return img;
}
