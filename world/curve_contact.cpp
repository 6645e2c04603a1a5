// The contact test of a drivable surface piece: where a probe segment
// crosses the strips, with the normal, material, check point and bump of
// the crossing. It runs for every contact point and wheel each step and
// takes no memory.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/safe_round.h"
#include "world/curve_surface.h"
#include "world/fixed_ops.h"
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

// One probe's view of a piece: where along it the probe lies (T), the
// curves' lateral places and heights there, where across it (U), and the
// cross-section line at T.
struct ProbeFrame {
  int32_t T = 0, T2 = 0, T3 = 0;
  int32_t U = 0;
  int32_t u[MAX_V], h[MAX_V];
  uint64_t worked = 0;   // bit i: u[i] and h[i] hold curve i's values
  bool ranged = false;   // the spans below are the piece's ranges, not the values'
  int32_t umin = INT32_MAX, umax = INT32_MIN;
  int32_t hmin = INT32_MAX, hmax = INT32_MIN;
  int32_t Ex = 0, Ey = 0, dSx = 0, dSy = 0, Sx = 0, Sy = 0;
  int32_t sLength = 0, nx = 0, ny = 0;
  int32_t pl = 0;   // the probe's part across the piece
  int32_t zb = 0;   // the wheel's bump height
  int64_t Pz = 0;   // the point's height above the bumps
  // Strips out of the probe's reach (see OutOfReach): whether the bound
  // holds for every strip of the piece, the distance it grants and the
  // limit on the rounded normal's turn, all from the curves' spans.
  bool reachBounded = false;
  int64_t reachMargin = 0;
  int64_t tiltLimit = 0;
  // The same margin with the probe's extent across, as a window of U:
  // where the lateral places are worked without wrapping, a strip whose
  // curves lie beyond it on one side is out of reach without its products
  // (an empty test, INT64_MIN to INT64_MAX, where they may wrap). And the
  // least |du| and |dh| that keep the normal's turn within the bound there.
  int64_t asideLow = INT64_MIN, asideHigh = INT64_MAX;
  int64_t acrossNeed = 0, upNeed = 0;
};

// What the last recorded crossing needs for its normal.
struct Crossing {
  const SurfaceStrip* strip = nullptr;
  int64_t du = 0;
  int32_t dhs = 0, k = 0;
};

