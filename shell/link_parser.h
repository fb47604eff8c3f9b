// Netplay links: "quenatrix://host:port[/][?transport=udp]". The main window
// hands every text it is asked to open here first; only what is not a link
// is opened as a game file.
#pragma once
#include <string>

extern const char kLinkScheme[];  // "quenatrix://", compared without case
constexpr int kLinkSchemeLength = 12;
constexpr int kMaxLinkHostLength = 253;
constexpr int kMinLinkPort = 1024;
constexpr int kMaxLinkPort = 65535;

// Shown (caption kLinkMessageCaption) when a link is refused.
extern const char kLinkMessageCaption[];  // "Quenatrix-T"
extern const char kBadLinkMessage[];      // "Use a Quenatrix link with a host and port."
extern const char kBadLinkPortMessage[];  // "Use a Quenatrix port between 1024 and 65535."

enum class LinkCheck {
  kNotALink,  // no "quenatrix://" in front: a file path
  kValid,
  kBadLink,   // host or port malformed, or a query other than "?transport=udp"
  kBadPort,   // the port lies outside 1024..65535 (an empty port counts as 0)
};

struct NetplayLink {
  std::string address;  // "host:port", for the netplay start command
  int udp = 0;          // 1 when the link asked for the UDP transport
};

// True when the text begins with the link scheme (any case).
bool IsNetplayLink(const char* text);

// Checks a link; link is filled only for kValid.
LinkCheck ParseNetplayLink(const char* text, NetplayLink* link);

// The message for a refused link, or null for kValid and kNotALink.
const char* LinkCheckMessage(LinkCheck check);
