// "List of Games": the master server's list of running games, each host
// asked for its name and track and pinged, shown through the player's
// filters and sorted by ping.
#pragma once

namespace qov {

struct Screen;

// The list screen over `parent`; it opens on the list it made last time
// when there is one.
Screen* OpenHostList(Screen* parent);
Screen* UpdateHostListScreen(Screen* screen);
// The status line of the screen's last frame (tests and the console).
const char* HostListStatusText(Screen* screen);
// The screen's room, its state (0..8) and its way into a room (1 the
// meeting room), for the tests.
struct RoomChat;
const RoomChat* HostListRoom(Screen* screen);
int HostListState(Screen* screen);
void HostListEnterRoom(Screen* screen, int room);

}  // namespace qov
