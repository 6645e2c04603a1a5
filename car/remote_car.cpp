// Cars driven on other computers: their position packets applied, their
// motion between packets, and the distance report every car sends for the
// statistics.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "car/car_race_links.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/safe_round.h"
#include "core/start_options.h"
#include "net/net_services.h"
#include "session/race.h"
#include "world/path_follower.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int32_t STALE_PACKET_STEPS = 100;       // an older packet freezes the car
constexpr int32_t LOST_PACKET_STEPS = 150;        // steps without news before a car freezes
constexpr int32_t MOVED_DISTANCE = 0x1000;        // 16.16: 1/16 m
constexpr float MOVING_SPEED = 0.1f;              // m/s
constexpr float NEAR_GAP = 4.0f;                  // m
constexpr float CLOSING_GAP = 60.0f;              // m
constexpr float HEARD_DISTANCE_SQ = 120.0f * 120.0f;  // m^2
// rad/s: sixteen turns a second, far beyond what a crash gives a car body.
// A packet's spin is held to it, as its speed is held to a car's top speed,
// so that a peer's values cannot carry the car's motion past what the
// physics can step.
constexpr float MAX_TURN_RATE = 100.0f;
// Full steps of catching up that all remote cars together may run in one
// frame; packets beyond it are moved by dead reckoning. A sender chooses
// the age of its packets: without a bound one late packet per car would
// make every receiver run 100 full steps for each car in a single frame.
constexpr int32_t CATCH_UP_STEPS_PER_FRAME = 300;

uint32_t catchUpFrame = 0;
int32_t catchUpLeft = CATCH_UP_STEPS_PER_FRAME;

