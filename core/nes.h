#pragma once
// The emulated console: one object per loaded game. It owns the CPU, PPU,
// sound unit, controller hub, ROM and board; the memory arrays and page
// tables are the process-wide MemoryMap, so only one machine may run frames
// or resets at a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/chat_log.h"
#include "core/cheat_code.h"
#include "core/nes_timing.h"

class CPU;
class PPU;
class APU;
class ROM;
class PAD;
class Mapper;
class SnapshotCopier;
struct VsDipTable;

// Numbered machine commands shared by the emulation thread, netplay, the
// disk-system board and the movie stream.
enum MachineCommand : int {
    kCmdHardReset = 1,
    kCmdSoftReset = 2,
    kCmdSetExpansion = 3,
    kCmdDiskAccessOn = 4,
    kCmdDiskAccessOff = 5,
    kCmdEjectDisk = 6,
    kCmdInsertDisk0 = 7,  // 7..14 insert disk side 0..7
    kCmdInsertDisk7 = 14,
    kCmdToggleChannel = 15,
};

// A VS System game's own settings: the palette translation (-1 keeps the
// PPU's default), the identification byte ORed into $2002 reads (-1 none)
// and the button layout of the controller hub.
struct VsGameSettings {
    uint32_t crc;
    int8_t palette;
    int8_t status;
    uint8_t layout;
};
// The settings of the game with this game CRC; null for any other game.
const VsGameSettings* FindVsGame(uint32_t gameCrc);

// The longest barcode the reader takes (EAN-13).
constexpr int kBarcodeMaxDigits = 13;

class NES {
public:
    // Throws a message text (const char*) on failure; backups are never
    // written when noBackupWrites is set.
    NES(const char* romPath, bool noBackupWrites);
    virtual ~NES();

    // A machine with no parts, for tests and tools that attach the parts
    // they need themselves.
    struct Bare {};
    explicit NES(Bare) {}

    NES(const NES&) = delete;
    NES& operator=(const NES&) = delete;

    // Hard reset (machine command 1).
    void PowerReset();
    void SoftReset();
    void SetPalMode(int pal);
    void ReconfigureSound();
    void SetNetplayMode(int mode, int players);
    int GetDiskSideCount() const;

    // Frame loop.
    void RunFrame(int draw);
    void AdvanceMasterCycles(int master);
    void NsfPlaySong(int song, int pal);
    void NsfStop();

    // Bus and commands.
    uint8_t ReadBus(uint16_t addr);
    void WriteBus(uint16_t addr, uint8_t data);
    int ExecuteCommandArg(int command, int param);
    void ExecuteCommand(int command) { ExecuteCommandArg(command, 0); }

    // Cheats. Indexes outside the list are ignored (CopyCheat returns 0).
    void AppendCheat(const CheatCode& code);
    void RemoveCheat(int index);
    void ClearCheats();
    int CopyCheat(int index, CheatCode& out) const;
    void OverwriteCheat(int index, const CheatCode& code);
    int CountCheats() const;
    // Sets or clears the enabled bit of every record (locked ones left alone
    // when skipLocked is set); returns the record count.
    int EnableAllCheats(int enable, int skipLocked);
    int IsCheatActive() const;
    int TakeCheatAdded();
    // Replaces the Game Genie codes by a file's and patches them in; 0, with
    // nothing changed, when the file cannot be read.
    int LoadGenieFile(const char* path);
    void ApplyCheats();
    void ApplyGenieCodes();
    uint32_t ReadCheatValue(int size, uint16_t address);
    void WriteCheatValue(int size, uint16_t address, uint32_t value);

    // Writes the last drawn picture into the snapshot folder (BMP, or PNG
    // when "PNGsnapshot" is on). 1 when written, 0 without a picture buffer;
    // a file that cannot be written throws a message text.
    int SaveScreenshot();

