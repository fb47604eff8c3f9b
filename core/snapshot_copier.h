#pragma once
// Copies the machine's mutable state into a byte store and back, block by
// block, for run-ahead (NES::RunAheadFrames).
//
// A block is a plain-data object: a trivially copyable struct, array or
// scalar. Each part keeps what running changes in such blocks (CpuState,
// PpuState, PadState, the sound chips' states, a board's Regs, the memory
// map's arrays or their live blocks) or names its fields one by one (the
// expansion devices, the machine's counters and flags); nothing relies on
// how the blocks lie in memory next to each other. A part's other fields
// are fixed while a game runs, or are caches that check their source on
// every use.
//
// A walk visits the same blocks in the same order in each of its three
// modes: measuring the store, saving into it, loading from it. A block may
// differ in size from one snapshot to the next (the sound unit's queued
// writes) when the walk saves its size first and reads it back on loading.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class SnapshotCopier {
public:
    enum Mode { kMeasure, kSave, kLoad };

    // The store must hold the measured size.
    static SnapshotCopier Measurer() { return SnapshotCopier(kMeasure, nullptr, nullptr); }
    static SnapshotCopier Saver(uint8_t* store) { return SnapshotCopier(kSave, store, nullptr); }
    static SnapshotCopier Loader(const uint8_t* store, size_t size) {
        SnapshotCopier c(kLoad, nullptr, store);
        c.capacity_ = size;
        return c;
    }

    // A block that is an object of its own (a variable, an array, a member
    // that is not a base class): copied in place.
    template <class T>
    void Object(T& object) {
        static_assert(std::is_trivially_copyable_v<T>, "a snapshot block is plain data");
        if (!Fits(sizeof(T))) return;
        switch (mode_) {
        case kMeasure: break;
        case kSave: std::memcpy(out_ + size_, &object, sizeof(T)); break;
        case kLoad: std::memcpy(&object, in_ + size_, sizeof(T)); break;
        }
        size_ += sizeof(T);
    }

    // A block that is a base class of a part (CPU derives from CpuState):
    // copied by assignment through a whole object, since the bytes of a
    // base may share their tail with the part's own fields.
    template <class T, class Part>
    void Base(Part& part) {
        static_assert(std::is_base_of_v<T, Part>, "the block is a base of the part");
        static_assert(std::is_trivially_copyable_v<T>, "a snapshot block is plain data");
        T& block = part;
        if (!Fits(sizeof(T))) return;
        switch (mode_) {
        case kMeasure: break;
        case kSave: {
            const T copy = block;
            std::memcpy(out_ + size_, &copy, sizeof(T));
            break;
        }
        case kLoad: {
            // Held in a union so that nothing constructs it (a block's
            // default constructor may do real work, as the FM chip's does).
            union Held {
                Held() {}
                T copy;
            } held;
            std::memcpy(&held.copy, in_ + size_, sizeof(T));
            block = held.copy;
            break;
        }
        }
        size_ += sizeof(T);
    }

    // `bytes` bytes of memory that is itself a block (a board's Regs).
    void Bytes(void* at, size_t bytes) {
        if (!Fits(bytes)) return;
        switch (mode_) {
        case kMeasure: break;
        case kSave: std::memcpy(out_ + size_, at, bytes); break;
        case kLoad: std::memcpy(at, in_ + size_, bytes); break;
        }
        size_ += bytes;
    }

    Mode mode() const { return mode_; }
    // The bytes visited so far.
    size_t size() const { return size_; }
    // False once a load ran past the end of its store (a store that another
    // walk wrote); nothing past that point was loaded.
    bool complete() const { return complete_; }

private:
    SnapshotCopier(Mode mode, uint8_t* out, const uint8_t* in) : mode_(mode), out_(out), in_(in) {}

    bool Fits(size_t n) {
        if (mode_ == kLoad && (!complete_ || n > capacity_ - size_)) complete_ = false;
        return complete_;
    }

    Mode mode_;
    uint8_t* out_;
    const uint8_t* in_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool complete_ = true;
};
