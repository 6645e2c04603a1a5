/*
 * Loads a solid given by a radius and height profile with strips between its points, and derives
 * from it a bounding circle, a six-sector collision hull and strip normals. Read fills the points
 * before the strips, since strip ends are checked against the point count. The derived results are
 * worked out anew on each call.
 */
#include "world/point_set_shape.h"

#include <cmath>
#include <cstring>

#include "core/data_file.h"
#include "core/fixed.h"
#include "core/safe_round.h"
#include "graphics/shape_mesh.h"

namespace qov {

void PointSetShape::Clear() {
  points.clear();
  strips.clear();
  segmentCount = 16;
  detailDistance = 300.0f;
  memset(name, 0, sizeof name);
  // The text fills 15 of the 16 bytes, so the zero left by memset ends it.
  memcpy(name, "[unnamed pot]  ", 15);
}

bool PointSetShape::Read(DataFile& file, int version) {
  Clear();
  file.ReadBytes(name, 16);
  segmentCount = file.ReadInt();
  detailDistance = file.ReadFloat();
  if (file.Overrun() || !PointList::Read(file)) return false;
  // With 5 points, strip ends 0 to 4 pass. When the strips fail the points go too, so no profile
  // is left without its surface.
  if (!ReadSurfaceStrips(file, version, Count(), strips)) {
    points.clear();
    return false;
  }
  return !file.Overrun();
}

// The centre lies on the axis, halfway between the lowest and highest point, and sweeping keeps a
// point's distance from it, so the radius also bounds the solid. Points (3, 0) and (0, 8) give
// middle height 4 and distances 5 and 4, hence radius 5. An empty profile gives 0 for both.
void PointSetShape::ProfileSphere(float& middleHeight, float& radius) const {
  middleHeight = 0;
  radius = 0;
  if (points.empty()) return;
  float low = points[0].y, high = points[0].y;
  for (const PointF& p : points) {
    if (p.y < low) low = p.y;
    if (p.y > high) high = p.y;
  }
  middleHeight = (low + high) * 0.5f;
  for (const PointF& p : points) {
    float dy = p.y - middleHeight;
    float d = std::sqrt(p.x * p.x + dy * dy);
    if (d > radius) radius = d;
  }
}

// A first pass counts triangles and contact points without touching the body, and Free comes only
// after the last refusal. The profile (0, 0), (1, 0), (1, 1), (0, 1) with three colliding strips
// in sequence gives 6 + 12 + 6 = 24 triangles and 1 + 6 + 6 + 1 = 14 contact points, inside both
// limits.
const char* PointSetShape::BuildPhysicsHull(CollisionShape& body, float scale) const {
  const int count = Count();
  // Which points the colliding strips use, and whether each lies on the
  // axis (one contact point) or off it (one per sector).
  std::vector<int> used(static_cast<size_t>(count), 0);
  int triangles = 0;
  for (const SurfaceStrip& s : strips) {
    if (!s.collision || s.a < 0 || s.a >= count || s.b < 0 || s.b >= count) continue;
    const bool axisA = points[static_cast<size_t>(s.a)].x == 0.0f, axisB = points[static_cast<size_t>(s.b)].x == 0.0f;
    if (axisA && axisB) return ": No Physics - Unusable surface found";
    triangles += axisA || axisB ? HULL_SECTORS : 2 * HULL_SECTORS;
    used[static_cast<size_t>(s.a)] = used[static_cast<size_t>(s.b)] = 1;
  }
  if (triangles > HULL_MAX_TRIANGLES) return ": No physics - More than 42 triangles";
  if (triangles == 0) return ": No physics - No triangles";
  int contacts = 0;
  for (int i = 0; i < count; ++i) {
    if (used[static_cast<size_t>(i)]) contacts += points[static_cast<size_t>(i)].x == 0.0f ? 1 : HULL_SECTORS;
  }
  if (contacts > HULL_MAX_POINTS) return ": No physics - More than 24 points";

  body.Free();
  // The contact point of each used profile point in the previous and the
  // current sector.
  std::vector<int32_t> previous(static_cast<size_t>(count), -1), current(static_cast<size_t>(count), -1);
  for (int i = 0; i < count; ++i) {
    if (!used[static_cast<size_t>(i)]) continue;
    const PointF& p = points[static_cast<size_t>(i)];
    previous[static_cast<size_t>(i)] = static_cast<int32_t>(body.points.size());
    body.points.push_back({0.0f, scale * p.x, scale * p.y});
  }
  // Reusing these indices in the last sector closes the ring without duplicate points, whereas six
  // float steps of angle need not add up to exactly a full turn.
  const std::vector<int32_t> first = previous;
  float angle = 0;
  for (int k = 1; k <= HULL_SECTORS; ++k) {
    angle += 2 * 3.14159265f * 0.16666667f;
    for (int i = 0; i < count; ++i) {
      if (!used[static_cast<size_t>(i)]) continue;
      const PointF& p = points[static_cast<size_t>(i)];
      if (k == HULL_SECTORS || p.x == 0.0f) {
        // The last sector closes on the first; the axis has one point.
        current[static_cast<size_t>(i)] = first[static_cast<size_t>(i)];
      } else {
        current[static_cast<size_t>(i)] = static_cast<int32_t>(body.points.size());
        body.points.push_back({-std::sin(angle) * scale * p.x, std::cos(angle) * scale * p.x, scale * p.y});
      }
    }
    for (const SurfaceStrip& s : strips) {
      if (!s.collision || s.a < 0 || s.a >= count || s.b < 0 || s.b >= count) continue;
      const size_t a = static_cast<size_t>(s.a), b = static_cast<size_t>(s.b);
      auto add = [&body](int32_t p0, int32_t p1, int32_t p2) {
        CollisionTriangle t;
        t.points = {p0, p1, p2};
        const std::array<float, 3>& v0 = body.points[static_cast<size_t>(p0)];
        const std::array<float, 3>& v1 = body.points[static_cast<size_t>(p1)];
        const std::array<float, 3>& v2 = body.points[static_cast<size_t>(p2)];
        const float e[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
        const float f[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
        const float n[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0) t.normal = {n[0] / length, n[1] / length, n[2] / length};
        body.triangles.push_back(t);
      };
      // An axis end has the same contact point in both sectors, so the four corners shrink to
      // three and one triangle does. All three cases wind the same way, so the normals of a strip
      // agree.
      if (points[a].x == 0.0f) {
        add(previous[a], previous[b], current[b]);
      } else if (points[b].x == 0.0f) {
        add(previous[a], previous[b], current[a]);
      } else {
        add(previous[a], previous[b], current[a]);
        add(previous[b], current[b], current[a]);
      }
    }
    previous = current;
  }
  return ": OK";
}

void PointSetShape::ComputeStripNormals(std::vector<FixedVector>& out, const FixedMatrix& matrix, int32_t s,
                                        int32_t c) const {
  out.clear();
  for (const SurfaceStrip& strip : strips) {
    FixedVector normal = {0, 0, 0};
    if (strip.a >= 0 && strip.a < Count() && strip.b >= 0 && strip.b < Count()) {
      const PointF& p0 = points[static_cast<size_t>(strip.a)];
      const PointF& p1 = points[static_cast<size_t>(strip.b)];
      const double rise = static_cast<double>(p0.y) - p1.y;
      // Perpendicular to the strip in the profile plane, swept to the sector.
      const FixedVector v = {SafeRound(rise * -s), SafeRound(rise * c), SafeRound((static_cast<double>(p1.x) - p0.x) * 65536.0)};
      FixedVector turned;
      FixedMatrix::Rotate(matrix, v, turned);
      FixedVector::NormaliseTo(turned, normal);
    }
    // Pushed even for a strip with ends out of range, as a zero normal, so strip i keeps entries
    // 2i and 2i + 1.
    out.push_back(normal);
    out.push_back(normal);
  }
}

}  // namespace qov
