// The tune player (board number 256): loads an NSF tune into RAM, plants a
// small driver with init and play entry points, serves the tune's bank
// registers and the expansion sound chips it names, and once per frame reads
// the player keys and draws the player screen (stars, texts, the chips, two
// keyboards lighting each channel's note, the output wave).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/apu.h"
#include "core/memory_map.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "mappers/mapper.h"
#include "mappers/nsf_screen.h"

namespace {

constexpr int kStars = 128;
// Ninety-six notes need ninety-seven limits, because NoteOf reads limit n + 1 as the upper edge of
// note n.
constexpr int kNoteLimits = 97;

// Player keys (PAD::nsfKeys).
enum : uint8_t {
    kKeyPlay = 0x01,
    kKeyStop = 0x02,
    kKeyPrevious = 0x04,
    kKeyNext = 0x08,
    kKeyBack16 = 0x10,
    kKeyOn16 = 0x20,
};

// The driver: idle, call init then idle, call play then idle.
constexpr uint16_t kIdle = 0x4700, kInit = 0x4710, kPlay = 0x4720;

}  // namespace

// Reset builds the whole machine state from the ROM's header and data. The memory handlers then
// keep the banks and chip copies up to date, and OnFrameEnd runs the keys and the screen. The tune
// sits in the first 40 KB of workRam, seen at $6000-$FFFF, and the driver in the next 8 KB, seen
// at $4000-$5FFF.
class MapperNSF final : public Mapper {
public:
    using Mapper::Mapper;
    // x and y are offsets from the screen centre times 256. DrawScreen divides them by depth, so a
    // star drifts outward as its depth falls.
    struct Star {
        int32_t x, y, depth;
    };
    struct Regs {
        uint8_t header[128];
        uint8_t chips;
        // The eight initial bank bytes of the header ORed together; zero means the tune is not
        // bank switched.
        uint8_t banked;
        // Counted in 4 KB pages; LoadBank multiplies it by 4096 to find where the data ends.
        int32_t pageCount;
        uint8_t multiplicand, multiplier;
        // Bits 0-6 index n106Ram; bit 7 makes each access to $4800 step the index.
        uint8_t n106Address;
        uint8_t n106Ram[128];
        int32_t song;
        uint8_t keysNow, keysBefore;
        // Frames left until a held key acts again.
        uint8_t repeatTimer;
        Star stars[kStars];
        int32_t noteLimits[kNoteLimits];
    };
    Regs r;

    // The header copy has to come before everything that reads it: the chip and bank fields,
    // SongCount, LoadTune and WriteDriver.
    void Reset() override {
        MarkRamLive(MemoryMap::diskRam, 0x400);  // $5C00-$5FFF
        r.song = 0;
        r.keysNow = r.keysBefore = 0;
        r.repeatTimer = 0;
        r.n106Address = 0;
        std::memset(r.n106Ram, 0, sizeof r.n106Ram);
        for (int i = 0; i < 4; i++) MemoryMap::bgPalette[i] = MemoryMap::spritePalette[i] = 0x0F;

        // CPU page 2 is $4000-$5FFF, so the driver's addresses reach this RAM. Pages 3-7 take the
        // five 8 KB blocks before it, which keeps tune data and driver apart.
        SetCpuPage(2, MemoryMap::workRam + 5 * 8192, MemoryMap::kPageRam);
        for (int p = 3; p < 8; p++) SetCpuPage(p, MemoryMap::workRam + (p - 3) * 8192, MemoryMap::kPageRam);

        const ROM& rom = *owner->rom;
        std::memcpy(r.header, rom.nsfHeader, sizeof r.header);
        r.chips = r.header[0x7B];
        r.pageCount = rom.nsfPageCount;
        r.banked = 0;
        for (int i = 0; i < 8; i++) r.banked |= r.header[0x70 + i];
        // A first song of 0 (or past the tune's songs) starts with song 0.
        r.song = r.header[0x07] - 1;
        if (r.song < 0 || r.song >= SongCount()) r.song = 0;

        LoadTune();
        WriteDriver();

        APU& apu = *owner->apu;
        apu.SelectExpansionChips(r.chips);
        apu.Write(0x4015, 0x1F);
        apu.QueueExpansionWrite(0x4080, 0x80);
        apu.QueueExpansionWrite(0x408A, 0xE8);
        owner->frameIrq = 0;
        owner->SetPalMode(r.header[0x7A] & 1);

        // Note n is the half-tone band from limit n to limit n + 1, note 45
        // being 440 Hz (112640 in the sound unit's 1/256 Hz).
        for (int i = 0; i < kNoteLimits; i++)
            r.noteLimits[i] = static_cast<int32_t>(std::pow(2.0, (i - 45 - 0.5) / 12.0) * 112640.0);
        // Starting depths are spread over 5-254 so that the stars do not all begin at the same
        // distance.
        for (Star& star : r.stars) NewStar(star, std::rand() % 250 + 5);
    }

