#pragma once
// Images that carry a chosen CRC-32, for the tables keyed by game CRC.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/crc32.h"

// Sets bytes [at, at + 4) so that the CRC-32 of `data` becomes `target`. The
// CRC is affine in the data bits, so the 32 bits are found by elimination.
inline void ForgeCrc(std::vector<uint8_t>* data, size_t at, uint32_t target) {
  for (int i = 0; i < 4; i++) (*data)[at + i] = 0;
  const uint32_t base = Crc32(int(data->size()), data->data());
  uint32_t rows[32];
  uint32_t masks[32];
  for (int bit = 0; bit < 32; bit++) {
    (*data)[at + bit / 8] ^= uint8_t(1 << (bit % 8));
    rows[bit] = Crc32(int(data->size()), data->data()) ^ base;
    (*data)[at + bit / 8] ^= uint8_t(1 << (bit % 8));
    masks[bit] = 1u << bit;
  }
  // Gauss-Jordan over GF(2): column c of the result picks row r.
  for (int c = 0; c < 32; c++) {
    int pivot = c;
    while (pivot < 32 && !((rows[pivot] >> c) & 1)) pivot++;
    ASSERT_LT(pivot, 32);
    std::swap(rows[c], rows[pivot]);
    std::swap(masks[c], masks[pivot]);
    for (int r = 0; r < 32; r++) {
      if (r != c && ((rows[r] >> c) & 1)) {
        rows[r] ^= rows[c];
        masks[r] ^= masks[c];
      }
    }
  }
  uint32_t want = target ^ base;
  uint32_t flips = 0;
  for (int c = 0; c < 32; c++) {
    if ((want >> c) & 1) flips ^= masks[c];
  }
  for (int bit = 0; bit < 32; bit++) {
    if ((flips >> bit) & 1) (*data)[at + bit / 8] ^= uint8_t(1 << (bit % 8));
  }
  ASSERT_EQ(Crc32(int(data->size()), data->data()), target);
}

// Gives an iNES image the game CRC (trainer + PRG) `gameCrc` by choosing its
// last four PRG bytes.
inline void ForgeGameCrc(std::vector<uint8_t>* image, uint32_t gameCrc) {
  const size_t trainer = ((*image)[6] & 0x04) ? 512 : 0;
  const size_t prg = size_t((*image)[4]) * 16384;
  std::vector<uint8_t> game(image->begin() + 16, image->begin() + 16 + trainer + prg);
  ForgeCrc(&game, game.size() - 4, gameCrc);
  std::copy(game.begin(), game.end(), image->begin() + 16);
}
