// What the netplay fuzz targets share: a check that stops the run, and a
// reader that hands out the input a byte or a run at a time (zeros and short
// runs once it is used up).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qxfuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

class Reader {
 public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    const uint8_t* Take(size_t n, size_t* got) {
        *got = std::min(n, size_ - at_);
        const uint8_t* p = data_ + at_;
        at_ += *got;
        return p;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        size_t got = 0;
        const uint8_t* p = Take(n, &got);
        return std::vector<uint8_t>(p, p + got);
    }

 private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace qxfuzz
