/*
 * Loads a profile of points, each an offset along a heading and a height, with triangular panels
 * between them, and derives its placement, bounding sphere, panel sides and texture coordinates.
 * Load must succeed before Build, which first runs BuildSpanning for a profile stretched between
 * two others and later BuildPanels. The Point functions list the points forward for side 1, and
 * backward with offset and slope negated for the other side. A spanning profile reads its sources
 * as they stand, so they need their final position and offsets first.
 */
#include "world/attach_point.h"

#include <algorithm>
#include <cmath>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "graphics/mesh_builder.h"
#include "world/fixed_ops.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// Texture coordinates are fractions of the texture stored in 16 bits.
uint16_t TextureUnit(double value) { return static_cast<uint16_t>(std::clamp<int64_t>(SafeRound64(value * 65535.0), 0, 65535)); }

}  // namespace

void AttachPointObject::Destroy() {
  panels.clear();
  points.clear();
}

bool AttachPointObject::Load(DataFile& file, int) {
  flags = static_cast<uint16_t>(file.ReadShort());
  material = static_cast<uint16_t>(file.ReadShort());
  extraValue = (flags & ATTACH_EXTRA_VALUE) ? file.ReadFloat() : 0.0f;
  heading = file.ReadFloat();
  int pointCount = file.ReadByte();
  int panelCount = file.ReadByte();
  sourceIdA = static_cast<uint8_t>(file.ReadByte());
  sourceIdB = static_cast<uint8_t>(file.ReadByte());
  if (flags & ATTACH_SPANNING) {
    sourceA = static_cast<int16_t>(file.ReadShort());
    sourceB = static_cast<int16_t>(file.ReadShort());
  }
  if (file.Overrun()) return false;
  points.resize(static_cast<size_t>(pointCount));
  for (AttachPoint& p : points) {
    p.height = file.ReadInt();
    p.offset = file.ReadInt();
    p.slope = file.ReadFloat();
    p.turn = file.ReadFloat();
    p.id = static_cast<uint8_t>(file.ReadByte());
    file.ReadBytes(p.bytes, 3);
  }
  panels.resize(static_cast<size_t>(panelCount));
  for (AttachPanel& panel : panels) {
    file.ReadBytes(panel.corners, 3);
    panel.side = static_cast<uint8_t>(file.ReadByte());
    // BuildPanels indexes points with these corners unchecked. The test also refuses panels in a
    // record without points, as every corner is then too large.
    for (uint8_t c : panel.corners) {
      // A panel corner names one of the profile's own points.
      if (c >= pointCount) {
        file.SetOverrun();
        return false;
      }
    }
  }
  return !file.Overrun();
}

const AttachPoint* AttachPointObject::PointSeen(int side, int i) const {
  int n = PointCount();
  // Side 1 counts forward, any other value backward: of five points, i = 1 gives k = 1 or k = 3.
  int k = side == 1 ? i : n - 1 - i;
  if (k < 0 || k >= n) return nullptr;
  return &points[static_cast<size_t>(k)];
}

int32_t AttachPointObject::PointHeight(int side, int i) const {
  const AttachPoint* p = PointSeen(side, i);
  return p ? p->height : 0;
}

int32_t AttachPointObject::PointOffset(int side, int i) const {
  const AttachPoint* p = PointSeen(side, i);
  if (!p) return 0;
  // The negation is done in 64 bits because -2147483648 has no positive counterpart in 32.
  return side == 1 ? p->offset : Low32(-int64_t{p->offset});
}

float AttachPointObject::PointSlope(int side, int i) const {
  const AttachPoint* p = PointSeen(side, i);
  if (!p) return 0;
  return side == 1 ? p->slope : -p->slope;
}

float AttachPointObject::PointTurn(int side, int i) const {
  const AttachPoint* p = PointSeen(side, i);
  return p ? p->turn : 0;
}

uint8_t AttachPointObject::PointFlag(int side, int i) const {
  const AttachPoint* p = PointSeen(side, i);
  return p ? p->id : 0;
}

