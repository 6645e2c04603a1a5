// Lap timing: a crossed check point becomes a split or a lap, with the lap
// counts, best laps, the finish and the packets that publish them.
#include <algorithm>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "car/car_race_links.h"
#include "car/pit_lane.h"
#include "car/raf_recorder.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "session/race.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int32_t STEPS_PER_MINUTE = 6000;
// Steps within which a split still counts as recent (12 s).
constexpr int32_t RECENT_SPLIT_STEPS = 1200;
constexpr int MPT_SPLIT = 38;
constexpr int MPT_LAP = 39;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Qualifying time runs from the end of the start delay.
bool QualifyingTimeOver() {
  const Race* race = CurrentRace;
  return race && int64_t{race->qualifyingMinutes} * STEPS_PER_MINUTE < int64_t{race->stepCounter} - RACE_START_DELAY_STEPS;
}

bool Qualifying() { return RaceKind == 2; }

int CheckpointCount() { return CurrentWorld ? CurrentWorld->GetCheckpointCount() : 0; }

// The split slot of the next check point: splits 1-3, and the lap time
// after the last split, never beyond the fourth slot.
int SplitSlot(int nextCheckPoint) { return std::clamp(nextCheckPoint - 2, 0, 3); }

}  // namespace

void Car::PrepareRaceStart() {
  const Race* race = CurrentRace;
  const int32_t delay = race && race->laps != 0 ? static_cast<int32_t>(RACE_START_DELAY_STEPS) : 0;
  lapStartStep = raceStartStep = delay;
  stepCounter = race ? static_cast<int32_t>(race->stepCounter) : 0;
  beforeFirstLine = 1;
  // A race times from the grid; qualifying from the first finish crossing.
  if (!Qualifying()) {
    nextCheckPoint = 2;
    lineArmed = 1;
  }
}

void Car::MarkFinished() {
  finished = 1;
  if (!resultText[0]) snprintf(resultText, sizeof resultText, "%s", TX_3a_fnshload);
}

void Car::MarkSessionOver() {
  finished = 1;
  sessionActive = 0;
  if (!resultText[0]) snprintf(resultText, sizeof resultText, "%s", TX_3a_endoqual);
}

int Car::HasRecentSplit() const {
  const int32_t e = stepCounter - lapStartStep;
  if (e < RECENT_SPLIT_STEPS) return lapsDone != 0;
  const int32_t since = e - lastTime;
  return since > 0 && since < RECENT_SPLIT_STEPS;
}

