// The car step's handling of the driver's controls: network duties of a
// local car, gears from the shift inputs or the lever, the clutch, the
// start hold, the commands, the pedals with the helps and limiters, and
// the steering column.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "core/sample_numbers.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "session/race.h"
#include "sound/effects.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/figure_area.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr float KMH = 0.2777778f;  // m/s per km/h
// Classes with a pit lane speed limiter.
bool HasPitLimiter(int carClass) { return carClass == CLASS_FORMULA_1 || carClass == CLASS_GT; }

void PutInt32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
void PutFloat(uint8_t* p, float f) {
  uint32_t u;
  static_assert(sizeof u == sizeof f);
  memcpy(&u, &f, 4);
  PutInt32(p, static_cast<int32_t>(u));
}

// Clamped to 0..1 of a 16-bit pedal.
float Pedal(uint16_t value) { return static_cast<float>(value) / 65535.0f; }

}  // namespace

void Car::NetworkDuties(int changed, RacePlayer* player) {
  // A car that was to be taken over has moved off.
  if (changed && !stopped && (takeOver[0] != 255 || takeOver[1] != 255)) {
    const uint8_t packet[4] = {71, 0, 0, 0};
    QueueGamePacket(packet, 4);
  }
  if (!player || GuestJoining) return;
  // The cockpit adjustments and the player's options, when asked for.
  const uint8_t id = player->info.playerId;
  if (cockpitCountdown != 0 && --cockpitCountdown == 0) {
    uint8_t packet[16] = {69, id, 0, 0};
    PutInt32(packet + 4, cockpitBalance);
    PutFloat(packet + 8, cockpitAntiRoll[0]);
    PutFloat(packet + 12, cockpitAntiRoll[1]);
    QueueGamePacket(packet, 16);
  }
  if (optionCountdown != 0 && --optionCountdown == 0) {
    uint8_t packet[8] = {56, id, 0, 0};
    // The player's four pit strategy bytes.
    const PlayerInfo& info = player->info;
    PutInt32(packet + 4, static_cast<int32_t>(uint32_t{info.fuelStart} | uint32_t{info.fuelPit} << 8 |
                                              uint32_t{info.tyreLimit} << 16 | uint32_t{info.strategy} << 24));
    QueueGamePacket(packet, 8);
  }
}

void Car::GearsFromControls(const CarClass& row) {
  // 9a-b. Sequential shifting, or the lever's gear.
  if (controls[CTL_GEAR] == NO_GEAR_LEVER) {
    SequentialShift(row);
  } else {
    targetGear = controls[CTL_GEAR];
  }
  // The automatic gearbox decides while no shift is under way.
  if (autoGears && gear == targetGear) ChooseGear();
  if (targetGear != gear) EngageTargetGear();
}

void Car::SequentialShift(const CarClass& row) {
  const int top = gearCount - 1;
  const bool up = controls[CTL_SHIFT_UP] != 0, down = controls[CTL_SHIFT_DOWN] != 0;
  if (!down) shiftDownLatch = 0;
  if (down) {
    // Both inputs at once cancel a shift under way.
    if (up && !shiftUpLatch && !shiftDownLatch) {
      targetGear = gear;
      shiftUpLatch = shiftDownLatch = 1;
    }
    if (!shiftDownLatch) {
      if (row.noReverse) {
        targetGear = gear <= 2 ? (gear == 0 ? 1 : 2) : gear - 1;
      } else {
        targetGear = std::max(0, targetGear - 1);
      }
      shiftDownLatch = 1;
    }
  }
  if (!up) shiftUpLatch = 0;
  if (up && !shiftUpLatch) {
    if (row.noReverse) {
      if (gear <= 1) {
        targetGear = 1;
      } else if (gear == 2) {
        // Not past the top position: a gearbox of first gear alone stays.
        targetGear = speed >= 2.0f ? std::min(3, top) : 1;
      } else {
        targetGear = std::min(gear + 1, top);
      }
    } else {
      targetGear = std::min(targetGear + 1, top);
    }
    shiftUpLatch = 1;
  }
  if (autoClutch && (up || down)) shiftTimer = shiftTime;
}

