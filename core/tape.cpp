// The slow serial inputs fed from the machine: the data recorder on $4016,
// the barcode reader's bit stream that board 016 reads, and the
// byte-sequence reader one game reads on $4017. Tape and barcode are timed by
// the CPU: while either runs, the CPU hands every instruction's cycles to
// ClockTape.

#include <cstdio>
#include <cstring>
#include <string>

#include "base/archive.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/cpu.h"
#include "core/nes.h"
#include "core/rom.h"
#include "core/movie_link.h"

namespace {

// Tape bytes, one per 1/32000 s.
constexpr double kTapeRate = 32000.0;
constexpr uint8_t kTapeHigh = 144;      // written for a high level
constexpr uint8_t kTapeLow = 112;       // written for a low level
constexpr int kTapeReadHigh = 140;      // and more reads high
constexpr int kTapeReadLow = 116;       // and less reads low

// Barcode stream entries.
constexpr uint8_t kBar = 0;
constexpr uint8_t kSpace = 8;
constexpr uint8_t kStreamEnd = 0xFF;
constexpr int kQuietZone = 32;
constexpr int kBarcodeEntryCycles = 1000;

// The EAN code sets, seven modules per digit, the leftmost module in bit 6;
// a set bit is a bar.
constexpr uint8_t kCodeL[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
constexpr uint8_t kCodeG[10] = {0x27, 0x33, 0x1B, 0x21, 0x1D, 0x39, 0x05, 0x11, 0x09, 0x17};
constexpr uint8_t kCodeR[10] = {0x72, 0x66, 0x6C, 0x42, 0x5C, 0x4E, 0x50, 0x44, 0x48, 0x74};
// EAN-13: the first digit chooses L (0) or G (1) for digits 2-7, bit 5 for
// digit 2 down to bit 0 for digit 7.
constexpr uint8_t kFirstDigitParity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13,
                                           0x19, 0x1C, 0x15, 0x16, 0x1A};

// The game that reads a byte sequence on $4017 instead of the bit stream.
constexpr uint32_t kByteSequenceGame = 0x67898319;
constexpr char kSequenceTail[] = "SUNSOFT";
constexpr int kSequenceDigits = 13;

class BarcodeWriter {
public:
    explicit BarcodeWriter(uint8_t* stream) : stream_(stream) {}
    void Put(uint8_t entry) { stream_[count_++] = entry; }
    void Repeat(uint8_t entry, int n) {
        for (int i = 0; i < n; i++) Put(entry);
    }
    void Guard(int modules) {  // bar, space, bar, ...
        for (int i = 0; i < modules; i++) Put(i % 2 ? kSpace : kBar);
    }
    void CentreGuard() {  // space, bar, space, bar, space
        for (int i = 0; i < 5; i++) Put(i % 2 ? kBar : kSpace);
    }
    void Digit(uint8_t modules) {
        for (int bit = 6; bit >= 0; bit--) Put((modules >> bit) & 1 ? kBar : kSpace);
    }

private:
    uint8_t* stream_;
    int count_ = 0;
};

}  // namespace

// ------------------------------------------------------------------ tape

int NES::StartTapePlay(const char* path) {
    if (!rom || rom->isNsf || !path) return 0;
    StopTape();
    tapeFile = std::fopen(path, "rb");
    if (!tapeFile) return 0;
    tapePlay = 1;
    tapeTimer = 0;
    tapeInputBit = 0;
    cpu->tapeClockOn = 1;
    return 1;
}

int NES::StartTapeRecord(const char* path) {
    if (!rom || rom->isNsf || !path) return 0;
    StopTape();
    // The recording goes to a file of its own beside the tape, which replaces
    // the tape only once it is complete: a failed recording never costs the
    // old one.
    std::string temp;
    tapeFile = CreateTempBeside(path, "wb", &temp);
    if (!tapeFile) return 0;
    tapePath = path;
    tapeTemp = temp;
    tapeRecord = 1;
    tapeWriteFailed = 0;
    tapeTimer = 0;
    tapeInputBit = 0;
    port4016Out = 0;
    cpu->tapeClockOn = 1;
    return 1;
}

void NES::StopTape() {
    const bool ran = tapePlay || tapeRecord;
    const bool recorded = tapeRecord != 0;
    // The movies' link to the program carries the machine's on-screen texts.
    if (ran) GetMovieLink().ShowMessage("Tape stop.");
    if (cpu && !barcodeActive) cpu->tapeClockOn = 0;
    tapePlay = 0;
    tapeRecord = 0;
    if (!tapeFile) return;
    FILE* file = tapeFile;
    tapeFile = nullptr;
    if (!recorded) {
        std::fclose(file);
        return;
    }
    CommitResult end = CommitResult::kWriteFailed;
    std::string kept;
    if (tapeWriteFailed)
        std::fclose(file);
    else
        end = CommitTempFile(file, tapeTemp, tapePath, &kept);
    tapeWriteFailed = 0;
    if (end == CommitResult::kReplaced) return;
    // The tape it was meant to replace is untouched, and the recording is
    // the player's: a whole one is kept beside it, a partial one stays in the
    // temporary file to be rescued; the text names where.
    if (end == CommitResult::kKept) throw KeptRecordingText(kept.c_str());
    throw CutShortRecordingText(tapeTemp.c_str());
}

