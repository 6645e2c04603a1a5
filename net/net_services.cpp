// NOT YET: multiplayer, the master server and the dedicated host console.
// No ban list is kept and the console shows nothing; keys typed for the
// console are dropped; game packets go nowhere (tests watch them) and this
// computer is never a guest.
#include "net/net_services.h"

namespace qov {

int NetworkDebug = 0;
int MultiplayerReplayPlaying = 0;
int NetDebugMessages = 0;
int MultiplayerGameOn = 0;
int StatisticsReporting = 0;
int GuestJoining = 0;

void InitHostConsole() {}
void PaintHostConsole() {}
void RefreshHostConsole() {}
void HostConsoleKey(int) {}
void LoadBans() {}
void SaveBans() {}
void InitialiseSkinDownloadLocks() {}
void FreeHostList() {}
void RequestTcpPositions() {}
int QueueSkinDownload(const char*, const char*) { return 0; }
bool IsVoteSettled() { return true; }

namespace {
GamePacketObserver packetObserver = nullptr;
bool guestForTesting = false;
}  // namespace

void QueueGamePacket(const uint8_t* data, size_t length) {
  if (packetObserver) packetObserver(false, data, length);
}
void SendToHost(const uint8_t* data, size_t length) {
  if (packetObserver) packetObserver(true, data, length);
}
void UpdateNetwork() {}
bool IsMultiplayerGuest() { return guestForTesting; }
void SetGamePacketObserverForTesting(GamePacketObserver observer) { packetObserver = observer; }
void SetMultiplayerGuestForTesting(bool guest) { guestForTesting = guest; }

}  // namespace qov
