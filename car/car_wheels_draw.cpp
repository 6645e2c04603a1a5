// The wheels of a car, each placed at its suspension's centre, steered and
// spinning, and the visible suspension of the cars whose definition shows
// it: discs at its pivot points and beams for its arms.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_draw.h"
#include "core/config.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "graphics/arm_drawing.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/sort_tree.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
// Detail distances (16.16, scaled): beyond the first the tyres take the
// plain rim profile, within the second the spokes are drawn.
constexpr int32_t PLAIN_RIM_DISTANCE = 0x200000;
constexpr int32_t SPOKE_DISTANCE = 0xC0000;
constexpr int32_t OVERHEAD_LIFT = 1000 * 65536;
constexpr int RIM_FROM_OUTLINE = 1;
constexpr int RIM_PLAIN_PROFILE = 2;
// The discs at the suspension's pivots (m).
constexpr float PIVOT_DISC_RADIUS = 0.025f;

FixedVector Fixed(const FloatVector& v) { return {FixedOfMetres(v.x), FixedOfMetres(v.y), FixedOfMetres(v.z)}; }

FloatVector Normalised(const FloatVector& v) {
  const float l = Length(v);
  return l > 0.0f ? v * (1.0f / l) : FloatVector{1, 0, 0};
}

// The wheel's axes in the car: its axle (pointing away from the car), its
// rolling direction and its up, steered about the car's vertical and
// turned by its spin about the axle.
Matrix3 WheelAxes(const Wheel& w) {
  FloatVector axle = Normalised(w.camberAxis);
  if (w.side < 0 && axle.x > 0) axle = -axle;
  FloatVector forward = Normalised(FloatVector{0, 1, 0} - axle * axle.y);
  FloatVector up = Cross(axle, forward);
  if (up.z < 0) up = -up;
  const float c = Cos(w.steerAngle), s = Sin(w.steerAngle);
  auto steer = [&](const FloatVector& v) { return FloatVector{c * v.x - s * v.y, s * v.x + c * v.y, v.z}; };
  axle = steer(axle);
  forward = steer(forward);
  up = steer(up);
  const float ca = Cos(w.rotationAngle), sa = Sin(w.rotationAngle);
  const FloatVector f = forward * ca + up * sa;
  const FloatVector u = up * ca - forward * sa;
  Matrix3 m;
  const FloatVector columns[3] = {axle, f, u};
  for (int col = 0; col < 3; ++col) {
    m.m[0][col] = columns[col].x;
    m.m[1][col] = columns[col].y;
    m.m[2][col] = columns[col].z;
  }
  return m;
}

void StoreWorldMatrix(Wheel& w, const Matrix3& world, const FixedVector& centre) {
  w.worldMatrix.Identity();
  for (int axis = 0; axis < 3; ++axis) {
    for (int c = 0; c < 3; ++c) w.worldMatrix.m[axis][c] = world.m[c][axis];
  }
  w.worldMatrix.m[3][0] = centre.x / FIXED;
  w.worldMatrix.m[3][1] = centre.y / FIXED;
  w.worldMatrix.m[3][2] = centre.z / FIXED;
}

FixedVector Mirrored(const FixedVector& p) { return {Low32(-int64_t{p.x}), p.y, p.z}; }

}  // namespace

