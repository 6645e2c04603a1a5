// What the track world asks of the race session and its cars: whether a
// session runs, the race's laps, wind and step, its cars, the knocks and
// check points they cause, hot-lap validity and the race state a layout
// changes; start-up installs these answers in the world.
#include "car/car.h"
#include "core/game_mode.h"
#include "core/sample_numbers.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/lesson_run.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "session/world_answers.h"
#include "sound/effects.h"
#include "world/physics_object.h"
#include "world/world_links.h"

namespace qov {

namespace {

// Player n's car, or null.
Car* PlayerCar(int n) {
  Race* race = CurrentRace;
  if (!race || n < 0 || n >= race->playerCount) return nullptr;
  return race->players[n].car.get();
}

// Seconds a knocked object of the layout's course costs.
constexpr int KNOCK_PENALTY_SECONDS = 2;

}  // namespace

// The answers, under the names of the questions they answer.
namespace answers {

bool WorldSessionRunning() { return CurrentSession != nullptr; }

int WorldRaceLaps() { return CurrentRace ? CurrentRace->laps : 0; }

int WorldRaceWind() { return CurrentRace ? CurrentRace->wind : 0; }

bool WorldMultiplayerGame() { return MultiplayerGameOn != 0; }

// The green light: every car of the race starts its timing.
void WorldSignalRaceStart() {
  Race* race = CurrentRace;
  if (!race) return;
  for (int i = 0; i < race->playerCount; i++) {
    if (Car* car = race->players[i].car.get()) car->PrepareRaceStart();
  }
}

int WorldRaceCarCount() { return CurrentRace ? CurrentRace->playerCount : 0; }

bool WorldRaceCar(int n, FixedVector& position, float& radius) {
  const Car* car = PlayerCar(n);
  if (!car) return false;
  position = car->position;
  radius = car->radius;
  return true;
}

// The knock of a local player's car costs time: at once in single player,
// through the packet stream in a multiplayer race.
void WorldChargeKnock(int n) {
  Car* car = PlayerCar(n);
  if (!car) return;
  const RacePlayer& p = CurrentRace->players[n];
  if (p.info.kind != PLAYER_LOCAL) return;
  if (car == GetViewedCar()) PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
  // A lesson counts the objects its car hits against its time limit.
  if (LessonPhase != 0) {
    LessonObjectHit(n);
    return;
  }
  if (MultiplayerGameOn) {
    if (!MultiplayerReplayPlaying) {
      const uint8_t packet[4] = {50, p.info.playerId, KNOCK_PENALTY_SECONDS, 0};
      QueueGamePacket(packet, sizeof packet);
    }
  } else {
    car->penaltyTime += KNOCK_PENALTY_SECONDS * 100;
  }
}

// The car whose contacts are being tested crossed the check point.
void WorldPassCheckPoint(int index) {
  PhysicsObject* const car = CollidingCar();
  if (car && car->GetKind() == BODY_CAR) static_cast<Car*>(car)->PassCheckPoint(index, 0);
}

int32_t WorldRaceStep() { return CurrentRace ? static_cast<int32_t>(CurrentRace->stepCounter) : 0; }

PhysicsObject* WorldRaceCarBody(int n) { return PlayerCar(n); }

bool WorldRaceChecksZnop() { return CurrentRace && CurrentRace->znopOn; }

void WorldReportZnopFailure(int kind) {
  if (CurrentRace) CurrentRace->ReportZnopFailure(kind);
}

void WorldEndSessionDrivers() { EndSessionDrivers(); }

// A lesson notes its car's touches with other cars.
void WorldNoteCarTouch(PhysicsObject* touched, PhysicsObject* colliding) {
  if (!touched || !colliding || touched->GetKind() != BODY_CAR || colliding->GetKind() != BODY_CAR) return;
  LessonCollision(static_cast<const Car*>(touched), static_cast<const Car*>(colliding));
}

void WorldClearRaceResults() {
  if (CurrentRace) CurrentRace->ClearResults();
}

void WorldClearQualifying() {
  if (CurrentRace) CurrentRace->qualifyingMinutes = 0;
}

void WorldClearAutoKick() { AutoKickActive = 0; }

bool WorldLessonRunning() { return LessonDriveRunning(); }
bool WorldLessonAllowsNoFinish() { return LessonAllowsNoFinish(); }

// A layout saves the race setup's race length and adopts its own: the
// race's laps follow it.
int WorldRaceLength() { return SetupRaceLength; }
void SetWorldRaceLength(int laps) {
  SetupRaceLength = laps;
  if (CurrentRace) CurrentRace->laps = static_cast<uint8_t>(laps);
}

}  // namespace answers

void InstallWorldRaceAnswers() {
  static const WorldRaceAnswers SESSION_ANSWERS = {
    answers::WorldSessionRunning,
    answers::WorldRaceLaps,
    answers::WorldRaceWind,
    answers::WorldMultiplayerGame,
    answers::WorldSignalRaceStart,
    answers::WorldRaceCarCount,
    answers::WorldRaceCar,
    answers::WorldChargeKnock,
    answers::WorldPassCheckPoint,
    answers::WorldRaceStep,
    answers::WorldRaceCarBody,
    answers::WorldRaceChecksZnop,
    answers::WorldReportZnopFailure,
    answers::WorldEndSessionDrivers,
    answers::WorldNoteCarTouch,
    answers::WorldClearRaceResults,
    answers::WorldClearQualifying,
    answers::WorldClearAutoKick,
    answers::WorldLessonRunning,
    answers::WorldLessonAllowsNoFinish,
    answers::WorldRaceLength,
    answers::SetWorldRaceLength,
  };
  SetWorldRaceAnswers(&SESSION_ANSWERS);
}

}  // namespace qov
