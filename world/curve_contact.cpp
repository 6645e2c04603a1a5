// The contact test of a drivable surface piece: where a probe segment
// crosses the strips, with the normal, material, check point and bump of
// the crossing. It runs for every contact point and wheel each step and
// takes no memory.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/curve_surface.h"
#include "world/fixed_ops.h"
#include "world/safe_round.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// 0.01 m: how far beyond a profile line a point still belongs to the piece.
constexpr int32_t END_LINE_SLACK = 656;

// 16.16 product of values that odd files can make large: worked wide
// enough never to overflow, cut to 32 bits like the other products.
int32_t Mul(int64_t a, int64_t b) { return Low32(static_cast<int64_t>((static_cast<__int128>(a) * b) >> 16)); }

// The blend a + k (b - a) of two coefficients.
int64_t Blend(int32_t a, int32_t b, int32_t k) { return int64_t{a} + Mul(k, int64_t{b} - a); }

// A bump texel index 0-255 from a coordinate inside a period of 2^s units.
int32_t BumpIndex(uint32_t inPeriod, int s) {
  return static_cast<int32_t>((s >= 8 ? inPeriod >> (s - 8) : inPeriod << (8 - s)) & 255);
}

}  // namespace

bool CurveSurfaceObject::MayTouch(int32_t px, int32_t py, int32_t radius) {
  const FixedVector backA = {-endDirA.x, -endDirA.y, 0};
  return !(FixedCross2D(px, py, cornerB, endDirB) > radius || FixedCross2D(px, py, cornerA, backA) > radius);
}

void CurveSurfaceObject::ApplyBump(uint32_t word, int32_t t, const FixedVector& point, uint32_t* bumpKind,
                                   int32_t* bumpBlend, int32_t* bumpHeight) const {
  const int kind = static_cast<int>(word & 255);
  const int32_t amplitude = static_cast<int32_t>((word >> 8) & 255);
  // A period of 2^s units; shifts stay in range for any shift byte.
  const int s = std::min<int>(static_cast<int>((word >> 16) & 255), 30);
  const int64_t period = int64_t{1} << s;
  const int64_t periods = std::max<int64_t>(1, (period / 2 + pieceLength) / period);
  const int64_t step = std::max<int64_t>(1, 65536 / periods);
  const int32_t phase = static_cast<int32_t>(((int64_t{t} * 65536) / step) & 0xFFFF);
  int32_t value;
  if (kind == 1) {
    int32_t p = phase > 0x8000 ? 0x10000 - phase : phase;
    value = static_cast<int32_t>((int64_t{p} * 128 * amplitude) >> 16);
  } else if (kind == 2) {
    value = CurrentWorld ? CurrentWorld->bumpProfile[phase >> 8] * amplitude : 0;
  } else {
    const uint32_t mask = static_cast<uint32_t>(period - 1);
    int32_t column = BumpIndex(static_cast<uint32_t>(point.x) & mask, s);
    int32_t row = BumpIndex(static_cast<uint32_t>(point.y) & mask, s);
    value = CurrentWorld ? CurrentWorld->bumpTexture[row * 256 + column] * amplitude : 0;
  }
  if (word == *bumpKind) {
    *bumpHeight = *bumpBlend == 0 ? value : Low32(int64_t{Mul(int64_t{*bumpHeight} - value, *bumpBlend)} + value);
  } else {
    // A new surface: the wheel blends from the height it held.
    *bumpBlend = FIXED_ONE;
    *bumpKind = word;
  }
}

