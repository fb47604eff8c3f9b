#include "core/movie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/byte_order.h"
#include "base/crc32.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "core/backup.h"
#include "core/movie_link.h"
#include "core/rom.h"
#include "core/state_file.h"
#include "tests/base/replace_refused.h"
#include "tests/core/game_fixture.h"
#include "tests/core/test_images.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/fsuid.h>
#endif


namespace {

// What the machine shows and tells through its movie link.
class RecordingLink final : public MovieLink {
public:
    void ShowMessage(const char* text) override { events.push_back(std::string("message ") + text); }
    void SetChatText(const char* text) override { events.push_back(std::string("chat ") + text); }
    void PushChatDisplayLine(const char* text) override {
        events.push_back(std::string("display ") + text);
    }
    void ClearChatDisplay() override { events.push_back("clear display"); }
    void ChatLinesReady() override { events.push_back("lines ready"); }
    int Count(const std::string& e) const {
        int n = 0;
        for (const std::string& x : events) n += x == e;
        return n;
    }
    std::vector<std::string> events;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text, 64 << 20)) return {};
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(WriteFileAtomic(path, bytes.data(), bytes.size()), WriteResult::kOk);
}

// Sets the header's check value after an edit.
void Reseal(std::vector<uint8_t>& movie) {
    PutLe32(&movie[kMovieHeadCheck], Crc32Msb(kMovieHeadCheck, movie.data()));
}

// Two pads, so that frames have more than one byte.
PadSyncWord TwoPads(int f) { return PadsAt(f) | PadsAt(f + 3) << 8; }

class MovieTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ConfigMovie& m = config.movie;
        std::memset(m.UsePlayer, 0, sizeof m.UsePlayer);
        m.UsePlayer[0] = m.UsePlayer[1] = 0xFF;
        m.Rerecord = 1;
        m.LoopPlay = 0;
        m.ResetRec = 0;
        m.PadDisplay = 0;
        m.TimeDisplay = 0;
        m.RecordChat = 1;
        m.PlayChat = 1;
        SetMovieLink(&link);
    }
    void TearDown() override {
        if (nes) nes->StopMovie();
        SetMovieLink(nullptr);
        GameTest::TearDown();
    }

    std::string Path(const char* name) {
        const std::string p = TestTempDir() + name;
        std::remove(p.c_str());
        std::remove((p + ".chat").c_str());
        return p;
    }
    // Records `count` frames of TwoPads from `from` on; a soft reset before
    // the frame softResetAt.
    std::vector<FrameRecord> Record(int from, int count, int softResetAt = -1) {
        std::vector<FrameRecord> out;
        for (int f = from; f < from + count; f++) {
            if (f == softResetAt) nes->ExecuteCommand(kCmdSoftReset);
            out.push_back(FrameWith(TwoPads(f)));
        }
        return out;
    }
    enum Kind { kRecord, kAppend, kHandOver };
    // The movie a test records over: 20 frames with the chat line "old" at
    // frame 5; the state at frame 10 goes to *state.
    void RecordOldMovie(const std::string& path, std::vector<uint8_t>* state) {
        Build(1);
        ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
        Record(0, 5);
        nes->MovieChatHook("old");
        Record(5, 5);
        nes->WriteStateImage(*state);
        Record(10, 10);
        ASSERT_EQ(nes->StopMovie(), 1);
    }
    // On a new machine: records over that movie, appends to it, or plays 15
    // frames of it and loads the state, which hands it over to recording.
    void RecordOnto(Kind kind, const std::string& path, const std::vector<uint8_t>& state) {
        Build(1);
        switch (kind) {
        case kRecord:
            ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
            break;
        case kAppend:
            ASSERT_EQ(nes->AppendMovieRecord(path.c_str()), 1);
            break;
        case kHandOver:
            ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
            Play(15);
            ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
            ASSERT_EQ(nes->movieRecord, 1);
            break;
        }
    }
    // Plays `count` frames; the pads given are the movie's to replace.
    std::vector<FrameRecord> Play(int count) {
        std::vector<FrameRecord> out;
        for (int i = 0; i < count; i++) out.push_back(FrameWith(0x12345678));
        return out;
    }

    RecordingLink link;
};

// Recorded with scripted pads and a soft reset on the way, played back on a
// machine that was somewhere else: every frame's pads, picture and sound are
// the recording's. From a state, and from a power-on reset.
TEST_F(MovieTest, RecordingsPlayBackFrameForFrame) {
    for (bool powerOn : {false, true}) {
        SCOPED_TRACE(powerOn ? "power-on" : "state");
        config.movie.ResetRec = powerOn;
        const std::string path = Path("qx_movie_play.qmv");
        Build(4);
        Run(0, 25);
        ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
        EXPECT_EQ(link.Count("lines ready"), 1);
        const std::vector<FrameRecord> recorded = Record(25, 60, 37);
        ASSERT_EQ(nes->StopMovie(), 1);
        EXPECT_EQ(nes->StopMovie(), 0);

        const std::vector<uint8_t> movie = ReadFile(path);
        ASSERT_GE(movie.size(), size_t(kMovieHeaderBytes));
        EXPECT_EQ(std::memcmp(movie.data(), "Quenatrix MV", 12), 0);
        EXPECT_EQ(GetLe16(&movie[kMovieHeadVersion]), 0x0400);
        EXPECT_EQ(GetLe16(&movie[kMovieHeadEmulator]), 0x0097);
        EXPECT_EQ(GetLe32(&movie[kMovieHeadFlags]), 0x83u | (powerOn ? 0x40u : 0u));
        EXPECT_EQ(GetLe32(&movie[kMovieHeadCrc]), nes->rom->gameCrc);
        EXPECT_EQ(GetLe32(&movie[kMovieHeadFrames]), 60u);
        EXPECT_EQ(GetLe32(&movie[kMovieHeadStartState]), 64u);
        EXPECT_EQ(GetLe32(&movie[kMovieHeadFrameData]) == 64u, powerOn);
        EXPECT_EQ(GetLe32(&movie[kMovieHeadCheck]), Crc32Msb(60, movie.data()));
        // The end state follows the last frame; "Quenatrix ST" starts it.
        const uint32_t end = GetLe32(&movie[kMovieHeadEndState]);
        ASSERT_LT(end + 12, movie.size());
        EXPECT_EQ(std::memcmp(&movie[end], "Quenatrix ST", 12), 0);

        Build(4);
        Run(0, 7);
        ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
        EXPECT_EQ(link.Count("clear display"), 1);
        EXPECT_TRUE(Play(60) == recorded);
        EXPECT_EQ(nes->moviePlay, 1);
        FrameWith(0);  // the frame after the last stops it
        EXPECT_EQ(nes->moviePlay, 0);
        link.events.clear();
    }
}

