#pragma once
// Chat lines stored beside a movie, each dated with the movie frame at which
// it arrived, and shown again at the same frames on playback.

#include <cstdint>
#include <string>
#include <vector>

class ChatLog {
public:
    struct Line {
        int32_t frame;
        std::string text;
    };

    std::string path;
    std::vector<Line> lines;
    size_t cursor = 0;
    uint8_t changed = 0;
};
