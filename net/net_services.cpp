// NOT YET: multiplayer, the master server and the dedicated host console.
// No ban list is kept and the console shows nothing; keys typed for the
// console are dropped; packets for the host go nowhere (tests watch them)
// and this computer is never a guest; there are no users, and this program
// is connection 0 and the host.
#include "net/net_services.h"

#include "net/frame_stream.h"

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

int OwnConnectionId = 0;
int MultiplayerHost = 0;
int RacePlayerLimit = 12;
uint32_t NetworkFrame = 0;
int HostFlags = 0;
int HostConnectionId() { return 0; }
bool IsMultiplayerHost() { return MultiplayerGameOn && MultiplayerHost; }
namespace {
const char* const* testUserNames = nullptr;
const char* const* testDriverNames = nullptr;
int testUserCount = 0;
}  // namespace
// The user table of the frame stream (net/frame_stream.h) unless a test
// gives its own.
int UserCount() { return testUserNames ? testUserCount : UserTableCount; }
const char* UserName(int c) {
  if (testUserNames) return c >= 0 && c < testUserCount ? testUserNames[c] : "";
  return c >= 0 && c < UserTableCount ? UserTable[c].userName : "";
}
const char* UserDriverName(int c) {
  if (testUserNames) return c >= 0 && c < testUserCount ? testDriverNames[c] : "";
  return c >= 0 && c < UserTableCount ? UserTable[c].driverName : "";
}
void SetUsersForTesting(const char* const* userNames, const char* const* driverNames, int count) {
  testUserNames = userNames;
  testDriverNames = driverNames;
  testUserCount = userNames && driverNames ? count : 0;
}
void ClearUserStatusBytes() {}
void PushRecentId(int) {}
bool CanReportToMaster() { return false; }
void ReportResultToMaster(const uint8_t*, int) {}

namespace {
ControlPacketObserver controlObserver = nullptr;
GuestDisconnectObserver disconnectObserver = nullptr;
bool guestForTesting = false;
}  // namespace

// Game packets and UpdateNetwork go through the frame stream
// (net/frame_stream.cpp); a packet for the host goes nowhere.
void SendToHost(const uint8_t* data, size_t length) { ObserveHostPacket(data, length); }
bool IsMultiplayerGuest() { return guestForTesting; }
void SetMultiplayerGuestForTesting(bool guest) { guestForTesting = guest; }
void SendControlPacket(int connection, const uint8_t* data, size_t length) {
  if (controlObserver) controlObserver(connection, data, length);
}
void DisconnectGuest(int connection, bool ban) {
  if (disconnectObserver) disconnectObserver(connection, ban);
}
void SetControlPacketObserverForTesting(ControlPacketObserver observer) { controlObserver = observer; }
void SetGuestDisconnectObserverForTesting(GuestDisconnectObserver observer) { disconnectObserver = observer; }

}  // namespace qov