TEST_F(MovieTest, AppendContinuesFromTheEndState) {
    const std::string path = Path("qx_movie_append.qmv");
    Build(1);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    std::vector<FrameRecord> recorded = Record(0, 29);
    nes->MovieChatHook("before the append");
    const std::vector<FrameRecord> last = Record(29, 1);
    recorded.insert(recorded.end(), last.begin(), last.end());
    ASSERT_EQ(nes->StopMovie(), 1);
    Run(30, 9);  // the game moves on without the movie

    ASSERT_EQ(nes->AppendMovieRecord(path.c_str()), 1);
    EXPECT_EQ(nes->movieFrame, 30);
    EXPECT_EQ(nes->AppendMovieRecord(path.c_str()), 0);  // already recording
    const std::vector<FrameRecord> more = Record(30, 20);
    recorded.insert(recorded.end(), more.begin(), more.end());
    ASSERT_EQ(nes->StopMovie(), 1);

    const std::vector<uint8_t> movie = ReadFile(path);
    EXPECT_EQ(GetLe32(&movie[kMovieHeadFrames]), 50u);
    EXPECT_EQ(GetLe32(&movie[kMovieHeadRerecords]), 0u);
    Build(1);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    EXPECT_TRUE(Play(50) == recorded);
    EXPECT_EQ(nes->chatLog.lines.size(), 1u);

    // Appending to a file that is not there starts a new movie.
    const std::string fresh = Path("qx_movie_append_new.qmv");
    ASSERT_EQ(nes->AppendMovieRecord(fresh.c_str()), 1);
    Record(0, 3);
    ASSERT_EQ(nes->StopMovie(), 1);
    EXPECT_EQ(GetLe32(&ReadFile(fresh)[kMovieHeadFrames]), 3u);
}

// A state taken during the recording and loaded while the movie plays turns
// it into a recording from the state's frame: what followed is gone, the
// re-record count grows, and the chat after the frame goes too.
TEST_F(MovieTest, StateLoadedIntoAPlayingMovieReRecordsFromThere) {
    const std::string path = Path("qx_movie_rerecord.qmv");
    Build(4);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    std::vector<FrameRecord> first = Record(0, 19);
    nes->MovieChatHook("kept");
    first.push_back(Record(19, 1)[0]);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    EXPECT_EQ(GetLe32(&state[24]), 20u);
    Record(20, 5);
    nes->MovieChatHook("dropped");
    Record(25, 15);
    ASSERT_EQ(nes->StopMovie(), 1);

    Build(4);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    Play(30);
    ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
    EXPECT_EQ(nes->moviePlay, 0);
    EXPECT_EQ(nes->movieRecord, 1);
    EXPECT_EQ(nes->movieFrame, 20);
    std::vector<FrameRecord> second;
    for (int f = 0; f < 10; f++) second.push_back(FrameWith(TwoPads(f + 100)));
    uint32_t frames = 0;
    int32_t rerecords = 0;
    nes->QueryMovieHeader(nullptr, nullptr, &frames, &rerecords);
    EXPECT_EQ(frames, 30u);
    EXPECT_EQ(rerecords, 1);
    ASSERT_EQ(nes->StopMovie(), 1);

    const std::vector<uint8_t> movie = ReadFile(path);
    EXPECT_EQ(GetLe32(&movie[kMovieHeadFrames]), 30u);
    EXPECT_EQ(GetLe32(&movie[kMovieHeadRerecords]), 1u);
    Build(4);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    EXPECT_TRUE(Play(20) == first);
    EXPECT_TRUE(Play(10) == second);
    ASSERT_EQ(nes->chatLog.lines.size(), 1u);
    EXPECT_EQ(nes->chatLog.lines[0].text, "kept");
}

// States a playing movie refuses: the game and the movie go on as before.
TEST_F(MovieTest, StatesTheMovieRefusesChangeNothing) {
    struct Case {
        const char* what;
        int rerecord;
        int readOnly;
        std::function<void(std::vector<uint8_t>&)> edit;
        int takenAt = 20;  // the recorded frame the state is taken at
    };
    const std::vector<Case> cases = {
        {"re-recording off", 0, 0, [](auto&) {}},
        {"a header without movie fields", 1, 0,
         [](auto& s) {
             s.erase(s.begin() + 16, s.begin() + kStateHeaderBytes);
             PutLe16(&s[14], 0x0100);
         }},
        {"taken before the first frame", 1, 0, [](auto&) {}, 0},
        {"read-only playback", 1, 1, [](auto&) {}},
        {"a frame past the movie's end", 1, 0, [](auto& s) { PutLe32(&s[24], 41); }},
        {"a position that is no frame's", 1, 0, [](auto& s) { PutLe32(&s[28], GetLe32(&s[28]) + 1); }},
        {"frame 0", 1, 0, [](auto& s) { PutLe32(&s[24], 0); }},
        {"no position", 1, 0, [](auto& s) { PutLe32(&s[28], 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.movie.Rerecord = c.rerecord;
        const std::string path = Path("qx_movie_refuse.qmv");
        Build(0);
        ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
        Record(0, c.takenAt);
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        Record(c.takenAt, 40 - c.takenAt);
        ASSERT_EQ(nes->StopMovie(), 1);
        c.edit(state);

        Build(0);
        ASSERT_EQ(nes->StartMoviePlay(path.c_str(), c.readOnly), 1);
        Play(30);
        const Snapshot before(*nes);
        EXPECT_EQ(nes->ReadStateImage(state.data(), state.size()), 0);
        EXPECT_TRUE(Snapshot(*nes) == before);
        EXPECT_EQ(nes->moviePlay, 1);
        EXPECT_EQ(nes->movieFrame, 30);
        Play(10);
        EXPECT_EQ(nes->moviePlay, 1);
        nes->StopMovie();
    }
}

// A recording, an append and a playing movie handed over to recording all
// write beside the movie, which they replace only when they stop: until
// then, and for good when that fails, the old movie is whole.
TEST_F(MovieTest, RecordingsReplaceTheMovieOnlyWhenComplete) {
    struct Case {
        Kind kind;
        bool fails;
    };
    const Case cases[] = {{kRecord, false}, {kRecord, true},   {kAppend, false},
                          {kAppend, true},  {kHandOver, false}, {kHandOver, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.fails ? " failing" : ""));
        const std::string path = Path("qx_movie_replace.qmv");
        std::vector<uint8_t> state;
        ASSERT_NO_FATAL_FAILURE(RecordOldMovie(path, &state));
        const std::vector<uint8_t> old = ReadFile(path), oldChat = ReadFile(path + ".chat");
        ASSERT_FALSE(old.empty());
        ASSERT_FALSE(oldChat.empty());

        ASSERT_NO_FATAL_FAILURE(RecordOnto(c.kind, path, state));
        Record(100, 5);
        EXPECT_EQ(ReadFile(path), old) << "the old movie is whole while recording";
        FailNthFileWrite(c.fails ? 1 : 0);
        const char* thrown = nullptr;
        try {
            nes->StopMovie();
        } catch (const char* text) {
            thrown = text;
        }
        FailNthFileWrite(0);
        EXPECT_EQ(nes->movieRecord, 0);
        EXPECT_EQ(nes->movieFile, nullptr);
        EXPECT_TRUE(ReadFile(path + ".tmp").empty()) << "no temporary file is left";
        const std::vector<uint8_t> now = ReadFile(path);
        if (c.fails) {
            ASSERT_NE(thrown, nullptr);
            const std::string said = thrown;  // the next text overwrites its buffer
            EXPECT_EQ(said, std::string(FormatMessageNamingFile(kMsgWriteFailed, path.c_str())));
            EXPECT_EQ(now, old);
            EXPECT_EQ(ReadFile(path + ".chat"), oldChat) << "the old movie keeps its chat log";
        } else {
            EXPECT_EQ(thrown, nullptr);
            const uint32_t frames = c.kind == kRecord ? 5 : c.kind == kAppend ? 25 : 15;
            ASSERT_GE(now.size(), size_t(kMovieHeaderBytes));
            EXPECT_EQ(GetLe32(&now[kMovieHeadFrames]), frames);
            Build(1);
            ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 1), 1);
        }
    }
}

