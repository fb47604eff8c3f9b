/*
 * Pins down the JSON exchanged with the chat bridge in both directions. JsonQuote and
 * BridgeMessageBody are compared byte for byte with expected text, while JsonReader is given
 * response text and judged by its result and by the BridgeMessage values it fills in. The last
 * test joins the two halves by reading back what JsonQuote wrote.
 */
#include "netplay/bridge_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BridgeJson, QuoteTable) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The explicit length matters for the NUL case, where a plain literal would give an empty
    // string. Bytes below 0x20 take the six-character form, tab included, so a, tab, quote gives 1
    // + 6 + 2 characters plus two outer quotes, 11 in all. Byte 0x7f and the slash pass unescaped.
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {std::string("a\t\"", 3), "\"a\\u0009\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"\x7f/", "\"\x7f/\""},
        {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},  // raw UTF-8 unchanged
    };
    for (const Case& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.out;
    // The eleven bytes of the example.
    EXPECT_EQ(JsonQuote(std::string("\x61\x09\x22", 3)).size(), 11u);
}

TEST(BridgeJson, BodyHasFourMembersInOrderWithoutBlanks) {
    EXPECT_EQ(BridgeMessageBody("gw", "ann", "hi \"x\"", "quenatrix-1-2"),
              "{\"gateway\":\"gw\",\"username\":\"ann\",\"text\":\"hi \\\"x\\\"\","
              "\"userid\":\"quenatrix-1-2\"}");
}

struct ReadCase {
    const char* name;
    std::string text;
    bool ok;
    size_t count;  // messages when ok
};

TEST(BridgeJson, ReadMessagesTable) {
    // The text must be one array of objects with nothing but blanks around it. The known members
    // text and event must hold strings, so null or 5 fails there, while the unknown member x may
    // hold null, a number, an array or an object and is skipped. In the last case the text ends
    // right after the backslash, so the reader has to notice the terminator before looking for an
    // escape letter.
    const ReadCase cases[] = {
        {"empty array", "[]", true, 0},
        {"blanks around", " \r\n\t[ \t] \n", true, 0},
        {"empty array then text", "[] x", false, 0},
        {"lone object", "{\"text\":\"a\"}", false, 0},
        {"one empty object", "[{}]", true, 1},
        {"two objects", "[{\"text\":\"a\"} , {\"text\":\"b\"}]", true, 2},
        {"empty text", "", false, 0},
        {"unterminated array", "[{}", false, 0},
        {"trailing comma", "[{},]", false, 0},
        {"number element", "[1]", false, 0},
        {"null event", "[{\"event\":null}]", false, 0},
        {"number text", "[{\"text\":5}]", false, 0},
        {"null other", "[{\"x\":null}]", true, 1},
        {"number other", "[{\"x\":-1.5e3,\"text\":\"a\"}]", true, 1},
        {"nested array other", "[{\"x\":[1,[2,{\"y\":[]}],\"s\"]}]", true, 1},
        {"empty array other", "[{\"x\":[]}]", true, 1},
        {"object other", "[{\"x\":{\"text\":5,\"z\":{}}}]", true, 1},
        {"empty scalar", "[{\"x\":}]", false, 0},
        {"missing colon", "[{\"x\" 1}]", false, 0},
        {"unquoted key", "[{x:1}]", false, 0},
        {"raw control in string", "[{\"text\":\"a\x01\"}]", false, 0},
        {"bad escape", "[{\"text\":\"\\x\"}]", false, 0},
        {"short hex", "[{\"text\":\"\\u12\"}]", false, 0},
        {"non-hex digit", "[{\"text\":\"\\u12g4\"}]", false, 0},
        {"lone low surrogate", "[{\"text\":\"\\udc00\"}]", false, 0},
        {"high without low", "[{\"text\":\"\\ud83d x\"}]", false, 0},
        {"high then high", "[{\"text\":\"\\ud83d\\ud83d\"}]", false, 0},
        {"pair", "[{\"text\":\"\\ud83d\\ude00\"}]", true, 1},
        {"escape at end", "[{\"text\":\"\\", false, 0},
    };
    for (const ReadCase& c : cases) {
        std::vector<BridgeMessage> out;
        EXPECT_EQ(JsonReader(c.text.c_str()).ReadMessages(&out), c.ok) << c.name;
        if (c.ok) EXPECT_EQ(out.size(), c.count) << c.name;
    }
}

