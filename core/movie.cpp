// Movie recording and playback, and the hand-over of a playing movie to
// recording when a state is loaded into it.

#include "core/movie.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/byte_order.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/apu.h"
#include "core/movie_link.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"

namespace {


uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

[[noreturn]] void Fail(int message) { throw GetMessageText(message); }

// Inside a handler: a thrown text passes on, anything else becomes message 3.
[[noreturn]] void RethrowAsText() {
    try {
        throw;
    } catch (const char*) {
        throw;
    } catch (...) {
        throw GetMessageText(kMsgUnexpectedError);
    }
}

int PadCount(uint32_t flags) {
    int n = 0;
    for (int i = 0; i < 4; i++) n += (flags >> i) & 1;
    return n;
}

bool Skip(FILE* f, long n) {
    for (long i = 0; i < n; i++)
        if (std::fgetc(f) == EOF) return false;
    return true;
}

enum class Walk { kDone, kEnd, kBad };

// Passes over `frames` frame records from the file's position.
Walk SkipFrames(FILE* f, uint32_t flags, uint32_t frames) {
    const int pads = PadCount(flags);
    for (uint32_t frame = 0; frame < frames; frame++) {
        for (int left = pads; left > 0;) {
            const int c = std::fgetc(f);
            if (c == EOF) return Walk::kEnd;
            if (c < kMovieCommand) {
                left--;
            } else if (c == kMovieCommand) {
                if (!Skip(f, 2)) return Walk::kEnd;
            } else if (c == kMovieExpansionWord) {
                if (!Skip(f, 4)) return Walk::kEnd;
            } else if (c == kMovieText) {
                const int n = std::fgetc(f);
                if (n == EOF || !Skip(f, n)) return Walk::kEnd;
            } else {
                return Walk::kBad;
            }
        }
    }
    return Walk::kDone;
}

bool ReadHeader(FILE* f, uint8_t* header) {
    return std::fseek(f, 0, SEEK_SET) == 0 &&
           std::fread(header, 1, kMovieHeaderBytes, f) == size_t(kMovieHeaderBytes);
}

bool CheckValueMatches(const uint8_t* header) {
    const uint32_t check = GetLe32(header + kMovieHeadCheck);
    return check == 0 || check == Crc32Msb(kMovieHeadCheck, header);
}

// Methods 0-4 are the only ones the frame loop and the picture unit agree
// on: another number would run frames of the wrong length.
bool RenderMethodKnown(const uint8_t* header) { return header[kMovieHeadRenderMethod] <= 4; }

bool Write(FILE* f, const void* data, size_t n) { return std::fwrite(data, 1, n, f) == n; }

// The reasons a movie is refused with 0.
constexpr const char* kNotAMovie = "This file is not a movie.";
constexpr const char* kMovieDamaged = "This movie's header is damaged.";
constexpr const char* kMovieEmpty = "This movie has no frames.";

// Why a header is refused, or null when it is taken.
const char* HeaderRefusal(const uint8_t* header, bool forPlay) {
    if (std::memcmp(header, kMovieMagic, 12) != 0) return kNotAMovie;
    if (GetLe16(header + kMovieHeadVersion) < kOldestMovieVersion)
        return GetMessageText(forPlay ? kMsgMovieTooOld : kMsgAppendTooOld);
    if (!CheckValueMatches(header) || (forPlay && !RenderMethodKnown(header))) return kMovieDamaged;
    return nullptr;
}

// Opens the new file a recording goes to until it replaces `path`: a name
// of its own beside it. A path that is no plain file, or a file that cannot
// be made, throws the text naming the path.
FILE* CreateMovieTemp(const char* path, std::string* temp) {
    bool notAFile = false;
    FILE* f = CreateTempBeside(path, "w+b", temp, &notAFile);
    if (!f) {
        throw notAFile ? FormatMessageNamingFile(kMsgWriteFailed, path)
                       : FormatMessageWithText(kMsgCannotOpenFile, path);
    }
    return f;
}

// Inside a handler: a write that failed names the movie it was for; other
// texts pass on, anything else becomes message 3.
[[noreturn]] void RethrowNamingMovie(const char* path) {
    try {
        throw;
    } catch (const char* text) {
        if (text && std::strcmp(text, GetMessageText(kMsgWriteFailed)) == 0)
            throw FormatMessageNamingFile(kMsgWriteFailed, path);
        throw;
    } catch (...) {
        throw GetMessageText(kMsgUnexpectedError);
    }
}

}  // namespace

