// Suspension geometry: where the wheel's pivot sits for its travel, how
// its steering and camber axes lean, and which way the pivot moves per
// metre of travel, by suspension type. The arm geometry works in the x-z
// plane of the car (across and up).
#include <algorithm>
#include <cmath>

#include "car/tyre_spec.h"
#include "car/wheel.h"
#include "core/maths.h"

namespace qov {

namespace {

// Arms shorter than this (m) have no geometry: damage can shorten an arm
// to nothing.
constexpr float MIN_ARM = 1e-4f;

struct Planar {
  float x, z;
};

// The camber axis from the upright direction (nx, nz) and the arm angle
// the set-up chose; the centre offset from the camber axis.
void SetCamber(Wheel& w, const TyreSpec& tyre, float nx, float nz) {
  float s = w.side;
  w.camberAxis = {(nz * w.armSin + nx * w.armCos) * s, 0.0f, (nz * w.armCos - nx * w.armSin) * s};
  const FloatVector& c = w.camberAxis;
  w.centreOffset = {tyre.radius * c.z + tyre.hubOffset * c.x * s, 0.0f,
                    tyre.hubOffset * c.z * s - tyre.radius * c.x};
}

// The pivot's motion per metre of travel: perpendicular to the line from
// the instant centre I (where the arm's line through the lower pivot meets
// the line of `ref` across (nx, nz)) to the wheel centre. Arms parallel to
// within 0.001 move the wheel along the arm's normal.
void SetSuspensionAxis(Wheel& w, float nx, float nz, float ca, float sa) {
  float s = w.side;
  float k = nx * ca + nz * sa;
  if (k < -0.001f || k > 0.001f) {
    float t = (nz * w.instantReference.z + nx * w.instantReference.x) / k;
    Planar centre{w.lowerPivot.x + t * ca, w.lowerPivot.z + t * sa};
    FloatVector c = w.pivot + w.centreOffset;
    float ax = centre.z - c.z, az = c.x - centre.x;
    if (k > 0.001f) {
      ax = -ax;
      az = -az;
    }
    float length = std::sqrt(ax * ax + az * az);
    if (length > 0.0f) {
      // Travel lifts the wheel: the axis points the way the arm moves the
      // joint as its angle grows, on either side of the car. The sign from
      // which side of the wheel the instant centre lies is right for one
      // side only.
      float sign = ax * -sa + az * ca < 0.0f ? -s : s;
      w.suspensionAxis = {ax / length * sign, 0.0f, az / length * sign};
      return;
    }
  }
  w.suspensionAxis = {-sa * s, 0.0f, ca * s};
}

void SwingArm(Wheel& w, const TyreSpec& tyre, float d) {
  float length = tyre.lowerArmLength - w.lowerArmDamage;
  if (length < MIN_ARM) return;
  float a = d / length + w.restArmAngle;
  float ca, sa;
  SinCos(a, sa, ca);
  ca *= w.side;
  FloatVector joint{ca * length + w.lowerPivot.x, w.restPosition.y, sa * length + w.lowerPivot.z};
  float dx = w.strutTop.x - joint.x, dz = w.strutTop.z - joint.z;
  float l = std::sqrt(dx * dx + dz * dz);
  if (l <= 0.0f) return;
  float nx = dx / l, nz = dz / l;
  w.steeringAxis = {nx, 0.0f, nz};
  w.pivot = joint + w.steeringAxis * tyre.hubHeight;
  SetCamber(w, tyre, nx, nz);
  SetSuspensionAxis(w, nx, nz, ca, sa);
}

void Wishbone(Wheel& w, const TyreSpec& tyre, float d) {
  float lower = tyre.lowerArmLength - w.lowerArmDamage;
  float upper = tyre.upperArmLength - w.upperArmDamage;
  if (lower < MIN_ARM || upper < MIN_ARM || tyre.hubHeight <= 0.0f) return;
  float a = d / lower + w.restArmAngle;
  float ca, sa;
  SinCos(a, sa, ca);
  ca *= w.side;
  Planar j{ca * lower + w.lowerPivot.x, sa * lower + w.lowerPivot.z};
  // The upright's lean is the set-up's: its sine and cosine are worked
  // once, not at every sub-step's travel.
  Wheel::SubStepCache& c = w.cache;
  if (!c.uprightValid || !SameBits(c.uprightAngle, tyre.uprightAngle)) {
    SinCos(tyre.uprightAngle, c.uprightSin, c.uprightCos);
    c.uprightAngle = tyre.uprightAngle;
    c.uprightValid = true;
  }
  float hy = c.uprightSin * tyre.hubHeight;
  float hx = c.uprightCos * tyre.hubHeight;
  // The upper joint lies at the upper arm's length from its pivot and at
  // the upright's length from the lower joint.
  float ux = j.x - w.upperPivot.x, uz = j.z - w.upperPivot.z;
  float dist = std::sqrt(ux * ux + uz * uz);
  if (dist < MIN_ARM) return;
  ux /= dist;
  uz /= dist;
  float q = (upper * upper + dist * dist - 4.0f * hx * hx) / (2.0f * dist);
  if (upper * upper - q * q < 0.001f) return;
  float wv = std::sqrt(upper * upper - q * q);
  Planar g{q * ux - uz * w.side * wv, q * uz + ux * w.side * wv};
  Planar k{w.upperPivot.x + g.x, w.upperPivot.z + g.z};
  w.pivot = {(j.x + k.x) * 0.5f, w.restPosition.y, (j.z + k.z) * 0.5f};
  float ex = (k.x - j.x) / (2.0f * hx), ez = (k.z - j.z) / (2.0f * hx);
  SetCamber(w, tyre, ex, ez);
  SetSuspensionAxis(w, -g.z / upper, g.x / upper, ca, sa);
  float half = 0.5f / tyre.hubHeight;
  w.steeringAxis = {(k.x - j.x) * half, -2.0f * hy * half, (k.z - j.z) * half};
}

}  // namespace

float WheelCamberDegrees(const Wheel& wheel) {
  const float side = wheel.side < 0 ? -1.0f : 1.0f;
  return -Asin(std::clamp(wheel.camberSine, -1.0f, 1.0f)) * side * (180.0f / 3.14159265f);
}

void Wheel::UpdateArmGeometry(const TyreSpec& tyre) {
  const float d = travel + strutBend;
  if (suspensionType == SUSPENSION_SWING_ARM) {
    SwingArm(*this, tyre, d);
  } else if (suspensionType == SUSPENSION_WISHBONE) {
    Wishbone(*this, tyre, d);
  }
}

}  // namespace qov
