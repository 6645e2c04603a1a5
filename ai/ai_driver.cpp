// The AI driver's life and its simple states: creation and reset, the
// step, waiting at the start, stopping, backing out of a wall, the stuck
// check and the hands on the controls. Driving along the line is in
// ai/ai_drive.cpp.
#include "ai/ai_driver.h"
#include "ai/racing_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "car/tyre_tables.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/rounding.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// Engine speeds the driver holds on the grid, as shares of the engine's
// strongest pull: a lighter rev under the first lights, the launch speed
// under the last one.
constexpr float EARLY_LIGHT_HOLD = 0.5f;
constexpr float FINAL_LIGHT_HOLD = 1.0f;

// The stuck check's table after a reset: four points 0.125 m apart, so no
// three of them count as one place.
constexpr int32_t STUCK_RESET[4][2] = {{0, 0}, {8192, 0}, {16384, 0}, {24576, 0}};
constexpr int64_t STUCK_DISTANCE = 8191;  // 16.16: 0.125 m

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The car's drag and lift factors as its set-up left them, wing angles
// applied: the totals the car's air forces come from (force = factor x
// speed squared), so that the line plans with the downforce the car
// really gets.
void AeroFactors(const Car& car, float& drag, float& lift) {
  drag = car.dragTotal;
  lift = car.liftTotal;
}

}  // namespace

AiDriver::AiDriver(int skillLevel) : skill(static_cast<uint8_t>(ClampAiSkill(skillLevel))) { ResetStuckCheck(); }

void AiDriver::FillCarValues(AiCarValues& values) const {
  values = AiCarValues{};
  if (!car) return;
  const Car& c = *car;
  const float mass = c.mass > 0 ? c.mass : 1.0f;
  values.halfWidth = c.halfWidth > 0 ? c.halfWidth : 1.0f;
  // The rear record is index 0, the front 1.
  for (int k = 0; k < 256; k++) {
    values.surfaceGrip[k] =
        std::min(CompoundGrip(c.tyreSpecs[1].compound, k), CompoundGrip(c.tyreSpecs[0].compound, k));
  }
  float drag, lift;
  AeroFactors(c, drag, lift);
  values.powerPerMass = c.engine.maxPower * c.efficiency / mass;
  values.brakeCapacity = brakeCapacity;
  values.dragPerMass = drag / mass;
  values.downforce = downforce;
}

void AiDriver::ResetStuckCheck() { memcpy(stuckCheck, STUCK_RESET, sizeof stuckCheck); }

void AiDriver::Reset() {
  state = AIS_WAIT;
  stateCounter = 0;
  follower.Reset();
  throttleTarget = steeringTarget = brakeTarget = 0;
  learningNode = -1;
  gripCount = slipCount = 0;
  gripSum = slipSum = 0;
  lookAhead = 0.2f;
  ResetStuckCheck();
  desiredOffset = currentOffset = 0;
  avoid = blocked = pullIn = 0;
  speedCap = AI_FREE_SPEED;
  for (AiOpponent& o : opponents) o = AiOpponent{};
  if (!car) return;
  const Car& c = *car;
  const float mass = c.mass > 0 ? c.mass : 1.0f;
  auto perRadius = [](const TyreSpec& t) { return t.radius > 0 ? t.brakeTorque / t.radius : 0.0f; };
  brakeCapacity = (perRadius(c.tyreSpecs[1]) + perRadius(c.tyreSpecs[0])) * 2.0f / mass;
  float drag, lift;
  AeroFactors(c, drag, lift);
  const float gravity = CurrentWorld ? CurrentWorld->gravity : -9.81f;
  // Lift is negative where the body is pressed down; the factor counts
  // downforce, never lift.
  downforce = gravity != 0 ? std::max(0.0f, lift / (gravity * mass)) : 0.0f;
  steeringRate = std::sqrt(1500.0f / mass) * AI_STEER_FACTOR;
  frontExtent = c.contactBox[0];
  rearExtent = c.contactBox[1];
  FillCarValues(carValues);
}

