/*
 * Lets one worker poll the gateway and send queued lines, while other threads exchange lines with
 * it through two queues guarded by lock_. QueueOutgoing converts a line to UTF-8 and wakes the
 * worker, WorkerPass does one poll or one send per call, and PopIncoming hands out what the polls
 * stored. A mode or settings change runs ResetState, which empties both queues and advances the
 * generation, so the result of a request still under way is recognised as stale. StartWith fills
 * the shared fields before the thread starts, and the worker makes no pass until the wake flag is
 * raised.
 */
#include "netplay/chat_bridge.h"

#include <cstdio>
#include <vector>

#include "netplay/text_codec.h"

ChatBridge chatBridge;

namespace {

constexpr size_t kNameMax = 32;
constexpr size_t kTextMax = 160;

std::string Blanked(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    for (char& c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Without the cast, a signed char such as 0xE9 would be negative, count as below 0x20 and
        // be blanked, losing accented ANSI letters.
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return text;
}

}  // namespace

std::string FormatBridgeLine(const BridgeMessage& message) {
    // The conversion comes before the cut, so the limits count ANSI bytes and not UTF-8 bytes.
    const std::string name =
        Blanked(ConvertCodePage(message.username, kCodePageUtf8, kCodePageAnsi), kNameMax);
    const std::string text =
        Blanked(ConvertCodePage(message.text, kCodePageUtf8, kCodePageAnsi), kTextMax);
    // Control bytes are blanks by now, so a text made of them alone is dropped here too, as is an
    // empty one.
    if (text.find_first_not_of(' ') == std::string::npos) return std::string();
    return "[MB] " + name + ": " + text;
}

ChatBridge::~ChatBridge() { Stop(); }

void ChatBridge::StartWith(const ChatBridgeSettings& settings, RequesterFactory factory,
                           Clock clock, uint32_t processId) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        settings_ = settings;
        stop_ = false;
        wake_ = false;
        factory_ = factory;
        clock_ = clock;
        processId_ = processId;
    }
    const bool started = thread_.Start(&ChatBridge::WorkerRoutine, this);
    {
        std::lock_guard<std::mutex> hold(lock_);
        workerExists_ = started;
    }
    // This must follow the store of workerExists_: ResetState reads it to choose the status text,
    // and it also raises the wake flag the new worker waits for.
    SetMode(1);
}

void ChatBridge::StartWithoutThread(const ChatBridgeSettings& settings,
                                    BridgeRequester* requester, Clock clock,
                                    uint32_t processId) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        settings_ = settings;
        clock_ = clock;
        processId_ = processId;
        workerExists_ = true;
    }
    WorkerBegin(requester);
    SetMode(1);
}

void ChatBridge::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so a worker between testing the flags and going to sleep cannot miss
        // the notification.
        stop_ = true;
    }
    signal_.notify_all();
    // Joined without holding the lock, since the worker needs the lock to see stop_ and leave its
    // loop.
    if (thread_.Exists()) thread_.Join();
    std::lock_guard<std::mutex> hold(lock_);
    workerExists_ = false;
    requester_ = nullptr;
}

void ChatBridge::ResetState() {
    // A poll that took the old number finds the mismatch when it returns and discards its
    // messages. WorkerPass also treats a new number as a reason to poll without waiting for the
    // spacing.
    generation_++;
    incoming_.clear();
    outgoing_.clear();
    if (!workerExists_)
        statusText_ = "Bridge worker unavailable";
    else if (!settings_.enabled)
        statusText_ = "Disabled";
    else if (mode_ != 0)
        statusText_ = "Connecting...";
    else
        statusText_ = "Available offline or as native netplay host";
    wake_ = true;
    signal_.notify_all();
}

void ChatBridge::SetMode(ChatBridgeMode mode) {
    std::lock_guard<std::mutex> hold(lock_);
    // Setting the current mode again keeps the queues and the generation as they are.
    if (mode == mode_) return;
    mode_ = mode;
    relayAnnounced_ = false;
    ResetState();
}

