/*
 * Hands out the socket layer and clock in use: each accessor reads an atomic override pointer and
 * falls back to the platform's instance while it is null. The overrides are not owned here, so a
 * replacement must outlive its use.
 */
#include "netplay/socket_layer.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {
std::atomic<SocketLayer*> layerOverride{nullptr};
std::atomic<NetClockSource*> clockOverride{nullptr};
}  // namespace

SocketLayer& Sockets() {
    SocketLayer* layer = layerOverride.load(std::memory_order_acquire);
    return layer ? *layer : SystemSocketLayer();
}

NetClockSource& NetClock() {
    NetClockSource* clock = clockOverride.load(std::memory_order_acquire);
    return clock ? *clock : SystemNetClock();
}

SocketLayer* SetSocketLayer(SocketLayer* layer) { return layerOverride.exchange(layer); }
NetClockSource* SetNetClock(NetClockSource* clock) { return clockOverride.exchange(clock); }

uint32_t LoopbackIpv4() {
    // Built from bytes, the value is in network order on either endianness.
    const uint8_t bytes[4] = {127, 0, 0, 1};
    uint32_t v;
    static_assert(sizeof v == sizeof bytes, "IPv4 is 4 bytes");
    std::memcpy(&v, bytes, 4);
    return v;
}

void NetClockSource::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
