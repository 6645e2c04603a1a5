// The automatic gearbox, the player's brake and traction helps and the
// AI's wheel-slip limiter: small decisions on the gear and pedals that
// compare the engine's power at the speeds the gears would give, and the
// wheels' slip against their peak slip.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"

namespace qov {

namespace {

// The engine's power at speed x, with the turbo's full boost.
float PowerAt(const Engine& e, float x) {
  float b = (e.flags & ENGINE_TURBO) ? e.maxBoost : 0.0f;
  return (e.FrictionAt(x) + (1.0f + b) * e.TorqueAt(x)) * x;
}

// Per axle (0 rear, 1 front): every tyre of it in contact slides, and no
// tyre of it in contact holds the car back (they all drive: wheelspin
// when they slide).
struct AxleMarks {
  int sliding[2] = {1, 1};
  int driving[2] = {1, 1};
  int spinning[2] = {0, 0};
};

AxleMarks MarkAxles(const Car& car, float k) {
  AxleMarks m;
  for (const Wheel& w : car.wheels) {
    if (!w.groundContact) continue;
    const int a = w.axle ? 1 : 0;
    if (w.combinedSlip < k * w.peakSlip) m.sliding[a] = 0;
    if (w.longitudinalDeflection < 0.0f) m.driving[a] = 0;
    if (w.longitudinalDeflection > 0.0f) m.spinning[a] = 1;
  }
  return m;
}

// A driven axle (layout bit 0 rear, bit 1 front) for which `mark` holds.
bool DrivenAxle(const Car& car, const int sliding[2], const int* also = nullptr) {
  for (int a = 0; a < 2; ++a) {
    if (!((car.driveLayout >> a) & 1)) continue;
    if (sliding[a] && (!also || also[a])) return true;
  }
  return false;
}

}  // namespace

float Car::WheelDrivenEngineSpeed(int position) const {
  float w = 0;
  for (const Wheel& wheel : wheels) {
    if (wheel.driven) w += driveShare[wheel.axle ? 1 : 0] * wheel.spinSpeed;
  }
  const float n = static_cast<float>(drivenWheelCount > 0 ? drivenWheelCount : 1);
  return GearRatio(position) * w / n;
}

int Car::DecideGearChange() const {
  // Nothing while a shift is under way.
  if (gear != targetGear) return 0;
  const Engine& e = engine;
  const float w = e.speed;
  if (w < 0.75f * e.idleSpeed && gear > 2 && e.throttle > 0.5f) return 1;
  // Never in neutral, with the clutch open, or while a driven tyre slides
  // or is in the air.
  if (gear == 1 || e.clutchEngagement < 0.25f) return 0;
  for (const Wheel& wheel : wheels) {
    if (wheel.driven && (wheel.combinedSlip > wheel.peakSlip || !wheel.groundContact)) return 0;
  }
  auto ratio = [&](int g) { return gearRatios[std::clamp(g, 0, CAR_GEAR_POSITIONS - 1)]; };
  const float now = PowerAt(e, w);
  // Up past the power peak when the next gear gives more, once the clutch
  // has closed and holds: an engine that still turns faster than the
  // wheels it drives is the flare of the shift just made, and deciding on
  // it would shift again at once, gear after gear.
  if (gear > 1 && gear < gearCount - 1 && w > e.maxPowerSpeed) {
    if (e.clutchEngagement < 0.95f) return 0;
    if (w - WheelDrivenEngineSpeed(gear) > 0.02f * w) return 0;
    return PowerAt(e, w * ratio(gear + 1) / ratio(gear)) > now ? 2 : 0;
  }
  // Down below the power peak when the gear below gives more: 10% more
  // at full throttle, and at part throttle only when two below is better
  // still.
  if (shiftLockout > 0.0f || gear < 3 || w >= e.maxPowerSpeed) return 0;
  const float lower = w * ratio(gear - 1) / ratio(gear);
  const float lowerPower = PowerAt(e, lower);
  if (!(lowerPower > now) || !(lower < 0.9f * e.revLimit)) return 0;
  if (e.throttle > 0.95f) return lowerPower > 1.1f * now ? 1 : 0;
  return gear > 3 && PowerAt(e, w * ratio(gear - 2) / ratio(gear)) > lowerPower ? 1 : 0;
}

void Car::ChooseGear() {
  switch (DecideGearChange()) {
    case 1:
      downShiftBlipTimer = downShiftBlipTime;
      targetGear = gear - 1;
      break;
    case 2:
      upShiftCutTimer = upShiftCutTime;
      targetGear = gear + 1;
      shiftLockout = 1.0f;
      break;
    default:
      break;
  }
}

void Car::ApplyDrivingHelp(float k, float* /*brakeValue*/, float* throttleValue, int brakeHelpOn, int tractionHelpOn) {
  // Which axles slide, spin or drive past the help's limit.
  const AxleMarks m = MarkAxles(*this, k);
  const bool anySliding = m.sliding[0] || m.sliding[1];
  // Brake help eases the brake off for 0.2 s when an axle locks.
  if (brakeHelpOn && anySliding && speed > 5.0f && brakeHelpTimer == 0.0f) brakeHelpTimer = 0.2f;
  // Traction help lifts the throttle when driven tyres spin.
  if (!tractionHelpOn || !(*throttleValue > 0.0f) || gear == 1) return;
  if (gear == 2) {
    if (engine.speed > engine.maxPowerSpeed && DrivenAxle(*this, m.sliding)) *throttleValue = 0.0f;
  } else if (DrivenAxle(*this, m.sliding, m.driving)) {
    *throttleValue = 0.0f;
  }
}

void Car::LimitWheelSlip(float k, float* brakeValue, float* throttleValue, const FloatVector& direction) {
  // A sliding car brakes less the more it travels sideways.
  AxleMarks m = MarkAxles(*this, k);
  const FloatVector ahead{orientation.m[0][1], orientation.m[1][1], orientation.m[2][1]};
  const FloatVector d = speed > 0.01f ? velocity * (1.0f / speed) : ahead;
  if ((m.sliding[0] || m.sliding[1]) && speed > 5.0f) *brakeValue *= std::clamp(1.0f - Dot(ahead, d), 0.5f, 1.0f);
  // Past the power peak the launch is over.
  const float w = engine.speed;
  if (w > engine.maxPowerSpeed) aiLaunchLatch = 0;
  // Heading check: a car not yet heading where the AI wants slides sooner;
  // the mark is made again with a looser limit.
  auto headingCheck = [&](bool needSpin) {
    float e = 1.0f - std::max(0.0f, Dot(d, direction));
    if (e > 0.001f) {
      float spin = LengthSquared(angularVelocity);
      float factor = (0.001f / ((4.0f * spin + 1.0f) * e * e) + 1.0f) * k;
      m.sliding[0] = m.sliding[1] = 1;
      for (const Wheel& wheel : wheels) {
        if (wheel.combinedSlip < factor * wheel.peakSlip) m.sliding[wheel.axle ? 1 : 0] = 0;
      }
    }
    if (DrivenAxle(*this, m.sliding, needSpin ? m.spinning : nullptr)) *throttleValue = 0.0f;
  };
  // Throttle on: out of neutral, then in first gear a launch from low revs
  // or the heading check, in the higher gears the heading check with spin.
  if (*throttleValue > 0.0f && !aiLaunchLatch) {
    const bool wasUp = controls[CTL_SHIFT_UP] != 0;
    controls[CTL_SHIFT_UP] = controls[CTL_SHIFT_DOWN] = 0;
    if (gear == 1 && targetGear == 1) {
      if (!wasUp) controls[CTL_SHIFT_UP] = 1;
    } else if (gear == 2) {
      if (w <= engine.maxPowerSpeed && w >= 0.5f * engine.maxNetTorqueSpeed) {
        headingCheck(false);
      } else if (w < 0.5f * engine.maxNetTorqueSpeed && !GetCarClass(carClass).noReverse) {
        aiLaunchLatch = 1;
      } else if (w > engine.maxPowerSpeed && DrivenAxle(*this, m.sliding)) {
        *throttleValue = 0.0f;
      }
    } else if (gear > 2) {
      headingCheck(true);
    }
  }
  // The launch: both shift inputs held keep an automatic clutch open while
  // the engine revs up.
  if (aiLaunchLatch) controls[CTL_SHIFT_UP] = controls[CTL_SHIFT_DOWN] = 1;
}

}  // namespace qov
