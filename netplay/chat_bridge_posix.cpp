// Builds other than Windows have no HTTP client: the bridge starts disabled
// and every request fails.
#include <unistd.h>

#include "base/thread_sync.h"
#include "netplay/chat_bridge.h"

namespace {
std::unique_ptr<BridgeRequester> NoRequester() { return nullptr; }
}  // namespace

void ChatBridge::Start() {
    StartWith(ChatBridgeSettings(), NoRequester, SystemMilliseconds,
              static_cast<uint32_t>(getpid()));
}