// A recording finished whole whose old movie cannot be replaced (another
// program holds it) is kept beside it, with its chat log, and the text names
// where; the old movie and its chat log stay as they were. Recorded anew,
// appended and handed over from playback alike.
TEST_F(MovieTest, ARecordingThatCannotReplaceTheMovieIsKeptBesideIt) {
    struct Case {
        Kind kind;
        uint32_t frames;                 // in the kept movie
        std::vector<std::string> chat;   // its chat lines
        bool strayChat;                  // "(1)" is taken by a chat file alone
    };
    const Case cases[] = {{kRecord, 5, {"new"}, false},
                          {kAppend, 25, {"old", "new"}, true},
                          {kHandOver, 15, {"old", "new"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = Path("qx_movie_held.qmv");
        const std::string first = Path("qx_movie_held (1).qmv");
        const std::string second = Path("qx_movie_held (2).qmv");
        if (c.strayChat) WriteFile(first + ".chat", {'x'});
        std::vector<uint8_t> state;
        ASSERT_NO_FATAL_FAILURE(RecordOldMovie(path, &state));
        const std::vector<uint8_t> old = ReadFile(path), oldChat = ReadFile(path + ".chat");
        ASSERT_FALSE(oldChat.empty());

        ASSERT_NO_FATAL_FAILURE(RecordOnto(c.kind, path, state));
        const std::vector<FrameRecord> recorded = Record(100, 2);
        nes->MovieChatHook("new");
        Record(102, 3);
        std::string thrown = "nothing";
        {
            ReplaceRefused held(path);
            if (!held.ok()) GTEST_SKIP() << ReplaceRefused::kCannot;
            try {
                nes->StopMovie();
            } catch (const char* text) {
                thrown = text;
            }
        }
        const std::string kept = c.strayChat ? second : first;
        EXPECT_EQ(thrown, KeptRecordingText(kept.c_str()));
        EXPECT_EQ(nes->movieRecord, 0);
        EXPECT_EQ(nes->movieFile, nullptr);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(ReadFile(path + ".chat"), oldChat);
        EXPECT_TRUE(ReadFile(path + ".tmp").empty()) << "no temporary file is left";
        if (c.strayChat) EXPECT_EQ(ReadFile(first + ".chat"), std::vector<uint8_t>{'x'});

        // The kept movie plays to its end, with its own chat.
        Build(1);
        ASSERT_EQ(nes->StartMoviePlay(kept.c_str(), 1), 1);
        uint32_t frames = 0;
        nes->QueryMovieHeader(nullptr, nullptr, &frames, nullptr);
        EXPECT_EQ(frames, c.frames);
        std::vector<std::string> chat;
        for (const ChatLog::Line& line : nes->chatLog.lines) chat.push_back(line.text);
        EXPECT_EQ(chat, c.chat);
        const std::vector<FrameRecord> played = Play(int(c.frames));
        EXPECT_TRUE(std::vector<FrameRecord>(played.end() - 5, played.end() - 3) == recorded);
        EXPECT_EQ(nes->moviePlay, 1);
        FrameWith(0);
        EXPECT_EQ(nes->moviePlay, 0);
        for (const std::string& p : {first, second}) {
            std::remove(p.c_str());
            std::remove((p + ".chat").c_str());
        }
    }
}

// A state loaded into a playing movie whose copy cannot be written changes
// nothing: the movie plays on, frame for frame, from where it was.
TEST_F(MovieTest, FailedHandOverPlaysOnFromWhereItWas) {
    const std::string path = Path("qx_movie_handover_fail.qmv");
    Build(1);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    std::vector<FrameRecord> recorded = Record(0, 10);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    const std::vector<FrameRecord> rest = Record(10, 10);
    recorded.insert(recorded.end(), rest.begin(), rest.end());
    ASSERT_EQ(nes->StopMovie(), 1);

    Build(1);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    const std::vector<FrameRecord> first = Play(15);
    const long position = std::ftell(nes->movieFile);
    FailNthFileWrite(1);
    const char* thrown = nullptr;
    try {
        nes->ReadStateImage(state.data(), state.size());
    } catch (const char* text) {
        thrown = text;
    }
    FailNthFileWrite(0);
    EXPECT_STREQ(thrown, BuiltInMessageText(kMsgWriteFailed));
    EXPECT_EQ(nes->moviePlay, 1);
    EXPECT_EQ(nes->movieRecord, 0);
    EXPECT_EQ(std::ftell(nes->movieFile), position);
    EXPECT_TRUE(ReadFile(path + ".tmp").empty());
    std::vector<FrameRecord> played = first;
    const std::vector<FrameRecord> last = Play(5);
    played.insert(played.end(), last.begin(), last.end());
    EXPECT_TRUE(played == recorded);
}

// A Record or an Append that cannot write its movie leaves the game where it
// was: neither the power-on reset of a new movie nor the end state of the
// one appended to reaches the machine. A full disk may show only once the
// buffered bytes go out (here: writes past 16 bytes fail, natively), or at
// once (the file layer's failing write).
TEST_F(MovieTest, FailedRecordOrAppendLeavesTheGameWhereItWas) {
    enum Fault { kFailingWrite, kFileSizeLimit };
    struct Case {
        const char* name;
        bool append;
        bool movieThere;  // a movie recorded from a power-on is appended to
        Fault fault;
    };
    std::vector<Case> cases = {
        {"append, failing write", true, true, kFailingWrite},
    };
#ifndef _WIN32
    cases.push_back({"append, full disk", true, true, kFileSizeLimit});
    cases.push_back({"append to no movie, full disk", true, false, kFileSizeLimit});
    cases.push_back({"record, full disk", false, false, kFileSizeLimit});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.movie.ResetRec = 1;
        Build(1);
        const std::string path = Path("qx_movie_append_full.qmv");
        std::vector<uint8_t> old;
        if (c.movieThere) {
            ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
            Record(0, 20);
            ASSERT_EQ(nes->StopMovie(), 1);
            old = ReadFile(path);
            ASSERT_FALSE(old.empty());
        }
        // The game played on past the movie's end.
        Run(20, 40);
        const Snapshot before(*nes);
        const uint32_t ramBefore = Crc32(sizeof MemoryMap::ram, MemoryMap::ram);

#ifndef _WIN32
        std::optional<FileSizeLimit> limit;
        if (c.fault == kFileSizeLimit) {
            limit.emplace(16);
            ASSERT_TRUE(limit->ok());
        }
#endif
        if (c.fault == kFailingWrite) FailNthFileWrite(1);
        // A copy: the text lives in a buffer that the next one overwrites.
        std::string thrown;
        int started = -1;
        try {
            started = c.append ? nes->AppendMovieRecord(path.c_str())
                               : nes->StartMovieRecord(path.c_str(), 0);
        } catch (const char* text) {
            thrown = text;
        }
        FailNthFileWrite(0);
#ifndef _WIN32
        limit.reset();
#endif
        EXPECT_EQ(started, -1) << "the start was not refused";
        EXPECT_EQ(thrown, std::string(FormatMessageNamingFile(kMsgWriteFailed, path.c_str())));
        EXPECT_EQ(nes->movieRecord, 0);
        EXPECT_EQ(nes->movieFile, nullptr);
        EXPECT_EQ(Crc32(sizeof MemoryMap::ram, MemoryMap::ram), ramBefore);
        EXPECT_TRUE(Snapshot(*nes) == before) << "the machine moved";
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_TRUE(ReadFile(path + ".tmp").empty()) << "no temporary file is left";
        std::remove(path.c_str());
    }
}

// While it lives, this process cannot open the file, which stays there: on
// Windows another handle holds it without sharing (as a virus scanner or a
// sync client briefly does); natively it reads as nobody's to read, checked
// as another user where this thread is root's (root reads any file).
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : path_(path) {
#ifdef _WIN32
        handle_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
#else
        chmod(path.c_str(), 0);
        if (geteuid() == 0) setfsuid(65534);
#endif
    }
    ~HeldFile() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (geteuid() == 0) setfsuid(0);
        chmod(path_.c_str(), 0644);
#endif
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool ok() const {
        bool missing = true;
        std::FILE* f = OpenFileToRead(path_, &missing);
        if (f) std::fclose(f);
        return !f && !missing;
    }

private:
    std::string path_;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

// Movie > Append onto a movie that is there but cannot be opened now: the
// probe says so rather than "no movie" (which would record a new one), and
// the append itself is refused naming the file. Nothing is created, the game
// stays where it was, and the movie is whole and can be appended to once it
// is let go.
TEST_F(MovieTest, AppendToAMovieThatCannotBeOpenedChangesNothing) {
    config.movie.ResetRec = 1;
    Build(1);
    // A folder that the other user may write to, as the player's own is.
    const std::string folder = TestTempDir() + "qx_movie_held/";
    CreateFolder(folder);
#ifndef _WIN32
    chmod(folder.c_str(), 0777);
#endif
    const std::string path = folder + "held.qmv";
    std::remove(path.c_str());
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    Record(0, 20);
    ASSERT_EQ(nes->StopMovie(), 1);
    const std::vector<uint8_t> old = ReadFile(path);
    ASSERT_FALSE(old.empty());
    Run(20, 40);
    const Snapshot before(*nes);
    const uint32_t ramBefore = Crc32(sizeof MemoryMap::ram, MemoryMap::ram);

    std::string thrown;
    int started = -1, probe = 0;
    {
        HeldFile held(path);
        ASSERT_TRUE(held.ok()) << "the movie could not be held";
        probe = ProbeMovieFile(path.c_str(), *nes->rom);
        try {
            started = nes->AppendMovieRecord(path.c_str());
        } catch (const char* text) {
            thrown = text;
        }
    }
    EXPECT_EQ(probe, kMsgCannotOpenFile);
    EXPECT_EQ(started, -1) << "the append was not refused";
    EXPECT_EQ(thrown, std::string(FormatMessageWithText(kMsgCannotOpenFile, path.c_str())));
    EXPECT_EQ(nes->movieRecord, 0);
    EXPECT_EQ(nes->movieFile, nullptr);
    EXPECT_EQ(Crc32(sizeof MemoryMap::ram, MemoryMap::ram), ramBefore);
    EXPECT_TRUE(Snapshot(*nes) == before) << "the machine moved";
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(ReadFile(path + ".tmp").empty()) << "nothing was created";

    // Let go, the movie takes the append.
    EXPECT_EQ(ProbeMovieFile(path.c_str(), *nes->rom), 0);
    ASSERT_EQ(nes->AppendMovieRecord(path.c_str()), 1);
    EXPECT_EQ(nes->movieFrame, 20);
    Record(20, 5);
    ASSERT_EQ(nes->StopMovie(), 1);
    EXPECT_EQ(GetLe32(&ReadFile(path)[kMovieHeadFrames]), 25u);
    std::remove(path.c_str());
    std::remove((path + ".chat").c_str());
}

// A movie and a tape still recording when the game closes are finished
// before the machine goes; each failure is told, naming its file, and what
// it was to replace stays whole.
TEST_F(MovieTest, RecordingsStoppedBeforeTheMachineGoes) {
    struct Case {
        int failingWrite;  // the movie is put in place first, then the tape
        bool movieKept, tapeKept;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingWrite);
        const std::string movie = Path("qx_movie_closing.qmv");
        const std::string tape = Path("qx_tape_closing.qtp");
        const std::vector<uint8_t> old = {'o', 'l', 'd'};
        WriteFile(movie, old);
        WriteFile(tape, old);
        Build(1);
        ASSERT_EQ(nes->StartMovieRecord(movie.c_str(), 0), 1);
        ASSERT_EQ(nes->StartTapeRecord(tape.c_str()), 1);
        Record(0, 3);
        FailNthFileWrite(c.failingWrite);
        const std::string failures = nes->StopRecordings();
        FailNthFileWrite(0);
        std::string expected;
        if (c.movieKept) expected = FormatMessageNamingFile(kMsgWriteFailed, movie.c_str());
        // A tape cut short keeps what it recorded in its temporary file.
        if (c.tapeKept) expected = CutShortRecordingText((tape + ".tmp").c_str());
        EXPECT_EQ(failures, expected);
        EXPECT_EQ(nes->movieRecord, 0);
        EXPECT_EQ(nes->tapeRecord, 0);
        EXPECT_EQ(ReadFile(movie) == old, c.movieKept);
        EXPECT_EQ(ReadFile(tape) == old, c.tapeKept);
        EXPECT_TRUE(ReadFile(movie + ".tmp").empty());
        // Nothing is left for the machine's end to write.
        EXPECT_EQ(nes->StopRecordings(), "");
        nes.reset();
        EXPECT_EQ(ReadFile(movie) == old, c.movieKept);
        std::remove(tape.c_str());
        std::remove((tape + ".tmp").c_str());
    }
}

