// Services of multiplayer and the dedicated host that the rest of the
// program calls: start-up and shut-down, the state flags of a network game,
// the packet paths to the host and to the other users, the user table by
// connection, the missing skins, and what multiplayer replays record and
// play through. The frame stream itself is net/frame_stream.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

// The dedicated host console (RUN_NOGFX): prepared and painted at start-up,
// refreshed every frame, fed the keys instead of the focus screen.
void InitHostConsole();
void PaintHostConsole();
void RefreshHostConsole();
void HostConsoleKey(int code);

// The host's ban list (net/ban_list.h), at start-up and shutdown.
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
// too), or sent to the host alone (handled at once on the host);
// UpdateNetwork sends the frame's block at once.
void QueueGamePacket(const uint8_t* data, size_t length);
void SendToHost(const uint8_t* data, size_t length);
void UpdateNetwork();
// A control packet to one connection, or to every connection (-1).
void SendControlPacket(int connection, const uint8_t* data, size_t length);
// The guest on a connection is to be disconnected; with `ban` his address
// and user name are banned for 12 hours too.
void DisconnectGuest(int connection, bool ban);
// The four calls above go through the packet paths in place: the
// network's own (NetworkPacketPaths) unless others are put in place, as
// tests do to see what the program sends before handing it on.
struct PacketPaths {
  void (*queueGamePacket)(const uint8_t* data, size_t length);
  void (*sendToHost)(const uint8_t* data, size_t length);
  void (*sendControlPacket)(int connection, const uint8_t* data, size_t length);
  void (*disconnectGuest)(int connection, bool ban);
};
extern const PacketPaths NetworkPacketPaths;
void UsePacketPaths(const PacketPaths& paths);

// This computer is a guest of a multiplayer game: the answer of the guest
// query in place, the network's own (NetworkIsGuest: a network game runs,
// this computer does not host it and plays no replay) unless another is
// put in place, as tests do to take a guest's paths without a host.
bool IsMultiplayerGuest();
bool NetworkIsGuest();
using GuestQuery = bool (*)();
void UseGuestQuery(GuestQuery query);

// What the cars use: the network's diagnostic lines and whether a
// multiplayer game runs and reports statistics.
extern int NetDebugMessages;
extern int MultiplayerGameOn;
extern int StatisticsReporting;
// Set while a guest joins the game: cars hold back their option packets.
extern int GuestJoining;
// False while a passed race vote counts down below 200 frames: cars then
// send no condition, damage or flag packets.
bool IsVoteSettled();
// A race (not qualifying) with laps is under way.
bool IsRaceRunning();
// The race distance is complete at `laps` laps and `totalTime`
// hundredths: the race's laps, or for a race of hours its time.
bool HasRaceFinished(int laps, int32_t totalTime);

// What the race record reads and asks of the multiplayer state: this
// program's user index (its connection id) and the host's (0), the race's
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
// and driver name ("" for a connection outside the table); the connection
// that carries a user, -1 when none; the user's status byte (0 while the
// user is in the game normally, not leaving).
int UserCount();
const char* UserName(int connection);
const char* UserDriverName(int connection);
int FindConnectionOfUser(int user);
int UserStatusByte(int user);
// The five calls above read the user directory in place: the network's
// own (NetworkUserDirectory, the user table and the connections) unless
// another is put in place, as tests do to race with users of their own.
struct UserDirectory {
  int (*count)();
  const char* (*userName)(int connection);
  const char* (*driverName)(int connection);
  int (*connectionOfUser)(int user);
  int (*statusByte)(int user);
};
extern const UserDirectory NetworkUserDirectory;
void UseUserDirectory(const UserDirectory& directory);
// The race has no players left: every user's in-race byte is cleared.
void ClearUserStatusBytes();
// The race setup's view of the users: a user's ready byte (false outside
// the table); every user has the track (his has-track byte); the
// has-track bytes and the ready bytes cleared.
bool UserIsReady(int user);
bool AllUsersHaveTrack();
void ClearUserTrackFlags();
void ClearUserStatusByte();
// Multiplayer ends: switched off, the network closed when it runs, and a
// dedicated host is a game again.
void StopMultiplayer();
// A guest says bye to the host ([25][0][0][0]); the host removes him and
// his session ends when the connection goes.
void SendLeave();
// The host keeps the ids of the players and users removed lately (64).
void PushRecentId(int id);
bool IsRecentId(int id);
// A host linked to the master server reports final results there: the
// 52-byte result row, its place (0 the winner) in a race of `players`, the
// user whose player it is, whether that player is an AI driver (reported
// without a master id) and the car's index in the car table (-1 none).
bool CanReportToMaster();
void ReportResultToMaster(const uint8_t* row, int position, int players, int user, bool ai, int carIndex);
void ReportRaceStart(int laps, int qualifyingMinutes);

}  // namespace qov

namespace qov {

// The skins the race needs that this computer lacks, to fetch once the
// track is loaded: at most 48 names of up to 19 characters, each once
// (compared without regard to case). The race start empties the list; the
// cars fill it as they load their skins, and replays bring theirs.
constexpr int MISSING_SKINS_MAX = 48;
void QueueMissingSkin(const char* name);
void ClearMissingSkins();
// The skin check: every skin of the list that is present leaves it.
void CheckSkinFiles();
int MissingSkinCount();
const char* MissingSkinName(int index);
// A skin is present as data\skins\<name>.jpg (the player's own) or
// data\skins_x\<name>.jpg (downloaded).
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
// the control packet handler and the position packet handler: the
// replay's handlers, session/replay_mpr.h).
extern uint32_t AllowedCarsMask;  // the host's allowed cars, one bit per car model
// Frames a guest that joined a host plays packets behind (0 otherwise).
int PlaybackDelayFrames();
// (The initial state's handlers are the race's: session/initial_state.h.)
// A recorded block of game packets from a connection, to the game packet
// dispatcher (ProcessGamePackets, net/game_packets.h).
void HandleReplayGamePackets(int connection, const uint8_t* block, int length);
// A control packet from a connection's user (net/control_packets.h).
void RXPacket(int connection, const uint8_t* packet, int length);
// A recorded position packet, for its player at the current race step.
void PosPacket(int connection, const uint8_t* packet);
// Multiplayer on or off; the users whose connection was marked for removal
// removed; the check that the results are the host's.
void SetMultiplayerOn(int on);
void RemoveMarkedUsers();
void CheckResultsResync();

// Texts of the settings: "no qualify", "qual 1 min", "qual %d mins";
// "practice", "race 1 lap", "race %d laps", "race 1 hour", "race %d
// hours"; "no wind", "low wind", "high wind".
void FormatQualifyingTime(char* out, int size, int minutes);
void FormatRaceLength(char* out, int size, int value);
const char* WindText(int wind);

}  // namespace qov
