// libFuzzer target over the launcher's list-file reader (and the cells of
// the rows it reads) and its image probe.
// The first input byte picks what the rest feeds: 0 a list file, else an
// image given to the probe.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "ui/launcher_items.h"
#include "ui/launcher_probe.h"
#include "ui/launcher_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    if (data[0] == 0) {
        static const std::string path = "/tmp/qx-launcher-fuzz-" + std::to_string(getpid()) + ".lst";
        FILE* fp = std::fopen(path.c_str(), "wb");
        if (!fp) return 0;
        if (bodySize) std::fwrite(body, 1, bodySize, fp);
        std::fclose(fp);
        std::vector<LauncherItem> items;
        ReadLauncherList(path, &items);
        // Whatever was read writes and reads back to the same records (the
        // last text may lose a carriage return that ended its line).
        for (const LauncherItem& item : items) {
            LauncherItem again;
            if (!ParseLauncherLine(FormatLauncherLine(item), &again)) __builtin_trap();
            if (again.fileName != item.fileName || again.folder != item.folder ||
                again.kind != item.kind || again.crc != item.crc || again.info != item.info) {
                __builtin_trap();
            }
            // Every cell of a row read from the file can be shown.
            for (int kind = 0; kind < kLauncherColumnKinds; ++kind) LauncherCellText(again, kind);
            LauncherRowImage(again);
        }
        std::remove(path.c_str());
    } else {
        LauncherItem item;
        ProbeLauncherImage(body, bodySize, &item);
    }
    return 0;
}
