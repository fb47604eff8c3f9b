// kaillera_relay [port] [players] [--hold CALL]...: the stand-in clients'
// relay on 127.0.0.1 (tools/kaillera_relay.h); prints the port it listens
// on and relays one game. At each held call it prints "hold CALL frames N"
// and waits for a line on its standard input before it answers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/kaillera_relay.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kaillera_relay [port] [players 1-4] [--hold CALL]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    KailleraRelayScript script;
    int port = 0;
    int plain = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--hold") == 0) {
            if (i + 1 >= argc) return Usage();
            const long call = std::atol(argv[++i]);
            if (call < 0) return Usage();
            script.holdCalls.insert(static_cast<uint32_t>(call));
        } else if (plain == 0) {
            port = std::atoi(argv[i]);
            plain++;
        } else if (plain == 1) {
            script.players = std::atoi(argv[i]);
            plain++;
        } else {
            return Usage();
        }
    }
    if (port < 0 || port > 65535 || script.players < 1 || script.players > 4) return Usage();
    script.hold = [](uint32_t call, uint32_t frameCalls) {
        std::printf("hold %u frames %u\n", call, frameCalls);
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return;
    };
    KailleraRelay relay(script);
    if (!relay.Listen(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "kaillera_relay: cannot listen\n");
        return 1;
    }
    std::printf("%u\n", relay.Port());
    std::fflush(stdout);
    relay.Run();
    return 0;
}