bool MovieRecordsDevice(int type) {
    return type == kExpPaddle || type == kExpZapper || (type >= 5 && type <= 12);
}

// ---------------------------------------------------------------- starting

void NES::BuildMovieHeader(bool automatic) {
    std::memset(movieHeader, 0, sizeof movieHeader);
    std::memcpy(movieHeader, kMovieMagic, 12);
    PutLe16(movieHeader + kMovieHeadVersion, kMovieVersion);
    PutLe16(movieHeader + kMovieHeadEmulator, kMovieEmulatorVersion);
    PutLe32(movieHeader + kMovieHeadStartState, kMovieHeaderBytes);
    uint32_t flags = 0;
    if (automatic) {
        flags = pad->IsFourPlayer() ? 0x3F : 0x1F;
        lastCommand = 0;
    } else {
        for (int i = 0; i < 4; i++)
            if (config.movie.UsePlayer[i]) flags |= 1u << i;
        // Frames without a pad byte could not be told apart on playback.
        if (!(flags & kMoviePads)) flags |= 1;
        if (config.movie.ResetRec) flags |= kMoviePowerOn;
        if (config.movie.Rerecord) flags |= kMovieRerecord;
    }
    PutLe32(movieHeader + kMovieHeadFlags, flags);
    movieHeader[kMovieHeadRenderMethod] = uint8_t(renderMethod);
    movieHeader[kMovieHeadIrqType] = uint8_t(irqType);
    movieHeader[kMovieHeadFrameIrq] = frameIrq ? 0xFF : 0;
    movieHeader[kMovieHeadVideoMode] = palMode ? 0xFF : 0;
    PutGameIdentity(*rom, movieHeader + kMovieHeadCrc);
    moviePadMask = flags;
    autoMovie = automatic ? 1 : 0;
}

// Writes the new header, then the start state or the power-on reset, and
// notes where the frames begin. The header is pushed out to the file before
// the reset: a full disk shows only when buffered bytes are written, and a
// movie that cannot be written must leave the game where it was.
void NES::BeginNewMovie() {
    if (!Write(movieFile, movieHeader, kMovieHeaderBytes) || std::fflush(movieFile) != 0)
        Fail(kMsgWriteFailed);
    if (autoMovie || !(moviePadMask & kMoviePowerOn)) {
        WriteStateBlocks(movieFile);
    } else {
        PowerReset();
        apu->ResetOutputFilters();
    }
    const long position = std::ftell(movieFile);
    if (position < 0) Fail(kMsgWriteFailed);
    PutLe32(movieHeader + kMovieHeadFrameData, uint32_t(position));
}

int NES::StartMovieRecord(const char* path, int automatic) {
    if (rom->isNsf) return 0;
    if (moviePlay || movieRecord) StopMovie();
    // The old movie of that name stays until the new one is complete.
    std::string temp;
    movieFile = CreateMovieTemp(path, &temp);
    moviePath = path;
    movieTemp = temp;
    try {
        BuildMovieHeader(automatic != 0);
        BeginNewMovie();
    } catch (...) {
        CloseMovieFile();
        autoMovie = 0;
        RethrowNamingMovie(path);
    }
    chatLog.Open(path, true);
    movieRecord = 1;
    GetMovieLink().ChatLinesReady();
    movieEndFrame = 0;
    movieVersion = kMovieVersion;
    movieFrame = 0;
    return 1;
}

