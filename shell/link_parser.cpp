/*
 * Recognizes netplay link text and takes it apart. ParseNetplayLink removes the scheme, then the
 * known query, then one trailing slash, and checks the remainder as host and port; the slash comes
 * off after the query because it stands in front of it. The outcome is a LinkCheck value that
 * LinkCheckMessage turns into text, so showing it is left to the caller.
 */
#include "shell/link_parser.h"

#include <cstring>

const char kLinkScheme[] = "quenatrix://";
const char kLinkMessageCaption[] = "Quenatrix-T";
const char kBadLinkMessage[] = "Use a Quenatrix link with a host and port.";
const char kBadLinkPortMessage[] = "Use a Quenatrix port between 1024 and 65535.";

static_assert(sizeof kLinkScheme - 1 == kLinkSchemeLength, "scheme length");

namespace {

const char kUdpQuery[] = "?transport=udp";
const char kHostChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
const char kPortChars[] = "0123456789";
// The ":" and at most five digits.
constexpr size_t kMaxColonAndPort = 6;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool OnlyChars(const std::string& text, const char* allowed) {
  return text.find_first_not_of(allowed) == std::string::npos;
}

}  // namespace

bool IsNetplayLink(const char* text) {
  if (text == nullptr) return false;
  // The terminator test stops inside a text shorter than the scheme. Just the input is lowered, so
  // kLinkScheme itself has to stay in lower case.
  for (int i = 0; i < kLinkSchemeLength; i++) {
    if (text[i] == '\0' || LowerAscii(text[i]) != kLinkScheme[i]) return false;
  }
  return true;
}

LinkCheck ParseNetplayLink(const char* text, NetplayLink* link) {
  if (!IsNetplayLink(text)) return LinkCheck::kNotALink;
  std::string rest(text + kLinkSchemeLength);

  // Only the one query the link format knows is taken off; anything else
  // stays and then fails the character checks.
  int udp = 0;
  size_t query = rest.find('?');
  if (query != std::string::npos && rest.compare(query, std::string::npos, kUdpQuery) == 0) {
    udp = 1;
    rest.erase(query);
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();

  size_t colon = rest.find(':');
  if (rest.empty() || colon == std::string::npos || colon == 0) return LinkCheck::kBadLink;
  std::string host = rest.substr(0, colon);
  std::string port = rest.substr(colon + 1);
  if (host.size() > size_t(kMaxLinkHostLength)) return LinkCheck::kBadLink;
  // The difference counts the colon too: "host:65535" gives 10 - 4 = 6, the longest that passes.
  if (rest.size() - colon > kMaxColonAndPort) return LinkCheck::kBadLink;
  if (!OnlyChars(host, kHostChars) || !OnlyChars(port, kPortChars)) return LinkCheck::kBadLink;

  // At most five digits, so the sum cannot overflow.
  long value = 0;
  for (char c : port) value = value * 10 + (c - '0');
  // An empty port gets through the checks above with value 0 and so ends here as kBadPort, not as
  // kBadLink.
  if (value < kMinLinkPort || value > kMaxLinkPort) return LinkCheck::kBadPort;

  if (link != nullptr) {
    link->address = rest;
    link->udp = udp;
  }
  return LinkCheck::kValid;
}

const char* LinkCheckMessage(LinkCheck check) {
  switch (check) {
    case LinkCheck::kBadLink: return kBadLinkMessage;
    case LinkCheck::kBadPort: return kBadLinkPortMessage;
    default: return nullptr;
  }
}
