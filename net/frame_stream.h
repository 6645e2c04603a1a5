// The stream of 10 ms game frames that a session is played from. Every
// computer sends one packet block per frame of its own clock; every block
// is stored, per sending user, in that user's ring; a frame is played only
// when every user's block for it is there, and then all users' blocks are
// played in user order. The host relays every guest's blocks to the other
// guests, checks every 1200 frames that all computers hold the same game
// state and cuts off users that fall too far behind; each guest keeps its
// clock on the host's. A single-player race runs on the same stream with
// one user, so its packets come back at the next frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/game_packets.h"

namespace qov {

constexpr int MAX_USERS = 24;
constexpr int USER_RING_SIZE = 8192;
// Room a ring keeps for a block while empty frames fill it.
constexpr int RING_BLOCK_RESERVE = 256;
constexpr int VOTE_EXPIRY_FRAMES = 2000;
// Frames between sync checks, and the waits after a change or a removal.
constexpr int SYNC_CHECK_FRAMES = 1200;
constexpr int SYNC_DIRTY_FRAMES = 200;
constexpr int SYNC_BLOCKED_FRAMES = 800;
constexpr int SYNC_LATE_FRAMES = 2000;
// A user whose frames lag this far behind the frames sent is cut off.
constexpr int LAG_LIMIT_FRAMES = 1600;

// One user's received frames: [n][n bytes of packets] entries, n = 0 for an
// empty frame, written and read round the ring.
struct UserPacketRing {
  uint8_t bytes[USER_RING_SIZE] = {};
  int read = 0;
  int write = 0;
  int used = 0;
  int Free() const { return USER_RING_SIZE - used; }
  bool Put(const uint8_t* packets, int n);
  // The next entry into `out` (at least 255 bytes); its length.
  int Take(uint8_t* out);
  void Clear() { read = write = used = 0; }
};

// One program of the session; index 0 is the host, and the same index
// names the same user on every computer. A race player's connection byte
// is its user's index.
struct MultiplayerUser {
  uint8_t ucid = 0;        // the user's id, unique in the session, never 0
  uint8_t remove = 0;      // removed at the next frame
  uint8_t leaving = 0;     // a bye was seen: no more blocks to or from him
  uint8_t numToForward = 0;  // host: connections his blocks are relayed to
  int32_t vote = 0;        // race vote: 0 none, 1 end, 2 restart, 3 qualify
  int32_t voteExpiry = 0;  // frames before the vote lapses
  int32_t lag = 0;         // his frame count less the frame counter
  uint8_t statistic = 0;   // MPT_USER_STAT: his smoothed lag
  uint8_t syncAwaited = 0;
  uint8_t leaveSeen = 0;
  uint8_t voted = 0;       // kick or ban vote
  uint8_t setupSent = 0;
  uint8_t ready = 0;
  uint8_t hasTrack = 0;
  uint8_t admin = 0;
  uint8_t inRace = 0;
  uint8_t kicked = 0;      // the car's wrong-way action marks him
  int32_t frameCount = 0;  // frames stored in his ring, in the session's numbering
  char driverName[32] = {};  // name 24 and number plate 8
  char lastCarSkin[20] = {};
  char lastHelmetSkin[20] = {};
  char controlLetters[4] = {};
  int16_t frameLag = 0;     // the local frame number less his last block's
  int16_t reportedLag = 0;  // the timing word of his last block
  uint16_t firstFrame = 0;
  uint8_t firstFrameSet = 0;
  uint8_t inSync = 0;
  uint8_t resyncCount = 0;
  uint32_t masterId = 0;
  uint32_t masterTimeout = 0;  // GameClockMs
  uint32_t skinMissingTime = 0;
  char userName[24] = {};
  UserPacketRing ring;
};
extern MultiplayerUser UserTable[MAX_USERS];
extern int UserTableCount;  // 1 in single player
extern int OwnConnectionId;       // this program's user index

// ---- Session flags and counters ----
extern uint32_t NetworkFrame;  // frames played (the frame counter)
extern int32_t FrameDelay;     // frames by which playing runs behind sending, 0..100
// The delay a session starts with, on a joining guest and on a host.
constexpr int32_t START_FRAME_DELAY = 50;
extern int32_t RaceStartFrame; // the frame of the race's first step
extern int32_t LastFrameSent;  // frames filed for this computer's user
extern uint32_t InitTime;      // GameClockMs at which frame 0 began
extern int32_t FrameBase;      // the host's frame count at this guest's start
extern int32_t LocalBase;      // added to received frame numbers
extern int GuestJoining;
// The frame clock runs: set at the guest's clock start (and by the host
// that starts a session); blocks that come before it set where each
// user's frames begin.
extern int ClockStarted;
extern int ChangingTrack;
extern int TrackLoading;
extern int JoinRequested;       // join the race at the next frame
extern int HostRestartPending;  // the host asked for an emergency restart
extern int PositionPacketsPerSecond;  // 1..6
extern int HostOptions;               // the host options word (MPT_HOST_OPTIONS)
extern int LastSystemMessageFlag;     // byte 1 of the last MPT_SYSTEM_MESSAGE
extern int LeaveSent;                 // this guest said bye: the host's going is no loss
extern int ReconnectRequested;

// The local frame number: (GameClockMs - InitTime) / 10 in a multiplayer
// game, the race clock's step otherwise.
int32_t LocalFrameNumber();
// 1 on the host of a game, and whenever this computer is no guest.
bool IsHostOrSinglePlayer();

// ---- The frame stream ----
// A new session of `userCount` users in which this program is `localUser`:
// the user table, counters and flags cleared, InitTime now, an empty
// block. (ResetMultiplayerState of the network services also ends it.)
void StartMultiplayerSession(int userCount, int localUser);
// No frames filed or played, an empty packet block (a new single-player
// race).
void ResetFrameStream();
// Every user without the leaving flag has a frame beyond the frame counter.
bool AllUsersReady();
// The frame's network step: the sync timer, the block sent to every
// connection and filed as this computer's next frame, the joiner checks.
void UpdateNetwork();
// Plays every user's block of the next frame and counts the frame.
void PlayMultiplayerFrame();
// The receive callback of every game connection (both sides).
void ForwardGuestPackets(int connectionUser, int length, const uint8_t* payload);
// Appends a frame or an empty frame to a user's ring (a frame already
// played is dropped but counted). False when the ring has no room.
bool StoreUserFrame(int user, const uint8_t* packets, int n);
void SkipUserFrame(int user);
// The user index (1..count-1) of a UCID, -1 when no guest has it; the
// host's UCID is not a guest's.
int FindUserByUCID(int ucid);
// The same including the host.
int FindAnyUserByUCID(int ucid);

// ---- Users leaving ----
void CheckJoiner();
void UserLeaves(int user, int reason);
void RemoveConn(int user);
void RemoveAllUsers();
// Users other than the local one marked for removal are removed.
void RemoveMarkedUsers();

// ---- Sync ----
// The next sync check waits 200 frames from now.
void MarkGameStateDirty();
// Builds this computer's MPT_SYNC_REPLY for the random word of a check.
void ComputeGameStateCheck(uint32_t random, uint8_t reply[24]);
// Names the categories of a reply that differ from the host's (" COUNT" ...
// " R4"); the kind of difference in `hard`, `results`.
void CompareSyncReplies(const uint8_t mine[24], const uint8_t theirs[24], char* names, size_t size, bool& hard,
                        bool& results);
// The result rows as MPT_RESULTS packets to one connection.
void SendResults(int connection, int asControl);
extern uint8_t HostSyncReply[24];
// The test mode's script runs after every frame played.
extern void (*FramePlayedObserver)(uint32_t frame);
// Tests and the test mode see every reply this computer computes.
extern void (*SyncReplyObserver)(uint32_t frame, const uint8_t reply[24]);
// Users the host found out of sync.
extern uint32_t OutOfSyncCount;
extern int HostSyncReplyValid;
extern int32_t NextSyncCheckFrame;
extern int32_t LastSyncCheckFrame;
extern int32_t SyncRepliesBlockedUntil;
extern int WorldStateRequested;

// ---- Lag, catch-up and the clock ----
void CheckEmergencyRestart();
void SendFrameRateReport();
// The guest's clock start at the host's frame (MPT_CLOCK).
void StartGuestClock(uint32_t startFrame, uint32_t frameBase);
// The clock start's bytes 1 to 3: the race's step at the start frame, 0
// outside a race (24 bits: a step past them, after 46 hours, is kept at
// the largest).
void PutClockRaceStep(uint8_t clock[12], int32_t step);
int32_t ClockRaceStep(const uint8_t clock[12]);
// Of five clock samples the largest (the first of equal ones) is dropped
// and the other four averaged, rounded down.
int ClockSampleAverage(const int samples[5]);

// ---- Per-frame socket work ----
void ServiceHostConnections();
void ServiceMasterLink();
void PollGuestSockets();

// ---- Votes ----
void SetUserVote(int user, int action);
// The kick or ban vote: cancelled, or voted for.
void CancelVote();
void SendVoteAction();

// ---- The frame stream's own pieces (net/ only) ----
extern int32_t FramesDue;  // the local frame number outside a multiplayer game
extern uint32_t RefusedFrameBlocks;
// A received frame block of a user; the host relays it on when `relay`.
void ReceiveFrameBlock(int user, int length, const uint8_t* payload, bool relay);
// A relayed payload (kind 2) from a connection's user.
void ReceiveRelay(int connectionUser, int length, const uint8_t* payload);
// What the joiner's connection sends before it is a user (the handshake's).
using JoinerPacketFunction = void (*)(int length, const uint8_t* payload);
extern JoinerPacketFunction JoinerPacketHandler;
void RunSyncTimer();
void ResetSyncState();
void ResetClockCorrection();
void CorrectClock(int16_t frameLag, int16_t reportedLag);
void ResetKickVote();
bool KickVoteRunning();
// The host gives up the guest that is joining.
void KillJoiner();
// The block handlers of the frame stream's own packet types.
void PlayFrameDelay(int user, uint8_t* packet, int length);
void PlayUserStat(int user, uint8_t* packet, int length);
void PlayReady(int user, uint8_t* packet, int length);
void PlayNewUser(int user, uint8_t* packet, int length);
void PlayGuestConnecting(int user, uint8_t* packet, int length);
void PlayGuestFailed(int user, uint8_t* packet, int length);
void PlaySyncCheck(int user, uint8_t* packet, int length);
void PlaySyncReply(int user, uint8_t* packet, int length);
void PlayPacketsPerSecond(int user, uint8_t* packet, int length);
void PlayAllowedCars(int user, uint8_t* packet, int length);
void PlayHostFlags(int user, uint8_t* packet, int length);
void PlayLeave(int user, uint8_t* packet, int length);
void PlayBlockMessages(int user, uint8_t* packet, int length);
void PlayHostOptions(int user, uint8_t* packet, int length);
void PlayTrackLoaded(int user, uint8_t* packet, int length);

}  // namespace qov
