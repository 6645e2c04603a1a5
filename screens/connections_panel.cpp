// The connections panel: one row per user with his name, the host's
// options or the kick and ban buttons, and in a race the buttons that show
// a user's car and hand a car from one user to another. The race setup
// screen lays it out beside its grid; a race draws it over the scene with
// the race setup screen as its owner, whose callbacks the buttons call.
#include <cstdint>

#include "car/car.h"
#include "core/input_state.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "session/race.h"
#include "ui/interface_colours.h"
#include "ui/text_table.h"

namespace qov {

namespace {

constexpr int HOST_FLAG_VOTE_KICK = 1;
constexpr float NAME_WIDTH = 0.3f, KICK_WIDTH = 0.2f, STATUS_WIDTH = 0.2f;
constexpr float VIEW_WIDTH = 0.08f, LETTER_WIDTH = 0.05f;
// The race's panel: its rows end here, a row is this high up to 16 users,
// and more users share this height.
constexpr float RACE_PANEL_LEFT = -0.05f, RACE_PANEL_BOTTOM = 0.9f, RACE_ROW = 0.05f, RACE_ROWS_SPAN = 0.8f;
constexpr float HEADING_HEIGHT = 0.06f;
const char VIEW_TEXT[] = "SS";
const char TAKE_TEXT[] = "T";
const char OFFER_TEXT[] = "S";

Colour* Unselected() { return &InterfaceColours.textUnselected; }

// The car a user drives himself, if any.
const Car* HumanCarOf(int user) {
  const Race* race = CurrentRace;
  if (!race) return nullptr;
  for (int i = 0; i < race->playerCount; ++i) {
    const RacePlayer& p = race->players[i];
    if (p.info.connection == user && p.info.kind <= PLAYER_REMOTE) return p.car.get();
  }
  return nullptr;
}

// A take-over letter: its packet when the car that would change hands
// stands with its pit stop finished, else the refusal that says so.
void AddTakeOverLetter(Screen* screen, float x, float y, float height, int user, const char* letter,
                       const Car* changingHands, ControlCallback request) {
  const bool possible = CarCanBeTakenOver(changingHands);
  AddControl(screen, x, y, x + LETTER_WIDTH, y + height, user, letter, 0, 0, ControlStyle::Button,
             possible ? &InterfaceColours.buttonGreen : &InterfaceColours.textUnavailable,
             possible ? request : TakeOverRefused);
}

}  // namespace

bool CarCanBeTakenOver(const Car* car) {
  constexpr uint8_t PIT_WORK_DONE = 4;
  return car && car->stopped && car->pitLaneState == PIT_WORK_DONE;
}

void AddConnectionsPanel(Screen* screen, const ConnectionsPlace& place, bool withButtons, bool withSpectate,
                         bool withTakeOver) {
  const bool host = IsMultiplayerHost();
  const bool kickColumn = withButtons && MultiplayerGameOn && !MultiplayerReplayPlaying &&
                          (host || (HostFlags & HOST_FLAG_VOTE_KICK));
  float right = place.left + NAME_WIDTH;
  const float kickLeft = right;
  if (kickColumn) right += KICK_WIDTH;
  const float statusLeft = right;
  if (place.status) right += STATUS_WIDTH;
  const float viewLeft = right;
  if (withSpectate) right += VIEW_WIDTH;
  const float takeLeft = right;
  if (withTakeOver) right += 2 * LETTER_WIDTH;
  AddControl(nullptr, place.left, place.top - HEADING_HEIGHT, right, place.top, 0, "Connections", 0, 0,
             ControlStyle::RightLabel, &InterfaceColours.titleGrey, nullptr);
  const Car* ownCar = withTakeOver ? HumanCarOf(OwnConnectionId) : nullptr;
  const float height = place.rowHeight;
  for (int i = 0; i < UserTableCount; ++i) {
    const float y = place.top + height * static_cast<float>(i);
    const float x = place.left;
    const char* name = CtrlHeld && ShiftHeld ? UserTable[i].userName : UserTable[i].driverName;
    AddControlRaw(i == OwnConnectionId ? nullptr : screen, x, y, kickLeft, y + height, i, name, 0, 0,
                  ControlStyle::Button, Unselected(), ConnectionNameClick);
    if (kickColumn) {
      if (i == 0 && host) {
        AddControl(screen, kickLeft, y, kickLeft + KICK_WIDTH, y + height, 0, TX_3a_hoptions, 0, 0,
                   ControlStyle::Button, Unselected(), HostOptionsButton);
      } else if (i == 0 || i == OwnConnectionId) {
        AddControl(nullptr, kickLeft, y, kickLeft + KICK_WIDTH, y + height, 0, "", 0, 0, ControlStyle::Button,
                   &InterfaceColours.textUnavailable, nullptr);
      } else {
        const float half = kickLeft + KICK_WIDTH / 2;
        AddControl(screen, kickLeft, y, half, y + height, i, TX_3a_smlb_kik, 0, 0, ControlStyle::Button,
                   Unselected(), KickButton);
        AddControl(screen, half, y, kickLeft + KICK_WIDTH, y + height, i, TX_3a_smlb_ban, 0, 0,
                   ControlStyle::Button, Unselected(), BanButton);
      }
    }
    if (place.status) {
      const char* status = UserIsReady(i)          ? TX_3a_readybtn
                           : i == OwnConnectionId  ? TX_3a_localsml
                           : UserTable[i].admin    ? TX_3g_adminsml
                                                   : TX_3a_vhostsml;
      AddControl(nullptr, statusLeft, y, statusLeft + STATUS_WIDTH, y + height, 0, status, 0, 0,
                 ControlStyle::Button, UserIsReady(i) ? &InterfaceColours.buttonGreen : Unselected(), nullptr);
    }
    if (withSpectate) {
      AddControl(screen, viewLeft, y, viewLeft + VIEW_WIDTH, y + height, i, VIEW_TEXT, 0, 0, ControlStyle::Button,
                 Unselected(), ViewUserCar);
    }
    // "T" asks to drive that user's car, "S" offers him this user's own.
    if (withTakeOver && i != OwnConnectionId) {
      AddTakeOverLetter(screen, takeLeft, y, height, i, TAKE_TEXT, HumanCarOf(i), TakeOverRequestButton);
      AddTakeOverLetter(screen, takeLeft + LETTER_WIDTH, y, height, i, OFFER_TEXT, ownCar, TakeOverAcceptButton);
    }
  }
}

void DrawConnectionsPanel(Screen* screen, bool withButtons, bool withSpectate, bool withTakeOver) {
  const int users = UserTableCount;
  if (users <= 0) return;
  const float height = users > 16 ? RACE_ROWS_SPAN / static_cast<float>(users) : RACE_ROW;
  const ConnectionsPlace place{RACE_PANEL_LEFT, RACE_PANEL_BOTTOM - height * static_cast<float>(users), height, false};
  AddConnectionsPanel(screen, place, withButtons, withSpectate, withTakeOver);
}

}  // namespace qov
