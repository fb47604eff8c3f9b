// udp_lossy_proxy: forwards UDP datagrams between clients and a game host,
// losing, repeating, reordering and delaying them, to try the UDP tunnel on
// a bad network. PORT 0 takes any free port; the first line printed names
// the one it listens on.
//   udp_lossy_proxy --listen PORT --host HOST:PORT [--seed N] [--drop RATE]
//                   [--duplicate RATE] [--reorder WINDOW] [--delay MS]
// RATE is a fraction (0.1) or a percentage (10%). Runs until interrupted,
// then prints what it did.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "netplay/transport.h"
#include "tools/lossy_proxy.h"

namespace {

StopRequest stopRequest{0};

void OnSignal(int) { stopRequest.store(1); }

int Usage() {
    std::fprintf(stderr,
                 "usage: udp_lossy_proxy --listen PORT --host HOST:PORT [--seed N] [--drop RATE]\n"
                 "                       [--duplicate RATE] [--reorder WINDOW] [--delay MS]\n");
    return 2;
}

bool ParseNumber(const char* text, uint32_t maximum, uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || v > maximum) return false;
    *out = uint32_t(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    LossyProxyOptions options;
    uint32_t listenPort = 0;
    bool listenSet = false;
    std::string host;
    for (int i = 1; i < argc; i++) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        bool ok;
        if (name == "--listen") ok = (listenSet = ParseNumber(value, 65535, &listenPort));
        else if (name == "--host") ok = (host = value, true);
        else if (name == "--seed") ok = ParseNumber(value, 0xFFFFFFFFu, &options.seed);
        else if (name == "--drop") ok = ParseRate(value, &options.dropPerMille);
        else if (name == "--duplicate") ok = ParseRate(value, &options.duplicatePerMille);
        else if (name == "--reorder") ok = ParseNumber(value, 1024, &options.reorderWindow);
        else if (name == "--delay") ok = ParseNumber(value, 60000, &options.delayMs);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "udp_lossy_proxy: bad option %s %s\n", name.c_str(), value);
            return Usage();
        }
    }
    NetAddress hostAddress;
    if (!listenSet || host.empty() || !ResolveHostPort(host, 0, &hostAddress)) return Usage();
    LossyProxy proxy;
    if (!proxy.Open(0, uint16_t(listenPort), hostAddress, options)) {
        std::fprintf(stderr, "udp_lossy_proxy: cannot listen on UDP port %u\n", listenPort);
        return 1;
    }
    std::printf("listening on UDP port %u\n", unsigned(proxy.Port()));
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    proxy.Run(&stopRequest);
    const LossyProxyCounts& c = proxy.Counts();
    std::printf("received %llu dropped %llu duplicated %llu forwarded %llu\n",
                static_cast<unsigned long long>(c.received), static_cast<unsigned long long>(c.dropped),
                static_cast<unsigned long long>(c.duplicated),
                static_cast<unsigned long long>(c.forwarded));
    return 0;
}
