// The cloth of a flag: stepped when it is drawn, so that a flag nobody
// sees costs nothing, then drawn front and back through the world batch.
#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/safe_round.h"
#include "graphics/batches.h"
#include "graphics/mesh_builder.h"
#include "graphics/vertex_lighting.h"
#include "world/flag_object.h"
#include "world/object_draw.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
constexpr float STEP = 0.01f;
constexpr int MAX_CATCH_UP_STEPS = 4;
constexpr float WIND_PUSH = 8.0f;

struct Vec {
  float x, y, z;
};

Vec Metres(const FixedVector& p) { return {p.x / FIXED, p.y / FIXED, p.z / FIXED}; }
Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A spring between two points; only an eighth of its pull while it is
// shorter than at rest, so the cloth folds more easily than it stretches.
void Spring(ClothPoint& p, ClothPoint& q, float rest, float k) {
  const Vec d = Sub(Metres(q.position), Metres(p.position));
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Written as a negation so that a length that is not a number stops here as well as zero, before
  // the division.
  if (!(length > 0.0f)) return;
  const float stretch = std::max(length - rest, -rest / 2);
  // The stretch counts only up to half the rest length either way: at rest 0.5 m and length 0.8 m
  // it is 0.25, not 0.3. Dividing by the length makes d a unit direction.
  float f = k * std::min(rest / 2, stretch) / length;
  if (length < rest) f /= 8.0f;
  const float v[3] = {f * d.x, f * d.y, f * d.z};
  for (int i = 0; i < 3; ++i) {
    p.force[i] += v[i];
    q.force[i] -= v[i];
  }
}

// (b - a) x (d - c), scaled and not normalised.
void SetNormal(ClothPoint& point, const ClothPoint& a, const ClothPoint& b, const ClothPoint& c, const ClothPoint& d,
               float scale) {
  const Vec n = Cross(Sub(Metres(b.position), Metres(a.position)), Sub(Metres(d.position), Metres(c.position)));
  point.normal[0] = n.x * scale;
  point.normal[1] = n.y * scale;
  point.normal[2] = n.z * scale;
}

FixedVector FixedNormal(const float n[3], float sign) {
  return {SafeRound(sign * n[0] * FIXED), SafeRound(sign * n[1] * FIXED), SafeRound(sign * n[2] * FIXED)};
}

}  // namespace

// Works in two phases: spring forces and normals are first worked out from positions that stand
// still, then each free point is moved. Moving points inside the first loops would make the result
// depend on the visiting order.
void FlagObject::StepCloth() {
  const float w = clothWidth, h = clothHeight;
  const float m = PointMass();
  // Stiffness and damping grow with the point mass, so the motion does not depend on it. Stiffness
  // and step belong together: 6000 x 0.01 x 0.01 is 0.6, and a much larger product would make the
  // cloth unstable.
  const float k = 6000.0f * m, c = 2.0f * m;
  const float g = CurrentWorld ? CurrentWorld->gravity : -9.81f;
  const float weight = g * m;
  const float a = w / 4, b = h / 3;
  const float d = std::sqrt(a * a + b * b) / 2;
  auto G = [this](int i, int j) -> ClothPoint& { return gridPoints[i * FLAG_COLUMNS + j]; };
  auto C = [this](int i, int j) -> ClothPoint& { return centrePoints[(i - 1) * (FLAG_COLUMNS - 1) + (j - 1)]; };
  // The normal of a grid point spans its neighbours across and down; at
  // an edge the span is one cell, inside it two.
  auto gridNormal = [&](int i, int j) {
    const int l = std::max(j - 1, 0), r = std::min(j + 1, FLAG_COLUMNS - 1);
    const int u = std::max(i - 1, 0), dn = std::min(i + 1, FLAG_ROWS - 1);
    // In flat cloth the cross product is as long as this span, so dividing by it gives length 1.
    // Right minus left crossed with upper minus lower points along -y, the normal ResetCloth sets.
    const float span = static_cast<float>(r - l) * a * static_cast<float>(dn - u) * b;
    SetNormal(G(i, j), G(i, l), G(i, r), G(dn, j), G(u, j), 1.0f / span);
  };

  gridNormal(0, 0);
  for (int j = 1; j < FLAG_COLUMNS; ++j) {
    Spring(G(0, j - 1), G(0, j), a, k);
    gridNormal(0, j);
  }
  for (int i = 1; i < FLAG_ROWS; ++i) {
    gridNormal(i, 0);
    for (int j = 1; j < FLAG_COLUMNS; ++j) {
      Spring(G(i, j - 1), G(i, j), a, k);
      Spring(G(i, j), G(i - 1, j), b, k);
      gridNormal(i, j);
      ClothPoint& centre = C(i, j);
      Spring(G(i - 1, j - 1), centre, d, k);
      Spring(G(i - 1, j), centre, d, k);
      Spring(G(i, j - 1), centre, d, k);
      Spring(G(i, j), centre, d, k);
      // The cell's two diagonals are crossed. 4 d d is the squared diagonal, so in flat cloth the
      // normal has length 1 for a square cell and less otherwise: 0.8 for 0.5 by 0.25 m.
      SetNormal(centre, G(i, j - 1), G(i - 1, j), G(i, j), G(i - 1, j - 1), 1.0f / (4 * d * d));
    }
  }

  const float windX = CurrentWorld ? CurrentWorld->windX : 0.0f;
  const float windY = CurrentWorld ? CurrentWorld->windY : 0.0f;
  constexpr int RECORDS = FLAG_ROWS * FLAG_COLUMNS + (FLAG_ROWS - 1) * (FLAG_COLUMNS - 1);
  auto record = [this](int n) -> ClothPoint& {
    return n < FLAG_ROWS * FLAG_COLUMNS ? gridPoints[n] : centrePoints[n - FLAG_ROWS * FLAG_COLUMNS];
  };
  // Record 0 is a pole point and has no record before it to take a normal from, so the loop starts
  // at 1.
  for (int n = 1; n < RECORDS; ++n) {
    ClothPoint& p = record(n);
    if (!p.free) continue;
    // The wind pushes along the normal of the record before this one.
    const float* normal = record(n - 1).normal;
    // The normal enters both here and in the force below, so turning it round would leave the push
    // the same.
    const float f = (windX * normal[0] + windY * normal[1]) * WIND_PUSH * m;
    int32_t* position[3] = {&p.position.x, &p.position.y, &p.position.z};
    for (int i = 0; i < 3; ++i) {
      p.force[i] -= c * p.velocity[i] - f * normal[i];
      // The new velocity moves the position, which keeps springs steadier than using the old one.
      // From rest under a gravity of -9.81 alone, the velocity becomes -0.0981 m/s and the height
      // drops by 64 units of 16.16.
      p.velocity[i] += p.force[i] * STEP / m;
      *position[i] = Low32(int64_t{*position[i]} + SafeRound64(p.velocity[i] * STEP * 65536.0));
    }
    // Between steps a free point's force holds its weight alone, and the next step's springs add
    // to that.
    p.force[0] = p.force[1] = 0;
    p.force[2] = weight;
  }
}