void Car::EngageTargetGear() {
  if (autoClutch) shiftTimer = shiftTime;
  if (targetGear > gear && upShiftCut) upShiftCutTimer = upShiftCutTime;
  if (targetGear < gear && gear > 1 && downShiftBlip) downShiftBlipTimer = downShiftBlipTime;
  if (gear != 1) {
    // Out of gear first, once the clutch carries little torque.
    if (std::fabs(engine.clutchTorque) < 0.1f * engine.clutchCapacity) gear = 1;
    return;
  }
  // From neutral: at once with the clutch open or the engine still, else
  // when the engine turns within 2% of what the wheels give in that gear.
  if (engine.clutchEngagement < 0.25f || engine.speed < 1.0f) {
    gear = targetGear;
    return;
  }
  if (std::fabs((engine.speed - WheelDrivenEngineSpeed(targetGear)) / engine.speed) < 0.02f) gear = targetGear;
}

float Car::ClutchTarget(float dt) {
  // The clutch opens at the start of a shift and closes as the shift timer
  // runs out; the pedal opens it further.
  float c = 1.0f;
  if (shiftTimer > 0.0f) {
    c = shiftTime > 0.0f ? (shiftTime - shiftTimer) / shiftTime : 1.0f;
    shiftTimer = std::max(0.0f, shiftTimer - dt);
  }
  c = std::min(c, 1.0f - Pedal(controls[CTL_CLUTCH]));
  shiftLockout = std::max(0.0f, shiftLockout - dt);
  return c;
}

bool Car::StartHeld() const {
  // Until the green light, or until the layout's own start delay ends.
  if (CurrentWorld && CurrentWorld->startLightState != START_LIGHTS_GREEN) return true;
  return LayoutStartSet && stepCounter < raceStartStep;
}

