// NOT YET: multiplayer, the master server and the dedicated host console.
// No ban list is kept and the console shows nothing; keys typed for the
// console are dropped.
#include "net/net_services.h"

namespace qov {

int NetworkDebug = 0;
int MultiplayerReplayPlaying = 0;

void InitHostConsole() {}
void PaintHostConsole() {}
void RefreshHostConsole() {}
void HostConsoleKey(int) {}
void LoadBans() {}
void SaveBans() {}
void InitialiseSkinDownloadLocks() {}
void FreeHostList() {}
void RequestTcpPositions() {}

}  // namespace qov
