/*
 * Runs the serial protocol of two memory chips as state machines, with each call to Line supplying
 * the current clock and data levels. TakeLines compares them with the stored previous levels and
 * yields one event, which Line applies to the current state. Rising clocks shift a bit in or out;
 * falling clocks finish a byte and pick the next state, with nextState holding what follows the
 * acknowledge. Attach must come first, because Line uses memory without testing it.
 */
#include "mappers/eeprom.h"

void SerialEeprom::Attach(uint8_t* bytes) {
    memory = bytes;
    // Zero is kIdle in both chips' State enums, so this shared reset relies on kIdle staying first
    // in each.
    state = nextState = bitCount = 0;
    address = data = 0;
    output = 0xFF;
    previousClock = previousData = 0;
}

SerialEeprom::Event SerialEeprom::TakeLines(int clockLine, int dataLine) {
    const bool c = clockLine != 0, d = dataLine != 0;
    const bool pc = previousClock != 0, pd = previousData != 0;
    previousClock = c;
    previousData = d;
    // Start and stop test only the previous clock level, so they win when both lines change in one
    // call: from 1,1 to 0,0 gives kStart, not kFallingClock.
    if (pc && pd && !d) return kStart;
    if (pc && !pd && d) return kStop;
    if (c && !pc) return kRisingClock;
    if (!c && pc) return kFallingClock;
    return kNothing;
}

void EEPROM_128::Line(int clockLine, int dataLine) {
    const int d = dataLine != 0;
    switch (TakeLines(clockLine, dataLine)) {
    case kNothing:
        break;
    case kStart:
        state = kAddress;
        bitCount = 0;
        address = 0;
        output = 0xFF;
        break;
    case kStop:
        state = kIdle;
        output = 0xFF;
        break;
    case kRisingClock:
        switch (state) {
        case kAddress:
            if (bitCount < 7) {
                // OR alone is enough because the start cleared address. For address 5 the first
                // and third bits are 1, giving 1 | 4.
                address = static_cast<uint8_t>(address | (d << bitCount));
            } else if (bitCount == 7) {
                if (d) {
                    nextState = kRead;
                    data = memory[address & 0x7F];
                } else {
                    nextState = kWrite;
                }
            }
            bitCount++;
            break;
        case kRead:
            if (bitCount < 8) output = (data >> bitCount) & 1;
            bitCount++;
            break;
        case kWrite:
            if (bitCount < 8)
                data = static_cast<uint8_t>((data & ~(1 << bitCount)) | (d << bitCount));
            bitCount++;
            break;
        case kAcknowledge:
            output = 0;
            break;
        case kAfterRead:
            if (!d) nextState = kIdle;
            break;
        }
        break;
    case kFallingClock:
        switch (state) {
        case kAddress:
            // The clock's fall right after a start arrives with bitCount 0 and is ignored; only
            // the fall after the eighth rise ends the byte.
            if (bitCount >= 8) {
                state = kAcknowledge;
                output = 0xFF;
            }
            break;
        case kRead:
            if (bitCount >= 8) {
                state = kAfterRead;
                address = (address + 1) & 0x7F;
            }
            break;
        case kWrite:
            if (bitCount >= 8) {
                // Memory changes only here, after all eight bits, so a start or stop in mid-byte
                // leaves the stored byte as it was.
                memory[address & 0x7F] = data;
                state = kAcknowledge;
                nextState = kIdle;
                address = (address + 1) & 0x7F;
            }
            break;
        case kAcknowledge:
            state = nextState;
            bitCount = 0;
            output = 0xFF;
            break;
        }
        break;
    }
}

void EEPROM_256::Line(int clockLine, int dataLine) {
    const int d = dataLine != 0;
    // Bit n of a byte sent most significant bit first.
    auto shiftIn = [&](uint8_t& byte) {
        const int mask = 0x80 >> bitCount;
        byte = static_cast<uint8_t>((byte & ~mask) | (d ? mask : 0));
    };
    switch (TakeLines(clockLine, dataLine)) {
    case kNothing:
        break;
    case kStart:
        // The address is kept across a start, so a game can send a word address, start again with
        // the read bit set and read from there.
        state = kDeviceSelect;
        bitCount = 0;
        output = 0xFF;
        break;
    case kStop:
        state = kIdle;
        output = 0xFF;
        break;
    case kRisingClock:
        switch (state) {
        case kDeviceSelect:
        case kWrite:
            if (bitCount < 8) shiftIn(data);
            bitCount++;
            break;
        case kWordAddress:
            if (bitCount < 8) shiftIn(address);
            bitCount++;
            break;
        case kRead:
            if (bitCount < 8) output = (data >> (7 - bitCount)) & 1;
            bitCount++;
            break;
        case kAcknowledge:
            output = 0;
            break;
        case kNotSelected:
            output = 0xFF;
            break;
        case kAfterRead:
            if (!d) {
                nextState = kRead;
                // The address already moved on when the previous byte ended, so this fetches the
                // following one.
                data = memory[address];
            }
            break;
        }
        break;
    case kFallingClock:
        switch (state) {
        case kDeviceSelect:
            if (bitCount < 8) break;
            output = 0xFF;
            // Only bits 7 and 5 are compared: 0xA1 is accepted as a read, while 0x50 gets no
            // acknowledge and ends in kIdle.
            if ((data & 0xA0) != 0xA0) {
                state = kNotSelected;
                nextState = kIdle;
            } else {
                state = kAcknowledge;
                readFlag = data & 1;
                if (readFlag) {
                    nextState = kRead;
                    data = memory[address];
                } else {
                    nextState = kWordAddress;
                }
            }
            bitCount = 0;
            break;
        case kWordAddress:
            if (bitCount < 8) break;
            state = kAcknowledge;
            output = 0xFF;
            nextState = readFlag ? kIdle : kWrite;
            bitCount = 0;
            break;
        case kRead:
            if (bitCount < 8) break;
            address++;
            state = kAfterRead;
            break;
        case kWrite:
            if (bitCount < 8) break;
            memory[address] = data;
            // The 8-bit address wraps from 0xFF to 0, which keeps it inside the 256 bytes.
            address++;
            state = kAcknowledge;
            nextState = kWrite;
            bitCount = 0;
            break;
        case kAcknowledge:
        case kAfterRead:
            state = nextState;
            bitCount = 0;
            output = 0xFF;
            break;
        case kNotSelected:
            state = kIdle;
            bitCount = 0;
            output = 0xFF;
            break;
        }
        break;
    }
}