ChatBridgeMode ChatBridge::Mode() const {
    std::lock_guard<std::mutex> hold(lock_);
    return mode_;
}

bool ChatBridge::IsActive(ChatBridgeMode mode) const {
    std::lock_guard<std::mutex> hold(lock_);
    return workerExists_ && mode == mode_ && settings_.enabled;
}

std::string ChatBridge::GetNickname() const {
    std::lock_guard<std::mutex> hold(lock_);
    return settings_.nickname.empty() ? std::string("Player") : settings_.nickname;
}

bool ChatBridge::QueueOutgoing(ChatBridgeMode mode, const char* nickname,
                               const std::string& text, bool guest) {
    std::lock_guard<std::mutex> hold(lock_);
    // A full queue (32 lines) refuses the new line instead of dropping an old one.
    if (!workerExists_ || mode != mode_ || !settings_.enabled ||
        outgoing_.size() >= kQueueMax)
        return false;
    // Guest lines pass only while hosting with the relay allowed; the host's own lines do not
    // depend on relayGuests.
    if (guest && (mode_ != 2 || !settings_.relayGuests)) return false;
    BridgeMessage message;
    message.username = ConvertCodePage(nickname != nullptr ? std::string(nickname)
                                                           : settings_.nickname,
                                       kCodePageAnsi, kCodePageUtf8);
    if (message.username.empty()) message.username = "Player";
    message.text = ConvertCodePage(text, kCodePageAnsi, kCodePageUtf8);
    if (message.text.empty()) return false;
    outgoing_.push_back(std::move(message));
    wake_ = true;
    signal_.notify_all();
    return true;
}

bool ChatBridge::PopIncoming(ChatBridgeMode mode, std::string* line) {
    std::lock_guard<std::mutex> hold(lock_);
    if (mode != mode_) return false;
    // While hosting, a change of the relay state is reported once, ahead of queued lines.
    // relayAnnounced_ is false after a mode change, so a relay that is off from the start is not
    // announced.
    if (mode_ == 2) {
        const bool relaying = workerExists_ && settings_.enabled && settings_.relayGuests;
        if (relaying != relayAnnounced_) {
            relayAnnounced_ = relaying;
            *line = relaying ? "[MB] Guest chat is now relayed to Matterbridge."
                             : "[MB] Guest chat relay is off.";
            return true;
        }
    }
    if (incoming_.empty()) return false;
    *line = std::move(incoming_.front());
    incoming_.pop_front();
    return true;
}

ChatBridgeSettings ChatBridge::Settings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return settings_;
}

void ChatBridge::ApplySettings(const ChatBridgeSettings& settings) {
    std::lock_guard<std::mutex> hold(lock_);
    settings_ = settings;
    ResetState();
}

std::string ChatBridge::StatusText() const {
    std::lock_guard<std::mutex> hold(lock_);
    return statusText_;
}

uint32_t ChatBridge::Generation() const {
    std::lock_guard<std::mutex> hold(lock_);
    return generation_;
}

bool ChatBridge::WorkerExists() const {
    std::lock_guard<std::mutex> hold(lock_);
    return workerExists_;
}

std::string ChatBridge::UserId() const {
    std::lock_guard<std::mutex> hold(lock_);
    return userId_;
}

void ChatBridge::WorkerBegin(BridgeRequester* requester) {
    requester_ = requester;
    const uint32_t now = clock_ ? clock_() : 0;
    char id[48];
    std::snprintf(id, sizeof id, "quenatrix-%lu-%lu", static_cast<unsigned long>(processId_),
                  static_cast<unsigned long>(now));
    {
        std::lock_guard<std::mutex> hold(lock_);
        userId_ = id;
    }
    // The first pass polls at once.
    lastPollEnd_ = now - kPollSpacing;
    lastSeenGeneration_ = 0;
    lastSendFailed_ = false;
}

