// libFuzzer target over what the Kaillera client library hands back: value
// records read as frame, ready and transfer records, and the reassembly of a
// block transfer with its bounds.
//
// The first input byte picks the set-up: bit 0 the kind, bits 1-2 the number
// of players - 1, bit 3 the limit (start data or state), bit 4 the form:
//   0: the rest is a list of calls, each a return byte (0 none, 255
//      negative, else returned bytes = value % 65 up to 64) and that many
//      record bytes;
//   1: the rest is packed into a block and sent through sender and receiver,
//      which must give it back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "netplay/kaillera_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t setup = data[0];
    const int kind = (setup & 1) ? kKailleraStateKind : kKailleraStartDataKind;
    const int players = ((setup >> 1) & 3) + 1;
    const uint32_t limit = (setup & 8) ? kKailleraStateLimit : kKailleraStartDataLimit;
    data++;
    size--;
    if ((setup & 0x10) == 0) {
        KailleraBlockReceiver rx(kind, limit, players);
        uint8_t buffer[kKailleraRecordBytes * kKailleraMaxPlayers];
        size_t at = 0;
        while (at < size) {
            const uint8_t r = data[at++];
            int returned = r == 255 ? -1 : r % 65;
            const size_t n = std::min<size_t>(returned > 0 ? returned : 0, size - at);
            std::memset(buffer, 0, sizeof buffer);
            std::memcpy(buffer, data + at, n);
            at += n;
            if (returned > 0) {
                returned = static_cast<int>(n);
                if (returned == 0) break;
            }
            const KailleraReady ready = EvaluateKailleraReady(buffer, players, true);
            (void)ready;
            const auto step = rx.Take(buffer, returned);
            if (step == KailleraBlockReceiver::Step::kDone) {
                if (rx.Result().empty() || rx.Result().size() > limit) std::abort();
                break;
            }
            if (step == KailleraBlockReceiver::Step::kFailed) break;
        }
        return 0;
    }
    std::vector<uint8_t> raw(data, data + size), packed;
    if (!PackKailleraBlock(raw, limit, packed)) {
        if (!raw.empty() && raw.size() <= limit) std::abort();
        return 0;
    }
    KailleraBlockSender tx(kind, packed);
    KailleraBlockReceiver rx(kind, limit, players);
    std::vector<uint8_t> buffer(kKailleraRecordBytes * players, 0);
    for (uint32_t c = 0; c <= tx.ChunkCount(); c++) {
        const KailleraRecord record = tx.RecordFor(c);
        std::memcpy(buffer.data(), record.data(), record.size());
        const auto step = rx.Take(buffer.data(), static_cast<int>(buffer.size()));
        if (step == KailleraBlockReceiver::Step::kDone) {
            if (c != tx.ChunkCount() || rx.Result() != raw) std::abort();
            return 0;
        }
        if (step == KailleraBlockReceiver::Step::kFailed) std::abort();
    }
    std::abort();
}
