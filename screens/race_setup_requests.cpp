// What the race setup's buttons ask of the host and of the session: joins
// of the local driver and of AI drivers, the garage, the refusals they
// share, the setting texts, and the callbacks of the in-race connections
// panel (saving and sending a player's set-up, handing a car over,
// watching a user's car).
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "car/car.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/player_profile.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "screens/host_rows.h"
#include "screens/options_screen.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

Colour WaitingColour = {230, 200, 60, 0};

namespace {

constexpr int PLAYER_OPTIONS_TAB = 4;
constexpr int SETUP_NAME_LENGTH = 16;

void Refuse(const char* format, const char* action) {
  char line[96];
  snprintf(line, sizeof line, format, action);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
}

// A full race refuses one more driver, and so does a host whose own
// computer has all the cars the host settings give it (none on a
// dedicated host).
bool RaceFull() {
  const Race* race = CurrentRace;
  if (race && IsMultiplayerHost() && race->CountConnectionPlayers(OwnConnectionId) >= HostCarsCounted()) {
    char line[48];
    snprintf(line, sizeof line, TX_3a_maxhcarx, HostCarsCounted());
    ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
    return true;
  }
  const int places = CurrentWorld ? CurrentWorld->GetStartPlaceCount() : 1;
  if (race && race->playerCount >= places) {
    ShowMessage(GetMessageTextVar(32), &NamedColours[COLOUR_PASTEL_RED], -1);
    return true;
  }
  return false;
}

void SendJoin(const PlayerInfo& info) {
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(info, packet);
  packet[0] = PACKET_JOIN_RACE;
  SendToHost(packet, sizeof packet);
}

RacePlayer* PlayerAt(int index) {
  Race* race = CurrentRace;
  return race && index >= 0 && index < race->playerCount ? &race->players[index] : nullptr;
}

void SaveSetupNamed(Screen* owner, const char* text, int) {
  RaceSetupScreen* s = RaceSetup;
  if (!CurrentSession || !s) return;
  char path[96];
  if (!PlayerSetupPath(path, sizeof path, s->savedSetupCar, text)) return ShowMessageBox(owner, TX_3a_cdntsvst);
  if (FileExists(path)) return ShowMessageBox(owner, GetMessageTextVar(31));
  if (!s->savedSetup.Save(path)) return ShowMessageBox(owner, TX_3a_cdntsvst);
  ShowMessage(TX_3a_savedset, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

}  // namespace

void SendJoinRequest() {
  if (RaceFull()) return;
  PlayerInfo info;
  PlayerInfo::SetLocal(info);
  info.connection = static_cast<uint8_t>(OwnConnectionId);
  SendJoin(info);
}

void SendAiJoinRequest(int aiIndex) {
  if (aiIndex < 0 || aiIndex >= AI_NAME_COUNT || RaceFull()) return;
  const AiNameRecord& record = AiNameTable[aiIndex];
  PlayerInfo info;
  PlayerInfo::SetAi(info, record, record.sex);
  info.connection = static_cast<uint8_t>(OwnConnectionId);
  SendJoin(info);
}

int AiNameIndexOf(const char* name) {
  for (int i = 0; i < AI_NAME_COUNT; ++i) {
    if (strncasecmp(AiNameTable[i].name, name, AI_NAME_SIZE) == 0) return i;
  }
  return 0;
}

void ShowCantWhilePlayerConnecting(const char* action) { Refuse(TX_3a_cantjoin, action); }

bool IsChangingTrack() { return ChangingTrack || TrackLoading || (CurrentWorld && CurrentWorld->IsLoading()); }

bool CheckActionAllowed(const char* action) {
  if (GuestJoining) {
    ShowCantWhilePlayerConnecting(action);
    return true;
  }
  if (IsChangingTrack()) {
    Refuse(TX_3a_cantleav, action);
    return true;
  }
  return false;
}

void RequestGarage() {
  if (Race* race = CurrentRace) {
    for (int i = 0; i < race->playerCount; ++i) {
      const RacePlayer& p = race->players[i];
      if (p.info.kind != PLAYER_LOCAL || memcmp(p.info.plate, PlayerProfile.name.plate, PLAYER_PLATE_SIZE) == 0) {
        continue;
      }
      const uint8_t remove[4] = {PACKET_REMOVE_PLAYER, 0, p.info.playerId, 0};
      QueueGamePacket(remove, sizeof remove);
    }
  }
  const uint8_t pit[4] = {PACKET_PIT, 0, 0, 0};
  QueueGamePacket(pit, sizeof pit);
}

void OpenSetupOptions(Screen* screen, int playerTab) {
  if (screen->child) return;
  if (playerTab) Options = PLAYER_OPTIONS_TAB;
  Screen::SetChild(screen, OpenOptionsScreen(screen, 0));
}

bool PlayerSetupPath(char* out, int size, const char* carName, const char* typedName) {
  // The car name may be another computer's: only a car of the table names
  // a set-up file, and by its code.
  int car = FindCarName(carName);
  if (car < 0) car = FindCarCode(carName);
  if (car < 0 || !typedName || !typedName[0] || strlen(typedName) >= SETUP_NAME_LENGTH) return false;
  char clean[SETUP_NAME_LENGTH];
  snprintf(clean, sizeof clean, "%s", typedName);
  CleanOutsideName(clean);
  if (strcmp(clean, typedName) != 0) return false;
  snprintf(out, static_cast<size_t>(size), "data\\settings\\%s_%s.set", CarCodes[car], clean);
  return true;
}

void SavePlayerSetupButton(Screen* owner, ControlWord, ControlWord index) {
  RacePlayer* p = PlayerAt(index.Int());
  if (!p) return ShowMessage(TX_3a_plynotfd, &FlashingColour, -1);
  if (!p->car || !p->car->setup || !RaceSetup) return ShowMessage(TX_3a_carnotfd, &FlashingColour, -1);
  RaceSetup->savedSetup = *p->car->setup;
  snprintf(RaceSetup->savedSetupCar, sizeof RaceSetup->savedSetupCar, "%s", p->carData.carName);
  OpenTextEntryBox(owner, SaveSetupNamed, TX_3a_namsetsv, SETUP_NAME_LENGTH, 0, "", 0, 0);
}

void SendSetupButton(Screen*, ControlWord, ControlWord index) {
  RacePlayer* p = PlayerAt(index.Int());
  if (!p) return;
  const uint8_t packet[4] = {PACKET_SETUP_SENT, p->info.playerId, 0, 0};
  QueueGamePacket(packet, sizeof packet);
  ShowMessage(TX_3a_sent_set, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

namespace {

// The packet names the other user by his UCID, as every computer knows
// him; the button's value is his row in the user table.
void QueueTakeOver(int subCode, int user) {
  if (user < 0 || user >= UserTableCount || user == OwnConnectionId) return;
  const uint8_t packet[4] = {PACKET_TAKE_OVER, static_cast<uint8_t>(subCode), UserTable[user].ucid, 0};
  QueueGamePacket(packet, sizeof packet);
}

}  // namespace

void TakeOverRequestButton(Screen*, ControlWord, ControlWord user) { QueueTakeOver(1, user.Int()); }

void TakeOverAcceptButton(Screen*, ControlWord, ControlWord user) { QueueTakeOver(2, user.Int()); }

// A left click starts a chat line to that user, another button a line
// that begins with the name.
void ConnectionNameClick(Screen* screen, ControlWord press, ControlWord user) {
  const int u = user.Int();
  if (u < 0 || u >= UserTableCount) return;
  char text[64];
  if (press.Int() & PRESS_RIGHT) {
    snprintf(text, sizeof text, "%s", UserTable[u].driverName);
  } else {
    snprintf(text, sizeof text, "^3%s^7 - ^8", UserTable[u].driverName);
  }
  OpenChatBox(screen, text);
  if (RaceSetup) RaceSetup->popupOpen = 1;
  KeepDrivingWhileTyping();
}

void TakeOverRefused(Screen*, ControlWord, ControlWord) {
  ShowMessage("You can only change drivers when a pit stop is finished", &NamedColours[COLOUR_PASTEL_RED], -1);
}

void ViewUserCar(Screen*, ControlWord, ControlWord user) {
  Race* race = CurrentRace;
  if (!CurrentSession || !race) return;
  Car* chosen = nullptr;
  for (int i = 0; i < race->playerCount; ++i) {
    const RacePlayer& p = race->players[i];
    if (p.info.connection != user.Int() || !p.car) continue;
    if (!chosen || p.info.kind <= PLAYER_REMOTE) chosen = p.car.get();
    if (p.info.kind <= PLAYER_REMOTE) break;
  }
  if (chosen) SetViewedCar(CurrentSession, chosen);
}

}  // namespace qov
