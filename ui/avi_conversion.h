#pragma once
// Converting a movie to AVI, apart from its dialog: a machine of its own
// plays the movie as fast as it runs; every kept frame becomes a bottom-up
// 24-bit picture through the renderer's colour tables with the movie's text
// line drawn in, and every frame's sound goes to the encoder.
//
// The output is written under a temporary name beside the chosen file and
// takes the chosen name only when the conversion ends, finished or
// cancelled (a cancelled one is a shorter, complete file); when the chosen
// file cannot be replaced then (another program has it open), the output is
// kept beside it under a free name. A conversion that fails leaves neither a
// broken file nor the loss of the file it was to replace; the further parts
// of a plain AVI that it wrote go too.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ppu.h"
#include "media/frame_sound.h"
#include "media/palette.h"

class AviEncoder;
class NES;

constexpr int kAviFrameWidth = 256;
constexpr int kAviFrameHeight = 240;
constexpr int kAviFrameBytes = kAviFrameWidth * kAviFrameHeight * 3;  // 184320
constexpr int kAviFrameBufferBytes = kAviFrameBytes + 16;
constexpr int kAviAudioBufferBytes = 8192;  // one frame of the richest format
constexpr int kAviFrameSteps = 6;           // one frame of every 1..6 is written

// The renderer's colour tables as the conversion takes them: per emphasis
// row, entries 0-63 the colours and 64-127 their monochrome forms, each blue,
// green, red, 0.
struct AviColourTables {
    uint8_t quad[kEmphasisRows][256][4];
};

// The picture of a ScreenBuffer (kScreenLines lines of kScreenPitch bytes,
// pixel x at byte kScreenLeft + x) with its LineAttributes as a bottom-up
// 24-bit frame of kAviFrameBytes.
void ConvertPictureTo24(const uint8_t* screen, const uint8_t* lineAttributes,
                        const AviColourTables& tables, uint8_t* frame24);

// "%s [%d/%d] Time remain hh:mm:ss", the time still needed at the pace so
// far, or "--:--:--" before the first frame and during the first 5 seconds.
std::string AviProgressCaption(const std::string& baseTitle, int framesDone, int totalFrames,
                               uint32_t elapsedMs);
// "Convert Finished. Time:hh:mm:ss".
std::string AviFinishedText(uint32_t elapsedMs);

// The paths the user gave, checked before anything is created.
enum class AviPathCheck {
    kOk,
    kMissing,  // "Choose a matching ROM, a movie, and an AVI output file."
    kNotAvi,   // "Choose an output filename ending in .avi."
    kSilent,   // refused without a message: the output's full path is not
               // usable, or it names the ROM or the movie
};
// fullPath gives a path's full form, "" when it cannot be formed. The full
// output path comes back in *outputFull.
AviPathCheck CheckAviPaths(const std::string& rom, const std::string& movie,
                           const std::string& output,
                           const std::function<std::string(const std::string&)>& fullPath,
                           std::string* outputFull);

extern const char kAviMissingPathsText[];
extern const char kAviNotAviText[];
extern const char kAviMoviePlayErrorText[];    // "MoviePlay error."
// Why a movie does not play, on the line below "MoviePlay error.".
extern const char kAviMovieUnreadableText[];
extern const char kAviMovieOtherGameText[];
extern const char kAviMovieTooOldText[];
extern const char kAviMovieRefusedText[];
extern const char kAviVideoWriteErrorText[];   // a frame or the next part
extern const char kAviAudioWriteErrorText[];   // "Write error.(audio)"
extern const char kAviFinalizeErrorText[];     // "Could not finalize the AVI file."
// Texts of AviEncoder::Open's results 1, 2 and 3.
const char* AviOpenErrorText(int result);

class AviConversion {
public:
    // The picture buffers, the output frame and the sound buffer; throws
    // message 7 when they cannot be had.
    AviConversion();
    ~AviConversion();
    AviConversion(const AviConversion&) = delete;
    AviConversion& operator=(const AviConversion&) = delete;

    // A machine of its own for the ROM (backup writes off) drawing into the
    // conversion's buffers, reset and playing the movie read-only. Throws a
    // text; "MoviePlay error." with the reason below it when the movie does
    // not play on it.
    void StartMachine(const char* romPath, const char* moviePath);
    // Stops its movie and deletes it; nothing without one.
    void DeleteMachine();
    NES* Machine() const { return machine_.get(); }
    int TotalFrames() const { return totalFrames_; }
    int FramesPerSecond() const;

    // Opens the encoder on a temporary file beside `output` (on `output`
    // itself when none can be made there); AviEncoder::Open's result.
    int OpenOutput(AviEncoder& encoder, const std::string& output, bool openDml, bool acm,
                   int lagMode);
    // Closes the encoder and removes what it wrote (a set-up that failed); a
    // chosen file written directly stays as it was until the encoder has
    // created it.
    void DiscardOutput(AviEncoder& encoder);

    enum class End { kFinished, kStopped, kFailed };
    // The conversion thread's work: one movie frame per pass until the movie
    // ends or stop is set, one frame of every frameStep written, the sound of
    // every frame. Then the movie stops and the output is closed: kept when
    // finished or stopped, removed on failure (the text in *error). A kept
    // output that could not replace the chosen file is kFailed too, the text
    // naming where it is.
    End Run(AviEncoder& encoder, const AviColourTables& colours, int frameStep, int rate,
            int bits, const std::atomic<int>& stop, std::string* error);

    // Frames converted so far; -1 until a run starts.
    std::atomic<int> framesDone{-1};

    // Seam for tests: called after each frame (the thread yields there).
    std::function<void()> afterFrame;

    uint8_t* Screen() { return screen_.data(); }
    uint8_t* LineAttributes() { return lineAttributes_.data(); }
    const uint8_t* Frame24() const { return frame24_.data(); }

private:
    enum class Output { kInPlace, kKept, kRemoved };
    // Puts what the encoder wrote in the chosen file's place (keep), or
    // removes it; one that cannot replace the chosen file is kept beside it,
    // its name in *keptAs.
    Output FinishOutput(AviEncoder& encoder, bool keep, std::string* keptAs);

    std::unique_ptr<NES> machine_;
    int totalFrames_ = 0;
    std::string refusal_;  // the text thrown while it is shown
    std::vector<uint8_t> screen_;
    std::vector<uint8_t> lineAttributes_;
    std::vector<uint8_t> frame24_;
    std::vector<uint8_t> audioBuffer_;
    std::string output_;  // the chosen file
    std::string written_;  // the file the encoder writes ("" when none)
};
