// The tyre's thermal step, once per car step: heat moves from each tread
// zone's thin surface layer into its tread body and out to the air, from
// the tread and the sidewalls into the air inside the tyre, and between
// the rim, that air and the outside; the display bytes follow.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "car/lanes.h"
#include "car/tyre_spec.h"
#include "car/tyre_tables.h"
#include "car/wheel.h"
#include "core/fixed.h"
#include "core/rounding.h"
#include "core/safe_round.h"

namespace qov {

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr float SURFACE_LAYER = 0.001f;  // thickness per metre of tyre radius
constexpr float SIDEWALL = 0.015f;
// Exchange per m2 and second between the rubber and the air (W/(m2 K)),
// and the share of it that crosses between the surface layer and the body.
constexpr float EXCHANGE = 10.0f;
constexpr float CONDUCTION = 0.15f;
// A tread zone this hot bursts; the temperature bytes span 293.15..473.15.
constexpr float DISPLAY_SPAN = DISPLAY_TOP_KELVIN - AMBIENT_KELVIN;

// 0..63 over the display range; the bytes are packed into 6-bit fields.
// A temperature run away (or not a number) from a car file's extreme
// values still shows as a byte of the range. Seven a wheel every step: the
// ends are cut off in floats, below -0.5 (and NaN) to 0 and from 63.5 to
// 63, as rounding half to even and then clamping would give, and what lies
// between is rounded in floats.
uint8_t TemperatureByte(float t) {
  const float v = (t - AMBIENT_KELVIN) * 63.0f / DISPLAY_SPAN;
  if (!(v > -0.5f)) return 0;
  if (v >= 63.5f) return 63;
  return static_cast<uint8_t>(RoundedLength(v));
}

// What one segment's update needs that is the same for every segment.
struct SegmentStep {
  float air, pr, a, b, kc, layer, wall, zoneArea, airFactor;
};

// Sums over the segments, added segment by segment in tread order.
struct SegmentSums {
  float inside;  // J: the heat of the air inside
  float zoneT[TREAD_ZONES] = {0, 0, 0}, zoneThickness[TREAD_ZONES] = {0, 0, 0};
  float wallT[2] = {0, 0}, dirt = 0;
};

// 3-4. The heat of a zone's surface layer and tread body, and of a
// sidewall, written once over F: a float for one segment, Lanes4 for four
// side by side, each lane with the same operations in the same order.
template <typename F>
inline void ZoneHeat(F thickness, F& tread, F& surface, const SegmentStep& k, F& tz, F& inner) {
  tz = tread / (thickness * k.zoneArea * RUBBER_HEAT);
  F ts = surface / k.layer;
  F c = (ts - tz) * k.kc;
  inner = (tz - k.air) * k.a * k.pr;
  surface += (AMBIENT_KELVIN - ts) * k.a * k.airFactor - c;
  tread += c - inner;
}

template <typename F>
inline void SidewallHeat(F& energy, const SegmentStep& k, F& tw, F& inner) {
  tw = energy / k.wall;
  inner = (tw - k.air) * k.b * k.pr;
  energy += (AMBIENT_KELVIN - tw) * k.b * k.airFactor - inner;
}

// One segment: each zone's surface layer, tread body and the air inside,
// then the sidewalls between the outside and the inside air.
inline void StepSegment(TreadSegment& seg, const SegmentStep& k, SegmentSums& sum) {
  for (int z = 0; z < TREAD_ZONES; ++z) {
    TreadZone& zone = seg.zones[z];
    float tz, inner;
    ZoneHeat(zone.thickness, zone.treadEnergy, zone.surfaceEnergy, k, tz, inner);
    sum.inside += inner;
    sum.zoneT[z] += tz;
    sum.zoneThickness[z] += zone.thickness;
  }
  for (int w = 0; w < 2; ++w) {
    float tw, inner;
    SidewallHeat(seg.sidewallEnergy[w], k, tw, inner);
    sum.inside += inner;
    sum.wallT[w] += tw;
  }
  sum.dirt += seg.dirt;
}

#if defined(__SSE2__)
// A segment is twelve floats: three zones of (thickness, tread, surface),
// the two sidewalls and the dirt. Four segments are loaded as four rows of
// twelve and transposed, so each register holds one field of four segments.
static_assert(sizeof(TreadSegment) == 12 * sizeof(float), "a tread segment is twelve floats");
static_assert(sizeof(TreadZone) == 3 * sizeof(float), "a tread zone is three floats");

// Four segments at once. No segment's update reads another's, and each
// lane does the same operations in the same order as StepSegment, so the
// packed arithmetic gives the same bits; the sums run over the lanes in
// segment order, as StepSegment adds them. The divisions, eight a segment,
// are what this saves: four of them cost one.
void StepFourSegments(TreadSegment* seg, const SegmentStep& k, SegmentSums& sum) {
  float* f = reinterpret_cast<float*>(seg);
  __m128 v[12];
  for (int q = 0; q < 3; ++q) {
    __m128 r0 = _mm_loadu_ps(f + 4 * q), r1 = _mm_loadu_ps(f + 12 + 4 * q);
    __m128 r2 = _mm_loadu_ps(f + 24 + 4 * q), r3 = _mm_loadu_ps(f + 36 + 4 * q);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    v[4 * q] = r0, v[4 * q + 1] = r1, v[4 * q + 2] = r2, v[4 * q + 3] = r3;
  }
  // The heat into the inside air, [term][segment]: its sum is one chain.
  alignas(16) float inner[5][4];
  __m128 temp[4], thick[4];
  for (int z = 0; z < TREAD_ZONES; ++z) {
    Lanes4 tread(v[3 * z + 1]), surface(v[3 * z + 2]), tz, in;
    ZoneHeat(Lanes4(v[3 * z]), tread, surface, k, tz, in);
    v[3 * z + 1] = tread.v;
    v[3 * z + 2] = surface.v;
    _mm_store_ps(inner[z], in.v);
    temp[z] = tz.v;
    thick[z] = v[3 * z];
  }
  for (int w = 0; w < 2; ++w) {
    Lanes4 energy(v[9 + w]), tw, in;
    SidewallHeat(energy, k, tw, in);
    v[9 + w] = energy.v;
    _mm_store_ps(inner[3 + w], in.v);
    (w == 0 ? temp[3] : thick[3]) = tw.v;
  }
  for (int i = 0; i < 4; ++i) {
    for (int t = 0; t < 5; ++t) sum.inside += inner[t][i];
  }
  // The nine means are nine separate chains: turned into one register per
  // segment, (zone temperatures, wall 0) and (zone thicknesses, wall 1),
  // the segments are added in order lane by lane.
  _MM_TRANSPOSE4_PS(temp[0], temp[1], temp[2], temp[3]);
  _MM_TRANSPOSE4_PS(thick[0], thick[1], thick[2], thick[3]);
  __m128 sumT = _mm_setr_ps(sum.zoneT[0], sum.zoneT[1], sum.zoneT[2], sum.wallT[0]);
  __m128 sumThick = _mm_setr_ps(sum.zoneThickness[0], sum.zoneThickness[1], sum.zoneThickness[2], sum.wallT[1]);
  for (int i = 0; i < 4; ++i) {
    sumT = _mm_add_ps(sumT, temp[i]);
    sumThick = _mm_add_ps(sumThick, thick[i]);
  }
  alignas(16) float t[4], d[4], dirt[4];
  _mm_store_ps(t, sumT);
  _mm_store_ps(d, sumThick);
  _mm_store_ps(dirt, v[11]);
  for (int z = 0; z < TREAD_ZONES; ++z) sum.zoneT[z] = t[z], sum.zoneThickness[z] = d[z];
  sum.wallT[0] = t[3];
  sum.wallT[1] = d[3];
  for (int i = 0; i < 4; ++i) sum.dirt += dirt[i];
  for (int q = 0; q < 3; ++q) {
    __m128 r0 = v[4 * q], r1 = v[4 * q + 1], r2 = v[4 * q + 2], r3 = v[4 * q + 3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(f + 4 * q, r0);
    _mm_storeu_ps(f + 12 + 4 * q, r1);
    _mm_storeu_ps(f + 24 + 4 * q, r2);
    _mm_storeu_ps(f + 36 + 4 * q, r3);
  }
}
#endif

}  // namespace

void Wheel::StepThermal(const TyreSpec& spec, float dt, float airFactor, bool drivenElsewhere) {
  // 1.
  const int n = drivenElsewhere ? 1 : TREAD_SEGMENTS;
  SegmentStep k;
  k.air = airHeat / (airMass * AIR_HEAT);
  const float rim = rimHeat / (spec.rimVolume * RIM_HEAT);
  k.pr = (ATMOSPHERE_PA + pressure) / ATMOSPHERE_PA;
  // 2. The outside air takes more heat the faster it flows past; the air
  // inside takes more the denser it is.
  k.a = dt * spec.zoneArea * EXCHANGE;
  k.b = dt * spec.sidewallArea * EXCHANGE;
  k.kc = spec.zoneArea / (spec.radius * SURFACE_LAYER) * dt * CONDUCTION;
  k.layer = spec.zoneArea * RUBBER_HEAT * spec.radius * SURFACE_LAYER;
  k.wall = spec.radius * SIDEWALL * spec.sidewallArea * RUBBER_HEAT;
  k.zoneArea = spec.zoneArea;
  k.airFactor = airFactor;
  const float air = k.air, pr = k.pr;
  SegmentSums sum;
  sum.inside = airHeat;
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) StepFourSegments(&segments[i], k, sum);
#endif
  for (; i < n; ++i) StepSegment(segments[i], k, sum);
  airHeat = sum.inside;
  float* zoneT = sum.zoneT;
  float* zoneThickness = sum.zoneThickness;
  // 5. Means over the segments; a tread this hot bursts.
  const float share = 1.0f / static_cast<float>(n);
  for (int z = 0; z < TREAD_ZONES; ++z) {
    zoneT[z] *= share;
    zoneThickness[z] *= share;
    if (zoneT[z] > DISPLAY_TOP_KELVIN) flat = 1;
  }
  // 6. Display bytes: tread zones, air, sidewalls, rim; wear 7 new to 0
  // worn through; dirt 0.24 gives 7.
  for (int z = 0; z < TREAD_ZONES; ++z) temperatureDisplay[z] = TemperatureByte(zoneT[z]);
  temperatureDisplay[3] = TemperatureByte(air);
  temperatureDisplay[4] = TemperatureByte(sum.wallT[0] * share);
  temperatureDisplay[5] = TemperatureByte(sum.wallT[1] * share);
  temperatureDisplay[6] = TemperatureByte(rim);
  for (int z = 0; z < TREAD_ZONES; ++z) {
    int wear = SafeRound((zoneThickness[z] - 0.006f * spec.radius) * 7.0f / (0.024f * spec.radius));
    wearDisplay[z] = static_cast<uint8_t>(std::clamp(wear, 0, 7));
  }
  dirtDisplay = static_cast<uint8_t>(std::clamp(SafeRound(sum.dirt * share * 29.166668f), 0, 7));
  // 7. The rim, cooled by a quarter of the outside exchange.
  const float kr = spec.rimWidth * spec.rimRadius * TWO_PI * dt * EXCHANGE;
  const float j = (rim - air) * kr * pr;
  rimHeat += (AMBIENT_KELVIN - rim) * kr * airFactor * 0.25f - j;
  airHeat += j;
}

}  // namespace qov