void AiDriver::Update(float dt) {
  if (!car) return;
  Car& c = *car;
  c.controls[CTL_RESET] = 0;
  if (c.outOfPlay) return;
  // A line marked for improvement is optimised again before it is driven.
  TrackPath* route = CurrentWorld ? CurrentWorld->aiPath : nullptr;
  if (reOptimise && !ReOptimise(route)) {
    ApplyControls(dt);
    return;
  }
  switch (state) {
    case AIS_WAIT: WaitAtStart(); break;
    case AIS_DRIVE: Drive(); break;
    case AIS_REJOIN: Rejoin(); break;
    case AIS_STOP: Stop(); break;
    case AIS_STOP_RESET:
      Stop();
      if (c.IsNearlyStopped()) {
        c.controls[CTL_RESET] = 1;
        state = AIS_DRIVE;
        stateCounter = 0;
      }
      break;
    default: state = AIS_STOP; break;
  }
  ApplyControls(dt);
}

bool AiDriver::UpdatesAlone() const {
  if (!car || car->outOfPlay) return true;
  // Improving the line draws shared random numbers and may report.
  if (reOptimise) return false;
  switch (state) {
    case AIS_STOP:
    case AIS_STOP_RESET: return true;
    case AIS_DRIVE: {
      // Without a place on the route the line is set up (files,
      // messages); the stuck and damage check may report.
      const Race* race = CurrentRace;
      return AiNode() != -1 && !(race && race->stepCounter % 128 == 0);
    }
    // The start draws shared random numbers; a rejoin may start a drive.
    default: return false;
  }
}

bool AiDriver::ReOptimise(TrackPath* route) {
  // A line that was never built (or was given up) has nothing to improve;
  // the next first drive step builds it.
  if (!route || line.NodeCount() == 0 || line.NodeCount() != route->nodeCount) {
    reOptimise = 0;
    return true;
  }
  OptimiseRacingLine(*route, line, carValues, skill);
  line.TakeOffsets(*route);
  if (!line.SetUp(*route, carValues)) {
    ShowErrorMessage("BUG : AI optimise returned an invalid path");
    line.Clear();
    state = AIS_STOP;
    stateCounter = 0;
    reOptimise = 0;
    return false;
  }
  line.BuildLearnedSpeedProfile(*route, carValues, skill);
  reOptimise = 0;
  return true;
}

void AiDriver::WaitAtStart() {
  Car& c = *car;
  c.controls[CTL_HANDBRAKE] = 0xFFFF;
  const int lights = CurrentWorld ? CurrentWorld->startLightState : 0;
  const float pull = c.engine.maxNetTorqueSpeed;
  float hold = 0;
  if (lights == 3) {
    hold = FINAL_LIGHT_HOLD * pull;
  } else if (lights > 0) {
    hold = EARLY_LIGHT_HOLD * pull;
  }
  if (hold > c.engine.speed) {
    if ((NextSharedRandom() & 0xF000) == 0xF000) throttleTarget = 1;
  } else {
    throttleTarget = 0;
  }
  const Race* race = CurrentRace;
  if (!race) return;
  const bool go = race->laps != 0 ? lights == START_LIGHTS_GREEN : race->stepCounter >= 100;
  if (go) {
    state = AIS_DRIVE;
    stateCounter = 0;
  }
}

void AiDriver::Stop() {
  Car& c = *car;
  CarControls& k = c.controls;
  if (GetCarClass(c.carClass).noReverse) {
    if (c.speed < 2.0f) {
      k[CTL_SHIFT_DOWN] = c.gear >= 3 && k[CTL_SHIFT_DOWN] == 0 ? 1 : 0;
      k[CTL_SHIFT_UP] = c.gear == 2 && k[CTL_SHIFT_UP] == 0 ? 1 : 0;
    }
  } else if (c.speed < 5.0f) {
    k[CTL_SHIFT_DOWN] = c.gear >= 2 && k[CTL_SHIFT_DOWN] == 0 ? 1 : 0;
    k[CTL_SHIFT_UP] = c.gear <= 0 && k[CTL_SHIFT_UP] == 0 ? 1 : 0;
  }
  throttleTarget = 0;
  if (c.speed >= 0.05f) {
    brakeTarget = 1;
  } else {
    brakeTarget = 0;
    k[CTL_HANDBRAKE] = 0xFFFF;
  }
}

