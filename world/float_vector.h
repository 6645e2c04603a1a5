// Single-precision vectors of the rigid-body code (m, m/s, N, kg m^2/s),
// and their products with the float rotation matrices. Every operation is
// written out component by component in a fixed order, so the same inputs
// give the same bits on every machine (no contraction into FMA).
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/fixed.h"
#include "core/safe_round.h"

namespace qov {

struct FloatVector {
  float x = 0, y = 0, z = 0;

  FloatVector() = default;
  constexpr FloatVector(float px, float py, float pz) : x(px), y(py), z(pz) {}
  explicit FloatVector(const std::array<float, 3>& a) : x(a[0]), y(a[1]), z(a[2]) {}

  FloatVector& operator+=(const FloatVector& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  FloatVector& operator-=(const FloatVector& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  friend bool operator==(const FloatVector&, const FloatVector&) = default;
};

inline FloatVector operator+(const FloatVector& a, const FloatVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FloatVector operator-(const FloatVector& a, const FloatVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FloatVector operator-(const FloatVector& a) { return {-a.x, -a.y, -a.z}; }
inline FloatVector operator*(const FloatVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline FloatVector operator*(float s, const FloatVector& a) { return {s * a.x, s * a.y, s * a.z}; }

inline float Dot(const FloatVector& a, const FloatVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline FloatVector Cross(const FloatVector& a, const FloatVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const FloatVector& a) { return Dot(a, a); }
inline float Length(const FloatVector& a) { return std::sqrt(Dot(a, a)); }

// m x v (the matrix applied to a column vector).
inline FloatVector Rotate(const Matrix3& m, const FloatVector& v) {
  return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}
// transpose(m) x v: world axes into the body's for a rotation.
inline FloatVector RotateBack(const Matrix3& m, const FloatVector& v) {
  return {m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z, m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z,
          m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z};
}
// One matrix applied to several vectors: the matrix's columns are loaded
// into SSE lanes once, and each vector is then c0 * v.x + c1 * v.y +
// c2 * v.z, which in each lane is the scalar Rotate's row with its products
// and sums in its order, so the bits are the same.
class RotateLanes {
 public:
  explicit RotateLanes(const Matrix3& m)
#if defined(__SSE2__)
      : c0_(_mm_setr_ps(m.m[0][0], m.m[1][0], m.m[2][0], 0.0f)),
        c1_(_mm_setr_ps(m.m[0][1], m.m[1][1], m.m[2][1], 0.0f)),
        c2_(_mm_setr_ps(m.m[0][2], m.m[1][2], m.m[2][2], 0.0f)) {
  }
#else
      : m_(m) {
  }
#endif
#if defined(__SSE2__)
  // The turned vector in the first three lanes, for callers that go on in
  // lanes.
  __m128 Lanes(const FloatVector& v) const {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0_, _mm_set1_ps(v.x)), _mm_mul_ps(c1_, _mm_set1_ps(v.y))),
                      _mm_mul_ps(c2_, _mm_set1_ps(v.z)));
  }
#endif
  FloatVector operator()(const FloatVector& v) const {
#if defined(__SSE2__)
    const __m128 r = Lanes(v);
    FloatVector out;
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), r);
    _mm_store_ss(&out.z, _mm_movehl_ps(r, r));
    return out;
#else
    return Rotate(m_, v);
#endif
  }

 private:
#if defined(__SSE2__)
  __m128 c0_, c1_, c2_;
#else
  Matrix3 m_;
#endif
};

// a x b. Row i of the product is a[i][0] x row 0 of b + a[i][1] x row 1
// + a[i][2] x row 2: in SSE lanes each element gets the products and sums
// of the scalar form, in its order, so the bits are the same. The tyres'
// steering and every sub-step's turn multiply matrices.
inline Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
#if defined(__SSE2__)
  // Rows 0 and 1 are read four floats wide (the fourth lane is the next
  // row's first element, unused); row 2 stops at the matrix's end.
  const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]);
  const __m128 b2 = _mm_setr_ps(b.m[2][0], b.m[2][1], b.m[2][2], 0.0f);
  __m128 rows[3];
  for (int i = 0; i < 3; ++i) {
    const __m128 p0 = _mm_mul_ps(_mm_set1_ps(a.m[i][0]), b0);
    const __m128 p1 = _mm_mul_ps(_mm_set1_ps(a.m[i][1]), b1);
    const __m128 p2 = _mm_mul_ps(_mm_set1_ps(a.m[i][2]), b2);
    rows[i] = _mm_add_ps(_mm_add_ps(p0, p1), p2);
  }
  // Each wide store's fourth lane is overwritten by the next row.
  _mm_storeu_ps(r.m[0], rows[0]);
  _mm_storeu_ps(r.m[1], rows[1]);
  alignas(16) float last[4];
  _mm_store_ps(last, rows[2]);
  r.m[2][0] = last[0], r.m[2][1] = last[1], r.m[2][2] = last[2];