void FlagObject::Draw() {
  if ((NoFlags & 6) != 0 || WorldRaceWind() == 0) return;
  if (SphereInView(sphereCentre, sphereRadius) == SPHERE_OUTSIDE) return;
  const uint8_t now = static_cast<uint8_t>(WorldRaceStep());
  // The byte difference wraps with the counter: 3 after 250 is 9 steps, cut to 4. The rest are
  // dropped, since lastStep then takes the current count.
  const int steps = std::min<int>(static_cast<uint8_t>(now - lastStep), MAX_CATCH_UP_STEPS);
  for (int s = 0; s < steps; ++s) StepCloth();
  lastStep = now;

  SetWorldBatchMaterial(WorldMaterialAt(materialIndex));
  const TrackWorld* world = CurrentWorld;
  uint8_t t[4] = {64, 64, 0, 0};
  int orientation = 0;
  if (world && materialIndex < world->materials.Count()) {
    const WorldMaterial& material = world->materials.entries[materialIndex];
    std::copy(material.textureBytes, material.textureBytes + 4, t);
    orientation = material.textureOrientation;
  }
  const float* turn = TextureTransform(orientation);
  const Colour white = ColourWithFlags(255, 255, 255);
  int front[FLAG_ROWS][FLAG_COLUMNS], back[FLAG_ROWS][FLAG_COLUMNS];
  // The texture bytes count in 64ths: du is a quarter of the width for the four column gaps, dv a
  // third of the height for the three row gaps. The default 64, 64, 0, 0 covers 0 to 1 both ways.
  const float u0 = t[2] / 64.0f, du = t[0] / 256.0f;
  const float v0 = (64 - t[3]) / 64.0f - t[1] / 64.0f, dv = t[1] / 192.0f;
  for (int i = 0; i < FLAG_ROWS; ++i) {
    for (int j = 0; j < FLAG_COLUMNS; ++j) {
      const ClothPoint& p = gridPoints[i * FLAG_COLUMNS + j];
      const float u = u0 + du * static_cast<float>(j), v = v0 + dv * static_cast<float>(i);
      // The back shows the picture mirrored along the cloth unless the flag
      // says not.
      const float backU = (flagFlags & 1) ? u : 2.0f * u0 + 4.0f * du - u;
      const float tu = turn[0] * u + turn[1] * v + turn[4], tv = turn[2] * u + turn[3] * v + turn[5];
      const float bu = turn[0] * backU + turn[1] * v + turn[4], bv = turn[2] * backU + turn[3] * v + turn[5];
      const FixedVector normal = TurnedToCamera(FixedNormal(p.normal, 1.0f));
      const float x = p.position.x / FIXED, y = p.position.y / FIXED, z = p.position.z / FIXED;
      front[i][j] = BatchWorldVertex(x, y, z, tu, tv, LightVertexColour(normal, white));
      back[i][j] = BatchWorldVertex(x, y, z, bu, bv, LightVertexColourBack(normal, white));
    }
  }
  for (int i = 0; i + 1 < FLAG_ROWS; ++i) {
    for (int j = 0; j + 1 < FLAG_COLUMNS; ++j) {
      BatchTriangle(front[i][j], front[i][j + 1], front[i + 1][j + 1]);
      BatchTriangle(front[i][j], front[i + 1][j + 1], front[i + 1][j]);
      // The back's triangles go round the other way, so that the two sides face opposite ways.
      BatchTriangle(back[i][j], back[i + 1][j + 1], back[i][j + 1]);
      BatchTriangle(back[i][j], back[i + 1][j], back[i + 1][j + 1]);
    }
  }
  FlushWorldBatch();
}

}  // namespace qov
