/*
 * Holds the chat window's decisions as plain functions of their arguments, with no shared state.
 * The dialog code supplies measurements and text, then applies the results.
 */
#include "ui/chat_text.h"

#include <cctype>

// At 24576 characters nothing goes; at 24577 the first 8193 go, leaving 16384. The gap spares a
// cut on every line.
size_t ChatLogCut(size_t length) { return length > kChatLogLimit ? length - kChatLogKeep : 0; }

ChatInputKind ClassifyChatInput(const std::string& text) {
  if (text.empty()) return ChatInputKind::kEmpty;
  static const char kClear[] = "/clear";
  // The whole line must match, so "/clear" with a trailing space is an ordinary line.
  if (text.size() == sizeof kClear - 1) {
    bool same = true;
    for (size_t i = 0; i < text.size() && same; i++)
      same = std::tolower(static_cast<unsigned char>(text[i])) == kClear[i];
    if (same) return ChatInputKind::kClear;
  }
  return ChatInputKind::kLine;
}

std::string DirectLinkChatLine(const std::string& nickName, const std::string& text,
                               bool linkActive) {
  if (linkActive) return "(" + nickName + ") " + text + "\r\n";
  return text + "\r\n";
}

// With a parent from 200 to 1000, width 300 and a work area from 0 to 1280, 1008 overruns, -108 is
// too far left, and 0 results.
int ChatWindowX(const ChatRect& parent, int width, const ChatRect& workArea) {
  int x = parent.right + 8;
  if (x + width > workArea.right) x = parent.left - width - 8;
  if (x < workArea.left) x = workArea.left;
  return x;
}

ChatLayout LayOutChatWindow(const ChatLayout& initial, const ChatRect& initialClient, int width,
                            int height) {
  // A log ending 40 above a client bottom of 300 ends at 460 when the height becomes 500.
  const int bottom0 = initialClient.bottom;
  const int right0 = initialClient.right;
  ChatLayout out;
  out.log.left = 0;
  out.log.top = 0;
  out.log.right = width;
  out.log.bottom = height - (bottom0 - initial.log.bottom);

  const int inputHeight = initial.input.Height();
  out.input.left = 0;
  out.input.right = width - (right0 - initial.input.right);
  out.input.bottom = height - (bottom0 - initial.input.bottom);
  out.input.top = out.input.bottom - inputHeight;

  out.send.right = width - (right0 - initial.send.right);
  out.send.left = out.send.right - initial.send.Width();
  out.send.bottom = height - (bottom0 - initial.send.bottom);
  out.send.top = out.send.bottom - initial.send.Height();
  return out;
}
