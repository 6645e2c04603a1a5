/*
 * Answers the program's questions about a multiplayer game and carries its packets, mostly by
 * forwarding to whatever is in place. The guest query, the user directory and the packet paths
 * start as the network's own functions and can be exchanged while the program runs. Questions
 * about the race go through NetLinks, with a fixed answer when the link is empty. SetMultiplayerOn
 * switches the game on and off and keeps the frame clock, the message names and the host status
 * file in step with it. The last part keeps the list of missing skins and words the race settings.
 */
#include "net/net_services.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/id_ring.h"
#include "net/net_links.h"
#include "net/position_packets.h"
#include "platform/files.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

int NetworkDebug = 0;
int MultiplayerReplayPlaying = 0;
int NetDebugMessages = 0;
int MultiplayerGameOn = 0;
int StatisticsReporting = 0;
int OwnConnectionId = 0;
int MultiplayerHost = 0;
int RacePlayerLimit = 12;
int HostFlags = 0;
uint32_t AllowedCarsMask = 0x3FFFF;

namespace {

// The ids the host gave out lately: a new id is not one of them, so that a
// late packet about a removed player or user cannot hit a new one.
IdRing<64> recentIds;

// These functions read the user directory in place, so a directory put there by UseUserDirectory
// also supplies the names shown in messages.
const MessageUserSource MESSAGE_USERS = {UserCount, UserDriverName, UserName};

}  // namespace

int HostConnectionId() { return 0; }
bool IsMultiplayerHost() { return MultiplayerGameOn && MultiplayerHost; }
bool NetworkIsGuest() { return MultiplayerGameOn && NetworkRunning && !MultiplayerHost && !MultiplayerReplayPlaying; }

namespace {
// Constant-initialised, so that a service put in place while other files
// are initialised (a fuzz target's) is not overwritten.
constinit GuestQuery guestQuery = NetworkIsGuest;
}  // namespace

bool IsMultiplayerGuest() { return guestQuery(); }
// Null puts the network's own query back, so guestQuery can be called without a check.
void UseGuestQuery(GuestQuery query) { guestQuery = query ? query : NetworkIsGuest; }

// An empty link answers true here, while the two questions below answer false without theirs.
bool IsVoteSettled() { return !NetLinks.voteSettled || NetLinks.voteSettled(); }
bool IsRaceRunning() { return NetLinks.raceRunning && NetLinks.raceRunning(); }
bool HasRaceFinished(int laps, int32_t totalTime) {
  return NetLinks.raceFinished && NetLinks.raceFinished(laps, totalTime);
}

SessionValues CurrentSessionValues() {
  // The defaults are filled in first, so fields that the link does not set, or all of them without
  // a link, keep the values of a computer in the front end.
  SessionValues v;
  if (NetLinks.sessionValues) NetLinks.sessionValues(v);
  return v;
}

namespace {
int TableUserCount() { return UserTableCount; }
const char* TableUserName(int c) { return c >= 0 && c < UserTableCount ? UserTable[c].userName : ""; }
const char* TableDriverName(int c) { return c >= 0 && c < UserTableCount ? UserTable[c].driverName : ""; }
int TableStatusByte(int user) {
  if (user < 0 || user >= UserTableCount) return 0;
  return UserTable[user].leaving || UserTable[user].remove ? 1 : 0;
}

// A compile-time constant, so that the table in place and the exported copy both start from it
// without depending on the order in which files are initialised.
constexpr UserDirectory NETWORK_USERS = {TableUserCount, TableUserName, TableDriverName, FindConnectionRecordOfUser,
                                         TableStatusByte};
constinit UserDirectory userDirectory = NETWORK_USERS;
}  // namespace

const UserDirectory NetworkUserDirectory = NETWORK_USERS;

// The table is copied, so the caller's own need not outlive the call. Its five functions must all
// be set, because the calls below do not check for null.
void UseUserDirectory(const UserDirectory& directory) { userDirectory = directory; }
int UserCount() { return userDirectory.count(); }
const char* UserName(int c) { return userDirectory.userName(c); }
const char* UserDriverName(int c) { return userDirectory.driverName(c); }
int FindConnectionOfUser(int user) { return userDirectory.connectionOfUser(user); }
int UserStatusByte(int user) { return userDirectory.statusByte(user); }

void ClearUserStatusBytes() {
  // Clears inRace only. UserStatusByte is worked out from leaving and remove, and the similarly
  // named ClearUserStatusByte clears ready.
  for (MultiplayerUser& u : UserTable) u.inRace = 0;
}

void PushRecentId(int id) { recentIds.Push(id); }

bool IsRecentId(int id) { return recentIds.Holds(id); }

bool UserIsReady(int user) { return user >= 0 && user < UserTableCount && UserTable[user].ready != 0; }

bool AllUsersHaveTrack() {
  // The first user without the track decides the answer; an empty table gives true.
  for (int i = 0; i < UserTableCount; ++i) {
    if (!UserTable[i].hasTrack) return false;
  }
  return true;
}

