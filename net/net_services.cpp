// NOT YET: multiplayer, the master server and the dedicated host console.
// No ban list is kept and the console shows nothing; keys typed for the
// console are dropped; packets for the host go nowhere (tests watch them)
// and this computer is never a guest.
#include "net/net_services.h"

namespace qov {

int NetworkDebug = 0;
int MultiplayerReplayPlaying = 0;
int NetDebugMessages = 0;
int MultiplayerGameOn = 0;
int StatisticsReporting = 0;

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

namespace {
bool guestForTesting = false;
}  // namespace

// Game packets and UpdateNetwork go through the frame stream
// (net/frame_stream.cpp); a packet for the host goes nowhere.
void SendToHost(const uint8_t* data, size_t length) { ObserveHostPacket(data, length); }
bool IsMultiplayerGuest() { return guestForTesting; }
void SetMultiplayerGuestForTesting(bool guest) { guestForTesting = guest; }

}  // namespace qov