    void WriteIoPort(uint16_t a, uint8_t d) override {
        if (a >= 0x4040) owner->apu->QueueExpansionWrite(a, d);
    }

    uint8_t ReadIoPort(uint16_t a) override {
        if (a >= 0x4040) return owner->apu->ExpansionRead(a);
        return 0;
    }

    void WriteCartSpace(uint16_t a, uint8_t d) override {
        // The local copy answers later reads of $4800, while the same write is queued for the
        // sound unit. The byte is stored before the address steps.
        if (a == 0x4800) {
            r.n106Ram[r.n106Address & 0x7F] = d;
            StepN106Address();
            owner->apu->QueueExpansionWrite(a, d);
        } else if (a >= 0x5000 && a <= 0x5015) {
            owner->apu->QueueExpansionWrite(a, d);
        } else if (a == 0x5205) {
            r.multiplicand = d;
        } else if (a == 0x5206) {
            r.multiplier = d;
        } else if (a >= 0x5C00 && a <= 0x5FF5) {
            MemoryMap::diskRam[a - 0x5C00] = d;
        } else if (a >= 0x5FF6 && a <= 0x5FFF) {
            // The low digit of the register is the 4 KB page it switches: $5FF6 sets $6000-$6FFF
            // and $5FFF sets $F000-$FFFF.
            LoadBank(a & 0xF, d);
        } else if (a >= 0x6000) {
            MemoryMap::cpuPages[3][a & 0x1FFF] = d;
            owner->apu->QueueExpansionWrite(a, d);
        }
    }

    uint8_t ReadCartSpace(uint16_t a) override {
        // The product is formed at read time, so the two factors may be written in any order. At
        // most it is 255 * 255 = 65025, which fits the two result bytes.
        const unsigned product = r.multiplicand * r.multiplier;
        if (a == 0x4800) {
            const uint8_t value = r.n106Ram[r.n106Address & 0x7F];
            StepN106Address();
            owner->apu->ExpansionRead(0x4800);  // the chip's own pointer moves too
            return value;
        }
        if (a == 0x5205) return static_cast<uint8_t>(product);
        if (a == 0x5206) return static_cast<uint8_t>(product >> 8);
        if (a >= 0x5C00 && a <= 0x5FFE) return MemoryMap::diskRam[a - 0x5C00];
        if (a >= 0x6000) return MemoryMap::cpuPages[3][a & 0x1FFF];
        // Unhandled addresses read as their own high byte, for example $51 at $5123.
        return static_cast<uint8_t>(a >> 8);
    }

    void WriteRomSpace(uint16_t a, uint8_t d) override {
        // Only a tune that names the FDS chip may change the memory from $8000 up. For other tunes
        // the write reaches just the sound unit, and the loaded data stays as it was.
        if (r.chips & kChipFds) MemoryMap::cpuPages[a >> 13][a & 0x1FFF] = d;
        owner->apu->QueueExpansionWrite(a, d);
        if (a == 0xF800) r.n106Address = d;
    }