namespace {

// A split: its time since the lap start, published.
int TimeSplit(Car& car, RacePlayer& player, int index, int count) {
  if (index != car.nextCheckPoint) return 0;
  car.raceTimeAtLine = car.stepCounter - car.raceStartStep;
  car.lastTime = car.stepCounter - car.lapStartStep;
  if (!MultiplayerGameOn) {
    if (Karvo::IsConnected()) Karvo::SendSplit(player, index + 1, car.lastTime);
    car.AdvancePenalty();
  } else {
    uint8_t packet[8] = {MPT_SPLIT, player.info.playerId, static_cast<uint8_t>(index + 1), 0};
    PutU32(packet + 4, static_cast<uint32_t>(car.lastTime));
    QueueGamePacket(packet, sizeof packet);
    UpdateNetwork();
  }
  car.lapDone = 0;
  if (index == count && CurrentRace) CarSetZnopPending(*CurrentRace, car.HasFewOffRoadWheels() != 0);
  car.splitTimes[SplitSlot(car.nextCheckPoint)] = car.lastTime;
  car.lineArmed = 1;
  ++car.nextCheckPoint;
  return 1;
}

// In practice and qualifying the first crossing starts the first timed lap
// (and an armed recording).
void StartFirstLap(Car& car) {
  const int32_t step = car.stepCounter;
  car.raceTimeAtLine = step - car.raceStartStep;
  CarStartZnopLap(*CurrentRace);
  car.lapStartStep = car.raceStartStep = step;
  car.nextCheckPoint = 2;
  car.lineArmed = 1;
  if (car.recorderState != 0) car.recorderState = RafRecorder::Start(car) ? 2 : 0;
  if (Qualifying() && QualifyingTimeOver()) car.MarkSessionOver();
}

// The lap's times, fuel use, recording and best lap.
void TimeLap(Car& car, RacePlayer& player, int32_t lap, int slot) {
  if (car.fuelAtLapStart != 0.0f && car.fuelAtLapStart - car.fuel > 0.0f) {
    ++car.fuelLaps;
    car.fuelUsedOverLaps += car.fuelAtLapStart - car.fuel;
  }
  car.fuelAtLapStart = car.fuel;
  car.raceTimeAtLine = car.stepCounter - car.raceStartStep;
  car.sectorTime = lap - car.lastTime;
  car.lastTime = lap;
  car.lapZnopState = CurrentRace->znopLapState;
  car.splitTimes[slot] = lap;
  if (car.recorderState == 1) {
    car.recorderState = RafRecorder::Start(car) ? 2 : 0;
  } else if (car.recorderState == 2) {
    car.StopRecorder();
  }
  if (Qualifying() && QualifyingTimeOver()) car.MarkSessionOver();
  if (!MultiplayerGameOn) {
    if (Qualifying()) CarUpdateResult(*CurrentRace, player, lap, 0);
    if (car.bestLap < 0 || lap < car.bestLap) car.bestLap = lap;
  }
  car.lapDone = 1;
  car.lapDistance = car.odometer;
  car.odometer = 0;
}

// A valid lap faster than the race's best valid lap replaces it.
void OfferBestValidLap(const Car& car, int32_t lap, int slot) {
  Race& race = *CurrentRace;
  if (!race.znopOn || car.lapZnopState != 1) return;
  if (race.bestValidSplitCount != 0 && !(lap < race.bestValidTimes[slot])) return;
  race.bestValidSplitCount = slot + 1;
  race.bestValidLap = car.lapsDone + 1;
  for (int i = 0; i < 4; ++i) race.bestValidTimes[i] = car.splitTimes[i];
}

// The race's distance done, or a car ahead already finished.
void FinishIfDone(Car& car, RacePlayer& player) {
  if (!IsRaceRunning()) return;
  if (!LayoutStartSet) {
    if (car.resultFinal || !(HasRaceFinished(car.lapsDone, car.totalTime) || CurrentRace->resultsCount != 0)) return;
    car.MarkFinished();
    if (!MultiplayerGameOn) CarFinishPlayer(*CurrentRace, CarPlayerIndex(*CurrentRace, &player), car.totalTime, car.lapsDone);
  } else if (car.lapsDone == CurrentRace->NumLaps()) {
    car.MarkFinished();
    if (!MultiplayerGameOn) CarUpdateResult(*CurrentRace, player, car.bestLap, car.totalTime + car.penaltyTime);
  }
}

// Single player publishes the lap at once; multiplayer through the lap
// packet, which every computer (this one too) takes into laps known and
// the published total time.
void PublishLap(Car& car, const RacePlayer& player) {
  if (!MultiplayerGameOn) {
    if (Karvo::IsConnected()) Karvo::SendLap(0, player, car.lastTime);
    car.lapsKnown = car.lapsDone;
    car.publishedTotalTime = car.totalTime;
    return;
  }
  uint8_t packet[12] = {MPT_LAP, player.info.playerId, static_cast<uint8_t>(car.lapsDone),
                        static_cast<uint8_t>(car.lapsDone >> 8)};
  PutU32(packet + 4, static_cast<uint32_t>(car.lastTime));
  PutU32(packet + 8, static_cast<uint32_t>(car.totalTime));
  QueueGamePacket(packet, sizeof packet);
  UpdateNetwork();
}

}  // namespace

int Car::HandleCheckPoint(int index) {
  // A finished car times nothing more in practice or on a layout's own
  // course; every check point but the finish line is a split.
  if (finished && (LayoutStartSet || !IsRaceRunning())) return 0;
  RacePlayer* player = FindRacePlayer();
  if (!player) return 0;
  const int count = CheckpointCount();
  if (index != 1) return TimeSplit(*this, *player, index, count);
  // The finish line.
  if (beforeFirstLine) {
    beforeFirstLine = 0;
    odometer = 0;
    fuelAtLapStart = fuel;
  }
  // Not every split passed.
  if (nextCheckPoint != count + 1) {
    if (!IsRaceRunning() && nextCheckPoint == 1) StartFirstLap(*this);
    return 0;
  }
  // A completed lap (a car with a player is in a race).
  const int32_t lap = stepCounter - lapStartStep;
  const int slot = SplitSlot(nextCheckPoint);
  TimeLap(*this, *player, lap, slot);
  OfferBestValidLap(*this, lap, slot);
  // The next lap.
  CarStartZnopLap(*CurrentRace);
  if (player->aiDriver) CarRequestNewLine(*player->aiDriver);
  if (CurrentWorld) CurrentWorld->pathKnowledgeChanged = 1;
  nextCheckPoint = 2;
  lineArmed = 1;
  lapStartStep = stepCounter;
  if (!resultFinal) totalTime = stepCounter - raceStartStep;
  ++lapsDone;
  FinishIfDone(*this, *player);
  PublishLap(*this, *player);
  return 1;
}

}  // namespace qov
