// The skid marks and smoke a car's tyres leave behind them.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/tyre_tables.h"
#include "core/config.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "graphics/tyre_marks.h"
#include "world/path_follower.h"
#include "world/world_material.h"

namespace qov {

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr int32_t MARK_LIFT = 0x400;       // 1/64 m above the road, in 16.16
constexpr int32_t SMOKE_SIZE = 0x199A;     // 0.1 m in 16.16

// Ends the wheel's current mark: its newest rung fades out there.
void EndMark(Wheel& w) {
  EndSkidMark(w.skidSegment, &w);
  w.skidSegment = -1;
}

// The tyre's contact point in the world (16.16), a little above the road.
FixedVector ContactPoint16(const Car& car, const Wheel& w) {
  FixedVector c = car.position + FixedOf(w.contactPosition);
  c.z = WrapAdd(c.z, MARK_LIFT);
  return c;
}

}  // namespace

void Car::LayTyreMark(Wheel& w) {
  // Marks where the tyre slides well past its peak, on the road.
  const float q = std::min(w.slipUsed / w.referenceSlip - 1.2f, 1.0f);
  const float intensity = q * w.load / (mass * 9.81f);
  if (NoRubber > 1 || !(intensity > 0.0625f) || pathFollower->currentNode < 0 || w.ground.trace.body ||
      w.gripGate == 0.0f || !SurfaceOnRoad(w.surfaceType)) {
    EndMark(w);
    w.skidPointSet = 0;
    return;
  }
  // A rung across the tyre's path from the last point, as wide as the
  // contact is along the rolling direction and as the grip gate across it;
  // a step too short or too long (the wheel jumped) ends the mark.
  const FixedVector c = ContactPoint16(*this, w);
  if (w.skidPointSet) {
    const FloatVector d = MetresBetween(c, w.skidPoint);
    const float l = Length(d);
    if (l <= 0.02f || l >= speed * 0.01f + 0.4f) {
      EndMark(w);
    } else {
      const FloatVector u = d * (1.0f / l);
      const float k = std::fabs(Dot(u, w.forward));
      const float width = (k * w.contactWidth + (1.0f - k) * w.gripGate) * 39321.6f;
      const FloatVector across = Cross(w.ground.stepNormal, u) * width;
      const FixedVector side{SafeRound(across.x), SafeRound(across.y), SafeRound(across.z)};
      w.skidSegment = AddSkidMark(c + side, c - side, intensity, w.skidSegment, pathFollower->currentNode, &w);
    }
  }
  w.skidPoint = c;
  w.skidPointSet = 1;
}

void Car::MakeTyreSmoke(Wheel& w) {
  // The hottest surface layer of the tread on the road.
  const TyreSpec& spec = SpecOf(w);
  const int n = drivenElsewhere ? 0 : SafeRound(w.rotationAngle / TWO_PI * 16.0f) & 15;
  const float layer = spec.zoneArea * RUBBER_HEAT * spec.radius * 0.001f;
  float hottest = -1e30f;
  for (const TreadZone& z : w.segments[n].zones) hottest = std::max(hottest, z.surfaceEnergy / layer - 273.15f);
  // Burning rubber when past twice its ideal; dust or spray from a sliding
  // tyre on a surface that throws it up.
  const float ideal = TyreIdealTemperatureTable[CompoundIndex(spec.compound)].idealCelsius;
  uint8_t colour[4];
  float scale;
  const WorldMaterial* material = w.ground.trace.material;
  if (hottest > 2.0f * ideal) {
    // A tyre without tread area (a broken definition) is infinitely hot.
    const int alpha = std::min(SafeRound(hottest * 255.0f / (2.0f * ideal)) - 255, 128);
    colour[0] = colour[1] = colour[2] = 255;
    colour[3] = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    scale = 0.1f;
  } else if (w.slipUsed > w.referenceSlip && material && (material->flags & 1)) {
    colour[0] = material->materialColour.red;
    colour[1] = material->materialColour.green;
    colour[2] = material->materialColour.blue;
    colour[3] = 255;
    scale = 1.0f;
  } else {
    return;
  }
  // A puff every few steps, fewer at a lower smoke detail.
  ++w.smokeCounter;
  // Below the lowest detail (0: settings not read yet) it puffs as at the
  // lowest, 0.25.
  const int every = std::clamp(SafeRound(4.0f / SmokeLod), 1, 16);
  if (w.smokeCounter % every != 0) return;
  const int m = 4 * every;
  const int32_t life = w.smokeCounter * Rounded(2400.0f / static_cast<float>(m));
  if (w.smokeCounter >= m) w.smokeCounter = 0;
  const float rise = (speed * 0.3f + std::fabs(w.spinSpeed * spec.radius)) * 0.04f;
  const float tread = w.spinSpeed * spec.radius * 0.5f;
  const FloatVector up{orientation.m[0][2], orientation.m[1][2], orientation.m[2][2]};
  const FloatVector v = (velocity - w.forward * tread) * (65536.0f * scale) + up * (rise * 65536.0f);
  const FixedVector velocity16{SafeRound(v.x), SafeRound(v.y), SafeRound(v.z)};
  const int32_t growth = SafeRound(static_cast<float>(life) * rise * 65.536f);
  for (int i = 0; i < 3; ++i) colour[i] = static_cast<uint8_t>(std::min(255, colour[i] * 2));
  AddSmoke(ContactPoint16(*this, w), velocity16, SMOKE_SIZE, growth, colour, life);
}

}  // namespace qov
