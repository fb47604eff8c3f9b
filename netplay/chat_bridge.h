// The chat bridge: relays chat lines between the program and one gateway of
// a Matterbridge server through its HTTP API. Offline (mode 1) the user's own
// lines go out and the gateway's lines come to the chat display; as the host
// of an own netplay game (mode 2) the host's (and, when allowed, the guests')
// frame chat goes out and the gateway's lines go into the frames. One worker
// thread does all network traffic; the other threads only queue and take
// lines, under the bridge's lock.
//
// The request and the clock are injected, so the queues, modes, generations
// and the poll spacing are tested without a network or a real clock.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "base/thread_sync.h"
#include "netplay/bridge_json.h"
#include "netplay/netplay_frame.h"

struct ChatBridgeSettings {
    bool enabled = false;
    bool relayGuests = false;
    std::string url;
    std::string token;  // a secret: never logged or shown unmasked
    std::string gateway;
    std::string nickname = "Player";
};

// 0 inactive, 1 offline, 2 host of an own netplay game.
using ChatBridgeMode = int;

// One HTTP request of the API: GET (no body) or POST (a body). Made and used
// by the worker thread only.
class BridgeRequester {
public:
    virtual ~BridgeRequester() = default;
    virtual bool Request(const ChatBridgeSettings& settings, const char* path,
                         const std::string* body, std::string* response) = 0;
};

// The text of one received message as a display line: "[MB] name: text", the
// name cut to 32 bytes and the text to 160, control bytes as blanks; empty
// for a text of blanks only.
std::string FormatBridgeLine(const BridgeMessage& message);

class ChatBridge {
public:
    static constexpr size_t kQueueMax = 32;
    static constexpr uint32_t kPollSpacing = 750;  // ms between polls
    static constexpr uint32_t kIdleWait = 100;     // ms
    static constexpr uint32_t kWaitForever = UINT32_MAX;

    using Clock = uint32_t (*)();
    using RequesterFactory = std::unique_ptr<BridgeRequester> (*)();

    ChatBridge() = default;
    ~ChatBridge();
    ChatBridge(const ChatBridge&) = delete;
    ChatBridge& operator=(const ChatBridge&) = delete;

    // Reads the settings from "Quenatrix.ini" in the program folder (the
    // token turned back from its protected form) and starts the worker.
    void Start();
    // Starts with the given settings: the worker makes its requester with
    // `factory` on its own thread. The mode becomes 1.
    void StartWith(const ChatBridgeSettings& settings, RequesterFactory factory, Clock clock,
                   uint32_t processId);
    // Ends the worker (waits for it). Nothing may be called afterwards but
    // Start again.
    void Stop();

    void SetMode(ChatBridgeMode mode);
    ChatBridgeMode Mode() const;
    bool IsActive(ChatBridgeMode mode) const;
    std::string GetNickname() const;
    bool QueueOutgoing(ChatBridgeMode mode, const char* nickname, const std::string& text,
                       bool guest);
    bool PopIncoming(ChatBridgeMode mode, std::string* line);

    ChatBridgeSettings Settings() const;
    // The settings dialog's OK: the new record, a new generation, emptied
    // queues and an immediate poll.
    void ApplySettings(const ChatBridgeSettings& settings);
    std::string StatusText() const;
    uint32_t Generation() const;
    bool WorkerExists() const;

    // Test seams: a worker that exists without a thread; each pass is run by
    // the test (`requester` stays the test's).
    void StartWithoutThread(const ChatBridgeSettings& settings, BridgeRequester* requester,
                            Clock clock, uint32_t processId);
    // One pass of the worker loop; returns the next wait in ms.
    uint32_t WorkerPass();
    std::string UserId() const;

private:
    void ResetState();  // the caller holds the lock
    void WorkerBegin(BridgeRequester* requester);
    void WorkerMain();
    static void WorkerRoutine(void* self);
    // Waits for stop or wake; true when stop was signalled.
    bool WaitSignal(uint32_t timeoutMs);

    mutable std::mutex lock_;
    std::condition_variable signal_;
    bool wake_ = false;
    bool stop_ = false;
    bool workerExists_ = false;
    WorkerThread thread_;

    ChatBridgeSettings settings_;
    ChatBridgeMode mode_ = 0;
    std::deque<std::string> incoming_;
    std::deque<BridgeMessage> outgoing_;
    std::string statusText_ = "Disabled";
    uint32_t generation_ = 0;
    bool relayAnnounced_ = false;
    std::string userId_;

    // Worker-only state.
    RequesterFactory factory_ = nullptr;
    Clock clock_ = nullptr;
    uint32_t processId_ = 0;
    std::unique_ptr<BridgeRequester> ownRequester_;
    BridgeRequester* requester_ = nullptr;
    uint32_t lastPollEnd_ = 0;
    uint32_t lastSeenGeneration_ = 0;
    bool lastSendFailed_ = false;
};

// The process's bridge.
extern ChatBridge chatBridge;

// The bridge as a netplay game's frames reach it: lines typed in the game go
// out, gateway lines come into the frames.
class ChatBridgeFrames final : public FrameChatBridge {
 public:
    explicit ChatBridgeFrames(ChatBridge& bridge) : bridge_(bridge) {}
    void QueueOutgoing(int mode, const std::string& nickname, const std::string& text,
                       bool guest) override {
        bridge_.QueueOutgoing(mode, nickname.c_str(), text, guest);
    }
    bool PopIncoming(int mode, std::string* line) override {
        return bridge_.PopIncoming(mode, line);
    }

 private:
    ChatBridge& bridge_;
};