void ClearUserTrackFlags() {
  for (MultiplayerUser& u : UserTable) u.hasTrack = 0;
}

void ClearUserStatusByte() {
  for (MultiplayerUser& u : UserTable) u.ready = 0;
}

void StopMultiplayer() {
  // Switching off comes first, so the status file is removed and multiplayerSwitched is called
  // before the network is closed.
  SetMultiplayerOn(0);
  if (NetworkRunning) CloseNetwork();
  if (RunMode == RUN_DEDICATED) RunMode = RUN_GAME;
}

void SendLeave() {
  const uint8_t bye[4] = {MPT_BYE, 0, 0, 0};
  SendToHost(bye, sizeof bye);
  // Set whatever became of the packet, since SendToHost reports no result.
  LeaveSent = 1;
}

namespace {

void SendPacketToHost(const uint8_t* data, size_t length) {
  if (!data || length == 0 || length > MAX_FRAME_PAYLOAD - 1) return;
  // Without a remote host the packet is handled before this call returns, as coming from
  // connection 0. A caller must therefore be ready for its effects at once.
  if (IsHostOrSinglePlayer() || !NetworkRunning) {
    RXPacket(0, data, static_cast<int>(length));
    return;
  }
  SendControlPacketTo(0, data, static_cast<int>(length));
}

void SendControlPacketOut(int connection, const uint8_t* data, size_t length) {
  if (!NetworkRunning || !data || length == 0) return;
  // Connection 0 is a real target; only a negative number means every connection.
  if (connection >= 0) {
    SendControlPacketTo(connection, data, static_cast<int>(length));
    return;
  }
  for (int i = 0; i < CountConnections(); ++i) SendControlPacketTo(i, data, static_cast<int>(length));
}

void MarkGuestDisconnected(int connection, bool ban) {
  if (connection < 0 || connection >= Connections.count) return;
  IPClientInfo& r = Connections.records[connection];
  if (ban) {
    BanAddressAndKick(r.tcpPeer.address, 1, 0);
    // The copy is one byte longer than the record's field, so a name that fills the field
    // completely still ends in a zero.
    char name[sizeof r.userName + 1];
    memcpy(name, r.userName, sizeof r.userName);
    name[sizeof r.userName] = 0;
    if (name[0]) BanNameAndKick(name, 1, 0);
  }
  const int user = r.connIndex;
  // Only the mark is set here, and the user's record stays in the table. User 0 is passed over, as
  // is an index outside the table.
  if (user >= 1 && user < UserTableCount) UserTable[user].remove = 1;
}

}  // namespace

namespace {
constexpr PacketPaths NETWORK_PATHS = {AddToOutgoingBlock, SendPacketToHost, SendControlPacketOut,
                                       MarkGuestDisconnected};
constinit PacketPaths packetPaths = NETWORK_PATHS;
}  // namespace

const PacketPaths NetworkPacketPaths = NETWORK_PATHS;
// Copied like the user directory. All four functions must be set, since the forwarding calls use
// them unchecked.
void UsePacketPaths(const PacketPaths& paths) { packetPaths = paths; }
void QueueGamePacket(const uint8_t* data, size_t length) { packetPaths.queueGamePacket(data, length); }
void SendToHost(const uint8_t* data, size_t length) { packetPaths.sendToHost(data, length); }
void SendControlPacket(int connection, const uint8_t* data, size_t length) {
  packetPaths.sendControlPacket(connection, data, length);
}
void DisconnectGuest(int connection, bool ban) { packetPaths.disconnectGuest(connection, ban); }

void ResetMultiplayerState(int singlePlayer, int keepUsers) {
  // Written directly and not through SetMultiplayerOn, so this assignment neither touches the
  // status file nor calls multiplayerSwitched.
  MultiplayerGameOn = 0;
  MultiplayerHost = 0;
  MultiplayerReplayPlaying = 0;
  if (singlePlayer) {
    AllowedCarsMask = 0x3FFFF;
    HostFlags = 0;
  }
  if (!keepUsers) {
    // The frame clock goes on, and the local user's frames with it: were
    // his count to start again at 0, no frame could play until it had
    // caught up with the clock, a frame at a time.
    const uint32_t frame = NetworkFrame;
    const int32_t sent = LastFrameSent;
    StartMultiplayerSession(1, 0);
    NetworkFrame = frame;
    LastFrameSent = sent;
    OwnConnectionId = 0;
    // The local user's record gets the same count as LastFrameSent, so that the two agree after
    // the restart.
    UserTable[0].frameCount = sent;
    // The one user left is this computer's player (the race setup shows
    // his name after a replay has reset the users as well).
    snprintf(UserTable[0].driverName, sizeof UserTable[0].driverName, "%s", PlayerProfile.name.name);
  }
}

