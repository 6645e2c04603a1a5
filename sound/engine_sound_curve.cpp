#include "sound/engine_sound_curve.h"

#include <cstring>

#include "core/data_file.h"
#include "core/safe_round.h"

namespace qov {

namespace {
// Segments closer than this in time cannot be parameterised.
constexpr float MIN_SEGMENT_TIME = 1e-6f;
// Bytes of one point in the file.
constexpr size_t POINT_BYTES = 16;

float SegmentValue(const CubicCurveF& c, float u) { return ((c.a * u + c.b) * u + c.c) * u + c.d; }
}  // namespace

void EngineSoundCurve::Clear() {
  sampleLength = 0;
  memset(samples, 0, sizeof samples);
}

void EngineSoundCurve::Read(DataFile& file) {
  int32_t count = file.ReadInt();
  pointCount = 0;
  built = 0;
  if (file.Overrun() || count < 0 || static_cast<uint64_t>(count) * POINT_BYTES > file.Remaining()) {
    file.SetOverrun();
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    float t = file.ReadFloat(), v = file.ReadFloat(), s0 = file.ReadFloat(), s1 = file.ReadFloat();
    if (i >= SOUND_CURVE_MAX_POINTS) continue;
    time[i] = t;
    value[i] = v;
    startSlope[i] = s0;
    endSlope[i] = s1;
  }
  pointCount = count < SOUND_CURVE_MAX_POINTS ? count : SOUND_CURVE_MAX_POINTS;
}

void EngineSoundCurve::SortPoints() {
  built = 0;
  if (pointCount <= 0) return;
  if (pointCount == 1) {
    // A silent pulse that lasts until the point's time.
    sortedTime[0] = time[0];
    sortedValue[0] = value[0];
    sortedStartSlope[0] = startSlope[0];
    sortedEndSlope[0] = endSlope[0];
    segments[0] = CubicCurveF();
    built = 1;
    return;
  }
  int n = 0;
  for (int i = 0; i < pointCount; ++i) {
    // Before the first sorted point whose time is not less than its own: a
    // point of an equal time goes first.
    int at = 0;
    while (at < n && sortedTime[at] < time[i]) ++at;
    for (int k = n; k > at; --k) {
      sortedTime[k] = sortedTime[k - 1];
      sortedValue[k] = sortedValue[k - 1];
      sortedStartSlope[k] = sortedStartSlope[k - 1];
      sortedEndSlope[k] = sortedEndSlope[k - 1];
    }
    sortedTime[at] = time[i];
    sortedValue[at] = value[i];
    sortedStartSlope[at] = startSlope[i];
    sortedEndSlope[at] = endSlope[i];
    ++n;
  }
  BuildSegments();
}

void EngineSoundCurve::BuildSegments() {
  int n = pointCount < SOUND_CURVE_MAX_POINTS ? pointCount : SOUND_CURVE_MAX_POINTS;
  if (n <= 0) return;
  // A failed build must not leave the flag of an earlier build standing:
  // the segments are half replaced by then.
  built = 0;
  sortedValue[n - 1] = 0.0f;
  float previousTime = 0.0f, previousValue = 0.0f;
  for (int i = 0; i < n; ++i) {
    float d = sortedTime[i] - previousTime;
    // Also refuses a time that is not a number.
    if (!(d >= MIN_SEGMENT_TIME)) return;
    segments[i].SetHermite(previousValue, sortedValue[i], d * sortedStartSlope[i], d * sortedEndSlope[i]);
    previousTime = sortedTime[i];
    previousValue = sortedValue[i];
  }
  built = 1;
}

void EngineSoundCurve::Sample() {
  if (!built) {
    Clear();
    return;
  }
  int n = pointCount < SOUND_CURVE_MAX_POINTS ? pointCount : SOUND_CURVE_MAX_POINTS;
  sampleLength = 0;
  int j = 0;
  for (int k = 0; k < SOUND_CURVE_SAMPLES; ++k) {
    float t = static_cast<float>(k) * 0.01814059f * 0.00125f;
    while (j < n && sortedTime[j] < t) ++j;
    if (j >= n) {
      samples[k] = 0;
      continue;
    }
    float start = j > 0 ? sortedTime[j - 1] : 0.0f;
    float span = sortedTime[j] - start;
    // A one-point curve whose point lies at time 0 has no span.
    float u = span > 0.0f ? (t - start) / span : 0.0f;
    samples[k] = SafeRound(static_cast<double>(SegmentValue(segments[j], u)) * 32767.0);
    sampleLength = k + 1;
  }
}

}  // namespace qov
