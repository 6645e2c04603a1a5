// What the car asks of the race it runs in and of the rooms above it: its
// player record, the running order and results, the hot-lap rules, the
// check points, the AI driver's new line after a restart, and which car the
// view follows. The session installs its answers at start-up
// (session/car_answers.h); without them the car runs outside any race and
// asks nothing of it. The race record's layout is session/race.h.
#pragma once
#include <cstdint>

namespace qov {

class AiDriver;
class Car;
struct Race;
struct RacePlayer;

struct CarRaceAnswers {
  RacePlayer* (*findPlayerOfCar)(const Car& car);
  RacePlayer* (*findPlayerById)(Race& race, int id);
  int (*indexOf)(const Race& race, const RacePlayer* player);
  void (*startZnopLap)(Race& race);
  void (*setZnopPending)(Race& race, bool valid);
  void (*reportZnopFailure)(Race& race, int item);
  void (*finishPlayer)(Race& race, int index, int32_t time, int laps);
  void (*updateResult)(Race& race, RacePlayer& player, int32_t bestLap, int32_t total);
  void (*passCheckPoint)(Car& car, int index, int countRemoteLaps);
  void (*requestNewLine)(AiDriver& driver);
  Car* (*viewedCar)();
  bool (*userView)();
  bool (*externalView)();
  bool (*heardCar)(const Car& car);
};
void SetCarRaceAnswers(const CarRaceAnswers* answers);

// The questions, as the car code asks them.
RacePlayer* CarFindPlayerOfCar(const Car& car);
RacePlayer* CarFindPlayerById(Race& race, int id);
int CarPlayerIndex(const Race& race, const RacePlayer* player);
void CarStartZnopLap(Race& race);
void CarSetZnopPending(Race& race, bool valid);
void CarReportZnopFailure(Race& race, int item);
void CarFinishPlayer(Race& race, int index, int32_t time, int laps);
void CarUpdateResult(Race& race, RacePlayer& player, int32_t bestLap, int32_t total);
void CarPassCheckPoint(Car& car, int index, int countRemoteLaps);
void CarRequestNewLine(AiDriver& driver);
Car* CarViewedCar();
bool CarUserView();
bool CarExternalView();
bool CarHeard(const Car& car);

}  // namespace qov