#else
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  }
#endif
  return r;
}
// A contact's surface for a sub-step: the blend prev * r + cur * s of its
// point, normal and grip, each component as the scalar form works it.
// Every wheel and touching point blends at every sub-step, so the vectors
// go in lanes: in the contact records each vector's previous, current and
// blended values lie in a row, so the two inputs are read four floats wide
// without leaving the record (the fourth lane is dropped).
template <class Contact>
inline void BlendContactSurface(Contact& c, float r, float s) {
#if defined(__SSE2__)
  static_assert(offsetof(Contact, surfacePoint) == offsetof(Contact, prevSurfacePoint) + sizeof(FloatVector) &&
                offsetof(Contact, stepSurfacePoint) == offsetof(Contact, surfacePoint) + sizeof(FloatVector) &&
                offsetof(Contact, normal) == offsetof(Contact, prevNormal) + sizeof(FloatVector) &&
                offsetof(Contact, stepNormal) == offsetof(Contact, normal) + sizeof(FloatVector));
  static_assert(sizeof(FloatVector) == 3 * sizeof(float));
  const __m128 vr = _mm_set1_ps(r), vs = _mm_set1_ps(s);
  const auto blend = [&](FloatVector& step, const FloatVector& prev, const FloatVector& cur) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&prev.x), vr), _mm_mul_ps(_mm_loadu_ps(&cur.x), vs));
    _mm_storel_pi(reinterpret_cast<__m64*>(&step.x), v);
    _mm_store_ss(&step.z, _mm_movehl_ps(v, v));
  };
  blend(c.stepSurfacePoint, c.prevSurfacePoint, c.surfacePoint);
  blend(c.stepNormal, c.prevNormal, c.normal);
#else
  c.stepSurfacePoint = c.prevSurfacePoint * r + c.surfacePoint * s;
  c.stepNormal = c.prevNormal * r + c.normal * s;
#endif
  c.stepGrip = r * c.prevGrip + s * c.grip;
}

inline Matrix3 IdentityMatrix3() {
  Matrix3 r;
  r.m[0][0] = r.m[1][1] = r.m[2][2] = 1.0f;
  return r;
}

// 16.16 of a vector of metres, each component rounded (half to even) and
// saturated.
#if defined(__SSE2__)
// FixedOf of the first three lanes, when each is below 2^31 units: a float
// times 65536 is exact unless it overflows, and below that the lanes round
// as FixedOfMetres does. False, with `out` untouched, for anything else
// (large, infinite or not a number), which FixedOfMetres saturates.
inline bool FixedOfLanes(__m128 metres, FixedVector& out) {
  const __m128 y = _mm_mul_ps(metres, _mm_set1_ps(65536.0f));
  const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
  if ((_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(2147483648.0f))) & 7) != 7) return false;
  alignas(16) int32_t r[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(r), SafeRoundLanes(y));
  out = {r[0], r[1], r[2]};
  return true;
}
#endif
inline FixedVector FixedOf(const FloatVector& v) {
#if defined(__SSE2__)
  // Every probe and contact point of a step passes through here, so the
  // common case goes in lanes.
  FixedVector out;
  if (FixedOfLanes(_mm_setr_ps(v.x, v.y, v.z, 0.0f), out)) return out;
#endif
  return {FixedOfMetres(v.x), FixedOfMetres(v.y), FixedOfMetres(v.z)};
}
// a - b in metres, worked from the exact 64-bit difference.
inline FloatVector MetresBetween(const FixedVector& a, const FixedVector& b) {
  constexpr float unit = 1.0f / 65536.0f;
  return {static_cast<float>(int64_t{a.x} - b.x) * unit, static_cast<float>(int64_t{a.y} - b.y) * unit,
          static_cast<float>(int64_t{a.z} - b.z) * unit};
}
inline FloatVector MetresOf(const FixedVector& a) { return MetresBetween(a, {0, 0, 0}); }

}  // namespace qov