namespace {

// SafeRound of x x 65536 for a float x: the common values (from 0 to 256)
// in floats, where the product and the rounding's parts are exact, the
// rest as SafeRound works them.
int32_t FixedOfFloat(float x) {
  const float y = x * 65536.0f;
  if (y >= 0.0f && y < 16777216.0f) return RoundedLength(y);
  return SafeRound(static_cast<double>(x) * 65536.0);
}

// CubicValue at T with the frame's powers of T, worked once.
int32_t CubicAt(const CubicCurve& k, const ProbeFrame& q) {
  return Low32(int64_t{FixedMul(k.a, q.T3)} + FixedMul(k.b, q.T2) + FixedMul(k.c, q.T) + k.d);
}

// The curve's lateral place and height at the frame's T, once.
void WorkCurve(const CurveSurfaceObject& piece, ProbeFrame& q, int i) {
  if ((q.worked >> i) & 1) return;
  const SurfaceCurve& curve = piece.curves[static_cast<size_t>(i)];
  q.u[i] = CubicAt(curve.lateralCubic, q);
  q.h[i] = CubicAt(curve.heightCubic, q);
  q.worked |= uint64_t{1} << i;
}

// Quotients of values that fit 63 bits are worked in 64 bits: the same
// results as the 128-bit quotient, without its slow division.
bool Fits31(int64_t v) { return v > -(int64_t{1} << 31) && v < (int64_t{1} << 31); }

// Strips that a probe cannot cross, found before any division. A crossing
// that the full test keeps lies near the strip: within 129 units of its
// ends along it (the test's own slack), and off its line by no more than
// the rounding of the strip's normal and of the crossing fraction allow.
// That distance is at most 7 + |dn| / 65536 units for the fraction plus
// 1.5 times |normal . strip| for the normal's turn, over the cosine of
// that turn; |normal . strip| is at most 5 + (width + |strip|) / 65536.
// So a strip whose box, grown by a margin above that bound, misses the box
// the probe's crossing must lie in, would be refused by the full test too.
// The bound holds only where no product wraps (checked once per probe for
// every strip from the curves' spans) and where the normal turns less than
// 30 degrees (checked per strip); other strips take the full test.
void BoundReach(ProbeFrame& q, const FixedVector& D) {
  constexpr int64_t LIMIT = int64_t{1} << 31;
  const int64_t sLength = q.sLength;
  const int64_t uSpan = int64_t{q.umax} - q.umin, hSpan = int64_t{q.hmax} - q.hmin;
  const int64_t zFar = std::max(std::llabs(q.Pz - q.hmin), std::llabs(q.Pz - q.hmax));
  q.reachBounded = zFar < LIMIT && uSpan * sLength < (int64_t{1} << 46) && hSpan < (sLength << 15);
  if (!q.reachBounded) return;
  // The largest strip extents across and up, floored products counted.
  const int64_t acrossSpan = (uSpan * sLength >> 16) + 2;
  q.tiltLimit = 2 * (5 * 65536 + sLength + acrossSpan + hSpan);
  q.reachMargin = 512 + (std::llabs(int64_t{D.z}) + std::llabs(int64_t{q.pl}) + 4 * sLength + 4 * (acrossSpan + hSpan)) / 16384;
  const int64_t uFar = std::max(std::llabs(int64_t{q.U} - q.umin), std::llabs(int64_t{q.U} - q.umax));
  if (!(uFar * sLength < (int64_t{1} << 46))) return;
  // For a length s > 0 and R >= 0, x s > R just where x > floor(R / s): the
  // products AsideOfReach would work per strip become bounds worked once.
  const int64_t reachAcross = (q.reachMargin + std::llabs(int64_t{q.pl}) + 2) * 65536;
  const int64_t window = reachAcross / sLength;
  q.asideLow = q.U - window;
  q.asideHigh = q.U + window;
  q.acrossNeed = (q.tiltLimit + 65536) / sLength;
  q.upNeed = q.tiltLimit >> 16;
}

// A strip whose curves both lie more than the margin to one side of U
// ((low - U) s or (U - high) s beyond the margin across, in 1/65536 of the
// units of U x the cross-section's length s): its lateral places, floored,
// put it beyond the probe's box as OutOfReach sees it, and its length (one
// part at least: |du| s beyond the turn's limit and a unit, or |dh| 65536
// beyond the limit) keeps the normal's turn within the bound.
bool AsideOfReach(const ProbeFrame& q, int64_t low, int64_t high, int64_t du, int64_t dh) {
  if (!(low > q.asideHigh || high < q.asideLow)) return false;
  return std::llabs(du) > q.acrossNeed || std::llabs(dh) > q.upNeed;
}

// The probe's end at (lat, z) and its extent (pl, dz) across and up, as the
// full test works them, against a strip from (0, 0) to (duMetres, dh).
bool OutOfReach(const ProbeFrame& q, int64_t lat, int64_t z, int64_t dz, int64_t dh, int64_t duMetres, int64_t m2) {
  if (!q.reachBounded || !(q.tiltLimit < m2 * 65536)) return false;
  const int64_t margin = q.reachMargin, pl = q.pl;
  // The crossing lies at lat - pl f, z - dz f for a fraction f of 0..1,
  // each product floored.
  const int64_t latLow = lat - std::max<int64_t>(0, pl), latHigh = lat - std::min<int64_t>(0, pl) + 1;
  const int64_t zLow = z - std::max<int64_t>(0, dz), zHigh = z - std::min<int64_t>(0, dz) + 1;
  return latHigh < std::min<int64_t>(0, duMetres) - margin || latLow > std::max<int64_t>(0, duMetres) + margin ||
         zHigh < std::min<int64_t>(0, dh) - margin || zLow > std::max<int64_t>(0, dh) + margin;
}

}  // namespace