    void OnFrameEnd() override {
        // Keys are read before the early return, so frames that are not drawn still advance the
        // repeat timer and the song choice.
        ReadKeys();
        // Frames run ahead are never shown; drawing them would only spend the
        // stars' random numbers.
        if (owner->runningAhead || !owner->ppu->screenBuffer) return;
        DrawScreen(owner->ppu->screenBuffer);
    }

    // The note (0-95) of a channel frequency in 1/256 Hz, or -1.
    int NoteOf(int hz) const {
        // A silent channel at 0 Hz lies below the first limit and gives -1. The upper check also
        // guarantees that the search below stops by n = 95. 440 Hz is 112640, between limit 45
        // (about 109433) and limit 46 (about 115940), so it gives 45.
        if (hz < r.noteLimits[0] || hz >= r.noteLimits[kNoteLimits - 1]) return -1;
        int n = 0;
        while (hz >= r.noteLimits[n + 1]) n++;
        return n;
    }

private:
    int SongCount() const { return r.header[0x06]; }
    uint16_t LoadAddress() const { return static_cast<uint16_t>(r.header[0x08] | r.header[0x09] << 8); }

    void StepN106Address() {
        // Putting bit 7 back keeps the stepping on when the index wraps: 0xFF becomes 0x80, index
        // 0, rather than 0x00.
        if (r.n106Address & 0x80) r.n106Address = static_cast<uint8_t>((r.n106Address + 1) | 0x80);
    }

    // 4 KB page `page` of the CPU space gets tune bank `bank`; bytes past the
    // tune's data read as 0.
    void LoadBank(int page, int bank) {
        // The tune's RAM begins at page 6 ($6000); a lower page would give a pointer before
        // workRam.
        if (page < 6) return;
        uint8_t* dest = MemoryMap::workRam + (page - 6) * 4096;
        // The data starts at the load address's offset within its 4 KB page, so bank 0 is padded
        // in front. With load address $8080, bank 0 has source -128: its first 128 bytes are 0 and
        // data[0] lands at offset $080. Bank 1 then starts at data[3968].
        const int64_t source = int64_t{bank} * 4096 - (LoadAddress() & 0xFFF);
        const int64_t size = int64_t{r.pageCount} * 4096;
        const uint8_t* data = owner->rom->prg;
        for (int i = 0; i < 4096; i++) {
            const int64_t at = source + i;
            dest[i] = (data && at >= 0 && at < size) ? data[at] : 0;
        }
    }

    void LoadTune() {
        const uint16_t load = LoadAddress();
        if (r.banked) {
            // A load address below $8000 fills the pages up to $7FFF with consecutive banks. Pages
            // below 6 are dropped by LoadBank but still use up a number: from $5000, bank 0 goes
            // nowhere and bank 1 lands at $6000.
            int bank = 0;
            if (load < 0x8000)
                for (int page = load >> 12; page < 8; page++) LoadBank(page, bank++);
            for (int i = 0; i < 8; i++) LoadBank(8 + i, r.header[0x70 + i]);
            // FDS tunes take $6000 and $7000 from the last two bank bytes, which also serve $E000
            // and $F000. This runs last so that it replaces what the loop for low load addresses
            // put there.
            if (r.chips & kChipFds) {
                LoadBank(6, r.header[0x76]);
                LoadBank(7, r.header[0x77]);
            }
            return;
        }
        // Unbanked: the data goes to the load address onward, within
        // $6000-$FFFF.
        const int32_t length = r.pageCount >= 8 ? 32768 : r.pageCount * 4096;
        const uint8_t* data = owner->rom->prg;
        // With no data the loop does not run, and the RAM is left as it is.
        for (int32_t i = 0; data && i < length; i++) {
            const int32_t address = load + i;
            // Addresses only rise, so passing $FFFF ends the copy, whereas bytes below $6000 are
            // skipped one by one until the range is reached.
            if (address > 0xFFFF) break;
            if (address < 0x6000) continue;
            MemoryMap::workRam[address - 0x6000] = data[i];
        }
    }