    // Movies (core/movie.cpp, format in core/movie.h). Starting throws
    // message 4 with the path, 5 or 6 (3 for anything else) and closes the
    // file; 0 means refused (NSF tunes, not a movie, a damaged header, no
    // frames, a recording already running for append), and movieRefusal
    // then says why.
    int StartMovieRecord(const char* path, int automatic);
    int StartMoviePlay(const char* path, int readOnly);
    // Continues recording from the movie's end state; a missing file
    // starts a new movie.
    int AppendMovieRecord(const char* path);
    // 1 when a movie was open. Writes a recording's end state and header and
    // its chat file, then puts the recording in the movie's place; when that
    // fails the old movie stays, the recording is dropped and message 6
    // naming the movie is thrown.
    int StopMovie();
    // The per-frame step, after the pads are set and before RunFrame.
    void MovieFrame();
    // A chat line while recording ("RecordChat").
    void MovieChatHook(const char* text);
    void ShowMovieMessage(const char* text);
    // The movie message while a movie plays with "PlayChat" on, or null.
    const char* GetMovieMessage() const;
    // The re-record count is -1 when the movie takes no states.
    void QueryMovieHeader(uint16_t* emulatorVersion, uint16_t* version, uint32_t* frames,
                          int32_t* rerecords) const;
    // Once per frame: 0 offline, 1 netplay, 2 Kaillera.
    void StartAutomaticMovie(int kind);
    // The state reader's side of a state loaded into a running movie: whether
    // the movie takes a state of that frame and file position, and the
    // switch to recording from there (throws message 5 when the file cannot
    // be positioned, before anything changed).
    bool MovieTakesState(uint32_t frame, uint32_t position);
    void HandMovieOver(uint32_t frame, uint32_t position);

    // Save states (core/state_file.cpp). The header and blocks at the
    // file's position; writing throws message 6 on failure, reading the
    // refusal texts (messages 5 and 17, "Unknown bank types."). Reading
    // returns 1 when loaded (an empty stream included), 0 when the movie
    // rules refuse the state; a refused state changes nothing.
    void WriteStateBlocks(FILE* file);
    int ReadStateBlocks(FILE* file);
    // The same stream in memory (the netplay transfer, run-ahead tests).
    void WriteStateImage(std::vector<uint8_t>& image);
    int ReadStateImage(const uint8_t* data, size_t size);
    // A slot's file: saving writes it whole, then replaces the old one, and
    // throws message 4 with the path or message 6; nothing for NSF tunes.
    int SaveStateFile(const char* path);
    // 1 loaded; 0 when the file is missing or refused, and then
    // stateLoadError holds the refusal's text ("" for a missing file).
    int LoadStateFile(const char* path);

    // Run-ahead: runs `count` frames with the given pad words, drawing into
    // the PPU's buffers, then puts the machine back exactly where it was
    // (the store, owned by the caller and reused, holds the copy). False,
    // with nothing done, when count is not positive, an expansion device is
    // connected, or the tape, barcode or byte-sequence reader runs. When a
    // frame throws, the machine is put back before the exception leaves.
    bool RunAheadFrames(const uint32_t* words, int count, std::vector<uint8_t>& store);
    // The two halves of it: every block of machine state a frame can change,
    // copied into the store (resized to fit) and back.
    void SaveRunAheadSnapshot(std::vector<uint8_t>& store);
    void LoadRunAheadSnapshot(const std::vector<uint8_t>& store);

    // Tape recorder, barcode and byte-sequence readers (core/tape.cpp).
    // Starting gives 1, or 0 when the file cannot be opened or the image is
    // a tune. A recording is written beside the tape and replaces it when it
    // stops; StopTape throws message 6 when that fails (the recording then
    // stays in the temporary file). A write error stops the recording at
    // once, and ClockTape throws the same text out of the frame.
    int StartTapePlay(const char* path);
    int StartTapeRecord(const char* path);
    void StopTape();
    void ClockTape(int cycles);
    void SetBarcode(const char* digits, int length);
    int ReadSequenceBit();

    // Backups.
    void LoadBatteryRam();
    void SaveBatteryRam();
    void LoadDiskDiff();
    void SaveDiskDiff();
    void ReadTurboFileBackup();
    void WriteTurboFileBackup();
    // The TurboFile chosen after the machine was built: its store is read
    // then, the first time, so that what is written back keeps what the
    // other games saved in the shared file.
    void ReadTurboFileOnFirstUse();
    // Ends a movie recording and a tape recording still running, each tried
    // even when the other failed, for the shell to report before the machine
    // goes: the texts of the failures, one per line ("" when none failed).
    std::string StopRecordings();
    // Writes the three backups, each tried even when another failed, for the
    // shell to report before the machine goes: the texts of the failures,
    // one per line ("" when all were written or none had to be).
    std::string WriteBackups();

