// What the chat window works out without touching a window: how much of its
// log goes before a line is added, what a typed line means, the line the
// direct link sends, where the window first stands beside the main window,
// and where its three controls go when it is sized.
#pragma once
#include <cstddef>
#include <string>

// The log is cut back to 16384 characters once it holds more than 24576.
constexpr size_t kChatLogLimit = 0x6000;
constexpr size_t kChatLogKeep = 0x4000;
// The characters to delete from the front of a log of `length` characters
// before a line is appended.
size_t ChatLogCut(size_t length);

// Routed mode limits the input line to 160 characters; a send reads at most
// 255.
constexpr int kChatInputLimit = 160;
constexpr int kChatInputRead = 255;

enum class ChatInputKind { kEmpty, kClear, kLine };
// "/clear", in any case, empties the log and sends nothing.
ChatInputKind ClassifyChatInput(const std::string& text);

// The line the direct-link window logs (and sends while a link is up):
// "(nick) text" with a link, the text alone without; CR LF at the end.
std::string DirectLinkChatLine(const std::string& nickName, const std::string& text,
                               bool linkActive);

struct ChatRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The x of a routed window placed beside its parent: 8 pixels right of it,
// else 8 pixels left of it when the right side passes the work area, and
// never left of the work area.
int ChatWindowX(const ChatRect& parent, int width, const ChatRect& workArea);

// The controls at a new client size, from the client and control
// rectangles the window opened with: the log at the top-left, as wide as
// the client, keeping its distance to the bottom; the input line at the
// left edge with its height and its distances to the bottom and right; the
// send button with its size and its distances to the right and bottom.
struct ChatLayout {
  ChatRect log, input, send;
};
ChatLayout LayOutChatWindow(const ChatLayout& initial, const ChatRect& initialClient, int width,
                            int height);
