// Saving the machine's last picture into the snapshot folder.

#include <cstring>
#include <new>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "core/rom.h"
#include "core/screenshot.h"
#include "core/zapper_link.h"

namespace {

std::string SnapshotFolder(const ROM& rom) {
    std::string folder = rom.folder;
    if (config.path.SnapshotPathUse) {
        folder = MakeFullPath(GetProgramFolder(), config.path.SnapshotPath);
        CreateFolder(folder);
    }
    // MakePathInFolder takes the folder of a path: a trailing separator makes
    // the folder itself that path.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += folder.find('\\') != std::string::npos ? '\\' : '/';
    return folder;
}

}  // namespace

int NES::SaveScreenshot() {
    if (!ppu || !ppu->screenBuffer || !rom) return 0;
    std::string path;
    WriteResult result;
    try {
        const bool png = config.emulation.PNGsnapshot != 0;
        path = MakePathInFolder(SnapshotFolder(*rom),
                                SnapshotFileName(rom->baseName, LocalSnapshotTime(), png));

        uint8_t palette[kSnapshotPaletteBytes] = {};
        GetZapperLink().CopyCurrentPalette(reinterpret_cast<uint8_t(*)[4]>(palette));
        const uint8_t* pixels = ppu->screenBuffer + kScreenLeft;
        result = png ? WritePngFile(path.c_str(), kSnapshotWidth, kSnapshotHeight, palette, pixels,
                                    kScreenPitch)
                     : WriteBmpFile(path.c_str(), palette, pixels, kScreenPitch);
    } catch (...) {
        throw GetMessageText(kMsgUnexpectedError);
    }
    // A PNG is held to the same rule as a BMP: a picture that was not
    // written whole is reported, and no partial file is left behind.
    switch (result) {
    case WriteResult::kOk:
        return 1;
    case WriteResult::kCannotCreate:
        throw FormatMessageWithText(kMsgCannotOpenFile, path.c_str());
    case WriteResult::kNotAFile:
    case WriteResult::kWriteFailed:
    default:
        throw FormatMessageNamingFile(kMsgWriteFailed, path.c_str());
    }
}
