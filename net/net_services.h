// Services of multiplayer and the dedicated host that start-up, the main
// loop and the main window call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

// The dedicated host console (RUN_NOGFX): prepared and painted at start-up,
// refreshed every frame, fed the keys instead of the focus screen.
void InitHostConsole();
void PaintHostConsole();
void RefreshHostConsole();
void HostConsoleKey(int code);

void LoadBans();
void SaveBans();
void InitialiseSkinDownloadLocks();
void FreeHostList();

// Shift+F8 flips it: the network code shows its diagnostic lines.
extern int NetworkDebug;
// Set while a multiplayer replay plays.
extern int MultiplayerReplayPlaying;
// Ctrl+T: asks the host for position updates by TCP.
void RequestTcpPositions();

// Game packets: queued for every user's next frame block (this computer's
// too), or sent to the host alone; UpdateNetwork sends the frame's block
// at once.
void QueueGamePacket(const uint8_t* data, size_t length);
void SendToHost(const uint8_t* data, size_t length);
void UpdateNetwork();
// This computer is a guest of a multiplayer game.
bool IsMultiplayerGuest();
// A control packet to one connection, or to every connection (-1).
void SendControlPacket(int connection, const uint8_t* data, size_t length);
// The guest on a connection is to be disconnected; with `ban` also banned.
void DisconnectGuest(int connection, bool ban);

// Tests watch the packets: `toHost` false for a queued game packet.
using GamePacketObserver = void (*)(bool toHost, const uint8_t* data, size_t length);
void SetGamePacketObserverForTesting(GamePacketObserver observer);
void ObserveHostPacket(const uint8_t* data, size_t length);
// Until the dispatcher is handed its handlers: the race setup's packets
// (a played game packet, true when taken; a packet to the host, which is
// this computer) go to the screens' stand-in (screens/setup_packets_pending.cpp).
using PendingPacketHandler = bool (*)(int user, const uint8_t* packet, size_t length);
void SetPendingPacketHandlers(PendingPacketHandler gamePacket, PendingPacketHandler hostPacket);
void SetMultiplayerGuestForTesting(bool guest);
using ControlPacketObserver = void (*)(int connection, const uint8_t* data, size_t length);
void SetControlPacketObserverForTesting(ControlPacketObserver observer);
using GuestDisconnectObserver = void (*)(int connection, bool ban);
void SetGuestDisconnectObserverForTesting(GuestDisconnectObserver observer);

// What the cars use: the network's diagnostic lines, whether a
// multiplayer game runs and reports statistics, and the skin download
// queue (0 when a request is refused).
extern int NetDebugMessages;
extern int MultiplayerGameOn;
extern int StatisticsReporting;
int QueueSkinDownload(const char* carCode, const char* skinName);
// False while a passed race vote counts down below 200 frames: cars then
// send no condition, damage or flag packets.
bool IsVoteSettled();
// Set while a guest joins the game: cars hold back their option packets.
extern int GuestJoining;

// What the race record reads and asks of the multiplayer state: this
// program's connection id and the host's (0 outside a game), the race's
// player limit (12 until the host's settings give another, at most 24),
// the network frame counter and the host flags.
extern int OwnConnectionId;
extern int MultiplayerHost;  // this program hosts the game
extern int RacePlayerLimit;
extern uint32_t NetworkFrame;
extern int HostFlags;
constexpr int HOST_PIT_STOP_REQUIRED = 0x40;
int HostConnectionId();
bool IsMultiplayerHost();
// The user table by connection id: the count, and each user's user name
// and driver name ("" for a connection outside the table).
int UserCount();
const char* UserName(int connection);
const char* UserDriverName(int connection);
// Tests stand in for the user table (null names: no users).
void SetUsersForTesting(const char* const* userNames, const char* const* driverNames, int count);
// The race has no players left: every user's status byte is cleared.
void ClearUserStatusBytes();
// The connection that carries a user, -1 when none; the user's status byte
// (0 while the user is in the game normally).
int FindConnectionOfUser(int user);
int UserStatusByte(int user);
// A race (not qualifying) with laps is under way.
bool IsRaceRunning();
// The race distance is complete at `laps` laps and `totalTime`
// hundredths: the race's laps, or for a race of hours its time.
bool HasRaceFinished(int laps, int32_t totalTime);
// The host keeps the ids of the players removed lately.
void PushRecentId(int id);
// A host linked to the master server reports final results there: the
// 52-byte result row and its place (0 the winner).
bool CanReportToMaster();
void ReportResultToMaster(const uint8_t* row, int position);

}  // namespace qov

namespace qov {

// The skins the race needs that this computer lacks, to fetch once the
// track is loaded: at most 48 names of up to 19 characters, each once
// (compared without regard to case). The race start empties the list; the
// cars fill it as they load their skins, and replays bring theirs.
constexpr int MISSING_SKINS_MAX = 48;
void QueueMissingSkin(const char* name);
void ClearMissingSkins();
int MissingSkinCount();
const char* MissingSkinName(int index);
// The skin check: a skin of the list is present as data\skins\<name>.jpg.
bool SkinFilePresent(const char* name);

// Back to no multiplayer game (replays start from it): `singlePlayer` 1
// allows every car model with no host flags.
void ResetMultiplayerState(int singlePlayer, int keepUsers);

}  // namespace qov

namespace qov {

// What multiplayer replays record and play through. A recording starts
// with the initial state a joining guest receives, produced packet by
// packet; playback hands the recorded packets to the same handlers as the
// network does (the initial-state handlers, the game packet dispatcher,
// the control packet handler and the position packet handler).
extern uint32_t AllowedCarsMask;  // the host's allowed cars, one bit per car model
// Frames a guest that joined a host plays packets behind (0 otherwise).
int PlaybackDelayFrames();
using InitialStateSink = void (*)(const uint8_t* packet, int length);
// Every packet of the initial game state, the game state packet (type 19)
// last.
void ProduceInitialState(InitialStateSink sink);
// An initial-state packet (types 2, 4, 5, 7, 46, 49, 58 and 59), and the
// game state packet that ends the list.
void AddInitialStatePacket(const uint8_t* packet, int length);
void ApplyInitialGameState(const uint8_t* packet, int length);
// A recorded block of game packets from a connection, to the game packet
// dispatcher (ProcessGamePackets, net/frame_stream.h).
void HandleReplayGamePackets(int connection, const uint8_t* block, int length);
void RXPacket(int connection, const uint8_t* packet, int length);
void PosPacket(int connection, const uint8_t* packet);
// Multiplayer on or off; the users whose connection was marked for removal
// removed; the check that the results are the host's.
void SetMultiplayerOn(int on);
void RemoveMarkedUsers();
void CheckResultsResync();

// Tests watch the handlers: `handler` names the one called.
using ReplayHandlerObserver = void (*)(const char* handler, int connection, const uint8_t* data, int length);
void SetReplayHandlerObserverForTesting(ReplayHandlerObserver observer);
// What ProduceInitialState gives in tests (null: only a game state packet).
void SetInitialStateForTesting(const std::vector<std::vector<uint8_t>>* packets);

// Until the network is built a host opens no port: a host's first line on
// stdout says so, where the user of a dedicated host looks. Goes with the
// network.
void SayHostingIsNotBuilt();

}  // namespace qov
