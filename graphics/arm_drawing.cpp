/*
 * Turns points, beams and forces given in 16.16 fixed point into triangles placed relative to an
 * eye at the origin. BuildArrowTables has to run before the first disc or beam, since both take
 * their eight rim directions from its tables and would collapse with zeros in them. Discs and
 * beams append vertices to the world batch but hand triangles to whichever batch is current, so
 * the caller opens the world batch first. Force arrows need no tables and go out through
 * DrawTriangleIfVisible.
 */
#include "graphics/arm_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/render_states.h"
#include "graphics/strip_builder.h"
#include "graphics/vertex_lighting.h"

namespace qov {

int32_t ArrowSin[8], ArrowCos[8];

namespace {

constexpr float FIXED = 65536.0f;
constexpr float TWO_PI = 6.2831853f;
// Metres the garage's overhead view lifts the car it draws.
constexpr int32_t OVERHEAD_LIFT = 1000 * 65536;
// Half the base of a force arrow: 1/16 m.
constexpr int32_t ARROW_HALF_BASE = 4096;
// The grey of the suspension's arms.
constexpr Colour ARM_COLOUR{150, 150, 155, 0};

int64_t Dot(const FixedVector& a, const FixedVector& b) {
  return (int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z) >> 16;
}

FixedVector CrossUnit(const FixedVector& a, const FixedVector& b) {
  FixedVector out;
  FixedCrossNormal(a, b, out);
  return out;
}

FixedVector Scaled(const FixedVector& v, int64_t s) {
  return {Low32((int64_t{v.x} * s) >> 16), Low32((int64_t{v.y} * s) >> 16), Low32((int64_t{v.z} * s) >> 16)};
}

int Vertex(const FixedVector& p, uint32_t colour) {
  return BatchWorldVertex(p.x / FIXED, p.y / FIXED, p.z / FIXED, 0.0f, 0.0f, colour);
}

// Drawn from either side: the shapes are seen from every way round.
struct BothSides {
  uint32_t cull = GfxGetRenderState(RS_CULLMODE);
  BothSides() { GfxSetRenderState(RS_CULLMODE, CULL_NONE); }
  ~BothSides() { GfxSetRenderState(RS_CULLMODE, cull); }
};

}  // namespace

// Entry k - 1 holds the angle k x 45 degrees: entry 0 has sine and cosine 46341 (0.7071), and
// entry 7 is the full turn with cosine 65536.
void BuildArrowTables() {
  for (int k = 1; k <= 8; ++k) {
    const double a = k * (TWO_PI / 8.0);
    ArrowSin[k - 1] = static_cast<int32_t>(std::lround(std::sin(a) * 65536.0));
    ArrowCos[k - 1] = static_cast<int32_t>(std::lround(std::cos(a) * 65536.0));
  }
}

void DrawArmDisc(const FixedVector& point, int32_t radius, uint32_t colour) {
  FixedVector n = point;
  if (FixedVector::Normalise(n) == 0) return;
  // Dotted with n this gives n.x * n.y - n.y * n.x = 0, so u is square to the line of sight and
  // has no depth part.
  FixedVector u{n.y, -n.x, 0};
  // Straight ahead of the eye the disc takes the picture's axes.
  if (FixedVector::Normalise(u) == 0) u = {65536, 0, 0};
  const FixedVector v = CrossUnit(n, u);
  BothSides sides;
  const int centre = Vertex(point, colour);
  int rim[8];
  for (int k = 0; k < 8; ++k) {
    const FixedVector offset = Scaled(u, FixedMul(ArrowCos[k], radius)) + Scaled(v, FixedMul(ArrowSin[k], radius));
    rim[k] = Vertex(point + offset, colour);
  }
  for (int k = 0; k < 8; ++k) BatchTriangle(centre, rim[k], rim[(k + 1) % 8]);
}

void DrawArmBeam(const FixedTransform& transform, const FixedVector& a, const FixedVector& b, float thickness) {
  FixedTransform t = transform;
  if (OrthoZoom != 0) t.position.z = Low32(int64_t{t.position.z} + OVERHEAD_LIFT);
  FixedVector d = b - a;
  if (FixedVector::Normalise(d) == 0) return;
  // The helper axis must not run along the beam, or the cross product has no direction. With |d.z|
  // of a half or more, y is at least 30 degrees away; below that, z is at least 60 degrees away.
  const FixedVector aux = std::abs(d.z) > 0x7FFF ? FixedVector{0, 65536, 0} : FixedVector{0, 0, 65536};
  const FixedVector u = CrossUnit(d, aux);
  const FixedVector v = CrossUnit(u, d);
  const int32_t r = static_cast<int32_t>(std::lround(thickness * 65536.0f));
  BothSides sides;
  for (int k = 0; k < 8; ++k) {
    const int j = (k + 1) % 8;
    const FixedVector out0 = Scaled(u, ArrowCos[k]) + Scaled(v, ArrowSin[k]);
    const FixedVector out1 = Scaled(u, ArrowCos[j]) + Scaled(v, ArrowSin[j]);
    // The face's outward direction lies between its two edges.
    FixedVector outward = out0 + out1;
    // Two unit directions 45 degrees apart add up to a length of about 1.85, so the sum is brought
    // back to unit length before lighting.
    FixedVector::Normalise(outward);
    FixedVector normal;
    FixedMatrix::Rotate(t.matrix, outward, normal);
    const uint32_t colour = LightVertexColour(normal, ARM_COLOUR);
    FixedVector p[4];
    FixedTransform::Apply(t, a + Scaled(out0, r), p[0]);
    FixedTransform::Apply(t, a + Scaled(out1, r), p[1]);
    FixedTransform::Apply(t, b + Scaled(out1, r), p[2]);
    FixedTransform::Apply(t, b + Scaled(out0, r), p[3]);
    int i[4];
    // Faces do not share vertices, as each is lit with one flat colour of its own.
    for (int c = 0; c < 4; ++c) i[c] = Vertex(p[c], colour);
    BatchTriangle(i[0], i[1], i[2]);
    BatchTriangle(i[0], i[2], i[3]);
  }
}

void DrawForceArrow(const FixedTransform& transform, const FixedVector& point, const float force[3], float scale,
                    uint32_t colour1, uint32_t colour2) {
  // Written as a negated test so that NaN is turned away along with zero and negative scales.
  if (!(scale > 0.0f)) return;
  FixedVector base;
  FixedTransform::Apply(transform, point, base);
  FixedVector eye = base;
  if (FixedVector::Normalise(eye) == 0) return;
  for (int axis = 0; axis < 3; ++axis) {
    // A force of 5000 at a scale of 2500 gives 2 m, or 131072; a negative force points the arrow
    // the other way.
    const float metres = force[axis] / scale;
    if (!std::isfinite(metres) || metres == 0.0f) continue;
    FixedVector along;
    (axis == 0 ? along.x : axis == 1 ? along.y : along.z) = static_cast<int32_t>(std::lround(metres * 65536.0f));
    FixedVector tipOffset;
    FixedMatrix::Rotate(transform.matrix, along, tipOffset);
    // The base runs across the arrow and across the line of sight, so the
    // triangle's face looks at the camera.
    FixedVector across = CrossUnit(tipOffset, eye);
    if (across == FixedVector{}) continue;
    const FixedVector half = Scaled(across, ARROW_HALF_BASE);
    FixedVector left = base + half, right = base - half, tip = base + tipOffset;
    // Front faces are wound clockwise on the screen.
    if (Dot(CrossUnit(right - left, tip - left), eye) > 0) std::swap(left, right);
    const uint32_t rgb = axis == 2 ? colour2 : colour1;
    DrawTriangleIfVisible(left, right, tip, PackColour((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
  }
}

}  // namespace qov