    // Writes 6502 code by hand: 0x4C is JMP and 0x20 is JSR, each followed by the low and then the
    // high address byte. The init and play stubs take 6 bytes each and start 16 apart, so they do
    // not overlap.
    void WriteDriver() {
        uint8_t* page = MemoryMap::workRam + 5 * 8192;
        auto put = [&](uint16_t at, std::initializer_list<uint8_t> bytes) {
            int i = 0;
            for (uint8_t b : bytes) page[(at & 0x1FFF) + i++] = b;
        };
        // A jump to itself, where the processor waits between calls.
        put(kIdle, {0x4C, kIdle & 0xFF, kIdle >> 8});
        put(kInit, {0x20, r.header[0x0A], r.header[0x0B], 0x4C, kIdle & 0xFF, kIdle >> 8});
        put(kPlay, {0x20, r.header[0x0C], r.header[0x0D], 0x4C, kIdle & 0xFF, kIdle >> 8});
    }

    void ReadKeys() {
        r.keysNow = owner->pad->nsfKeys;
        // Only keys that were up on the previous frame count as pressed. A new key pressed while
        // another is held acts alone and restarts the delay.
        uint8_t pressed = r.keysNow & static_cast<uint8_t>(~r.keysBefore);
        if (pressed) {
            r.repeatTimer = 20;
        } else if (r.keysNow) {
            // A held key repeats after 20 further frames and then every 8.
            if (r.repeatTimer) r.repeatTimer--;
            if (r.repeatTimer == 0) {
                r.repeatTimer = 8;
                pressed = r.keysNow & 0xFC;  // only the song keys repeat
            }
        }
        r.keysBefore = r.keysNow;

        const int n = SongCount();
        // A tune without songs has nothing to move through.
        if (n > 0) {
            if (pressed & kKeyPrevious) r.song = r.song == 0 ? n - 1 : r.song - 1;
            if (pressed & kKeyNext) r.song = r.song >= n - 1 ? 0 : r.song + 1;
            if (pressed & kKeyBack16) {
                // Steps back with wrap-around for tunes of any length: with 10 songs, song 3
                // becomes -13, then -3, then 7.
                r.song -= 16;
                while (r.song < 0) r.song += n;
                r.song %= n;
            }
            if (pressed & kKeyOn16) {
                r.song += 16;
                // With 10 songs, song 3 becomes 19, which wraps to 9.
                if (r.song >= n) r.song = (r.song - n) % n;
            }
        }
        // The song keys only change the number; playing starts here. Coming after them, a play key
        // pressed on the same frame uses the new number.
        if (pressed & kKeyPlay) owner->NsfPlaySong(r.song, 0);
        if (pressed & kKeyStop) owner->NsfStop();
    }

    static void NewStar(Star& star, int depth) {
        // At depth 255 the division nearly cancels the factor 256, so a new star appears within
        // about 123 pixels across and 115 down from the centre.
        star.x = (std::rand() % 246 - 123) * 256;
        star.y = (std::rand() % 230 - 115) * 256;
        star.depth = depth;
    }

    void DrawStar(nsf_screen::Canvas& canvas, int x, int y, int depth) const;
    void DrawWave(nsf_screen::Canvas& canvas) const;
    void DrawKeyboards(nsf_screen::Canvas& canvas) const;
    void DrawScreen(uint8_t* screen);
};