FixedVector AttachPointObject::LateralPosition(int32_t offset, int32_t height) const {
  return {Low32(x + SafeRound64(std::cos(static_cast<double>(heading)) * offset)),
          Low32(y + SafeRound64(std::sin(static_cast<double>(heading)) * offset)), height};
}

FixedVector AttachPointObject::GetPointPosition(int side, int i) const {
  int n = PointCount();
  int k = side == 1 ? i : n - 1 - i;
  if (IsSpanning() && sourceProfileA && sourceProfileB) {
    // The k-th match over source A's points, then source B's.
    int count = 0;
    // The count runs on from A into B, the order in which BuildSpanning fills the points: with two
    // matches in A, k = 3 is B's second. With too few matches the profile's own point is used.
    for (int s = 0; s < 2; ++s) {
      const AttachPointObject& source = s == 0 ? *sourceProfileA : *sourceProfileB;
      const uint8_t id = s == 0 ? sourceIdA : sourceIdB;
      for (const AttachPoint& p : source.points) {
        if (p.id != id) continue;
        if (count++ == k) return source.LateralPosition(p.offset, p.height);
      }
    }
  }
  const AttachPoint* p = PointSeen(side, i);
  if (!p) return {x, y, 0};
  FixedTransform t;
  t.matrix.SetRotationZ(AngleOfRadians(heading));
  t.position = {x, y, 0};
  FixedVector out;
  // The offset is taken without PointOffset's change of sign: the side only picks the point, whose
  // place in the world is the same from both sides.
  FixedTransform::Apply(t, {p->offset, 0, p->height}, out);
  return out;
}

void AttachPointObject::BuildSpanning() {
  if (!sourceProfileA || !sourceProfileB) return;
  FixedVector remembered[2];
  bool found[2] = {false, false};
  size_t next = 0;
  size_t fromA = 0;
  for (int s = 0; s < 2; ++s) {
    const AttachPointObject& source = s == 0 ? *sourceProfileA : *sourceProfileB;
    const uint8_t id = s == 0 ? sourceIdA : sourceIdB;
    for (const AttachPoint& p : source.points) {
      if (p.id != id) continue;
      // The matches fill this profile's own points and no more.
      if (next < points.size()) points[next++].height = p.height;
      // Each match overwrites the one before, so the last match in each source sets that end of
      // the span.
      remembered[s] = source.LateralPosition(p.offset, 0);
      found[s] = true;
    }
    if (s == 0) fromA = next;
  }
  // Without a match in each source the profile has nothing to span.
  if (!found[0] || !found[1]) return;
  int64_t dx = int64_t{remembered[1].x} - remembered[0].x, dy = int64_t{remembered[1].y} - remembered[0].y;
  int32_t d = IntLength2D(Low32(dx), Low32(dy));
  x = Low32((int64_t{remembered[0].x} + remembered[1].x) >> 1);
  y = Low32((int64_t{remembered[0].y} + remembered[1].y) >> 1);
  heading = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  // Points matched in A go to one end, those matched in B to the other. The shift rounds down, so
  // d = 5 gives -3 and 2, which still lie 5 apart.
  for (size_t k = 0; k < next; ++k) points[k].offset = k < fromA ? (-d) >> 1 : d >> 1;
}

void AttachPointObject::Build() {
  if (IsSpanning()) BuildSpanning();
  SetBoxToPoint();
  sphereRadius = 0;

  if (!points.empty()) {
    int32_t lo = points[0].offset, hi = lo;
    for (const AttachPoint& p : points) {
      lo = std::min(lo, p.offset);
      hi = std::max(hi, p.offset);
    }
    // Points with id 1 or 2 snap to the lowest or highest offset: among -300, -100 and 250, id 1
    // at -100 moves to -300. The extremes themselves do not change, so building again gives the
    // same offsets.
    for (AttachPoint& p : points) {
      if (p.id == 1) p.offset = lo;
      if (p.id == 2) p.offset = hi;
      p.u = p.v = 0;
    }
  }
  // BuildPanels sets these bits anew; without the clearing, bits from an earlier build would stay.
  flags &= static_cast<uint16_t>(~(ATTACH_ALPHA | ATTACH_BACK_PANEL | ATTACH_FRONT_PANEL));
  sphereCentre = {x, y, 0};
  if (!panels.empty()) BuildPanels();
}

