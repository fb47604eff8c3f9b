/*
 * Executes 6502 code one whole instruction at a time against a cycle budget, going to the page
 * table and RAM directly and to the Host for the rest. Run copies the registers into locals, then
 * for each pass takes stall cycles, fetches an opcode, samples interrupts, executes a switch case
 * and enters any interrupt, and finally stores the registers back. irqRequest, dmaCycles and
 * cycleCount stay in the object, since host calls may change or read them in the middle of a
 * slice. The cases are built from three layers of macros: an address mode declares ea, a shape
 * loads or stores the operand m and adds cycles to c, and an operation changes m, the registers
 * and p. These macros use Run's locals by name, so they work only inside its body and are
 * undefined at its end.
 */
#pragma once
// The 6502 interpreter, written once over a Host (see core/cpu.h). Included by
// core/cpu.cpp for the machine and by the tests for their own hosts.
//
// The registers live in locals while a slice runs: every store through the
// byte pointers of the memory map could otherwise alias them and force a
// reload after each RAM write.

#include <cstdint>
#include <type_traits>

#include "core/cpu.h"
#include "core/memory_map.h"

// A host may declare `static constexpr bool kTapeClock = false;`: its loop
// then leaves the tape hand-off out altogether (the machine runs such a host
// whenever no tape or barcode is fed). Hosts without it are asked every
// instruction, as tapeClockOn says.
template <class Host, class = void>
struct HostClocksTape : std::true_type {};
// Chosen only when Host::kTapeClock exists; otherwise the substitution drops out and the primary
// template answers true. A host that sets the constant to true is therefore treated like one that
// lacks it.
template <class Host>
struct HostClocksTape<Host, std::void_t<decltype(Host::kTapeClock)>>
    : std::bool_constant<Host::kTapeClock> {};

// Reads one data byte the way an instruction does, so it can have side effects in the host. From
// $8000 up the address splits into an 8 KB page number and an offset: $C123 is page 6, offset
// $0123. The page entry must not be null there, as it is not checked.
template <class Host>
inline uint8_t CPU::ReadDataVia(Host& host, uint16_t addr) {
    // The 2 KB of RAM repeats through $1FFF, so $0805 reads ram[5]. The host is not told of RAM
    // reads.
    if (addr < 0x2000) return MemoryMap::ram[addr & 0x7FF];
    if (addr < 0x8000) return host.ReadBus(addr);
    // The board may switch banks on the read, so the byte is read again.
    host.OnRomRead(addr, MemoryMap::cpuPages[addr >> 13][addr & 0x1FFF]);
    return MemoryMap::cpuPages[addr >> 13][addr & 0x1FFF];
}

// Reads a little-endian word with no OnRomRead call, so a board cannot react to it. BRK fetches
// its vector through this.
template <class Host>
inline uint16_t CPU::ReadWordVia(Host& host, uint16_t addr) {
    using MemoryMap::cpuPages;
    using MemoryMap::ram;
    if (addr >= 0x8000) {
        const uint8_t* page = cpuPages[addr >> 13];
        unsigned off = addr & 0x1FFF;
        // Both bytes lie in the same 8 KB page, so one page lookup serves for the word.
        if (off != 0x1FFF) return static_cast<uint16_t>(page[off] | page[off + 1] << 8);
        // The last byte of a page: the high byte comes from the next one.
        uint16_t next = static_cast<uint16_t>(addr + 1);
        // From $9FFF the high byte comes from page 5, offset 0. From $FFFF the address wraps to
        // $0000, so the high byte comes from RAM and not from the page table.
        uint8_t hi = next < 0x2000 ? ram[next & 0x7FF] : cpuPages[next >> 13][next & 0x1FFF];
        return static_cast<uint16_t>(page[off] | hi << 8);
    }
    if (addr >= 0x2000) {
        // The high byte is read before the low one. Bus reads can have side effects, so swapping
        // the two lines would change the order the host sees.
        uint8_t hi = host.ReadBus(static_cast<uint16_t>(addr + 1));
        uint8_t lo = host.ReadBus(addr);
        return static_cast<uint16_t>(lo | hi << 8);
    }
    // Each byte is mirrored by itself: at $1FFF the high byte comes from ram[0] and no bus read of
    // $2000 takes place.
    return static_cast<uint16_t>(ram[addr & 0x7FF] | ram[(addr + 1) & 0x7FF] << 8);
}

