// The multiplayer menu's screens (screens/multiplayer_screens.cpp); the
// menu itself opens through screens/later_screens_pending.h's
// CreateMultiplayerMenu with the other front-end openers.
#pragma once

namespace qov {

struct Screen;

// "Start New Game": the host's settings and Go.
Screen* CreateHostSetupScreen(Screen* owner);
// "Join Specific Game": the host's address, port and password; with `now`
// the join of the start options begins at once.
Screen* CreateJoinScreen(Screen* owner, int now);
// The join screen joining the host at that address and port at once (the
// /mp chat command of the entry menu).
Screen* OpenJoinClient(Screen* owner, const char* address, const char* port);

}  // namespace qov