int NES::StartMoviePlay(const char* path, int readOnly) {
    movieRefusal.clear();
    if (rom->isNsf) return 0;
    if (moviePlay || movieRecord) StopMovie();
    // Only read: a state loaded into the movie (not read-only) turns it into
    // a recording from there, in a copy that replaces it when it stops.
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        movieRefusal = FormatMessageWithText(kMsgCannotOpenFile, path);
        return 0;
    }
    try {
        uint8_t header[kMovieHeaderBytes];
        if (!ReadHeader(f, header)) Fail(kMsgReadFailed);
        const uint16_t version = GetLe16(header + kMovieHeadVersion);
        if (const char* refusal = HeaderRefusal(header, true)) {
            movieRefusal = refusal;
            std::fclose(f);
            return 0;
        }
        const uint32_t flags = GetLe32(header + kMovieHeadFlags);
        const uint32_t frames = GetLe32(header + kMovieHeadFrames);
        const uint32_t dataOffset = GetLe32(header + kMovieHeadFrameData);
        const bool powerOn = version >= kMovieVersion && (flags & kMoviePowerOn);
        // Every frame the header counts must be there, before anything of
        // the running game changes.
        if (frames == 0) {
            movieRefusal = kMovieEmpty;
            std::fclose(f);
            return 0;
        }
        if (std::fseek(f, long(dataOffset), SEEK_SET) != 0 || dataOffset < kMovieHeaderBytes ||
            SkipFrames(f, flags, frames) == Walk::kEnd)
            Fail(kMsgReadFailed);

        movieFile = f;
        moviePath = path;
        movieTemp.clear();
        std::memcpy(movieHeader, header, sizeof header);
        movieVersion = version;
        if (!powerOn) {
            // A refused start state throws before it changes anything.
            if (std::fseek(f, StartStateOffset(), SEEK_SET) != 0) Fail(kMsgReadFailed);
            ReadStateBlocks(f);
        }
        savedOptions[0] = renderMethod;
        savedOptions[1] = irqType;
        savedOptions[2] = frameIrq;
        savedOptions[3] = palMode;
        renderMethod = header[kMovieHeadRenderMethod];
        irqType = header[kMovieHeadIrqType];
        frameIrq = header[kMovieHeadFrameIrq] ? 1 : 0;
        SetPalMode(header[kMovieHeadVideoMode] ? 1 : 0);
        movieEndFrame = int(frames);
        moviePadMask = flags;
        if (powerOn) {
            PowerReset();
            apu->ResetOutputFilters();
        }
        if (std::fseek(f, long(dataOffset), SEEK_SET) != 0) Fail(kMsgReadFailed);
    } catch (...) {
        movieFile = nullptr;
        std::fclose(f);
        RethrowAsText();
    }
    if (moviePadMask & kMovieFourPlayerSet) {
        savedFourPlayer = pad->fourPlayerOverride;
        pad->fourPlayerOverride = (moviePadMask & kMovieFourPlayerOn) ? 1 : 0;
    }
    movieFromPlayback = 1;
    chatLog.Open(path, false);
    moviePlay = 1;
    movieReadOnly = readOnly ? 1 : 0;
    if (!readOnly) GetMovieLink().ClearChatDisplay();
    movieMessageEnd = 0;
    movieFrame = 0;
    return 1;
}