void NES::ClockTape(int cycles) {
    if (tapePlay || tapeRecord) {
        tapeTimer -= cycles;
        if (tapeTimer <= 0) {
            tapeTimer += timing->cpuClock / kTapeRate;
            if (tapePlay) {
                const int c = std::fgetc(tapeFile);
                if (c == EOF) {
                    // A read error counts as the end of the tape.
                    StopTape();
                } else if (c >= kTapeReadHigh) {
                    tapeInputBit = 2;
                } else if (c <= kTapeReadLow) {
                    tapeInputBit = 0;
                }
            } else if (!tapeWriteFailed) {
                const uint8_t level = (port4016Out & 7) == 7 ? kTapeHigh : kTapeLow;
                if (std::fputc(level, tapeFile) == EOF) {
                    // Stopped at once and reported by StopTape's throw.
                    tapeWriteFailed = 1;
                    StopTape();
                }
            }
        }
    }
    if (barcodeActive) {
        barcodeCycles += cycles;
        if (barcodeCycles > kBarcodeEntryCycles) {
            barcodeCycles = 0;
            const uint8_t entry = barcodeStream[barcodeIndex];
            if (entry == kStreamEnd) {
                barcodeActive = 0;
                barcodeBit = 0;
                if (!tapePlay && !tapeRecord) cpu->tapeClockOn = 0;
            } else {
                barcodeBit = entry;
                barcodeIndex++;
            }
        }
    }
}

// --------------------------------------------------------------- barcode

void NES::SetBarcode(const char* digits, int length) {
    if (!digits || length <= 0 || !rom) return;
    if (rom->gameCrc == kByteSequenceGame) {
        if (length < kSequenceDigits) return;
        std::memcpy(seqBytes, digits, kSequenceDigits);
        std::memcpy(seqBytes + kSequenceDigits, kSequenceTail, sizeof kSequenceTail - 1);
        seqActive = 1;
        seqState = 0;
        seqByteIndex = 0;
        return;
    }
    // Only digits index the code tables; anything else is no barcode.
    uint8_t value[kSequenceDigits];
    if (length != 8 && length != 13) length = 0;
    for (int i = 0; i < length; i++) {
        if (digits[i] < '0' || digits[i] > '9') return;
        value[i] = static_cast<uint8_t>(digits[i] - '0');
    }

    BarcodeWriter out(barcodeStream);
    out.Repeat(kSpace, kQuietZone);
    out.Guard(3);
    if (length == 13) {
        const uint8_t parity = kFirstDigitParity[value[0]];
        for (int i = 1; i <= 6; i++)
            out.Digit((parity >> (6 - i)) & 1 ? kCodeG[value[i]] : kCodeL[value[i]]);
        out.CentreGuard();
        for (int i = 7; i <= 12; i++) out.Digit(kCodeR[value[i]]);
    } else if (length == 8) {
        // The last digit is replaced by the check digit of the first seven.
        int sum = 0;
        for (int i = 0; i < 7; i++) sum += value[i] * (i % 2 ? 1 : 3);
        value[7] = static_cast<uint8_t>((10 - sum % 10) % 10);
        for (int i = 0; i < 4; i++) out.Digit(kCodeL[value[i]]);
        out.CentreGuard();
        for (int i = 4; i < 8; i++) out.Digit(kCodeR[value[i]]);
    }
    out.Guard(3);
    out.Repeat(kSpace, kQuietZone);
    out.Put(kStreamEnd);

    barcodeActive = 1;
    barcodeCycles = 0;
    barcodeBit = kSpace;
    barcodeIndex = 0;
    cpu->tapeClockOn = 1;
}

int NES::ReadSequenceBit() {
    if (!seqActive || seqState < 0) return 0;
    switch (seqState) {
    case 0:
        seqByteIndex = 0;
        seqState = 1;
        return 4;
    case 1:
        seqByte = seqBytes[seqByteIndex];
        seqBitCount = 0;
        seqState = 2;
        return 4;
    case 2: {
        // The data bit inverted, least significant first.
        const int result = (seqByte & 1) ? 0 : 4;
        seqByte = static_cast<uint8_t>(seqByte >> 1);
        if (++seqBitCount == 8) seqState = 3;
        return result;
    }
    default:
        seqByteIndex++;
        if (seqByteIndex < static_cast<int>(sizeof seqBytes)) {
            seqState = 1;
        } else {
            seqActive = 0;
            seqState = -1;
        }
        return 0;
    }
}