int CurveSurfaceObject::TestContact(const FixedVector& P, const FixedVector& D, ContactTrace& trace, uint32_t* bumpKind,
                                    int32_t* bumpBlend, int32_t* bumpHeight) {
  if (curves.empty() || curves.size() > static_cast<size_t>(MAX_V) || pieceLength <= 0) return 0;
  const FixedVector backA = {-endDirA.x, -endDirA.y, 0};
  if (FixedCross2D(P.x, P.y, cornerB, endDirB) >= END_LINE_SLACK ||
      FixedCross2D(P.x, P.y, cornerA, backA) >= END_LINE_SLACK) {
    return 0;
  }

  // Where along the piece the point lies: the t whose lateral line through
  // the patch passes through it.
  const float unit = 1.0f / 65536.0f;
  const float ex = static_cast<float>(int64_t{cornerB.x} - cornerA.x) * unit;
  const float ey = static_cast<float>(int64_t{cornerB.y} - cornerA.y) * unit;
  const float qx = static_cast<float>(int64_t{P.x} - cornerA.x) * unit;
  const float qy = static_cast<float>(int64_t{P.y} - cornerA.y) * unit;
  const float s0x = static_cast<float>(acrossA.x) * unit, s0y = static_cast<float>(acrossA.y) * unit;
  const float dsx = static_cast<float>(int64_t{acrossB.x} - acrossA.x) * unit;
  const float dsy = static_cast<float>(int64_t{acrossB.y} - acrossA.y) * unit;
  const float qa = ex * dsy - ey * dsx;
  const float qb = ex * s0y + (dsx * qy - dsy * qx) - ey * s0x;
  const float qc = s0x * qy - s0y * qx;
  float t;
  if (std::fabs(qa) >= 0.001f) {
    float disc = qb * qb - 4 * qa * qc;
    if (!(disc >= 0.001f)) return 0;
    t = (0.5f / qa) * (-qb - std::sqrt(disc));
  } else {
    if (!(std::fabs(qb) >= 0.001f)) return 0;
    t = -qc / qb;
  }
  const int32_t T = SafeRound(static_cast<double>(t) * 65536.0);

  const int32_t curveCount = static_cast<int32_t>(curves.size());
  auto colliding = [curveCount](const SurfaceStrip& s) {
    return s.collision && s.a >= 0 && s.a < curveCount && s.b >= 0 && s.b < curveCount;
  };
  int32_t u[MAX_V], h[MAX_V];
  bool used[MAX_V] = {};
  int32_t umin = INT32_MAX, umax = INT32_MIN;
  for (const SurfaceStrip& s : strips) {
    if (!colliding(s)) continue;
    for (int32_t i : {s.a, s.b}) {
      if (used[i]) continue;
      used[i] = true;
      u[i] = CubicValue(curves[static_cast<size_t>(i)].lateralCubic, T);
      h[i] = CubicValue(curves[static_cast<size_t>(i)].heightCubic, T);
      umin = std::min(umin, u[i]);
      umax = std::max(umax, u[i]);
    }
  }
  if (umin > umax) return 0;

  float num, den;
  if (std::fabs(s0x) > std::fabs(s0y)) {
    den = dsx * t + s0x;
    num = qx - t * ex;
  } else {
    den = dsy * t + s0y;
    num = qy - t * ey;
  }
  if (!(std::fabs(den) >= 0.001f)) return 0;
  const int32_t U = SafeRound(static_cast<double>(num / den) * 65536.0);

  const int32_t Ex = Low32(int64_t{cornerB.x} - cornerA.x), Ey = Low32(int64_t{cornerB.y} - cornerA.y);
  const int32_t dSx = Low32(int64_t{acrossB.x} - acrossA.x), dSy = Low32(int64_t{acrossB.y} - acrossA.y);
  const int32_t Sx = Low32(acrossA.x + int64_t{FixedMul(T, dSx)}), Sy = Low32(acrossA.y + int64_t{FixedMul(T, dSy)});
  // The piece's width here; a point more than a metre beyond the outermost
  // colliding curves is off the piece.
  const int64_t w = (int64_t{Sx} * Ey) / pieceLength - (int64_t{Sy} * Ex) / pieceLength;
  if (w >= 256) {
    const int64_t slack = (int64_t{1} << 32) / w;
    if (U < umin - slack || U > umax + slack) return 0;
  }
  const int32_t sLength = IntLength2D(Sx, Sy);
  if (sLength <= 255) return 0;
  const int32_t nx = FixedDiv(Sx, sLength), ny = FixedDiv(Sy, sLength);

  const bool bumps = bumpKind && bumpBlend && bumpHeight;
  const int32_t zb = bumps ? *bumpHeight : 0;
  const int64_t Pz = int64_t{P.z} - zb;
  const int32_t T2 = FixedMul(T, T), T3 = FixedMul(T2, T);
  const TrackWorld* world = CurrentWorld;
  int recorded = 0;

  for (const SurfaceStrip& s : strips) {
    if (!colliding(s)) continue;
    // The strip's segment in the cross-section at T (lateral m, height),
    // with its normal scaled so that the larger part is one.
    const int64_t dh = int64_t{h[s.b]} - h[s.a];
    const int64_t du = int64_t{u[s.b]} - u[s.a];
    const int32_t dhs = FixedDiv(dh, sLength);
    const int64_t m = std::max<int64_t>(std::llabs(int64_t{dhs}), std::llabs(du));
    if (m == 0) continue;
    const int32_t across = FixedDiv(-int64_t{dhs}, m), up = FixedDiv(du, m);

    const int32_t lat = Mul(int64_t{U} - u[s.a], sLength);
    const int64_t z = Pz - h[s.a];
    const int64_t sv = int64_t{Mul(z, up)} + Mul(lat, across);
    if (sv >= 0) continue;
    const int32_t pl = Low32(int64_t{Mul(nx, D.x)} + Mul(ny, D.y));
    const int64_t dn = int64_t{Mul(D.z, up)} + Mul(pl, across);
    if (!(dn < -256 && dn < sv)) continue;
    const int32_t f = FixedDiv(sv, dn);
    if (f <= trace.fraction) continue;

    // The crossing must lie on the strip itself.
    const int64_t latCross = int64_t{lat} - Mul(pl, f);
    const int64_t zCross = (Pz - Mul(D.z, f)) - h[s.a];
    const int64_t duMetres = Mul(du, sLength);
    const int64_t m2 = std::max(std::llabs(dh), std::llabs(duMetres));
    if (m2 <= 255) continue;
    const __int128 g = (static_cast<__int128>(latCross) * duMetres + static_cast<__int128>(zCross) * dh) / m2;
    const __int128 len2 = (static_cast<__int128>(dh) * dh + static_cast<__int128>(duMetres) * duMetres) / m2;
    if (len2 <= 255 || g < -128 || g > len2 + 128) continue;
    const int32_t k = FixedDiv(static_cast<int64_t>(g), static_cast<int64_t>(len2));

    // The normal: across the strip times along the blended curve.
    const SurfaceCurve& ca = curves[static_cast<size_t>(s.a)];
    const SurfaceCurve& cb = curves[static_cast<size_t>(s.b)];
    const int64_t la = Blend(ca.lateralCubic.a, cb.lateralCubic.a, k), lb = Blend(ca.lateralCubic.b, cb.lateralCubic.b, k);
    const int64_t lc = Blend(ca.lateralCubic.c, cb.lateralCubic.c, k), ld = Blend(ca.lateralCubic.d, cb.lateralCubic.d, k);
    const int64_t ha = Blend(ca.heightCubic.a, cb.heightCubic.a, k), hb = Blend(ca.heightCubic.b, cb.heightCubic.b, k);
    const int64_t hc = Blend(ca.heightCubic.c, cb.heightCubic.c, k);
    const int64_t slope = int64_t{Mul(3 * la, T2)} + Mul(2 * lb, T) + lc;
    const int64_t spread = int64_t{Mul(4 * la, T3)} + Mul(3 * lb, T2) + Mul(2 * lc, T) + ld;
    const int64_t atx = Low32(int64_t{Ex} + Mul(slope, acrossA.x) + Mul(spread, dSx));
    const int64_t aty = Low32(int64_t{Ey} + Mul(slope, acrossA.y) + Mul(spread, dSy));
    const int64_t atz = Low32(int64_t{Mul(3 * ha, T2)} + Mul(2 * hb, T) + hc);
    const int64_t aux = Mul(du, nx), auy = Mul(du, ny), auz = dhs;
    const int32_t cx = Low32((auy * atz - auz * aty) >> 16);
    const int32_t cy = Low32((auz * atx - aux * atz) >> 16);
    const int32_t cz = Low32((aux * aty - auy * atx) >> 16);
    const int32_t length = IntLength3D(cx, cy, cz);
    if (length > 0) {
      trace.normal[0] = static_cast<float>(cx) / static_cast<float>(length);
      trace.normal[1] = static_cast<float>(cy) / static_cast<float>(length);
      trace.normal[2] = static_cast<float>(cz) / static_cast<float>(length);
    } else {
      trace.normal[0] = trace.normal[1] = 0;
      trace.normal[2] = 1;
    }
    trace.hit = {Low32(int64_t{P.x} - Mul(D.x, f)), Low32(int64_t{P.y} - Mul(D.y, f)),
                 Low32(Pz - Mul(D.z, f) + zb)};
    const WorldMaterial* material =
        world && s.material < world->materials.Count() ? &world->materials.entries[s.material] : nullptr;
    trace.material = material;
    trace.body = nullptr;
    trace.fraction = f;
    recorded = 1;

    if (checkpointIndex != 0 && world && world->configIndex >= 0 && world->configIndex < 16 &&
        (checkpointConfigMask & (1u << world->configIndex)) && (checkpointDirectionMask & (1u << (world->reversed ? 1 : 0)))) {
      if (ReportingCheckPoints) {
        trace.checkPoint = checkpointIndex;
      } else if (LayoutCheckpointCount == 0) {
        WorldPassCheckPoint(checkpointIndex);
      }
    }
    if (bumps && material) ApplyBump(static_cast<uint32_t>(material->bumpWord), T, P, bumpKind, bumpBlend, bumpHeight);
  }
  return recorded;
}

}  // namespace qov