int NES::AppendMovieRecord(const char* path) {
    movieRefusal.clear();
    if (rom->isNsf || movieRecord) return 0;
    if (moviePlay) StopMovie();
    // The recording continues in a copy of the movie, which replaces it when
    // it stops: the old movie stays whole until then. Only a movie that is
    // not there starts anew: one that cannot be opened now (another program
    // holds it) would be replaced by the new one.
    bool missing = false;
    FILE* existing = OpenFileToRead(path, &missing);
    if (!existing && !missing) throw FormatMessageWithText(kMsgCannotOpenFile, path);
    std::string temp;
    try {
        movieFile = CreateMovieTemp(path, &temp);
        moviePath = path;
        movieTemp = temp;
        if (existing) {
            uint8_t header[kMovieHeaderBytes];
            if (!ReadHeader(existing, header)) Fail(kMsgReadFailed);
            const uint32_t frames = GetLe32(header + kMovieHeadFrames);
            const uint32_t dataOffset = GetLe32(header + kMovieHeadFrameData);
            const uint32_t endState = GetLe32(header + kMovieHeadEndState);
            if (const char* refusal = HeaderRefusal(header, false)) {
                std::fclose(existing);
                existing = nullptr;
                CloseMovieFile();
                movieRefusal = refusal;
                return 0;
            }
            // The end state must be where the frames end.
            if (dataOffset < kMovieHeaderBytes ||
                std::fseek(existing, long(dataOffset), SEEK_SET) != 0 ||
                SkipFrames(existing, GetLe32(header + kMovieHeadFlags), frames) != Walk::kDone ||
                std::ftell(existing) != long(endState))
                Fail(kMsgReadFailed);
            // Everything up to the end state goes into the copy; recording
            // continues there, over the old end state. The copy is pushed out
            // to the file before the machine goes to the movie's end, so that
            // a full disk fails the append with the game where it was.
            if (!CopyFileHead(existing, movieFile, long(endState)) || std::fflush(movieFile) != 0)
                Fail(kMsgWriteFailed);
            std::memcpy(movieHeader, header, sizeof header);
            moviePadMask = GetLe32(header + kMovieHeadFlags);
            movieVersion = kMovieVersion;
            if (std::fseek(existing, long(endState), SEEK_SET) != 0) Fail(kMsgReadFailed);
            if (!ReadStateBlocks(existing)) Fail(kMsgReadFailed);
            std::fclose(existing);
            existing = nullptr;
            movieEndFrame = movieFrame = int(frames);
        } else {
            BuildMovieHeader(false);
            BeginNewMovie();
            movieEndFrame = movieFrame = 0;
            movieVersion = kMovieVersion;
        }
    } catch (...) {
        if (existing) std::fclose(existing);
        CloseMovieFile();
        RethrowNamingMovie(path);
    }
    chatLog.Open(path, movieFrame == 0);
    chatLog.TruncateFrom(movieFrame);
    movieRecord = 1;
    GetMovieLink().ChatLinesReady();
    return 1;
}

// Older movies keep their start state right behind the header.
long NES::StartStateOffset() const {
    if (movieVersion < kMovieVersion) return kMovieHeaderBytes;
    return long(GetLe32(movieHeader + kMovieHeadStartState));
}

// Closes the movie; a recording not put in the movie's place is dropped.
void NES::CloseMovieFile() {
    if (movieFile) std::fclose(movieFile);
    movieFile = nullptr;
    if (!movieTemp.empty()) std::remove(movieTemp.c_str());
    movieTemp.clear();
}

// ---------------------------------------------------------------- stopping

int NES::StopMovie() {
    autoMovie = 0;
    movieMessageEnd = 0;
    const bool fromPlayback = movieFromPlayback != 0;
    movieFromPlayback = 0;
    if (fromPlayback && (moviePadMask & kMovieFourPlayerSet) && pad)
        pad->fourPlayerOverride = savedFourPlayer;
    // The options a played movie set; a recording that began as a playback
    // keeps them until its end state is written.
    auto restoreOptions = [this, fromPlayback] {
        if (!fromPlayback) return;
        renderMethod = savedOptions[0];
        irqType = savedOptions[1];
        frameIrq = savedOptions[2];
        moviePlay = 0;
        SetPalMode(savedOptions[3]);
    };
    if (!movieFile && !moviePlay && !movieRecord) return 0;
    GetMovieLink().ShowMessage("Movie stop.");

    if (movieRecord) {
        movieRecord = 0;
        try {
            const long endState = movieFile ? std::ftell(movieFile) : -1;
            if (endState < 0) Fail(kMsgWriteFailed);
            PutLe32(movieHeader + kMovieHeadFrames, uint32_t(movieFrame));
            PutLe32(movieHeader + kMovieHeadEndState, uint32_t(endState));
            WriteStateBlocks(movieFile);
            PutLe32(movieHeader + kMovieHeadCheck, Crc32Msb(kMovieHeadCheck, movieHeader));
            if (std::fseek(movieFile, 0, SEEK_SET) != 0 ||
                !Write(movieFile, movieHeader, kMovieHeaderBytes))
                Fail(kMsgWriteFailed);
        } catch (...) {
            CloseMovieFile();
            restoreOptions();
            throw FormatMessageNamingFile(kMsgWriteFailed, moviePath.c_str());
        }
        std::string kept;
        const CommitResult end =
            CommitTempFile(movieFile, movieTemp, moviePath, &kept, ChatLog::kExtension);
        movieFile = nullptr;
        if (end == CommitResult::kWriteFailed) CloseMovieFile();
        movieTemp.clear();
        restoreOptions();
        // The chat log goes with the recording; the old movie keeps its own.
        if (end == CommitResult::kKept) chatLog.MoveTo(kept);
        chatLog.TruncateFrom(movieFrame);
        if (end != CommitResult::kWriteFailed && !chatLog.Save())
            GetMovieLink().ShowMessage("Could not save movie chat.");
        if (end == CommitResult::kKept) throw KeptRecordingText(kept.c_str());
        if (end == CommitResult::kWriteFailed)
            throw FormatMessageNamingFile(kMsgWriteFailed, moviePath.c_str());
    } else {
        CloseMovieFile();
        restoreOptions();
        moviePlay = 0;
    }
    if (!movieReadOnly) GetMovieLink().ChatLinesReady();
    movieReadOnly = 0;
    return 1;
}

