/*
 * Turns game messages into bytes and back, without touching a socket. The Build functions produce
 * payloads, BuildMessage frames them and divides Input and Frame between two sockets when the link
 * has a second one, and the Parse functions check sizes and ranges before reporting success.
 * SecondSocketPrefix and SplitMinimum define that division for both the sender and the reader, so
 * they must change together with the payload layouts. Received names and chat pass through
 * SanitizeText.
 */
#include "netplay/game_message.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

// The lowest byte goes first whatever the machine's own order: 0x01020304 is appended as 04 03 02
// 01.
void AppendU32LE(NetBytes& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t ReadU32LE(const uint8_t* bytes) { return GetLe32(bytes); }

std::string SanitizeText(const uint8_t* data, size_t size, size_t maximum) {
    std::string out;
    // The limit applies to the bytes read, not to those kept, so dropped control characters use it
    // up: "A", TAB, "BCD" with a maximum of 3 gives "AB".
    const size_t n = std::min(size, maximum);
    out.reserve(n);
    for (size_t i = 0; i < n; i++) {
        const uint8_t c = data[i];
        if (c >= 32 && c != 127) out.push_back(char(c));
    }
    return out;
}

std::string SanitizeText(const std::string& text, size_t maximum) {
    return SanitizeText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), maximum);
}

// A code without a case of its own gets the version text, so any byte from the peer yields a
// message.
const char* RefusalText(uint8_t code) {
    switch (JoinRefusal(code)) {
        case JoinRefusal::RomMismatch:
            return "No matching ROM. Open it or allow ROM transfer on both sides.";
        case JoinRefusal::StateRequired:
            return "The host requires state transfer. Enable it to join.";
        case JoinRefusal::GameFull:
            return "The host's waiting game is full.";
        case JoinRefusal::NoSpectators:
            return "The host has disabled spectators.";
        case JoinRefusal::NoRoom:
            return "The running game has no room for another connection.";
        case JoinRefusal::NeedsBackBuffer:
            return "Update Quenatrix-T to join a Back Buffer game.";
        case JoinRefusal::Incompatible:
        default:
            return "Use the same Quenatrix-T version as the host.";
    }
}

// 5 bytes are an Input's frame number and pad byte, 8 are a Frame's number and pad word. Nothing
// in the header marks a split message, so both ends must agree on whether the second socket is in
// use.
uint32_t SecondSocketPrefix(const PeerLink& link, GameMessageType type) {
    if (link.secondSocket == kNoSocket) return 0;
    if (type == GameMessageType::Input) return 5;
    if (type == GameMessageType::Frame) return 8;
    return 0;
}

// A split Frame needs 12 bytes: the 8-byte prefix and the state length, which the reader can
// restore as 0 when it is left out.
uint32_t SplitMinimum(GameMessageType type, uint32_t prefix) {
    return type == GameMessageType::Frame ? prefix + 4 : prefix;
}

namespace {

void AppendHeader(NetBytes& out, GameMessageType type, uint32_t length) {
    out.push_back(uint8_t(type));
    AppendU32LE(out, length);
}

}  // namespace

void BuildMessage(const PeerLink& link, GameMessageType type, const NetBytes& payload,
                  OutgoingMessage* out) {
    out->second.clear();
    out->main.clear();
    const uint32_t n = uint32_t(payload.size());
    const uint32_t prefix = SecondSocketPrefix(link, type);
    if (prefix == 0 || n < SplitMinimum(type, prefix)) {
        // A split message shorter than its head is invalid on the wire; such
        // a payload is never built, and travels whole if it were.
        out->main.reserve(kFrameHeaderSize + n);
        AppendHeader(out->main, type, n);
        out->main.insert(out->main.end(), payload.begin(), payload.end());
        return;
    }
    // Both parts carry the full payload length, not their own. A 100-byte Frame sends 5 + 8 bytes
    // on the second socket and 5 + 4 + 92 on the main one; a 12-byte Frame or a 5-byte Input sends
    // nothing on the main one.
    AppendHeader(out->second, type, n);
    out->second.insert(out->second.end(), payload.begin(), payload.begin() + prefix);
    if (n > SplitMinimum(type, prefix)) {
        AppendHeader(out->main, type, n);
        out->main.insert(out->main.end(), payload.begin(), payload.begin() + 4);
        out->main.insert(out->main.end(), payload.begin() + prefix, payload.end());
    }
}

NetBytes BuildHello(uint8_t flags, const uint8_t romSha256[kDigestSize],
                    const std::string& nickname) {
    NetBytes out(kHelloMagic, kHelloMagic + 4);
    out.push_back(flags);
    out.insert(out.end(), romSha256, romSha256 + kDigestSize);
    // The nickname has no length byte; it runs to the end of the payload, after 37 bytes of magic,
    // flags and digest.
    const size_t n = std::min<size_t>(nickname.size(), kHelloMax - 37);
    out.insert(out.end(), nickname.begin(), nickname.begin() + n);
    return out;
}

