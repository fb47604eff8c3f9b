// The JSON texts of the Matterbridge HTTP API: the body of one posted
// message, and the reader of the array of messages a poll returns. The
// reader takes exactly what the bridge needs: an array of objects whose
// known members are strings; everything else inside an object is skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One chat message of the API (UTF-8). Outgoing messages fill username and
// text only.
struct BridgeMessage {
    std::string gateway;
    std::string username;
    std::string text;
    std::string event;
    std::string userid;
};

// A JSON string: the quotes around it, a backslash before a quote or a
// backslash, "\u00xx" for a byte below 0x20, every other byte as it is.
std::string JsonQuote(const std::string& text);

// The body of POST "/api/message": four string members, no blanks.
std::string BridgeMessageBody(const std::string& gateway, const std::string& username,
                              const std::string& text, const std::string& userid);

// UTF-16 units (one, or a surrogate pair) as UTF-8; false for a lone
// surrogate.
bool AppendUtf16AsUtf8(uint16_t first, uint16_t second, bool pair, std::string* out);

// A cursor over a NUL-terminated text. Blanks are space, CR, LF and tab.
class JsonReader {
public:
    explicit JsonReader(const char* text) : p_(text) {}

    // A whole response: an array of objects and only blanks after it. A
    // failed read may leave some messages appended; the caller drops them.
    bool ReadMessages(std::vector<BridgeMessage>* out);
    // One object; its known members go into `message` when one is given.
    // `depth` bounds the nesting of skipped values.
    bool ReadObject(BridgeMessage* message, int depth);
    bool SkipValue(int depth);
    bool ReadString(std::string* out);
    // Skips blanks; steps over `c` when it comes next. Expect('\0') tests
    // that only blanks remain.
    bool Expect(char c);
    bool ReadHex4(uint16_t* unit);

private:
    void SkipBlanks();
    bool SkipScalar();
    const char* p_;
};