void Car::DrawWheels(const FixedTransform& transform, int32_t detail) {
  // The far wheels and the mirror's take the plain rim.
  const bool lowDetail = LowResWheels >= (MirrorPassActive ? 1 : 2);
  const int profile = detail > PLAIN_RIM_DISTANCE || lowDetail ? 2 : 1;
  if (profile != tyreProfileLevel) {
    BuildTyreProfiles(profile == 2 ? RIM_PLAIN_PROFILE : RIM_FROM_OUTLINE);
    tyreProfileLevel = profile;
  }
  FixedTransform t = transform;
  if (OrthoZoom != 0) t.position.z = Low32(int64_t{t.position.z} + OVERHEAD_LIFT);
  for (Wheel& w : wheels) {
    const TyreSpec& spec = SpecOf(w);
    const FixedVector centreInCar = Fixed(w.pivot + w.centreOffset);
    FixedVector centre;
    FixedTransform::Apply(t, centreInCar, centre);
    const Matrix3 axes = WheelAxes(w);
    const Matrix3 world = Multiply(orientation, axes);
    FixedVector worldCentre;
    FixedTransform::Apply(worldTransform, centreInCar, worldCentre);
    StoreWorldMatrix(w, world, worldCentre);
    if (OrthoZoom == 0 && TestSphereInView(centre, FixedOfMetres(spec.TyreRadius())) == 256) continue;
    FixedMatrix wheelAxes, inView;
    axes.ToFixed(wheelAxes);
    FixedMatrix::Multiply(t.matrix, wheelAxes, inView);
    const int drawSpokes = profile == 1 && detail < SPOKE_DISTANCE;
    w.BuildModel(*this, inView, centre, 0.0f, spec, drawSpokes, 0);
  }
  if ((flags & CARF_SPARE_WHEEL) && !wheels.empty()) {
    const TyreSpec& spec = tyreSpecs[0];
    FixedVector centre;
    FixedTransform::Apply(t, Fixed(spareWheelPosition), centre);
    if (OrthoZoom != 0 || TestSphereInView(centre, FixedOfMetres(spec.TyreRadius())) != 256) {
      // Lying flat: its axle straight up.
      FixedMatrix flat, inView;
      flat.SetRotationX(16384);
      FixedMatrix::Multiply(t.matrix, flat, inView);
      wheels[0].BuildModel(*this, inView, centre, 0.0f, spec, 0, 0);
    }
  }
}

void Car::WheelArmPoints(const Wheel& w, FixedVector& inner, FixedVector& outer, FixedVector& centre) const {
  const FloatVector c = w.pivot + w.centreOffset;
  const FloatVector axle = Normalised(w.camberAxis) * SpecOf(w).width;
  centre = Fixed(c);
  inner = Fixed(c - axle);
  outer = Fixed(c + axle);
}

void Car::DrawSuspension(int all) {
  if (!CurrentCamera) return;
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(DefaultMaterial);
  if (OrthoZoom == 0) {
    const int32_t radius = FixedOfMetres(PIVOT_DISC_RADIUS);
    for (const CarPartRecord& p : parts) {
      if (!all && !(p.flags & 1)) continue;
      for (const FixedVector& at : {p.position, Mirrored(p.position)}) {
        FixedVector inView;
        FixedTransform::Apply(drawTransform, at, inView);
        DrawArmDisc(inView, radius, 0xFF000000u);
      }
    }
  }
  // The axle lines of the wheels whose arms are drawn: slots 0..3 and 8, 9
  // for the rear axle, 4..7 and 10, 11 for the front; the right-hand wheel
  // first.
  FixedVector slots[12];
  bool have[12] = {};
  for (const Wheel& w : wheels) {
    const bool shown = (w.axle == 0 && (flags & 0x1000)) || (w.axle == 1 && (flags & 0x800));
    if (!shown) continue;
    const int second = w.side == 1.0f ? 0 : 1;
    const int ends = (w.axle == 0 ? 0 : 4) + 2 * second;
    const int middle = (w.axle == 0 ? 8 : 10) + second;
    WheelArmPoints(w, slots[ends], slots[ends + 1], slots[middle]);
    have[ends] = have[ends + 1] = have[middle] = true;
  }
  // A negative index names a wheel point: -1, -2 the front axle line's
  // ends (plus, minus), -3, -4 the rear's, -5, -6 the front and rear
  // centres; the slot of the first side's wheel, the second side's is
  // `sideStep` further.
  auto wheelSlot = [](int code, int side) {
    const int base[6] = {5, 4, 1, 0, 10, 8};
    const int b = base[-code - 1];
    return b + side * (b >= 8 ? 1 : 2);
  };
  auto point = [&](int code, int side, bool mirror, FixedVector& out) {
    if (code >= 0) {
      if (code >= static_cast<int>(parts.size())) return false;
      out = mirror ? Mirrored(parts[static_cast<size_t>(code)].position) : parts[static_cast<size_t>(code)].position;
      return true;
    }
    if (code < LINK_ANCHOR_LOWEST) return false;
    const int slot = wheelSlot(code, side);
    if (!have[slot]) return false;
    out = slots[slot];
    return true;
  };
  for (const CarLinkRecord& l : links) {
    if (!all && !(l.flags & 1)) continue;
    const float thickness = std::sqrt(std::max(l.massPerMetre, 0.0f)) * 0.01f;
    const int a = l.parts[0], b = l.parts[1];
    FixedVector p, q;
    if (a == b) {
      if (point(a, 0, false, p) && point(a, 0, true, q)) DrawArmBeam(drawTransform, p, q, thickness);
    } else if (a >= 0 && b >= 0) {
      if (point(a, 0, false, p) && point(b, 0, false, q)) DrawArmBeam(drawTransform, p, q, thickness);
      if (point(a, 0, true, p) && point(b, 0, true, q)) DrawArmBeam(drawTransform, p, q, thickness);
    } else {
      // Once with the first side's wheel points, once with the second's
      // (a body point with it mirrored).
      for (int side = 0; side < 2; ++side) {
        if (point(a, side, side == 1, p) && point(b, side, side == 1, q)) DrawArmBeam(drawTransform, p, q, thickness);
      }
    }
  }
  FlushWorldBatch();
  GfxSetViewMatrix(&CameraViewMatrix);
}