// Under the lock it chooses between a poll, a send and nothing, and copies what the request needs;
// the request then runs unlocked. The return value is the time to wait before the next pass: 0
// after a request, 100 ms when idle, and no limit when disabled or inactive, where ResetState's
// wake flag ends the wait.
uint32_t ChatBridge::WorkerPass() {
    enum class Step { kPoll, kSend } step;
    ChatBridgeSettings settings;
    BridgeMessage message;
    uint32_t g;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!settings_.enabled || mode_ == 0) return kWaitForever;
        g = generation_;
        // The spacing runs from the end of the last poll, failed ones included, and the unsigned
        // difference stays right when the clock wraps. With a poll ended at 1000, passes up to
        // 1749 may send and the one at 1750 polls, so a long outgoing queue cannot hold up
        // reading.
        if (g != lastSeenGeneration_ || clock_() - lastPollEnd_ >= kPollSpacing) {
            step = Step::kPoll;
        } else if (!outgoing_.empty()) {
            step = Step::kSend;
            // The line leaves the queue before it is sent, so a failed send is not repeated.
            message = std::move(outgoing_.front());
            outgoing_.pop_front();
        } else {
            return kIdleWait;
        }
        settings = settings_;
    }
    // No request runs under the lock.
    std::string response;
    if (step == Step::kPoll) {
        // A failed send from before a mode or settings change no longer marks the status.
        if (g != lastSeenGeneration_) lastSendFailed_ = false;
        lastSeenGeneration_ = g;
        std::vector<BridgeMessage> messages;
        const bool ok = requester_ != nullptr &&
                        requester_->Request(settings, "/api/messages", nullptr, &response) &&
                        JsonReader(response.c_str()).ReadMessages(&messages);
        lastPollEnd_ = clock_();
        std::lock_guard<std::mutex> hold(lock_);
        // A poll begun before a settings or mode change publishes nothing.
        if (generation_ != g) return 0;
        if (!ok) {
            statusText_ = "Cannot read from Matterbridge";
            return 0;
        }
        statusText_ = lastSendFailed_ ? "Connected. Last send failed." : "Connected";
        for (const BridgeMessage& m : messages) {
            // Once 32 lines are waiting, the rest of this poll is dropped.
            if (incoming_.size() >= kQueueMax) break;
            // Skips other gateways, messages that carry an event, and lines this bridge posted
            // itself, known by the user id sent with them.
            if (m.gateway != settings.gateway || !m.event.empty() || m.userid == userId_)
                continue;
            std::string line = FormatBridgeLine(m);
            if (!line.empty()) incoming_.push_back(std::move(line));
        }
        return 0;
    }
    // UserId() takes the lock itself, so this call must stay outside any locked block.
    const std::string body =
        BridgeMessageBody(settings.gateway, message.username, message.text, UserId());
    const bool ok = requester_ != nullptr &&
                    requester_->Request(settings, "/api/message", &body, &response);
    lastSendFailed_ = !ok;
    if (!ok) {
        std::lock_guard<std::mutex> hold(lock_);
        if (generation_ == g) statusText_ = "Cannot send to Matterbridge";
    }
    return 0;
}

bool ChatBridge::WaitSignal(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    // wake_ stays set until a wait consumes it, so a wake raised during a pass ends the next wait
    // at once.
    auto ready = [this] { return stop_ || wake_; };
    if (timeoutMs == kWaitForever)
        signal_.wait(hold, ready);
    else
        signal_.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready);
    if (stop_) return true;
    wake_ = false;
    return false;
}

void ChatBridge::WorkerRoutine(void* self) { static_cast<ChatBridge*>(self)->WorkerMain(); }

void ChatBridge::WorkerMain() {
    ownRequester_ = factory_ ? factory_() : nullptr;
    WorkerBegin(ownRequester_.get());
    if (!WaitSignal(kWaitForever)) {
        for (;;) {
            const uint32_t wait = WorkerPass();
            if (WaitSignal(wait)) break;
        }
    }
    // The pointer is cleared before the object it points to is destroyed, here on the same thread
    // that made it.
    requester_ = nullptr;
    ownRequester_.reset();
}