void CurveSurfaceObject::PrepareContact() {
  ContactConstants& c = contact;
  const float unit = 1.0f / 65536.0f;
  c.ex = static_cast<float>(int64_t{cornerB.x} - cornerA.x) * unit;
  c.ey = static_cast<float>(int64_t{cornerB.y} - cornerA.y) * unit;
  c.s0x = static_cast<float>(acrossA.x) * unit;
  c.s0y = static_cast<float>(acrossA.y) * unit;
  c.dsx = static_cast<float>(int64_t{acrossB.x} - acrossA.x) * unit;
  c.dsy = static_cast<float>(int64_t{acrossB.y} - acrossA.y) * unit;
  c.qa = c.ex * c.dsy - c.ey * c.dsx;
  c.strips.clear();
  c.curves.clear();
  const int32_t curveCount = static_cast<int32_t>(std::min<size_t>(curves.size(), MAX_V));
  bool used[MAX_V] = {};
  for (size_t k = 0; k < strips.size() && k <= UINT16_MAX; ++k) {
    const SurfaceStrip& s = strips[k];
    if (!s.collision || s.a < 0 || s.a >= curveCount || s.b < 0 || s.b >= curveCount) continue;
    c.strips.push_back(static_cast<uint16_t>(k));
    for (int32_t i : {s.a, s.b}) {
      if (used[i]) continue;
      used[i] = true;
      c.curves.push_back(static_cast<uint8_t>(i));
    }
  }
  PrepareRanges();
  c.ready = true;
}

namespace {

// The T of a probe for which the ranges hold: -1/8 to 9/8 of the piece.
constexpr int32_t RANGE_T_LOW = -8192, RANGE_T_HIGH = 73728;

// FixedMul(x, v) for v from low to high: its floor is monotonic in v, so
// its ends are the range; false when a product could wrap.
bool TermRange(int64_t x, int64_t low, int64_t high, int64_t& least, int64_t& most) {
  if (!(std::llabs(x) * std::max(std::llabs(low), std::llabs(high)) < (int64_t{1} << 47))) return false;
  const int64_t a = (x * low) >> 16, b = (x * high) >> 16;
  least = std::min(a, b);
  most = std::max(a, b);
  return true;
}

// The values CubicAt can give for T from RANGE_T_LOW to RANGE_T_HIGH. T2 is
// the floored square (0 at T = 0, largest at an end) and T3 the floored
// product of T2 and T, which rises with T on both sides of 0.
bool CubicRange(const CubicCurve& k, int32_t& least, int32_t& most) {
  const int64_t t2High = std::max<int64_t>(FixedMul(RANGE_T_LOW, RANGE_T_LOW), FixedMul(RANGE_T_HIGH, RANGE_T_HIGH));
  const int64_t t3Low = FixedMul(FixedMul(RANGE_T_LOW, RANGE_T_LOW), RANGE_T_LOW);
  const int64_t t3High = FixedMul(FixedMul(RANGE_T_HIGH, RANGE_T_HIGH), RANGE_T_HIGH);
  int64_t l3, m3, l2, m2, l1, m1;
  if (!TermRange(k.a, t3Low, t3High, l3, m3) || !TermRange(k.b, 0, t2High, l2, m2) ||
      !TermRange(k.c, RANGE_T_LOW, RANGE_T_HIGH, l1, m1)) {
    return false;
  }
  const int64_t low = l3 + l2 + l1 + k.d, high = m3 + m2 + m1 + k.d;
  // The sum is cut to 32 bits: only a sum that fits has these ends.
  if (low < INT32_MIN || high > INT32_MAX) return false;
  least = static_cast<int32_t>(low);
  most = static_cast<int32_t>(high);
  return true;
}

// The least magnitude of a difference that lies from low to high.
int64_t LeastMagnitude(int64_t low, int64_t high) { return low > 0 ? low : high < 0 ? -high : 0; }

}  // namespace