// A recording that cannot write a frame ends there; the old movie stays.
TEST_F(MovieTest, FrameThatCannotBeWrittenEndsTheRecording) {
    const std::string path = Path("qx_movie_frame_fail.qmv");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(path, old);
    Build(1);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    Record(0, 3);
    // The frame's bytes go nowhere: the recording is only open for reading.
    std::fclose(nes->movieFile);
    nes->movieFile = std::fopen((path + ".tmp").c_str(), "rb");
    ASSERT_NE(nes->movieFile, nullptr);
    try {
        FrameWith(TwoPads(3));
        ADD_FAILURE() << "no report";
    } catch (const char* text) {
        EXPECT_EQ(std::string(text), std::string(BuiltInMessageText(kMsgWriteFailed)) + "\n" + path);
    }
    EXPECT_EQ(nes->movieRecord, 0);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(ReadFile(path + ".tmp").empty());
}

// The hand-over takes a state of the movie's last frame while playing, and
// while recording none of a frame not recorded yet, even when the file still
// holds that frame from before.
TEST_F(MovieTest, HandOverFrameLimits) {
    const std::string path = Path("qx_movie_limits.qmv");
    Build(0);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    std::vector<uint8_t> at10, at30, atEnd;
    Record(0, 10);
    nes->WriteStateImage(at10);
    Record(10, 20);
    nes->WriteStateImage(at30);
    Record(30, 10);
    nes->WriteStateImage(atEnd);
    ASSERT_EQ(nes->StopMovie(), 1);

    Build(0);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    Play(5);
    ASSERT_EQ(nes->ReadStateImage(atEnd.data(), atEnd.size()), 1);
    EXPECT_EQ(nes->movieRecord, 1);
    EXPECT_EQ(nes->movieFrame, 40);
    ASSERT_EQ(nes->StopMovie(), 1);

    Build(0);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    Play(15);
    ASSERT_EQ(nes->ReadStateImage(at10.data(), at10.size()), 1);
    ASSERT_EQ(nes->movieRecord, 1);
    ASSERT_EQ(nes->movieFrame, 10);
    const Snapshot before(*nes);
    EXPECT_EQ(nes->ReadStateImage(at30.data(), at30.size()), 0);
    EXPECT_TRUE(Snapshot(*nes) == before);
    EXPECT_EQ(nes->movieFrame, 10);
}

