// The session's chat queues and peer table. Every operation holds the lock
// only for its queue or text and posts the main window's notice after
// leaving it.
#include <cstdio>
#include <utility>

#include "netplay/netplay_session.h"

void NetplaySession::QueueChat(const std::string& text) {
  const int state = netplayState.load();
  // Without a session the line is dropped silently.
  if (state == kNetplayNone) return;
  // A spectator of an own game cannot chat; in a Kaillera game it can.
  if (ownIndex.load() == kSpectatorIndex && state != kNetplayKailleraGame) return;
  std::string line = SanitizeText(text, kOutgoingChatChars);
  // Text that sanitizes to nothing is not queued, as TakeOutgoingChat returns an empty string for
  // "nothing waiting".
  if (line.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  // A full queue refuses the new line and keeps the older ones.
  if (outgoingChat_.size() < kOutgoingChatLimit) outgoingChat_.push_back(std::move(line));
}

std::string NetplaySession::TakeOutgoingChat() {
  std::lock_guard<std::mutex> hold(lock_);
  if (outgoingChat_.empty()) return std::string();
  std::string line = std::move(outgoingChat_.front());
  outgoingChat_.erase(outgoingChat_.begin());
  return line;
}

void NetplaySession::QueueFrameChat(const std::string& text) {
  // Sanitized before the lock: only the append needs it.
  std::string line = SanitizeText(text, kFrameChatChars);
  std::lock_guard<std::mutex> hold(lock_);
  if (frameChat_.size() < kFrameChatLimit) frameChat_.push_back(std::move(line));
}

void NetplaySession::TakeFrameChat(std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> hold(lock_);
  // The swap empties the queue without copying. What `lines` held before goes into the queue, so
  // the caller must pass an empty vector.
  lines.swap(frameChat_);
}

void NetplaySession::PushDisplayLine(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Here a full queue gives up its oldest line, unlike the outgoing queue, so the newest text is
    // shown.
    if (displayLines_.size() >= kDisplayLineLimit) displayLines_.erase(displayLines_.begin());
    displayLines_.push_back(text);
  }
  NotifyChatLines(0);
}

bool NetplaySession::TakeDisplayLines(std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> hold(lock_);
  lines.swap(displayLines_);
  // The flag is read and reset under the same lock as the swap, so one clear is reported once.
  // Lines returned along with true were pushed after the clear: empty the display first, then add
  // them.
  const bool cleared = displayCleared_;
  displayCleared_ = false;
  return cleared;
}

void NetplaySession::ClearDisplay() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Lines still waiting from before the clear must not appear after it.
    displayLines_.clear();
    displayCleared_ = true;
  }
  NotifyChatLines(0);
}

size_t NetplaySession::DisplayLinesWaiting() const {
  std::lock_guard<std::mutex> hold(lock_);
  return displayLines_.size();
}

// `link` stands in for links[0] when a joiner's host link is held elsewhere; a host ignores it.
void NetplaySession::UpdatePeerTable(const PeerLink* link) {
  const char* transport = settings.udp ? "  UDP  " : "  TCP  ";
  std::string table;
  auto add = [&](const char* label, int number) {
    char line[64];
    // Number 0 leaves the number out: "Host  TCP  Plaintext", but "Player 2  TCP  Plaintext".
    if (number > 0)
      std::snprintf(line, sizeof line, "%s %d%sPlaintext", label, number, transport);
    else
      std::snprintf(line, sizeof line, "%s%sPlaintext", label, transport);
    if (!table.empty()) table += "\r\n";
    table += line;
  };
  if (settings.isHost) {
    // The host itself is player 1, so links[0] is shown as player 2.
    for (int i = 1; i <= 3; i++)
      if (links[i - 1].IsOpen() || joiners[size_t(i - 1)].link.IsOpen()) add("Player", i + 1);
    int number = 0;
    for (const PeerEntry& spectator : spectators) {
      // Closed entries are counted too, so a spectator's number does not move when an earlier link
      // closes.
      number++;
      if (spectator.link.IsOpen()) add("Spectator", number);
    }
  } else {
    const PeerLink& host = link ? *link : links[0];
    if (host.IsOpen()) add("Host", 0);
  }
  // The table was built without the lock, which covers just the swap.
  std::lock_guard<std::mutex> hold(lock_);
  peerTable_.swap(table);
}

std::string NetplaySession::GetPeerTableText() const {
  std::lock_guard<std::mutex> hold(lock_);
  return peerTable_;
}
