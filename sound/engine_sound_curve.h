// The shape of one engine sound pulse: points joined by cubic segments, and
// that shape sampled at 44100 Hz into up to 800 samples (18.1 ms). Each
// engine owns four; the car sound mixes the sampled pulses into the engine
// voice and may rebuild the segments of a copy whose points it has varied.
#pragma once
#include <cstdint>

#include "core/cubic_curve.h"

namespace qov {

class DataFile;

constexpr int SOUND_CURVE_MAX_POINTS = 64;
constexpr int SOUND_CURVE_SAMPLES = 800;
constexpr int SOUND_CURVE_RATE = 44100;  // samples per second

class EngineSoundCurve {
 public:
  EngineSoundCurve() { Clear(); }

  // Sample length 0 and every sample 0.
  void Clear();
  // An int count, then count points of four floats (time s, value, start
  // slope and end slope per second). The first 64 are kept; the file is
  // left after all of them. A negative count, or more points than the data
  // holds, marks the file overrun and keeps no points.
  void Read(DataFile& file);
  // Sorts the points by time into the sorted columns and builds the
  // segments.
  void SortPoints();
  // Hermite segments between the sorted points, from time 0 and value 0;
  // the last point's value becomes 0 so that every pulse ends at zero.
  // Points closer than 1e-6 s leave the curve unbuilt.
  void BuildSegments();
  // Fills the samples from the segments (all zero when not built).
  void Sample();

  int32_t pointCount = 0;    // 0..64
  int32_t built = 0;         // 1 while the segments are valid
  int32_t sampleLength = 0;  // one past the last sample inside the curve
  // The points sorted by time.
  float sortedTime[SOUND_CURVE_MAX_POINTS] = {};        // s
  float sortedValue[SOUND_CURVE_MAX_POINTS] = {};
  float sortedStartSlope[SOUND_CURVE_MAX_POINTS] = {};  // value per second
  float sortedEndSlope[SOUND_CURVE_MAX_POINTS] = {};    // value per second
  // The points as read.
  float time[SOUND_CURVE_MAX_POINTS] = {};
  float value[SOUND_CURVE_MAX_POINTS] = {};
  float startSlope[SOUND_CURVE_MAX_POINTS] = {};
  float endSlope[SOUND_CURVE_MAX_POINTS] = {};
  int32_t samples[SOUND_CURVE_SAMPLES] = {};  // value x 32767, rounded
  CubicCurveF segments[SOUND_CURVE_MAX_POINTS];
};

}  // namespace qov
