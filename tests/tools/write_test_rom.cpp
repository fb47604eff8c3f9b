// Writes one of the generated test cartridges to a file, for script tests.
//   write_test_rom still FILE        the still picture (tests/shell/open_test_roms.h)
//   write_test_rom four-player FILE  a four-player game with battery RAM that every
//                                    pad drives (MMC1, 128 KB PRG, 16 KB CHR)
//   write_test_rom chr-ram FILE      a game with CHR-RAM (UxROM, 64 KB PRG)
//   write_test_rom largest FILE      the largest image an iNES header can describe
//                                    (MMC3, 255 x 16 KB PRG, 255 x 8 KB CHR)
//   write_test_rom other FILE        the four-player game with another last byte
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/core/stub_game.h"
#include "tests/shell/open_test_roms.h"

namespace {

std::vector<uint8_t> FourPlayerGame() {
    return stub_game::MakeGame(1, stub_game::FourPlayerLoop(), 8, 2, true);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    std::vector<uint8_t> image;
    if (kind == "still") {
        image = StillPictureRom();
    } else if (kind == "four-player") {
        image = FourPlayerGame();
    } else if (kind == "other") {
        image = FourPlayerGame();
        image.back() ^= 0xFF;
    } else if (kind == "chr-ram") {
        image = stub_game::MakeGame(2, stub_game::TrafficLoop(), 4, 0);
    } else if (kind == "largest") {
        image = stub_game::MakeGame(4, stub_game::TrafficLoop(), 255, 255);
    } else {
        std::fprintf(stderr, "usage: write_test_rom still|four-player|other|chr-ram|largest FILE\n");
        return 2;
    }
    return WriteBytes(argv[2], image) ? 0 : 1;
}