void AttachPointObject::BuildPanels() {
  const AttachPoint& first = points[panels[0].corners[0]];
  int32_t lo = first.offset, hi = lo, low = first.height, high = low;
  for (const AttachPanel& panel : panels) {
    for (uint8_t c : panel.corners) {
      const AttachPoint& p = points[c];
      lo = std::min(lo, p.offset);
      hi = std::max(hi, p.offset);
      low = std::min(low, p.height);
      high = std::max(high, p.height);
    }
  }
  for (AttachPanel& panel : panels) {
    const AttachPoint& p0 = points[panel.corners[0]];
    const AttachPoint& p1 = points[panel.corners[1]];
    const AttachPoint& p2 = points[panel.corners[2]];
    // The sign tells which way the corners turn in the offset-height plane: (0, 0), (10, 0), (0,
    // 10) gives 100, the front; swapping the last two gives -100, the back. A triangle without
    // area counts as front. The differences can need 33 bits, so their products may not fit in 64.
    const __int128 cross = static_cast<__int128>(int64_t{p1.offset} - p0.offset) * (int64_t{p2.height} - p0.height) -
                           static_cast<__int128>(int64_t{p1.height} - p0.height) * (int64_t{p2.offset} - p0.offset);
    // A rebuild gives the same side, never both.
    uint8_t side = cross >= 0 ? PANEL_FRONT : PANEL_BACK;
    panel.side = static_cast<uint8_t>((panel.side & ~(PANEL_FRONT | PANEL_BACK)) | side);
    flags |= side == PANEL_FRONT ? ATTACH_FRONT_PANEL : ATTACH_BACK_PANEL;
  }
  int64_t width = int64_t{hi} - lo, range = int64_t{high} - low;
  sphereRadius = IntLength2D(Low32(width / 2), Low32(range / 2));
  FixedTransform t;
  t.matrix.SetRotationZ(AngleOfRadians(heading));
  t.position = {x, y, 0};
  FixedTransform::Apply(t, {Low32((int64_t{lo} + hi) / 2), 0, Low32((int64_t{low} + high) / 2)}, sphereCentre);

  const TrackWorld* world = CurrentWorld;
  // A zero width or range would be a divisor below. On this return u and v keep the 0 that Build
  // gave them.
  if (!(flags & ATTACH_TEXTURED) || width == 0 || range == 0 || !world || material >= world->materials.Count()) return;
  const WorldMaterial& m = world->materials.entries[material];
  if (TextureNameEndsWith(m.textureName, "ALPHA") || TextureNameEndsWith(m.textureName, "ALP15") ||
      TextureNameEndsWith(m.textureName, "ALP24") || TextureNameEndsWith(m.textureName, "ATEST")) {
    flags |= ATTACH_ALPHA;
  }
  const double su = m.textureBytes[0] / 64.0, sv = m.textureBytes[1] / 64.0;
  const double ou = m.textureBytes[2] / 64.0, ov = m.textureBytes[3] / 64.0;
  const float* k = TextureTransform(m.textureOrientation);
  for (AttachPoint& p : points) {
    // u runs from ou at lo to ou + su at hi, and v falls from 1 - ov at the lowest height to 1 -
    // ov - sv at the highest. The orientation's 2x2 matrix and shift come next, and TextureUnit
    // clamps the result, so a texture does not repeat across a panel.
    double u = (static_cast<double>(p.offset) - lo) * su / static_cast<double>(width) + ou;
    double v = (1.0 - ov) - (static_cast<double>(p.height) - low) * sv / static_cast<double>(range);
    p.u = TextureUnit(k[0] * u + k[1] * v + k[4]);
    p.v = TextureUnit(k[2] * u + k[3] * v + k[5]);
  }
}

}  // namespace qov