// x and y are the sprite's top left corner, not its middle. Nearer stars get larger shapes.
void MapperNSF::DrawStar(nsf_screen::Canvas& canvas, int x, int y, int depth) const {
    // 5 x 5 sprites by distance: 0 empty, 1 the outer colour, 2 the inner, 3 the centre.
    static constexpr char kDot[] = ".....""....." "..1.." "....." ".....";
    static constexpr char kCross[] = "....." "..1.." ".121." "..1.." ".....";
    static constexpr char kDiamond[] = "..1.." ".121." "12321" ".121." "..1..";
    const char* shape;
    uint8_t outer, inner = 0, centre = 0;
    if (depth > 200) {
        shape = kDot;
        outer = 0x2D;
    } else if (depth > 100) {
        shape = kCross;
        outer = 0x1D;
        inner = 0x2D;
    } else if (depth > 50) {
        shape = kCross;
        outer = 0x2D;
        inner = 0x10;
    } else {
        shape = kDiamond;
        outer = 0x2D;
        inner = 0x10;
        centre = 0x20;
    }
    // Each shape is one 25-character string read row by row, so i % 5 is the column and i / 5 the
    // row. Dots leave the background alone.
    for (int i = 0; i < 25; i++) {
        const char c = shape[i];
        if (c == '.') continue;
        canvas.Plot(x + i % 5, y + i / 5, c == '1' ? outer : c == '2' ? inner : centre);
    }
}

void MapperNSF::DrawWave(nsf_screen::Canvas& canvas) const {
    const int16_t* samples = owner->apu->recentSamples;
    int previous = 0;
    for (int i = 0; i < 192; i++) {
        // Screen rows grow downward, hence the minus sign. A sample of -32768 gives 32, which the
        // clamp brings to 31 to stay inside the view.
        int y = -(samples[i] / 1024);
        y = y < -31 ? -31 : y > 31 ? 31 : y;
        const int difference = y - previous;
        if (i > 0 && (difference > 1 || difference < -1)) {
            // A steep step is drawn as a run from the last sample's height,
            // spread across the half pixels either side.
            const int count = (difference < 0 ? -difference : difference) + 1;
            const int step = difference < 0 ? -1 : 1;
            for (int k = 0; k < count; k++) {
                // 16.16 fixed point from half a pixel before column i to half a pixel after. Going
                // from height 0 to 4 gives count 5 and quarter-pixel steps: the first two points
                // fall in column i - 1 and the other three in column i. The height difference is
                // at least 2 here, so count - 1 is not zero.
                const int32_t xf = ((i << 16) - 0x8000) + k * (0x10000 / (count - 1));
                canvas.Plot(32 + (xf >> 16), 192 + previous + step * k, 0x2A);
            }
        } else {
            canvas.Plot(32 + i, 192 + y, 0x2A);
        }
        previous = y;
    }
}

// The plain octaves are drawn first, and lit keys then go over them.
void MapperNSF::DrawKeyboards(nsf_screen::Canvas& canvas) const {
    static constexpr int kOctaveX[4] = {31, 80, 129, 178};
    static constexpr int kKeyOffset[12] = {0, 4, 7, 11, 14, 21, 25, 28, 32, 35, 39, 42};
    static constexpr bool kBlack[12] = {false, true, false, true, false, false,
                                        true,  false, true, false, true, false};
    static constexpr int kLampX[4] = {10, 241, 10, 241};
    static constexpr int kLampY[4] = {88, 88, 119, 119};
    for (int row : {88, 119})
        for (int x : kOctaveX) canvas.Draw(nsf_screen::Octave(), x, row);
    APU& apu = *owner->apu;
    const bool noise = apu.GetChannelHz(3) != 0, dmc = apu.GetChannelHz(4) != 0;
    for (int i = 0; i < 4; i++) {
        canvas.Draw(nsf_screen::Lamp(noise), kLampX[i], kLampY[i]);
        // The second lamp sits 8 pixels inward from the first: at x 18 beside 10 on the left, at
        // 233 beside 241 on the right.
        canvas.Draw(nsf_screen::Lamp(dmc), kLampX[i] + (i % 2 ? -8 : 8), kLampY[i]);
    }
    static constexpr int kChannels[] = {0,     1,     2,     0x100, 0x101, 0x102, 0x300, 0x400,
                                        0x401, 0x500, 0x501, 0x502, 0x503, 0x504, 0x505, 0x506,
                                        0x507, 0x600, 0x601, 0x602, 0x700, 0x701, 0x702, 0x703,
                                        0x704, 0x705, 0x706, 0x707, 0x708};
    // Channels 3 and 4 are not in the list because the lamps already show them.
    for (int id : kChannels) {
        const int note = NoteOf(apu.GetChannelHz(id));
        if (note < 0) continue;
        const bool upper = note >= 48;
        const int octave = upper ? (note - 48) / 12 : note / 12;
        // Each row holds four octaves, 49 pixels apart, with notes 48 and up in the upper row.
        // Note 45 is octave 3, key 9: x = 31 + 147 + 35 = 213 in the lower row, a white key.
        const int x = 31 + 49 * octave + kKeyOffset[note % 12];
        const int y = upper ? 88 : 119;
        canvas.Draw(kBlack[note % 12] ? nsf_screen::BlackKey() : nsf_screen::WhiteKey(note % 12), x, y);
    }
}

