// The game protocol's messages: a type byte, a 32-bit little-endian payload
// length and the payload. The builders and parsers here are pure functions
// on bytes, so every reader of peer data is table-tested and fuzzed without
// a socket; game_io.h moves the bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netplay/peer_link.h"

using NetBytes = std::vector<uint8_t>;

enum class GameMessageType : uint8_t {
    Any = 0,  // a receiver that takes every type (the joiner's lobby)
    Hello = 1,
    Result = 2,
    Rom = 3,
    Battery = 4,
    State = 5,
    Input = 6,
    Frame = 7,
    Ping = 8,
    DelayInfo = 9,
    RomHashQuery = 10,
    RomHashReply = 11,
    SpectatorWait = 12,
    WelcomeRunning = 13,
    Channel = 15,
};

struct HelloFlags {
    static constexpr uint8_t AcceptsRom = 0x01;
    static constexpr uint8_t AcceptsState = 0x02;
    static constexpr uint8_t HashQuery = 0x04;
    static constexpr uint8_t LateJoin = 0x08;
    static constexpr uint8_t Spectator = 0x10;
    static constexpr uint8_t BackBuffer = 0x20;
};

enum class JoinRefusal : uint8_t {
    RomMismatch = 1,
    StateRequired = 2,
    Incompatible = 3,
    GameFull = 4,
    NoSpectators = 5,
    NoRoom = 6,
    NeedsBackBuffer = 7,
};

constexpr size_t kFrameHeaderSize = 5;
constexpr size_t kDigestSize = 32;
constexpr char kHelloMagic[] = "QXT3";
constexpr char kSecondChannelMagic[] = "QXTGAME2";

// Limits.
constexpr uint32_t kHelloMin = 38;
constexpr uint32_t kHelloMax = 70;
constexpr uint32_t kLobbyMessageMax = 181;  // 45 + 4 x 33 + 4
constexpr uint32_t kRomImageMax = 8388608;
constexpr uint32_t kBatteryImageMax = 131072;
constexpr uint32_t kStateImageMax = 524288;
constexpr uint32_t kInputPayloadMax = 165;
constexpr uint32_t kInputChatMax = 160;
constexpr uint32_t kFramePayloadMax = 525188;
constexpr uint32_t kFrameChatMax = 200;
constexpr size_t kFrameChatEntries = 4;
constexpr size_t kNicknameMax = 32;
constexpr size_t kWelcomeFixedSize = 45;
constexpr uint32_t kSpectatorsMax = 8;
constexpr uint32_t kSpectatorQueueMessages = 120;
constexpr uint32_t kSpectatorQueueBytes = 1048576;
constexpr uint32_t kMaxDelay = 20;
constexpr uint8_t kAutomaticDelayByte = 255;
constexpr uint32_t kUnknownPing = 0xFFFFFFFF;

// Time-outs in milliseconds, each for a whole message.
constexpr uint32_t kHelloSendMs = 8000;
constexpr uint32_t kHelloReceiveMs = 1500;
constexpr uint32_t kRefusalSendMs = 1500;
constexpr uint32_t kHashQueryMs = 8000;
constexpr uint32_t kJoinerReplyMs = 8000;
constexpr uint32_t kLobbyMessageMs = 1800000;
constexpr uint32_t kPingMs = 1800;
constexpr uint32_t kDelayInfoMs = 1800;
constexpr uint32_t kSpectatorWaitSendMs = 1500;
constexpr uint32_t kWelcomeSendMs = 8000;
constexpr uint32_t kRomSendMs = 45000;
constexpr uint32_t kBatterySendMs = 8000;
constexpr uint32_t kStateSendMs = 45000;
constexpr uint32_t kTransferReceiveMs = 45000;
constexpr uint32_t kChannelSendMs = 8000;
constexpr uint32_t kInputMs = 4000;
constexpr uint32_t kFrameSendMs = 4000;
constexpr uint32_t kFrameWithStateSendMs = 45000;
constexpr uint32_t kFrameReceiveMs = 45000;

void AppendU32LE(NetBytes& out, uint32_t value);
uint32_t ReadU32LE(const uint8_t* bytes);

// The first `maximum` characters of the text without control characters
// (0-31) and 127; may be shorter than `maximum` even for a longer text.
std::string SanitizeText(const std::string& text, size_t maximum);
std::string SanitizeText(const uint8_t* data, size_t size, size_t maximum);

// The joiner's text for a refusal code (code 3's text for unknown codes).
const char* RefusalText(uint8_t code);

// NetBytes of INPUT (5) and FRAME (8) payload that travel on the second socket;
// 0 for other types and for a link without a second socket.
uint32_t SecondSocketPrefix(const PeerLink& link, GameMessageType type);
// The smallest payload a split message may have: the prefix, plus the frame
// number's copy for a FRAME.
uint32_t SplitMinimum(GameMessageType type, uint32_t prefix);
void BuildMessage(const PeerLink& link, GameMessageType type, const NetBytes& payload,
                  OutgoingMessage* out);

