/*
 * Passes the car code's questions and reports on to one installed table of functions. Without a
 * table, lookups return null, 0 or false and reports are dropped. The calls that change race, car
 * or driver state run AwaitPhysicsMotions first, table or not; the plain lookups do not.
 */
#include "car/car_race_links.h"

#include "world/physics_world.h"

namespace qov {

namespace {
// Borrowed, not copied: the table must outlive its use here. Only this pointer is tested, so a
// table needs every entry that gets called filled in.
const CarRaceAnswers* answers = nullptr;
}  // namespace

void SetCarRaceAnswers(const CarRaceAnswers* installed) { answers = installed; }

RacePlayer* CarFindPlayerOfCar(const Car& car) { return answers ? answers->findPlayerOfCar(car) : nullptr; }

RacePlayer* CarFindPlayerById(Race& race, int id) { return answers ? answers->findPlayerById(race, id) : nullptr; }

// The fallback 0 is also a real index, so callers cannot tell it from the first player.
// ConditionReport turns it into step slot 0.
int CarPlayerIndex(const Race& race, const RacePlayer* player) { return answers ? answers->indexOf(race, player) : 0; }

void CarStartZnopLap(Race& race) {
  AwaitPhysicsMotions();
  if (answers) answers->startZnopLap(race);
}

void CarSetZnopPending(Race& race, bool valid) {
  AwaitPhysicsMotions();
  if (answers) answers->setZnopPending(race, valid);
}

void CarReportZnopFailure(Race& race, int item) {
  AwaitPhysicsMotions();
  if (answers) answers->reportZnopFailure(race, item);
}

void CarFinishPlayer(Race& race, int index, int32_t time, int laps) {
  AwaitPhysicsMotions();
  if (answers) answers->finishPlayer(race, index, time, laps);
}

void CarUpdateResult(Race& race, RacePlayer& player, int32_t bestLap, int32_t total) {
  AwaitPhysicsMotions();
  if (answers) answers->updateResult(race, player, bestLap, total);
}

void CarPassCheckPoint(Car& car, int index, int countRemoteLaps) {
  AwaitPhysicsMotions();
  if (answers) answers->passCheckPoint(car, index, countRemoteLaps);
}

void CarRequestNewLine(AiDriver& driver) {
  AwaitPhysicsMotions();
  if (answers) answers->requestNewLine(driver);
}

Car* CarViewedCar() { return answers ? answers->viewedCar() : nullptr; }

bool CarUserView() { return answers && answers->userView(); }

bool CarExternalView() { return answers && answers->externalView(); }

bool CarHeard(const Car& car) { return answers && answers->heardCar(car); }

}  // namespace qov
