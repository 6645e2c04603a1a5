// The race setup screen, "setup": the lobby of single player and hot
// lapping (and later of both sides of a multiplayer game). It shows the
// player and the chosen car, the track with its configuration, weather
// and direction, the AI skill, the start grid, the race length, wind and
// qualifying, and the button that starts the race. Its buttons change
// nothing themselves: they queue game packets, or ask the host, and the
// packet handlers make the change, in single player as in a network game.
// The race settings are kept between runs in data\misc\cfg.voz.
#pragma once
#include <cstdint>

#include "car/car_setup.h"
#include "graphics/car_colours.h"
#include "ui/controls.h"
#include "ui/screen.h"

namespace qov {

class Car;

// The screen's control ids.
enum RaceSetupId {
  SETUP_LEAVE_ONLINE = 0,  // multiplayer: end or leave the game
  SETUP_BACK = 1,          // single player: back to the menu
  SETUP_GARAGE = 2,
  SETUP_TRACK = 3,
  SETUP_PLAYER = 4,
};

constexpr int SKILL_LEVEL_MAX = 4;
constexpr int QUALIFYING_MAX = 60;     // minutes
constexpr int RACE_LENGTH_MAX = 238;   // the laps byte: 1..100 laps, 10 x (n - 90) laps, n - 190 hours
constexpr int WIND_MAX = 2;            // no, low, high wind
constexpr int PREVIEW_COUNTDOWN_MS = 4000;

struct RaceSetupScreen {
  Screen screen;
  char previewName[33] = {};   // the preview car's model name, "" while there is none
  char qualifyingText[32] = {};
  char lengthText[32] = {};
  char windText[32] = {};
  char trackText[32] = {};
  char configurationText[32] = {};
  char reversedText[24] = {};
  char weatherText[32] = {};
  char loadingText[64] = {};
  char title[40] = {};
  char driverText[40] = {};
  char kindTexts[24][16] = {};
  char nameTexts[24][32] = {};
  CarSetup setup;              // the local player's set-up, as the preview car reads it
  CarColours colours;
  int32_t setupIndex = 0;
  char savedSetupCar[32] = {};  // SavePlayerSetupNamed's car code and set-up
  CarSetup savedSetup;
  int32_t leaving = 0;          // a confirmed leave: closes once multiplayer has stopped
  int32_t openedInMultiplayer = 0;
  int32_t previewReset = 1;
  int32_t renderTextureReset = 1;
  char pendingKickUser[24] = {};
  char question[96] = {};
  uint16_t previewHeading = 0;      // 65536 a turn
  uint16_t cameraAngleOffset = 0xc38e;
  int32_t popupOpen = 0;        // a chat, yes/no or message box of the screen is open: still drawn under it
  uint32_t randomSeed = 0;
  int32_t aiNameIndex = 0;      // 0..11, the next AI name tried
  int32_t forceTimer = 0;       // ms since the wheel's forces were last set
};

// Null while the screen does not exist.
extern RaceSetupScreen* RaceSetup;
// The car turning in the middle of the screen, owned by it; null while
// none is shown.
extern Car* PreviewCar;
// The track of TrackSelection is loaded and set up.
extern int TrackReady;

Screen* OpenRaceSetupScreen(Screen* parent);
Screen* UpdateRaceSetupScreen(Screen* screen);
int RaceSetupEvent(Screen* screen, int type, void* data);
void RaceSetupAction(Screen* owner, ControlWord unused, ControlWord id);

// The screen exists, has no child and no session runs.
bool RaceSetupIsFree();
bool RaceSetupHasNoChild();
// The /join chat command, and /spectate: every local player off the grid.
void RaceSetupJoinRace();
void RaceSetupRemoveLocalPlayers();
// The handler of the garage packet opens the garage.
void RaceSetupOpenGarage();
// Everyone on the grid is ready (the ready packet's handler): the race
// starts.
void StartRaceFromRaceSetup();
// The loaded track's layout (or none) becomes the race's, then every user
// hears that the track is ready.
void StartTrackChange();
// A track change played on the host (or this computer alone): the screen
// waits until every user has the track, then starts the change.
void RaceSetupTrackChanging();
// The frame stream's handlers reach the race setup through these: a
// ready byte changed, the local user pitted, a track change began.
void InstallRaceSetupLinks();
// Moves the AI name index on to the next of the 12 AI names that no grid
// player has; 0 when it came round to where it started.
int NextFreeAiName();
// Shift+N: the sound output paused or going again.
void ToggleSoundPause();

// A set-up saved under a typed name for a car of the race: the path
// "data\settings\<car code>_<name>.set", or false when the car is not one
// of the car table or the name is not a file name.
bool PlayerSetupPath(char* out, int size, const char* carName, const char* typedName);

// The callbacks of the in-race connections panel: a player's set-up saved
// under a typed name or sent, a car handed from one user to another, and
// the viewed car set to a user's.
void SavePlayerSetupButton(Screen* owner, ControlWord press, ControlWord index);
void SendSetupButton(Screen* owner, ControlWord press, ControlWord index);
void TakeOverRequestButton(Screen* owner, ControlWord press, ControlWord user);
void TakeOverAcceptButton(Screen* owner, ControlWord press, ControlWord user);
void TakeOverRefused(Screen* owner, ControlWord press, ControlWord id);
void ViewUserCar(Screen* owner, ControlWord press, ControlWord user);

// The preview (screens/race_setup_preview.cpp).
void RaceSetupFreePreview();
void UpdateRaceSetupPreview(RaceSetupScreen* screen);
void DrawRaceSetupPreview(RaceSetupScreen* screen);
void RebuildRaceSetupCarPreview();

}  // namespace qov
