// libFuzzer target over the barcode input: whatever text the barcode window
// sends (any bytes, any count up to the window's limit), for the bit-stream
// games and for the byte-sequence game, is turned into a stream and read to
// its end.
//
// Input: byte 0 picks the game (even: a bit-stream game, odd: the
// byte-sequence game), the rest is the text.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/messages.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "tests/core/test_images.h"

namespace {

std::unique_ptr<NES> machine;
uint32_t streamGameCrc = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadBuiltInMessageTexts();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("qx-barcode-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/game.nes";
    const std::vector<uint8_t> image = LoopingInes(2, 1, 0x00, 0x10);  // board 16
    FILE* fp = std::fopen(path.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), fp);
    std::fclose(fp);
    machine = std::make_unique<NES>(path.c_str(), true);
    machine->RunFrame(0);
    streamGameCrc = machine->rom->gameCrc;
    std::filesystem::remove_all(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    NES& nes = *machine;
    const bool sequence = data[0] & 1;
    nes.rom->gameCrc = sequence ? 0x67898319 : streamGameCrc;
    nes.pad->byteSequence = sequence;
    nes.barcodeActive = 0;
    nes.seqActive = 0;
    const std::string text(reinterpret_cast<const char*>(data + 1),
                           std::min<size_t>(size - 1, kBarcodeMaxDigits));
    nes.SetBarcode(text.c_str(), int(text.size()));
    for (int i = 0; i < 400 && (nes.barcodeActive || nes.seqActive); i++) {
        nes.ClockTape(1001);
        nes.ReadBus(0x6000);
        nes.ReadBus(0x4017);
    }
    if (nes.barcodeActive || nes.seqActive) __builtin_trap();  // a stream without an end
    return 0;
}