// Full steps this packet may run now, taken from the frame's budget.
int32_t TakeCatchUpSteps(int32_t wanted) {
  if (catchUpFrame != FrameNumber) {
    catchUpFrame = FrameNumber;
    catchUpLeft = CATCH_UP_STEPS_PER_FRAME;
  }
  int32_t n = std::min(wanted, catchUpLeft);
  catchUpLeft -= n;
  return n;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
float F32(const uint8_t* p) {
  int32_t bits = I32(p);
  float v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

// Three signed 10-bit fields (bits 22-31, 12-21, 2-11), each / 511.
FloatVector UnpackDirection(const uint8_t* p) {
  const auto w = static_cast<uint32_t>(I32(p));
  auto field = [w](int shift) {
    auto top = static_cast<int32_t>(w << (22 - shift));
    return static_cast<float>(top >> 22) / 511.0f;
  };
  return {field(22), field(12), field(2)};
}

// Drives the car to the packet's controls.
void ApplyPacketControls(Car& car, const uint8_t* packet) {
  const uint8_t b8 = packet[8], b10 = packet[10];
  // The gear field holds 0..15; the car has at most 8 gear positions.
  const int gear = std::min<int>(b8 & 15, std::min(car.gearCount, CAR_GEAR_POSITIONS) - 1);
  if (gear != car.gear) {
    const bool down = gear < car.gear;
    car.gear = car.targetGear = gear;
    if (car.autoClutch) {
      if (down && gear > 1) car.downShiftBlipTimer = car.downShiftBlipTime;
      if (!down) car.upShiftCutTimer = car.upShiftCutTime;
      car.shiftTimer = car.shiftTime;
    }
  }
  const int indicators = (b8 >> 4) & 3;
  if (indicators == 0 && car.indicatorBits != 0) {
    car.SetLight(LIGHT_LEFT, 0);
    car.SetLight(LIGHT_RIGHT, 0);
  }
  car.indicatorBits = indicators;
  if ((b8 & 0x40) && car.timingDisplayState == 0) car.timingDisplayState = 1;
  car.remotePitHold = static_cast<uint8_t>(b8 >> 7);
  CarControls& c = car.controls;
  c[CTL_LOOK] = packet[9] & 7;
  car.outOfPlay = b10 & 1;
  c[CTL_CLUTCH] = static_cast<uint16_t>(((b10 >> 4) & 3) * 65535 / 3);
  c[CTL_HANDBRAKE] = static_cast<uint16_t>(((b10 >> 6) & 3) * 65535 / 3);
  const int lights = (b10 >> 1) & 1;
  if (lights != car.lightsOn) {
    car.lightsOn = lights;
    car.SetLight(LIGHT_HEAD, lights);
    car.SetLight(LIGHT_TAIL, lights);
  }
  const int running = (b10 >> 2) & 1;
  if (running && !car.engine.running) car.engine.Start();
  if (!running && car.engine.running) car.engine.Stop();
  c[CTL_STEER] = U16(packet + 4);
  c[CTL_THROTTLE] = static_cast<uint16_t>(packet[6] * 256);
  c[CTL_BRAKE] = static_cast<uint16_t>(packet[7] * 256);
}

// The steering of the game follows the packet; a host needs none.
void ApplyPacketSteering(Car& car) {
  if (RunMode != RUN_GAME) {
    car.steerAngle = car.inputAngle = car.steerRate = 0;
    car.oldInputAngle = car.newInputAngle = car.steerTarget = 0;
    return;
  }
  const float angle = car.SteeringAngleFromControl(car.controls[CTL_STEER]);
  if (angle == car.inputAngle) return;
  car.steerAngle = car.inputAngle = car.oldInputAngle = car.newInputAngle = car.steerTarget = angle;
  car.steerRate = 0;
}

// The packet's place and motion; false when it holds values no car can
// have (the car then keeps its own). Its speed and spin are lengths a car
// keeps within range: they are held there.
bool ApplyPacketMotion(Car& car, const uint8_t* packet) {
  FloatVector x{I16(packet + 24) / 32767.0f, I16(packet + 26) / 32767.0f, I16(packet + 28) / 32767.0f};
  FloatVector y{I16(packet + 30) / 32767.0f, I16(packet + 32) / 32767.0f, I16(packet + 34) / 32767.0f};
  float speed = F32(packet + 36), spin = F32(packet + 44);
  const float lengthY = Length(y);
  FloatVector up = Cross(x, y);
  const float lengthUp = Length(up);
  if (!std::isfinite(speed) || !std::isfinite(spin) || !(lengthY > 0.01f) || !(lengthUp > 0.01f)) return false;
  const FloatVector forward = y * (1.0f / lengthY);
  up = up * (1.0f / lengthUp);
  const FloatVector side = Cross(forward, up);
  Matrix3& r = car.orientation;
  const FloatVector* axes[3] = {&side, &forward, &up};
  for (int column = 0; column < 3; ++column) {
    r.m[0][column] = axes[column]->x;
    r.m[1][column] = axes[column]->y;
    r.m[2][column] = axes[column]->z;
  }
  car.predictedOrientation = r;
  car.position = car.predictedPosition = {I32(packet + 12), I32(packet + 16), I32(packet + 20)};
  speed = std::clamp(speed, 0.0f, CAR_TOP_SPEED);
  car.speed = speed;
  car.velocity = UnpackDirection(packet + 40) * speed;
  const FloatVector spinAxis = UnpackDirection(packet + 48);
  const float turnPerSpin = Length(Rotate(r, Rotate(car.inverseInertia, RotateBack(r, spinAxis))));
  spin = std::max(spin, 0.0f);
  if (spin * turnPerSpin > MAX_TURN_RATE) spin = MAX_TURN_RATE / turnPerSpin;
  car.angularMomentum = spinAxis * spin;
  car.angularVelocity = Rotate(r, Rotate(car.inverseInertia, RotateBack(r, car.angularMomentum)));
  car.engine.speed = U16(packet + 52) * ENGINE_WORD_SPEED / 65535.0f;
  car.engine.turboSpeed = U16(packet + 54) * TURBO_FULL_SPEED / 65535.0f;
  const size_t n = std::min(car.wheels.size(), size_t{CAR_MAX_WHEELS});
  for (size_t i = 0; i < n; ++i) {
    Wheel& w = car.wheels[i];
    w.spinSpeed = I16(packet + 56 + 2 * i) * WHEEL_WORD_SPEED / 32767.0f;
    w.travel = packet[64 + i] * w.maxTravel / 255.0f;
    w.UpdateGeometry(car.SpecOf(w));
    w.force = w.treadDeflection = {};
    w.load = w.slipUsed = w.combinedSlip = 0;
    w.longitudinalDeflection = w.lateralDeflection = 0;
    w.hadContact = w.groundContact = w.hubContact = w.hubContactActive = 0;
  }
  return true;
}

// A remote car runs the full physics near a car driven here (closer than
// 4 m, or closer than 60 m and less than a second away at their speeds);
// elsewhere it is only moved.
bool NearLocalCar(const Car& car) {
  const Race* race = CurrentRace;
  for (int i = 0; race && i < race->playerCount; ++i) {
    const Car* other = race->players[i].car.get();
    if (!other || other == &car || other->drivenElsewhere) continue;
    const float gap = Length(MetresBetween(car.position, other->position)) - car.radius - other->radius;
    if (gap < NEAR_GAP || (gap < CLOSING_GAP && gap < car.speed + other->speed)) return true;
  }
  return false;
}

// Full physics or dead reckoning, full or reduced.
void ChooseRemotePhysics(Car& car, int force) {
  car.remoteState = 0;
  if (RunMode == RUN_GAME && MpSpeedupOpt) {
    const bool asked = car.activationRequest != 0;
    car.enabled = 0;
    car.activationRequest = 0;
    car.enabled = asked || force || CarExternalView() || NearLocalCar(car) ? 1 : 0;
  } else {
    car.enabled = 1;
  }
  const Car* viewed = CarViewedCar();
  if (RunMode == RUN_GAME && !CarUserView() && viewed && viewed != &car) {
    const FloatVector d = MetresBetween(car.position, viewed->position);
    const bool heard = d.x * d.x + d.y * d.y < HEARD_DISTANCE_SQ && CarHeard(car);
    car.reducedPhysics = heard ? 0 : 1;
  } else {
    car.reducedPhysics = 0;
  }
}

// A packet made `age` steps ago brings the car to the present.
void CatchUp(Car& car, int32_t age) {
  if (RunMode != RUN_GAME) {
    if (car.enabled) {
      for (int32_t i = 0; i < age; ++i) car.ExtrapolateRemote();
    }
    return;
  }
  int32_t full = car.enabled ? TakeCatchUpSteps(age) : 0;
  if (full > 0) {
    const float gravity = CurrentWorld ? CurrentWorld->gravity : -9.81f;
    SetExtrapolatingRemoteCar(true);
    car.DropImpulses();
    for (int32_t i = 0; i < full; ++i) {
      car.CollideFixed(0.01f);
      car.Collide(0.01f, 0);
      car.Integrate(0.01f, gravity);
    }
    SetExtrapolatingRemoteCar(false);
  }
  // The rest of the way (all of it for a car only followed) by dead
  // reckoning.
  const float rest = static_cast<float>(age - full) * 0.01f;
  if (rest > 0.0f && car.remoteState == 0) {
    car.position = car.position + FixedOf(car.velocity * rest);
    car.predictedPosition = car.position;
  }
}

}  // namespace

void Car::ReadPositionPacket(const uint8_t packet[POSITION_PACKET_SIZE], int32_t packetStep, int force) {
  // A packet too old to follow freezes the car.
  const int64_t age64 = int64_t{stepCounter} - packetStep;
  if (age64 > STALE_PACKET_STEPS) {
    remoteState = 1;
    secondsSinceNews = static_cast<float>(age64) * 0.01f;
    enabled = 0;
    activationRequest = 0;
  } else {
    ChooseRemotePhysics(*this, force);
  }
  const auto age = static_cast<int32_t>(std::clamp<int64_t>(age64, -1, STALE_PACKET_STEPS));
  ApplyPacketControls(*this, packet);
  ApplyPacketSteering(*this);
  // A car at rest within 1/16 m of where the packet has it keeps its own
  // place and motion.
  const FixedVector at{I32(packet + 12), I32(packet + 16), I32(packet + 20)};
  auto far = [](int32_t a, int32_t b) { return std::llabs(int64_t{a} - b) > MOVED_DISTANCE; };
  bool moved = far(at.x, position.x) || far(at.y, position.y) || far(at.z, position.z) ||
               F32(packet + 36) > MOVING_SPEED || speed > MOVING_SPEED;
  if (moved) moved = ApplyPacketMotion(*this, packet);
  // The last packet stays: the activity budget measures how far the car's
  // own controls drift from it.
  lastPacketStep = stepCounter;
  memcpy(lastPacket, packet, POSITION_PACKET_SIZE);
  secondsSinceNews = age64 < 1 ? 0.0f : static_cast<float>(age64) * 0.01f;
  if (moved && age >= 1 && remoteState == 0) CatchUp(*this, age);
  // The first packet starts the car's path and camera filters from where it
  // really is.
  if (!firstPacketSeen) {
    pathFollower->Reset();
    firstPacketSeen = 1;
    StartCameraFilters();
  }
}

void Car::FreezeWithoutNews() {
  if (stepCounter - lastPacketStep <= LOST_PACKET_STEPS) return;
  remoteState = 1;
  enabled = 0;
  secondsSinceNews = static_cast<float>(stepCounter - lastPacketStep) * 0.01f;
}

void Car::DeadReckon() {
  position.x = WrapAdd(position.x, SafeRound(velocity.x * 655.36f));
  position.y = WrapAdd(position.y, SafeRound(velocity.y * 655.36f));
  position.z = WrapAdd(position.z, SafeRound(velocity.z * 655.36f));
  predictedPosition = position;
  UpdateStoppedState();
}

void Car::ExtrapolateRemote() {
  FreezeWithoutNews();
  if (enabled) DeadReckon();
}

void Car::StepActivityBudget() {
  const int steer = std::abs(U16(lastPacket + 4) - controls[CTL_STEER]) >> 3;
  const int throttle = std::abs(lastPacket[6] - (controls[CTL_THROTTLE] >> 8));
  const int brakeChange = std::abs(lastPacket[7] - (controls[CTL_BRAKE] >> 8));
  activityRate += steer + 2 * throttle + 2 * brakeChange;
  activityCountdown -= activityRate;
  if (activityCountdown <= 0) activityCountdown = activityRate = 0;
}

void WriteDistanceReport(uint8_t packet[DISTANCE_REPORT_SIZE], int metres, int fuel) {
  const int m = std::clamp(metres, 0, MAX_REPORT_METRES);
  packet[0] = MPT_STATS_REQUEST;
  packet[1] = static_cast<uint8_t>(std::clamp(fuel, 0, MAX_REPORT_FUEL));
  packet[2] = static_cast<uint8_t>(m);
  packet[3] = static_cast<uint8_t>(m >> 8);
}

bool ReadDistanceReport(const uint8_t* packet, size_t length, int& metres, int& fuel) {
  if (!packet || length != DISTANCE_REPORT_SIZE || packet[0] != MPT_STATS_REQUEST) return false;
  const int m = packet[2] | packet[3] << 8;
  if (m > MAX_REPORT_METRES || packet[1] > MAX_REPORT_FUEL) return false;
  metres = m;
  fuel = packet[1];
  return true;
}

void Car::SendDistanceReport(const RacePlayer* player) {
  if (!StatisticsReporting || !MultiplayerGameOn || MultiplayerReplayPlaying || !player ||
      player->info.kind != PLAYER_LOCAL) {
    return;
  }
  const int metres = distanceToReport >> 16;
  const int fuelUsed = fuelToReport >> 16;
  distanceToReport = fuelToReport = 0;
  if (metres <= 3 && fuelUsed == 0) return;
  uint8_t packet[DISTANCE_REPORT_SIZE];
  WriteDistanceReport(packet, metres, fuelUsed);
  SendToHost(packet, sizeof packet);
}

}  // namespace qov