void AiDriver::BeginRejoin() {
  Car& c = *car;
  state = AIS_REJOIN;
  stateCounter = 0;
  steeringTarget = throttleTarget = 0;
  desiredOffset = 0;
  c.controls[CTL_SHIFT_UP] = 0;
  c.controls[CTL_SHIFT_DOWN] = !c.shiftDownLatch && c.gear > 0 ? 1 : 0;
}

void AiDriver::BeginDrive() {
  Car& c = *car;
  state = AIS_DRIVE;
  stateCounter = 0;
  steeringTarget = throttleTarget = 0;
  desiredOffset = 0;
  c.controls[CTL_SHIFT_UP] = !c.shiftUpLatch && c.gear <= 1 ? 1 : 0;
  c.controls[CTL_SHIFT_DOWN] = 0;
}

void AiDriver::Rejoin() {
  Car& c = *car;
  // A driver without a place on the route starts driving afresh.
  if (AiNode() == -1) {
    BeginDrive();
    return;
  }
  // Down to reverse first.
  c.controls[CTL_SHIFT_DOWN] = 0;
  if (c.gear >= 1) {
    if (!c.shiftDownLatch) c.controls[CTL_SHIFT_DOWN] = 1;
    return;
  }
  // Reversing until the car faces within 60 degrees of the route's way;
  // once in 128 steps a car that has not moved is stuck instead.
  const TrackPath* route = CurrentWorld ? CurrentWorld->aiPath : nullptr;
  const int n = c.pathFollower ? c.pathFollower->currentNode : -1;
  if (!route || n < 0 || n >= route->nodeCount) {
    BeginDrive();
    return;
  }
  const PathDirection& dir = route->nodes[static_cast<size_t>(n)].direction;
  const Race* race = CurrentRace;
  if (race && race->stepCounter % 128 == 0) {
    if (IsStuck(c.position.x, c.position.y)) {
      BeginDrive();
      return;
    }
  } else {
    const float fx = c.orientation.m[0][1], fy = c.orientation.m[1][1];
    const float along = fx * dir.x + fy * dir.y;
    const float lengths = std::sqrt(fx * fx + fy * fy) * std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (along > 0 && lengths > 0 && along / lengths > 0.5f) stateCounter = 1;
  }
  // Half throttle backwards, then the brake once the car faces the route.
  if (stateCounter != 1) {
    brakeTarget = 0;
    throttleTarget = 0.5f;
  } else {
    brakeTarget = 1;
    throttleTarget = 0;
  }
  // The steering turns the nose to the route while the car rolls back; at
  // rest, facing the route, the driver drives on.
  if (c.speed >= 0.5f) {
    const float ux = c.velocity.x / c.speed, uy = c.velocity.y / c.speed;
    const float lock = c.setup ? static_cast<float>(c.setup->steerLock) * 3.14159265f / 180.0f : 0.0f;
    steeringTarget = lock > 0 ? std::clamp((dir.y * ux - dir.x * uy) / -lock, -1.0f, 1.0f) : 0.0f;
  } else {
    steeringTarget = 0;
    if (stateCounter == 1) BeginDrive();
  }
}

bool AiDriver::IsStuck(int32_t x, int32_t y) {
  for (int i = 0; i < 3; i++) {
    stuckCheck[i][0] = stuckCheck[i + 1][0];
    stuckCheck[i][1] = stuckCheck[i + 1][1];
  }
  stuckCheck[3][0] = x;
  stuckCheck[3][1] = y;
  for (int i = 0; i < 3; i++) {
    // The differences are worked in 64 bits: two far points of the world
    // do not fit a 16.16 word.
    const int64_t dx = int64_t{stuckCheck[i][0]} - x, dy = int64_t{stuckCheck[i][1]} - y;
    if (dx > STUCK_DISTANCE || dx < -STUCK_DISTANCE || dy > STUCK_DISTANCE || dy < -STUCK_DISTANCE) return false;
    if (IntLength2D(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) > STUCK_DISTANCE) return false;
  }
  ResetStuckCheck();
  return true;
}