// A movie that dictates the four-player adapter gives the machine its own
// setting back when it stops, also after a state turned it into a recording.
TEST_F(MovieTest, FourPlayerOverrideComesBackAfterAHandOver) {
    const std::string path = Path("qx_movie_four.qmv");
    Build(0);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 1), 1);  // automatic: the adapter dictated
    Record(0, 10);
    std::vector<uint8_t> state;
    nes->WriteStateImage(state);
    Record(10, 10);
    ASSERT_EQ(nes->StopMovie(), 1);
    std::vector<uint8_t> movie = ReadFile(path);
    const uint32_t flags = GetLe32(&movie[kMovieHeadFlags]);
    ASSERT_TRUE(flags & kMovieFourPlayerSet);
    const int dictated = (flags & kMovieFourPlayerOn) ? 1 : 0;
    PutLe32(&movie[kMovieHeadFlags], GetLe32(&movie[kMovieHeadFlags]) | kMovieRerecord);
    Reseal(movie);
    WriteFile(path, movie);

    for (bool handOver : {false, true}) {
        SCOPED_TRACE(handOver);
        Build(0);
        nes->pad->fourPlayerOverride = -1;
        ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
        EXPECT_EQ(nes->pad->fourPlayerOverride, dictated);
        Play(15);
        if (handOver) {
            ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
            ASSERT_EQ(nes->movieRecord, 1);
            EXPECT_EQ(nes->pad->fourPlayerOverride, dictated);  // the recording goes on as the movie says
            Record(10, 3);
        }
        ASSERT_EQ(nes->StopMovie(), 1);
        EXPECT_EQ(nes->pad->fourPlayerOverride, -1);
    }
}

