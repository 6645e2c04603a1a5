#include "car/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "car/car_class.h"
#include "core/frame_clock.h"

namespace qov {

namespace {
constexpr float PI = 3.14159265f;
// The crank and clutch angles stay within +-32 pi so that a float keeps
// enough precision for the sound's firing phase.
constexpr float CRANK_WRAP = 32.0f * PI;
// Share of the power that drives the turbo, per watt.
constexpr float TURBO_POWER_SHARE = 6.711e-7f;
}  // namespace

void Engine::SetDefaults() {
  flags = 0;
  capacity = 2800.0f;
  cylinders = 4;
  layout = ENGINE_INLINE;
  maxBoost = 1.0f;
  torqueFactor = widthFactor = revLimitFactor = 1.0f;
  for (float& m : soundMix) m = 0.5f;
  optionalSound[0] = 150.0f;
  optionalSound[1] = 0.00005f;
  optionalSound[2] = 0.02f;
  optionalSound[3] = 1.5f;
  gearRatio = 25.0f;
  peakSpeedFactor = 0.67f;
  inertiaFactor = 1.0f;
  soundValue = 0.3f;
  soundValues[0] = 0.5f;
  soundValues[1] = 0.02f;
  soundValues[2] = 0.1f;
  soundValues[3] = 0.1f;
  soundBase = 1.0f;
  soundCounters[0] = soundCounters[1] = 0;
  for (uint16_t& seed : soundSeeds) seed = static_cast<uint16_t>(NextSharedRandom());
  Reset();
  RestoreHealth();
}

void Engine::Reset() {
  throttle = 0.05f;
  speed = filteredSpeed = 0;
  crankAngle = clutchAngle = 0;
  clutchTorque = 0;
  turboSpeed = boostRatio = 0;
  load = filteredLoad = 0;
  running = 0;
  autoThrottle = 0;
  spare = 0;
  soundCounters[1] = 0;
  clutchEngagement = 1.0f;
}

void Engine::Start() {
  running = 1;
  // A starter turns the engine at 1000 rpm at least.
  speed = std::max(speed, 104.7198f);
}

float Engine::TorqueAt(float w) const {
  float x = (w - peakTorqueSpeed) / curveWidth;
  return peakTorque / (1.0f + x * x);
}

float Engine::FrictionAt(float w) const {
  float constant = w > 0.0f ? -0.015f * peakTorque : 0.015f * peakTorque;
  return constant - w * std::fabs(w) * frictionFactor;
}

void Engine::ApplyClassLimits(int carClass) {
  const CarClass& row = GetCarClass(carClass);
  // The class's idle speed and limits; a value that is not a number takes
  // the lower limit.
  idleSpeed = row.idleSpeed;
  maxBoost = std::isfinite(maxBoost) ? std::clamp(maxBoost, 0.0f, 3.0f) : 0.0f;
  capacity = std::isfinite(capacity) ? std::clamp(capacity, row.capacityMin, row.capacityMax) : row.capacityMin;
  cylinders = std::clamp(cylinders, static_cast<int32_t>(row.cylindersMin), static_cast<int32_t>(row.cylindersMax));
  // Cylinder size sets the inertia and friction; capacity the torque.
  float v = capacity / static_cast<float>(cylinders);
  float c = std::pow(v, 0.333333f);
  inertia = c * c * inertiaFactor * row.inertiaValue * capacity;
  frictionFactor = capacity * v * row.frictionValue;
  peakTorque = row.torqueValue * torqueFactor * capacity;
  // Smaller cylinders turn faster.
  float k = 4654.0f / c * row.speedValue;
  curveWidth = row.widthValue * widthFactor * k;
  peakTorqueSpeed = k * peakSpeedFactor;
  revLimit = k * revLimitFactor;
  // The turbo's drive at 40% of the speed scale sets its inertia and drag.
  float q = TorqueAt(0.4f * k) * TURBO_POWER_SHARE * 0.4f * k;
  turboInertia = q * row.turboValue;
  turboDrag = q / TURBO_FULL_SPEED;
  // Scan the net torque curve below the rev limit.
  float boost = (flags & ENGINE_TURBO) ? 1.0f + maxBoost : 1.0f;
  maxNetTorque = maxPower = -std::numeric_limits<float>::max();
  maxNetTorqueSpeed = maxPowerSpeed = 0.0f;
  for (int i = 1; i <= 255; ++i) {
    float w = static_cast<float>(i) * revLimit / 256.0f;
    float net = TorqueAt(w) * boost + FrictionAt(w);
    if (net > maxNetTorque) {
      maxNetTorque = net;
      maxNetTorqueSpeed = w;
    }
    if (net * w > maxPower) {
      maxPower = net * w;
      maxPowerSpeed = w;
    }
  }
  // The clutch carries half as much again as the engine gives.
  clutchCapacity = 1.5f * maxNetTorque;
  clutchStiffness = 4.0f * maxNetTorque;
}

void Engine::Step(float dt, float& power, float& netTorque) {
  float e = (boostRatio + 1.0f) * throttle - 1.0f;
  load = e;
  float h = (health + 1.0f) * 0.5f;
  float f = TorqueAt(speed) * (e + 1.0f) * h;
  float drive = 0.0f;
  if (running && filteredSpeed < revLimit) {
    drive = f * h * health;
    power = f * speed;
  } else {
    // Not running, or the fuel is cut at the rev limit.
    power = f * speed * 0.5f;
  }
  float net = FrictionAt(speed) + drive;
  netTorque = net;
  speed += (net - clutchTorque) / inertia * dt;
  filteredSpeed += dt * (speed - filteredSpeed) * 20.0f;
  if (speed < 0.001f) speed = 0.0f;
  if (speed > revLimit) {
    float over = (speed - revLimit) / revLimit;
    health = std::max(0.0f, health - over * over * dt);
  }
  crankAngle += dt * speed;
  if (crankAngle > CRANK_WRAP) {
    crankAngle -= 2.0f * CRANK_WRAP;
    clutchAngle -= 2.0f * CRANK_WRAP;
  } else if (crankAngle < -CRANK_WRAP) {
    crankAngle += 2.0f * CRANK_WRAP;
    clutchAngle += 2.0f * CRANK_WRAP;
  }
  if (flags & ENGINE_TURBO) {
    boostRatio = maxBoost * turboSpeed / TURBO_FULL_SPEED;
    // The wastegate opens over the last 5% of the boost.
    float gate = 0.0f;
    if (boostRatio > maxBoost) {
      gate = 1.0f;
    } else if (boostRatio > 0.95f * maxBoost) {
      gate = (boostRatio - 0.95f * maxBoost) / (0.05f * maxBoost);
    }
    float drag = turboSpeed * turboDrag;
    turboSpeed += dt * ((power * TURBO_POWER_SHARE - drag) * (1.0f - gate) - drag) * 3000.0f / turboInertia;
  }
}

void Engine::StepLocked(float& power, float& netTorque) {
  if (flags & ENGINE_TURBO) {
    turboSpeed = TURBO_FULL_SPEED * throttle;
    boostRatio = maxBoost * throttle;
  }
  float e = (boostRatio + 1.0f) * throttle - 1.0f;
  load = e;
  float h = (health + 1.0f) * 0.5f;
  float f = TorqueAt(speed) * (e + 1.0f) * h;
  float drive = 0.0f;
  if (running && filteredSpeed < revLimit) {
    drive = f * h * health;
    power = f * speed;
  } else {
    power = f * speed * 0.5f;
  }
  float net = FrictionAt(speed) + drive;
  netTorque = net;
  filteredSpeed = speed;
  if (crankAngle > CRANK_WRAP) {
    crankAngle -= 2.0f * CRANK_WRAP;
  } else if (crankAngle < -CRANK_WRAP) {
    crankAngle += 2.0f * CRANK_WRAP;
  }
  clutchAngle = crankAngle - net / clutchStiffness;
}

void Engine::LimitClutchTorque() {
  if (gearRatio == 0.0f) {
    clutchTorque = 0.0f;
    return;
  }
  float t = (crankAngle - clutchAngle) * clutchStiffness;
  float limit = clutchEngagement * clutchCapacity;
  if (t > limit) {
    // The clutch slips: its angle follows so that the wind-up holds the
    // torque it can carry.
    clutchTorque = limit;
    clutchAngle += (t - limit) / clutchStiffness;
  } else if (t < -limit) {
    clutchTorque = -limit;
    clutchAngle -= (-limit - t) / clutchStiffness;
  } else {
    clutchTorque = t;
  }
}

void Engine::GetRpmBand(int out[2]) const {
  float thousands = revLimit * 0.009549305f;
  int n = std::isfinite(thousands) ? static_cast<int>(std::clamp(thousands, 0.0f, 1000.0f)) : 0;
  out[0] = n;
  out[1] = n + 1;
}

void Engine::GetBlockSize(float size[3], bool swap) const {
  float c = std::cbrt(capacity);
  if (layout == ENGINE_FLAT) {
    size[0] = 0.032f * c, size[1] = 0.026f * c, size[2] = 0.012f * c;
  } else if (layout == ENGINE_V) {
    size[0] = 0.024f * c, size[1] = 0.026f * c, size[2] = 0.016f * c;
  } else {
    size[0] = 0.016f * c, size[1] = 0.034f * c, size[2] = 0.018f * c;
  }
  if (swap) std::swap(size[0], size[1]);
}

}  // namespace qov
