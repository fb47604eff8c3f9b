#pragma once
// Movies ("qmv"): a 64-byte header beginning "Quenatrix MV", the start state
// (a save-state stream, none when the movie starts from a power-on reset),
// one record per frame and, after the last frame, the end state. The
// machine's side is in core/nes.h (NES::StartMovieRecord and the others).
//
// A frame's record, in this order: at frame 0, when a recorded kind of
// expansion controller is connected, 0xF0 and u16 0x100 + its type; when a
// machine command is pending, 0xF0 and u16 the command; with a recorded kind
// of expansion controller, 0xF3 and its u32 word; one byte per recorded pad.
// Playback also takes 0xF4, a length byte and that many bytes of text,
// shown as the movie message. All numbers little-endian.

#include <cstdint>

class ROM;

inline constexpr char kMovieMagic[] = "Quenatrix MV";
constexpr int kMovieHeaderBytes = 64;
constexpr uint16_t kMovieVersion = 0x0400;
constexpr uint16_t kOldestMovieVersion = 0x0300;
constexpr uint16_t kMovieEmulatorVersion = 0x0097;

// Header offsets.
enum MovieHeaderField : int {
    kMovieHeadVersion = 12,
    kMovieHeadEmulator = 14,
    kMovieHeadFlags = 16,
    kMovieHeadCrc = 20,
    kMovieHeadMaker = 24,
    kMovieHeadSides = 26,
    kMovieHeadRerecords = 28,
    kMovieHeadRenderMethod = 32,
    kMovieHeadIrqType = 33,
    kMovieHeadFrameIrq = 34,
    kMovieHeadVideoMode = 35,
    kMovieHeadStartState = 44,
    kMovieHeadEndState = 48,
    kMovieHeadFrameData = 52,
    kMovieHeadFrames = 56,
    kMovieHeadCheck = 60,  // Crc32Msb of bytes 0-59; 0 = not checked
};

// Header flags.
enum MovieFlag : uint32_t {
    kMoviePads = 0x0F,           // bit n: pad n + 1 recorded
    kMovieFourPlayerSet = 0x10,  // the movie dictates the four-player adapter
    kMovieFourPlayerOn = 0x20,
    kMoviePowerOn = 0x40,        // starts from a power-on reset, no start state
    kMovieRerecord = 0x80,       // states may be loaded into it
};

// Record markers.
constexpr uint8_t kMovieCommand = 0xF0;
constexpr uint8_t kMovieExpansionWord = 0xF3;
constexpr uint8_t kMovieText = 0xF4;

// The expansion controllers whose word a movie records (the light guns, the
// paddle, the mats and the rest of the pointing and button devices).
bool MovieRecordsDevice(int expansionType);

// Checks a movie file against the running game without playing it: -1 when
// it is not there, is shorter than the header or is not a movie; 4 when it
// is there but cannot be opened (another program holds it): playing it or
// appending to it says so; 37 when it is older than 0x0300; 35 when it
// belongs to another game; 36 when another version of the program wrote it;
// else 0.
int ProbeMovieFile(const char* path, const ROM& rom);
