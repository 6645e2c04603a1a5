// Control packets: game packets that do not wait for a frame. A guest sends
// them to the host, or the host to one guest, as TCP frames of payload
// kind 1, and RXPacket handles each at once. They carry what only the host
// decides (join the race, change track, vote), answers to one user
// (system messages), the clock start of a joining guest, and chat.
//
// A guest takes the types only a host sends (bye, clock, vote state,
// system message, results, wrong way) from the host alone; the host takes
// the requests only a host answers, and ignores what a host sends.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

// Handles one control packet from user `user` (0 the host).
void RXPacket(int user, const uint8_t* packet, int length);
// The types that only the host sends to a guest.
bool IsHostOnlyControlType(int type);

// Subsystems above handle some control types themselves (the race its
// join requests, the car its wrong-way warning); the handler gets the
// packet after its length and sender were checked.
using ControlPacketHandler = void (*)(int user, uint8_t* packet, int length);
void RegisterControlPacketHandler(int type, ControlPacketHandler handler);

// [43][flag][0][code page][text 64] to one connection.
void SendSystemMessage(int connection, const char* text, int flag);
// A skin the download service did not have goes to the host as
// MPT_SKIN_MISSING (each frame of the network).
void ReportSkinsNotFound();
// A refusal or reply: a system message to a guest, a line on the host.
void ReplyToUser(int user, const char* text);

// The host's track requests: "tracks.txt" in the program folder lists the
// short names that may be chosen (lines of up to 8 characters, such as
// "DQ2" or "DQ1R"); without the file every track is allowed. The request
// (configuration, reversed flag) may be changed to the first allowed
// configuration of its track. False, with the refusal text, when refused.
bool CheckTrackAllowed(const char* trackCode, int& configuration, int& reversed, const char* hostTrack,
                       char* refusal, size_t size);
// "%c%c%d%c": two upper-case letters of the code ("XX" when shorter), the
// configuration, "R" when reversed.
void FormatTrackName(char out[8], const char* trackCode, int configuration, int reversed);

// The host's command line for "/" chat lines: 0 not a command, 1 done,
// 2 a reply waits in `reply`. Null until the host commands exist: every
// "/" line is then taken as a command that does nothing.
using HostCommandFunctionType = int (*)(const char* line, int user, char* reply, size_t size);
extern HostCommandFunctionType HostCommandFunction;

// The kick or ban vote (host and guests).
struct KickVote {
  int kind = 0;            // 0 none, 1 kick, 2 ban
  int target = -1;         // user index
  int remainingMs = 0;
  char targetName[24] = {};
};
extern KickVote CurrentKickVote;
// The votes needed to carry a vote among `users` users.
int VotesNeeded(int users);
// The vote line of an MPT_VOTE_STATE packet with a kind.
void ShowVoteState(const uint8_t packet[8]);
// The host counts the vote's time down by a frame's milliseconds; a vote
// that runs out is cancelled.
void CountDownKickVote(int ms);

// The join screen sees a system message first while it waits (byte 2 of
// the packet set); true when it took the text. Null: no join screen.
extern bool (*JoinScreenMessageHook)(const char* text);

}  // namespace qov
