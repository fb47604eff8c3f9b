#include "netplay/kaillera_client.h"

// There is no Kaillera client outside Windows.
bool LoadKailleraClient(const std::string&, KailleraClient& client) {
    client = KailleraClient{};
    return false;
}

void FreeKailleraClient(KailleraClient& client) { client = KailleraClient{}; }
