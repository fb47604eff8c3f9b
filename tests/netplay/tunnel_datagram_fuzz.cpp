// Sequences of datagrams, time steps and program actions fed to a host-mode
// and a client-mode UDP tunnel on a fake clock and fake sockets: never a
// crash, buffers and the stream list stay within their limits, every
// datagram sent is a well-formed tunnel datagram or the installed 41-byte
// proof.
//
// Input: records of an op byte and its operands, until the input ends.
//   op & 7 == 0..3  a datagram: bit 0 to the client (else the host), bit 1
//                   built from fields (else raw bytes), op >> 3 picks the
//                   sender; then a time step byte (x 16 ms) and the body:
//                   fields = type, id choice, sequence offset, payload size;
//                   raw = size byte n (n below 8, else (n - 8) x 5) and that
//                   many bytes; one byte 0 or 1 stands for the probe, exact
//                   or with one byte changed
//   op & 7 == 4     the program writes: stream byte, size byte (x 8)
//   op & 7 == 5     the program closes its end of a stream: stream byte
//   op & 7 == 6     a stream's local writes stall or go on: stream byte
//   op & 7 == 7     a long silence: two bytes of milliseconds
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netplay/udp_tunnel.h"
#include "tests/netplay/fake_net.h"
#include "tests/netplay/fuzz_input.h"

namespace {

using qxfuzz::Check;
using qxfuzz::Reader;

class Checker final : public DatagramSender {
 public:
    NetBytes proof;
    size_t sent = 0;
    void SendDatagram(const NetAddress&, const uint8_t* data, uint32_t size) override {
        sent++;
        TunnelDatagram d;
        if (ParseTunnelDatagram(data, size, &d)) return;
        // Anything else is the proof, whole.
        Check(size <= kTunnelProbeSize);
        Check(NetBytes(data, data + size) == proof);
    }
};

void CheckStreams(const UdpTunnel& tunnel, size_t maximum) {
    Check(tunnel.Streams().size() <= maximum);
    for (const auto& s : tunnel.Streams()) {
        Check(s->received.size() <= kTunnelWindow);
        Check(s->sendWindow.size() <= kTunnelWindow);
        for (const auto& r : s->received) {
            Check(r.first - s->nextExpected < kTunnelWindow);
            Check(!r.second.empty() && r.second.size() <= kTunnelSegmentMax);
        }
        for (const auto& w : s->sendWindow) {
            Check(s->nextSend - w.first - 1 < kTunnelWindow);
            Check(!w.second.payload.empty() && w.second.payload.size() <= kTunnelSegmentMax);
        }
        auto front = s->received.find(s->nextExpected);
        Check(s->deliveredOffset == 0 ||
              (front != s->received.end() && s->deliveredOffset < front->second.size()));
    }
}

NetAddress Address(uint16_t port) {
    NetAddress a;
    a.ipv4 = LoopbackIpv4();
    a.port = port;
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qxtest::FakeNetScope fake;
    UdpTunnel host, client;
    const SocketHandle listener = host.OpenHost(10000);
    Check(listener != kNoSocket);
    SocketHandle programEnd;
    Check(client.OpenClient(Address(10000), &programEnd));
    const std::string probe = "QXPROBE\t" + std::string(32, '5') + "\n";
    const std::string proof = "QXPROOF\t" + std::string(32, '5') + "\n";
    host.SetProbeReply(NetBytes(probe.begin(), probe.end()), NetBytes(proof.begin(), proof.end()));
    Checker out;
    out.proof.assign(proof.begin(), proof.end());

    Reader in(data, size);
    int records = 0;
    while (in.More() && records++ < 4096) {
        const uint8_t op = in.Byte();
        const uint8_t kind = op & 7;
        UdpTunnel* pair[2] = {&host, &client};
        if (kind <= 3) {
            UdpTunnel& to = *pair[kind & 1];
            fake.clock.Advance(uint32_t(in.Byte()) * 16);
            const NetAddress from = Address(uint16_t(10000 + (op >> 3) % 30));
            NetBytes bytes;
            if (kind & 2) {
                const TunnelType type = TunnelType(in.Byte() % 6 + 1);
                uint8_t id[kTunnelIdSize] = {};
                const uint8_t choice = in.Byte();
                if (!client.Streams().empty() && (choice & 1))
                    std::memcpy(id, client.Streams().front()->id, kTunnelIdSize);
                else
                    id[0] = uint8_t(choice >> 1);
                uint32_t base = 0;
                for (const auto& s : to.Streams()) {
                    if (std::memcmp(s->id, id, kTunnelIdSize) == 0) {
                        base = type != TunnelType::Ack ? s->nextExpected
                               : s->sendWindow.empty() ? s->nextSend
                                                       : s->sendWindow.begin()->first;
                        break;
                    }
                }
                const uint32_t sequence = base + uint32_t(int8_t(in.Byte()));
                uint32_t payload = type == TunnelType::Data ? 1 + in.Byte() * 5u : 0;
                payload = std::min(payload, kTunnelSegmentMax);
                NetBytes body(payload, uint8_t(op));
                bytes.resize(kTunnelDatagramMax);
                bytes.resize(BuildTunnelDatagram(type, id, sequence, body.data(), payload, bytes.data()));
            } else {
                size_t got;
                const size_t n = in.Byte();
                const uint8_t* raw = in.Take(n < 8 ? n : (n - 8) * 5, &got);
                bytes.assign(raw, raw + got);
                // Now and then the probe, or the probe with one byte changed.
                if (got == 1 && raw[0] < 2) {
                    bytes.assign(probe.begin(), probe.end());
                    if (raw[0]) bytes[20] ^= 1;
                }
            }
            const size_t before = out.sent;
            to.OnDatagram(bytes.data(), bytes.size(), from, fake.clock.now, out);
            if (bytes.size() == kTunnelProbeSize && std::memcmp(bytes.data(), "QXPROBE\t", 8) == 0) {
                const bool exact = &to == &host && bytes == NetBytes(probe.begin(), probe.end());
                Check(out.sent - before == (exact ? 1u : 0u));
            }
        } else if (kind == 4 || kind == 5 || kind == 6) {
            UdpTunnel& t = *pair[op >> 7];
            const uint8_t which = in.Byte();
            if (t.Streams().empty()) continue;
            TunnelSession& s = *t.Streams()[which % t.Streams().size()];
            qxtest::FakeEnd& local = fake.net.End(s.localSocket);
            if (kind == 4) {
                const uint32_t n = uint32_t(in.Byte()) * 8 + 1;
                if (local.open && !local.peerClosed) local.in.insert(local.in.end(), n, uint8_t(which));
            } else if (kind == 5) {
                local.peerClosed = true;
            } else {
                local.sendStalls = !local.sendStalls;
            }
        } else {
            fake.clock.Advance(uint32_t(in.Byte()) << 8 | in.Byte());
        }
        host.ServiceStreams(fake.clock.now, out);
        client.ServiceStreams(fake.clock.now, out);
        CheckStreams(host, kTunnelStreamsMax);
        CheckStreams(client, 1);
        // The programs read what the tunnels delivered.
        for (UdpTunnel* t : {&host, &client})
            for (const auto& s : t->Streams()) {
                qxtest::FakeEnd& local = fake.net.End(s->localSocket);
                if (local.peer >= 0) fake.net.ends[size_t(local.peer)].in.clear();
            }
        fake.net.datagramsSent.clear();
    }
    return 0;
}