// A wrong magic still returns true and only clears magicOk, so the caller has to test that field
// itself.
bool ParseHello(const NetBytes& payload, HelloMessage* out) {
    if (payload.size() < kHelloMin || payload.size() > kHelloMax) return false;
    out->magicOk = std::memcmp(payload.data(), kHelloMagic, 4) == 0;
    out->flags = payload[4];
    std::memcpy(out->romSha256, &payload[5], kDigestSize);
    out->nickname = SanitizeText(payload.data() + 37, payload.size() - 37, kNicknameMax);
    return true;
}

NetBytes BuildWelcome(const WelcomeMessage& w, bool running) {
    NetBytes out;
    out.push_back(0);
    out.push_back(w.index);
    out.push_back(w.players);
    out.push_back(w.flags);
    out.insert(out.end(), w.romSha256, w.romSha256 + kDigestSize);
    out.insert(out.end(), w.optionBytes, w.optionBytes + 5);
    out.insert(out.end(), w.playerDelays, w.playerDelays + 4);
    // Names follow the 45 fixed bytes, one length byte before each, and ParseWelcome expects
    // exactly `players` of them.
    for (int i = 0; i < w.players && i < 4; i++) {
        const size_t n = std::min(w.names[i].size(), kNicknameMax);
        out.push_back(uint8_t(n));
        out.insert(out.end(), w.names[i].begin(), w.names[i].begin() + n);
    }
    if (running) AppendU32LE(out, w.frameNumber);
    return out;
}

bool ParseWelcome(const NetBytes& payload, bool running, WelcomeMessage* out) {
    const size_t size = payload.size();
    if (size < kWelcomeFixedSize || payload[0] != 0) return false;
    const uint8_t index = payload[1];
    const uint8_t players = payload[2];
    if (players < 1 || players > 4 || index == 0) return false;
    // Index 0 was refused above, so 3 players allow 1 and 2. In a running game 4 is accepted too,
    // whatever the number of players.
    if (!(index < players || (running && index == 4))) return false;
    // Everything is collected in a local, so `*out` keeps its old content when a later check
    // fails.
    WelcomeMessage w;
    w.index = index;
    w.players = players;
    w.flags = payload[3];
    std::memcpy(w.romSha256, &payload[4], kDigestSize);
    std::memcpy(w.optionBytes, &payload[36], 5);
    std::memcpy(w.playerDelays, &payload[41], 4);
    // Only the delays of players present are checked; the remaining slots are copied as received.
    for (int i = 0; i < players; i++)
        if (w.playerDelays[i] > kMaxDelay) return false;
    size_t pos = kWelcomeFixedSize;
    for (int i = 0; i < players; i++) {
        if (pos >= size) return false;
        const size_t n = payload[pos++];
        // `pos` is at most `size` here, so the subtraction cannot wrap around.
        if (n > kNicknameMax || n > size - pos) return false;
        w.names[i] = SanitizeText(payload.data() + pos, n, kNicknameMax);
        pos += n;
    }
    if (running) {
        if (size - pos != 4) return false;
        w.frameNumber = ReadU32LE(&payload[pos]);
        pos += 4;
    }
    if (pos != size) return false;
    *out = w;
    return true;
}

// -1 lies outside the byte range, so an empty payload cannot pass for code 0, which opens a
// welcome.
int ResultCode(const NetBytes& payload) { return payload.empty() ? -1 : payload[0]; }

NetBytes BuildRefusal(JoinRefusal code) { return NetBytes{uint8_t(code)}; }

NetBytes BuildDelayInfo(const DelayInfoMessage& info) {
    NetBytes out{uint8_t(info.perPlayer ? 1 : 0), uint8_t(info.starting ? 1 : 0), info.index};
    for (uint32_t ping : info.pings) AppendU32LE(out, ping);
    return out;
}

bool ParseDelayInfo(const NetBytes& payload, DelayInfoMessage* out) {
    // 19 bytes are three single bytes and four 32-bit pings.
    if (payload.size() != 19 || payload[0] > 1 || payload[1] > 1 || payload[2] < 1 ||
        payload[2] > 3)
        return false;
    out->perPlayer = payload[0] != 0;
    out->starting = payload[1] != 0;
    out->index = payload[2];
    for (int i = 0; i < 4; i++) out->pings[i] = ReadU32LE(&payload[3 + 4 * i]);
    return true;
}

// A delay outside 0 to kMaxDelay is sent as the automatic byte, which ParseDelayReply turns into
// -1.
NetBytes BuildDelayReply(int delay) {
    return NetBytes{uint8_t(delay >= 0 && delay <= int(kMaxDelay) ? delay : kAutomaticDelayByte)};
}