void AiDriver::ApplyControls(float dt) {
  Car& c = *car;
  CarControls& k = c.controls;
  // A target that is not a number (a broken car value upstream) counts as
  // released: it must never reach the pedals or the steering.
  throttleTarget = std::clamp(Finite(throttleTarget), 0.0f, 1.0f);
  brakeTarget = std::clamp(Finite(brakeTarget), 0.0f, 1.0f);
  steeringTarget = std::clamp(Finite(steeringTarget), -1.0f, 1.0f);
  // A two-wheeler is never given more than half throttle, and no engine is
  // driven past its limiter.
  if (c.wheelCount == 2) throttleTarget = std::min(throttleTarget, 0.5f);
  if (c.engine.speed > c.engine.revLimit) throttleTarget = 0;
  const float t = static_cast<float>(k[CTL_THROTTLE]) / 65536.0f;
  const float b = static_cast<float>(k[CTL_BRAKE]) / 65536.0f;
  const float step = 10.0f * dt;
  // A pedal moves only while the other is released. Both pressed at once
  // (controls written by someone else, or a reset) would hold each other
  // forever: the one not wanted is let up first, the throttle when both are
  // wanted.
  float throttleGoal = throttleTarget, brakeGoal = brakeTarget;
  const bool bothPressed = k[CTL_THROTTLE] != 0 && k[CTL_BRAKE] != 0;
  if (bothPressed) {
    if (brakeTarget > 0) {
      throttleGoal = 0;
    } else {
      brakeGoal = 0;
    }
  }
  if (b == 0 || bothPressed) {
    k[CTL_THROTTLE] = static_cast<uint16_t>(Rounded(std::clamp(throttleGoal, t - step, t + step) * 65535.0f));
  }
  if (t == 0 || bothPressed) {
    k[CTL_BRAKE] = static_cast<uint16_t>(Rounded(std::clamp(brakeGoal, b - step, b + step) * 65535.0f));
  }
  // The steering turns at the driver's rate towards its target.
  const float s = static_cast<float>(static_cast<int>(k[CTL_STEER]) - 0x8000) / 32767.0f;
  const float turn = dt * steeringRate;
  const int value = 0x8000 + Rounded(std::clamp(steeringTarget, s - turn, s + turn) * 32767.0f);
  k[CTL_STEER] = static_cast<uint16_t>(value & 0xFFFF);
}

void AiDriver::KnowledgeFileName(char* out, size_t size) const {
  char track[16] = {};
  if (CurrentWorld) FormatTrackShortName(*CurrentWorld, track, sizeof track);
  qov::KnowledgeFileName(track, driverName, carCode, skill, out, size);
}

bool AiDriver::SaveKnowledge() const {
  if (LessonPhase != 0) return true;
  char path[160];
  KnowledgeFileName(path, sizeof path);
  if (line.Save(path)) return true;
  ShowErrorMessage("Could not save KNW");
  return false;
}

// ---- The session's entry points ----

AiDriver* CreateAiDriver(Car& car, int skill, const char* name, const char* carCode) {
  auto* driver = new AiDriver(skill);
  // Both fields are 32 bytes and, like the player's name, need not end in
  // a terminator.
  if (name) memcpy(driver->driverName, name, strnlen(name, sizeof driver->driverName));
  if (carCode) memcpy(driver->carCode, carCode, strnlen(carCode, sizeof driver->carCode - 1));
  char shortName[AI_DRIVER_NAME_SIZE + 1] = {};
  memcpy(shortName, driver->driverName, AI_DRIVER_NAME_SIZE);
  LoadAiDriverFile(shortName);
  driver->car = &car;
  return driver;
}

void UpdateAiDriver(AiDriver& driver, float dt) { driver.Update(dt); }
bool AiDriverUpdatesAlone(const AiDriver& driver) { return driver.UpdatesAlone(); }
void ResetAiDriver(AiDriver& driver, int) { driver.Reset(); }
void RequestNewLine(AiDriver& driver) { driver.RequestNewLine(); }

void EndSessionAiDriver(AiDriver& driver) {
  if (!driver.knowledgeChanged || driver.line.NodeCount() == 0) return;
  char shortName[AI_DRIVER_NAME_SIZE + 1] = {};
  memcpy(shortName, driver.driverName, AI_DRIVER_NAME_SIZE);
  SaveAiDriverFile(shortName);
  driver.SaveKnowledge();
  driver.Reset();
  driver.knowledgeChanged = 0;
}

void AiDriverDeleter::operator()(AiDriver* driver) const { delete driver; }

}  // namespace qov
