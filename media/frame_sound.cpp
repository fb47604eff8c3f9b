/*
 * Sizes each frame's sound and buffers it until it is taken. Push appends at the back of bytes_
 * and Pop takes from the front, both in whole samples, so 16-bit data stays aligned. Start must
 * come before Push, which ignores data while the queue is inactive.
 */
#include "media/frame_sound.h"

#include <cstring>

#include "media/sound_stream.h"

AudioFrameSizer::AudioFrameSizer(int rate, int bits, int fps)
    : perFrame_(fps > 0 ? static_cast<double>(rate) / fps * (bits / 8) : 0.0),
      sampleBytes_(bits / 8 > 0 ? bits / 8 : 1) {}

int AudioFrameSizer::Next() {
    carried_ += perFrame_;
    int n = static_cast<int>(carried_);
    // At 11025 Hz, 16 bits and 60 fps, perFrame_ is 367.5 bytes: four calls give 366, 368, 368 and
    // 368, together 1470, with nothing lost.
    n -= n % sampleBytes_;
    carried_ -= n;
    return n;
}

void FrameSoundQueue::Start(int bits, uint32_t capacity) {
    sampleBytes_ = bits == 8 ? 1 : 2;
    capacity_ = capacity - capacity % sampleBytes_;
    if (capacity_ < static_cast<uint32_t>(sampleBytes_)) capacity_ = sampleBytes_;
    bytes_.clear();
    bytes_.reserve(capacity_);
    last_[0] = last_[1] = SilenceByte(bits);
    active_ = true;
}

void FrameSoundQueue::Stop() {
    active_ = false;
    bytes_.clear();
}

void FrameSoundQueue::Push(const void* data, uint32_t bytes) {
    if (!active_ || !data) return;
    bytes -= bytes % sampleBytes_;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (bytes >= capacity_) {
        // Only the newest part fits.
        bytes_.assign(in + (bytes - capacity_), in + bytes);
        return;
    }
    const size_t room = capacity_ - bytes_.size();
    if (bytes > room) bytes_.erase(bytes_.begin(), bytes_.begin() + (bytes - room));
    bytes_.insert(bytes_.end(), in, in + bytes);
}

void FrameSoundQueue::Pop(void* out, uint32_t bytes) {
    uint8_t* dst = static_cast<uint8_t*>(out);
    uint32_t take = static_cast<uint32_t>(bytes_.size()) < bytes ? static_cast<uint32_t>(bytes_.size())
                                                                  : bytes;
    take -= take % sampleBytes_;
    if (take > 0) {
        std::memcpy(dst, bytes_.data(), take);
        // Kept apart from the queue because later calls that find it empty still repeat this
        // sample.
        std::memcpy(last_, dst + take - sampleBytes_, sampleBytes_);
        bytes_.erase(bytes_.begin(), bytes_.begin() + take);
    }
    const size_t backlog = 2 * static_cast<size_t>(bytes - bytes % sampleBytes_);
    if (bytes_.size() > backlog) bytes_.erase(bytes_.begin(), bytes_.end() - backlog);
    // take is a whole number of samples, so the repeat starts at a sample's first byte.
    for (uint32_t i = take; i < bytes; i++) dst[i] = last_[(i - take) % sampleBytes_];
}
