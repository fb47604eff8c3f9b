// libFuzzer target over the movie reader: the probe, playback (with a state
// loaded into the movie on the way, which hands it over to recording),
// appending, and the chat file beside it. A running machine (the board 4
// test game) plays each input for up to 12 frames.
//
// The first input byte picks the form of the rest:
//   bit 0 clear: the bytes are the movie file itself;
//   bit 0 set:   a valid movie of 30 frames, cut to the length in the next
//                two bytes, with the remaining bytes applied as (offset
//                high, offset low, value) patches;
//   bit 1:       the movie is appended to instead of played;
//   bit 2:       the rest is the chat file of the valid movie instead.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/config.h"
#include "base/messages.h"
#include "core/movie.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "tests/core/test_program.h"

namespace {

std::string folder;
std::unique_ptr<NES> machine;
std::vector<uint8_t> baselineState;
std::vector<uint8_t> baselineMovie;
std::vector<uint8_t> movieState;  // taken during the valid movie's recording
uint8_t screen[kScreenBytes];
uint8_t attrs[kScreenLines];

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), fp);
    std::fclose(fp);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) std::abort();
    int c;
    while ((c = std::fgetc(fp)) != EOF) data.push_back(uint8_t(c));
    std::fclose(fp);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadBuiltInMessageTexts();
    folder = (std::filesystem::temp_directory_path() / ("qx-movie-fuzz-" + std::to_string(getpid())))
                 .string() + "/";
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    config.movie.UsePlayer[0] = config.movie.UsePlayer[1] = 0xFF;
    config.movie.Rerecord = 1;
    config.movie.LoopPlay = 1;
    config.movie.PlayChat = 1;
    config.movie.RecordChat = 1;
    const std::vector<uint8_t> image = MakeTestGame(4);
    WriteFile(folder + "game.nes", image);
    machine = std::make_unique<NES>((folder + "game.nes").c_str(), true);
    machine->ppu->SetScreenBuffers(screen, attrs);
    for (int f = 0; f < 10; f++) machine->RunFrame(1);
    machine->WriteStateImage(baselineState);

    const std::string movie = folder + "base.qmv";
    machine->StartMovieRecord(movie.c_str(), 0);
    for (int f = 0; f < 30; f++) {
        machine->pad->SetSyncWord(uint32_t(f * 0x0301));
        if (f == 5) machine->MovieChatHook("a line");
        if (f == 15) machine->WriteStateImage(movieState);
        machine->MovieFrame();
        machine->RunFrame(1);
    }
    machine->StopMovie();
    baselineMovie = ReadFile(movie);
    machine->ReadStateImage(baselineState.data(), baselineState.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string movie = folder + "input.qmv";
    std::remove((movie + ".chat").c_str());
    if (mode & 4) {
        WriteFile(movie, baselineMovie);
        WriteFile(movie + ".chat", std::vector<uint8_t>(data + 1, data + size));
    } else if (mode & 1) {
        if (size < 3) return 0;
        std::vector<uint8_t> bytes = baselineMovie;
        const size_t keep = size_t(data[1]) << 8 | data[2];
        if (keep < bytes.size()) bytes.resize(keep);
        for (size_t i = 3; i + 2 < size && !bytes.empty(); i += 3)
            bytes[(size_t(data[i]) << 8 | data[i + 1]) % bytes.size()] = data[i + 2];
        WriteFile(movie, bytes);
    } else {
        WriteFile(movie, std::vector<uint8_t>(data + 1, data + size));
    }

    ProbeMovieFile(movie.c_str(), *machine->rom);
    try {
        const int started = (mode & 2) ? machine->AppendMovieRecord(movie.c_str())
                                       : machine->StartMoviePlay(movie.c_str(), 0);
        for (int f = 0; started && f < 12; f++) {
            if (f == 6) machine->ReadStateImage(movieState.data(), movieState.size());
            machine->pad->SetSyncWord(0);
            machine->MovieFrame();
            machine->RunFrame(0);
            machine->GetMovieMessage();
        }
    } catch (const char*) {
    }
    try {
        machine->StopMovie();
    } catch (const char*) {
    }
    // Every input starts from the same machine.
    machine->ReadStateImage(baselineState.data(), baselineState.size());
    return 0;
}
