// Movie recording and playback.

#include <cstdio>

#include "core/nes.h"

void NES::StopMovie() {
    if (movieFile) {
        std::fclose(movieFile);
        movieFile = nullptr;
    }
    moviePlay = 0;
    movieRecord = 0;
}