void Car::RunCommands() {
  // Each command acts once and is cleared (the lights and indicators with
  // the other lights).
  if (controls[CTL_IGNITION]) {
    if (engine.running) {
      engine.Stop();
    } else {
      engine.Start();
    }
    controls[CTL_IGNITION] = 0;
  }
  if (controls[CTL_PIT_LIMITER]) {
    controls[CTL_PIT_LIMITER] = 0;
    if (pitLimiterKmh != 0) {
      pitLimiterKmh = 0;
    } else if (!HasPitLimiter(carClass)) {
      ShowMessage(TX_3g_notequip, &NamedColours[COLOUR_PASTEL_YELLOW], -1);
      PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
    } else if (!CurrentWorld || CurrentWorld->areaCount == 0) {
      ShowMessage(TX_3g_nospdlim, &NamedColours[COLOUR_PASTEL_YELLOW], -1);
      PlaySound(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
    } else {
      pitLimiterKmh = static_cast<uint8_t>(std::clamp(CurrentWorld->GetLowestAreaLimit(), 0, 255));
    }
  }
  if (controls[CTL_AUTO_GEARS]) {
    autoGears = !autoGears;
    controls[CTL_AUTO_GEARS] = 0;
  }
}

void Car::Pedals(float dt, float& clutch, bool held) {
  // Throttle t and brake b from the pedals; the helps may lift t.
  float t = Pedal(controls[CTL_THROTTLE]), b = Pedal(controls[CTL_BRAKE]);
  if (!drivenElsewhere && (tractionHelp || brakeHelp)) ApplyDrivingHelp(2.0f, &b, &t, brakeHelp, tractionHelp);
  const float idle = engine.idleSpeed;
  // The automatic clutch slips the engine up to a speed that grows with
  // the throttle. Classes without an idle speed get it too (they lack only
  // the idle governor and the anti-stall): a race engine launches from
  // revs, not from a standstill. With no idle and no throttle the slip
  // band is empty, and the clutch is closed as soon as the engine turns.
  if (autoClutch) {
    const float a = std::max(t * engine.maxNetTorqueSpeed * 0.666f, 1.5f * idle);
    const float above = engine.speed - 1.25f * idle, band = a - 1.25f * idle;
    float ca = 0.0f;
    if (engine.speed - idle >= 0.25f * idle) {
      ca = band > 0.0f ? std::clamp(above / band, 0.0f, 1.0f) : (above > 0.0f ? 1.0f : 0.0f);
    }
    clutch = std::min(clutch, ca);
  }
  // The throttle, with the idle governor and the pit limiter's taper.
  if (!engine.autoThrottle) {
    float u = std::clamp(t, 0.0f, 1.0f);
    if (engine.speed < idle) u = std::min(1.0f, std::max(1.0f - engine.speed / idle, t));
    if (pitLimiterKmh) {
      float limit = pitLimiterKmh * KMH, band = limit * 0.125f;
      if (speed > limit - band) u *= std::max(0.0f, 1.0f - (speed - limit + band) / band);
    }
    engine.throttle += std::clamp(u - engine.throttle, -dt * 10.0f, dt * 10.0f);
  }
  // Anti-stall, and first gear held until the start.
  if (gear != 1 && engine.speed < 0.75f * idle) shiftTimer = shiftTime;
  if (held) {
    gear = targetGear = 2;
    shiftTimer = shiftTime;
  }
  // Up-shift cut and down-shift blip.
  if (upShiftCutTimer > 0.0f) {
    engine.throttle = std::min(engine.throttle, 1.0f - upShiftCutTimer / upShiftCutTime);
    upShiftCutTimer = std::max(0.0f, upShiftCutTimer - dt);
  }
  if (downShiftBlipTimer > 0.0f) {
    engine.throttle = std::max(engine.throttle, 0.5f * downShiftBlipTimer / downShiftBlipTime);
    downShiftBlipTimer = std::max(0.0f, downShiftBlipTimer - dt);
  }
  // Brake help eases the brake off; the brake follows.
  if (brakeHelpTimer > 0.0f) {
    b = std::min(b, brakeHelpTimer * 0.666f / 0.2f + 0.333f);
    brakeHelpTimer = std::max(0.0f, brakeHelpTimer - dt);
  }
  brake += std::clamp(b - brake, -dt * 10.0f, dt * 10.0f);
  // Pit work holds the car.
  if ((!drivenElsewhere && pitWorkItem != 0) || (drivenElsewhere && remotePitHold)) {
    brake = std::max(brake, 0.125f);
    if (drivenElsewhere || pitLaneState != 4) shiftTimer = shiftTime;
  }
  // The traction limiter: driven wheels far faster than the others.
  if (tractionLimiter && speed > 1.0f) {
    float rear = 0, front = 0;
    for (const Wheel& w : wheels) (w.axle ? front : rear) += w.spinSpeed;
    float driven = rear, reference = front;
    if (driveLayout & 2) std::swap(driven, reference);
    const float k1 = tractionConstants[0], k2 = tractionConstants[1];
    if (reference > 0.001f && driven / reference > (k2 / speed + 1.0f) * k1 + 1.0f) engine.throttle = 0.0f;
  }
}

float Car::SteeringAngleFromControl(int value) const {
  const float lock = setup ? static_cast<float>(setup->steerLock) : 0.0f;
  return -static_cast<float>(value - 32768) / 32768.0f * lock * PI / 180.0f;
}

void Car::StepSteering(float h) {
  const float lock = (setup ? static_cast<float>(setup->steerLock) : 0.0f) * PI / 180.0f;
  if (carClass != CLASS_BIKE || speed <= 2.0f) {
    // The column: a spring to the driver's angle, a damper on the rate
    // against the driver's, and the tyres' aligning torque.
    if (columnInertia > 0.0f) {
      steerRate += ((steerTarget - steerAngle) * columnStiffness - (steerRate - inputRate) * columnDamping +
                    aligningTorque) /
                   columnInertia * h;
      steerAngle += steerRate * h;
    } else {
      steerAngle = steerTarget;
      steerRate = 0;
    }
    if (steerAngle > lock || steerAngle < -lock) {
      steerAngle = std::clamp(steerAngle, -lock, lock);
      steerRate = 0;
    }
  } else {
    // A bike balances: it steers into its lean and against its roll.
    FloatVector ahead{orientation.m[0][1], orientation.m[1][1], orientation.m[2][1]};
    const float q = Dot(ahead, angularVelocity);
    const float p = previousRollRate;
    previousRollRate = q;
    const float k = 2.5f / std::sqrt(speed);
    const float lean = orientation.m[2][0];
    const float hold = lock > 0.0f ? 2.0f * inputAngle / lock : 0.0f;
    steerAngle += ((lean - k * q - (q - p) / h * k * k * 0.5f - hold) * k * 0.01f) / speed;
    steerAngle = std::clamp(steerAngle, -lock, lock);
  }
  SetTurning();
}

void Car::SetSteeringDirect() {
  steerAngle = steerTarget;
  steerRate = 0;
  SetTurning();
}

void Car::SetTurning() {
  // The turn follows the steering alone: worked again when it moved.
  if (turnValid && SameBits(turnAngle, steerAngle) && SameBits(turnWheelbase, wheelbase)) return;
  turnValid = true;
  turnAngle = steerAngle;
  turnWheelbase = wheelbase;
  if (steerAngle > 1e-5f) {
    turnDirection = 1;
    turnRadius = wheelbase / std::tan(steerAngle);
  } else if (steerAngle < -1e-5f) {
    turnDirection = 2;
    turnRadius = wheelbase / std::tan(-steerAngle);
  } else {
    turnDirection = 0;
  }
}

}  // namespace qov
