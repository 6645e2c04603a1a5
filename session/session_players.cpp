// Players joining and leaving a running session, the own car and the
// viewed car, leaving the race, and the drivers at the session's end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "car/car.h"
#include "car/car_definition.h"
#include "core/config.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "session/race_scene.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "session/session_pending.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/path_follower.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

extern int CarBuildingFlag;

namespace {

// Pit-lane speed limit of a car that starts in the pits of a world
// without area limits (km/h).
constexpr int DEFAULT_PIT_LIMIT = 80;
// Classes with a pit-lane speed limiter.
bool HasPitLimiter(int carClass) { return carClass == 4 || carClass == 5; }

// Light groups of the left and right indicators.
constexpr int LIGHT_INDICATOR_LEFT = 3, LIGHT_INDICATOR_RIGHT = 4;

// The smallest grid place no other player of the race holds.
int FreeGridPlace(const Race& race, const RacePlayer& joining) {
  for (int place = 0; place < RACE_MAX_PLAYERS; place++) {
    bool used = false;
    for (int i = 0; i < race.playerCount && !used; i++) {
      const RacePlayer& p = race.players[i];
      used = &p != &joining && p.info.gridPlace == place;
    }
    if (!used) return place;
  }
  return 0;
}

// Where a player's car comes from: its definition with the player's
// flags, colours, skin and set-up.
CarLoadRequest LoadRequestOf(const RacePlayer& p, char (&plate)[PLAYER_PLATE_SIZE + 1],
                             char (&helmet)[HELMET_SKIN_SIZE + 1]) {
  memcpy(plate, p.info.plate, PLAYER_PLATE_SIZE);
  plate[PLAYER_PLATE_SIZE] = 0;
  memcpy(helmet, p.info.helmetSkin, HELMET_SKIN_SIZE);
  helmet[HELMET_SKIN_SIZE] = 0;
  CarLoadRequest r;
  r.car = p.carData.carName;
  r.playerFlags = p.info.flags;
  r.driverModel = p.info.driverModel;
  r.setupIndex = -1;
  r.setup = const_cast<CarSetup*>(&p.carData.setup);
  r.colourIndex = -1;
  r.colours = &p.carData.colours;
  r.skinPictureTime = p.carData.skinPictureTime;
  r.skinName = p.carData.colours.name;
  r.plateText = plate;
  r.helmetSkin = helmet[0] ? helmet : "DEFAULT";
  r.helmetSkinTime = p.info.helmetSkinTime;
  return r;
}

}  // namespace

int GameSession::AddCar(GameSession* session, int index) {
  Race* race = CurrentRace;
  if (!race || index < 0 || index >= race->playerCount) return 0;
  RacePlayer& p = race->players[index];
  if (!p.carData.carName[0]) return 0;
  char plate[PLAYER_PLATE_SIZE + 1], helmet[HELMET_SKIN_SIZE + 1];
  auto car = std::make_unique<Car>();
  if (MultiplayerReplayPlaying || p.info.kind == PLAYER_REMOTE || p.info.kind == PLAYER_REMOTE_AI) {
    car->drivenElsewhere = 1;
  }
  if (!CarDefinition::Load(*car, LoadRequestOf(p, plate, helmet))) {
    char line[128];
    snprintf(line, sizeof line, TX_3a_noldxcar, p.info.name);
    ShowErrorMessage(line);
    if (session) race->carsLoaded = 0;
    return 0;
  }
  if (!CurrentSession) return 0;
  p.car = std::move(car);
  if (p.info.kind == PLAYER_LOCAL_AI && !p.car->drivenElsewhere && SessionState != SESSION_REPLAY) {
    // Lesson opponents get easier with their place; a race's AI has the
    // race's skill.
    int skill = LessonPhase != 0 ? std::max(0, (2 - index) * 2) : race->skillLevel;
    p.aiDriver.reset(CreateAiDriver(*p.car, skill, p.info.name, p.carData.carName));
  }
  ApplyCarViewOption(p);
  return 1;
}

