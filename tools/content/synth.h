// Small signal helpers for the sample sounds and the music of the sample
// data: a repeatable noise source, one-pole and two-pole filters, and the
// conversion to 16-bit values. Everything is plain float arithmetic, so the
// content builder writes the same bytes on every run.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/rounding.h"

namespace qov::content {

constexpr float SYNTH_RATE = 44100.0f;
constexpr float TWO_PI = 6.28318530718f;

// White noise in -1..1 from a 32-bit linear congruential generator.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state_)) / 2147483648.0f;
  }
  // 0..1
  float Uniform() { return Next() * 0.5f + 0.5f; }

 private:
  uint32_t state_;
};

// One-pole low-pass with its corner in Hz.
class LowPass {
 public:
  explicit LowPass(float hz) : a_(1.0f - std::exp(-TWO_PI * hz / SYNTH_RATE)) {}
  float Run(float x) {
    y_ += a_ * (x - y_);
    return y_;
  }

 private:
  float a_;
  float y_ = 0;
};

// Two-pole band-pass (constant peak gain) at `hz` with quality q.
class BandPass {
 public:
  BandPass(float hz, float q) {
    float w = TWO_PI * hz / SYNTH_RATE;
    float alpha = std::sin(w) / (2.0f * q);
    float a0 = 1.0f + alpha;
    b0_ = alpha / a0;
    a1_ = -2.0f * std::cos(w) / a0;
    a2_ = (1.0f - alpha) / a0;
  }
  float Run(float x) {
    float y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float b0_, a1_, a2_;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// -1..1 to a 16-bit value, clipped.
inline int16_t ToPcm16(float x) {
  if (x > 1.0f) x = 1.0f;
  if (x < -1.0f) x = -1.0f;
  return static_cast<int16_t>(Rounded(x * 32767.0f));
}

// A smooth rise over `attack` s and an exponential fall with time constant
// `decay` s, at time t s.
inline float Envelope(float t, float attack, float decay) {
  if (t < 0) return 0;
  float rise = attack > 0 && t < attack ? t / attack : 1.0f;
  return rise * std::exp(-(t > attack ? t - attack : 0.0f) / decay);
}

}  // namespace qov::content