// The header carries the machine options a movie was made with; playback
// takes them and stopping gives the machine its own back.
TEST_F(MovieTest, HeaderOptionsApplyWhilePlaying) {
    struct Options {
        int renderMethod, irqType, frameIrq, palMode;
    };
    auto get = [this] { return Options{nes->renderMethod, nes->irqType, nes->frameIrq, nes->palMode}; };
    auto set = [this](const Options& o) {
        nes->renderMethod = o.renderMethod;
        nes->irqType = o.irqType;
        nes->frameIrq = o.frameIrq;
        nes->SetPalMode(o.palMode);
    };
    struct Case {
        Options recorded;
        uint8_t bytes[4];  // header bytes 32-35
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0x00, 0x00}},
        {{2, 1, 1, 1}, {2, 1, 0xFF, 0xFF}},
        {{1, 0, 1, 0}, {1, 0, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes[0]) + " " + std::to_string(c.bytes[3]));
        const std::string path = Path("qx_movie_options.qmv");
        Build(0);
        set(c.recorded);
        ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
        Record(0, 3);
        std::vector<uint8_t> state;
        nes->WriteStateImage(state);
        Record(3, 3);
        ASSERT_EQ(nes->StopMovie(), 1);
        const std::vector<uint8_t> movie = ReadFile(path);
        EXPECT_EQ(std::vector<uint8_t>(movie.begin() + 32, movie.begin() + 36),
                  std::vector<uint8_t>(c.bytes, c.bytes + 4));

        // Played to its end, or turned into a recording by a state on the way.
        for (bool handOver : {false, true}) {
            SCOPED_TRACE(handOver);
            const Options own{3, 1 - c.recorded.irqType, 1 - c.recorded.frameIrq, 1 - c.recorded.palMode};
            set(own);
            ASSERT_EQ(nes->StartMoviePlay(path.c_str(), handOver ? 0 : 1), 1);
            Play(4);
            if (handOver) {
                ASSERT_EQ(nes->ReadStateImage(state.data(), state.size()), 1);
                ASSERT_EQ(nes->movieRecord, 1);
                Record(3, 2);
            }
            const Options playing = get();
            EXPECT_EQ(playing.renderMethod, c.recorded.renderMethod);
            EXPECT_EQ(playing.irqType, c.recorded.irqType);
            EXPECT_EQ(playing.frameIrq, c.recorded.frameIrq);
            EXPECT_EQ(playing.palMode, c.recorded.palMode);
            ASSERT_EQ(nes->StopMovie(), 1);
            const Options after = get();
            EXPECT_EQ(after.renderMethod, own.renderMethod);
            EXPECT_EQ(after.irqType, own.irqType);
            EXPECT_EQ(after.frameIrq, own.frameIrq);
            EXPECT_EQ(after.palMode, own.palMode);
        }
    }
}

// Movies of version 0x0300 play, and always hold their start state, whatever
// their flags say.
TEST_F(MovieTest, OlderVersionsReadTheStartState) {
    const std::string path = Path("qx_movie_0300.qmv");
    Build(4);
    Run(0, 20);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    const std::vector<FrameRecord> recorded = Record(20, 15);
    ASSERT_EQ(nes->StopMovie(), 1);
    std::vector<uint8_t> movie = ReadFile(path);
    PutLe16(&movie[kMovieHeadVersion], 0x0300);
    PutLe32(&movie[kMovieHeadFlags], GetLe32(&movie[kMovieHeadFlags]) | kMoviePowerOn);
    Reseal(movie);
    WriteFile(path, movie);

    Build(4);
    Run(0, 3);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    EXPECT_TRUE(Play(15) == recorded);
}

// Movies that cannot be played are refused before anything of the running
// game changes.
TEST_F(MovieTest, DamagedMoviesAreRefusedAndLeaveTheGameAlone) {
    const std::string good = Path("qx_movie_good.qmv");
    Build(1);
    ASSERT_EQ(nes->StartMovieRecord(good.c_str(), 0), 1);
    Record(0, 30);
    ASSERT_EQ(nes->StopMovie(), 1);
    const std::vector<uint8_t> movie = ReadFile(good);
    const uint32_t dataOffset = GetLe32(&movie[kMovieHeadFrameData]);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
        const char* thrown;  // null: refused with 0
        const char* refusal = "";  // the reason said for a refusal
    };
    const char* kShort = BuiltInMessageText(kMsgReadFailed);
    const std::vector<Case> cases = {
        {"edited header", [](auto& m) { m[kMovieHeadFrames] ^= 1; }, nullptr,
         "This movie's header is damaged."},
        {"not a movie", [](auto& m) { m[0] = 'q'; }, nullptr, "This file is not a movie."},
        {"too old", [](auto& m) { PutLe16(&m[kMovieHeadVersion], 0x0200); Reseal(m); }, nullptr,
         BuiltInMessageText(kMsgMovieTooOld)},
        {"no frames", [](auto& m) { PutLe32(&m[kMovieHeadFrames], 0); Reseal(m); }, nullptr,
         "This movie has no frames."},
        {"unknown render method", [](auto& m) { m[kMovieHeadRenderMethod] = 5; Reseal(m); }, nullptr,
         "This movie's header is damaged."},
        {"header cut", [](auto& m) { m.resize(40); }, kShort},
        {"frames cut", [&](auto& m) { m.resize(dataOffset + 20); }, kShort},
        {"frames inside the header",
         [](auto& m) { PutLe32(&m[kMovieHeadFrameData], 20); Reseal(m); }, kShort},
        {"more frames than recorded",
         [&](auto& m) {
             m.resize(GetLe32(&m[kMovieHeadEndState]));
             PutLe32(&m[kMovieHeadFrames], 31);
             Reseal(m);
         },
         kShort},
        {"start state damaged", [](auto& m) { m[64 + 32 + 12] = 97; },
         BuiltInMessageText(kMsgUnsupportedFormat)},
    };
    Build(1);
    Run(0, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = movie;
        c.edit(bad);
        const std::string path = Path("qx_movie_bad.qmv");
        WriteFile(path, bad);
        const Snapshot before(*nes);
        const int renderMethod = nes->renderMethod;
        try {
            EXPECT_EQ(nes->StartMoviePlay(path.c_str(), 0), 0);
            EXPECT_EQ(c.thrown, nullptr);
            EXPECT_EQ(nes->movieRefusal, c.refusal);
        } catch (const char* text) {
            EXPECT_STREQ(text, c.thrown);
        }
        EXPECT_EQ(nes->moviePlay, 0);
        EXPECT_EQ(nes->movieFile, nullptr);
        EXPECT_EQ(nes->renderMethod, renderMethod);
        EXPECT_TRUE(Snapshot(*nes) == before);
    }
}

