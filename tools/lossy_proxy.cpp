/*
 * Forwards UDP datagrams between many clients and one host while dropping, duplicating, delaying
 * and reordering them. After Open, each Pass drains the sockets through Take, which decides a
 * datagram's fate and queues it, and then lets Release send what is due. Each client gets its own
 * upstream socket, so the socket on which a host reply arrives tells which client it belongs to.
 * Both directions share the options, the random generator and the counters.
 */
#include "tools/lossy_proxy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// A held datagram leaves at the latest this long after its delay, also when
// too few others arrive behind it to fill the reorder window.
constexpr uint32_t kReorderHoldMs = 10;
// Together with the listening socket, Pass hands at most 64 sockets to SelectRead.
constexpr uint32_t kClientsMax = 63;
// Larger than any UDP payload, so no datagram is cut short.
constexpr uint32_t kDatagramMax = 65536;
}  // namespace

// Reads a fraction or a percentage and rounds to the nearest thousandth: "0.1" and "10%" both give
// 100. Empty text, trailing characters, values above 1 (100%) and NaN return false and leave
// perMille untouched.
bool ParseRate(const char* text, uint32_t* perMille) {
    std::string t(text);
    bool percent = false;
    if (!t.empty() && t.back() == '%') {
        percent = true;
        t.pop_back();
    }
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Written as a negated comparison so that NaN fails as well as negative numbers.
    if (*end != '\0' || !(v >= 0)) return false;
    const double fraction = percent ? v / 100 : v;
    if (fraction > 1) return false;
    *perMille = uint32_t(fraction * 1000 + 0.5);
    return true;
}

LossyProxy::~LossyProxy() { Close(); }

bool LossyProxy::Open(uint32_t listenIpv4, uint16_t listenPort, const NetAddress& host,
                      const LossyProxyOptions& options) {
    options_ = options;
    if (options_.reorderWindow == 0) options_.reorderWindow = 1;
    host_ = host;
    random_.seed(options.seed);
    listen_ = Sockets().OpenUdp();
    if (listen_ == kNoSocket) return false;
    if (!Sockets().BindUdp(listen_, listenIpv4, listenPort) || !Sockets().SetNonBlocking(listen_)) {
        Close();
        return false;
    }
    return true;
}

uint16_t LossyProxy::Port() const {
    return listen_ == kNoSocket ? 0 : Sockets().LocalPort(listen_);
}

// The draw lies in 0..999, so a rate of 0 never hits and 1000 always does.
bool LossyProxy::Chance(uint32_t perMille) { return random_() % 1000 < perMille; }

void LossyProxy::Take(Direction& direction, SocketHandle via, const NetAddress& to,
                      const uint8_t* data, uint32_t size, uint32_t now) {
    counts_.received++;
    if (Chance(options_.dropPerMille)) {
        counts_.dropped++;
        return;
    }
    const int copies = Chance(options_.duplicatePerMille) ? 2 : 1;
    if (copies == 2) counts_.duplicated++;
    for (int i = 0; i < copies; i++) {
        // A datagram can overtake at most reorderWindow - 1 others. With a window of 4 and two
        // held, back is 0..2, where 0 means the end of the queue; a window of 1 keeps arrival
        // order.
        const uint32_t reach = std::min<uint32_t>(options_.reorderWindow - 1,
                                                  uint32_t(direction.held.size()));
        const uint32_t back = reach ? random_() % (reach + 1) : 0;
        Held held{now, via, to, std::vector<uint8_t>(data, data + size)};
        direction.held.insert(direction.held.end() - std::ptrdiff_t(back), std::move(held));
    }
}

void LossyProxy::Release(Direction& direction, uint32_t now) {
    while (!direction.held.empty()) {
        const Held& front = direction.held.front();
        // Unsigned subtraction stays right when the tick counter wraps past zero.
        const uint32_t waited = now - front.arrived;
        if (waited < options_.delayMs) break;
        // With a window of 4 and a delay of 50 ms, the front leaves after 50 ms if four are held,
        // but after 60 ms if fewer are. Only the front is tested, which keeps the order Take
        // chose.
        if (direction.held.size() < options_.reorderWindow &&
            waited < options_.delayMs + kReorderHoldMs)
            break;
        Sockets().SendTo(front.via, front.bytes.data(), uint32_t(front.bytes.size()), front.to);
        counts_.forwarded++;
        direction.held.pop_front();
    }
}

void LossyProxy::Pass(uint32_t waitMs) {
    SocketLayer& net = Sockets();
    std::vector<SocketHandle> sockets;
    sockets.push_back(listen_);
    for (const auto& entry : upstream_) sockets.push_back(entry.second);
    net.SelectRead(sockets.data(), uint32_t(sockets.size()), waitMs);
    // One time serves the whole pass, so with no delay and a window of 1 a datagram goes out in
    // the pass that received it.
    const uint32_t now = NetTick();
    std::vector<uint8_t> buffer(kDatagramMax);
    NetAddress from;
    // Zero is a valid length for an empty datagram, so only a negative result ends the draining.
    // The sockets must be non-blocking, or the last read would stall.
    for (int r; (r = net.RecvFrom(listen_, buffer.data(), kDatagramMax, &from)) >= 0;) {
        const auto key = std::make_pair(from.ipv4, from.port);
        auto it = upstream_.find(key);
        if (it == upstream_.end()) {
            // Datagrams from clients beyond the limit are discarded before Take and appear in no
            // counter.
            if (upstream_.size() >= kClientsMax) continue;
            const SocketHandle s = net.OpenUdp();
            if (s == kNoSocket) continue;
            if (!net.BindUdp(s, 0, 0) || !net.SetNonBlocking(s)) {
                net.Close(s);
                continue;
            }
            it = upstream_.emplace(key, s).first;
            clientOf_[s] = from;
        }
        Take(toHost_, it->second, host_, buffer.data(), uint32_t(r), now);
    }
    for (const auto& entry : upstream_) {
        const NetAddress& client = clientOf_[entry.second];
        for (int r; (r = net.RecvFrom(entry.second, buffer.data(), kDatagramMax, &from)) >= 0;)
            Take(toClients_, listen_, client, buffer.data(), uint32_t(r), now);
    }
    Release(toHost_, now);
    Release(toClients_, now);
}

// The short wait bounds how long a stop request or a due datagram goes unnoticed when no traffic
// arrives.
void LossyProxy::Run(const StopRequest* stop) {
    while (!StopRaised(stop)) Pass(2);
}

// Leaves no handles behind, so the destructor can follow an explicit Close without closing a
// socket twice.
void LossyProxy::Close() {
    for (const auto& entry : upstream_) Sockets().Close(entry.second);
    upstream_.clear();
    clientOf_.clear();
    if (listen_ != kNoSocket) Sockets().Close(listen_);
    listen_ = kNoSocket;
}
