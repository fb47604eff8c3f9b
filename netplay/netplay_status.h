// What the rest of the program asks about netplay: whether a link is active,
// and the state of an own netplay game. Netplay, Kaillera, the chat bridge
// and the direct link are not built yet, so every answer describes a program
// without any link; the netplay layer replaces these answers with its own.
#pragma once

// The direct link's process-wide object, as far as others ask about it.
class NetSocket {
 public:
  // A netplay or Kaillera game runs, or the direct link is connected.
  static bool IsNetplayActive();
  // The socket layer was started with a window to report to.
  static bool HasWindow();
};

// 0 no netplay game, 1 an own netplay game, 2 a Kaillera game.
int CurrentNetplayState();
// The local side watches an own netplay game as a spectator.
bool IsNetplaySpectator();
// The Kaillera client is running.
bool IsKailleraRunning();
