/*
 * Runs a lockstep exchange over blocking TCP sockets: a call ends only when each connected player
 * has sent its record, and the joined records then go back to all of them. Listen must succeed
 * before Run, which first seats the players and then loops over calls until nobody is left.
 * players_ is the shared state: a slot holds a player's socket, or kNoSocket once Drop has closed
 * it. The destructor closes whatever sockets remain.
 */
#include "tools/kaillera_relay.h"

#include <deque>

namespace {

// TCP may deliver a message in pieces, so this loops until length bytes are in. A result of 0
// (peer closed) or below ends it with false, possibly after part of the data was stored.
bool RecvAll(SocketHandle s, uint8_t* data, uint32_t length) {
    while (length > 0) {
        const int n = Sockets().Recv(s, data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<uint32_t>(n);
    }
    return true;
}

// Send may take fewer bytes than offered, so the loop goes on from the first unsent byte.
bool SendAllBytes(SocketHandle s, const std::vector<uint8_t>& bytes) {
    uint32_t at = 0;
    while (at < bytes.size()) {
        const int n = Sockets().Send(s, bytes.data() + at, static_cast<uint32_t>(bytes.size() - at));
        if (n <= 0) return false;
        at += static_cast<uint32_t>(n);
    }
    return true;
}

// The cast to unsigned makes the shifts well defined for negative values: 32 becomes 20 00 00 00
// and -1 becomes FF FF FF FF. Records follow only a positive value.
std::vector<uint8_t> Reply(int32_t value, const std::vector<uint8_t>& records) {
    std::vector<uint8_t> m = {'R'};
    for (int i = 0; i < 4; i++) m.push_back(static_cast<uint8_t>(uint32_t(value) >> (8 * i)));
    if (value > 0) m.insert(m.end(), records.begin(), records.end());
    return m;
}

}  // namespace

KailleraRelay::~KailleraRelay() {
    for (SocketHandle s : players_) {
        if (s != kNoSocket) Sockets().Close(s);
    }
    if (listener_ != kNoSocket) Sockets().Close(listener_);
}

bool KailleraRelay::Listen(uint16_t port) {
    listener_ = Sockets().OpenTcp();
    if (listener_ == kNoSocket || !Sockets().BindListen(listener_, LoopbackIpv4(), port, 4))
        return false;
    port_ = Sockets().LocalPort(listener_);
    return port_ != 0;
}

// Reads one whole message, so the stream stands at the next type byte afterwards. An unknown type
// or a value above 16 bytes returns false, which Run treats like a lost connection.
bool KailleraRelay::ReadMessage(int index, uint8_t& type, std::vector<uint8_t>& body) {
    const SocketHandle s = players_[index];
    uint8_t head[2];
    if (s == kNoSocket || !RecvAll(s, head, 1)) return false;
    type = head[0];
    body.clear();
    if (type == 'H') {
        body.resize(2);
        return RecvAll(s, body.data(), 2);
    }
    if (type != 'V' && type != 'C') return false;
    if (!RecvAll(s, head + 1, 1)) return false;
    if (type == 'V' && head[1] > 16) return false;
    body.resize(head[1]);
    return body.empty() || RecvAll(s, body.data(), head[1]);
}

// Send results are ignored here; a player is dropped on a failed read, not on a failed send.
void KailleraRelay::SendAll(const std::vector<uint8_t>& message) {
    for (SocketHandle s : players_) {
        if (s != kNoSocket) SendAllBytes(s, message);
    }
}

void KailleraRelay::Drop(int index) {
    if (players_[index] == kNoSocket) return;
    Sockets().Close(players_[index]);
    // Cleared before the notice goes out, so SendAll skips the closed socket. A second Drop of the
    // same player returns early and announces nothing.
    players_[index] = kNoSocket;
    SendAll({'D', static_cast<uint8_t>(index + 1)});
}

void KailleraRelay::Run() {
    const int count = script_.players;
    // Players in player order, whatever order they connect in.
    std::vector<SocketHandle> arrived;
    players_.assign(count, kNoSocket);
    for (int k = 0; k < count; k++) {
        const SocketHandle s = Sockets().Accept(listener_);
        if (s == kNoSocket) return;
        uint8_t hello[3];
        // The range test must come before the slot lookup, since the player number from the wire
        // becomes an index. A number already taken is refused too.
        if (!RecvAll(s, hello, 3) || hello[0] != 'H' || hello[1] < 1 || hello[1] > count ||
            players_[hello[1] - 1] != kNoSocket) {
            Sockets().Close(s);
            // A refused connection does not use up a place; the loop accepts another one instead.
            k--;
            continue;
        }
        Sockets().SetNoDelay(s);
        players_[hello[1] - 1] = s;
    }
    std::deque<std::vector<uint8_t>> waiting;
    bool failed = false;
    uint32_t frameCalls = 0;
    for (uint32_t call = 0;; call++) {
        // Dropping before the reads makes this very call fail for the players that are left.
        if (script_.dropPlayer >= 1 && script_.dropPlayer <= count && call == script_.dropAtCall)
            Drop(script_.dropPlayer - 1);
        std::vector<uint8_t> records;
        int live = 0;
        for (int i = 0; i < count; i++) {
            if (players_[i] == kNoSocket) {
                failed = true;
                continue;
            }
            uint8_t type = 0;
            std::vector<uint8_t> body;
            bool got = false;
            // Chat is passed on at once and does not count as the player's record, so reading goes
            // on until a value arrives.
            while (!got) {
                if (!ReadMessage(i, type, body)) {
                    Drop(i);
                    failed = true;
                    break;
                }
                if (type == 'C') {
                    std::vector<uint8_t> chat = {'C', 5, 'P', 'e', 'e', 'r',
                                                 static_cast<uint8_t>('1' + i),
                                                 static_cast<uint8_t>(body.size())};
                    chat.insert(chat.end(), body.begin(), body.end());
                    SendAll(chat);
                } else if (type == 'V') {
                    got = true;
                }
            }
            if (!got) continue;
            live++;
            // Padding to 16 bytes gives fixed places: with two players the reply has 32 bytes, and
            // player 2 starts at byte 16.
            body.resize(16, 0);
            records.insert(records.end(), body.begin(), body.end());
        }
        if (live == 0) return;
        // failed is never reset, so after one loss every later call answers -1 until the remaining
        // players leave.
        if (failed) {
            SendAll(Reply(-1, {}));
            continue;
        }
        if (records[0] == 0x91) frameCalls++;
        if (script_.hold && script_.holdCalls.count(call)) script_.hold(call, frameCalls);
        waiting.push_back(records);
        // The queue keeps this call's records, so each zero call delays later answers by one more
        // call. With zeroCalls {0}, call 1 returns the records of call 0 and call 2 those of call
        // 1.
        if (script_.zeroCalls.count(call)) {
            SendAll(Reply(0, {}));
            continue;
        }
        const std::vector<uint8_t> out = waiting.front();
        waiting.pop_front();
        SendAll(Reply(static_cast<int32_t>(out.size()), out));
    }
}
