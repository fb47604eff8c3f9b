/*
 * Reads a binary PNM file into a Picture. ReadPnm takes magic, width, height and maxval through
 * ReadToken, checks them, and then reads all samples in one block.
 */
#include "tests/shell/pnm_picture.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Eats exactly one character after the token. After the maxval that is the separator, so the file
// then stands at the first sample.
bool ReadToken(FILE* file, std::string* token) {
  token->clear();
  int c = std::fgetc(file);
  for (;;) {
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = std::fgetc(file);
    if (c != '#') break;
    while (c != '\n' && c != EOF) c = std::fgetc(file);
  }
  while (c != EOF && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
    *token += char(c);
    c = std::fgetc(file);
  }
  return !token->empty();
}

}  // namespace

bool ReadPnm(const char* path, Picture* picture) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::string magic, w, h, max;
  bool ok = ReadToken(file, &magic) && ReadToken(file, &w) && ReadToken(file, &h) &&
            ReadToken(file, &max) && max == "255" && (magic == "P5" || magic == "P6");
  if (ok) {
    picture->width = std::atoi(w.c_str());
    picture->height = std::atoi(h.c_str());
    picture->channels = magic == "P6" ? 3 : 1;
    ok = picture->width > 0 && picture->height > 0 && picture->width <= 16384 &&
         picture->height <= 16384;
  }
  if (ok) {
    // The limits above keep this at 16384 x 16384 x 3 bytes or less. A file with fewer samples
    // fails, though the picture's fields are already changed.
    picture->data.resize(size_t(picture->width) * size_t(picture->height) *
                         size_t(picture->channels));
    ok = std::fread(picture->data.data(), 1, picture->data.size(), file) == picture->data.size();
  }
  std::fclose(file);
  return ok;
}
