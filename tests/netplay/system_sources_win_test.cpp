// Windows only: system libraries by full path and code-page conversion.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "netplay/system_library_win.h"
#include "netplay/text_codec.h"

namespace {

TEST(SystemLibraryWin, LoadsOnlyFromTheSystemFolder) {
    HMODULE bcrypt = LoadSystemLibrary("bcrypt.dll");
    // This has to stop the test, because GetModuleFileNameA with a null handle gives the path of
    // the running program instead.
    ASSERT_NE(bcrypt, nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(bcrypt, path, MAX_PATH);
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    // Windows paths ignore case, and the two calls may spell the folder differently, so the prefix
    // is compared without regard to case.
    EXPECT_EQ(_strnicmp(path, folder, strlen(folder)), 0) << path;
    FreeLibrary(bcrypt);
    EXPECT_EQ(LoadSystemLibrary("no-such-library.dll"), nullptr);
    // A name that makes the path longer than 260 characters is refused
    // before any load.
    EXPECT_EQ(LoadSystemLibrary((std::string(250, 'a') + ".dll").c_str()), nullptr);
}

// Text that is not valid in its source code page comes back byte for byte. In "bad\xC3(" the byte
// C3 opens a two-byte sequence, but '(' cannot continue it. C3 A9 is valid and gives E9, the same
// letter in 1252.
TEST(RecodeTextWin, ConvertsOrReturnsTheInput) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t from, to;
        std::string result;
    } cases[] = {
        {"UTF-8 to 1252", "caf\xC3\xA9", kCodePageUtf8, 1252, "caf\xE9"},
        {"1252 to UTF-8", "caf\xE9", 1252, kCodePageUtf8, "caf\xC3\xA9"},
        {"ASCII through the ANSI code page", "Player 1", kCodePageAnsi, kCodePageUtf8, "Player 1"},
        {"invalid UTF-8 unchanged", "bad\xC3(", kCodePageUtf8, kCodePageAnsi, "bad\xC3("},
        {"lone continuation byte unchanged", "\x80", kCodePageUtf8, 1252, "\x80"},
        {"empty", "", kCodePageAnsi, kCodePageUtf8, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RecodeText(c.text, c.from, c.to), c.result) << c.name;
}

}  // namespace
