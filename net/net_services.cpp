// NOT YET: multiplayer, the master server and the dedicated host console.
// No ban list is kept and the console shows nothing; keys typed for the
// console are dropped; packets for the host go nowhere (tests watch them)
// and this computer is never a guest; there are no users, and this program
// is connection 0 and the host.
#include "net/net_services.h"

#include <strings.h>

#include <cstdio>

#include "core/config.h"
#include "core/data_file.h"
#include "net/frame_stream.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/race.h"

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
// Each test user's connection is its own number; the host (0) has none.
int FindConnectionOfUser(int user) { return user > 0 && user < testUserCount ? user : -1; }
int UserStatusByte(int) { return 0; }

bool IsRaceRunning() { return CurrentRace && RaceKind != 2 && CurrentRace->laps != 0; }

bool HasRaceFinished(int laps, int32_t totalTime) {
  const Race* race = CurrentRace;
  if (!race || race->laps == 0) return false;
  // Above 190 the laps byte gives hours.
  if (race->laps > 190) return int64_t{totalTime} >= int64_t{race->laps - 190} * 360000;
  return laps >= race->NumLaps();
}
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

namespace qov {

namespace {
char missingSkins[MISSING_SKINS_MAX][20];
int missingSkinCount = 0;
}  // namespace

void QueueMissingSkin(const char* name) {
  if (!name || !name[0] || missingSkinCount >= MISSING_SKINS_MAX) return;
  for (int i = 0; i < missingSkinCount; ++i) {
    if (strcasecmp(missingSkins[i], name) == 0) return;
  }
  snprintf(missingSkins[missingSkinCount++], sizeof missingSkins[0], "%s", name);
}

void ClearMissingSkins() { missingSkinCount = 0; }
int MissingSkinCount() { return missingSkinCount; }
const char* MissingSkinName(int index) {
  return index >= 0 && index < missingSkinCount ? missingSkins[index] : "";
}

void ResetMultiplayerState(int, int) {
  MultiplayerGameOn = 0;
  MultiplayerHost = 0;
  MultiplayerReplayPlaying = 0;
}

bool SkinFilePresent(const char* name) {
  char clean[20];
  snprintf(clean, sizeof clean, "%s", name ? name : "");
  CleanOutsideName(clean);
  char path[48];
  snprintf(path, sizeof path, "data\\skins\\%s.jpg", clean);
  return clean[0] && FileExists(path);
}

}  // namespace qov

namespace qov {

uint32_t AllowedCarsMask = 0x3FFFF;

namespace {
ReplayHandlerObserver replayObserver = nullptr;
const std::vector<std::vector<uint8_t>>* initialStateForTesting = nullptr;
void Observe(const char* handler, int connection, const uint8_t* data, int length) {
  if (replayObserver) replayObserver(handler, connection, data, length);
}
}  // namespace

int PlaybackDelayFrames() { return 0; }

void ProduceInitialState(InitialStateSink sink) {
  if (initialStateForTesting) {
    for (const std::vector<uint8_t>& p : *initialStateForTesting) sink(p.data(), static_cast<int>(p.size()));
    return;
  }
  const uint8_t gameState[4] = {19, 0, 0, 0};
  sink(gameState, 4);
}

// Of the initial state only the players and their car data are taken, as
// a guest takes them from its host: through the race's own checks.
void AddInitialStatePacket(const uint8_t* packet, int length) {
  Observe("initial", -1, packet, length);
  Race* race = CurrentRace;
  if (!race || !packet || length <= 0) return;
  const size_t size = static_cast<size_t>(length);
  PlayerInfo info;
  if (packet[0] == MPT_PLAYER && ReadPlayerInfoPacket(packet, size, info)) {
    race->UpdatePlayerInfo(info, HostConnectionId());
  } else if (packet[0] == MPT_CAR) {
    race->ReceiveCarDataPacket(packet, size, HostConnectionId());
  }
}
void ApplyInitialGameState(const uint8_t* packet, int length) { Observe("game state", -1, packet, length); }
void HandleReplayGamePackets(int connection, const uint8_t* block, int length) {
  Observe("game packets", connection, block, length);
  ProcessGamePackets(connection, block, static_cast<size_t>(length));
}
void RXPacket(int connection, const uint8_t* packet, int length) { Observe("control", connection, packet, length); }
void PosPacket(int connection, const uint8_t* packet) { Observe("position", connection, packet, 68); }
void SetMultiplayerOn(int on) { MultiplayerGameOn = on ? 1 : 0; }
void RemoveMarkedUsers() {}
void CheckResultsResync() { Observe("results resync", -1, nullptr, 0); }

void SetReplayHandlerObserverForTesting(ReplayHandlerObserver observer) { replayObserver = observer; }
void SetInitialStateForTesting(const std::vector<std::vector<uint8_t>>* packets) { initialStateForTesting = packets; }

void SayHostingIsNotBuilt() {
  printf("QOV host \"%s\": hosts nothing yet: the network is not built, so no port is opened and no one can join\n",
         GameName);
  fflush(stdout);
}

}  // namespace qov