    // The parts, in construction order; null until built.
    CPU* cpu = nullptr;
    PPU* ppu = nullptr;
    APU* apu = nullptr;
    ROM* rom = nullptr;
    PAD* pad = nullptr;
    Mapper* mapper = nullptr;

    const NesTiming* timing = &kNtscTiming;
    int irqType = 0;
    int palMode = 0;
    int frameIrq = 1;
    int zapperLineHit = 0;
    int zapperX = 0, zapperY = 0;
    int renderMethod = 0;
    int diskAccess = 0;
    uint8_t runningAhead = 0;
    uint64_t masterCycles = 0;
    uint64_t cpuCycles = 0;
    int currentLine = 0;
    int saveRamSize = 8192;
    uint8_t vsDipSwitches = 0;
    const VsDipTable* vsDipTable = nullptr;
    int nsfPlaying = 0, nsfInitRequest = 0, nsfSong = 0, nsfPal = 0;
    int moviePlay = 0, autoMovie = 0;
    int noBatterySave = 0;
    int netplayMode = 0;
    int noBackupWrites = 0;
    int savedFourPlayer = -1;
    // The running movie began as a playback, which set the machine options
    // (and the PAD's four-player override) from its header: they are given
    // back when it stops, also after a loaded state turned it into a
    // recording.
    int movieFromPlayback = 0;
    uint32_t autoMovieRetryTick = 0;
    int movieRecord = 0;
    int movieVersion = 0;
    FILE* movieFile = nullptr;
    // The running movie's file. A recording goes to a temporary file beside
    // it (movieTemp, empty while the movie only plays), which replaces it
    // when the recording stops: a failed recording never costs the old movie.
    std::string moviePath, movieTemp;
    // Why the last StartMoviePlay or AppendMovieRecord refused the file with
    // 0 ("" for an NSF tune or an append while recording).
    std::string movieRefusal;
    uint8_t movieHeader[64] = {};
    uint32_t moviePadMask = 0;
    int movieEndFrame = 0, movieFrame = 0;
    int movieReadOnly = 0;
    ChatLog chatLog;
    int movieMessageEnd = 0;
    char movieMessage[256] = {};
    int lastCommand = 0;
    char stateLoadError[256] = {};
    int tapePlay = 0, tapeRecord = 0;
    FILE* tapeFile = nullptr;  // while recording, the temporary file beside tapePath
    std::string tapePath;
    std::string tapeTemp;  // the temporary file's name
    int tapeWriteFailed = 0;
    double tapeTimer = 0;
    uint8_t port4016Out = 0;
    uint8_t tapeInputBit = 0;
    int barcodeActive = 0;
    uint8_t barcodeBit = 0;
    uint8_t barcodeIndex = 0;
    int barcodeCycles = 0;
    uint8_t barcodeStream[256] = {};
    int seqActive = 0, seqState = 0, seqByteIndex = 0, seqBitCount = 0;
    uint8_t seqByte = 0;
    uint8_t seqBytes[20] = {};
    int turboFileBank = 0;
    // Backups that exist but could not be read when the machine was built:
    // they are never written over in this run. The text says so (one line
    // per file) for the shell to show once; it clears it.
    int batteryUnreadable = 0, diskDiffUnreadable = 0, turboFileUnreadable = 0;
    std::string backupReadWarning;
    // The TurboFile store was read from its file in this run; one never read
    // is never written (it would replace every game's data with this one's).
    int turboFileRead = 0;
    int savedOptions[4] = {};
    int cheatAdded = 0;
    std::vector<CheatCode> cheats;
    std::vector<GenieCode> genieCodes;

    // The values last written to $4000-$4017.
    uint8_t ioRegisters[0x18] = {};

private:
    void BuildMovieHeader(bool automatic);
    void BeginNewMovie();
    void CloseMovieFile();
    long StartStateOffset() const;
    void RecordFrame();
    void PlayFrame();
    // Visits every block of machine state a frame can change, for the
    // run-ahead snapshot.
    void CopyRunState(SnapshotCopier& copier);
    // The hard reset without the backup writes.
    void ResetHardware();
    void DeleteParts();
    void RunNsfFrame();
};
