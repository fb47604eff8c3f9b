// The sound of the frames that ran, frame by frame: how many bytes each
// frame carries, and the queue that hands them on to the sound stream.
//
// The stream renders a block whenever its write cursor enters a new one,
// however many frames ran meanwhile: a fast cursor (a sound driver with no
// device behind it) asks for more sound than the game made, a slow one for
// less. Sound meant to match the frames (a WAV recording, an AVI) is
// rendered after each frame instead, rate / fps samples a frame.
#pragma once
#include <cstdint>
#include <vector>

// The bytes of sound each frame carries: rate / fps samples, the fraction
// carried to the next frame, always whole samples.
class AudioFrameSizer {
public:
    AudioFrameSizer(int rate, int bits, int fps);
    int Next();

private:
    double perFrame_;
    int sampleBytes_;
    double carried_ = 0.0;
};

// Samples rendered frame by frame, waiting for the stream to play them.
// The stream takes what it asks for: a queue that runs dry repeats its last
// sample (no click); frames that come faster than the stream plays (the
// throttle) give up their oldest bytes, past the capacity and past two more
// blocks after each block taken, so the sound heard never lags far.
class FrameSoundQueue {
public:
    // Empties the queue for samples of `bits` bits; `capacity` bytes at most
    // are kept (a multiple of the sample size, at least one sample).
    void Start(int bits, uint32_t capacity);
    void Stop();
    bool Active() const { return active_; }
    uint32_t Queued() const { return static_cast<uint32_t>(bytes_.size()); }

    void Push(const void* data, uint32_t bytes);
    // Fills `bytes` bytes: the queue's oldest first, then the last sample
    // played (silence before any). At most two more blocks of this size
    // stay queued.
    void Pop(void* out, uint32_t bytes);

private:
    bool active_ = false;
    int sampleBytes_ = 2;
    uint32_t capacity_ = 0;
    std::vector<uint8_t> bytes_;
    uint8_t last_[2] = {0, 0};
};
