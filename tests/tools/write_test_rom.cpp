// Writes one of the generated test cartridges to a file, for script tests.
//   write_test_rom still FILE    the still picture (tests/shell/open_test_roms.h)
#include <cstdio>
#include <cstring>

#include "tests/shell/open_test_roms.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "still") != 0) {
        std::fprintf(stderr, "usage: write_test_rom still FILE\n");
        return 2;
    }
    return WriteBytes(argv[2], StillPictureRom()) ? 0 : 1;
}
