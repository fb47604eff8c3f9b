#include "tests/media/screen_grab_win.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

uint32_t Be32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint32_t>(d[at]) << 24 | static_cast<uint32_t>(d[at + 1]) << 16 |
           static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

int Shift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

std::string DosPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

bool ParseXwd(const std::vector<uint8_t>& d, XScreenShot* shot, std::string* error) {
    if (d.size() < 100) {
        *error = "xwd file too short";
        return false;
    }
    const uint32_t headerSize = Be32(d, 0);
    const uint32_t format = Be32(d, 8);
    const uint32_t width = Be32(d, 16);
    const uint32_t height = Be32(d, 20);
    const uint32_t byteOrder = Be32(d, 28);
    const uint32_t bitsPerPixel = Be32(d, 44);
    const uint32_t bytesPerLine = Be32(d, 48);
    const uint32_t masks[3] = {Be32(d, 56), Be32(d, 60), Be32(d, 64)};
    const uint32_t colors = Be32(d, 76);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 || width > 16384 ||
        height > 16384) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "unexpected xwd format (want a 24- or 32-bit ZPixmap): format %u, %u bits, %ux%u, %zu bytes",
                      format, bitsPerPixel, width, height, d.size());
        *error = text;
        return false;
    }
    const size_t data = static_cast<size_t>(headerSize) + static_cast<size_t>(colors) * 12;
    const uint32_t bytes = bitsPerPixel / 8;
    if (bytesPerLine < width * bytes || d.size() < data + static_cast<size_t>(bytesPerLine) * height) {
        *error = "xwd file truncated";
        return false;
    }
    shot->width = static_cast<int>(width);
    shot->height = static_cast<int>(height);
    shot->pixels.assign(static_cast<size_t>(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = d.data() + data + static_cast<size_t>(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = line + x * bytes;
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i)
                v |= static_cast<uint32_t>(p[i]) << (8 * (byteOrder == 0 ? i : bytes - 1 - i));
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) rgb |= ((v & masks[c]) >> Shift(masks[c]) & 0xFF) << (16 - 8 * c);
            shot->pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    return true;
}

}  // namespace

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool GrabXScreen(XScreenShot* shot, std::string* error) {
    static int count = 0;
    char base[128];
    std::snprintf(base, sizeof(base), "/tmp/qx-ddraw-grab-%lu-%d", GetCurrentProcessId(), ++count);
    const std::string file = std::string(base) + ".xwd";
    const std::string failed = std::string(base) + ".failed";
    // Wine cannot wait on a Unix child, so the shell renames the finished
    // file into place (or leaves a marker) and the test polls for it.
    std::string command = "/bin/sh -c \"xwd -root -silent -out " + file + ".part && mv " + file +
                          ".part " + file + " || echo failed > " + failed + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        *error = "cannot start /bin/sh for xwd";
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::string dosFile = DosPath(file);
    const std::string dosFailed = DosPath(failed);
    for (int i = 0; i < 1000; ++i) {
        if (GetFileAttributesA(dosFile.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        if (GetFileAttributesA(dosFailed.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileA(dosFailed.c_str());
            *error = "xwd failed (is x11-apps installed and DISPLAY set?)";
            return false;
        }
        Sleep(20);
    }
    std::ifstream in(dosFile, std::ios::binary);
    if (!in) {
        *error = "no screenshot appeared";
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (!ParseXwd(data, shot, error)) return false;  // the file stays for a look
    if (!getenv("QX_KEEP_SCREENSHOTS")) DeleteFileA(dosFile.c_str());
    return true;
}
