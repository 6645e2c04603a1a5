// The tyre's thermal step, once per car step: heat moves from each tread
// zone's thin surface layer into its tread body and out to the air, from
// the tread and the sidewalls into the air inside the tyre, and between
// the rim, that air and the outside; the display bytes follow.
#include <algorithm>
#include <cmath>

#include "car/tyre_spec.h"
#include "car/tyre_tables.h"
#include "car/wheel.h"
#include "core/rounding.h"
#include "world/safe_round.h"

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
// Clamped before rounding: a temperature run away (or not a number) from a
// car file's extreme values still shows as a byte of the range.
uint8_t TemperatureByte(float t) {
  return static_cast<uint8_t>(std::clamp(SafeRound((t - AMBIENT_KELVIN) * 63.0f / DISPLAY_SPAN), 0, 63));
}

}  // namespace

void Wheel::StepThermal(const TyreSpec& spec, float dt, float airFactor, bool drivenElsewhere) {
  // 1.
  const int n = drivenElsewhere ? 1 : TREAD_SEGMENTS;
  const float air = airHeat / (airMass * AIR_HEAT);
  const float rim = rimHeat / (spec.rimVolume * RIM_HEAT);
  const float pr = (ATMOSPHERE_PA + pressure) / ATMOSPHERE_PA;
  // 2. The outside air takes more heat the faster it flows past; the air
  // inside takes more the denser it is.
  const float a = dt * spec.zoneArea * EXCHANGE;
  const float b = dt * spec.sidewallArea * EXCHANGE;
  const float kc = spec.zoneArea / (spec.radius * SURFACE_LAYER) * dt * CONDUCTION;
  const float layer = spec.zoneArea * RUBBER_HEAT * spec.radius * SURFACE_LAYER;
  const float wall = spec.radius * SIDEWALL * spec.sidewallArea * RUBBER_HEAT;
  float zoneT[TREAD_ZONES] = {0, 0, 0}, zoneThickness[TREAD_ZONES] = {0, 0, 0};
  float wallT[2] = {0, 0}, dirt = 0;
  // Kept in locals through the segments: the stores into the tread would
  // otherwise make the compiler read them again after each one. The sums
  // run in the same order, so the bits are the same.
  const float zoneArea = spec.zoneArea;
  float inside = airHeat;
  for (int i = 0; i < n; ++i) {
    TreadSegment& seg = segments[i];
    // 3. Each zone: surface layer, tread body, the air inside.
    for (int z = 0; z < TREAD_ZONES; ++z) {
      TreadZone& zone = seg.zones[z];
      float tz = zone.treadEnergy / (zone.thickness * zoneArea * RUBBER_HEAT);
      float ts = zone.surfaceEnergy / layer;
      float c = (ts - tz) * kc;
      float inner = (tz - air) * a * pr;
      zone.surfaceEnergy += (AMBIENT_KELVIN - ts) * a * airFactor - c;
      zone.treadEnergy += c - inner;
      inside += inner;
      zoneT[z] += tz;
      zoneThickness[z] += zone.thickness;
    }
    // 4. The sidewalls between the outside and the inside air.
    for (int k = 0; k < 2; ++k) {
      float tw = seg.sidewallEnergy[k] / wall;
      float inner = (tw - air) * b * pr;
      seg.sidewallEnergy[k] += (AMBIENT_KELVIN - tw) * b * airFactor - inner;
      inside += inner;
      wallT[k] += tw;
    }
    dirt += seg.dirt;
  }
  airHeat = inside;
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
  temperatureDisplay[4] = TemperatureByte(wallT[0] * share);
  temperatureDisplay[5] = TemperatureByte(wallT[1] * share);
  temperatureDisplay[6] = TemperatureByte(rim);
  for (int z = 0; z < TREAD_ZONES; ++z) {
    int wear = SafeRound((zoneThickness[z] - 0.006f * spec.radius) * 7.0f / (0.024f * spec.radius));
    wearDisplay[z] = static_cast<uint8_t>(std::clamp(wear, 0, 7));
  }
  dirtDisplay = static_cast<uint8_t>(std::clamp(SafeRound(dirt * share * 29.166668f), 0, 7));
  // 7. The rim, cooled by a quarter of the outside exchange.
  const float kr = spec.rimWidth * spec.rimRadius * TWO_PI * dt * EXCHANGE;
  const float j = (rim - air) * kr * pr;
  rimHeat += (AMBIENT_KELVIN - rim) * kr * airFactor * 0.25f - j;
  airHeat += j;
}

}  // namespace qov
