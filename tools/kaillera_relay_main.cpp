// kaillera_relay [port] [players]: the stand-in clients' relay on
// 127.0.0.1 (tools/kaillera_relay.h); prints the port it listens on and
// relays one game.
#include <cstdio>
#include <cstdlib>

#include "tools/kaillera_relay.h"

int main(int argc, char** argv) {
    KailleraRelayScript script;
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    if (argc > 2) script.players = std::atoi(argv[2]);
    if (port < 0 || port > 65535 || script.players < 1 || script.players > 4) {
        std::fprintf(stderr, "usage: kaillera_relay [port] [players 1-4]\n");
        return 2;
    }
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