// ------------------------------------------------------------------ frames

void NES::MovieFrame() {
    if (!movieFile || (!moviePlay && !movieRecord)) {
        lastCommand = 0;
        return;
    }
    if (movieRecord) {
        RecordFrame();
    } else {
        PlayFrame();
    }
    lastCommand = 0;
}

void NES::RecordFrame() {
    uint8_t record[32];
    size_t n = 0;
    const int type = pad->expansionType;
    const bool device = MovieRecordsDevice(type);
    if (movieFrame == 0 && device) {
        record[n++] = kMovieCommand;
        PutLe16(record + n, uint16_t(0x100 + type));
        n += 2;
    }
    if (lastCommand) {
        record[n++] = kMovieCommand;
        PutLe16(record + n, uint16_t(lastCommand));
        n += 2;
    }
    if (device) {
        record[n++] = kMovieExpansionWord;
        PutLe32(record + n, pad->GetExpansionSyncWord());
        n += 4;
    }
    const PadSyncWord pads = pad->GetSyncWord();
    for (int i = 0; i < 4; i++)
        if (moviePadMask & (1u << i)) record[n++] = uint8_t(pads >> (8 * i));
    if (!Write(movieFile, record, n)) {
        try {
            StopMovie();
        } catch (...) {
        }
        throw FormatMessageNamingFile(kMsgWriteFailed, moviePath.c_str());
    }
    movieFrame++;
}

void NES::PlayFrame() {
    if (movieFrame >= movieEndFrame) {
        if (!config.movie.LoopPlay || movieReadOnly) {
            StopMovie();
            return;
        }
        // Round again from the start.
        moviePlay = 0;
        movieFrame = 0;
        movieMessageEnd = 0;
        chatLog.Rewind();
        const bool powerOn = movieVersion >= kMovieVersion && (moviePadMask & kMoviePowerOn);
        bool restarted = true;
        if (powerOn) {
            PowerReset();
            apu->ResetOutputFilters();
        } else {
            try {
                restarted = std::fseek(movieFile, StartStateOffset(), SEEK_SET) == 0 &&
                            ReadStateBlocks(movieFile);
            } catch (const char*) {
                restarted = false;
            }
        }
        if (!restarted) {
            StopMovie();
            return;
        }
        if (std::fseek(movieFile, long(GetLe32(movieHeader + kMovieHeadFrameData)), SEEK_SET) != 0) {
            StopMovie();
            return;
        }
        moviePlay = 1;
    }

    uint8_t pads[4] = {};
    int next = 0;
    auto nextPad = [&] {
        while (next < 4 && !(moviePadMask & (1u << next))) next++;
        return next;
    };
    uint8_t b[4];
    while (nextPad() < 4) {
        const int c = std::fgetc(movieFile);
        if (c == EOF) {
            StopMovie();
            return;
        }
        if (c < kMovieCommand) {
            pads[next++] = uint8_t(c);
        } else if (c == kMovieCommand) {
            if (std::fread(b, 1, 2, movieFile) != 2) {
                StopMovie();
                return;
            }
            const int v = GetLe16(b);
            if (v < 0x100) {
                ExecuteCommandArg(v, 0);
            } else {
                ExecuteCommandArg(kCmdSetExpansion, v & 0xFF);
            }
        } else if (c == kMovieExpansionWord) {
            if (std::fread(b, 1, 4, movieFile) != 4) {
                StopMovie();
                return;
            }
            pad->SetExpansionSyncWord(GetLe32(b));
        } else if (c == kMovieText) {
            const int length = std::fgetc(movieFile);
            char text[256];
            if (length == EOF || std::fread(text, 1, size_t(length), movieFile) != size_t(length)) {
                StopMovie();
                return;
            }
            text[length] = '\0';
            ShowMovieMessage(text);
        } else {
            StopMovie();
            return;
        }
    }
    pad->SetSyncWord(pads[0] | uint32_t(pads[1]) << 8 | uint32_t(pads[2]) << 16 |
                     uint32_t(pads[3]) << 24);
    while (const char* line = chatLog.NextLineAt(movieFrame)) ShowMovieMessage(line);
    movieFrame++;
}