TEST_F(MovieTest, ProbeNamesWhatIsWrong) {
    const std::string good = Path("qx_movie_probe.qmv");
    Build(0);
    ASSERT_EQ(nes->StartMovieRecord(good.c_str(), 0), 1);
    Record(0, 2);
    ASSERT_EQ(nes->StopMovie(), 1);
    const std::vector<uint8_t> movie = ReadFile(good);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
        int result;
    };
    const std::vector<Case> cases = {
        {"good", [](auto&) {}, 0},
        {"short", [](auto& m) { m.resize(63); }, -1},
        {"not a movie", [](auto& m) { m[11] = 'v'; }, -1},
        {"too old", [](auto& m) { PutLe16(&m[kMovieHeadVersion], 0x02FF); }, kMsgMovieTooOld},
        {"other game", [](auto& m) { m[kMovieHeadCrc] ^= 1; }, kMsgMovieOtherGame},
        {"other program version", [](auto& m) { PutLe16(&m[kMovieHeadEmulator], 0x0096); },
         kMsgMovieOtherVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> m = movie;
        c.edit(m);
        const std::string path = Path("qx_movie_probe_case.qmv");
        WriteFile(path, m);
        EXPECT_EQ(ProbeMovieFile(path.c_str(), *nes->rom), c.result);
    }
    EXPECT_EQ(ProbeMovieFile(Path("qx_movie_none.qmv").c_str(), *nes->rom), -1);
}

// "LoopPlay" starts the movie again at its end, from its start state or
// its power-on reset.
TEST_F(MovieTest, LoopPlayStartsAgain) {
    for (bool powerOn : {false, true}) {
        SCOPED_TRACE(powerOn);
        config.movie.ResetRec = powerOn;
        const std::string path = Path("qx_movie_loop.qmv");
        Build(3);
        Run(0, 12);
        ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
        const std::vector<FrameRecord> recorded = Record(0, 15);
        ASSERT_EQ(nes->StopMovie(), 1);
        config.movie.LoopPlay = 1;
        ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
        EXPECT_TRUE(Play(15) == recorded);
        EXPECT_TRUE(Play(15) == recorded);
        EXPECT_EQ(nes->moviePlay, 1);
        nes->StopMovie();
        // A read-only playback ends at the last frame all the same.
        ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 1), 1);
        EXPECT_TRUE(Play(15) == recorded);
        FrameWith(0);
        EXPECT_EQ(nes->moviePlay, 0);
        config.movie.LoopPlay = 0;
    }
}

// With a light gun in the port, frame 0 names the device and every frame
// carries its word.
TEST_F(MovieTest, ExpansionControllerRecords) {
    config.movie.UsePlayer[1] = 0;
    const std::string path = Path("qx_movie_zapper.qmv");
    Build(0);
    nes->pad->SelectExpansionDevice(kExpZapper);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    nes->pad->SetExpansionSyncWord(0x0001'3040);
    FrameWith(kPadBitA);
    nes->ExecuteCommandArg(kCmdSoftReset, 0);
    FrameWith(0);
    ASSERT_EQ(nes->StopMovie(), 1);
    const std::vector<uint8_t> movie = ReadFile(path);
    const size_t at = GetLe32(&movie[kMovieHeadFrameData]);
    const std::vector<uint8_t> frames(movie.begin() + long(at), movie.begin() + long(at) + 19);
    const std::vector<uint8_t> want = {
        0xF0, 0x03, 0x01,                    // frame 0: the Zapper
        0xF3, 0x40, 0x30, 0x01, 0x00, 0x01,  // its word, the pad
        0xF0, 0x02, 0x00,                    // frame 1: the soft reset
        0xF3, 0x40, 0x30, 0x01, 0x00, 0x00,
    };
    EXPECT_EQ(std::vector<uint8_t>(frames.begin(), frames.begin() + 18), want);
}

// A movie that chooses the TurboFile on its way reads the shared store then,
// as choosing it from the menu does: the game finds what was saved in it,
// and the machine has a store it may write back.
TEST_F(MovieTest, TurboFileChosenInAMovieReadsTheStore) {
    const std::string programFolder = GetProgramFolder();
    ASSERT_TRUE(SetProgramFolder(TestTempDir().c_str()));
    config.path.SavePathUse = 1;
    std::strcpy(config.path.SavePath, "qx_movie_turbofile_saves");
    const std::string path = Path("qx_movie_turbofile.qmv");
    Build(0);
    const std::string qtf = BackupPath(*nes->rom, "TurboFile", "qtf");
    ASSERT_TRUE(CreateFolder(BackupFolder(*nes->rom)));
    std::vector<uint8_t> shared(32768);
    for (size_t i = 0; i < shared.size(); i++) shared[i] = uint8_t(1 + i % 253);
    WriteFile(qtf, shared);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    FrameWith(0);
    nes->ExecuteCommandArg(kCmdSetExpansion, kExpTurboFile);
    FrameWith(0);
    ASSERT_EQ(nes->StopMovie(), 1);

    Build(0);
    ASSERT_EQ(nes->pad->expansionType, kExpNone);
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    Play(2);
    EXPECT_EQ(nes->pad->expansionType, kExpTurboFile);
    EXPECT_TRUE(std::memcmp(MemoryMap::expansionRam, shared.data(), shared.size()) == 0)
        << "the store was not read";
    EXPECT_EQ(nes->turboFileRead, 1);
    nes->StopMovie();
    std::remove(qtf.c_str());
    SetProgramFolder(programFolder.c_str());
}

// Chat lines come back at their frames, and a text record shows as the
// movie message for a second and a half.
TEST_F(MovieTest, ChatAndTextRecordsShowOnPlayback) {
    const std::string path = Path("qx_movie_chat.qmv");
    Build(0);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    Record(0, 2);
    nes->MovieChatHook("two");
    config.movie.RecordChat = 0;
    nes->MovieChatHook("not recorded");
    config.movie.RecordChat = 1;
    Record(2, 1);
    nes->MovieChatHook("three a");
    nes->MovieChatHook("three b");
    Record(3, 3);
    ASSERT_EQ(nes->StopMovie(), 1);

    // A text record in front of frame 1.
    std::vector<uint8_t> movie = ReadFile(path);
    const size_t frame1 = GetLe32(&movie[kMovieHeadFrameData]) + 2;
    const uint8_t text[] = {0xF4, 3, 'a', 'b', 'c'};
    movie.insert(movie.begin() + long(frame1), text, text + 5);
    PutLe32(&movie[kMovieHeadEndState], GetLe32(&movie[kMovieHeadEndState]) + 5);
    Reseal(movie);
    WriteFile(path, movie);

    link.events.clear();
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    Play(1);
    EXPECT_EQ(nes->GetMovieMessage(), nullptr);
    Play(1);
    EXPECT_STREQ(nes->GetMovieMessage(), "abc");
    EXPECT_EQ(nes->movieMessageEnd, 1 + 91);
    Play(2);
    const std::vector<std::string> want = {"clear display", "display abc",     "chat abc",
                                           "display two",   "chat two",        "display three a",
                                           "chat three a",  "display three b", "chat three b"};
    EXPECT_EQ(link.events, want);
    config.movie.PlayChat = 0;
    EXPECT_EQ(nes->GetMovieMessage(), nullptr);
}

// A new recording that ends without chat deletes an older chat file.
TEST_F(MovieTest, StoppingWritesOrDeletesTheChatFile) {
    const std::string path = Path("qx_movie_chatfile.qmv");
    Build(0);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    Record(0, 3);
    nes->MovieChatHook("stays");
    Record(3, 2);
    nes->MovieChatHook("after the end");  // dated at the final frame: cut
    ASSERT_EQ(nes->StopMovie(), 1);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path + ".chat", text, 4096));
    EXPECT_EQ(text, "Quenatrix-T chat 1\n3\tstays\n");
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    Record(0, 3);
    ASSERT_EQ(nes->StopMovie(), 1);
    EXPECT_FALSE(ReadWholeFile(path + ".chat", text, 4096));
}

