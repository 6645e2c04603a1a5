// Four floats side by side, one lane a wheel, with the same operators as a
// float: code written once over `F` runs for one wheel (F = float) or for
// four at once (F = Lanes4). Each packed operation rounds every lane
// exactly as the scalar operation does (IEEE add, subtract, multiply,
// divide and square root), so a lane gives the bits of the scalar code as
// long as it does the same operations in the same order. Branches become
// masks: both sides are worked and `Select` keeps one per lane.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qov {

// The scalar forms of the lane operations.
inline float Sqrt(float a) { return std::sqrt(a); }
inline float Abs(float a) { return std::fabs(a); }
inline float Min(float a, float b) { return std::min(a, b); }
inline float Max(float a, float b) { return std::max(a, b); }
inline float Select(bool m, float a, float b) { return m ? a : b; }
inline bool Any(bool m) { return m; }

#if defined(__SSE2__)

struct Mask4 {
  __m128 v;
  friend Mask4 operator&(Mask4 a, Mask4 b) { return {_mm_and_ps(a.v, b.v)}; }
  friend Mask4 operator|(Mask4 a, Mask4 b) { return {_mm_or_ps(a.v, b.v)}; }
  friend Mask4 operator!(Mask4 a) { return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
  bool operator[](int i) const { return (_mm_movemask_ps(v) >> i) & 1; }
};

struct Lanes4 {
  __m128 v;
  Lanes4() : v(_mm_setzero_ps()) {}
  Lanes4(float a) : v(_mm_set1_ps(a)) {}  // NOLINT: a constant in every lane, as a float literal reads
  explicit Lanes4(__m128 a) : v(a) {}
  // One lane, for gathering and scattering wheel values.
  float& operator[](int i) { return reinterpret_cast<float*>(&v)[i]; }
  float operator[](int i) const { return reinterpret_cast<const float*>(&v)[i]; }

