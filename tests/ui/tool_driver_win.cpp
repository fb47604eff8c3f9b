// Drives the program's tool windows and dialogs for the GUI tests of the
// cheat and debug tools and the AVI conversion (tests/ui/*_gui_test.sh),
// beside the shell's driver (tests/shell/open_driver_win.cpp), which finds
// and commands the main window. Windows are named by their title (a title
// ending in "*" names every title that begins with the rest); controls by
// their identifier. One command per run; results go to stdout, and the exit
// code is 0 on success.
//
//   write-roms DIR                   the generated test cartridges
//   wait TITLE MS | gone TITLE MS    wait until a visible window has / no longer has the title
//   click TITLE ID                   a button (or check box, radio button) clicked
//   command TITLE ID                 WM_COMMAND ID posted to the window
//   set-text TITLE ID TEXT | text TITLE ID    a control's text (ID 0: the window's own)
//   checked TITLE ID | enabled TITLE ID       "1" or "0"
//   rows TITLE ID                    the number of rows of a list view
//   cell TITLE ID ROW COLUMN         a list view cell's text
//   image TITLE ID ROW               a list view row's state image (1-based, 0 none)
//   select TITLE ID ROW              selects and focuses one row
//   row-point TITLE ID ROW           "x y" on screen of the middle of a row's first cell
//   key TITLE ID VK                  a key pressed in a control (virtual-key code)
//   char TITLE CHARS                 characters typed into a window (WM_CHAR)
//   message TITLE MSG WPARAM LPARAM  any message sent to a window; prints the result
//   move TITLE X Y                   moves a window (its size stays)
//   client TITLE                     "x y w h" of the window's client area on screen
//   pick TITLE ID INDEX              selects item INDEX of a combo box
//   pick-text TITLE ID TEXT          selects the combo box item that begins with TEXT,
//                                    as the user's choice (its owner is told)
//   pid TITLE                        the id of the process that owns the window
//   title TITLE                      the window's whole title
//   foreground                       the title of the foreground window
//   compare-view KIND SHOT.ppm       the client area of the name-table, pattern (BG0) or
//                                    palette view ("nametable", "pattern", "palette") in a
//                                    screenshot against the still picture's memory
//   read-bus ADDRESS                 the byte memory holds there (RAM or a mapped page)
//   hold-file PATH MARKER            keeps the file open without sharing, as a media player
//                                    may, from printing "held" until MARKER is removed
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/palette.h"
#include "shell/main_frame_win.h"
#include "shell/startup.h"
#include "shell/startup_win.h"
#include "tests/shell/open_test_roms.h"
#include "tests/shell/pnm_picture.h"

namespace {

int Fail(const char* format, const char* detail = "") {
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    return 1;
}

struct TitleSearch {
    const char* title;
    HWND found;
};

BOOL CALLBACK FindTitleProc(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TitleSearch*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    const size_t length = std::strlen(search->title);
    const bool prefix = length > 0 && search->title[length - 1] == '*';
    if (prefix ? std::strncmp(text, search->title, length - 1) != 0
               : std::strcmp(text, search->title) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindTitle(const char* title) {
    TitleSearch search = {title, nullptr};
    EnumWindows(FindTitleProc, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitTitle(const char* title, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindTitle(title);
        if (window != nullptr || GetTickCount() - start > ms) return window;
        Sleep(50);
    }
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* ok = nullptr) {
    DWORD_PTR result = 0;
    const BOOL sent = SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000,
                                          &result);
    if (ok != nullptr) *ok = sent != 0;
    return LRESULT(result);
}

// Memory inside the program's process, for the list-view messages that
// carry pointers.
class RemoteBuffer {
  public:
    RemoteBuffer(HWND window, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_ != nullptr)
            address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_ != nullptr) CloseHandle(process_);
    }
    bool ok() const { return address_ != nullptr; }
    char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
    bool Write(size_t offset, const void* data, size_t size) {
        return WriteProcessMemory(process_, at(offset), data, size, nullptr) != 0;
    }
    bool Read(size_t offset, void* data, size_t size) {
        return ReadProcessMemory(process_, at(offset), data, size, nullptr) != 0;
    }

  private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    size_t size_;
};

// The still picture's memory as its program leaves it, and the palette
// index each view shows at a client pixel.
class StillPicture {
  public:
    StillPicture()
        : palette_(StillPicturePalette()), nameTable_(StillPictureNameTable()), rom_(StillPictureRom()) {}

    int NameTableIndex(int x, int y) const {
        // Tables 0 and 1 share the first table's memory; 2 and 3 the second's,
        // which the program leaves zero.
        if (y >= 240) return palette_[size_t(TilePixel(0, x % 8, y % 8))];
        x %= 256;
        const int j = y / 8, k = x / 8;
        const uint8_t attribute = nameTable_[size_t(960 + 8 * (j / 4) + k / 4)];
        const int group = (attribute >> (((j / 2) & 1) * 4 + ((k / 2) & 1) * 2)) & 3;
        return palette_[size_t(TilePixel(nameTable_[size_t(32 * j + k)], x % 8, y % 8) + 4 * group)];
    }
    int PatternIndex(int x, int y) const {
        return palette_[size_t(TilePixel((y / 8) * 16 + x / 8, x % 8, y % 8))];
    }
    int PaletteIndex(int x, int y) const { return palette_[size_t((y < 16 ? 0 : 16) + x / 16)]; }