// ------------------------------------------------------- messages and chat

void NES::ShowMovieMessage(const char* text) {
    std::snprintf(movieMessage, sizeof movieMessage, "%s", text ? text : "");
    movieMessageEnd = movieFrame + int(timing->framesPerSecond * 1.5) + 1;
    if (movieReadOnly) return;
    MovieLink& link = GetMovieLink();
    link.PushChatDisplayLine(movieMessage);
    if (config.movie.PlayChat) link.SetChatText(movieMessage);
}

const char* NES::GetMovieMessage() const {
    if (moviePlay && config.movie.PlayChat && movieFrame < movieMessageEnd) return movieMessage;
    return nullptr;
}

void NES::MovieChatHook(const char* text) {
    if (movieRecord && config.movie.RecordChat) chatLog.AddLine(movieFrame, text);
}

void NES::QueryMovieHeader(uint16_t* emulatorVersion, uint16_t* version, uint32_t* frames,
                           int32_t* rerecords) const {
    if (emulatorVersion) *emulatorVersion = GetLe16(movieHeader + kMovieHeadEmulator);
    if (version) *version = GetLe16(movieHeader + kMovieHeadVersion);
    // The header's count is brought up to date when a recording stops.
    if (frames) *frames = movieRecord ? uint32_t(movieFrame) : GetLe32(movieHeader + kMovieHeadFrames);
    if (rerecords)
        *rerecords = (moviePadMask & kMovieRerecord) ? int32_t(GetLe32(movieHeader + kMovieHeadRerecords))
                                                     : -1;
}

// -------------------------------------------------------- automatic movies

void NES::StartAutomaticMovie(int kind) {
    const int setting = kind == 0   ? config.movie.AutoOffline
                        : kind == 1 ? config.movie.AutoNetplay
                        : kind == 2 ? config.movie.AutoKaillera
                                    : 0;
    auto stopAutomatic = [this] {
        if (autoMovie) StopMovie();
    };
    if (!setting || rom->isNsf) {
        stopAutomatic();
        return;
    }
    // What lives outside the movie's input would not play back.
    if (kind == 0 && (IsCheatActive() || tapePlay || tapeRecord || barcodeActive || seqActive)) {
        stopAutomatic();
        return;
    }
    if (moviePlay || movieRecord) return;
    if (autoMovieRetryTick && int32_t(TickCount() - autoMovieRetryTick) < 0) return;

    const std::string named = MakeFullPath(
        GetProgramFolder(), config.path.MoviePathUse ? config.path.MoviePath : "movie");
    const std::string folder = MakeFullPath(named, "./");  // with its trailing separator
    CreateFolder(folder);

    static std::atomic<unsigned> attempts{0};
    const unsigned attempt = ++attempts;
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    char name[160];
    std::snprintf(name, sizeof name, "%.90s-%04u%02u%02u-%02u%02u%02u-%lu-%u.qmv", rom->baseName,
                  unsigned(t ? t->tm_year + 1900 : 0), unsigned(t ? t->tm_mon + 1 : 0),
                  unsigned(t ? t->tm_mday : 0), unsigned(t ? t->tm_hour : 0),
                  unsigned(t ? t->tm_min : 0), unsigned(t ? t->tm_sec : 0), ProcessId(), attempt);
    const std::string path = MakePathInFolder(folder, name);
    int started = 0;
    try {
        started = StartMovieRecord(path.c_str(), 1);
    } catch (...) {
        started = 0;
    }
    if (!started) {
        autoMovie = 0;
        autoMovieRetryTick = TickCount() + 30000;
        if (!autoMovieRetryTick) autoMovieRetryTick = 1;
        GetMovieLink().ShowMessage("Could not start automatic movie.");
    }
}

