/*
 * Plays a movie in a private machine and turns its pictures and sound into an AVI. StartMachine
 * has to succeed before Run, which uses the machine without checking for one, and OpenOutput has
 * to succeed before Run feeds the encoder. In each pass the machine draws into the screen buffers,
 * ConvertPictureTo24 makes the output frame from them, and the sound passes through one byte
 * buffer. The encoder writes to written_, and FinishOutput settles whether that file takes the
 * name in output_, stays beside it or is removed. The frame count and the stop flag are atomic, so
 * another thread can show progress or cancel meanwhile.
 */
#include "ui/avi_conversion.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <thread>

#include "base/archive.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/apu.h"
#include "core/movie.h"
#include "core/nes.h"
#include "media/avi_encoder.h"
#include "media/font6x6.h"

const char kAviMissingPathsText[] = "Choose a matching ROM, a movie, and an AVI output file.";
const char kAviNotAviText[] = "Choose an output filename ending in .avi.";
const char kAviMoviePlayErrorText[] = "MoviePlay error.";
const char kAviMovieUnreadableText[] = "The movie file cannot be read, or it is not a movie.";
const char kAviMovieOtherGameText[] = "The movie was recorded with another game than this ROM.";
const char kAviMovieTooOldText[] = "The movie was recorded by a version too old to play it.";
const char kAviMovieRefusedText[] = "The movie's header is damaged, or it holds no frames.";
const char kAviVideoWriteErrorText[] = "Could not write AVI video or open the next AVI part.";
const char kAviAudioWriteErrorText[] = "Write error.(audio)";
const char kAviFinalizeErrorText[] = "Could not finalize the AVI file.";