bool ParseDelayReply(const NetBytes& payload, int* delay) {
    if (payload.size() != 1) return false;
    if (payload[0] == kAutomaticDelayByte) {
        *delay = -1;
        return true;
    }
    if (payload[0] > kMaxDelay) return false;
    *delay = payload[0];
    return true;
}

// Frame number and pad byte come first because they form the 5-byte prefix; without chat the whole
// message fits on the second socket.
NetBytes BuildInput(uint32_t frameNumber, uint8_t input, const std::string& chat) {
    NetBytes out;
    AppendU32LE(out, frameNumber);
    out.push_back(input);
    const size_t n = std::min<size_t>(chat.size(), kInputChatMax);
    out.insert(out.end(), chat.begin(), chat.begin() + n);
    return out;
}

bool ParseInput(const NetBytes& payload, InputMessage* out) {
    if (payload.size() < 5 || payload.size() > kInputPayloadMax) return false;
    out->frameNumber = ReadU32LE(payload.data());
    out->input = payload[4];
    out->chat = SanitizeText(payload.data() + 5, payload.size() - 5, kInputChatMax);
    return true;
}

NetBytes BuildFrame(uint32_t frameNumber, uint32_t padWord, const NetBytes& stateImage,
                    const std::vector<std::string>& chat) {
    NetBytes out;
    AppendU32LE(out, frameNumber);
    AppendU32LE(out, padWord);
    AppendU32LE(out, uint32_t(stateImage.size()));
    out.insert(out.end(), stateImage.begin(), stateImage.end());
    // Entries past kFrameChatEntries are dropped, and each text is cut to 255 bytes so that its
    // length fits in one byte.
    for (size_t i = 0; i < chat.size() && i < kFrameChatEntries; i++) {
        const size_t n = std::min<size_t>(chat[i].size(), 255);
        out.push_back(uint8_t(n));
        out.insert(out.end(), chat[i].begin(), chat[i].begin() + n);
    }
    return out;
}

bool ParseFrame(const NetBytes& payload, uint32_t expectedFrame, bool stateAllowed,
                FrameMessage* out) {
    const size_t size = payload.size();
    if (size < 12 || ReadU32LE(payload.data()) != expectedFrame) return false;
    const uint32_t stateLength = ReadU32LE(&payload[8]);
    // Comparing with `size - 12` avoids adding to a length the peer chose; the size test above
    // keeps the difference from wrapping.
    if (stateLength > kStateImageMax || stateLength > size - 12) return false;
    if (stateLength != 0 && !stateAllowed) return false;
    FrameMessage f;
    f.frameNumber = expectedFrame;
    f.padWord = ReadU32LE(&payload[4]);
    f.stateImage.assign(payload.begin() + 12, payload.begin() + 12 + stateLength);
    size_t pos = 12 + size_t(stateLength);
    while (pos < size) {
        const size_t n = payload[pos];
        // An entry may end exactly at the payload's end: with size 20 and pos 12, a length of 7
        // fits and 8 fails. Empty entries count towards the limit too.
        if (n > size - pos - 1 || f.chat.size() >= kFrameChatEntries) return false;
        f.chat.push_back(SanitizeText(payload.data() + pos + 1, n, kFrameChatMax));
        pos += n + 1;
    }
    *out = std::move(f);
    return true;
}

bool ParsePing(const NetBytes& payload, uint8_t* sequence) {
    if (payload.size() != 1) return false;
    *sequence = payload[0];
    return true;
}

bool ParseRomHashQuery(const NetBytes& payload, uint8_t romSha256[kDigestSize]) {
    if (payload.size() != kDigestSize) return false;
    std::memcpy(romSha256, payload.data(), kDigestSize);
    return true;
}

bool ParseRomHashReply(const NetBytes& payload, bool* hasRom) {
    if (payload.size() != 1 || payload[0] > 1) return false;
    *hasRom = payload[0] == 1;
    return true;
}

// Kind 2 is a single byte and leaves `out->token` untouched; kinds 0 and 1 need exactly 33 bytes,
// the kind and the token.
bool ParseChannel(const NetBytes& payload, ChannelMessage* out) {
    if (payload.empty() || payload[0] > 2) return false;
    const uint8_t kind = payload[0];
    if (kind == 2) {
        if (payload.size() != 1) return false;
        out->kind = 2;
        return true;
    }
    if (payload.size() != 33) return false;
    out->kind = kind;
    std::memcpy(out->token, &payload[1], 32);
    return true;
}

// For kinds 0 and 1 `token` must point to 32 bytes; with null only the kind is written, which
// ParseChannel refuses.
NetBytes BuildChannel(uint8_t kind, const uint8_t* token) {
    NetBytes out{kind};
    if (kind != 2 && token) out.insert(out.end(), token, token + 32);
    return out;
}
