#include "netplay/netplay_status.h"

bool NetSocket::IsNetplayActive() { return false; }
bool NetSocket::HasWindow() { return false; }

int CurrentNetplayState() { return 0; }
bool IsNetplaySpectator() { return false; }
bool IsKailleraRunning() { return false; }