namespace {

// The test is "less than", so 5000 ms still shows dashes and 5001 ms gives the first estimate.
constexpr uint32_t kEstimateAfterMs = 5001;
constexpr char kTempPrefix[] = "qxa";

// The format must take a string and five ints, in the order passed here. Hours are not wrapped at
// 24: 3725000 ms gives 1, 2 and 5. A title too long for the buffer is cut, not overrun.
std::string Clock(const char* format, const std::string& title, int done, int total, int64_t ms) {
    char text[512];
    std::snprintf(text, sizeof text, format, title.c_str(), done, total, int(ms / 3600000),
                  int(ms / 1000 % 3600 / 60), int(ms / 1000 % 60));
    return text;
}

// A playing movie only closes its file when it stops; nothing of that may
// stop the conversion's own clean-up.
void StopMovieQuietly(NES& nes) {
    try {
        nes.StopMovie();
    } catch (...) {
    }
}

// The casts matter because tolower is undefined for negative char values, which bytes above 0x7F
// can be.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- pictures

void ConvertPictureTo24(const uint8_t* screen, const uint8_t* lineAttributes,
                        const AviColourTables& tables, uint8_t* frame24) {
    for (int y = 0; y < kScreenLines; y++) {
        const uint8_t a = lineAttributes[y];
        const uint8_t(*entries)[4] = tables.quad[a & kLineEmphasisMask];
        // Moving the base by 64 lets the same six-bit index reach the monochrome half: pixel 0x3F
        // then reads entry 127.
        if (a & kLineMonochrome) entries += 64;
        const uint8_t* src = screen + y * kScreenPitch + kScreenLeft;
        uint8_t* out = frame24 + (kScreenLines - 1 - y) * (kAviFrameWidth * 3);
        // Eight pixels per step; palette indices are six bits.
        for (int x = 0; x < kAviFrameWidth; x += 8) {
            for (int k = 0; k < 8; k++) {
                const uint8_t* e = entries[src[x + k] & 0x3F];
                out[0] = e[0];
                out[1] = e[1];
                out[2] = e[2];
                out += 3;
            }
        }
    }
}

// ---------------------------------------------------------------- texts

std::string AviProgressCaption(const std::string& baseTitle, int framesDone, int totalFrames,
                               uint32_t elapsedMs) {
    // The count is -1 until a run starts; catching zero here also protects the division below.
    if (framesDone <= 0 || elapsedMs < kEstimateAfterMs) {
        char text[512];
        std::snprintf(text, sizeof text, "%s [%d/%d] Time remain --:--:--", baseTitle.c_str(),
                      framesDone, totalFrames);
        return text;
    }
    // The pace is rounded down to whole milliseconds per frame. With 600 of 3000 frames done after
    // 10000 ms it is 16, so 2400 * 16 = 38400 ms shows as 00:00:38. The 64-bit product keeps long
    // movies from overflowing.
    const int64_t remaining =
        static_cast<int64_t>(totalFrames - framesDone) * static_cast<int64_t>(elapsedMs / uint32_t(framesDone));
    return Clock("%s [%d/%d] Time remain %02d:%02d:%02d", baseTitle, framesDone, totalFrames, remaining);
}

std::string AviFinishedText(uint32_t elapsedMs) {
    char text[64];
    std::snprintf(text, sizeof text, "Convert Finished. Time:%02d:%02d:%02d", int(elapsedMs / 3600000),
                  int(elapsedMs / 1000 % 3600 / 60), int(elapsedMs / 1000 % 60));
    return text;
}

const char* AviOpenErrorText(int result) {
    switch (result) {
    case 1: return "Could not open the selected video compressor.";
    case 2: return "ACM could not open the selected audio format.";
    default: return "Could not open the AVI output file.";
    }
}

// ---------------------------------------------------------------- paths

AviPathCheck CheckAviPaths(const std::string& rom, const std::string& movie,
                           const std::string& output,
                           const std::function<std::string(const std::string&)>& fullPath,
                           std::string* outputFull) {
    // The order of the checks decides which answer the user gets, and fullPath is not called until
    // all three names are present. *outputFull is written only when every check passes.
    if (rom.empty() || movie.empty() || output.empty()) return AviPathCheck::kMissing;
    const std::string full = fullPath(output);
    if (full.empty() || full.size() > size_t(kMaxPathChars)) return AviPathCheck::kSilent;
    if (!SameIgnoringCase(GetFileExt(full), ".avi")) return AviPathCheck::kNotAvi;
    // Converting onto one of its own inputs would destroy it.
    if (SameIgnoringCase(fullPath(rom), full) || SameIgnoringCase(fullPath(movie), full))
        return AviPathCheck::kSilent;
    *outputFull = full;
    return AviPathCheck::kOk;
}

// ---------------------------------------------------------------- the run

AviConversion::AviConversion() {
    // A failed allocation leaves as a message text, not as std::bad_alloc. Buffers already
    // obtained are freed with the members.
    try {
        screen_.assign(kScreenBytes, 0);
        lineAttributes_.assign(kScreenLines, 0);
        frame24_.assign(kAviFrameBufferBytes, 0);
        audioBuffer_.assign(kAviAudioBufferBytes, 0);
    } catch (const std::bad_alloc&) {
        throw GetMessageText(kMsgOutOfMemory);
    }
}

// The buffers are declared after machine_ and would be destroyed before it, so the machine drawing
// into them has to go first.
AviConversion::~AviConversion() { DeleteMachine(); }

void AviConversion::StartMachine(const char* romPath, const char* moviePath) {
    DeleteMachine();
    machine_ = std::make_unique<NES>(romPath, true);
    // The machine draws straight into these vectors, so they must not be resized while it exists.
    machine_->ppu->SetScreenBuffers(screen_.data(), lineAttributes_.data());
    machine_->PowerReset();
    // The player would start a movie of another game on this one.
    const int probe = ProbeMovieFile(moviePath, *machine_->rom);
    // A movie probed as too old is still tried; the probe's result only selects the text if the
    // start fails.
    const char* reason = nullptr;
    if (probe < 0 || probe == kMsgCannotOpenFile)
        reason = kAviMovieUnreadableText;
    else if (probe == kMsgMovieOtherGame)
        reason = kAviMovieOtherGameText;
    else if (!machine_->StartMoviePlay(moviePath, 1))
        reason = probe == kMsgMovieTooOld ? kAviMovieTooOldText : kAviMovieRefusedText;
    if (reason) {
        // The exception carries a bare pointer, so the text is held in a member that outlives this
        // call. It stays valid until the next refusal or the end of this object.
        refusal_ = std::string(kAviMoviePlayErrorText) + "\n" + reason;
        throw refusal_.c_str();
    }
    uint32_t frames = 0;
    machine_->QueryMovieHeader(nullptr, nullptr, &frames, nullptr);
    totalFrames_ = static_cast<int>(frames);
}

void AviConversion::DeleteMachine() {
    if (!machine_) return;
    StopMovieQuietly(*machine_);
    machine_.reset();
}

int AviConversion::FramesPerSecond() const {
    return machine_ ? machine_->timing->framesPerSecond : 60;
}

int AviConversion::OpenOutput(AviEncoder& encoder, const std::string& output, bool openDml, bool acm,
                              int lagMode) {
    // Both names are set before the first early return, so a clean-up after a refusal finds
    // written_ empty and removes nothing.
    output_ = output;
    written_.clear();
    // A device, a pipe or a link is never replaced by the new file; the file
    // a link leads to is, from a temporary beside it.
    std::string target;
    if (InspectPath(output, &target) == PathKind::kOther) return AviEncoder::kFileFailed;
    if (!CreateTempFileIn(GetFolder(target), kTempPrefix, &written_)) {
        // Written directly, a failed conversion would cost the old file: only
        // a file not there yet is written that way.
        if (FILE* existing = OpenFile(output, "rb")) {
            std::fclose(existing);
            written_.clear();
            return AviEncoder::kFileFailed;
        }
        // Equal names are how FinishOutput recognises direct writing.
        written_ = output;
    }
    const int result = encoder.Open(written_.c_str(), openDml, acm, lagMode, output.c_str());
    // A failed open cleans up at once, so the caller has no temporary file to remove.
    if (result != AviEncoder::kOk) DiscardOutput(encoder);
    return result;
}

void AviConversion::DiscardOutput(AviEncoder& encoder) {
    // Closing comes first so that the file is no longer held open when it is removed.
    encoder.Close();
    FinishOutput(encoder, false, nullptr);
}

AviConversion::Output AviConversion::FinishOutput(AviEncoder& encoder, bool keep,
                                                   std::string* keptAs) {
    if (written_.empty()) return keep ? Output::kInPlace : Output::kRemoved;
    Output end = Output::kRemoved;
    // With direct writing the file already has its final name, and the replacement is not
    // attempted.
    if (keep && (written_ == output_ || ReplaceFileWith(written_, output_))) {
        end = Output::kInPlace;
    } else if (keep) {
        // The chosen file could not be replaced (a player has it open): the
        // finished conversion is kept beside it, its further parts with it.
        *keptAs = KeepBeside(written_, output_);
        end = Output::kKept;
    } else {
        // Written directly (a new file), nothing is there until the encoder
        // has created it.
        if (written_ != output_ || encoder.PartsWritten() > 0) std::remove(written_.c_str());
        // Part 1 is written_ itself, so the count starts at 2; further parts carry names derived
        // from the chosen file, not from the temporary one.
        for (int part = 2; part <= encoder.PartsWritten(); part++)
            std::remove(AviEncoder::PartPath(output_, static_cast<unsigned long>(part)).c_str());
    }
    written_.clear();
    return end;
}

AviConversion::End AviConversion::Run(AviEncoder& encoder, const AviColourTables& colours,
                                      int frameStep, int rate, int bits,
                                      const std::atomic<int>& stop, std::string* error) {
    NES& nes = *machine_;
    AudioFrameSizer sizer(rate, bits, nes.timing->framesPerSecond);
    // A step of 0 would divide by zero in the modulo below.
    if (frameStep < 1) frameStep = 1;
    framesDone = 0;
    bool finished = false;
    const char* failure = nullptr;
    try {
        // The flag is read only between passes, so a cancel never separates a picture from its
        // sound.
        while (!stop) {
            if (!nes.moviePlay) {
                finished = true;
                break;
            }
            nes.MovieFrame();
            // MovieFrame can itself end the movie; leaving here keeps a frame beyond its end out
            // of the file.
            if (!nes.moviePlay) {
                finished = true;
                break;
            }
            // The first frame is always written: a step of 3 keeps frames 0, 3 and 6.
            if (framesDone % frameStep == 0) {
                nes.RunFrame(1);
                ConvertPictureTo24(screen_.data(), lineAttributes_.data(), colours, frame24_.data());
                // The text goes in after the conversion, which overwrites the whole picture.
                DrawTextToFrame24(frame24_.data(), nes.GetMovieMessage());
                if (!encoder.WriteVideo(frame24_.data())) throw kAviVideoWriteErrorText;
            } else {
                // The machine still has to run a skipped frame, or the movie and the sound would
                // fall out of step.
                nes.RunFrame(0);
            }
            const int bytes = sizer.Next();
            if (size_t(bytes) > audioBuffer_.size()) audioBuffer_.resize(size_t(bytes));
            nes.apu->RenderSamples(audioBuffer_.data(), bytes);
            if (!encoder.WriteAudio(audioBuffer_.data(), bytes)) throw kAviAudioWriteErrorText;
            // Counted only after both writes succeed.
            ++framesDone;
            if (afterFrame) afterFrame();
            std::this_thread::yield();
        }
    } catch (const char* text) {
        // A null text is replaced because a non-null failure is what marks the run as failed
        // below.
        failure = text ? text : GetMessageText(kMsgUnexpectedError);
    } catch (...) {
        failure = GetMessageText(kMsgUnexpectedError);
    }
    StopMovieQuietly(nes);
    // Closing can fail too, and then even a finished movie's output is removed.
    const bool closed = encoder.Close();
    if (failure == nullptr && closed) {
        // Finished, or cancelled: what was written is a complete (shorter)
        // file.
        std::string kept;
        const Output end = FinishOutput(encoder, true, &kept);
        if (end == Output::kKept) {
            *error = KeptRecordingText(kept.c_str());
            return End::kFailed;
        }
        return finished ? End::kFinished : End::kStopped;
    }
    FinishOutput(encoder, false, nullptr);
    // A cancelled run whose file could not be closed counts as stopped, without an error text.
    if (failure == nullptr && !finished) return End::kStopped;
    *error = failure != nullptr ? failure : kAviFinalizeErrorText;
    return End::kFailed;
}
