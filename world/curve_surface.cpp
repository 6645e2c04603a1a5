/*
 * Stretches a patch of ground between two end profiles and measures its bounds. Load fills in the
 * curve and strip records and the profile indices; Build needs the profile pointers linked by
 * then. Build lays out two corners and two across vectors, then BuildCurve gives each curve a
 * lateral cubic u(t) and a height cubic, with t running from 0 at profile A to 1 at profile B in
 * 16.16. SurfacePoint turns t and a curve into a world point from that shared state, RowPoints
 * collects such points into rows, and BuildMesh walks the rows for the box and the radius.
 */
#include "world/curve_surface.h"

#include <algorithm>
#include <cmath>

#include "core/data_file.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "world/attach_point.h"
#include "world/fixed_ops.h"

namespace qov {

namespace {

constexpr double PI = 3.14159265358979323846;
// Turn angles of the curve ends stay short of a right angle (0.46 pi).
constexpr float MAX_TURN = 1.4451327f;

// Offsets a point by a 16.16 distance along a 16.16 direction, in plan: the result's z is 0. The
// sum is taken in 64 bits so that it cannot overflow before Low32 narrows it.
FixedVector Along(const FixedVector& from, const FixedVector& dir, int32_t amount) {
  return {Low32(int64_t{from.x} + FixedMul(dir.x, amount)), Low32(int64_t{from.y} + FixedMul(dir.y, amount)), 0};
}

int32_t Length2D(const FixedVector& a, const FixedVector& b) {
  return IntLength2D(Low32(int64_t{b.x} - a.x), Low32(int64_t{b.y} - a.y));
}

}  // namespace

void CurveSurfaceObject::Destroy() {
  curves.clear();
  strips.clear();
  // The contact constants hold indices into the curves and strips, so they must go when those are
  // emptied.
  contact = ContactConstants{};
  MeshWorldObject::Destroy();
}

// Returns false on a short file or a refused curve count. The profiles are known here by index
// alone.
bool CurveSurfaceObject::Load(DataFile& file, int version) {
  flags = file.ReadInt();
  sideA = file.ReadInt();
  profileIndexA = file.ReadInt();
  sideB = file.ReadInt();
  profileIndexB = file.ReadInt();
  rowLength = file.ReadFloat();
  textureLength = file.ReadFloat();
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  // The contact test and the mesh rows hold at most MAX_V curves: a piece
  // with more is refused rather than read past those arrays.
  if (count < 0 || count > MAX_V || static_cast<uint64_t>(count) * 28 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  curves.resize(static_cast<size_t>(count));
  // A record is 28 bytes, the figure in the size check above: two 4-byte indices, four single
  // bytes and four 4-byte floats. The two bytes read and dropped keep the stream in step.
  for (SurfaceCurve& c : curves) {
    c.indexA = file.ReadInt();
    c.indexB = file.ReadInt();
    c.kind = static_cast<uint8_t>(file.ReadByte());
    c.secondByte = static_cast<uint8_t>(file.ReadByte());
    file.ReadByte();
    file.ReadByte();
    c.heightSlopeA = file.ReadFloat();
    c.turnA = file.ReadFloat();
    c.heightSlopeB = file.ReadFloat();
    c.turnB = file.ReadFloat();
  }
  if (!ReadSurfaceStrips(file, version, count, strips)) return false;
  checkpointIndex = static_cast<uint8_t>(file.ReadByte());
  checkpointDirectionMask = static_cast<uint8_t>(file.ReadByte());
  if (checkpointDirectionMask == 0 && version < CURVE_DIRECTION_MASK_VERSION) checkpointDirectionMask = 3;
  checkpointConfigMask = static_cast<uint16_t>(file.ReadShort());
  keptValue = file.ReadInt();
  detailDistance = file.ReadFloat();
  if (file.Overrun()) return false;
  // The base class's data follows this piece's own fields, so it has to be read last.
  return MeshWorldObject::Load(file, version);
}

void CurveSurfaceObject::Build() {
  // The contact constants depend on the geometry about to change, so they are marked stale even if
  // the build stops early.
  contact.ready = false;
  if (!profileA || !profileB) {
    SetBoxToPoint();
    sphereCentre = {x, y, 0};
    sphereRadius = 0;
    return;
  }
  AttachPointObject& a = *profileA;
  AttachPointObject& b = *profileB;
  // This writes into profile B itself, and must come before B's heading and points are used below.
  // Points of B beyond A's count keep their values. A spanning B is left alone and the flag is
  // dropped.
  if (flags & CURVE_COPY_PROFILE) {
    if (b.IsSpanning()) {
      flags &= ~CURVE_COPY_PROFILE;
    } else {
      b.heading = a.heading;
      std::copy_n(a.points.begin(), std::min(a.points.size(), b.points.size()), b.points.begin());
    }
  }
  x = Low32((int64_t{a.x} + b.x) >> 1);
  y = Low32((int64_t{a.y} + b.y) >> 1);

  const double headingA = a.heading + (sideA != 1 ? PI : 0.0);
  const double headingB = b.heading + (sideB != 1 ? PI : 0.0);
  endDirA = {SafeRound(Cos(headingA) * 65536.0), SafeRound(Sin(headingA) * 65536.0), 0};
  // B's direction is negated, as its point offsets are below, so that both ends measure sideways
  // the same way. With equal headings, sideA = 1 and sideB other than 1, B's half turn and the
  // minus sign cancel and endDirB equals endDirA.
  endDirB = {SafeRound(-Cos(headingB) * 65536.0), SafeRound(-Sin(headingB) * 65536.0), 0};

  // The lateral range at each end, widened by a metre on a side whose
  // outermost curve may bend beyond it.
  int32_t minA = 0, maxA = 0, minB = 0, maxB = 0;
  if (!curves.empty()) {
    minA = minB = INT32_MAX;
    maxA = maxB = INT32_MIN;
    for (const SurfaceCurve& c : curves) {
      int32_t offA = a.PointOffset(sideA, c.indexA), offB = Low32(-int64_t{b.PointOffset(sideB, c.indexB)});
      minA = std::min(minA, offA);
      maxA = std::max(maxA, offA);
      minB = std::min(minB, offB);
      maxB = std::max(maxB, offB);
    }
    // A side counts as a firm edge only when one straight curve is outermost at both ends; being
    // outermost at one end is not enough.
    bool lowEdge = false, highEdge = false;
    for (const SurfaceCurve& c : curves) {
      if (c.kind != CURVE_STRAIGHT) continue;
      int32_t offA = a.PointOffset(sideA, c.indexA), offB = Low32(-int64_t{b.PointOffset(sideB, c.indexB)});
      if (offA == minA && offB == minB) lowEdge = true;
      if (offA == maxA && offB == maxB) highEdge = true;
    }
    if (!lowEdge) {
      minA = Low32(int64_t{minA} - FIXED_ONE);
      minB = Low32(int64_t{minB} - FIXED_ONE);
    }
    if (!highEdge) {
      maxA = Low32(int64_t{maxA} + FIXED_ONE);
      maxB = Low32(int64_t{maxB} + FIXED_ONE);
    }
    // BuildCurve divides by these widths, so they must not be zero. A single straight curve at
    // offset 0 is its own low and high edge, giving 0 to 0; this opens the range to -1 m to 1 m.
    if (minA == maxA) {
      minA = Low32(int64_t{minA} - FIXED_ONE);
      maxA = Low32(int64_t{maxA} + FIXED_ONE);
    }
    if (minB == maxB) {
      minB = Low32(int64_t{minB} - FIXED_ONE);
      maxB = Low32(int64_t{maxB} + FIXED_ONE);
    }
  }

  const FixedVector posA = {a.x, a.y, 0}, posB = {b.x, b.y, 0};
  const FixedVector lowA = Along(posA, endDirA, minA), lowB = Along(posB, endDirB, minB);
  const FixedVector highA = Along(posA, endDirA, maxA), highB = Along(posB, endDirB, maxB);
  const int32_t lowLength = Length2D(lowA, lowB), highLength = Length2D(highA, highB);
  pieceLength = Low32((int64_t{lowLength} + highLength) >> 1);
  // The shorter side edge is the patch's reference edge.
  const bool highRef = highLength <= lowLength;
  // The reference edge is where u = 0. From the low edge u runs 0 to 1, from the high edge -1 to
  // 0. With a range of -2 m to 6 m, offset 0 is u = 2/8 = 0.25 from the low edge or -6/8 = -0.75
  // from the high one, and both give the same place.
  cornerA = highRef ? highA : lowA;
  cornerB = highRef ? highB : lowB;
  const int32_t refA = highRef ? maxA : minA, refB = highRef ? maxB : minB;
  const int32_t wA = Low32(int64_t{maxA} - minA), wB = Low32(int64_t{maxB} - minB);
  acrossA = {FixedMul(endDirA.x, wA), FixedMul(endDirA.y, wA), 0};
  acrossB = {FixedMul(endDirB.x, wB), FixedMul(endDirB.y, wB), 0};

  for (SurfaceCurve& c : curves) BuildCurve(c, headingA, headingB, refA, refB, wA, wB);
  BuildLevels();

  if (curves.empty()) {
    SetBoxToPoint();
    sphereCentre = {x, y, 0};
    sphereRadius = 0;
    heightLow = heightHigh = 0;
    return;
  }
  // The order matters: this pass sets sphereCentre, from which the next measures the radius. Both
  // need the cubics and the levels worked above.
  BuildMesh(0, CURVE_MESH_BOUNDS);
  BuildMesh(0, CURVE_MESH_RADIUS);
  PrepareContact();
}

void CurveSurfaceObject::BuildCurve(SurfaceCurve& c, double headingA, double headingB, int32_t refA, int32_t refB,
                                    int32_t wA, int32_t wB) {
  const AttachPointObject& a = *profileA;
  const AttachPointObject& b = *profileB;
  c.endsCoincide = 0;
  // Two ends that are both spanning or flagged force the curve straight, whatever kind was loaded,
  // before the kind is used below.
  if ((a.IsSpanning() || a.PointFlag(sideA, c.indexA)) && (b.IsSpanning() || b.PointFlag(sideB, c.indexB))) {
    c.kind = CURVE_STRAIGHT;
    c.endsCoincide = a.GetPointPosition(sideA, c.indexA) == b.GetPointPosition(sideB, c.indexB) ? 1 : 0;
  }
  const int32_t offA = a.PointOffset(sideA, c.indexA), offB = Low32(-int64_t{b.PointOffset(sideB, c.indexB)});
  const int32_t uA = FixedDiv(int64_t{offA} - refA, wA), uB = FixedDiv(int64_t{offB} - refB, wB);
  // These chords join the two ends at a constant u, one at uA and one at uB. They give the
  // surface's direction at either end before any change of u is added.
  const FixedVector paA = Along(cornerA, acrossA, uA), pbA = Along(cornerB, acrossB, uA);
  const FixedVector paB = Along(cornerA, acrossA, uB), pbB = Along(cornerB, acrossB, uB);
  const FixedVector chord0 = pbA - paA, chord1 = pbB - paB;
  // The clamp keeps Tan below about 7.9 in size, so a turn near a right angle cannot produce a
  // runaway slope.
  const float turnA = std::clamp(a.PointTurn(sideA, c.indexA) + c.turnA, -MAX_TURN, MAX_TURN);
  const float turnB = std::clamp(b.PointTurn(sideB, c.indexB) + c.turnB, -MAX_TURN, MAX_TURN);

  if (c.kind == CURVE_BENDS) {
    // Each end leaves its profile square to it, turned by the end's turn
    // angle: the slope cancels the chord's drift along the profile.
    int64_t along0 = SafeRound64(chord0.x * Cos(headingA) + chord0.y * Sin(headingA));
    int64_t along1 = SafeRound64(chord1.x * Cos(headingB) + chord1.y * Sin(headingB));
    int64_t length0 = IntLength2D(chord0.x, chord0.y), length1 = -int64_t{IntLength2D(chord1.x, chord1.y)};
    int64_t m0 = along0 + SafeRound64(Tan(static_cast<double>(turnA)) * static_cast<double>(length0));
    int64_t m1 = along1 + SafeRound64(Tan(static_cast<double>(turnB)) * static_cast<double>(length1));
    // Dividing by the width turns metres along the profile into u. If the chord drifts 2 m along
    // an 8 m wide profile A with no turn, the starting slope is -2/8 = -0.25. B's slope has the
    // opposite sign because endDirB runs against its heading.
    c.lateralCubic.SetHermite(uA, uB, FixedDiv(-m0, wA), FixedDiv(m1, wB));
  } else {
    c.lateralCubic.SetLinear(uA, uB);
  }

  const int32_t hA = a.PointHeight(sideA, c.indexA), hB = b.PointHeight(sideB, c.indexB);
  if (c.kind == CURVE_STRAIGHT) {
    c.heightCubic.SetLinear(hA, hB);
  } else {
    // Profile slopes are rise per unit of length, while the cubic wants rise per whole t, hence
    // the factor. A slope of 0.1 over 50 m becomes 5 m, or 327680.
    double length = Length2D(paA, pbB);
    double slopeA = static_cast<double>(a.PointSlope(sideA, c.indexA) + c.heightSlopeA);
    double slopeB = static_cast<double>(c.heightSlopeB - b.PointSlope(sideB, c.indexB));
    c.heightCubic.SetHermite(hA, hB, SafeRound(length * slopeA), SafeRound(length * slopeB));
  }
}

// Chooses the row counts from pieceLength, so that must be set first. 100 m at 5 m per row gives
// levels of 20, 10 and 1 rows. With 3 rows the halved level would be a single row, so it is left
// out and the levels are 3 and 1.
void CurveSurfaceObject::BuildLevels() {
  double rows = pieceLength / 65536.0 / static_cast<double>(rowLength);
  const int n = static_cast<int>(std::clamp<int64_t>(SafeRound64(rows), 1, CURVE_MAX_ROWS));
  for (DetailLevel& level : levels) level = DetailLevel{};
  levelCount = 0;
  auto add = [this](int rowCount, double metres) {
    DetailLevel& level = levels[levelCount++];
    level.segmentCount = static_cast<int16_t>(rowCount);
    level.levelDistance = FixedOfMetres(metres);
  };
  if (flags & CURVE_SINGLE_LEVEL) {
    add(n, 16384.0);
    return;
  }
  add(n, detailDistance);
  if (n / 2 > 1) add(n / 2, 2.0 * detailDistance);
  add(1, 4096.0);
}

int CurveSurfaceObject::RowCount(int level) const {
  if (level < 0 || level >= levelCount) return 1;
  // At least 1, because RowPoints divides by the row count.
  return std::max<int>(1, levels[level].segmentCount);
}

// Blends the corner and the across vector by t, then goes u of the way across. Halfway between
// corners at x = 0 and x = 100 m, with both across vectors 8 m along y and u = 0.25, the point is
// (50, 2). The index is not checked.
FixedVector CurveSurfaceObject::SurfacePoint(int i, int32_t t) const {
  const SurfaceCurve& c = curves[static_cast<size_t>(i)];
  const int32_t u = CubicValue(c.lateralCubic, t);
  const int32_t sx = Low32(acrossA.x + int64_t{FixedMul(t, Low32(int64_t{acrossB.x} - acrossA.x))});
  const int32_t sy = Low32(acrossA.y + int64_t{FixedMul(t, Low32(int64_t{acrossB.y} - acrossA.y))});
  return {Low32(cornerA.x + int64_t{FixedMul(t, Low32(int64_t{cornerB.x} - cornerA.x))} + FixedMul(u, sx)),
          Low32(cornerA.y + int64_t{FixedMul(t, Low32(int64_t{cornerB.y} - cornerA.y))} + FixedMul(u, sy)),
          CubicValue(c.heightCubic, t)};
}

void CurveSurfaceObject::RowPoints(int r, int n, FixedVector* row) const {
  const size_t count = std::min<size_t>(curves.size(), MAX_V);
  const int32_t t = FixedDiv(r, n);
  for (size_t i = 0; i < count; ++i) {
    const SurfaceCurve& c = curves[i];
    if (r == 0) {
      // End rows take the profiles' own points instead of evaluating the cubics, so they match the
      // profiles without rounding differences.
      row[i] = profileA->GetPointPosition(sideA, c.indexA);
    } else if (r == n) {
      row[i] = profileB->GetPointPosition(sideB, c.indexB);
    } else if (!c.endsCoincide) {
      row[i] = SurfacePoint(static_cast<int>(i), t);
    }
  }
}

void CurveSurfaceObject::BuildMesh(int level, int mode) {
  if (curves.empty() || !profileA || !profileB || (mode != CURVE_MESH_BOUNDS && mode != CURVE_MESH_RADIUS)) return;
  const int n = RowCount(level);
  FixedVector row[MAX_V];
  const size_t count = std::min<size_t>(curves.size(), MAX_V);
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  double farthest = 0;
  const FixedVector centre = sphereCentre;
  for (int r = 0; r <= n; ++r) {
    RowPoints(r, n, row);
    for (size_t i = 0; i < count; ++i) {
      const FixedVector& p = row[i];
      if (r == 0 && i == 0) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        minZ = maxZ = p.z;
      }
      minX = std::min<int64_t>(minX, p.x);
      maxX = std::max<int64_t>(maxX, p.x);
      minY = std::min<int64_t>(minY, p.y);
      maxY = std::max<int64_t>(maxY, p.y);
      minZ = std::min<int64_t>(minZ, p.z);
      maxZ = std::max<int64_t>(maxZ, p.z);
      // Differences of 16.16 coordinates can need 33 bits and their squares more than 64, so the
      // distances are summed as doubles.
      double dx = static_cast<double>(p.x) - centre.x, dy = static_cast<double>(p.y) - centre.y,
             dz = static_cast<double>(p.z) - centre.z;
      farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    }
  }
  if (mode == CURVE_MESH_BOUNDS) {
    boxMinX = Low32(minX);
    boxMaxX = Low32(maxX);
    boxMinY = Low32(minY);
    boxMaxY = Low32(maxY);
    heightLow = Low32(minZ);
    heightHigh = Low32(maxZ);
    sphereCentre = {Low32((minX + maxX) / 2), Low32((minY + maxY) / 2), Low32((minZ + maxZ) / 2)};
  } else {
    // The radius reaches the farthest row point of this level; the surface between rows is not
    // sampled.
    sphereRadius = SafeRound(std::sqrt(farthest));
  }
}

}  // namespace qov
