// What the race setup screen's files share among themselves: the control
// layout and its callbacks, the requests its buttons make, and the track
// screen it opens.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/controls.h"

namespace qov {

class Car;
struct Colour;
struct RaceSetupScreen;
struct Screen;

// The game packets of the race setup: requests to the host and the
// changes every user plays.
enum RaceSetupPacket : uint8_t {
  PACKET_JOIN_RACE = 3,
  PACKET_TRACK = 10,
  PACKET_REMOVE_PLAYER = 11,
  PACKET_READY = 14,
  PACKET_PIT = 18,
  PACKET_QUALIFY_TIME = 27,
  PACKET_WIND = 29,
  PACKET_SETUP_SENT = 35,
  PACKET_TAKE_OVER = 71,
};
// A track packet: type, configuration, reversed, weather, the name.
constexpr size_t TRACK_PACKET_SIZE = 36;

// The ready and GO buttons once any user is ready: the race waits.
extern Colour WaitingColour;

// 0 none, 2 a layout being sent: the track change of the host (single
// player included) that ends with MPT_TRACK_LOADED for every user.
extern int TrackChangeStep;

// Every control of the screen for this frame.
void AddRaceSetupControls(RaceSetupScreen* screen);
// The options screen over the race setup, on its player tab or on the
// remembered one.
void OpenSetupOptions(Screen* screen, int playerTab);

// The buttons' callbacks that other parts call too.
void JoinOrSwapPosition(Screen* owner, ControlWord press, ControlWord id);
void RemoveGridPlayer(Screen* owner, ControlWord press, ControlWord index);

// The connections panel's buttons.
void ConnectionNameClick(Screen* owner, ControlWord press, ControlWord user);
void KickButton(Screen* owner, ControlWord press, ControlWord user);
void BanButton(Screen* owner, ControlWord press, ControlWord user);
void HostOptionsButton(Screen* owner, ControlWord press, ControlWord id);

// Where the connections panel stands: its rows from `top` down, the
// heading above them; the race setup's panel has the status column.
struct ConnectionsPlace {
  float left, top, rowHeight;
  bool status;
};
void AddConnectionsPanel(Screen* screen, const ConnectionsPlace& place, bool withButtons, bool withSpectate,
                         bool withTakeOver);
// A car may change drivers while it stands in its pit box with the work
// done.
bool CarCanBeTakenOver(const Car* car);

// The chosen car is one of the car table and one the host allows.
bool ChosenCarAllowed();
// In the game run mode a chosen car the host does not allow is no choice.
void ClearDisallowedCar();
// The local driver (or AI name `aiIndex` of the AI names) asks the host to
// join the race: MPT_JOIN_RACE with the driver's player info, unless the
// race is full ("Race is full") or the host's own cars are.
void SendJoinRequest();
void SendAiJoinRequest(int aiIndex);
// The index of a name among the 12 AI names (0 when it is none of them).
int AiNameIndexOf(const char* name);
// "Can't %s - a player is connecting" or "Can't %s - changing track": true
// when the action is refused.
bool CheckActionAllowed(const char* action);
void ShowCantWhilePlayerConnecting(const char* action);
// A track change runs: a track request was applied and the world has not
// finished loading, or it loads.
bool IsChangingTrack();
// The garage button: a local player whose number plate is no longer the
// profile's leaves the grid, then MPT_PIT, whose handler opens the garage.
void RequestGarage();

Screen* OpenTrackScreen(Screen* parent);

}  // namespace qov
