// Loading the Kaillera client library under wine: the stand-ins with plain
// and with only decorated export names load, one that lacks an entry point
// and a folder without the library do not.
#include "netplay/kaillera_client.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/base/scratch_folder_win.h"

namespace {

std::string StandIn(const char* kind) {
    return qxtest::ExeFolder() + "..\\test-kaillera\\" + kind + "\\";
}

TEST(KailleraClientTest, DecoratedNames) {
    EXPECT_EQ(KailleraDecoratedName(kKailleraExports[0]), "_kailleraInit@0");
    EXPECT_EQ(KailleraDecoratedName(kKailleraExports[2]), "_kailleraSetInfos@4");
    EXPECT_EQ(KailleraDecoratedName(kKailleraExports[3]), "_kailleraSelectServerDialog@4");
    EXPECT_EQ(KailleraDecoratedName(kKailleraExports[4]), "_kailleraModifyPlayValues@8");
    EXPECT_EQ(KailleraDecoratedName(kKailleraExports[5]), "_kailleraChatSend@4");
    EXPECT_EQ(KailleraDecoratedName(kKailleraExports[6]), "_kailleraEndGame@0");
}

TEST(KailleraClientTest, StandInsLoad) {
    for (const char* kind : {"plain", "decorated"}) {
        KailleraClient client;
        ASSERT_TRUE(LoadKailleraClient(StandIn(kind), client)) << kind;
        HMODULE module = static_cast<HMODULE>(client.module);
        // The decorated stand-in really has no plain name to find.
        EXPECT_EQ(GetProcAddress(module, "kailleraInit") != nullptr,
                  std::string(kind) == "plain") << kind;
        EXPECT_EQ(client.kailleraInit(), 1) << kind;
        EXPECT_EQ(client.kailleraInit(), 2) << kind;
        uint8_t values[64] = {0x41};
        EXPECT_EQ(client.kailleraModifyPlayValues(values, 1), 1) << kind;
        EXPECT_EQ(client.kailleraShutdown(), 0) << kind;
        ASSERT_NE(client.kailleraSetInfos, nullptr);
        ASSERT_NE(client.kailleraSelectServerDialog, nullptr);
        ASSERT_NE(client.kailleraChatSend, nullptr);
        ASSERT_NE(client.kailleraEndGame, nullptr);
        FreeKailleraClient(client);
        EXPECT_EQ(client.module, nullptr);
        EXPECT_EQ(client.kailleraInit, nullptr);
        EXPECT_EQ(GetModuleHandleA((StandIn(kind) + kKailleraLibraryName).c_str()), nullptr) << kind;
    }
}

TEST(KailleraClientTest, MissingLibraryOrEntryPoint) {
    qxtest::ScratchFolder empty("qx-kaillera");
    for (const std::string& folder : {empty.path(), StandIn("incomplete")}) {
        KailleraClient client;
        client.module = reinterpret_cast<void*>(1);  // cleared on failure
        EXPECT_FALSE(LoadKailleraClient(folder, client)) << folder;
        EXPECT_EQ(client.module, nullptr);
        EXPECT_EQ(client.kailleraInit, nullptr);
        // A library without every entry point is not kept loaded.
        EXPECT_EQ(GetModuleHandleA((folder + kKailleraLibraryName).c_str()), nullptr) << folder;
    }
}

}  // namespace
