#pragma once
// The two serial EEPROMs of board 016's cartridges, driven bit by bit through
// a clock and a data line that the game toggles. Both are plain data; their
// bytes live in work RAM, so the battery file keeps them.

#include <cstdint>

// What both chips keep, and how they read their two lines.
struct SerialEeprom {
    int32_t state;
    int32_t nextState;
    int32_t bitCount;
    uint8_t address;
    uint8_t data;
    uint8_t output;  // 0, 1 or 0xFF
    uint8_t previousClock;
    uint8_t previousData;
    uint8_t* memory;  // the chip's bytes in work RAM

    void Attach(uint8_t* bytes);  // and go idle

protected:
    // While the clock was high, a falling data line is a start and a rising
    // one a stop; otherwise the clock's edges move the bits.
    enum Event { kNothing, kStart, kStop, kRisingClock, kFallingClock };
    Event TakeLines(int clock, int dataLine);
};

// 128 bytes, 7-bit address sent least significant bit first, no device
// select: one byte is read or written per start condition.
struct EEPROM_128 : SerialEeprom {
    enum State : int32_t { kIdle, kAddress, kRead, kWrite, kAcknowledge, kAfterRead };
    void Line(int clock, int dataLine);
};

// 256 bytes, 8-bit address sent most significant bit first after a device
// select byte; writes go on byte after byte, reads while the master
// acknowledges.
struct EEPROM_256 : SerialEeprom {
    enum State : int32_t {
        kIdle, kDeviceSelect, kWordAddress, kRead, kWrite, kAcknowledge, kNotSelected, kAfterRead
    };
    uint8_t readFlag;
    void Line(int clock, int dataLine);
};
