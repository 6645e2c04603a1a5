// The drawn meshes of the world's mesh objects: surface pieces swept row by
// row through the strip builder across their curves, and layout objects
// from their object model's level or their shape turned about its axis.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fixed.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/model_node.h"
#include "graphics/strip_builder.h"
#include "graphics/texture_registry.h"
#include "world/attach_point.h"
#include "world/curve_surface.h"
#include "world/fixed_ops.h"
#include "world/layout_object.h"
#include "world/point_set_shape.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_meshes.h"

namespace qov {

namespace {

// One list of builder materials, kept between mesh builds. The recorded world address and Material
// pointers are what tell whether it still applies.
struct StripMaterialCache {
  const TrackWorld* world = nullptr;
  std::vector<const Material*> made;  // the world materials' Material at the time
  std::vector<StripMaterial> list;
};
StripMaterialCache cache;

int32_t Clamp16(int32_t v) { return std::clamp<int32_t>(v, 0, 65536); }

}  // namespace

// Offsets stop at 63, so at least one 64th is left for the size. Bytes of width 60 and x 16 give
// left 16 and width min(60, 48) = 48; a width of 0 at the same x also gives 48.
void WorldRegion(const uint8_t bytes[4], int32_t& width, int32_t& height, int32_t& left, int32_t& top) {
  // A region from the file is kept inside the picture; an empty one means
  // the whole picture.
  left = std::min<int32_t>(bytes[2], 63);
  top = std::min<int32_t>(bytes[3], 63);
  width = bytes[0] == 0 ? 64 - left : std::min<int32_t>(bytes[0], 64 - left);
  height = bytes[1] == 0 ? 64 - top : std::min<int32_t>(bytes[1], 64 - top);
}

// Copies what the strip builder needs out of a world material. The result holds its own pattern
// and palette, but its Material pointer is shared with the world material.
StripMaterial MakeStripMaterial(const WorldMaterial& w) {
  StripMaterial m;
  m.material = w.material;
  m.named = w.textureName[0] != 0 && !w.sky;
  WorldRegion(w.textureBytes, m.rectWidth, m.rectHeight, m.rectLeft, m.rectTop);
  m.orientation = std::clamp<int32_t>(w.textureOrientation, 0, 7);
  m.repeatLength = 1;
  const int columns = w.ColumnCount();
  // The last edge is left out, so only the boundaries between columns are passed on. Edges 16384,
  // 32768 and 65536 give two fractions, and a single column gives none.
  for (int i = 0; i + 1 < columns; ++i) m.stripFractions.push_back(Clamp16(w.columnEdges[static_cast<size_t>(i)]));
  m.patternRows = std::max<int32_t>(0, w.patternRows);
  m.pattern = w.cellIndices;
  const size_t wanted = static_cast<size_t>(m.patternRows) * static_cast<size_t>(std::max(columns, 1)) * 4;
  // A pattern without its cells draws nothing rather than reading past them.
  if (columns == 0 || m.pattern.size() < wanted) m.patternRows = 0;
  m.colourTable = w.palette;
  m.plainColour = w.materialColour;
  // Without graphics there may be no material, and a material may have no texture; the size and
  // mip fields then keep their defaults.
  if (w.material && w.material->texture) {
    m.textureWidth = w.material->texture->width;
    m.singleMipLevel = w.material->texture->mipLevels == 1;
  }
  m.rangeFlags = 0;
  m.flags = w.flags & STRIP_PLAIN_TRIANGLES;
  return m;
}

// The list runs parallel to world.materials.entries, so one index serves both. It is rebuilt when
// the world, the number of materials or one of their Material pointers differs. A change of
// colours, pattern or flags alone does not trigger that; ForgetStripMaterials does. The returned
// reference shows new contents after a rebuild, so pointers into the list must not be kept across
// one.
const std::vector<StripMaterial>& WorldStripMaterials(const TrackWorld& world) {
  bool same = cache.world == &world && cache.made.size() == world.materials.entries.size();
  for (size_t i = 0; same && i < cache.made.size(); ++i) same = cache.made[i] == world.materials.entries[i].material;
  if (!same) {
    cache.world = &world;
    cache.made.clear();
    cache.list.clear();
    for (const WorldMaterial& w : world.materials.entries) {
      cache.made.push_back(w.material);
      cache.list.push_back(MakeStripMaterial(w));
    }
  }
  return cache.list;
}

void ForgetStripMaterials() {
  cache = StripMaterialCache{};
}

namespace {

// The differences are taken in 64 bits, because two far-apart 32-bit coordinates could overflow a
// plain subtraction.
FixedVector Minus(const FixedVector& a, const FixedVector& b) {
  return {Low32(int64_t{a.x} - b.x), Low32(int64_t{a.y} - b.y), Low32(int64_t{a.z} - b.z)};
}

// Unit (16.16) cross product of two vectors; zero when they are parallel or
// tiny.
FixedVector UnitCross(const FixedVector& a, const FixedVector& b) {
  // The products of two 32-bit components can approach 2^62 and their squares far more, so the
  // work is done in floating point. Swapping a and b turns the normal round.
  const double x = static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
  const double y = static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
  const double z = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length < 1.0) return {0, 0, 0};
  return {SafeRound(x / length * 65536.0), SafeRound(y / length * 65536.0), SafeRound(z / length * 65536.0)};
}

FixedVector UnitOf(const FixedVector& v) {
  const double x = v.x, y = v.y, z = v.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  // A vector shorter than one fixed-point unit has no usable direction, and a zero length would
  // otherwise be divided by.
  if (length < 1.0) return {0, 0, 0};
  return {SafeRound(x / length * 65536.0), SafeRound(y / length * 65536.0), SafeRound(z / length * 65536.0)};
}

// Ends the build and passes the batch to the caller, who then owns it. A batch without triangles
// is deleted here, so callers need only test for null.
LitVertexBatch* Finished(StripBuilder& builder) {
  LitVertexBatch* batch = builder.Finish();
  if (batch && batch->triangles.empty()) {
    delete batch;
    return nullptr;
  }
  return batch;
}

}  // namespace