  friend Lanes4 operator+(Lanes4 a, Lanes4 b) { return Lanes4(_mm_add_ps(a.v, b.v)); }
  friend Lanes4 operator-(Lanes4 a, Lanes4 b) { return Lanes4(_mm_sub_ps(a.v, b.v)); }
  friend Lanes4 operator*(Lanes4 a, Lanes4 b) { return Lanes4(_mm_mul_ps(a.v, b.v)); }
  friend Lanes4 operator/(Lanes4 a, Lanes4 b) { return Lanes4(_mm_div_ps(a.v, b.v)); }
  friend Lanes4 operator-(Lanes4 a) { return Lanes4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
  Lanes4& operator+=(Lanes4 b) { return *this = *this + b; }
  Lanes4& operator-=(Lanes4 b) { return *this = *this - b; }
  Lanes4& operator*=(Lanes4 b) { return *this = *this * b; }
  friend Mask4 operator<(Lanes4 a, Lanes4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
  friend Mask4 operator<=(Lanes4 a, Lanes4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
  friend Mask4 operator>(Lanes4 a, Lanes4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
  friend Mask4 operator>=(Lanes4 a, Lanes4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
  friend Mask4 operator==(Lanes4 a, Lanes4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
  friend Mask4 operator!=(Lanes4 a, Lanes4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
};

inline Lanes4 Sqrt(Lanes4 a) { return Lanes4(_mm_sqrt_ps(a.v)); }
inline Lanes4 Abs(Lanes4 a) { return Lanes4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
// std::min(a, b) is (b < a) ? b : a and std::max(a, b) is (a < b) ? b : a;
// minps and maxps return their second operand when the comparison fails
// (a NaN included), hence the operands swapped.
inline Lanes4 Min(Lanes4 a, Lanes4 b) { return Lanes4(_mm_min_ps(b.v, a.v)); }
inline Lanes4 Max(Lanes4 a, Lanes4 b) { return Lanes4(_mm_max_ps(b.v, a.v)); }
inline Lanes4 Select(Mask4 m, Lanes4 a, Lanes4 b) {
  return Lanes4(_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v)));
}
inline bool Any(Mask4 m) { return _mm_movemask_ps(m.v) != 0; }

#else

// Without SSE2 the lanes are four floats worked one after the other.
struct Mask4 {
  bool b[4];
  friend Mask4 operator&(Mask4 x, Mask4 y) { return {{x.b[0] && y.b[0], x.b[1] && y.b[1], x.b[2] && y.b[2], x.b[3] && y.b[3]}}; }
  friend Mask4 operator|(Mask4 x, Mask4 y) { return {{x.b[0] || y.b[0], x.b[1] || y.b[1], x.b[2] || y.b[2], x.b[3] || y.b[3]}}; }
  friend Mask4 operator!(Mask4 x) { return {{!x.b[0], !x.b[1], !x.b[2], !x.b[3]}}; }
  bool operator[](int i) const { return b[i]; }
};

struct Lanes4 {
  float f[4];
  Lanes4() : f{0, 0, 0, 0} {}
  Lanes4(float a) : f{a, a, a, a} {}  // NOLINT: as above
  float& operator[](int i) { return f[i]; }
  float operator[](int i) const { return f[i]; }
  template <class Op>
  static Lanes4 Map(Lanes4 a, Lanes4 b, Op op) {
    Lanes4 r;
    for (int i = 0; i < 4; ++i) r.f[i] = op(a.f[i], b.f[i]);
    return r;
  }
  template <class Op>
  static Mask4 Test(Lanes4 a, Lanes4 b, Op op) {
    Mask4 r;
    for (int i = 0; i < 4; ++i) r.b[i] = op(a.f[i], b.f[i]);
    return r;
  }
  friend Lanes4 operator+(Lanes4 a, Lanes4 b) { return Map(a, b, [](float x, float y) { return x + y; }); }
  friend Lanes4 operator-(Lanes4 a, Lanes4 b) { return Map(a, b, [](float x, float y) { return x - y; }); }
  friend Lanes4 operator*(Lanes4 a, Lanes4 b) { return Map(a, b, [](float x, float y) { return x * y; }); }
  friend Lanes4 operator/(Lanes4 a, Lanes4 b) { return Map(a, b, [](float x, float y) { return x / y; }); }
  friend Lanes4 operator-(Lanes4 a) { return Map(a, a, [](float x, float) { return -x; }); }
  Lanes4& operator+=(Lanes4 b) { return *this = *this + b; }
  Lanes4& operator-=(Lanes4 b) { return *this = *this - b; }
  Lanes4& operator*=(Lanes4 b) { return *this = *this * b; }
  friend Mask4 operator<(Lanes4 a, Lanes4 b) { return Test(a, b, [](float x, float y) { return x < y; }); }
  friend Mask4 operator<=(Lanes4 a, Lanes4 b) { return Test(a, b, [](float x, float y) { return x <= y; }); }
  friend Mask4 operator>(Lanes4 a, Lanes4 b) { return Test(a, b, [](float x, float y) { return x > y; }); }
  friend Mask4 operator>=(Lanes4 a, Lanes4 b) { return Test(a, b, [](float x, float y) { return x >= y; }); }
  friend Mask4 operator==(Lanes4 a, Lanes4 b) { return Test(a, b, [](float x, float y) { return x == y; }); }
  friend Mask4 operator!=(Lanes4 a, Lanes4 b) { return Test(a, b, [](float x, float y) { return x != y; }); }
};

inline Lanes4 Sqrt(Lanes4 a) { return Lanes4::Map(a, a, [](float x, float) { return std::sqrt(x); }); }
inline Lanes4 Abs(Lanes4 a) { return Lanes4::Map(a, a, [](float x, float) { return std::fabs(x); }); }
inline Lanes4 Min(Lanes4 a, Lanes4 b) { return Lanes4::Map(a, b, [](float x, float y) { return std::min(x, y); }); }
inline Lanes4 Max(Lanes4 a, Lanes4 b) { return Lanes4::Map(a, b, [](float x, float y) { return std::max(x, y); }); }
inline Lanes4 Select(Mask4 m, Lanes4 a, Lanes4 b) {
  Lanes4 r;
  for (int i = 0; i < 4; ++i) r.f[i] = m.b[i] ? a.f[i] : b.f[i];
  return r;
}
inline bool Any(Mask4 m) { return m.b[0] || m.b[1] || m.b[2] || m.b[3]; }

#endif

// A value from each lane's own source at once, `get(i)` giving lane i.
// The four floats are joined in registers: four single-float stores read
// back as one vector would hold the read until the stores drain (the store
// cannot be forwarded), and such reads head every chain the lanes run.
template <class F, class Get>
F Gathered(const Get& get) {
  if constexpr (std::is_same_v<F, float>) {
    return get(0);
  } else {
#if defined(__SSE2__)
    return Lanes4(_mm_setr_ps(get(0), get(1), get(2), get(3)));
#else
    Lanes4 r;
    for (int i = 0; i < 4; ++i) r[i] = get(i);
    return r;
#endif
  }
}

// One lane of a value: the float itself, or lane `i` of four.
inline float& Lane(float& a, int) { return a; }
inline float Lane(const float& a, int) { return a; }
inline bool Lane(bool m, int) { return m; }
inline float& Lane(Lanes4& a, int i) { return a[i]; }
inline float Lane(const Lanes4& a, int i) { return a[i]; }
inline bool Lane(Mask4 m, int i) { return m[i]; }

}  // namespace qov
