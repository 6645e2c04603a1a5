/*
 * Answers the world's questions about the race from one WorldRaceStandIn and records there what
 * the world reports. UseWorldRaceStandIn installs the table of functions below, which all share
 * the `race` pointer. The test owns the struct and can change it between calls, as nothing is
 * copied.
 */
#include "tests/support/world_race_stand_in.h"

#include "car/car.h"
#include "session/world_answers.h"
#include "world/physics_object.h"
#include "world/world_links.h"

namespace qov {

namespace {

// The functions below use it unchecked, so it must point to a live struct as long as their table
// is installed.
WorldRaceStandIn* race = nullptr;

bool SessionRunning() { return race->sessionRunning; }
int RaceLaps() { return race->laps; }
int RaceWind() { return race->wind; }
bool MultiplayerGame() { return race->multiplayer; }
void SignalRaceStart() { ++race->startsSignalled; }
int RaceCarCount() { return static_cast<int>(race->carPositions.size()); }

bool RaceCar(int n, FixedVector& position, float& radius) {
  // For a number out of range, position and radius are left untouched.
  if (n < 0 || n >= static_cast<int>(race->carPositions.size())) return false;
  position = race->carPositions[static_cast<size_t>(n)];
  // The radii may be fewer than the positions: with three cars and one radius, cars 1 and 2 get 0.
  radius = n < static_cast<int>(race->carRadii.size()) ? race->carRadii[static_cast<size_t>(n)] : 0.0f;
  return true;
}

void ChargeKnock(int n) { race->knocks.push_back(n); }

// The car being tested still passes the check point itself, as in a race:
// the car tests time their laps through it.
void PassCheckPoint(int index) {
  race->checkPointsPassed.push_back(index);
  PhysicsObject* const car = CollidingCar();
  // The kind is checked before the cast, because the colliding object may be none or something
  // other than a car. The index is recorded in either case.
  if (car && car->GetKind() == BODY_CAR) static_cast<Car*>(car)->PassCheckPoint(index, 0);
}

int32_t RaceStep() { return race->step; }

PhysicsObject* RaceCarBody(int n) {
  // Bounded by its own list, not by RaceCarCount, which counts the positions; a test that needs
  // both must fill both.
  if (n < 0 || n >= static_cast<int>(race->carBodies.size())) return nullptr;
  return race->carBodies[static_cast<size_t>(n)];
}

bool RaceChecksZnop() { return race->checksZnop; }
void ReportZnopFailure(int kind) { race->znopReports.push_back(kind); }
void EndSessionDrivers() {}
void NoteCarTouch(PhysicsObject*, PhysicsObject*) {}
void ClearRaceResults() { ++race->resultsCleared; }
void ClearQualifying() { ++race->qualifyingCleared; }
void ClearAutoKick() { ++race->autoKickCleared; }
bool LessonRunning() { return false; }
bool LessonAllowsNoFinish() { return false; }

// The entries are matched by position, so their order must follow the members of WorldRaceAnswers.
const WorldRaceAnswers STAND_IN_ANSWERS = {
    SessionRunning,   RaceLaps,       RaceWind,          MultiplayerGame,   SignalRaceStart,
    RaceCarCount,     RaceCar,        ChargeKnock,       PassCheckPoint,    RaceStep,
    RaceCarBody,      RaceChecksZnop, ReportZnopFailure, EndSessionDrivers, NoteCarTouch,
    ClearRaceResults, ClearQualifying, ClearAutoKick,    LessonRunning,     LessonAllowsNoFinish,
    // The race length setting stays the world's own.
    nullptr,          nullptr,
};

}  // namespace

void UseWorldRaceStandIn(WorldRaceStandIn* standIn) {
  // Set before the table is installed, so that no answer can be asked for while the pointer is
  // still null.
  race = standIn;
  if (standIn) {
    SetWorldRaceAnswers(&STAND_IN_ANSWERS);
  } else {
    InstallWorldRaceAnswers();
  }
}

}  // namespace qov
