#include "tests/support/headless_race.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/tyre_slip_curve.h"
#include "core/car_tables.h"
#include "core/crc_tea.h"
#include "core/frame_clock.h"
#include "core/rounding.h"
#include "core/start_options.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tools/content/sample_cars.h"
#include "ui/screen.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {

namespace {

// The lateral grip (m/s^2) the drivers drive to, a little apart from car
// to car so that the field spreads out.
constexpr float DRIVER_GRIP = 6.0f;
// Steps a car may stand, or crawl off the road, before its driver asks
// for a reset: the drivers follow one line at one speed and nudge each
// other, and one pushed off into the grass crawls there at its spinning
// tyres' pace without ever standing still.
constexpr int STUCK_STEPS = 300;
constexpr float OFF_ROAD_METRES = 10.0f;

HeadlessRace* running = nullptr;

}  // namespace

HeadlessRace::HeadlessRace() = default;
HeadlessRace::~HeadlessRace() { End(); }

bool HeadlessRace::Begin(int config, int laps, const std::vector<const char*>& cars, bool aiDrivers, int aiSkill) {
  aiDrivers_ = aiDrivers;
  greenStep_ = 0;
  savedRunMode_ = RunMode;
  RunMode = RUN_INVISIBLE;
  // Both generators from the same place every time: the wind and every
  // seeded object come out the same.
  SharedRandom = 1;
  WorldRandom = 1;
  GameClockMs = 100000;
  Crc32MakeTable();
  BuildTyreSlipCurves();
  world_ = std::make_unique<TrackWorld>();
  if (!world_->Open("DQ1", "DQ", 0, 0, config, 0, 0)) return false;
  int result = WORLD_LOAD_MORE;
  for (int n = 0; result == WORLD_LOAD_MORE && n < 100000; n++) result = world_->LoadStep();
  if (result != WORLD_LOAD_DONE || !world_->drivingPath) return false;
  CurrentRace = new Race();
  Race& race = *CurrentRace;
  race.laps = static_cast<uint8_t>(laps);
  race.skillLevel = static_cast<uint8_t>(aiSkill);
  race.wind = static_cast<uint8_t>(wind_);
  for (size_t i = 0; i < cars.size(); i++) {
    RacePlayer* p = race.AddNumberedAiPlayer(static_cast<int>(i + 1), "QOV");
    if (!p) return false;
    int index = 0;
    for (int k = 0; k < CAR_MODEL_COUNT; k++) {
      if (strcmp(CarCodes[k], cars[i]) == 0) index = k;
    }
    content::CarDefinitionData data = content::SampleCarDefinition(index);
    snprintf(p->carData.carName, sizeof p->carData.carName, "%s", cars[i]);
    p->carData.setup = data.setups[0].setup;
    p->carData.colours = data.colourSets[0];
  }
  owner_ = std::make_unique<Screen>();
  Screen::Init(owner_.get(), nullptr, nullptr, nullptr, nullptr, 0);
  GameSession::Create(owner_.get(), SESSION_KIND_RACE, 0);
  for (int i = 0; i < race.playerCount; i++) {
    if (!race.players[i].car) return false;
    if (firstPlace_ != 0) {
      race.players[i].info.gridPlace = static_cast<uint8_t>(firstPlace_ + i);
      GameSession::PlaceCarOnGrid(CurrentSession, i, 0);
    }
    // Stream-driven cars have no AI driver at the wheel.
    if (!aiDrivers) race.players[i].aiDriver.reset();
    drivers_.emplace_back(*world_->drivingPath, DRIVER_GRIP - 0.1f * static_cast<float>(i));
  }
  last_.assign(drivers_.size(), CarControls{});
  stuck_.assign(drivers_.size(), 0);
  for (CarControls& c : last_) c.Clear();
  running = this;
  GameSession::WatchRaceSteps(OnStep);
  return true;
}

void HeadlessRace::End() {
  GameSession::WatchRaceSteps(nullptr);
  if (running == this) running = nullptr;
  if (GameSession* s = CurrentSession) {
    RequestSessionEnd();
    GameSession::Frame(s);
  }
  delete CurrentRace;
  CurrentRace = nullptr;
  drivers_.clear();
  if (world_) {
    if (CurrentWorld == world_.get()) CurrentWorld = nullptr;
    world_.reset();
  }
  owner_.reset();
  RunMode = savedRunMode_;
}

void HeadlessRace::Record() {
  recording_ = true;
  streams_.assign(drivers_.size(), ControlStream{});
}