int AddPlayerCar(RacePlayer& player) {
  GameSession* s = CurrentSession;
  Race* race = CurrentRace;
  if (!s || !race) return 0;
  int index = race->IndexOf(&player);
  if (index < 0) return 0;
  int building = CarBuildingFlag;
  CarBuildingFlag = 1;
  GameSession::AddCar(s, index);
  CarBuildingFlag = building;
  player.info.flags &= static_cast<uint16_t>(~PF_WAITING_FOR_CAR);
  player.info.gridPlace = static_cast<uint8_t>(FreeGridPlace(*race, player));
  Car* car = player.car.get();
  if (car) {
    // A car that joins after the start lights starts in the pits.
    int pitStart = CurrentWorld && CurrentWorld->startLightState == START_LIGHTS_GREEN && LayoutSource == 0;
    CarBuildingFlag = 1;
    PlacingJoiningCar = 1;
    GameSession::PlaceCarOnGrid(s, index, pitStart);
    PlacingJoiningCar = 0;
    CarBuildingFlag = building;
    s->physics.Add(car);
    // A local player's car is the one viewed; another only while nothing is.
    if (player.info.kind == PLAYER_LOCAL && !MultiplayerReplayPlaying) {
      s->ownCar = car;
      SetViewedCar(s, car);
      SelectDefaultView();
    } else if (!s->viewedCar && !race->HasLocalPlayer()) {
      SetViewedCar(s, car);
    }
    // A car that joins after the start lights is timed from the start like
    // the others.
    if (LayoutSource != 0) {
      car->stepCounter = static_cast<int32_t>(race->stepCounter);
      car->raceStartStep = car->lapStartStep = static_cast<int32_t>(race->stepCounter) + 600;
    } else if (CurrentWorld && CurrentWorld->startLightState == START_LIGHTS_GREEN) {
      car->PrepareRaceStart();
    }
    // A car starting in the pits has its limiter set to the lane's limit.
    if (pitStart && CurrentWorld->areaCount > 0 && HasPitLimiter(car->carClass)) {
      int limit = CurrentWorld->GetLowestAreaLimit();
      car->pitLimiterKmh = static_cast<uint8_t>(limit < 255 ? limit : DEFAULT_PIT_LIMIT);
    }
  }
  return car ? 1 : 0;
}

void RemovePlayerCar(RacePlayer& player) {
  GameSession* s = CurrentSession;
  Car* car = player.car.get();
  if (!s || !car) return;
  if (player.info.kind == PLAYER_LOCAL) s->forceDiagram = 0;
  if (NetworkGame && player.info.connection < MAX_USERS) UserTable[player.info.connection].inRace = 0;
  std::unique_ptr<Car> leaving = std::move(player.car);
  if (s->ownCar == car) s->ownCar = nullptr;
  if (s->viewedCar == car) SetViewedCar(s, s->ownCar);
  if (!s->viewedCar) {
    SetViewType(s, 2);
    GameSession::NextViewedCar(s, 0);
  }
  s->physics.Remove(car);
  if (RaceKind == RACE_KIND_RACE && CurrentRace) CurrentRace->SetResultTimer();
}

void ReleaseOwnCar() {
  GameSession* s = CurrentSession;
  if (!s) return;
  s->forceDiagram = 0;
  if (s->ownCar) s->ownCar->Park();
  s->ownCar = nullptr;
  SetViewType(s, 2);
}

void TakeOwnCar(RacePlayer& player) {
  GameSession* s = CurrentSession;
  if (!s || !player.car) return;
  s->ownCar = player.car.get();
  s->ownCar->Unpark();
  SetViewedCar(s, s->ownCar);
  SelectDefaultView();
}

