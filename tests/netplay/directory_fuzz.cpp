// Arbitrary directory answers: to each list dialect (the dialects before it
// answering "ERR") and to a TCP and a UDP registration, over fake sockets and
// a fake clock. Nothing may crash, no list holds more than 100 games, and a
// registration's result is one of the texts the hosting code knows or the
// directory's own line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netplay/directory_client.h"
#include "tests/netplay/fake_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 5;
    const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);
    qxtest::FakeNetScope f;
    if (mode < 3) {
        // mode 0: LISTUDP answers; 1: LIST3 after one ERR; 2: LIST2 after two.
        f.net.names["dir"] = 0x0100007F;
        std::vector<SocketHandle> links;
        f.net.onSend = [&](int) {
            const SocketHandle s = SocketHandle(f.net.ends.size() - 1);
            if (!links.empty() && links.back() == s) return;
            links.push_back(s);
            f.net.Feed(s, int(links.size()) <= mode ? std::string("ERR\n") : answer);
            f.net.End(s).peerClosed = true;
        };
        std::vector<std::string> addresses, lines, fingerprints;
        std::vector<uint8_t> transports;
        ListWaitingGames("dir", false, &addresses, &lines, &fingerprints, &transports);
        if (addresses.size() > kMaxListedGames || lines.size() != addresses.size() ||
            fingerprints.size() != addresses.size() || transports.size() != addresses.size())
            __builtin_trap();
        for (size_t i = 0; i < lines.size(); i++)
            if (addresses[i].empty() || transports[i] > 1 || !fingerprints[i].empty()) __builtin_trap();
        return 0;
    }
    const bool udp = mode == 4;
    const auto link = f.net.NewPair();
    const auto listener = f.net.NewPair();
    f.net.Feed(link.first, answer);
    int installed = 0;
    ProbeReplyInstaller install;
    if (udp)
        install = [&](const std::string& probe, const std::string& proof) {
            if (!probe.empty() && (probe.size() != 41 || proof.size() != 41)) __builtin_trap();
            installed += probe.empty() ? -1 : 1;
        };
    const std::string result = RegisterWaitingGame(link.first, listener.first,
                                                   {10000, 4, "Title", "Nick"}, install, nullptr);
    if (installed != 0) __builtin_trap();  // the probe texts are always taken out
    if (result.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