void CurveSurfaceObject::PrepareRanges() {
  ContactConstants& c = contact;
  c.ranged = false;
  c.aboveBounded = false;
  c.curveRanges.assign(curves.size(), CurveRange{});
  c.stripRanges.clear();
  if (c.curves.empty()) return;
  c.uLowest = c.hLowest = c.uLowestHigh = INT32_MAX;
  c.uHighest = c.hHighest = c.uHighestLow = INT32_MIN;
  for (uint8_t i : c.curves) {
    CurveRange& r = c.curveRanges[i];
    if (!CubicRange(curves[i].lateralCubic, r.uLow, r.uHigh) || !CubicRange(curves[i].heightCubic, r.hLow, r.hHigh)) {
      return;
    }
    c.uLowest = std::min(c.uLowest, r.uLow);
    c.uHighest = std::max(c.uHighest, r.uHigh);
    c.hLowest = std::min(c.hLowest, r.hLow);
    c.hHighest = std::max(c.hHighest, r.hHigh);
    c.uLowestHigh = std::min(c.uLowestHigh, r.uHigh);
    c.uHighestLow = std::max(c.uHighestLow, r.uLow);
  }
  for (uint16_t index : c.strips) {
    const CurveRange& a = c.curveRanges[static_cast<size_t>(strips[index].a)];
    const CurveRange& b = c.curveRanges[static_cast<size_t>(strips[index].b)];
    StripRange r;
    r.low = std::min(a.uLow, b.uLow);
    r.high = std::max(a.uHigh, b.uHigh);
    r.acrossLeast = LeastMagnitude(int64_t{b.uLow} - a.uHigh, int64_t{b.uHigh} - a.uLow);
    r.upLeast = LeastMagnitude(int64_t{b.hLow} - a.hHigh, int64_t{b.hHigh} - a.hLow);
    c.stripRanges.push_back(r);
  }
  c.ranged = true;
  PrepareAbove();
}

// Most probes a car sends (its body's points, out from its centre) pass
// well above the road. Such a probe is refused by OutOfReach at every strip
// of the piece, whatever the curves' values at its T: its lowest end lies
// above both of the strip's heights by more than the reach margin. That
// holds for every strip without working the frame when, for T in the
// ranges' span:
// - every height lies in hLowest..hHighest (the ranges), so the spans the
//   frame works are at most the ranges' spans;
// - the cross-section's length is at most sMax: it is the rounded float
//   length (relative error under 2^-21, half a unit of rounding) of a
//   vector within a unit per part of acrossA + T (acrossB - acrossA),
//   whose length is greatest at an end of the span. A length under 256 is
//   refused by the frame itself;
// - the probe's part across the piece, |pl|, is at most 2 (|Dx| + |Dy|) +
//   2: the unit direction's parts are at most 2 in 16.16 for a length of
//   256 or more, and with |Dx|, |Dy| under 2^28 neither product nor their
//   sum wraps;
// - BoundReach's conditions hold: they grow with the spans and the length,
//   and hold here at the most they can be (the one on the height, against
//   256 << 15, for any length the frame keeps);
// - OutOfReach's limit on the normal's turn is below 256 x 65536, so it
//   passes at every strip that the full test does not refuse for its
//   shortness (255 units or less).
// The margin then is at most 512 + (|Dz| + |pl| + 4 sMax + 4 (acrossSpan +
// hSpan)) / 16384, with the spans and the length at their most.
void CurveSurfaceObject::PrepareAbove() {
  ContactConstants& c = contact;
  c.aboveBounded = false;
  if (fullContactTest) return;
  constexpr int64_t PART_LIMIT = int64_t{1} << 28;
  for (int32_t v : {acrossA.x, acrossA.y, acrossB.x, acrossB.y}) {
    if (!(std::llabs(int64_t{v}) < PART_LIMIT)) return;
  }
  auto lengthAt = [this](int32_t T) {
    const double t = T / 65536.0;
    const double sx = acrossA.x + t * (static_cast<double>(acrossB.x) - acrossA.x);
    const double sy = acrossA.y + t * (static_cast<double>(acrossB.y) - acrossA.y);
    return std::sqrt(sx * sx + sy * sy);
  };
  const double longest = std::max(lengthAt(RANGE_T_LOW), lengthAt(RANGE_T_HIGH));
  const int64_t sMax = static_cast<int64_t>(std::ceil(longest * (1.0 + 1.0 / 65536.0))) + 4;
  const int64_t uSpan = int64_t{c.uHighest} - c.uLowest, hSpan = int64_t{c.hHighest} - c.hLowest;
  if (!(uSpan * sMax < (int64_t{1} << 46) && hSpan < (int64_t{256} << 15))) return;
  const int64_t acrossSpan = (uSpan * sMax >> 16) + 2;
  if (!(2 * (5 * 65536 + sMax + acrossSpan + hSpan) < int64_t{256} * 65536)) return;
  c.aboveLevel = int64_t{c.hHighest} + 513 + (2 + 4 * sMax + 4 * (acrossSpan + hSpan)) / 16384;
  c.aboveBounded = true;
}

