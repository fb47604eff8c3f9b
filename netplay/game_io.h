// Sending and receiving framed game messages on a `PeerLink`: whole
// messages under one deadline, and the non-blocking incremental reader of
// the Back Buffer exchange.
#pragma once
#include <cstdint>

#include "netplay/game_message.h"
#include "netplay/peer_link.h"
#include "netplay/socket_layer.h"

constexpr uint32_t kSendStepChunk = 16384;

// Builds the message and sends its second-socket part, then its main part,
// under one deadline taken at the start.
bool SendFramedMessage(const PeerLink& link, GameMessageType type, const NetBytes& payload,
                       uint32_t timeoutMs, const StopRequest* stop);
// One whole message of the expected type (Any takes every type) and at most
// `maximum` payload bytes; the length is checked before anything is
// allocated. `type` receives the header's type when not null.
bool ReceiveMessage(const PeerLink& link, GameMessageType expected, NetBytes* payload,
                    uint32_t maximum, uint32_t timeoutMs, const StopRequest* stop,
                    GameMessageType* type = nullptr);
// One non-blocking step: 1 complete (the payload is in `state.payload`),
// 0 would block, -1 failure. The caller resets the state after taking a
// complete message.
int ReadMessageStep(ReceiveState& state, const PeerLink& link, GameMessageType expected,
                    uint32_t maximum);
// One send call of at most 16,384 bytes from `*offset`: 1 all sent (also for
// nothing to send), 0 would block or bytes remain, -1 error.
int SendStep(SocketHandle s, const NetBytes& bytes, uint32_t* offset);
// Round-trip time in ms over 1 or 3 PINGs (the median of three), or -1.
int MeasurePing(const PeerLink& link, const StopRequest* stop, int samples);