void GameSession::NextViewedCar(GameSession* s, int backwards) {
  Race* race = CurrentRace;
  if (!race || race->playerCount == 0) {
    SetViewedCar(s, nullptr);
    return;
  }
  // Cars in race order, then every other car in player order, once each.
  std::vector<Car*> list;
  auto add = [&list](Car* car) {
    if (!car) return;
    for (Car* c : list) {
      if (c == car) return;
    }
    list.push_back(car);
  };
  if (RaceKind != RACE_KIND_QUALIFYING) {
    for (int i = 0; i < race->orderCount && i < RACE_MAX_PLAYERS; i++) {
      int index = race->runningOrder[i];
      if (index < race->playerCount) add(race->players[index].car.get());
    }
  }
  for (int i = 0; i < race->playerCount; i++) add(race->players[i].car.get());
  if (list.empty()) {
    SetViewedCar(s, nullptr);
    return;
  }
  int n = static_cast<int>(list.size());
  int place = 0;
  for (int i = 0; i < n; i++) {
    if (list[static_cast<size_t>(i)] == s->viewedCar) place = i;
  }
  place = backwards ? (place + n - 1) % n : (place + 1) % n;
  SetViewedCar(s, list[static_cast<size_t>(place)]);
}

RacePlayer* FindViewedPlayer(GameSession* s) {
  Race* race = CurrentRace;
  if (!s || !race || !s->viewedCar) return nullptr;
  for (int i = 0; i < race->playerCount; i++) {
    if (race->players[i].car.get() == s->viewedCar) return &race->players[i];
  }
  return nullptr;
}

void ViewPlayerCar(int index) {
  Race* race = CurrentRace;
  if (!CurrentSession || !race || index < 0 || index >= race->playerCount || RunMode != RUN_GAME) return;
  SetViewedCar(CurrentSession, race->players[index].car.get());
}

void GameSession::Leave(GameSession* s) {
  if (SessionPaused) {
    const uint8_t pause[4] = {17, 4, 0, 0};
    QueueGamePacket(pause, sizeof pause);
  }
  if (s->replayPlayback) {
    RequestSessionEnd();
    return;
  }
  if (s->stepCount > 800 && IsSprRecording()) {
    // The replay just driven plays at once; it is kept under its own
    // name, which the session's end does not delete.
    CloseSpReplay();
    if (SaveSpReplay()) StartReplayPlayback();
    if (LessonPhase != 0) LessonPhase = 3;
    return;
  }
  RaceKind = RACE_KIND_NONE;
  SessionState = SESSION_NONE;
  s->running = 0;
  if (LessonPhase != 0) LessonPhase = 2;
}

int GameSession::DashboardLights(GameSession* s) {
  Car* car = s->viewedCar;
  if (!car) return 0;
  int bits = 0;
  // The shift light of a driver who shifts by hand: lit when the gearbox
  // would go up, and with "Shift Indicator " 2 also when it would go down.
  if (ShiftIndicator && car == s->ownCar && !car->autoGears) {
    const int decision = car->DecideGearChange();
    if (decision == 2 || (decision == 1 && ShiftIndicator == 2)) bits |= 1;
  }
  if (car->lights[LIGHT_INDICATOR_LEFT].on || car->lights[LIGHT_INDICATOR_RIGHT].on) bits |= 2;
  if (car->handbrake > 0) bits |= 4;
  if (car->pitLimiterKmh != 0) bits |= 8;
  return bits;
}

void ApplyCarViewOption(RacePlayer& player) {
  Car* car = player.car.get();
  if (!car) return;
  // "Update Path ": which cars lay rubber on the path, 1 the local
  // players', 2 every car; a replay lays none.
  car->laysRubber = 0;
  if (SessionState == SESSION_REPLAY || MultiplayerReplayPlaying) return;
  if (UpdatePath == 2 || (UpdatePath == 1 && player.info.kind == PLAYER_LOCAL)) car->laysRubber = 1;
}

void EndSessionDrivers() {
  Race* race = CurrentRace;
  if (!race) return;
  for (int i = 0; i < race->playerCount; i++) {
    if (race->players[i].aiDriver) EndSessionAiDriver(*race->players[i].aiDriver);
    if (Car* car = race->players[i].car.get()) {
      if (car->pathFollower) car->pathFollower->Reset();
    }
  }
  TrackWorld* world = CurrentWorld;
  if (world && world->pathKnowledgeChanged && world->aiPath && world->aiPath->HasNodes()) {
    SavePathKnowledge(*world);
    world->pathKnowledgeChanged = 0;
  }
}

}  // namespace qov