  private:
    // Pixel (x, y) of CHR tile 0-511.
    int TilePixel(int tile, int x, int y) const {
        const size_t at = 16 + 16384 + size_t(tile) * 16 + size_t(y);
        return ((rom_[at] >> (7 - x)) & 1) | (((rom_[at + 8] >> (7 - x)) & 1) << 1);
    }
    std::vector<uint8_t> palette_, nameTable_, rom_;
};

// The view's client area in the screenshot against what it must show.
int CompareView(HWND window, const std::string& kind, const char* shotPath) {
    Picture shot;
    if (!ReadPnm(shotPath, &shot) || shot.channels != 3) return Fail("cannot read %s", shotPath);
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    if (origin.x < 0 || origin.y < 0 || origin.x + client.right > shot.width ||
        origin.y + client.bottom > shot.height)
        return Fail("the view lies outside the screenshot");
    const StillPicture still;
    int mismatches = 0;
    for (int y = 0; y < client.bottom; y++) {
        for (int x = 0; x < client.right; x++) {
            int index;
            if (kind == "nametable")
                index = still.NameTableIndex(x, y);
            else if (kind == "pattern")
                index = still.PatternIndex(x, y);
            else
                index = still.PaletteIndex(x, y);
            const unsigned char* want = &BuiltInPalette[(index & 0x3F) * 3];
            const unsigned char* got = shot.At(origin.x + x, origin.y + y);
            if (std::memcmp(want, got, 3) != 0) {
                if (mismatches < 5)
                    std::fprintf(stderr, "pixel %d,%d: want %d %d %d (index %d), got %d %d %d\n", x, y,
                                 want[0], want[1], want[2], index, got[0], got[1], got[2]);
                mismatches++;
            }
        }
    }
    std::printf("compared %ld x %ld pixels: %d differ\n", client.right, client.bottom, mismatches);
    return mismatches == 0 && client.right > 0 ? 0 : 1;
}

HWND Control(HWND window, int id) { return id == 0 ? window : GetDlgItem(window, id); }

int Run(int argc, char** argv) {
    if (argc < 2) return Fail("usage: tool_driver COMMAND ...");
    const std::string command = argv[1];
    auto arg = [&](int i) -> const char* { return i < argc ? argv[i] : ""; };
    auto num = [&](int i) { return int(std::strtol(arg(i), nullptr, 0)); };

    if (command == "write-roms") {
        const std::string dir = arg(2);
        return WriteBytes(dir + "\\counter.nes", CounterRom()) &&
                       WriteBytes(dir + "\\still.nes", StillPictureRom()) &&
                       WriteBytes(dir + "\\barcode.nes", BarcodeReaderRom()) &&
                       WriteBytes(dir + "\\vs.nes", VsDipViewerRom())
                   ? 0
                   : Fail("cannot write into %s", dir.c_str());
    }
    if (command == "read-bus") {
        HWND main = FindRunningMainWindow();
        if (main == nullptr) return Fail("no main window");
        bool ok = false;
        const LRESULT value = Send(main, MainFrameMessage::Query, kQueryPeekMemory, num(2), &ok);
        if (!ok || value < 0) return Fail("no answer");
        std::printf("%ld\n", long(value));
        return 0;
    }
    if (command == "foreground") {
        char text[256] = {};
        GetWindowTextA(GetForegroundWindow(), text, sizeof text);
        std::printf("%s\n", text);
        return 0;
    }
    if (command == "compare-view") {
        const std::string kind = arg(2);
        const char* title = kind == "nametable" ? "NameTableView"
                            : kind == "pattern" ? "PatternView BG0"
                                                : "PaletteView";
        HWND view = WaitTitle(title, 5000);
        if (view == nullptr) return Fail("no window \"%s\"", title);
        return CompareView(view, kind, arg(3));
    }
    if (command == "hold-file") {
        HANDLE file = CreateFileA(arg(2), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Fail("cannot open %s", arg(2));
        std::printf("held\n");
        std::fflush(stdout);
        // A forgotten holder must not outlive its test by much.
        const DWORD start = GetTickCount();
        int code = 0;
        while (GetFileAttributesA(arg(3)) != INVALID_FILE_ATTRIBUTES) {
            if (GetTickCount() - start > 120000) {
                code = Fail("%s was not removed within 120 s", arg(3));
                break;
            }
            Sleep(50);
        }
        CloseHandle(file);
        return code;
    }
    if (command == "gone") {
        const DWORD start = GetTickCount();
        while (FindTitle(arg(2)) != nullptr) {
            if (GetTickCount() - start > DWORD(num(3))) return Fail("\"%s\" is still there", arg(2));
            Sleep(50);
        }
        return 0;
    }

    HWND window = WaitTitle(arg(2), command == "wait" ? DWORD(num(3)) : 5000);
    if (window == nullptr) return Fail("no window \"%s\"", arg(2));
    if (command == "wait") return 0;
    if (command == "client") {
        RECT rect;
        GetClientRect(window, &rect);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, rect.right, rect.bottom);
        return 0;
    }
    if (command == "pid") {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        std::printf("%lu\n", static_cast<unsigned long>(pid));
        return 0;
    }
    if (command == "title") {
        char text[256] = {};
        GetWindowTextA(window, text, sizeof text);
        std::printf("%s\n", text);
        return 0;
    }
    if (command == "move") {
        SetWindowPos(window, nullptr, num(3), num(4), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    if (command == "command") {
        PostMessageA(window, WM_COMMAND, WPARAM(num(3)), 0);
        return 0;
    }
    if (command == "char") {
        for (const char* c = arg(3); *c; c++) Send(window, WM_CHAR, WPARAM(uint8_t(*c)), 1);
        return 0;
    }
    if (command == "message") {
        bool ok = false;
        const LRESULT result = Send(window, UINT(num(3)), WPARAM(num(4)), LPARAM(num(5)), &ok);
        if (!ok) return Fail("no answer");
        std::printf("%ld\n", long(result));
        return 0;
    }

    HWND control = Control(window, num(3));
    if (control == nullptr) return Fail("no control %s", arg(3));
    if (command == "click") {
        // Posted: the click may open a modal dialog.
        PostMessageA(control, BM_CLICK, 0, 0);
        return 0;
    }
    if (command == "pick") {
        if (Send(control, CB_SETCURSEL, WPARAM(num(4)), 0) != num(4)) return Fail("no item %s", arg(4));
        return 0;
    }
    if (command == "pick-text") {
        const LRESULT item = Send(control, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(arg(4)));
        if (item == CB_ERR) return Fail("no item \"%s\"", arg(4));
        Send(window, WM_COMMAND, MAKEWPARAM(num(3), CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
        return 0;
    }
    if (command == "set-text") {
        Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg(4)));
        return 0;
    }
    if (command == "text") {
        char text[1024] = {};
        Send(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        std::printf("%s\n", text);
        return 0;
    }
    if (command == "checked") {
        std::printf("%d\n", Send(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (command == "enabled") {
        std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
        return 0;
    }
    if (command == "rows") {
        std::printf("%ld\n", long(Send(control, LVM_GETITEMCOUNT, 0, 0)));
        return 0;
    }
    if (command == "image") {
        const LRESULT state = Send(control, LVM_GETITEMSTATE, WPARAM(num(4)), LVIS_STATEIMAGEMASK);
        std::printf("%ld\n", long((state >> 12) & 0xF));
        return 0;
    }
    if (command == "key") {
        Send(control, WM_KEYDOWN, WPARAM(num(4)), 1);
        Send(control, WM_KEYUP, WPARAM(num(4)), 0xC0000001);
        return 0;
    }
    if (command == "row-point") {
        RemoteBuffer remote(control, sizeof(RECT));
        if (!remote.ok()) return Fail("no memory in the program's process");
        RECT rect = {LVIR_LABEL, 0, 0, 0};
        remote.Write(0, &rect, sizeof rect);
        if (!Send(control, LVM_GETITEMRECT, WPARAM(num(4)), reinterpret_cast<LPARAM>(remote.at(0))))
            return Fail("no row %s", arg(4));
        remote.Read(0, &rect, sizeof rect);
        POINT middle = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(control, &middle);
        std::printf("%ld %ld\n", middle.x, middle.y);
        return 0;
    }
    if (command == "cell" || command == "select") {
        RemoteBuffer remote(control, sizeof(LVITEMA) + 512);
        if (!remote.ok()) return Fail("no memory in the program's process");
        LVITEMA item = {};
        if (command == "cell") {
            item.iSubItem = num(5);
            item.pszText = remote.at(sizeof item);
            item.cchTextMax = 512;
            remote.Write(0, &item, sizeof item);
            Send(control, LVM_GETITEMTEXTA, WPARAM(num(4)), reinterpret_cast<LPARAM>(remote.at(0)));
            char text[513] = {};
            remote.Read(sizeof item, text, 512);
            std::printf("%s\n", text);
            return 0;
        }
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = 0;
        remote.Write(0, &item, sizeof item);
        Send(control, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(remote.at(0)));
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        remote.Write(0, &item, sizeof item);
        Send(control, LVM_SETITEMSTATE, WPARAM(num(4)), reinterpret_cast<LPARAM>(remote.at(0)));
        return 0;
    }
    return Fail("unknown command %s", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int code = Run(argc, argv);
    std::fflush(stdout);
    return code;
}