// Later items cover earlier ones, so the stars come first and stay behind the texts, boxes, wave
// and keyboards.
void MapperNSF::DrawScreen(uint8_t* screen) {
    nsf_screen::Canvas canvas(screen);
    canvas.Clear(0x0F);

    for (Star& star : r.stars) {
        // The depth is lowered and renewed before it is used as a divisor, so it is at least 5
        // below.
        if (--star.depth < 5) NewStar(star, 255);
        // An x of 30 * 256 shows at column 158 at depth 255 and at 188 at depth 128.
        const int x = star.x / star.depth + 128, y = star.y / star.depth + 120;
        // The unsigned casts turn values below 3 into huge ones, so one comparison checks both
        // ends: x must be 3-247 and y 3-231. The 5 x 5 sprite then stays within columns 1-249 and
        // rows 1-233.
        if (static_cast<unsigned>(x - 3) > 244 || static_cast<unsigned>(y - 3) > 228) {
            NewStar(star, 255);
            continue;
        }
        DrawStar(canvas, x - 2, y - 2, star.depth);
    }

    static constexpr struct {
        const char* text;
        int x, y;
    } kLabels[] = {{"Title :", 10, 16},  {"Artist:", 10, 31},  {"(C)   :", 10, 46},
                   {"No    :", 10, 61},  {"Keyboard", 28, 76}, {"Wave View", 32, 152}};
    for (const auto& label : kLabels) canvas.Text(label.x, label.y, label.text, 0x30);
    canvas.Text(53, 16, reinterpret_cast<const char*>(r.header + 0x0E), 0x30, 32);
    canvas.Text(53, 31, reinterpret_cast<const char*>(r.header + 0x2E), 0x30, 32);
    canvas.Text(53, 46, reinterpret_cast<const char*>(r.header + 0x4E), 0x30, 32);
    char number[8];
    // Shown in hexadecimal and counted from 0, so the first song reads 00.
    std::snprintf(number, sizeof number, "%02X", r.song & 0xFF);
    canvas.Text(53, 61, number, 0x30);
    static constexpr struct {
        const char* name;
        int x;
    } kChips[] = {{"VRC6", 76}, {"VRC7", 106}, {"FDS", 136}, {"MMC5", 160}, {"N106", 190}, {"SN5B", 220}};
    // The names stand in the order of the chip bits, bit 0 first; a chip the tune uses gets the
    // brighter colour.
    for (int bit = 0; bit < 6; bit++)
        canvas.Text(kChips[bit].x, 61, kChips[bit].name, (r.chips >> bit) & 1 ? 0x2B : 0x2D);

    static constexpr int kBoxes[][4] = {{52, 24, 191, 0}, {52, 39, 191, 0}, {52, 54, 191, 0},
                                        {52, 69, 12, 0},  {75, 69, 168, 0}, {27, 84, 202, 64},
                                        {31, 160, 193, 64}};
    for (const auto& b : kBoxes) canvas.Box(b[0], b[1], b[2], b[3], 0x30);
    // Row 192 is the wave's zero level; drawn before DrawWave, the line lies under the curve.
    canvas.Box(32, 192, 191, 0, 0x27);

    DrawWave(canvas);
    DrawKeyboards(canvas);
}

Mapper* CreateMapperNSF(NES* nes) { return NewBoard<MapperNSF>(nes); }
