// The session's side of a Kaillera game: the per-frame exchange, the block
// transfer and the ready exchange through the client library's value
// records, and the work of its chat and drop callbacks. Time comes from the
// netplay clock, so the waits run on a fake clock in tests.
#include <cstring>
#include <vector>

#include "netplay/kaillera_records.h"
#include "netplay/netplay_session.h"
#include "netplay/socket_layer.h"

namespace {

constexpr uint32_t kFrameWaitMs = 4000;
constexpr uint32_t kTransferWaitMs = 90000;
constexpr uint32_t kReadyWaitMs = 8000;

// Room for the records of every player, whatever size was passed in.
struct ValueBuffer {
    // The library writes its answer over our record in this same buffer, so the room has to fit
    // every player's record and not just the one passed in.
    uint8_t bytes[kKailleraRecordBytes * kKailleraMaxPlayers] = {};

    // One call of the library with a record of ours; the return, or -1 when
    // the library claims more than the buffer holds.
    int Exchange(const KailleraClient& client, const KailleraRecord& record) {
        // The last call's records are wiped first, as an old one could otherwise pass for part of
        // a new answer.
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, record.data(), record.size());
        const int r = client.kailleraModifyPlayValues(bytes, static_cast<int>(record.size()));
        return r > static_cast<int>(sizeof bytes) ? -1 : r;
    }
};

int RecordBytesOf(int players) { return static_cast<int>(kKailleraRecordBytes) * players; }

}  // namespace

// Takes the queued chat first, then offers the own input to the library until every player's
// record comes back, and runs a state transfer when the first record announces one. Without a full
// answer within 4000 ms it returns false.
bool NetplaySession::KailleraExchangeFrame(uint8_t input, NetplayFrame& frame,
                                           const std::vector<uint8_t>& pendingState) {
    if (kailleraGameEnded.load()) return false;
    const std::string line = TakeOutgoingChat();
    TakeFrameChat(frame.chatLines);
    if (!line.empty() && kaillera.kailleraChatSend) {
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        kaillera.kailleraChatSend(text.data());
    }
    if (!kaillera.kailleraModifyPlayValues) return false;

    const int players = settings.players;
    // Alone there is nobody to wait for: a single untagged byte goes over, a zero return counts as
    // success, and the pending state is handed straight to the frame.
    if (players == 1) {
        uint8_t value[kKailleraRecordBytes * kKailleraMaxPlayers] = {input};
        if (kaillera.kailleraModifyPlayValues(value, 1) < 0 || stopRequest.load() ||
            kailleraGameEnded.load()) {
            return false;
        }
        frame.padSyncWord = input;
        if (settings.allowStateTransfer) frame.stateImage = pendingState;
        return true;
    }
    if (players < 2 || players > kKailleraMaxPlayers) return false;

    // Index 0 alone announces a state, and not while an earlier one still sits in
    // settings.stateImage, which is where the transfer below takes the block from.
    bool announce = ownIndex.load() == 0 && !pendingState.empty() && settings.stateImage.empty();
    if (announce) settings.stateImage = pendingState;
    if (stopRequest.load()) return false;

    ValueBuffer buffer;
    const uint32_t start = NetTick();
    bool exchanged = false;
    while (NetTick() - start < kFrameWaitMs) {
        if (kailleraGameEnded.load()) return false;
        const int r = buffer.Exchange(kaillera, MakeKailleraFrameRecord(input, announce));
        // The announcement goes out in one record only; later passes repeat the input without it,
        // so a single state does not set off two transfers.
        announce = false;
        if (r < 0) return false;
        if (r == 0 || buffer.bytes[0] != kKailleraFrameTag) {
            if (stopRequest.load()) return false;
            continue;
        }
        if (r != RecordBytesOf(players)) return false;
        uint32_t word = 0;
        for (int i = 0; i < players; i++) {
            const uint8_t* record = buffer.bytes + i * kKailleraRecordBytes;
            if (record[0] != kKailleraFrameTag) return false;
            // Player i's input fills byte i of the word: inputs 0x01 and 0x80 from two players
            // give 0x8001.
            word |= uint32_t{record[1]} << (8 * i);
        }
        frame.padSyncWord = word;
        exchanged = true;
        break;
    }
    if (!exchanged) return false;
    // A 1 in the third byte of the first record starts the state transfer within this frame; with
    // another value the frame is complete here.
    if (buffer.bytes[2] != 1) return true;
    if (!settings.allowStateTransfer ||
        !KailleraTransfer(settings.stateImage, kKailleraStateKind, kKailleraStateLimit)) {
        return false;
    }
    frame.stateImage = std::move(settings.stateImage);
    // A moved-from vector has no guaranteed content, and the next announcement needs this one
    // empty.
    settings.stateImage.clear();
    return true;
}

