// libFuzzer target over the memory view's arithmetic and the palette
// editor's field reader: any sequence of sizes, scrolls, wheel turns, clicks,
// keys and typed characters leaves the view's cursor and scroll position in
// range, and a field's text always reads as a colour value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/memory_view.h"
#include "ui/palette_edit.h"

namespace {

class Memory : public MemoryViewMemory {
  public:
    uint8_t Read(uint16_t address) override { return bytes[address]; }
    void Write(uint16_t address, uint8_t value) override { bytes[address] = value; }
    uint8_t bytes[65536] = {};
};

void Check(const MemoryViewModel& m) {
    if (m.scrollPos < 0 || m.scrollPos > (m.scrollMax < 0 ? 0 : m.scrollMax)) __builtin_trap();
    if (m.topAddress != 16 * m.scrollPos) __builtin_trap();
    if (m.cursorNibble < 0 || m.cursorNibble > 31) __builtin_trap();
    if (m.cursorRow < 0 || (m.rowCount > 0 && m.cursorRow > m.rowCount - 1)) __builtin_trap();
    if (m.rowCount > 0 && m.rowCount <= 4096 && m.topAddress + 16 * (m.rowCount - 1) > 0xFFF0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Memory memory;
    MemoryViewModel m;
    size_t i = 0;
    auto next = [&]() -> int { return i < size ? data[i++] : 0; };
    m.Create(next() * 4);
    while (i < size) {
        const int op = next();
        switch (op % 6) {
            case 0:
                m.Resize(next() * 4);
                break;
            case 1:
                m.Scroll(MemoryScroll(next() % 8), next() * 17);
                break;
            case 2:
                m.Wheel((next() - 128) * 3, next() & 1);
                break;
            case 3:
                m.Click(next() * 2, next() * 2);
                break;
            case 4:
                m.Key(MemoryKey(next() % 8));
                break;
            case 5:
                m.Type(char(next()), memory);
                break;
        }
        Check(m);
    }
    const ComponentText text = ReadComponentText(std::string(reinterpret_cast<const char*>(data), size));
    if (text.value < 0 || text.value > 255) __builtin_trap();
    if (text.correct != !text.corrected.empty()) __builtin_trap();
    return 0;
}
