// SHA-256 as FIPS 180-4 defines it: the digest by which netplay peers, the
// Kaillera bridge and the ROM catalogue tell whether two ROMs are the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kSha256Bytes = 32;

// Hashes in pieces; Finish may be called once.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    void Finish(uint8_t digest[kSha256Bytes]);

private:
    void Block(const uint8_t* block);
    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t total_ = 0;
};

// The digest of `size` bytes in one call.
void ComputeSha256(const void* data, size_t size, uint8_t digest[kSha256Bytes]);

// The 64 lower-case hexadecimal digits of a digest, as files are named by it.
std::string Sha256Hex(const uint8_t digest[kSha256Bytes]);