TEST_F(MovieTest, AutomaticMoviesAreNamedAndStopForCheats) {
    namespace fs = std::filesystem;
    const std::string program = TestTempDir() + "qx_auto_program/";
    fs::remove_all(program);
    fs::create_directories(program);
    ASSERT_TRUE(SetProgramFolder(program.c_str()));
    config.path.MoviePathUse = 0;
    config.movie.AutoOffline = 1;
    config.emulation.FourPlayer = 0;
    Build(0);
    nes->StartAutomaticMovie(1);  // "AutoNetplay" is off
    EXPECT_EQ(nes->movieRecord, 0);
    nes->StartAutomaticMovie(0);
    ASSERT_EQ(nes->movieRecord, 1);
    EXPECT_EQ(nes->autoMovie, 1);
    EXPECT_EQ(nes->moviePadMask, 0x1Fu);
    Record(0, 2);
    // Recorded beside its name, which it takes when it stops.
    auto count = [&](const char* pattern) {
        int found = 0;
        const std::regex name(pattern);
        for (const auto& e : fs::directory_iterator(program + "movie"))
            found += std::regex_match(e.path().filename().string(), name);
        return found;
    };
    EXPECT_EQ(count("qx_game0-\\d{8}-\\d{6}-\\d+-\\d+\\.qmv\\.tmp"), 1);

    CheatCode code;
    code.flags = kCheatEnabled;
    nes->AppendCheat(code);
    nes->StartAutomaticMovie(0);
    EXPECT_EQ(nes->movieRecord, 0);
    EXPECT_EQ(nes->autoMovie, 0);
    EXPECT_EQ(count("qx_game0-\\d{8}-\\d{6}-\\d+-\\d+\\.qmv"), 1);
    EXPECT_EQ(count(".*\\.tmp"), 0);
    nes->cheats.clear();

    // A folder that cannot be made: one message, then no new try for 30 s.
    config.path.MoviePathUse = 1;
    std::snprintf(config.path.MoviePath, sizeof config.path.MoviePath, "%s",
                  (program + "no/such/folder/").c_str());
    link.events.clear();
    nes->StartAutomaticMovie(0);
    nes->StartAutomaticMovie(0);
    EXPECT_EQ(link.events, std::vector<std::string>{"message Could not start automatic movie."});
    EXPECT_EQ(nes->movieRecord, 0);
    fs::remove_all(program);
}

// Each kind of automatic movie answers to its own setting.
TEST_F(MovieTest, AutomaticMovieKindsFollowTheirSettings) {
    namespace fs = std::filesystem;
    const std::string program = TestTempDir() + "qx_auto_kinds/";
    fs::remove_all(program);
    fs::create_directories(program);
    ASSERT_TRUE(SetProgramFolder(program.c_str()));
    config.path.MoviePathUse = 0;
    struct Case {
        int kind;
        int offline, netplay, kaillera;
        bool starts;
    };
    const Case cases[] = {
        {0, 1, 0, 0, true},  {0, 0, 1, 1, false}, {1, 0, 1, 0, true}, {1, 1, 0, 1, false},
        {2, 0, 0, 1, true},  {2, 1, 1, 0, false}, {3, 1, 1, 1, false}, {-1, 1, 1, 1, false},
    };
    Build(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        config.movie.AutoOffline = c.offline;
        config.movie.AutoNetplay = c.netplay;
        config.movie.AutoKaillera = c.kaillera;
        nes->StartAutomaticMovie(c.kind);
        EXPECT_EQ(nes->movieRecord, c.starts ? 1 : 0);
        nes->StopMovie();
    }
    config.movie.AutoOffline = config.movie.AutoNetplay = config.movie.AutoKaillera = 0;
    fs::remove_all(program);
}

// The pads and the time over the picture of a playing movie.
TEST_F(MovieTest, OverlayShowsPadsAndTime) {
    const std::string path = Path("qx_movie_overlay.qmv");
    Build(0);
    ASSERT_EQ(nes->StartMovieRecord(path.c_str(), 0), 1);
    FrameWith(kPadBitA | kPadBitUp | kPadBitSelect << 8);
    ASSERT_EQ(nes->StopMovie(), 1);
    config.movie.PadDisplay = 1;
    config.movie.TimeDisplay = 1;
    ASSERT_EQ(nes->StartMoviePlay(path.c_str(), 0), 1);
    FrameWith(0);
    auto at = [this](int x, int y) { return screen[y * kScreenPitch + kScreenLeft + x]; };
    const int y = 218;
    EXPECT_EQ(at(13, y), 0x0F);       // pad 1's outline
    EXPECT_EQ(at(43, y), 0x0F);       // pad 2's, 30 columns on
    EXPECT_EQ(at(15, y + 1), 0x2A);   // pad 1: Up
    EXPECT_EQ(at(36, y + 4), 0x2A);   // pad 1: A
    EXPECT_NE(at(15, y + 5), 0x2A);   // pad 1: not Down
    EXPECT_EQ(at(51, y + 5), 0x2A);   // pad 2: Select
    EXPECT_NE(at(36 + 30, y + 4), 0x2A);  // pad 2: not A
    int text = 0, edge = 0;
    for (int x = 175; x < 176 + 11 * 6 + 1; x++)
        for (int r = y - 1; r < y + 9; r++) {
            text += at(x, r) == 0x30;
            edge += at(x, r) == 0x1F;
        }
    EXPECT_GT(text, 40);
    EXPECT_GT(edge, text);
}

}  // namespace