void SetMultiplayerOn(int on) {
  const int was = MultiplayerGameOn;
  // The file that goes is the one this game wrote, a host's or a guest's:
  // which it is can be told only while the game is still on.
  if (was && !on) RemoveHostStatusFile();
  MultiplayerGameOn = on ? 1 : 0;
  // The race runs on the network's frames while multiplayer is on: a
  // host's, a guest's and a multiplayer replay's.
  NetworkGame = MultiplayerGameOn;
  // Comes before the test for a change, so a repeated call still puts the right source in place.
  SetMessageUserSource(on ? &MESSAGE_USERS : nullptr);
  // Repeated calls stop here: they leave ClockAdjust alone, do not call the link again and do not
  // rewrite the status file.
  if (MultiplayerGameOn == was) return;
  // The clock's correction belonged to the game that was.
  ClockAdjust = 0;
  if (NetLinks.multiplayerSwitched) NetLinks.multiplayerSwitched(MultiplayerGameOn);
  if (MultiplayerGameOn) WriteHostStatusFile();
}

int PlaybackDelayFrames() { return FrameDelay; }

void HandleReplayGamePackets(int connection, const uint8_t* block, int length) {
  ProcessGamePackets(connection, block, static_cast<size_t>(length));
}

void PosPacket(int, const uint8_t* packet) {
  if (NetLinks.takePositionPacket) {
    NetLinks.takePositionPacket(packet, static_cast<int32_t>(NetworkFrame), -1, "MPR");
  }
}

void CheckResultsResync() {
  if (NetLinks.checkResults) NetLinks.checkResults();
}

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

// Only the count goes back to 0. The old names stay in memory, but the functions here read no
// further than the count.
void ClearMissingSkins() { missingSkinCount = 0; }

// Closes the gaps in place and keeps the order: of A, B and C with B present, C moves to index 1
// and the count becomes 2. Since kept never passes i, no name is overwritten before it has been
// checked.
void CheckSkinFiles() {
  int kept = 0;
  for (int i = 0; i < missingSkinCount; ++i) {
    if (SkinFilePresent(missingSkins[i])) continue;
    if (kept != i) memcpy(missingSkins[kept], missingSkins[i], sizeof missingSkins[0]);
    ++kept;
  }
  missingSkinCount = kept;
}
int MissingSkinCount() { return missingSkinCount; }
const char* MissingSkinName(int index) {
  // The pointer leads into the list itself, so its text can change once CheckSkinFiles moves names
  // or new ones are queued after a clear.
  return index >= 0 && index < missingSkinCount ? missingSkins[index] : "";
}

bool SkinFilePresent(const char* name) {
  char clean[20];
  snprintf(clean, sizeof clean, "%s", name ? name : "");
  // Cleaned before it becomes part of a path; a name with nothing left counts as absent.
  CleanOutsideName(clean);
  if (!clean[0]) return false;
  // The player's own pictures, or a copy the skin downloader fetched.
  char path[48];
  snprintf(path, sizeof path, "data\\skins\\%s.jpg", clean);
  if (FileExists(path)) return true;
  // The longer of the two paths: 13 characters of folder, at most 19 of name and 4 of ending make
  // 36, which fits the 48 bytes with its final zero.
  snprintf(path, sizeof path, "data\\skins_x\\%s.jpg", clean);
  return FileExists(path);
}

void FormatQualifyingTime(char* out, int size, int minutes) {
  const size_t n = static_cast<size_t>(size);
  if (minutes <= 0) {
    snprintf(out, n, "%s", TX_3a_no_quali);
  } else if (minutes == 1) {
    snprintf(out, n, "%s", TX_3a_qual1min);
  } else {
    // The text itself is the format, so it must hold exactly one integer conversion. The fixed
    // texts above are printed through "%s" instead.
    snprintf(out, n, TX_3a_qualxmin, minutes);
  }
}

// One value holds three kinds of race: 0 or less is practice, 1 to 190 stands for laps, and
// anything above counts hours from 190, so 191 is one hour and 194 is four.
void FormatRaceLength(char* out, int size, int value) {
  const size_t n = static_cast<size_t>(size);
  if (value <= 0) {
    snprintf(out, n, "%s", TX_3a_practice);
  } else if (value > 190) {
    const int hours = value - 190;
    if (hours == 1) {
      snprintf(out, n, "%s", TX_3a_race1hou);
    } else {
      snprintf(out, n, TX_3a_racexhou, hours);
    }
  } else {
    // The value is a code and not always the lap count, so it is converted before the singular or
    // plural text is chosen.
    const int laps = LapsOfLapsByte(value);
    if (laps == 1) {
      snprintf(out, n, "%s", TX_3a_race1lap);
    } else {
      snprintf(out, n, TX_3a_racexlap, laps);
    }
  }
}

const char* WindText(int wind) {
  // Values below 0 read as no wind, and anything from 2 up as high wind.
  if (wind <= 0) return TX_3a_zerowind;
  return wind == 1 ? TX_3a_low_wind : TX_3a_highwind;
}

}  // namespace qov
