// The host's text commands: "/" lines typed on the dedicated host's
// console, in the chat line of a hosting player, or sent as chat by guests
// with admin rights. Each changes the host's settings, the track, the race,
// the players or the bans.
#pragma once
#include <cstddef>

namespace qov {

// `line` begins with "/"; `user` is the sender's user index (0 the host
// itself, whose level is 2). 0 for "me" (the line is chat), 1 handled, 2
// failed with the English text in HostCommandError.
int HostCommand(const char* line, int user);
extern char HostCommandError[64];

// The race control message that "rcm" sets and "rcm_all" / "rcm_ply" send.
extern char RaceControlText[64];
// Queues the race control message for a player (0: everyone), or its
// clearing when the text is empty.
void SendRaceControlMessage(int playerId);
void ClearRaceControlMessage(int playerId);

// Installs the interpreter behind the host's chat packets from guests.
void InstallHostCommands();
// The interpreter behind this program's own chat line and console (the
// host itself): 2 with the translated refusal in `reply`.
int HostCommandFromChatLine(const char* line, int console, char* reply, size_t size);

// A layout or track parameter that becomes part of a file name or a
// pattern: only letters, digits, "_" and "-".
bool IsSafeNameParameter(const char* text);

}  // namespace qov
