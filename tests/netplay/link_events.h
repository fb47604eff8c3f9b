// What the direct link would tell its windows, recorded for the tests: the
// sockets it asks events for, the status messages and the chat lines.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "netplay/net_socket.h"

namespace qxtest {

class RecordingLinkEvents : public DirectLinkEvents {
 public:
    std::vector<std::pair<SocketHandle, int>> watched;
    std::vector<int> posted;
    std::vector<std::string> shown;

    bool Watch(void*, SocketHandle s, int events) override {
        watched.emplace_back(s, events);
        return true;
    }
    void Post(void*, int message) override { posted.push_back(message); }
    void ShowChat(void*, const std::string& text) override { shown.push_back(text); }
    // The socket last asked for these events.
    SocketHandle WatchedFor(int events) const {
        for (auto w = watched.rbegin(); w != watched.rend(); ++w)
            if (w->second == events) return w->first;
        return kNoSocket;
    }
    void Clear() {
        watched.clear();
        posted.clear();
        shown.clear();
    }
};

}  // namespace qxtest
