// The stream of 10 ms game frames that a race is played from. Every race
// action that all computers must apply at the same frame travels as a game
// packet in the packet block of the frame it was queued in
// (QueueGamePacket); UpdateNetwork files the block as this computer's next
// frame, and PlayMultiplayerFrame plays the next frame's blocks through the
// packet handlers. A single-player race runs on the same stream with one
// user, so its packets come back at the next network frame.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

// The frame counter (frames played) is NetworkFrame (net/net_services.h).
extern int32_t FrameDelay;           // frames by which playing runs behind sending, 0..100
extern int32_t RaceStartFrame;       // the network frame at which race step 0 lay
extern int32_t LastFrameSent;        // frames filed for this computer's user

// No frames filed or played, an empty packet block (a new single-player
// race).
void ResetFrameStream();
// StepDue from the race clock: (GameClockMs - RaceStartMs) / 10, 0 while
// the clock is before the start.
void SetRaceClockBase();
// Every user has a frame beyond the frame counter.
bool AllUsersReady();
// Plays every user's block of the next frame and counts the frame.
void PlayMultiplayerFrame();
// One user's block: [n][n bytes of packet] entries, each to its handler.
void ProcessGamePackets(int user, const uint8_t* packets, size_t length);

// Per-frame network work of a network game; nothing in single player.
void ServiceHostConnections();
void ServiceMasterLink();
void PollGuestSockets();
void SendFrameRateReport();
void CheckEmergencyRestart();

// ---- Users ----
// One program of the game; index 0 is this program's user, and the same
// index names the same user on every computer. A race player's connection
// byte is its user's index.
constexpr int MAX_USERS = 24;
constexpr int VOTE_EXPIRY_FRAMES = 2000;
struct MultiplayerUser {
  char userName[24] = {};
  char driverName[32] = {};
  int32_t vote = 0;        // 0 none, 1 end, 2 restart, 3 qualify
  int32_t voteExpiry = 0;  // frames before the vote lapses
  uint8_t inRace = 0;
  uint8_t kicked = 0;
};
extern MultiplayerUser UserTable[MAX_USERS];
extern int UserTableCount;  // 1 in single player

// ---- Session flags ----
extern int JoinRequested;       // join the race at the next frame
extern int HostRestartPending;  // the host asked for an emergency restart
// 1 on the host of a game, and whenever the network is down (single player).
bool IsHostOrSinglePlayer();
// The host's settings give qualifying and a race length, on a closed path.
bool IsQualifyingRunning();

// ---- Votes and race requests ----
void SetUserVote(int user, int action);
// Every user's vote cleared and no race action pending.
void CancelAllVotes();
// The kick or ban vote: cancelled, or voted for.
void CancelVote();
void SendVoteAction();
// Race requests of the keys: each queues its game packet 17 unless it is
// refused (a guest joining, the same vote already cast).
void RequestEndRace();
void RequestStartRace();
void RequestQualify();
void RequestJoinRace();
// The game state check is due again soon; host bookkeeping at race start
// and votes.
void MarkGameStateDirty();
void SendGridOrder(int flag);
struct RacePlayer;
void SetControlLetters(RacePlayer& player);
void ReportRaceStart(int laps, int qualifyingMinutes);
// 18: every local or remote player of the user goes to the pits.
void PitUserCars(int user);

}  // namespace qov
