// The host's check that every computer holds the same game state: every
// 1200 frames (200 after a change) it queues a random word; every computer
// answers, at the frame the check is played, with check words over its
// session, users, players, cars and results; the host compares each answer
// with its own and removes a user whose state differs.
#include <cstdio>
#include <cstring>

#include "core/little_endian.h"
#include "core/crc_tea.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "ui/message_lines.h"

namespace qov {

// PlaySyncCheck fills this on the host and PlaySyncReply compares each guest's answer with it, so
// nothing is compared before the valid flag is set.
uint8_t HostSyncReply[24] = {};
int HostSyncReplyValid = 0;
int32_t NextSyncCheckFrame = SYNC_CHECK_FRAMES;
int32_t LastSyncCheckFrame = 0;
// RemoveConn sets this on the host when a user goes. Before this frame checks are neither queued,
// answered nor compared.
int32_t SyncRepliesBlockedUntil = 0;
int WorldStateRequested = 0;
void (*SyncReplyObserver)(uint32_t frame, const uint8_t reply[24]) = nullptr;
uint32_t OutOfSyncCount = 0;

namespace {

// Entry i names value i of CheckValues and byte 1 + i of a reply. Entries 0 to 13 are hard, 14 is
// the results, and 15 to 18 count as neither, so a change of order must keep the two constants
// below in step.
constexpr const char* CATEGORY_NAMES[19] = {" COUNT", " MPSYS", " CONNS", " VOTE", " READY", " RACE", " PLY",
                                            " COL",   " SET",   " WIND",  " OBJS", " CAR",  " WHL",  " ENG",
                                            " RES",   " R1",    " R2",    " R3",   " R4"};
constexpr int HARD_CATEGORIES = 14;  // COUNT to ENG
constexpr int RESULTS_CATEGORY = 14;
// The mark of the lines the host sends about a user's sync.
constexpr char SYNC_MARK = static_cast<char>(155);
constexpr int RESYNC_LIMIT = 5;

// With 500 stored, frame 499 is still blocked and frame 500 is not.
bool RepliesBlocked() { return static_cast<int32_t>(NetworkFrame) < SyncRepliesBlockedUntil; }

void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

// Every 32-bit value of the check, in the order MAIN takes them.
void CheckValues(uint32_t v[19]) {
  // The CRCs are chained, so the order of the users in the table counts as well as their data.
  // READY is a plain sum, which the order does not change.
  const SessionValues s = CurrentSessionValues();
  uint32_t count = Crc32AddDword(NetworkFrame, static_cast<uint32_t>(FrameBase));
  const MultiplayerUser& host = UserTable[0];
  uint32_t mpsys = Crc32AddDword(static_cast<uint32_t>(host.voteExpiry), static_cast<uint32_t>(host.vote));
  const int bytes[11] = {s.sessionState, TrackLoading, s.raceKind, s.configuration, s.reversed, s.weather,
                         s.qualifyingMinutes, s.raceLength, s.wind, UserTableCount, 0};
  for (int i = 0; i < 10; ++i) mpsys = Crc32AddByte(mpsys, static_cast<uint8_t>(bytes[i]));
  uint32_t conns = 0, vote = 0, ready = 0;
  for (int i = 0; i < UserTableCount; ++i) {
    const MultiplayerUser& u = UserTable[i];
    char name[33];
    // A driver name may fill its 32 bytes without a zero, so the copy adds one.
    memcpy(name, u.driverName, 32);
    name[32] = 0;
    conns = Crc32AddByte(conns, u.ucid);
    conns = Crc32AddString(conns, name);
    vote = Crc32AddDword(vote, static_cast<uint32_t>(u.vote));
    vote = Crc32AddDword(vote, static_cast<uint32_t>(u.voteExpiry));
    ready += u.ready;
  }
  GameStateSums g;
  if (NetLinks.gameStateSums) NetLinks.gameStateSums(g);
  const uint32_t all[19] = {count,   mpsys,   conns,  vote,      ready,    g.race,   g.players,
                            g.colours, g.setups, g.wind, g.objects, g.cars, g.wheels, g.engines,
                            g.results, g.r[0],  g.r[1], g.r[2],    g.r[3]};
  memcpy(v, all, sizeof all);
}

// The host tells everyone that a user's state went wrong; his own copy
// says whether he was ever in sync (he may try to join once more).
void AnnounceOutOfSync(int user, const char* names) {
  // The flag sent to the user himself picks his words in HostLost: 3 for lost synchronisation, 2
  // for a failed first one, which also requests a reconnect.
  MultiplayerUser& u = UserTable[user];
  char text[64];
  snprintf(text, sizeof text, u.inSync ? "%c %s^1 : OOS -%s" : "%c %s^1 : JOOS -%s", SYNC_MARK, u.driverName, names);
  Say(text);
  const int own = FindConnectionOfUser(user);
  for (int i = 0; i < Connections.count; ++i) {
    SendSystemMessage(i, text, i == own ? (u.inSync ? 3 : 2) : 0);
  }
  u.remove = 1;
  ++OutOfSyncCount;
}

}  // namespace

// Clearing the valid flag keeps a reply from being compared with the host's copy of an earlier
// session. OutOfSyncCount is left as it is.
void ResetSyncState() {
  NextSyncCheckFrame = SYNC_CHECK_FRAMES;
  LastSyncCheckFrame = 0;
  SyncRepliesBlockedUntil = 0;
  HostSyncReplyValid = 0;
  WorldStateRequested = 0;
}

// Counts from now even when a check was due sooner, so repeated calls keep pushing it back.
// RunSyncTimer uses this as its delay.
void MarkGameStateDirty() { NextSyncCheckFrame = static_cast<int32_t>(NetworkFrame) + SYNC_DIRTY_FRAMES; }

// A joining guest or an outstanding answer moves the due frame on, and the second test of
// NextSyncCheckFrame then ends the call without a new check.
void RunSyncTimer() {
  const int32_t now = static_cast<int32_t>(NetworkFrame);
  if (NextSyncCheckFrame > now) return;
  if (GuestJoining) {
    MarkGameStateDirty();
    return;
  }
  // A check waits for every answer to the last one.
  for (int i = 0; i < UserTableCount && OutgoingBlock.PacketBytes() < 64; ++i) {
    MultiplayerUser& u = UserTable[i];
    if (u.remove || !u.syncAwaited) continue;
    MarkGameStateDirty();
    // Until the answer is late the user only holds up the next check. After that the wait is
    // dropped and a guest is marked for removal, while the host's own missing reply is just
    // reported.
    if (now - LastSyncCheckFrame <= SYNC_LATE_FRAMES) continue;
    u.syncAwaited = 0;
    if (i == OwnConnectionId) {
      Say("No HOST Sync Reply");
      continue;
    }
    char text[64];
    snprintf(text, sizeof text, "%c %s^1 : Sync Late", SYNC_MARK, u.driverName);
    for (int c = 0; c < Connections.count; ++c) SendSystemMessage(c, text, 0);
    Say(text);
    u.remove = 1;
  }
  if (NextSyncCheckFrame > now || RepliesBlocked() || WorldStateRequested) return;
  NextSharedRandom();
  // Only the second draw is used. A draw of 0x1234 gives the word 0x12341234.
  const uint32_t r = NextSharedRandom();
  uint8_t check[8] = {MPT_SYNC_CHECK, 0, 0, 0};
  PutU32(check + 4, r | r << 16);
  QueueGamePacket(check, sizeof check);
  LastSyncCheckFrame = now;
  NextSyncCheckFrame = now + SYNC_CHECK_FRAMES;
  for (int i = 0; i < UserTableCount; ++i) UserTable[i].syncAwaited = 1;
}

// Bytes 1 to 19 hold the low byte of each value, and bytes 20 to 23 hold MAIN, a CRC over the full
// values that starts from the random word. Values 0x105 and 0x205 both leave 0x05 in their byte,
// so only MAIN shows that difference.
void ComputeGameStateCheck(uint32_t random, uint8_t reply[24]) {
  uint32_t v[19];
  CheckValues(v);
  reply[0] = MPT_SYNC_REPLY;
  uint32_t main = random;
  for (int i = 0; i < 19; ++i) {
    reply[1 + i] = static_cast<uint8_t>(v[i]);
    main = Crc32AddDword(main, v[i]);
  }
  PutU32(reply + 20, main);
}

void CompareSyncReplies(const uint8_t mine[24], const uint8_t theirs[24], char* names, size_t size, bool& hard,
                        bool& results) {
  hard = results = false;
  names[0] = 0;
  for (int i = 0; i < 19; ++i) {
    if (mine[1 + i] == theirs[1 + i]) continue;
    strncat(names, CATEGORY_NAMES[i], size - strlen(names) - 1);
    if (i < HARD_CATEGORIES) hard = true;
    if (i == RESULTS_CATEGORY) results = true;
  }
  // MAIN is looked at only when all 19 bytes agree. It sets neither flag, so it earns no resending
  // of results.
  if (!names[0] && GetU32(mine + 20) != GetU32(theirs + 20)) strncat(names, " MAIN", size - strlen(names) - 1);
}

// MPT_SYNC_CHECK [36][0][0][0][random u32], from the host.
void PlaySyncCheck(int, uint8_t* p, int) {
  uint8_t reply[24];
  ComputeGameStateCheck(GetU32(p + 4), reply);
  // The observer and the host's copy get the reply even when sending it is held back below.
  if (SyncReplyObserver) SyncReplyObserver(NetworkFrame, reply);
  if (IsHostOrSinglePlayer()) {
    memcpy(HostSyncReply, reply, sizeof reply);
    HostSyncReplyValid = 1;
  }
  if (RepliesBlocked() || WorldStateRequested || MultiplayerReplayPlaying) return;
  QueueGamePacket(reply, sizeof reply);
}

// MPT_SYNC_REPLY: the host compares it with its own.
void PlaySyncReply(int user, uint8_t* p, int) {
  if (!IsMultiplayerHost() || MultiplayerReplayPlaying || user < 0 || user >= UserTableCount) return;
  MultiplayerUser& u = UserTable[user];
  if (!u.syncAwaited) {
    char line[64];
    snprintf(line, sizeof line, "%s^8 - Unexpected Sync Reply", u.driverName);
    Say(line);
    return;
  }
  // The wait ends before the tests that follow, so an answer that cannot be judged does not hold
  // up the next check.
  u.syncAwaited = 0;
  if (!HostSyncReplyValid || RepliesBlocked() || WorldStateRequested || user == OwnConnectionId) return;
  // All 19 names together take 84 characters.
  char names[128];
  bool hard = false, results = false;
  CompareSyncReplies(HostSyncReply, p, names, sizeof names, hard, results);
  if (!names[0]) {
    u.inSync = 1;
    return;
  }
  // A user not yet in sync gets the results again when they differ and no hard category does.
  // After five such rounds the next mismatch is announced.
  if (!u.inSync && !hard && results && u.resyncCount < RESYNC_LIMIT) {
    u.resyncCount++;
    if (NetworkDebug) ShowMessageF("JOOS : Resync RES (%d)", u.resyncCount);
    SendResults(FindConnectionOfUser(user), 1);
    MarkGameStateDirty();
    return;
  }
  AnnounceOutOfSync(user, names);
}

// Takes the rows eight at a time: 20 players give packets from rows 0, 8 and 16, and no players
// give none.
void SendResults(int connection, int asControl) {
  if (!NetLinks.resultRows) return;
  uint8_t packet[132];
  int first = 0;
  for (;;) {
    memset(packet, 0, sizeof packet);
    packet[0] = MPT_RESULTS;
    packet[1] = static_cast<uint8_t>(first);
    const int players = NetLinks.resultRows(first, packet + 4);
    if (players <= first) break;
    if (asControl) SendControlPacketTo(connection, packet, sizeof packet);
    first += 8;
    if (first >= players) break;
  }
}

}  // namespace qov