// Both row and normals must hold one entry per curve, up to MAX_V. Each strip crosses its across
// direction with the direction along the piece and adds the result to its two curves, so a curve
// shared by two strips gets a blend of both and the shading runs smoothly over the join.
void CurveSurfaceObject::ComputeRowNormals(int32_t t, const FixedVector* row, FixedVector* normals) const {
  const size_t count = std::min<size_t>(curves.size(), MAX_V);
  std::vector<FixedVector> along(count);
  // Along the piece at t: the surface a little before and after it.
  const int32_t step = 1 << 10;
  // The step is 1024, a 64th of the piece. At the ends the range is cut to one side: t = 0
  // compares the points at 0 and 1024.
  const int32_t t0 = std::max(0, t - step), t1 = std::min(65536, t + step);
  for (size_t i = 0; i < count; ++i) {
    along[i] = Minus(SurfacePoint(static_cast<int>(i), t1), SurfacePoint(static_cast<int>(i), t0));
  }
  std::vector<double> sums(count * 3, 0.0);
  for (const SurfaceStrip& s : strips) {
    if (s.a < 0 || s.b < 0 || static_cast<size_t>(s.a) >= count || static_cast<size_t>(s.b) >= count) continue;
    const FixedVector across = Minus(row[s.b], row[s.a]);
    for (int32_t c : {s.a, s.b}) {
      // A curve whose ends coincide gets no contribution here, so its normal comes out as zero.
      if (curves[static_cast<size_t>(c)].endsCoincide) continue;
      // Made unit length before it is added, so a wide strip does not outweigh a narrow neighbour.
      const FixedVector n = UnitCross(across, along[static_cast<size_t>(c)]);
      sums[3 * static_cast<size_t>(c)] += n.x;
      sums[3 * static_cast<size_t>(c) + 1] += n.y;
      sums[3 * static_cast<size_t>(c) + 2] += n.z;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    normals[i] = UnitOf({SafeRound(sums[3 * i]), SafeRound(sums[3 * i + 1]), SafeRound(sums[3 * i + 2])});
  }
}

// Sweeps the profile of strips along the piece, one row of points at a time. The materials come
// from CurrentWorld, so it must be the world whose material indices the strips use. The caller
// owns the returned batch.
DrawBatch* CurveSurfaceObject::BuildMesh(int level) {
  const TrackWorld* world = CurrentWorld;
  if (!world || curves.empty() || strips.empty() || !profileA || !profileB || level < 0 || level >= levelCount) {
    return nullptr;
  }
  const std::vector<StripMaterial>& materials = WorldStripMaterials(*world);
  if (materials.empty()) return nullptr;
  const size_t count = std::min<size_t>(curves.size(), MAX_V);
  std::vector<StripProfileSegment> profile;
  for (const SurfaceStrip& s : strips) {
    // The same bounds as in ComputeRowNormals: a strip that names a curve beyond count would index
    // past the row arrays.
    if (s.a < 0 || s.b < 0 || static_cast<size_t>(s.a) >= count || static_cast<size_t>(s.b) >= count) continue;
    if (s.material >= materials.size() || profile.size() >= static_cast<size_t>(STRIP_MAX_PROFILE)) continue;
    StripProfileSegment p;
    p.firstPoint = s.a;
    p.secondPoint = s.b;
    p.material = s.material;
    p.carried = static_cast<uint16_t>(s.collision);
    // A negative value becomes 0 before the unsigned cast; -1 would otherwise turn into 65535.
    p.firstTextureRow = static_cast<uint16_t>(std::max<int16_t>(s.builderValues[0], 0));
    profile.push_back(p);
    const WorldMaterial& w = world->materials.entries[s.material];
    // The mark is only ever set here, so it stays on for later levels as well.
    if (w.alphaBlend) sortedAlpha = 1;
  }
  if (profile.empty()) return nullptr;
  const int n = RowCount(level);
  const double rowMetres = pieceLength / 65536.0 / n;
  StripBuildSettings settings;
  settings.materials = materials.data();
  settings.materialCount = static_cast<int>(materials.size());
  settings.profile = profile.data();
  settings.profileCount = static_cast<int>(profile.size());
  settings.pointsPerRow = static_cast<int>(count);
  // n intervals need n + 1 rows, both ends included.
  settings.rowCount = n + 1;
  settings.materialStrips = true;
  // This is the number of rows per texture repeat: a textureLength of 10 with rows 2.5 apart gives
  // 4. Rows too close together or a length that is not positive fall back to 1 instead of an
  // extreme ratio.
  settings.repeatScale = rowMetres > 0.01 && textureLength > 0 ? static_cast<float>(textureLength / rowMetres) : 1.0f;

  std::vector<FixedVector> row(count), curveNormals(count), normals(profile.size() * 2);
  // The builder takes two normals per segment, so curve normals are copied out in profile order.
  // Segments that meet at a curve receive the same one.
  auto segmentNormals = [&]() {
    for (size_t i = 0; i < profile.size(); ++i) {
      normals[2 * i] = curveNormals[static_cast<size_t>(profile[i].firstPoint)];
      normals[2 * i + 1] = curveNormals[static_cast<size_t>(profile[i].secondPoint)];
    }
  };
  // The builder is shared with BuildLatheMesh, so one mesh must be finished before the next is
  // begun.
  StripBuilder& builder = TrackStripBuilder;
  for (int r = 0; r <= n; ++r) {
    // With n = 4 the rows lie at 0, 16384, 32768, 49152 and 65536.
    const int32_t t = r == n ? 65536 : FixedDiv(r, n);
    RowPoints(r, n, row.data());
    ComputeRowNormals(t, row.data(), curveNormals.data());
    segmentNormals();
    if (r == 0) {
      // The first row starts the build along with the settings. If that fails there is nothing to
      // finish, whereas a later failed row only ends the sweep and the rows already added are
      // kept.
      if (!builder.Build(settings, row.data(), normals.data())) return nullptr;
    } else if (!builder.AddSection(row.data(), normals.data())) {
      break;
    }
  }
  return Finished(builder);
}

void LayoutObject::Draw() {
  // A knocked object without a body still takes the ordinary path.
  if (knocked && body) {
    DrawWithBody();
    return;
  }
  MeshWorldObject::Draw();
}

DrawBatch* LayoutObject::BuildMesh(int level) {
  const TrackWorld* world = CurrentWorld;
  if (!world || modelIndex < 0 || modelIndex >= world->modelCount || level < 0 || level >= levelCount) return nullptr;
  WorldModel& model = const_cast<WorldModel&>(world->models[static_cast<size_t>(modelIndex)]);
  FixedMatrix rotation;
  rotation.SetRotationZYX(AngleOfRadians(heading), AngleOfRadians(pitch), AngleOfRadians(roll));
  const int32_t scale = SafeRound(model.scale * 65536.0);
  FixedTransform place;
  for (int r = 0; r < 3; ++r) {
    // Only the placing matrix carries the scale. The plain rotation is kept apart and passed on
    // beside it, so directions turned by it are not stretched.
    for (int c = 0; c < 3; ++c) place.matrix.m[r][c] = FixedMul(rotation.m[r][c], scale);
  }
  // x and y are already fixed point; only height needs converting.
  place.position = {x, y, SafeRound(height * 65536.0)};

  if (model.kind == WORLD_MODEL_OBJECT && model.node) {
    model.node->ResolveTextures(true, false, 0, 0xFFFFFFFFu);
    auto* batch = new LitVertexBatch;
    model.node->FillLitBatch(*batch, place, rotation, level, 0);
    // Nobody else holds this batch yet, so it has to be deleted before null is returned.
    if (batch->triangles.empty()) {
      delete batch;
      return nullptr;
    }
    for (const MaterialRange& range : batch->ranges) {
      if (range.flags & RANGE_ALPHA) sortedAlpha = 1;
    }
    return batch;
  }
  if (model.kind != WORLD_MODEL_SHAPE || !model.shape) return nullptr;
  return BuildLatheMesh(*model.shape, *world, place, rotation, levels[level].segmentCount, levels[level].levelFlag,
                        &sortedAlpha);
}

// Turns the shape's outline about its own axis, with x as the radius and y as the distance along
// the axis. The alpha pointer may be null; otherwise it is set to 1 when a kept strip blends and
// is left alone if none does. The caller owns the result.
DrawBatch* BuildLatheMesh(const PointSetShape& shape, const TrackWorld& world, const FixedTransform& place,
                          const FixedMatrix& rotation, int sectors, int flagValue, uint8_t* alpha) {
  (void)flagValue;
  const std::vector<StripMaterial>& materials = WorldStripMaterials(world);
  const int points = shape.Count();
  if (materials.empty() || points <= 0 || shape.strips.empty()) return nullptr;
  // Fewer than three sectors cannot enclose an area.
  sectors = std::clamp(sectors, 3, 256);
  std::vector<StripProfileSegment> profile;
  for (const SurfaceStrip& s : shape.strips) {
    if (s.a < 0 || s.b < 0 || s.a >= points || s.b >= points || s.material >= materials.size()) continue;
    if (profile.size() >= static_cast<size_t>(STRIP_MAX_PROFILE)) break;
    StripProfileSegment p;
    p.firstPoint = s.a;
    p.secondPoint = s.b;
    p.material = s.material;
    profile.push_back(p);
    if (alpha && world.materials.entries[s.material].alphaBlend) *alpha = 1;
  }
  if (profile.empty()) return nullptr;
  float widest = 0;
  for (const PointF& p : shape.points) widest = std::max(widest, p.x);
  StripBuildSettings settings;
  settings.materials = materials.data();
  settings.materialCount = static_cast<int>(materials.size());
  settings.profile = profile.data();
  settings.profileCount = static_cast<int>(profile.size());
  settings.pointsPerRow = points;
  settings.rowCount = sectors + 1;
  settings.materialStrips = true;
  // One repeat of the texture round the rim.
  settings.repeatScale = static_cast<float>(sectors);

  std::vector<FixedVector> row(static_cast<size_t>(points));
  std::vector<FixedVector> stripNormals, normals(profile.size() * 2);
  auto place_row = [&](float s, float c) {
    for (int i = 0; i < points; ++i) {
      const PointF& p = shape.points[static_cast<size_t>(i)];
      // At angle 0 (s = 0, c = 1) a point of radius 2 lies at (0, 2) across the axis, and a
      // quarter turn on at (-2, 0), before place scales, turns and moves it.
      const FixedVector local = {SafeRound(-s * p.x * 65536.0), SafeRound(c * p.x * 65536.0), SafeRound(p.y * 65536.0)};
      FixedTransform::Apply(place, local, row[static_cast<size_t>(i)]);
    }
    shape.ComputeStripNormals(stripNormals, rotation, SafeRound(s * 65536.0), SafeRound(c * 65536.0));
    // The strips the profile kept, in order.
    size_t k = 0;
    // stripNormals has a pair for each strip of the shape, while the profile may have dropped
    // some. Walking both in order pairs them up: if strip 0 was dropped, profile entry 0 takes the
    // pair at 2 and 3.
    for (size_t j = 0; j < shape.strips.size() && k < profile.size(); ++j) {
      const SurfaceStrip& st = shape.strips[j];
      if (st.a != profile[k].firstPoint || st.b != profile[k].secondPoint || st.material != profile[k].material) continue;
      normals[2 * k] = stripNormals[2 * j];
      normals[2 * k + 1] = stripNormals[2 * j + 1];
      ++k;
    }
  };
  StripBuilder& builder = TrackStripBuilder;
  place_row(0.0f, 1.0f);
  if (!builder.Build(settings, row.data(), normals.data())) return nullptr;
  // A full turn in radians split evenly: 4 sectors give steps of about 1.571.
  const float step = 6.2831853f / static_cast<float>(sectors);
  float a = 0;
  for (int k = 1; k < sectors; ++k) {
    a += step;
    place_row(Sin(a), Cos(a));
    // As with the curve surfaces, a refused row ends the mesh early but keeps what has been built.
    if (!builder.AddSection(row.data(), normals.data())) return Finished(builder);
  }
  // The rows placed so far number sectors, one short of rowCount. The last is passed without
  // points, and the normals are still those of the row before it.
  builder.AddSection(nullptr, normals.data());
  return Finished(builder);
}

}  // namespace qov