namespace {

// The probe from P to P - D lies wholly above the piece, out of reach of
// every strip (see PrepareAbove); Pz is P's height above the bumps. The
// margin's quotient is split, one more than the sum of the two quotients
// being at least the whole: the piece's part, `aboveLevel`, is its highest
// height with that part of the margin.
bool AbovePiece(int64_t Pz, const FixedVector& D, int64_t aboveLevel, int32_t hLowest) {
  const int64_t lowest = Pz - std::max<int64_t>(0, D.z);
  // Most probes that reach the ground leave here.
  if (!(lowest > aboveLevel)) return false;
  constexpr int64_t PART_LIMIT = int64_t{1} << 28;
  const int64_t dx = std::llabs(int64_t{D.x}), dy = std::llabs(int64_t{D.y}), dz = std::llabs(int64_t{D.z});
  if (!(dx < PART_LIMIT && dy < PART_LIMIT)) return false;
  return lowest > aboveLevel + (dz + 2 * (dx + dy)) / 16384 && Pz - hLowest < (int64_t{1} << 31);
}

}  // namespace

// The probe's frame on the piece. Every refusal here leaves the trace as
// it was, so the steps are ordered for speed: the cross-section's length
// (a square root) is started before the curves are worked, and runs while
// they are.
bool CurveSurfaceObject::FrameProbe(const FixedVector& P, const FixedVector& D, ProbeFrame& q) {
  if (!contact.ready) PrepareContact();
  const ContactConstants& c = contact;
  if (c.curves.empty()) return false;
  // Where along the piece the point lies: the t whose lateral line through
  // the patch passes through it.
  const float unit = 1.0f / 65536.0f;
  const float qx = static_cast<float>(int64_t{P.x} - cornerA.x) * unit;
  const float qy = static_cast<float>(int64_t{P.y} - cornerA.y) * unit;
  const float qa = c.qa;
  const float qb = c.ex * c.s0y + (c.dsx * qy - c.dsy * qx) - c.ey * c.s0x;
  const float qc = c.s0x * qy - c.s0y * qx;
  float t;
  if (std::fabs(qa) >= 0.001f) {
    float disc = qb * qb - 4 * qa * qc;
    if (!(disc >= 0.001f)) return false;
    t = (0.5f / qa) * (-qb - std::sqrt(disc));
  } else {
    if (!(std::fabs(qb) >= 0.001f)) return false;
    t = -qc / qb;
  }
  q.T = FixedOfFloat(t);
  // A probe above the piece is refused before the cross-section's length
  // and its quotients.
  if (c.aboveBounded && q.T >= RANGE_T_LOW && q.T <= RANGE_T_HIGH &&
      AbovePiece(q.Pz, D, c.aboveLevel, c.hLowest)) {
    ++refusedAbove;
    return false;
  }
  q.T2 = FixedMul(q.T, q.T);
  q.T3 = FixedMul(q.T2, q.T);

  // The cross-section line at T and its unit direction.
  q.Ex = Low32(int64_t{cornerB.x} - cornerA.x);
  q.Ey = Low32(int64_t{cornerB.y} - cornerA.y);
  q.dSx = Low32(int64_t{acrossB.x} - acrossA.x);
  q.dSy = Low32(int64_t{acrossB.y} - acrossA.y);
  q.Sx = Low32(acrossA.x + int64_t{FixedMul(q.T, q.dSx)});
  q.Sy = Low32(acrossA.y + int64_t{FixedMul(q.T, q.dSy)});
  q.sLength = IntLength2D(q.Sx, q.Sy);
  q.nx = FixedDiv(q.Sx, q.sLength);
  q.ny = FixedDiv(q.Sy, q.sLength);

  // Where across the piece.
  float num, den;
  if (std::fabs(c.s0x) > std::fabs(c.s0y)) {
    den = c.dsx * t + c.s0x;
    num = qx - t * c.ex;
  } else {
    den = c.dsy * t + c.s0y;
    num = qy - t * c.ey;
  }
  if (!(std::fabs(den) >= 0.001f)) return false;
  q.U = FixedOfFloat(num / den);

  if (c.ranged && q.T >= RANGE_T_LOW && q.T <= RANGE_T_HIGH && q.U >= c.uLowestHigh && q.U <= c.uHighestLow) {
    // U lies between the curves wherever they are in their ranges, so the
    // width test passes; the curves are worked as strips need them.
    q.ranged = true;
    q.umin = c.uLowest;
    q.umax = c.uHighest;
    q.hmin = c.hLowest;
    q.hmax = c.hHighest;
    return q.sLength > 255;
  }
  int32_t umin = INT32_MAX, umax = INT32_MIN, hmin = INT32_MAX, hmax = INT32_MIN;
  for (uint8_t i : c.curves) {
    const SurfaceCurve& curve = curves[i];
    const int32_t u = CubicAt(curve.lateralCubic, q), h = CubicAt(curve.heightCubic, q);
    q.u[i] = u;
    q.h[i] = h;
    q.worked |= uint64_t{1} << i;
    umin = std::min(umin, u);
    umax = std::max(umax, u);
    hmin = std::min(hmin, h);
    hmax = std::max(hmax, h);
  }
  q.umin = umin;
  q.umax = umax;
  q.hmin = hmin;
  q.hmax = hmax;

  // The piece's width here; a point more than a metre beyond the outermost
  // colliding curves is off the piece. Between them it is always on, so
  // the width is only worked out for a point outside them.
  if (q.U < umin || q.U > umax) {
    const int64_t w = (int64_t{q.Sx} * q.Ey) / pieceLength - (int64_t{q.Sy} * q.Ex) / pieceLength;
    if (w >= 256) {
      const int64_t slack = (int64_t{1} << 32) / w;
      if (q.U < umin - slack || q.U > umax + slack) return false;
    }
  }
  return q.sLength > 255;
}

