// The multiplayer menu and its screens.
#pragma once

namespace qov {

struct Screen;

// The multiplayer menu: start a new game, join a specific game.
Screen* CreateMultiplayerMenu(Screen* owner);
// "Start New Game": the host's settings and Go.
Screen* CreateHostSetupScreen(Screen* owner);
// "Join Specific Game": the host's address, port and password; with `now`
// the join of the start options begins at once.
Screen* CreateJoinScreen(Screen* owner, int now);
// The join screen joining the host at that address and port at once (a
// chosen game of the host list; the /mp chat command, under a multiplayer
// menu of its own).
Screen* OpenJoinClient(Screen* owner, const char* address, const char* port);
// The host's options while its game runs, opened from the race setup
// screen: the master link, the names, counts and rules, and the bans.
Screen* CreateHostOptionsScreen(Screen* owner);
// Closes the master link when it is open (and keeps it closed), else
// connects again; 0 when the registration could not start.
int ToggleMasterLink(Screen* screen);
// The connections over a race, their buttons owned by `screen` (the race
// setup screen): kick, ban and the host's options with `withButtons` (in
// a running multiplayer game for the host, or when votes are allowed),
// "SS" to watch a user's car with `withSpectate`, and with `withTakeOver`
// "T" to ask for a user's car and "S" to offer him this user's own.
void DrawConnectionsPanel(Screen* screen, bool withButtons, bool withSpectate, bool withTakeOver);

}  // namespace qov
