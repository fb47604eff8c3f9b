// Every parser of the game protocol on the same peer bytes: never a crash
// or an overrun, and whatever a parser accepts, built again, reads back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "netplay/game_message.h"

namespace {

// Calls abort instead of assert, so a failed check still stops the run when NDEBUG is defined.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Compares field by field, so a field added to WelcomeMessage goes unchecked by the round trip
// until it is listed here too.
bool SameWelcome(const WelcomeMessage& a, const WelcomeMessage& b) {
    if (a.index != b.index || a.players != b.players || a.flags != b.flags ||
        a.frameNumber != b.frameNumber || std::memcmp(a.romSha256, b.romSha256, 32) != 0 ||
        std::memcmp(a.optionBytes, b.optionBytes, 5) != 0 ||
        std::memcmp(a.playerDelays, b.playerDelays, 4) != 0)
        return false;
    for (int i = 0; i < 4; i++)
        if (a.names[i] != b.names[i]) return false;
    return true;
}

}  // namespace

// The blocks share only the input bytes, so their order does not matter. A parser may refuse the
// input; its checks then do not run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NetBytes payload(data, data + size);

    HelloMessage hello;
    if (ParseHello(payload, &hello)) {
        Check(hello.nickname.size() <= kNicknameMax);
        HelloMessage again;
        const NetBytes built = BuildHello(hello.flags, hello.romSha256, hello.nickname);
        // A rebuilt hello shorter than kHelloMin skips the second parse, so that parse is not
        // required to succeed.
        if (built.size() >= kHelloMin) {
            Check(ParseHello(built, &again));
            Check(again.nickname == hello.nickname && again.flags == hello.flags);
        }
    }

    // Both modes see the same bytes, and one round trip keeps the same value for the builder and
    // both parses.
    for (bool running : {false, true}) {
        WelcomeMessage welcome;
        if (ParseWelcome(payload, running, &welcome)) {
            Check(welcome.players >= 1 && welcome.players <= 4);
            WelcomeMessage again;
            Check(ParseWelcome(BuildWelcome(welcome, running), running, &again));
            Check(SameWelcome(welcome, again));
        }
    }
    const int code = ResultCode(payload);
    Check(code >= -1 && code <= 255);
    // The cast turns -1 into 255, so text must exist for that value as well.
    Check(RefusalText(uint8_t(code)) != nullptr);

    DelayInfoMessage info;
    if (ParseDelayInfo(payload, &info)) {
        DelayInfoMessage again;
        Check(ParseDelayInfo(BuildDelayInfo(info), &again));
        // Stricter than comparing fields: the rebuilt bytes must equal the input, so an accepted
        // payload has just one encoding.
        Check(BuildDelayInfo(again) == payload);
    }
    int delay = 0;
    if (ParseDelayReply(payload, &delay)) Check(BuildDelayReply(delay) == payload);

    InputMessage input;
    if (ParseInput(payload, &input)) {
        Check(input.chat.size() <= kInputChatMax);
        InputMessage again;
        Check(ParseInput(BuildInput(input.frameNumber, input.input, input.chat), &again));
        Check(again.chat == input.chat && again.frameNumber == input.frameNumber);
    }

    // Taken from the input itself: bytes 05 00 00 00 give 5. Inputs under four bytes use 0, since
    // reading them would overrun.
    const uint32_t frame = size >= 4 ? ReadU32LE(data) : 0;
    for (bool stateAllowed : {false, true}) {
        FrameMessage f;
        if (ParseFrame(payload, frame, stateAllowed, &f)) {
            Check(f.chat.size() <= kFrameChatEntries);
            Check(f.stateImage.size() <= kStateImageMax);
            Check(stateAllowed || f.stateImage.empty());
            FrameMessage again;
            const NetBytes built = BuildFrame(f.frameNumber, f.padWord, f.stateImage, f.chat);
            // A rebuilt frame may be shorter than the input but never longer, so the fields are
            // compared below rather than the bytes.
            Check(built.size() <= payload.size());
            Check(ParseFrame(built, frame, stateAllowed, &again));
            Check(again.chat == f.chat && again.stateImage == f.stateImage &&
                  again.padWord == f.padWord);
        }
    }

    uint8_t sequence = 0;
    // The size is tested first, so data[0] is not read on empty input.
    if (ParsePing(payload, &sequence)) Check(size == 1 && sequence == data[0]);
    uint8_t digest[kDigestSize];
    // Reads kDigestSize bytes with no size test, so it relies on the parser refusing anything
    // shorter.
    if (ParseRomHashQuery(payload, digest)) Check(std::memcmp(digest, data, kDigestSize) == 0);
    bool hasRom = false;
    // Only 0 and 1 may be accepted; a byte of 2 fails whichever way hasRom is set.
    if (ParseRomHashReply(payload, &hasRom)) Check(size == 1 && data[0] == (hasRom ? 1 : 0));
    if (ParseSpectatorWait(payload)) Check(size == 0);
    ChannelMessage channel;
    if (ParseChannel(payload, &channel))
        Check(BuildChannel(channel.kind, channel.token) == payload);

    // The last argument runs from 0 to 299: a size of 650 gives 50, and 300 gives 0. The result is
    // dropped, as only a crash or overrun matters here.
    SanitizeText(data, size, size % 300);
    return 0;
}