// Index 0 gives the packed block record by record while the others give blank records, and each
// one, the sender too, rebuilds the block from the answers. The data is replaced only on success.
bool NetplaySession::KailleraTransfer(std::vector<uint8_t>& data, int kind, uint32_t limit) {
    if (!kaillera.kailleraModifyPlayValues) return false;
    const int players = settings.players;
    const bool sender = ownIndex.load() == 0;
    std::vector<uint8_t> packed;
    if (sender && !PackKailleraBlock(data, limit, packed)) return false;
    if (kailleraGameEnded.load()) return false;
    const KailleraBlockSender tx(kind, std::move(packed));
    KailleraBlockReceiver rx(kind, limit, players);
    ValueBuffer buffer;
    const uint32_t start = NetTick();
    for (uint32_t counter = 0; NetTick() - start < kTransferWaitMs; counter++) {
        if (stopRequest.load() || kailleraGameEnded.load()) return false;
        const int r = buffer.Exchange(kaillera, sender ? tx.RecordFor(counter) : KailleraRecord{});
        switch (rx.Take(buffer.bytes, r)) {
            case KailleraBlockReceiver::Step::kMore:
                break;
            case KailleraBlockReceiver::Step::kDone:
                data = std::move(rx.Result());
                return true;
            case KailleraBlockReceiver::Step::kFailed:
                return false;
        }
    }
    return false;
}

// True means that every player's record came in, not that they agree: the verdict is in allMatch
// and allWant, which stay false on each failure path.
bool NetplaySession::KailleraReadyExchange(bool romMatched, bool wantsState, bool& allMatch,
                                           bool& allWant) {
    allMatch = allWant = false;
    if (!kaillera.kailleraModifyPlayValues) return false;
    const int players = settings.players;
    ValueBuffer buffer;
    const uint32_t start = NetTick();
    while (NetTick() - start < kReadyWaitMs && !kailleraGameEnded.load()) {
        if (stopRequest.load()) return false;
        const int r = buffer.Exchange(kaillera, MakeKailleraReadyRecord(romMatched, wantsState));
        if (r < 0) return false;
        if (r == 0 || buffer.bytes[0] != kKailleraReadyTag) continue;
        if (r != RecordBytesOf(players)) return false;
        const KailleraReady ready = EvaluateKailleraReady(buffer.bytes, players, wantsState);
        allMatch = ready.allMatch;
        allWant = ready.allWant;
        return true;
    }
    return false;
}

// The line is only queued here; the next KailleraExchangeFrame hands it out with its frame.
void NetplaySession::KailleraChatReceived(const char* nickname, const char* text) {
    if (netplayState.load() != kNetplayKailleraGame || !nickname || !text) return;
    QueueFrameChat(KailleraChatLine(nickname, text));
}

void NetplaySession::KailleraPlayerDropped(int player) {
    // Players count from 1: with two playing, 1 and 2 end the game while 0 and 3 are ignored. The
    // exchange loops look at this word and return false.
    if (player >= 1 && player <= playerCount.load()) kailleraGameEnded.exchange(1);
}
