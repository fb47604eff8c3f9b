#pragma once
// A screenshot of the whole X display taken from outside the program: the
// test (running under wine) starts the Unix tool xwd through /bin/sh and
// reads the image file it writes.

#include <cstdint>
#include <string>
#include <vector>

struct XScreenShot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top line first
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
        return pixels[static_cast<size_t>(y) * width + x];
    }
};

// True when the process runs under wine (the only place an X display exists).
bool RunningUnderWine();
// Takes the screenshot; on failure returns false with a reason.
bool GrabXScreen(XScreenShot* shot, std::string* error);
