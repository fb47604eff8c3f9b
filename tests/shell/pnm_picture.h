// Screenshots as the GUI test drivers read them: binary PNM (P5 or P6) with
// a maxval of 255, as ImageMagick's convert writes them from xwd.
#pragma once
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> data;
  const unsigned char* At(int x, int y) const {
    return &data[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
  }
};

// False when the file is missing or no such picture.
bool ReadPnm(const char* path, Picture* picture);