// HELLO: magic, flags, ROM digest, nickname (1..33 bytes).
struct HelloMessage {
    bool magicOk = false;
    uint8_t flags = 0;
    uint8_t romSha256[kDigestSize] = {};
    std::string nickname;  // sanitized, at most 32 characters
};
NetBytes BuildHello(uint8_t flags, const uint8_t romSha256[kDigestSize], const std::string& nickname);
// False (no reply is due) for fewer than 38 or more than 70 bytes; a wrong
// magic is reported in `magicOk` (refusal 3).
bool ParseHello(const NetBytes& payload, HelloMessage* out);

// WELCOME, the payload of a Result whose byte 0 is 0 (and of WelcomeRunning
// with the frame number after the names).
struct WelcomeMessage {
    uint8_t index = 0;    // 1..3, or 4 = spectator
    uint8_t players = 0;  // 1..4
    uint8_t flags = 0;    // 0x01 state transfer agreed, 0x02 Back Buffer
    uint8_t romSha256[kDigestSize] = {};
    uint8_t optionBytes[5] = {};
    uint8_t playerDelays[4] = {};
    std::string names[4];  // sanitized, one per player index below `players`
    uint32_t frameNumber = 0;  // WelcomeRunning only
};
constexpr uint8_t kWelcomeStateTransfer = 0x01;
constexpr uint8_t kWelcomeBackBuffer = 0x02;
NetBytes BuildWelcome(const WelcomeMessage& welcome, bool running);
// The checks that need nothing but the bytes: at least 45 bytes, players
// 1..4, index not 0 and below players (or 4 in a running game's welcome),
// delays of the players at most 20, names of at most 32 bytes inside the
// payload, the frame number of a running game, and nothing after the end.
bool ParseWelcome(const NetBytes& payload, bool running, WelcomeMessage* out);

// Result: -1 empty (malformed), 0 a WELCOME follows, else the refusal code.
int ResultCode(const NetBytes& payload);
NetBytes BuildRefusal(JoinRefusal code);

struct DelayInfoMessage {
    bool perPlayer = false;
    bool starting = false;
    uint8_t index = 0;  // the receiver's player index, 1..3
    uint32_t pings[4] = {kUnknownPing, kUnknownPing, kUnknownPing, kUnknownPing};
};
NetBytes BuildDelayInfo(const DelayInfoMessage& info);
bool ParseDelayInfo(const NetBytes& payload, DelayInfoMessage* out);
// The one-byte reply: 0..20, or 255 for automatic (-1).
NetBytes BuildDelayReply(int delay);
bool ParseDelayReply(const NetBytes& payload, int* delay);

struct InputMessage {
    uint32_t frameNumber = 0;
    uint8_t input = 0;
    std::string chat;  // sanitized, at most 160 characters
};
// The chat text is cut to 160 bytes.
NetBytes BuildInput(uint32_t frameNumber, uint8_t input, const std::string& chat);
// At least 5 and at most 165 bytes.
bool ParseInput(const NetBytes& payload, InputMessage* out);

struct FrameMessage {
    uint32_t frameNumber = 0;
    uint32_t padWord = 0;
    NetBytes stateImage;
    std::vector<std::string> chat;  // sanitized, at most 200 characters each
};
// At most 4 chat lines, each cut to 255 bytes.
NetBytes BuildFrame(uint32_t frameNumber, uint32_t padWord, const NetBytes& stateImage,
                 const std::vector<std::string>& chat);
// False for fewer than 12 bytes, another frame number, a state image longer
// than 524,288 bytes or than what follows, a state image while no state
// transfer was agreed, a chat entry past the end or a fifth one.
bool ParseFrame(const NetBytes& payload, uint32_t expectedFrame, bool stateAllowed,
                FrameMessage* out);

// PING: exactly one byte.
bool ParsePing(const NetBytes& payload, uint8_t* sequence);
// ROM HASH QUERY: exactly 32 bytes. ROM HASH REPLY: one byte, 0 or 1.
bool ParseRomHashQuery(const NetBytes& payload, uint8_t romSha256[kDigestSize]);
bool ParseRomHashReply(const NetBytes& payload, bool* hasRom);
// SPECTATOR WAIT: empty.
inline bool ParseSpectatorWait(const NetBytes& payload) { return payload.empty(); }

// CHANNEL: kind 2 is the single byte 2; kinds 0 and 1 carry a 32-byte token.
struct ChannelMessage {
    uint8_t kind = 0;
    uint8_t token[32] = {};
};
bool ParseChannel(const NetBytes& payload, ChannelMessage* out);
NetBytes BuildChannel(uint8_t kind, const uint8_t* token);
