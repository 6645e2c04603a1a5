#include "core/smooth_motion.h"

namespace qov {

void SmoothMotion::Start(float targetValue, float finalRate, float seconds) {
  elapsed = 0;
  startValue = value;
  startRate = rate;
  target = targetValue;
  duration = seconds;
  if (!(seconds > 0)) {
    // No time to move in: the channel stands at the target.
    a = b = c = 0;
    value = target;
    rate = 0;
    elapsed = duration = 0;
    return;
  }
  float t = seconds;
  // What is left to cover beyond coasting at the start rate, and the change
  // of rate: the coefficients that meet both with no acceleration at t.
  float d = targetValue - startValue - startRate * t;
  float w = finalRate - startRate;
  float t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  a = (12 * d - 6 * w * t) / t2;
  b = (30 * w * t - 48 * d) / t3;
  c = (72 * d - 48 * w * t) / t4;
}

void SmoothMotion::Step(float dt) {
  elapsed += dt;
  if (elapsed >= duration) {
    value = target;
    rate = 0;
    elapsed = duration;
    return;
  }
  float t = elapsed;
  float t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  value = startValue + startRate * t + a * t2 / 2 + b * t3 / 6 + c * t4 / 24;
  rate = startRate + a * t + b * t2 / 2 + c * t3 / 6;
}

void SmoothMotion::Hold(float at) {
  value = target = startValue = at;
  rate = startRate = 0;
  a = b = c = 0;
  elapsed = duration = 0;
}

}  // namespace qov