// The strip's segment in the cross-section at T (lateral m, height), with
// its normal scaled so that the larger part is one; the crossing of the
// probe with it when it lies on the strip and nearer than the one held.
// Inlined into the strip loop: it runs for every strip of every probe.
[[gnu::always_inline]] inline bool CurveSurfaceObject::CrossStrip(const SurfaceStrip& s, const ProbeFrame& q, const FixedVector& D,
                                    const ContactTrace& trace, Crossing& out, int32_t& fraction) const {
  const int64_t dh = int64_t{q.h[s.b]} - q.h[s.a];
  const int64_t du = int64_t{q.u[s.b]} - q.u[s.a];
  if (AsideOfReach(q, std::min(q.u[s.a], q.u[s.b]), std::max(q.u[s.a], q.u[s.b]), du, dh)) return false;
  const int32_t lat = Mul(int64_t{q.U} - q.u[s.a], q.sLength);
  const int64_t z = q.Pz - q.h[s.a];
  const int64_t duMetres = Mul(du, q.sLength);
  // The full test refuses strips this short in the end; and most strips
  // lie out of the probe's reach.
  const int64_t m2 = std::max(std::llabs(dh), std::llabs(duMetres));
  if (m2 <= 255 || OutOfReach(q, lat, z, D.z, dh, duMetres, m2)) return false;
  const int32_t dhs = FixedDiv(dh, q.sLength);
  const int64_t ahs = std::llabs(int64_t{dhs}), adu = std::llabs(du);
  const int64_t m = std::max(ahs, adu);
  if (m == 0) return false;
  // The larger part divided by itself is exactly one.
  const int32_t across = adu >= ahs ? FixedDiv(-int64_t{dhs}, m) : (dhs > 0 ? -FIXED_ONE : FIXED_ONE);
  const int32_t up = adu >= ahs ? (du > 0 ? FIXED_ONE : -FIXED_ONE) : FixedDiv(du, m);

  const int64_t sv = int64_t{Mul(z, up)} + Mul(lat, across);
  if (sv >= 0) return false;
  const int64_t dn = int64_t{Mul(D.z, up)} + Mul(q.pl, across);
  if (!(dn < -256 && dn < sv)) return false;
  const int32_t f = FixedDiv(sv, dn);
  if (f <= trace.fraction) return false;

  // The crossing must lie on the strip itself.
  const int64_t latCross = int64_t{lat} - Mul(q.pl, f);
  const int64_t zCross = (q.Pz - Mul(D.z, f)) - q.h[s.a];
  int64_t g, len2;
  if (Fits31(latCross) && Fits31(zCross) && Fits31(dh)) {
    g = (latCross * duMetres + zCross * dh) / m2;
    len2 = (dh * dh + duMetres * duMetres) / m2;
  } else {
    g = static_cast<int64_t>((static_cast<__int128>(latCross) * duMetres + static_cast<__int128>(zCross) * dh) / m2);
    len2 = static_cast<int64_t>((static_cast<__int128>(dh) * dh + static_cast<__int128>(duMetres) * duMetres) / m2);
  }
  if (len2 <= 255 || g < -128 || g > len2 + 128) return false;
  out = {&s, du, dhs, FixedDiv(g, len2)};
  fraction = f;
  return true;
}

