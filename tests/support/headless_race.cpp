#include "tests/support/headless_race.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/tyre_slip_curve.h"
#include "core/car_tables.h"
#include "car/tyre_slip_curve.h"
#include "core/crc_tea.h"
#include "core/main_loop.h"
#include "core/rounding.h"
#include "core/screen.h"
#include "core/start_options.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tools/content/sample_cars.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {

namespace {

constexpr float PI = 3.14159265f;
// The driver's limits: lateral grip it trusts (m/s^2), braking it plans
// with (m/s^2), and the speed it never passes (m/s).
constexpr float TRUSTED_GRIP = 8.0f;
constexpr float PLANNED_BRAKING = 6.0f;
constexpr float TOP_SPEED = 60.0f;
// Steps a car may stand before its driver asks for a reset.
constexpr int STUCK_STEPS = 300;

HeadlessRace* running = nullptr;

float Wrap(float a) {
  while (a > PI) a -= 2 * PI;
  while (a < -PI) a += 2 * PI;
  return a;
}

float NodeGap(const TrackPath& path, int i) {
  int j = (i + 1) % path.nodeCount;
  return FixedDistance(path.nodes[static_cast<size_t>(i)].position, path.nodes[static_cast<size_t>(j)].position);
}

uint16_t Word(float share) { return static_cast<uint16_t>(Rounded(std::clamp(share, 0.0f, 1.0f) * 65535.0)); }

}  // namespace

PathDriver::PathDriver(const TrackPath& path, float offset, float pace) : path_(path), offset_(offset), pace_(pace) {
  int n = path.nodeCount;
  allowedSpeed_.assign(static_cast<size_t>(n), TOP_SPEED);
  // The bend at each node: the heading change over three nodes either
  // side, per metre.
  for (int i = 0; i < n; i++) {
    const PathNode& a = path.nodes[static_cast<size_t>((i + n - 3) % n)];
    const PathNode& b = path.nodes[static_cast<size_t>((i + 3) % n)];
    float turn = std::fabs(Wrap(std::atan2(b.direction.y, b.direction.x) - std::atan2(a.direction.y, a.direction.x)));
    float length = 0;
    for (int k = -3; k < 3; k++) length += NodeGap(path, (i + k + n) % n);
    float bend = length > 0 ? turn / length : 0;
    if (bend > 1e-4f) allowedSpeed_[static_cast<size_t>(i)] = std::min(TOP_SPEED, pace * std::sqrt(TRUSTED_GRIP / bend));
  }
  // Braking in time for the bends ahead, round the loop twice.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = n - 1; i >= 0; i--) {
      int next = (i + 1) % n;
      float ahead = allowedSpeed_[static_cast<size_t>(next)];
      float reach = std::sqrt(ahead * ahead + 2 * PLANNED_BRAKING * NodeGap(path, i));
      allowedSpeed_[static_cast<size_t>(i)] = std::min(allowedSpeed_[static_cast<size_t>(i)], reach);
    }
  }
}

int PathDriver::NearestNode(const Car& car) {
  int n = path_.nodeCount;
  auto distance = [&](int i) { return FixedDistance(path_.nodes[static_cast<size_t>(i)].position, car.position); };
  if (node_ < 0) {
    node_ = 0;
    for (int i = 1; i < n; i++) {
      if (distance(i) < distance(node_)) node_ = i;
    }
    return node_;
  }
  int best = node_;
  for (int k = -5; k <= 20; k++) {
    int i = (node_ + k + n) % n;
    if (distance(i) < distance(best)) best = i;
  }
  node_ = best;
  return node_;
}

CarControls PathDriver::Drive(const Car& car) {
  CarControls c;
  c.Clear();
  int n = path_.nodeCount;
  if (n < 2) return c;
  int at = NearestNode(car);
  // The point to steer for, further ahead the faster the car goes.
  float lookahead = 6.0f + 0.5f * car.speed;
  int target = at;
  for (float run = 0; run < lookahead;) {
    run += NodeGap(path_, target);
    target = (target + 1) % n;
  }
  const PathNode& node = path_.nodes[static_cast<size_t>(target)];
  float offset = std::clamp(offset_, node.leftLimit + 1.5f, node.rightLimit - 1.5f);
  FloatVector d = MetresBetween(node.LateralPoint(offset), car.position);
  FloatVector forward = Rotate(car.orientation, FloatVector{0, 1, 0});
  FloatVector right = Rotate(car.orientation, FloatVector{1, 0, 0});
  float x = Dot(d, right), y = Dot(d, forward);
  float reach = std::max(x * x + y * y, 1.0f);
  // Pure pursuit: the wheel angle of the arc through the point (left positive).
  float angle = std::atan(car.wheelbase * 2.0f * -x / reach);
  float lock = car.setup ? car.setup->steerLock * PI / 180.0f : 0.5f;
  float value = std::clamp(-(angle / lock), -1.0f, 1.0f);
  c[CTL_STEER] = static_cast<uint16_t>(std::clamp(Rounded(value * 32767.0) + 0x8000, 1, 65535));
  float wanted = allowedSpeed_[static_cast<size_t>(at)];
  c[CTL_THROTTLE] = Word((wanted - car.speed) * 0.5f);
  c[CTL_BRAKE] = Word((car.speed - wanted) * 0.3f);
  // A car that stands still for three seconds asks to be put back.
  stuckSteps_ = car.speed < 1.0f ? stuckSteps_ + 1 : 0;
  if (stuckSteps_ > STUCK_STEPS) {
    c[CTL_RESET] = 1;
    stuckSteps_ = 0;
    node_ = -1;
  }
  return c;
}

HeadlessRace::HeadlessRace() = default;
HeadlessRace::~HeadlessRace() { End(); }

bool HeadlessRace::Begin(int config, int laps, const std::vector<const char*>& cars, bool aiDrivers) {
  aiDrivers_ = aiDrivers;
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
  for (size_t i = 0; i < cars.size(); i++) {
    PlayerInfo info;
    snprintf(info.name, sizeof info.name, "Driver %d", static_cast<int>(i + 1));
    memcpy(info.plate, "QOV", 3);
    info.kind = PLAYER_LOCAL_AI;
    info.flags = PF_AI_CONTROLS;
    info.playerId = static_cast<uint8_t>(i + 1);
    info.fuelStart = info.fuelPit = 50;
    info.tyreLimit = 30;
    RacePlayer* p = race.AddPlayer(info, TRUSTED_SENDER);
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
    // Stream-driven cars have no AI driver at the wheel.
    if (!aiDrivers) race.players[i].aiDriver.reset();
    // Two lanes, the cars a little apart in pace so that they spread out.
    drivers_.emplace_back(*world_->drivingPath, i % 2 ? 1.5f : -1.5f, 0.9f - 0.01f * static_cast<float>(i));
  }
  last_.assign(drivers_.size(), CarControls{});
  for (CarControls& c : last_) c.Clear();
  running = this;
  GameSession::SetRaceStepObserverForTesting(OnStep);
  return true;
}

void HeadlessRace::End() {
  GameSession::SetRaceStepObserverForTesting(nullptr);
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
  if (running) running->ApplyControls();
}

void HeadlessRace::ApplyControls() {
  Race* race = CurrentRace;
  if (!race || aiDrivers_) return;
  uint32_t step = race->stepCounter;
  for (size_t i = 0; i < drivers_.size() && i < static_cast<size_t>(race->playerCount); i++) {
    Car* car = race->players[i].car.get();
    if (!car) continue;
    if (recording_) {
      CarControls c = drivers_[i].Drive(*car);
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