TEST(BridgeJson, MembersGoToTheirFields) {
    std::vector<BridgeMessage> out;
    ASSERT_TRUE(JsonReader("[{\"gateway\":\"g\",\"username\":\"u\",\"text\":\"t\",\"event\":"
                           "\"e\",\"userid\":\"i\",\"channel\":\"c\",\"text\":\"t2\"}]")
                    .ReadMessages(&out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].gateway, "g");
    EXPECT_EQ(out[0].username, "u");
    EXPECT_EQ(out[0].text, "t2");  // a later member of the same name wins
    EXPECT_EQ(out[0].event, "e");
    EXPECT_EQ(out[0].userid, "i");
}

TEST(BridgeJson, EscapesBecomeUtf8) {
    struct Case {
        const char* json;
        std::string text;
    };
    // The code points cover two, three and four bytes of UTF-8. The pair d83d, de00 is 0x10000 +
    // 0x3d * 0x400 + 0x200 = 0x1f600, which encodes as f0 9f 98 80.
    const Case cases[] = {
        {"[{\"text\":\"\\u00e9\"}]", "\xc3\xa9"},
        {"[{\"text\":\"\\u20AC\"}]", "\xe2\x82\xac"},
        {"[{\"text\":\"\\ud83d\\ude00\"}]", "\xf0\x9f\x98\x80"},
        {"[{\"text\":\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"}]", "\"/\\\b\f\n\r\t"},
        {"[{\"text\":\"\xc3\xa9 raw\"}]", "\xc3\xa9 raw"},
        {"[{\"text\":\"\\u0041\"}]", "A"},
    };
    for (const Case& c : cases) {
        std::vector<BridgeMessage> out;
        ASSERT_TRUE(JsonReader(c.json).ReadMessages(&out)) << c.json;
        EXPECT_EQ(out[0].text, c.text) << c.json;
    }
}

TEST(BridgeJson, DepthIsBounded) {
    // Nesting beyond the reader's depth fails instead of recursing on.
    std::string deep = "[{\"x\":";
    // A reader recursing once per bracket without a limit would exhaust the stack here and crash
    // the test run.
    for (int i = 0; i < 100000; i++) deep += "[";
    std::vector<BridgeMessage> out;
    EXPECT_FALSE(JsonReader(deep.c_str()).ReadMessages(&out));
    std::string objects = "[{\"x\":";
    for (int i = 0; i < 100000; i++) objects += "{\"y\":";
    EXPECT_FALSE(JsonReader(objects.c_str()).ReadMessages(&out));
    // Shallow nesting of both kinds is skipped.
    EXPECT_TRUE(JsonReader("[{\"x\":{\"y\":{\"z\":[[[]]]}}}]").ReadMessages(&out));
}

// Every byte string survives being quoted and read back.
TEST(BridgeJson, QuoteRoundTripsThroughTheReader) {
    std::vector<std::string> texts = {"", "a", "\"\\", "\xc3\xa9\xe2\x82\xac", "\x7f"};
    std::string all;
    // NUL is left to the next text. The bytes from 0x80 up form no valid UTF-8 in this order, so
    // both sides must carry them through as they are.
    for (int b = 1; b < 256; b++) all += char(b);
    texts.push_back(all);
    // The length 10 is 3 + 1 + 6; without it the string would end at the NUL.
    texts.push_back(std::string("nul\0inside", 10));
    for (const std::string& t : texts) {
        // The NUL is written as an escape, so the C string handed to the reader is not cut short.
        const std::string body = "[{\"text\":" + JsonQuote(t) + ",\"gateway\":" +
                                 JsonQuote(t) + "}]";
        std::vector<BridgeMessage> out;
        ASSERT_TRUE(JsonReader(body.c_str()).ReadMessages(&out)) << body;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].text, t);
        EXPECT_EQ(out[0].gateway, t);
    }
}

}  // namespace
