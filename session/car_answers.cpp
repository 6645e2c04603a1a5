// What the car asks of the race, answered from the race record, the AI
// drivers and the session's view.
#include "session/car_answers.h"

#include "ai/ai.h"
#include "car/car.h"
#include "car/car_race_links.h"
#include "session/game_session.h"
#include "session/race.h"

namespace qov {

namespace {

// These wrappers give member calls of Race and Car the shape of plain functions, so that their
// addresses can stand in the table below.
RacePlayer* FindById(Race& race, int id) { return race.FindPlayerById(id); }
int IndexOf(const Race& race, const RacePlayer* player) { return race.IndexOf(player); }
void StartZnopLap(Race& race) { race.StartZnopLap(); }
void SetZnopPending(Race& race, bool valid) { race.SetZnopPending(valid); }
void ReportZnopFailure(Race& race, int item) { race.ReportZnopFailure(item); }
void FinishPlayer(Race& race, int index, int32_t time, int laps) { race.FinishPlayer(index, time, laps); }
void UpdateResult(Race& race, RacePlayer& player, int32_t bestLap, int32_t total) {
  race.UpdateResult(player, bestLap, total);
}
void PassCheckPoint(Car& car, int index, int countRemoteLaps) { car.PassCheckPoint(index, countRemoteLaps); }

}  // namespace

// The table is filled by position, so an entry must stand at the place of its field in
// CarRaceAnswers; two entries of the same signature could swap without a compile error. Being a
// function static, it outlives the call, and the pointer that InstallCarRaceAnswers hands on stays
// valid.
const CarRaceAnswers& SessionCarRaceAnswers() {
  static const CarRaceAnswers SESSION_ANSWERS = {
      FindPlayerOfCar, FindById,       IndexOf,        StartZnopLap,  SetZnopPending,
      ReportZnopFailure, FinishPlayer, UpdateResult,   PassCheckPoint, RequestNewLine,
      GetViewedCar,    IsUserView,     IsExternalView, IsHeardCar,
  };
  return SESSION_ANSWERS;
}

void InstallCarRaceAnswers() { SetCarRaceAnswers(&SessionCarRaceAnswers()); }

}  // namespace qov