// --------------------------------------------------- the state hand-over

bool NES::MovieTakesState(uint32_t frame, uint32_t position) {
    if (!movieFile || movieReadOnly) return false;
    if (!(moviePadMask & kMovieRerecord) || position == 0 || frame == 0) return false;
    if (moviePlay && frame > uint32_t(movieEndFrame)) return false;
    if (movieRecord && frame > uint32_t(movieFrame)) return false;
    // The position must be where that frame begins in this movie.
    const long here = std::ftell(movieFile);
    if (here < 0 || std::fflush(movieFile) != 0) return false;
    const uint32_t dataOffset = GetLe32(movieHeader + kMovieHeadFrameData);
    bool match = std::fseek(movieFile, long(dataOffset), SEEK_SET) == 0 &&
                 SkipFrames(movieFile, moviePadMask, frame) == Walk::kDone &&
                 std::ftell(movieFile) == long(position);
    if (std::fseek(movieFile, here, SEEK_SET) != 0) match = false;
    return match;
}

void NES::HandMovieOver(uint32_t frame, uint32_t position) {
    if (movieTemp.empty()) {
        // A playing movie records on in a copy of what precedes the frame.
        std::string temp;
        FILE* copy = CreateMovieTemp(moviePath.c_str(), &temp);
        // The copy moves the playing movie's position: a failed one puts it
        // back, so that the movie plays on from where it was.
        const long here = std::ftell(movieFile);
        if (here < 0 || !CopyFileHead(movieFile, copy, long(position))) {
            std::fclose(copy);
            std::remove(temp.c_str());
            if (here >= 0) std::fseek(movieFile, here, SEEK_SET);
            Fail(kMsgWriteFailed);
        }
        std::fclose(movieFile);
        movieFile = copy;
        movieTemp = temp;
    }
    if (std::fseek(movieFile, long(position), SEEK_SET) != 0) Fail(kMsgReadFailed);
    moviePlay = 0;
    movieRecord = 1;
    movieFrame = int(frame);
    chatLog.TruncateFrom(int32_t(frame));
    PutLe32(movieHeader + kMovieHeadRerecords, GetLe32(movieHeader + kMovieHeadRerecords) + 1);
}

// ------------------------------------------------------------------ probe

int ProbeMovieFile(const char* path, const ROM& rom) {
    uint8_t h[kMovieHeaderBytes];
    // A movie there that cannot be opened now is not "no movie": an append
    // must not start a new one in its place.
    bool missing = false;
    FILE* f = OpenFileToRead(path, &missing);
    if (!f) return missing ? -1 : kMsgCannotOpenFile;
    const bool whole = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    if (!whole || std::memcmp(h, kMovieMagic, 12) != 0) return -1;
    if (GetLe16(h + kMovieHeadVersion) < kOldestMovieVersion) return kMsgMovieTooOld;
    if (!MatchesGameIdentity(rom, h + kMovieHeadCrc)) return kMsgMovieOtherGame;
    if (GetLe16(h + kMovieHeadEmulator) != kMovieEmulatorVersion) return kMsgMovieOtherVersion;
    return 0;
}