namespace {

// A force in world axes in the car's own (the transposed orientation).
void ToCarAxes(const Matrix3& o, const FloatVector& world, float out[3]) {
  out[0] = o.m[0][0] * world.x + o.m[1][0] * world.y + o.m[2][0] * world.z;
  out[1] = o.m[0][1] * world.x + o.m[1][1] * world.y + o.m[2][1] * world.z;
  out[2] = o.m[0][2] * world.x + o.m[1][2] * world.y + o.m[2][2] * world.z;
}

constexpr uint32_t ARROW_RED = 0xFF0000u;
constexpr uint32_t ARROW_ORANGE = 0xFFB43Cu;
// The wings' arrows: white across, yellow up.
constexpr uint32_t AERO_ACROSS = 0xFFFFFFu;
constexpr uint32_t AERO_UP = 0xFFFF00u;

}  // namespace

void Wheel::DrawDebug(const Car& car, float scale) const {
  uint32_t first = ARROW_RED;
  if (!(slipUsed > referenceSlip)) {
    const float f = referenceSlip > 0.0f ? std::clamp(slipUsed / referenceSlip, 0.0f, 1.0f) : 1.0f;
    first = static_cast<uint32_t>(SafeRound(255.0f * f)) << 8 | static_cast<uint32_t>(SafeRound(255.0f * (1.0f - f)));
  }
  const uint32_t second = travel != maxTravel ? ARROW_ORANGE : ARROW_RED;
  float f[3];
  ToCarAxes(car.orientation, force, f);
  DrawForceArrow(car.drawTransform, Fixed(pivot + centreOffset), f, scale, first, second);
}

void Car::DrawForceArrows() {
  if (!CurrentCamera) return;
  GfxSetViewMatrix(nullptr);
  SetWorldBatchMaterial(DefaultMaterial);
  const float scale = mass * 1.6f;
  for (const Wheel& w : wheels) w.DrawDebug(*this, scale);
  for (const AeroElement& e : aero) {
    if (!(e.flags & AERO_ACTIVE)) continue;
    float f[3];
    ToCarAxes(orientation, e.force, f);
    DrawForceArrow(drawTransform, Fixed(e.position), f, scale, AERO_ACROSS, AERO_UP);
  }
  FlushWorldBatch();
  GfxSetViewMatrix(&CameraViewMatrix);
}

}  // namespace qov
