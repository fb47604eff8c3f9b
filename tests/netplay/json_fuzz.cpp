// The chat bridge's reader of a poll's response: never a crash or an
// unbounded recursion, and every message it accepts quotes and reads back to
// the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "netplay/bridge_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The response reaches the reader NUL-terminated, without inner NULs.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    std::vector<BridgeMessage> messages;
    if (!JsonReader(text.c_str()).ReadMessages(&messages)) return 0;
    for (const BridgeMessage& m : messages) {
        const std::string again = "[{\"gateway\":" + JsonQuote(m.gateway) + ",\"username\":" +
                                  JsonQuote(m.username) + ",\"text\":" + JsonQuote(m.text) +
                                  ",\"event\":" + JsonQuote(m.event) + ",\"userid\":" +
                                  JsonQuote(m.userid) + "}]";
        std::vector<BridgeMessage> back;
        if (!JsonReader(again.c_str()).ReadMessages(&back) || back.size() != 1 ||
            back[0].gateway != m.gateway || back[0].username != m.username ||
            back[0].text != m.text || back[0].event != m.event || back[0].userid != m.userid)
            std::abort();
    }
    return 0;
}