void HeadlessRace::Play(const std::vector<ControlStream>& streams) {
  recording_ = false;
  streams_ = streams;
  playPosition_.assign(streams_.size(), 0);
}

void HeadlessRace::OnStep(GameSession*, int) {
  if (!running) return;
  if (running->watch_) running->watch_();
  running->ApplyControls();
}

void HeadlessRace::ApplyControls() {
  Race* race = CurrentRace;
  if (!race || aiDrivers_) return;
  uint32_t step = race->stepCounter;
  for (size_t i = 0; i < drivers_.size() && i < static_cast<size_t>(race->playerCount); i++) {
    Car* car = race->players[i].car.get();
    if (!car) continue;
    if (recording_) {
      CarControls c = last_[i];
      car->controls = c;
      drivers_[i].Drive(*car);
      c = car->controls;
      const bool green = world_->startLightState == START_LIGHTS_GREEN;
      if (green && greenStep_ == 0) greenStep_ = step;
      if (green && step - greenStep_ < static_cast<uint32_t>(startDelay_)) {
        c[CTL_THROTTLE] = 0;
        c[CTL_BRAKE] = 65535;
      }
      // A car that stands still, or crawls 10 m off its line, for three
      // seconds asks to be put back. One held on the grid until the green
      // light, or for its start delay, waits and asks nothing: a reset there would repair it in a
      // race alone but not in a network race, and its recording would
      // drive another car there.
      const bool held = !green || step - greenStep_ < static_cast<uint32_t>(startDelay_);
      const bool stuck =
          !held && (car->speed < 1.0f || (car->speed < 8.0f && drivers_[i].offLine() > OFF_ROAD_METRES));
      stuck_[i] = stuck ? stuck_[i] + 1 : 0;
      c[CTL_RESET] = stuck_[i] > STUCK_STEPS ? 1 : 0;
      if (c[CTL_RESET]) stuck_[i] = 0;
      for (int k = 0; k < CAR_CONTROL_COUNT; k++) {
        if (c[k] != last_[i][k]) streams_[i].push_back({step, static_cast<uint8_t>(k), c[k]});
      }
      last_[i] = c;
    } else if (i < streams_.size()) {
      const ControlStream& stream = streams_[i];
      size_t& at = playPosition_[i];
      while (at < stream.size() && stream[at].step <= step) {
        last_[i][stream[at].index] = stream[at].value;
        at++;
      }
    }
    car->controls = last_[i];
  }
}

uint32_t HeadlessRace::Run(uint32_t steps, int frameMs) {
  Race* race = CurrentRace;
  if (!race) return 0;
  uint32_t first = race->stepCounter;
  while (CurrentSession && CurrentRace == race && race->stepCounter - first < steps && !AllFinished()) {
    GameClockMs += static_cast<uint32_t>(frameMs);
    FrameGameMs = FrameRealMs = frameMs;
    GameSession::Frame(CurrentSession);
  }
  return race->stepCounter - first;
}

bool HeadlessRace::AllFinished() const {
  const Race* race = CurrentRace;
  if (!race || race->playerCount == 0) return false;
  for (int i = 0; i < race->playerCount; i++) {
    const Car* car = race->players[i].car.get();
    if (car && !car->finished) return false;
  }
  return true;
}

uint32_t HeadlessRace::StateHash() const {
  const Race* race = CurrentRace;
  uint32_t crc = 0;
  if (!race) return crc;
  crc = Crc32AddDword(crc, race->stepCounter);
  for (int i = 0; i < race->playerCount; i++) {
    const Car* car = race->players[i].car.get();
    if (!car) continue;
    crc = Crc32AddBytes(crc, &car->position, sizeof car->position);
    crc = Crc32AddBytes(crc, &car->orientation, sizeof car->orientation);
    crc = Crc32AddBytes(crc, &car->velocity, sizeof car->velocity);
    crc = Crc32AddBytes(crc, &car->angularMomentum, sizeof car->angularMomentum);
    crc = Crc32AddDword(crc, static_cast<uint32_t>(car->lapsDone));
    crc = Crc32AddDword(crc, static_cast<uint32_t>(car->totalTime));
  }
  for (int r = 0; r < race->resultsCount; r++) {
    uint8_t row[RaceResult::SIZE];
    race->results[r].Pack(row);
    crc = Crc32AddBytes(crc, row, sizeof row);
  }
  return crc;
}

}  // namespace qov::testing
