#pragma once
// Games that run whatever board their header names: every 8 KB PRG bank ends
// with the same 512 bytes (a loop body, the reset and interrupt code, the
// vectors), so whichever bank a board maps at $E000 starts the game, and the
// loop runs from RAM at $0300, where no bank switch can pull it away.
//
// The reset code copies the loop to $0300, fills the sprite page, turns the
// picture and the NMI on and jumps to the loop. Each NMI reads what the
// controller ports kept from the last frame, writes a pattern byte, the
// palette, the name table and the scroll, copies the sprites, plays the
// first rectangle and the noise, reads half of pad 1 into $05, sends the
// expansion port a byte, ends with a write and reads that follow the pads,
// and mixes what it read into $00; it counts frames in $04. Interrupt
// requests stay masked (SEI).

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/core/test_images.h"
#include "tests/core/test_program.h"

namespace stub_game {

constexpr uint16_t kLoopAddress = 0x0300;
constexpr uint16_t kLoopInRom = 0xFE00;
constexpr uint16_t kReset = 0xFF00;
constexpr uint16_t kNmi = 0xFF38;
constexpr uint16_t kIrq = 0xFFF9;

// A loop body that writes pseudo-random bytes to pseudo-random addresses of
// $4000-$FFFF and reads them back: every register of every board, the sound
// and controller ports and the cartridge RAM see traffic. $00/$01 hold a
// 16-bit shift register that the pad input is mixed into.
inline std::vector<uint8_t> TrafficLoop() {
    ProgramAssembler a(kLoopAddress);
    const uint16_t top = a.Here();
    a.Op(0x46, 0x01);  // LSR $01
    a.Op(0x66, 0x00);  // ROR $00
    a.Op(0x90, 0x06);  // BCC +6
    a.LdaZp(0x01);
    a.Op(0x49, 0xB4);  // EOR #$B4
    a.Op(0x85, 0x01);  // STA $01
    a.LdaZp(0x00);
    a.Op(0x85, 0x02);  // STA $02
    a.LdaZp(0x01);
    a.Op(0x09, 0x40);  // ORA #$40
    a.Op(0x85, 0x03);  // STA $03
    a.LdaZp(0x00);
    a.Op(0x45, 0x05);  // EOR $05
    a.Op(0xA0, 0x00);  // LDY #0
    a.Op(0x91, 0x02);  // STA ($02),Y
    a.Op(0xB1, 0x02);  // LDA ($02),Y
    a.OpAbs(0x4C, top);
    return a.Bytes();
}

// The traffic loop for a four-player game: each pass first reads one more
// bit of each controller port into $05, so after the NMI's strobe the loop
// takes in the rest of pads 1 and 3 from $4016 and pads 2 and 4 from $4017,
// and every pad moves what the loop writes (the battery RAM included).
inline std::vector<uint8_t> FourPlayerLoop() {
    ProgramAssembler a(kLoopAddress);
    const uint16_t top = a.Here();
    a.LdaAbs(0x4016);
    a.Op(0x45, 0x05);  // EOR $05
    a.Op(0x85, 0x05);  // STA $05
    a.LdaAbs(0x4017);
    a.Op(0x0A);        // ASL
    a.Op(0x45, 0x05);  // EOR $05
    a.Op(0x85, 0x05);  // STA $05
    const std::vector<uint8_t> body = TrafficLoop();
    // The traffic loop's body without its closing jump, then a jump back here.
    for (size_t i = 0; i + 3 < body.size(); i++) a.Op(body[i]);
    a.OpAbs(0x4C, top);
    return a.Bytes();
}

// An iNES image of `prg16` x 16 KB PRG and `chr8` x 8 KB CHR for `board`
// whose loop is `loop` (at most 256 bytes, assembled for $0300).
// With `battery` the header says the cartridge RAM keeps its contents.
inline std::vector<uint8_t> MakeGame(int board, const std::vector<uint8_t>& loop, int prg16 = 16,
                                     int chr8 = 16, bool battery = false) {
    if (loop.size() > 256) throw std::logic_error("loop too long");
    const uint8_t flags6 = uint8_t(((board & 0x0F) << 4) | 0x01 | (battery ? 0x02 : 0));
    std::vector<uint8_t> img = MakeInes(prg16, chr8, flags6, uint8_t(board & 0xF0));

    ProgramAssembler reset(kReset);
    reset.Op(0x78);        // SEI
    reset.Op(0xD8);        // CLD
    reset.Op(0xA2, 0xFF);  // LDX #$FF
    reset.Op(0x9A);        // TXS
    reset.Store(0x2000, 0x00);
    reset.StaAbs(0x2001);
    reset.Op(0xA2, 0x00);  // LDX #0
    const uint16_t copy = reset.Here();
    reset.OpAbs(0xBD, kLoopInRom);     // LDA $FE00,X
    reset.OpAbs(0x9D, kLoopAddress);   // STA $0300,X
    reset.Op(0x8A);                    // TXA
    reset.Op(0x0A);                    // ASL
    reset.Op(0x65, 0x06);              // ADC $06
    reset.OpAbs(0x9D, 0x0200);         // STA $0200,X (sprites)
    reset.Op(0xE8);                    // INX
    reset.Op(0xD0, uint8_t(copy - (reset.Here() + 2)));  // BNE copy
    reset.Store(0x00, 0x5A);
    reset.Store(0x01, 0xA5);
    reset.Store(0x2001, 0x1E);
    reset.Store(0x2000, 0x80);
    reset.OpAbs(0x4C, kLoopAddress);
    if (reset.Here() > kNmi) throw std::logic_error("reset code too long");

    ProgramAssembler nmi(kNmi);
    nmi.Op(0x48);  // PHA
    nmi.Op(0x8A);  // TXA
    nmi.Op(0x48);
    nmi.Op(0x98);  // TYA
    nmi.Op(0x48);
    nmi.LdaAbs(0x2002);
    // What the ports hold from the last frame: the pad's unread bits and the
    // expansion device's state.
    nmi.LdaAbs(0x4016);
    nmi.Op(0x45, 0x06);  // EOR $06
    nmi.Op(0x85, 0x06);  // STA $06
    nmi.LdaAbs(0x4017);
    nmi.Op(0x45, 0x06);
    nmi.Op(0x85, 0x06);
    // A pattern byte (lands only in CHR-RAM).
    nmi.LdaZp(0x04);
    nmi.Op(0x29, 0x0F);  // AND #$0F
    nmi.StaAbs(0x2006);
    nmi.LdaZp(0x00);
    nmi.StaAbs(0x2006);
    nmi.LdaZp(0x01);
    nmi.StaAbs(0x2007);
    nmi.Store(0x2006, 0x3F);
    nmi.Store(0x2006, 0x00);
    nmi.LdaZp(0x04);
    nmi.StaAbs(0x2007);
    nmi.LdaZp(0x00);
    nmi.StaAbs(0x2007);
    nmi.LdaZp(0x01);
    nmi.StaAbs(0x2007);
    nmi.Store(0x2006, 0x20);
    nmi.LdaZp(0x04);
    nmi.StaAbs(0x2006);
    nmi.LdaZp(0x00);
    nmi.StaAbs(0x2007);
    nmi.LdaZp(0x04);
    nmi.StaAbs(0x2005);
    nmi.LdaZp(0x00);
    nmi.StaAbs(0x2005);
    nmi.Store(0x4014, 0x02);
    nmi.LdaZp(0x00);
    nmi.StaAbs(0x4002);
    nmi.Store(0x4000, 0xBF);
    nmi.Store(0x4015, 0x0F);
    nmi.LdaZp(0x01);
    nmi.Op(0x29, 0x0F);  // AND #$0F
    nmi.StaAbs(0x400E);
    nmi.Store(0x400C, 0x3C);
    nmi.Store(0x4016, 0x01);
    nmi.Store(0x4016, 0x00);
    nmi.Op(0xA2, 0x04);  // LDX #4: Up, Down, Left and Right stay in the port
    const uint16_t pad = nmi.Here();
    nmi.LdaAbs(0x4016);
    nmi.Op(0x4A);        // LSR
    nmi.Op(0x26, 0x05);  // ROL $05
    nmi.Op(0xCA);        // DEX
    nmi.Op(0xD0, uint8_t(pad - (nmi.Here() + 2)));  // BNE pad
    nmi.LdaZp(0x00);     // a command for the expansion device
    nmi.StaAbs(0x4016);
    nmi.LdaAbs(0x4017);
    nmi.Op(0x45, 0x06);
    nmi.Op(0x85, 0x06);
    // The last write and up to three more reads follow this frame's pads,
    // so that a frame run on other pads leaves the device elsewhere: the
    // write is $05 without the strobe bit, the reads as many as B and Select
    // say (none on the tests' pads, three on their wrong guesses).
    nmi.LdaZp(0x05);
    nmi.Op(0x29, 0xFE);  // AND #$FE: the strobe ends
    nmi.StaAbs(0x4016);
    nmi.Op(0x4A);        // LSR
    nmi.Op(0x29, 0x03);  // AND #3
    nmi.Op(0xAA);        // TAX
    nmi.Op(0xF0, 0x06);  // BEQ past the reads
    const uint16_t more = nmi.Here();
    nmi.LdaAbs(0x4017);  // the next frame's first read sees where they stopped
    nmi.Op(0xCA);        // DEX
    nmi.Op(0xD0, uint8_t(more - (nmi.Here() + 2)));  // BNE more
    nmi.LdaZp(0x05);
    nmi.Op(0x45, 0x06);  // EOR $06
    nmi.Op(0x45, 0x00);  // EOR $00
    nmi.Op(0x09, 0x01);  // ORA #1: the shift register never sticks at 0
    nmi.Op(0x85, 0x00);  // STA $00
    nmi.Op(0xE6, 0x04);  // INC $04
    nmi.Op(0x68);        // PLA
    nmi.Op(0xA8);        // TAY
    nmi.Op(0x68);
    nmi.Op(0xAA);        // TAX
    nmi.Op(0x68);
    nmi.Op(0x40);        // RTI
    if (nmi.Here() > kIrq) throw std::logic_error("NMI code too long");

    for (int bank = 0; bank < prg16 * 2; bank++) {
        const size_t base = 16 + size_t(bank) * 8192;
        auto put = [&](uint16_t at, const std::vector<uint8_t>& bytes) {
            std::copy(bytes.begin(), bytes.end(), img.begin() + long(base + (at & 0x1FFF)));
        };
        put(kLoopInRom, loop);
        put(kReset, reset.Bytes());
        put(kNmi, nmi.Bytes());
        put(kIrq, {0x40});
        put(0xFFFA, {uint8_t(kNmi), uint8_t(kNmi >> 8), uint8_t(kReset), uint8_t(kReset >> 8),
                     uint8_t(kIrq), uint8_t(kIrq >> 8)});
    }
    return img;
}

}  // namespace stub_game