// The normal of a crossing: across the strip times along the blended
// curve at its place k between the strip's curves.
void CurveSurfaceObject::CrossingNormal(const Crossing& c, const ProbeFrame& q, float normal[3]) const {
  const SurfaceCurve& ca = curves[static_cast<size_t>(c.strip->a)];
  const SurfaceCurve& cb = curves[static_cast<size_t>(c.strip->b)];
  const int32_t k = c.k, T = q.T, T2 = q.T2, T3 = q.T3;
  const int64_t la = Blend(ca.lateralCubic.a, cb.lateralCubic.a, k), lb = Blend(ca.lateralCubic.b, cb.lateralCubic.b, k);
  const int64_t lc = Blend(ca.lateralCubic.c, cb.lateralCubic.c, k), ld = Blend(ca.lateralCubic.d, cb.lateralCubic.d, k);
  const int64_t ha = Blend(ca.heightCubic.a, cb.heightCubic.a, k), hb = Blend(ca.heightCubic.b, cb.heightCubic.b, k);
  const int64_t hc = Blend(ca.heightCubic.c, cb.heightCubic.c, k);
  const int64_t slope = int64_t{Mul(3 * la, T2)} + Mul(2 * lb, T) + lc;
  const int64_t spread = int64_t{Mul(4 * la, T3)} + Mul(3 * lb, T2) + Mul(2 * lc, T) + ld;
  const int64_t atx = Low32(int64_t{q.Ex} + Mul(slope, acrossA.x) + Mul(spread, q.dSx));
  const int64_t aty = Low32(int64_t{q.Ey} + Mul(slope, acrossA.y) + Mul(spread, q.dSy));
  const int64_t atz = Low32(int64_t{Mul(3 * ha, T2)} + Mul(2 * hb, T) + hc);
  const int64_t aux = Mul(c.du, q.nx), auy = Mul(c.du, q.ny), auz = c.dhs;
  const int32_t cx = Low32((auy * atz - auz * aty) >> 16);
  const int32_t cy = Low32((auz * atx - aux * atz) >> 16);
  const int32_t cz = Low32((aux * aty - auy * atx) >> 16);
  const int32_t length = IntLength3D(cx, cy, cz);
  if (length > 0) {
    normal[0] = static_cast<float>(cx) / static_cast<float>(length);
    normal[1] = static_cast<float>(cy) / static_cast<float>(length);
    normal[2] = static_cast<float>(cz) / static_cast<float>(length);
  } else {
    normal[0] = normal[1] = 0;
    normal[2] = 1;
  }
}