// Finishes the instruction that uses up the budget and does not split it. With a request of 3, a
// 2-cycle instruction leaves 1, a 4-cycle one then leaves -3, and 6 is returned. When the host
// throws, nothing is returned and Sync is not called, but the registers are still stored.
template <class Host>
int CPU::Run(Host& host, int request) {
    // An empty request still reaches Sync, so each call that returns normally has synced the host
    // exactly once.
    if (request <= 0) {
        host.Sync(0);
        return 0;
    }

    uint8_t* const ram = MemoryMap::ram;
    uint8_t* const stk = stack;
    const uint8_t* const nz = nzTable;

    // From here until the store at the end the object's PC, A, X, Y, S and P are stale. A host
    // callback that reads them during the slice sees the values from its start.
    uint16_t pc = PC;
    uint8_t a = A, x = X, y = Y, s = S, p = P;
    // At the top of each pass left + executed equals request, because both move by the same c.
    int left = request;
    int executed = 0;

// Opcode and operand bytes: straight from the page table, RAM mirrored.
#define FETCH(ad)                                                          \
    ((ad) < 0x2000 ? ram[(ad) & 0x7FF]                                     \
                   : MemoryMap::cpuPages[(ad) >> 13][(ad) & 0x1FFF])
// The second address wraps from $FFFF to $0000. The argument is evaluated several times, so it
// must have no side effects; the users advance pc in a separate step.
#define FETCH16(ad) \
    static_cast<uint16_t>(FETCH(ad) | FETCH(static_cast<uint16_t>((ad) + 1)) << 8)
// A read may make the board switch banks, so no page pointer may be kept across it. FETCH looks
// the page up again each time for that reason.
#define RD(ad) ReadDataVia(host, (ad))
// Address and value are copied first, so each argument is evaluated once. Writes at $8000 and
// above go to the host as well, never straight into the page.
#define WR(ad, v)                                            \
    do {                                                     \
        uint16_t w_ = (ad);                                  \
        uint8_t v_ = (v);                                    \
        if (w_ < 0x2000) ram[w_ & 0x7FF] = v_;               \
        else host.WriteBus(w_, v_);                          \
    } while (0)
// S names the next free byte: the value is stored first and S drops afterwards. As s is a byte, a
// push at S = $00 continues at $FF and stays inside the 256 bytes of the stack page.
#define PUSH(v) (stk[s--] = static_cast<uint8_t>(v))
// S moves up before the read, the reverse of PUSH. With S = $FF the pull wraps and takes stk[0].
#define PULL() (stk[++s])
// The mask $7D clears N and Z and keeps the other flags. The cast to a byte matters, because
// DO_CMP passes a difference that can be negative and would index outside the table.
#define SETNZ(v) (p = static_cast<uint8_t>((p & 0x7D) | nz[static_cast<uint8_t>(v)]))

// Effective addresses. Zero-page modes index ram directly.
#define AM_ZP                             \
    uint16_t ea = FETCH(pc);              \
    pc++;
// The sum wraps inside the zero page: operand $F0 with X = $20 gives $10, not $110. This keeps ea
// below $100, as the shapes that index ram directly need.
#define AM_ZPX                                     \
    uint16_t ea = (FETCH(pc) + x) & 0xFF;          \
    pc++;
#define AM_ZPY                                     \
    uint16_t ea = (FETCH(pc) + y) & 0xFF;          \
    pc++;
#define AM_ABS                     \
    uint16_t ea = FETCH16(pc);     \
    pc += 2;
// base stays in scope beside ea because CROSSED compares the two. Operand $80F0 with X = $20 gives
// $8110, which counts as a crossing.
#define AM_ABX                                              \
    uint16_t base = FETCH16(pc);                            \
    pc += 2;                                                \
    uint16_t ea = static_cast<uint16_t>(base + x);
#define AM_ABY                                              \
    uint16_t base = FETCH16(pc);                            \
    pc += 2;                                                \
    uint16_t ea = static_cast<uint16_t>(base + y);
// X is added before the pointer is read, and the pointer itself wraps in the zero page. Operand
// $FE with X = 1 takes the low byte from $FF and the high byte from $00.
#define AM_IZX                                                              \
    uint8_t zp_ = static_cast<uint8_t>(FETCH(pc) + x);                      \
    pc++;                                                                   \
    uint16_t ea = static_cast<uint16_t>(ram[zp_] | ram[(zp_ + 1) & 0xFF] << 8);
// Y is added after the pointer is read, unlike X in AM_IZX, so the sum can leave the page. base is
// kept for CROSSED.
#define AM_IZY                                                                  \
    uint8_t zp_ = FETCH(pc);                                                    \
    pc++;                                                                       \
    uint16_t base = static_cast<uint16_t>(ram[zp_] | ram[(zp_ + 1) & 0xFF] << 8); \
    uint16_t ea = static_cast<uint16_t>(base + y);
// Yields 1 or 0, to be added to a cycle count. It needs both base and ea, so it fits only AM_ABX,
// AM_ABY and AM_IZY.
#define CROSSED (((base ^ ea) & 0xFF00) != 0)

// Instruction shapes: OPER works on the operand byte m.
#define R_IMM(code, OPER, cyc)         \
    case code: {                       \
        uint8_t m = FETCH(pc);         \
        pc++;                          \
        OPER;                          \
        c += cyc;                      \
    } break;
// Only for the zero-page modes, whose ea is below $100: ram is indexed without mirroring and the
// host sees nothing. AM brings its own semicolons, hence none after it.
#define R_Z(code, AM, OPER, cyc) \
    case code: {                 \
        AM uint8_t m = ram[ea];  \
        OPER;                    \
        c += cyc;                \
    } break;
// For modes whose cycle count does not depend on the address. The read goes through ReadDataVia,
// so it can reach a register or switch a bank before OPER runs.
#define R_M(code, AM, OPER, cyc) \
    case code: {                 \
        AM uint8_t m = RD(ea);   \
        OPER;                    \
        c += cyc;                \
    } break;
// Adds one cycle when indexing changes the high byte of the address. LDA abs,X takes 4 cycles from
// $8000 with X = $20, and 5 from $80F0.
#define R_MX(code, AM, OPER, cyc)    \
    case code: {                     \
        AM uint8_t m = RD(ea);       \
        OPER;                        \
        c += cyc + CROSSED;          \
    } break;
// OPER must leave its result in m, which is then stored back to the same address.
#define M_Z(code, AM, OPER, cyc) \
    case code: {                 \
        AM uint8_t m = ram[ea];  \
        OPER;                    \
        ram[ea] = m;             \
        c += cyc;                \
    } break;
// The host sees one read and one write of the same address. ea is fixed before the read, so a bank
// switch caused by that read does not move the target.
#define M_M(code, AM, OPER, cyc) \
    case code: {                 \
        AM uint8_t m = RD(ea);   \
        OPER;                    \
        WR(ea, m);               \
        c += cyc;                \
    } break;
#define W_Z(code, AM, val, cyc) \
    case code: {                \
        AM ram[ea] = (val);     \
        c += cyc;               \
    } break;
// Stores do not read the target first, so a register with read side effects is left alone. The
// cycle count is fixed, with no extra cycle for a page crossing.
#define W_M(code, AM, val, cyc) \
    case code: {                \
        AM WR(ea, (val));       \
        c += cyc;               \
    } break;
// SAX abs/(zp,X) and the SH* stores read the target first and discard it.
#define W_MD(code, AM, val, cyc) \
    case code: {                 \
        AM(void) RD(ea);         \
        WR(ea, (val));           \
        c += cyc;                \
    } break;
#define IMPLIED(code, body, cyc) \
    case code: {                 \
        body;                    \
        c += cyc;                \
    } break;
// Costs 2 cycles when not taken, 3 when taken and 4 when the target is in another 256-byte page.
// The page is compared with the address after the operand: a branch at $80F0 with offset $20 goes
// from $80F2 to $8112 and costs 4.
#define BRANCH(code, cond)                                                   \
    case code: {                                                             \
        int8_t off = static_cast<int8_t>(FETCH(pc));                         \
        pc++;                                                                \
        c += 2;                                                              \
        if (cond) {                                                          \
            uint16_t t = static_cast<uint16_t>(pc + off);                    \
            c += 1 + (((t ^ pc) & 0xFF00) != 0);                             \
            pc = t;                                                          \
        }                                                                    \
    } break;

// Operations.
#define DO_ADC(v)                                                              \
    do {                                                                       \
        uint8_t v2_ = (v);                                                     \
        unsigned t_ = a + v2_ + (p & kFlagC);                                  \
        p = static_cast<uint8_t>((p & 0x3C) | ((~(a ^ v2_) & (a ^ t_) & 0x80) >> 1) | \
                                 (t_ >> 8));                                   \
        a = static_cast<uint8_t>(t_);                                          \
        SETNZ(a);                                                              \
    } while (0)
// The comparison is unsigned: C means that the register is not below the operand. $10 against $20
// clears C, and the difference $F0 sets N. V keeps its value, unlike in a subtraction.
#define DO_CMP(r, v)                                                     \
    do {                                                                 \
        uint8_t r_ = (r), v3_ = (v);                                     \
        p = static_cast<uint8_t>((p & 0xFE) | (r_ >= v3_ ? kFlagC : 0)); \
        SETNZ(r_ - v3_);                                                 \
    } while (0)
#define O_ORA (a |= m, SETNZ(a))
#define O_AND (a &= m, SETNZ(a))
#define O_EOR (a ^= m, SETNZ(a))
// V is set when both operands have the same sign and the sum has the other: $50 + $50 = $A0 sets
// it. The sign test leaves bit 7, and the shift by one puts it on V's bit 6. D is not looked at,
// so the sum is always binary.
#define O_ADC DO_ADC(m)
// Subtracting is adding the complement, with C meaning no borrow. For A = $05, m = $03 and C set,
// $05 + $FC + 1 = $102, so A becomes $02 and C stays set.
#define O_SBC DO_ADC(m ^ 0xFF)
#define O_CMP DO_CMP(a, m)
#define O_CPX DO_CMP(x, m)
#define O_CPY DO_CMP(y, m)
#define O_LDA (a = m, SETNZ(a))
#define O_LDX (x = m, SETNZ(x))
#define O_LDY (y = m, SETNZ(y))
#define O_LAX (a = x = m, SETNZ(a))
#define O_NOP ((void)m)
// N and V are copied from bits 7 and 6 of the operand itself; only Z depends on the AND with A. A
// does not change.
#define O_BIT \
    (p = static_cast<uint8_t>((p & 0x3D) | (m & 0xC0) | ((a & m) ? 0 : kFlagZ)))
// The carry is taken from bit 7 before the shift, which would lose it.
#define O_ASL                                              \
    do {                                                   \
        p = static_cast<uint8_t>((p & 0xFE) | (m >> 7));   \
        m = static_cast<uint8_t>(m << 1);                  \
        SETNZ(m);                                          \
    } while (0)
#define O_LSR                                              \
    do {                                                   \
        p = static_cast<uint8_t>((p & 0xFE) | (m & 1));    \
        m = static_cast<uint8_t>(m >> 1);                  \
        SETNZ(m);                                          \
    } while (0)
// The old carry is saved first, since the next line replaces it with the bit shifted out. m = $81
// with C clear becomes $02 with C set.
#define O_ROL                                              \
    do {                                                   \
        uint8_t cin_ = p & kFlagC;                         \
        p = static_cast<uint8_t>((p & 0xFE) | (m >> 7));   \
        m = static_cast<uint8_t>(m << 1 | cin_);           \
        SETNZ(m);                                          \
    } while (0)
// Shifting p left by 7 and cutting it to a byte leaves just the old carry, already in bit 7. m =
// $01 with C set becomes $80 with C still set.
#define O_ROR                                              \
    do {                                                   \
        uint8_t cin_ = static_cast<uint8_t>(p << 7);       \
        p = static_cast<uint8_t>((p & 0xFE) | (m & 1));    \
        m = static_cast<uint8_t>(m >> 1 | cin_);           \
        SETNZ(m);                                          \
    } while (0)
#define O_INC (m++, SETNZ(m))
#define O_DEC (m--, SETNZ(m))
// Here and in the combinations below, the second operation works on the m that the first has
// changed, and the M_ shape stores that same m afterwards.
#define O_SLO do { O_ASL; O_ORA; } while (0)
#define O_RLA do { O_ROL; O_AND; } while (0)
#define O_SRE do { O_LSR; O_EOR; } while (0)
// The bit that the rotate shifts out is the carry that goes into the addition, so the order of the
// two cannot be changed.
#define O_RRA do { O_ROR; O_ADC; } while (0)
// m is a byte, so $00 becomes $FF before the compare. Carry and sign come from the compare alone.
#define O_DCP do { m--; O_CMP; } while (0)
#define O_ISB do { m++; O_SBC; } while (0)
// C becomes a copy of bit 7 of the result, the same bit as N.
#define O_ANC (a &= m, SETNZ(a), p = static_cast<uint8_t>((p & 0xFE) | (a >> 7)))
// The carry is bit 0 of A AND m, not of A, so the AND is held in t_ until the bit has been taken.
#define O_ALR                                             \
    do {                                                  \
        uint8_t t_ = a & m;                               \
        p = static_cast<uint8_t>((p & 0xFE) | (t_ & 1));  \
        a = static_cast<uint8_t>(t_ >> 1);                \
        SETNZ(a);                                         \
    } while (0)
// V from all bits of (A >> 6) ^ (A >> 5), not bit 0 alone.
#define O_ARR                                                                    \
    do {                                                                         \
        a = static_cast<uint8_t>(((a & m) >> 1) | ((p & kFlagC) << 7));          \
        SETNZ(a);                                                                \
        p = static_cast<uint8_t>((p & 0xBE) | ((a >> 6) & 1) |                   \
                                 ((((a >> 6) ^ (a >> 5)) != 0) ? kFlagV : 0));   \
    } while (0)
// ORing with $EE forces all bits of A to 1 except 0 and 4, so only those two bits of the old A can
// affect the result. With A = $00 and both X and m at $FF, A becomes $EE.
#define O_ANE (a = static_cast<uint8_t>((a | 0xEE) & x & m), SETNZ(a))
#define O_LXA (a = x = static_cast<uint8_t>((a | 0xEE) & m), SETNZ(a))
// C is set when A AND X is not below the operand, as in a compare. The incoming carry is not
// subtracted and V is left alone.
#define O_SBX                                                               \
    do {                                                                    \
        uint8_t t_ = a & x;                                                 \
        p = static_cast<uint8_t>((p & 0xFE) | (t_ >= m ? kFlagC : 0));      \
        x = static_cast<uint8_t>(t_ - m);                                   \
        SETNZ(x);                                                           \
    } while (0)
// The AND of S and the operand goes to S, X and A together, so this load also moves the stack
// pointer.
#define O_LAS (a = x = s = static_cast<uint8_t>(s & m), SETNZ(a))
// High byte of the final, indexed address plus one, cut to a byte. For ea = $0234 it is $03; for
// $FFxx it is $00, so the stores that AND with it write zero.
#define HI1 static_cast<uint8_t>((ea >> 8) + 1)

    // The handler is there to store the registers before the exception passes on; without it the
    // object would keep the values from the start of the slice.
    try {
        while (left > 0) {
            int c = 0;
            if (dmaCycles) {
                // The stall covers the rest of the slice, so it is used up without running an
                // instruction. With left = 4 and dmaCycles = 10, 6 stall cycles remain for the
                // next call. The host is still told of the time that passed.
                if (left <= dmaCycles) {
                    dmaCycles -= left;
                    cycleCount += static_cast<uint32_t>(left);
                    executed += left;
                    host.OnCpuCycles(left);
                    if constexpr (HostClocksTape<Host>::value) {
                        if (tapeClockOn) host.ClockTape(left);
                    }
                    break;
                }
                // A stall shorter than the slice is folded into the next instruction: 4 stall
                // cycles before a 2-cycle instruction reach the host as a single report of 6.
                // dmaCycles is cleared first, so that cycles added while the instruction runs are
                // kept for the next pass.
                c = dmaCycles;
                dmaCycles = 0;
            }

            // Kept so that the JAM case can go back to its own opcode.
            const uint16_t opPc = pc;
            const uint8_t op = FETCH(pc);
            pc++;

            // Requests are sampled with the I flag from before the instruction.
            int interrupt = 0;  // 1 NMI, 2 IRQ
            if (irqRequest) {
                uint8_t r = irqRequest;
                if (r & kIrqNmi) {
                    irqRequest = static_cast<uint8_t>(r & ~kIrqNmi);
                    interrupt = 1;
                } else if (r & 0xFC) {
                    r &= static_cast<uint8_t>(~kIrqMapperPulse);
                    if (!(p & kFlagI) && op != 0x40) {
                        r &= static_cast<uint8_t>(~kIrqMapperTaken);
                        interrupt = 2;
                    }
                    // Stored before the instruction runs. Requests that its bus accesses raise or
                    // clear then act on the new value and are not overwritten.
                    irqRequest = r;
                }
            }

            switch (op) {
                // ORA
                R_M(0x01, AM_IZX, O_ORA, 6)
                R_Z(0x05, AM_ZP, O_ORA, 3)
                R_IMM(0x09, O_ORA, 2)
                R_M(0x0D, AM_ABS, O_ORA, 4)
                R_MX(0x11, AM_IZY, O_ORA, 5)
                R_Z(0x15, AM_ZPX, O_ORA, 4)
                R_MX(0x19, AM_ABY, O_ORA, 4)
                R_MX(0x1D, AM_ABX, O_ORA, 4)
                // AND
                R_M(0x21, AM_IZX, O_AND, 6)
                R_Z(0x25, AM_ZP, O_AND, 3)
                R_IMM(0x29, O_AND, 2)
                R_M(0x2D, AM_ABS, O_AND, 4)
                R_MX(0x31, AM_IZY, O_AND, 5)
                R_Z(0x35, AM_ZPX, O_AND, 4)
                R_MX(0x39, AM_ABY, O_AND, 4)
                R_MX(0x3D, AM_ABX, O_AND, 4)
                // EOR
                R_M(0x41, AM_IZX, O_EOR, 6)
                R_Z(0x45, AM_ZP, O_EOR, 3)
                R_IMM(0x49, O_EOR, 2)
                R_M(0x4D, AM_ABS, O_EOR, 4)
                R_MX(0x51, AM_IZY, O_EOR, 5)
                R_Z(0x55, AM_ZPX, O_EOR, 4)
                R_MX(0x59, AM_ABY, O_EOR, 4)
                R_MX(0x5D, AM_ABX, O_EOR, 4)
                // ADC ($71 is one cycle short of the usual count)
                R_M(0x61, AM_IZX, O_ADC, 6)
                R_Z(0x65, AM_ZP, O_ADC, 3)
                R_IMM(0x69, O_ADC, 2)
                R_M(0x6D, AM_ABS, O_ADC, 4)
                R_MX(0x71, AM_IZY, O_ADC, 4)
                R_Z(0x75, AM_ZPX, O_ADC, 4)
                R_MX(0x79, AM_ABY, O_ADC, 4)
                R_MX(0x7D, AM_ABX, O_ADC, 4)
                // STA
                W_M(0x81, AM_IZX, a, 6)
                W_Z(0x85, AM_ZP, a, 3)
                W_M(0x8D, AM_ABS, a, 4)
                W_M(0x91, AM_IZY, a, 6)
                W_Z(0x95, AM_ZPX, a, 4)
                W_M(0x99, AM_ABY, a, 5)
                W_M(0x9D, AM_ABX, a, 5)
                // LDA
                R_M(0xA1, AM_IZX, O_LDA, 6)
                R_Z(0xA5, AM_ZP, O_LDA, 3)
                R_IMM(0xA9, O_LDA, 2)
                R_M(0xAD, AM_ABS, O_LDA, 4)
                R_MX(0xB1, AM_IZY, O_LDA, 5)
                R_Z(0xB5, AM_ZPX, O_LDA, 4)
                R_MX(0xB9, AM_ABY, O_LDA, 4)
                R_MX(0xBD, AM_ABX, O_LDA, 4)
                // CMP
                R_M(0xC1, AM_IZX, O_CMP, 6)
                R_Z(0xC5, AM_ZP, O_CMP, 3)
                R_IMM(0xC9, O_CMP, 2)
                R_M(0xCD, AM_ABS, O_CMP, 4)
                R_MX(0xD1, AM_IZY, O_CMP, 5)
                R_Z(0xD5, AM_ZPX, O_CMP, 4)
                R_MX(0xD9, AM_ABY, O_CMP, 4)
                R_MX(0xDD, AM_ABX, O_CMP, 4)
                // SBC ($EB is the same as $E9)
                R_M(0xE1, AM_IZX, O_SBC, 6)
                R_Z(0xE5, AM_ZP, O_SBC, 3)
                R_IMM(0xE9, O_SBC, 2)
                R_IMM(0xEB, O_SBC, 2)
                R_M(0xED, AM_ABS, O_SBC, 4)
                R_MX(0xF1, AM_IZY, O_SBC, 5)
                R_Z(0xF5, AM_ZPX, O_SBC, 4)
                R_MX(0xF9, AM_ABY, O_SBC, 4)
                R_MX(0xFD, AM_ABX, O_SBC, 4)

                // Shifts, rotates, increments
                IMPLIED(0x0A, { uint8_t m = a; O_ASL; a = m; }, 2)
                M_Z(0x06, AM_ZP, O_ASL, 5)
                M_M(0x0E, AM_ABS, O_ASL, 6)
                M_Z(0x16, AM_ZPX, O_ASL, 6)
                M_M(0x1E, AM_ABX, O_ASL, 7)
                IMPLIED(0x2A, { uint8_t m = a; O_ROL; a = m; }, 2)
                M_Z(0x26, AM_ZP, O_ROL, 5)
                M_M(0x2E, AM_ABS, O_ROL, 6)
                M_Z(0x36, AM_ZPX, O_ROL, 6)
                M_M(0x3E, AM_ABX, O_ROL, 7)
                IMPLIED(0x4A, { uint8_t m = a; O_LSR; a = m; }, 2)
                M_Z(0x46, AM_ZP, O_LSR, 5)
                M_M(0x4E, AM_ABS, O_LSR, 6)
                M_Z(0x56, AM_ZPX, O_LSR, 6)
                M_M(0x5E, AM_ABX, O_LSR, 7)
                IMPLIED(0x6A, { uint8_t m = a; O_ROR; a = m; }, 2)
                M_Z(0x66, AM_ZP, O_ROR, 5)
                M_M(0x6E, AM_ABS, O_ROR, 6)
                M_Z(0x76, AM_ZPX, O_ROR, 6)
                M_M(0x7E, AM_ABX, O_ROR, 7)
                M_Z(0xC6, AM_ZP, O_DEC, 5)
                M_M(0xCE, AM_ABS, O_DEC, 6)
                M_Z(0xD6, AM_ZPX, O_DEC, 6)
                M_M(0xDE, AM_ABX, O_DEC, 7)
                M_Z(0xE6, AM_ZP, O_INC, 5)
                M_M(0xEE, AM_ABS, O_INC, 6)
                M_Z(0xF6, AM_ZPX, O_INC, 6)
                M_M(0xFE, AM_ABX, O_INC, 7)

                // X and Y loads, stores, compares
                R_IMM(0xA2, O_LDX, 2)
                R_Z(0xA6, AM_ZP, O_LDX, 3)
                R_M(0xAE, AM_ABS, O_LDX, 4)
                R_Z(0xB6, AM_ZPY, O_LDX, 4)
                R_MX(0xBE, AM_ABY, O_LDX, 4)
                R_IMM(0xA0, O_LDY, 2)
                R_Z(0xA4, AM_ZP, O_LDY, 3)
                R_M(0xAC, AM_ABS, O_LDY, 4)
                R_Z(0xB4, AM_ZPX, O_LDY, 4)
                R_MX(0xBC, AM_ABX, O_LDY, 4)
                W_Z(0x86, AM_ZP, x, 3)
                W_M(0x8E, AM_ABS, x, 4)
                W_Z(0x96, AM_ZPY, x, 4)
                W_Z(0x84, AM_ZP, y, 3)
                W_M(0x8C, AM_ABS, y, 4)
                W_Z(0x94, AM_ZPX, y, 4)
                R_IMM(0xE0, O_CPX, 2)
                R_Z(0xE4, AM_ZP, O_CPX, 3)
                R_M(0xEC, AM_ABS, O_CPX, 4)
                R_IMM(0xC0, O_CPY, 2)
                R_Z(0xC4, AM_ZP, O_CPY, 3)
                R_M(0xCC, AM_ABS, O_CPY, 4)
                R_Z(0x24, AM_ZP, O_BIT, 3)
                R_M(0x2C, AM_ABS, O_BIT, 4)

                // Register and flag operations
                IMPLIED(0xAA, (x = a, SETNZ(x)), 2)
                IMPLIED(0xA8, (y = a, SETNZ(y)), 2)
                IMPLIED(0x8A, (a = x, SETNZ(a)), 2)
                IMPLIED(0x98, (a = y, SETNZ(a)), 2)
                IMPLIED(0xBA, (x = s, SETNZ(x)), 2)
                IMPLIED(0x9A, s = x, 2)
                IMPLIED(0xE8, (x++, SETNZ(x)), 2)
                IMPLIED(0xC8, (y++, SETNZ(y)), 2)
                IMPLIED(0xCA, (x--, SETNZ(x)), 2)
                IMPLIED(0x88, (y--, SETNZ(y)), 2)
                IMPLIED(0x18, p &= static_cast<uint8_t>(~kFlagC), 2)
                IMPLIED(0x38, p |= kFlagC, 2)
                IMPLIED(0x58, p &= static_cast<uint8_t>(~kFlagI), 2)
                IMPLIED(0x78, p |= kFlagI, 2)
                IMPLIED(0xD8, p &= static_cast<uint8_t>(~kFlagD), 2)
                IMPLIED(0xF8, p |= kFlagD, 2)
                IMPLIED(0xB8, p &= static_cast<uint8_t>(~kFlagV), 2)
                IMPLIED(0xEA, (void)0, 2)

                // Stack
                IMPLIED(0x48, PUSH(a), 3)
                IMPLIED(0x08, PUSH(p | kFlagB), 3)
                IMPLIED(0x68, (a = PULL(), SETNZ(a)), 4)
                IMPLIED(0x28, p = static_cast<uint8_t>(PULL() | kFlagR), 4)

                // Branches
                BRANCH(0x10, !(p & kFlagN))
                BRANCH(0x30, (p & kFlagN))
                BRANCH(0x50, !(p & kFlagV))
                BRANCH(0x70, (p & kFlagV))
                BRANCH(0x90, !(p & kFlagC))
                BRANCH(0xB0, (p & kFlagC))
                BRANCH(0xD0, !(p & kFlagZ))
                BRANCH(0xF0, (p & kFlagZ))

                // Jumps and returns
                case 0x4C:
                    pc = FETCH16(pc);
                    c += 3;
                    break;
                case 0x6C: {
                    uint16_t ptr = FETCH16(pc);
                    // The high byte never carries into the next page.
                    uint8_t lo = RD(ptr);
                    // A pointer at $02FF takes its low byte from $02FF and its high byte from
                    // $0200.
                    uint8_t hi = RD(static_cast<uint16_t>((ptr & 0xFF00) | ((ptr + 1) & 0xFF)));
                    pc = static_cast<uint16_t>(lo | hi << 8);
                    c += 5;
                } break;
                case 0x20: {
                    uint16_t target = FETCH16(pc);
                    // The pushed address is that of the last byte of the instruction, not of the
                    // next one. For a call at $8000 it is $8002, and RTS adds the missing 1 to
                    // return to $8003.
                    uint16_t ret = static_cast<uint16_t>(pc + 1);
                    PUSH(ret >> 8);
                    PUSH(ret & 0xFF);
                    pc = target;
                    c += 6;
                } break;
                case 0x60: {
                    uint8_t lo = PULL();
                    uint8_t hi = PULL();
                    pc = static_cast<uint16_t>((lo | hi << 8) + 1);
                    c += 6;
                } break;
                case 0x40: {
                    // P comes off the stack first, because it was pushed last. The address is used
                    // as it stands, without the 1 that RTS adds, since BRK and interrupts push the
                    // exact place to resume.
                    p = static_cast<uint8_t>(PULL() | kFlagR);
                    uint8_t lo = PULL();
                    uint8_t hi = PULL();
                    pc = static_cast<uint16_t>(lo | hi << 8);
                    c += 6;
                } break;
                case 0x00: {
                    // The byte after the opcode is skipped: a BRK at $8000 pushes $8002.
                    pc++;
                    PUSH(pc >> 8);
                    PUSH(pc & 0xFF);
                    p |= kFlagB;
                    PUSH(p);
                    p |= kFlagI;
                    pc = ReadWordVia(host, 0xFFFE);
                    c += 7;
                } break;

                // Undocumented read-modify-write combinations
                M_M(0x03, AM_IZX, O_SLO, 8)
                M_Z(0x07, AM_ZP, O_SLO, 5)
                M_M(0x0F, AM_ABS, O_SLO, 6)
                M_M(0x13, AM_IZY, O_SLO, 8)
                M_Z(0x17, AM_ZPX, O_SLO, 6)
                M_M(0x1B, AM_ABY, O_SLO, 7)
                M_M(0x1F, AM_ABX, O_SLO, 7)
                M_M(0x23, AM_IZX, O_RLA, 8)
                M_Z(0x27, AM_ZP, O_RLA, 5)
                M_M(0x2F, AM_ABS, O_RLA, 6)
                M_M(0x33, AM_IZY, O_RLA, 8)
                M_Z(0x37, AM_ZPX, O_RLA, 6)
                M_M(0x3B, AM_ABY, O_RLA, 7)
                M_M(0x3F, AM_ABX, O_RLA, 7)
                M_M(0x43, AM_IZX, O_SRE, 8)
                M_Z(0x47, AM_ZP, O_SRE, 5)
                M_M(0x4F, AM_ABS, O_SRE, 6)
                M_M(0x53, AM_IZY, O_SRE, 8)
                M_Z(0x57, AM_ZPX, O_SRE, 6)
                M_M(0x5B, AM_ABY, O_SRE, 7)
                M_M(0x5F, AM_ABX, O_SRE, 7)
                M_M(0x63, AM_IZX, O_RRA, 8)
                M_Z(0x67, AM_ZP, O_RRA, 5)
                M_M(0x6F, AM_ABS, O_RRA, 6)
                M_M(0x73, AM_IZY, O_RRA, 8)
                M_Z(0x77, AM_ZPX, O_RRA, 6)
                M_M(0x7B, AM_ABY, O_RRA, 7)
                M_M(0x7F, AM_ABX, O_RRA, 7)
                M_M(0xC3, AM_IZX, O_DCP, 8)
                M_Z(0xC7, AM_ZP, O_DCP, 5)
                M_M(0xCF, AM_ABS, O_DCP, 6)
                M_M(0xD3, AM_IZY, O_DCP, 8)
                M_Z(0xD7, AM_ZPX, O_DCP, 6)
                M_M(0xDB, AM_ABY, O_DCP, 7)
                M_M(0xDF, AM_ABX, O_DCP, 7)
                // ISB takes 5 cycles in every mode here.
                M_M(0xE3, AM_IZX, O_ISB, 5)
                M_Z(0xE7, AM_ZP, O_ISB, 5)
                M_M(0xEF, AM_ABS, O_ISB, 5)
                M_M(0xF3, AM_IZY, O_ISB, 5)
                M_Z(0xF7, AM_ZPX, O_ISB, 5)
                M_M(0xFB, AM_ABY, O_ISB, 5)
                M_M(0xFF, AM_ABX, O_ISB, 5)

                // Undocumented loads and stores
                W_MD(0x83, AM_IZX, a & x, 6)
                W_Z(0x87, AM_ZP, a & x, 3)
                W_MD(0x8F, AM_ABS, a & x, 4)
                W_Z(0x97, AM_ZPY, a & x, 4)
                R_M(0xA3, AM_IZX, O_LAX, 6)
                R_Z(0xA7, AM_ZP, O_LAX, 3)
                R_M(0xAF, AM_ABS, O_LAX, 4)
                R_MX(0xB3, AM_IZY, O_LAX, 5)
                R_Z(0xB7, AM_ZPY, O_LAX, 4)
                R_MX(0xBF, AM_ABY, O_LAX, 4)
                R_MX(0xBB, AM_ABY, O_LAS, 4)
                W_MD(0x93, AM_IZY, a & x & HI1, 6)
                W_MD(0x9F, AM_ABY, a & x & HI1, 5)
                W_MD(0x9C, AM_ABX, y & HI1, 5)
                W_MD(0x9E, AM_ABY, x & HI1, 5)
                case 0x9B: {
                    AM_ABY(void) RD(ea);
                    // S is changed before the store, and the stored value is built from the new S.
                    s = a & x;
                    WR(ea, s & HI1);
                    c += 5;
                } break;

                // Undocumented immediates
                R_IMM(0x0B, O_ANC, 2)
                R_IMM(0x2B, O_ANC, 2)
                R_IMM(0x4B, O_ALR, 2)
                R_IMM(0x6B, O_ARR, 2)
                R_IMM(0x8B, O_ANE, 2)
                R_IMM(0xAB, O_LXA, 2)
                R_IMM(0xCB, O_SBX, 2)

                // Undocumented NOPs: operands skipped without a memory read.
                case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA:
                    c += 2;
                    break;
                case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
                    pc++;
                    c += 2;
                    break;
                case 0x04: case 0x44: case 0x64:
                    pc++;
                    c += 3;
                    break;
                case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
                    pc++;
                    c += 4;
                    break;
                // The indexed forms cost 4 cycles as well: no address is formed, so there is no
                // extra cycle for a page crossing.
                case 0x0C:
                case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
                    pc += 2;
                    c += 4;
                    break;

                // JAM: stay on the opcode while allowed, else stop the machine.
                case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
                case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
                    // pc is put back before the host is asked, so a throw stores the address of
                    // the JAM opcode and a later call meets it again. If the host lets it go on,
                    // each pass uses 4 cycles and the slice still ends. An interrupt sampled in
                    // this pass is entered with the JAM as its return address.
                    pc = opPc;
                    if (!host.JamContinues()) throw host.JamText();
                    c += 4;
                    break;
            }

            if (interrupt) {
                PUSH(pc >> 8);
                PUSH(pc & 0xFF);
                p &= static_cast<uint8_t>(~kFlagB);
                PUSH(p);
                p |= kFlagI;
                // The page is looked up after the instruction, which may have switched the bank
                // that holds the vectors. Offset $1FFA is $FFFA for NMI and $1FFE is $FFFE for
                // IRQ; the board gets no OnRomRead for them.
                const uint8_t* top = MemoryMap::cpuPages[7];
                unsigned vec = interrupt == 1 ? 0x1FFA : 0x1FFE;
                pc = static_cast<uint16_t>(top[vec] | top[vec + 1] << 8);
                // The entry counts as part of the same pass, so a 2-cycle instruction with an
                // interrupt is reported as 9 cycles.
                c += 7;
            }

            // The counters are brought up to date before the host is told, so a callback that
            // reads cycleCount sees this instruction included.
            cycleCount += static_cast<uint32_t>(c);
            left -= c;
            executed += c;
            // A request the host raises here stays in irqRequest and is sampled when the next
            // instruction starts, in this slice or the next.
            host.OnCpuCycles(c);
            if constexpr (HostClocksTape<Host>::value) {
                if (tapeClockOn) host.ClockTape(c);
            }
        }
    } catch (...) {
        // Stores the state as far as the instruction got; memory already written is not undone.
        // After a JAM throw the cycles of that pass are missing from cycleCount, including any
        // stall folded into it.
        PC = pc;
        A = a;
        X = x;
        Y = y;
        S = s;
        P = p;
        throw;
    }

#undef FETCH
#undef FETCH16
#undef RD
#undef WR
#undef PUSH
#undef PULL
#undef SETNZ
#undef AM_ZP
#undef AM_ZPX
#undef AM_ZPY
#undef AM_ABS
#undef AM_ABX
#undef AM_ABY
#undef AM_IZX
#undef AM_IZY
#undef CROSSED
#undef R_IMM
#undef R_Z
#undef R_M
#undef R_MX
#undef M_Z
#undef M_M
#undef W_Z
#undef W_M
#undef W_MD
#undef IMPLIED
#undef BRANCH
#undef DO_ADC
#undef DO_CMP
#undef O_ORA
#undef O_AND
#undef O_EOR
#undef O_ADC
#undef O_SBC
#undef O_CMP
#undef O_CPX
#undef O_CPY
#undef O_LDA
#undef O_LDX
#undef O_LDY
#undef O_LAX
#undef O_NOP
#undef O_BIT
#undef O_ASL
#undef O_LSR
#undef O_ROL
#undef O_ROR
#undef O_INC
#undef O_DEC
#undef O_SLO
#undef O_RLA
#undef O_SRE
#undef O_RRA
#undef O_DCP
#undef O_ISB
#undef O_ANC
#undef O_ALR
#undef O_ARR
#undef O_ANE
#undef O_LXA
#undef O_SBX
#undef O_LAS
#undef HI1

    // Stored before Sync, so the host finds the final registers in the object if it looks at them
    // there.
    PC = pc;
    A = a;
    X = x;
    Y = y;
    S = s;
    P = p;
    // Passes the cycles really run, stalls and overshoot included, and not the number requested.
    host.Sync(executed);
    return executed;
}