// Flattened: its steps are worked as one, for the scheduling of their
// long chains of products and quotients.
[[gnu::flatten]] int CurveSurfaceObject::TestContact(const FixedVector& P, const FixedVector& D, ContactTrace& trace, uint32_t* bumpKind,
                                    int32_t* bumpBlend, int32_t* bumpHeight) {
  if (curves.empty() || curves.size() > static_cast<size_t>(MAX_V) || pieceLength <= 0) return 0;
  const FixedVector backA = {-endDirA.x, -endDirA.y, 0};
  if (FixedCross2D(P.x, P.y, cornerB, endDirB) >= END_LINE_SLACK ||
      FixedCross2D(P.x, P.y, cornerA, backA) >= END_LINE_SLACK) {
    return 0;
  }
  ProbeFrame q;
  const bool bumps = bumpKind && bumpBlend && bumpHeight;
  q.zb = bumps ? *bumpHeight : 0;
  q.Pz = int64_t{P.z} - q.zb;
  if (!FrameProbe(P, D, q)) return 0;

  q.pl = Low32(int64_t{Mul(q.nx, D.x)} + Mul(q.ny, D.y));
  BoundReach(q, D);
  const TrackWorld* world = CurrentWorld;
  Crossing last;

  for (size_t k = 0; k < contact.strips.size(); ++k) {
    const SurfaceStrip& s = strips[contact.strips[k]];
    if (q.ranged) {
      // Far aside of the probe wherever its curves are: as AsideOfReach
      // would find it from their values.
      const StripRange& r = contact.stripRanges[k];
      if (AsideOfReach(q, r.low, r.high, r.acrossLeast, r.upLeast)) continue;
      WorkCurve(*this, q, s.a);
      WorkCurve(*this, q, s.b);
    }
    int32_t f = 0;
    if (!CrossStrip(s, q, D, trace, last, f)) continue;
    trace.hit = {Low32(int64_t{P.x} - Mul(D.x, f)), Low32(int64_t{P.y} - Mul(D.y, f)),
                 Low32(q.Pz - Mul(D.z, f) + q.zb)};
    const WorldMaterial* material =
        world && s.material < world->materials.Count() ? &world->materials.entries[s.material] : nullptr;
    trace.material = material;
    trace.body = nullptr;
    trace.fraction = f;

    if (checkpointIndex != 0 && world && world->configIndex >= 0 && world->configIndex < 16 &&
        (checkpointConfigMask & (1u << world->configIndex)) && (checkpointDirectionMask & (1u << (world->reversed ? 1 : 0)))) {
      if (ReportingCheckPoints) {
        trace.checkPoint = checkpointIndex;
      } else if (LayoutCheckpointCount == 0) {
        WorldPassCheckPoint(checkpointIndex);
      }
    }
    if (bumps && material) ApplyBump(static_cast<uint32_t>(material->bumpWord), q.T, P, bumpKind, bumpBlend, bumpHeight);
  }
  // Only the crossing that was kept needs its normal.
  if (!last.strip) return 0;
  CrossingNormal(last, q, trace.normal);
  AlongPieceCrossing(P, D, q, trace);
  return 1;
}

// The crossing above is found in the cross-section at the probe's end, as
// if the ground kept that section's height all along the probe. A probe
// with a part along the piece (a wheel's probe along the up axis of a car
// on a grade) then meets the ground off the surface where the piece rises
// or falls along its length: by the depth times the grade squared. The
// crossing point in the section does lie on the surface; the probe meets
// the tangent plane there at f (1 - (N . along) / (N . D)).
void CurveSurfaceObject::AlongPieceCrossing(const FixedVector& P, const FixedVector& D, const ProbeFrame& q,
                                            ContactTrace& trace) const {
  const double alongX = static_cast<double>(int64_t{D.x} - Mul(q.nx, q.pl));
  const double alongY = static_cast<double>(int64_t{D.y} - Mul(q.ny, q.pl));
  const double n[3] = {trace.normal[0], trace.normal[1], trace.normal[2]};
  // Level ground and probes across the piece keep their crossing exactly.
  const double tilt = n[0] * alongX + n[1] * alongY;
  if (tilt == 0) return;
  const double facing = n[0] * D.x + n[1] * D.y + n[2] * D.z;
  if (!(std::fabs(facing) > 0.001 * 65536.0)) return;
  const int32_t f = static_cast<int32_t>(
      std::clamp<int64_t>(SafeRound64(trace.fraction * (1.0 - tilt / facing)), 1, FIXED_ONE));
  trace.fraction = f;
  trace.hit = {Low32(int64_t{P.x} - Mul(D.x, f)), Low32(int64_t{P.y} - Mul(D.y, f)),
               Low32(q.Pz - Mul(D.z, f) + q.zb)};
}

}  // namespace qov
