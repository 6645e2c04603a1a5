// The simulation's own transcendental functions against the C library's
// long double versions (64 bits of mantissa: their value rounded to a
// float or a double is the correctly rounded result but for a vanishing
// few ties), the C standard's special values, and one answer on the
// inputs where the C library's own float versions give different bits
// from one processor to another.
#include "core/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace qov {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr double INF_D = std::numeric_limits<double>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr double NAN_D = std::numeric_limits<double>::quiet_NaN();

// Floats and doubles in the order of their values as integers: the
// distance between two is their distance in units in the last place.
int64_t Ordered(float f) {
  const auto i = std::bit_cast<int32_t>(f);
  return i < 0 ? -static_cast<int64_t>(i & 0x7FFFFFFF) : i;
}
float FloatOfOrdered(int64_t o) {
  return std::bit_cast<float>(o < 0 ? static_cast<uint32_t>(-o) | 0x80000000u : static_cast<uint32_t>(o));
}
__int128 Ordered(double d) {
  const auto i = std::bit_cast<int64_t>(d);
  return i < 0 ? -static_cast<__int128>(i & INT64_MAX) : i;
}
template <typename T>
long double Ulps(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : 1e30L;
  const auto d = Ordered(a) - Ordered(b);
  return static_cast<long double>(d < 0 ? -d : d);
}

struct Worst {
  long double ulps = 0;
  long double at = 0;
  int64_t count = 0, rounded = 0;  // inputs, and how many gave the correctly rounded value
};

// One argument, float, over [lo, hi] in steps of `stride` floats.
struct UnaryRow {
  const char* name;
  float (*ours)(float);
  long double (*reference)(long double);
  float lo, hi;
  int64_t stride;
};

Worst Walk(const UnaryRow& r) {
  Worst w;
  for (int64_t o = Ordered(r.lo); o <= Ordered(r.hi); o += r.stride) {
    const float x = FloatOfOrdered(o);
    const float got = r.ours(x);
    const float want = static_cast<float>(r.reference(x));
    const long double u = Ulps(got, want);
    ++w.count;
    w.rounded += u == 0;
    if (u > w.ulps) w.ulps = u, w.at = x;
  }
  return w;
}

long double SinL(long double x) { return sinl(x); }
long double CosL(long double x) { return cosl(x); }
long double TanL(long double x) { return tanl(x); }
long double AtanL(long double x) { return atanl(x); }
long double AsinL(long double x) { return asinl(x); }
long double AcosL(long double x) { return acosl(x); }
long double ExpL(long double x) { return expl(x); }
long double CbrtL(long double x) { return cbrtl(x); }
float SinF(float x) { return Sin(x); }
float CosF(float x) { return Cos(x); }
float TanF(float x) { return Tan(x); }
float SinOfSinCos(float x) {
  float s, c;
  SinCos(x, s, c);
  return s;
}
float CosOfSinCos(float x) {
  float s, c;
  SinCos(x, s, c);
  return c;
}

TEST(MathsTest, FloatFunctionsAreWithinAnUlpOfTheCorrectlyRoundedValue) {
  const float MAX = std::numeric_limits<float>::max();
  const UnaryRow rows[] = {
      // The wheels' angles reach +-32 pi: a close sample there, where the
      // library's versions disagree; elsewhere a wider one.
      {"Sin", SinF, SinL, 32.0f, 128.0f, 7},
      {"Cos", CosF, CosL, 4.0f, 128.0f, 7},
      {"Sin", SinF, SinL, -128.0f, 128.0f, 997},
      {"Cos", CosF, CosL, -128.0f, 128.0f, 997},
      {"Sin", SinF, SinL, 128.0f, MAX, 9973},
      {"Cos", CosF, CosL, -MAX, -128.0f, 9973},
      {"SinCos sine", SinOfSinCos, SinL, -200.0f, 200.0f, 9973},
      {"SinCos cosine", CosOfSinCos, CosL, -200.0f, 200.0f, 9973},
      {"Tan", TanF, TanL, -128.0f, 128.0f, 997},
      {"Tan", TanF, TanL, 128.0f, MAX, 9973},
      {"Atan", Atan, AtanL, -MAX, MAX, 9973},
      {"Asin", Asin, AsinL, -1.0f, 1.0f, 997},
      {"Acos", Acos, AcosL, -1.0f, 1.0f, 997},
      {"Exp", Exp, ExpL, -104.0f, 89.0f, 997},
      {"Cbrt", Cbrt, CbrtL, -MAX, MAX, 9973},
  };
  // SinCos gives Sin's and Cos's bits, which callers mix.
  for (int64_t o = Ordered(-300.0f); o <= Ordered(300.0f); o += 100003) {
    const float x = FloatOfOrdered(o);
    EXPECT_EQ(Ordered(SinOfSinCos(x)), Ordered(Sin(x))) << x;
    EXPECT_EQ(Ordered(CosOfSinCos(x)), Ordered(Cos(x))) << x;
  }
  for (const UnaryRow& r : rows) {
    const Worst w = Walk(r);
    EXPECT_LE(w.ulps, 1) << r.name << " at " << static_cast<double>(w.at);
    // Nearly every result is the correctly rounded one.
    EXPECT_GE(w.rounded, w.count - w.count / 1000) << r.name << " from " << r.lo;
  }
}

TEST(MathsTest, TwoArgumentFloatFunctionsAreWithinAnUlp) {
  // A spread of magnitudes of both signs, zeros and the largest included.
  std::vector<float> values;
  for (float m = 1e-30f; m < 1e30f; m *= 1.7f) {
    values.push_back(m);
    values.push_back(-m * 1.01f);
  }
  values.push_back(0.0f);
  values.push_back(std::numeric_limits<float>::max());
  long double atan2Worst = 0;
  for (float y : values) {
    for (float x : values) {
      atan2Worst = std::max(atan2Worst, Ulps(Atan2(y, x), static_cast<float>(atan2l(y, x))));
    }
  }
  EXPECT_LE(atan2Worst, 1);
  // The powers the car's set-up and engine take, and others.
  const float exponents[] = {0.333333f, 0.5f, 2.0f, -1.0f, 3.0f, -0.75f, 10.5f, 1e-3f, -37.0f};
  long double powWorst = 0;
  for (float y : exponents) {
    for (int64_t o = Ordered(1e-20f); o <= Ordered(1e20f); o += 99991) {
      const float x = FloatOfOrdered(o);
      powWorst = std::max(powWorst, Ulps(Pow(x, y), static_cast<float>(powl(x, y))));
      // A negative base takes an integer power only.
      if (y == std::floor(y)) powWorst = std::max(powWorst, Ulps(Pow(-x, y), static_cast<float>(powl(-x, y))));
    }
  }
  EXPECT_LE(powWorst, 1);
}

// Doubles of every magnitude from 2^-30 to 2^1000, both signs, from a
// fixed sequence.
template <typename F>
void ForSampleDoubles(int count, int lowestExponent, int highestExponent, F f) {
  uint64_t s = 0x243F6A8885A308D3ULL;
  for (int i = 0; i < count; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    const int e = lowestExponent + static_cast<int>((s >> 33) % static_cast<uint64_t>(highestExponent - lowestExponent + 1));
    uint64_t bits = (static_cast<uint64_t>(e + 1023) << 52) | ((s * 2862933555777941757ULL) >> 12);
    if (s & 1) bits |= uint64_t{1} << 63;
    f(std::bit_cast<double>(bits));
  }
}

TEST(MathsTest, DoubleFunctionsAreWithinAnUlpOfTheCorrectlyRoundedValue) {
  long double sinWorst = 0, cosWorst = 0, tanWorst = 0, atan2Worst = 0, powWorst = 0;
  ForSampleDoubles(200000, -30, 1000, [&](double x) {
    sinWorst = std::max(sinWorst, Ulps(Sin(x), static_cast<double>(sinl(x))));
    cosWorst = std::max(cosWorst, Ulps(Cos(x), static_cast<double>(cosl(x))));
    tanWorst = std::max(tanWorst, Ulps(Tan(x), static_cast<double>(tanl(x))));
  });
  // Headings and turns of the layout and the track's pieces.
  ForSampleDoubles(200000, -30, 4, [&](double x) {
    sinWorst = std::max(sinWorst, Ulps(Sin(x), static_cast<double>(sinl(x))));
    cosWorst = std::max(cosWorst, Ulps(Cos(x), static_cast<double>(cosl(x))));
    tanWorst = std::max(tanWorst, Ulps(Tan(x), static_cast<double>(tanl(x))));
  });
  ForSampleDoubles(200000, -60, 60, [&](double y) {
    const double x = y * 0.37 - 1.0 / y;
    atan2Worst = std::max(atan2Worst, Ulps(Atan2(y, x), static_cast<double>(atan2l(y, x))));
    const double b = std::fabs(y);
    const double p = 1.0 / 8.0 + static_cast<double>(std::fmod(b, 7.0)) - 3.0;
    powWorst = std::max(powWorst, Ulps(Pow(b, p), static_cast<double>(powl(b, p))));
  });
  EXPECT_LE(sinWorst, 1);
  EXPECT_LE(cosWorst, 1);
  EXPECT_LE(tanWorst, 1);
  EXPECT_LE(atan2Worst, 1);
  EXPECT_LE(powWorst, 1);
}

template <typename T>
bool SameValue(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(MathsTest, SpecialValuesFollowTheCStandard) {
  const float PI_F = 3.14159265f, HALF_PI_F = 1.57079633f;
  struct Row {
    const char* what;
    float got, want;
  } rows[] = {
      {"Sin(-0)", Sin(-0.0f), -0.0f},
      {"Sin(inf)", Sin(INF), NAN_F},
      {"Sin(nan)", Sin(NAN_F), NAN_F},
      {"Cos(-0)", Cos(-0.0f), 1.0f},
      {"Cos(-inf)", Cos(-INF), NAN_F},
      {"Tan(-0)", Tan(-0.0f), -0.0f},
      {"Tan(inf)", Tan(INF), NAN_F},
      {"Atan(-0)", Atan(-0.0f), -0.0f},
      {"Atan(inf)", Atan(INF), HALF_PI_F},
      {"Atan(-inf)", Atan(-INF), -HALF_PI_F},
      {"Atan(1)", Atan(1.0f), 0.785398163f},
      {"Atan2(0, -0)", Atan2(0.0f, -0.0f), PI_F},
      {"Atan2(-0, 0)", Atan2(-0.0f, 0.0f), -0.0f},
      {"Atan2(-0, -1)", Atan2(-0.0f, -1.0f), -PI_F},
      {"Atan2(1, 0)", Atan2(1.0f, 0.0f), HALF_PI_F},
      {"Atan2(-inf, inf)", Atan2(-INF, INF), -0.785398163f},
      {"Atan2(inf, -inf)", Atan2(INF, -INF), 2.35619449f},
      {"Atan2(1, -inf)", Atan2(1.0f, -INF), PI_F},
      {"Atan2(-1, inf)", Atan2(-1.0f, INF), -0.0f},
      {"Atan2(nan, 1)", Atan2(NAN_F, 1.0f), NAN_F},
      {"Asin(-1)", Asin(-1.0f), -HALF_PI_F},
      {"Asin(-0)", Asin(-0.0f), -0.0f},
      {"Asin(1.5)", Asin(1.5f), NAN_F},
      {"Acos(-1)", Acos(-1.0f), PI_F},
      {"Acos(1)", Acos(1.0f), 0.0f},
      {"Acos(0)", Acos(0.0f), HALF_PI_F},
      {"Acos(-inf)", Acos(-INF), NAN_F},
      {"Exp(0)", Exp(0.0f), 1.0f},
      {"Exp(-inf)", Exp(-INF), 0.0f},
      {"Exp(inf)", Exp(INF), INF},
      {"Exp(89)", Exp(89.0f), INF},
      {"Exp(-104)", Exp(-104.0f), 0.0f},
      {"Exp(-100)", Exp(-100.0f), 3.72007598e-44f},
      {"Exp(1)", Exp(1.0f), 2.71828183f},
      {"Pow(nan, 0)", Pow(NAN_F, 0.0f), 1.0f},
      {"Pow(1, nan)", Pow(1.0f, NAN_F), 1.0f},
      {"Pow(-1, inf)", Pow(-1.0f, INF), 1.0f},
      {"Pow(-0, -3)", Pow(-0.0f, -3.0f), -INF},
      {"Pow(-0, -2)", Pow(-0.0f, -2.0f), INF},
      {"Pow(-0, 3)", Pow(-0.0f, 3.0f), -0.0f},
      {"Pow(-0, 0.5)", Pow(-0.0f, 0.5f), 0.0f},
      {"Pow(0.5, -inf)", Pow(0.5f, -INF), INF},
      {"Pow(2, -inf)", Pow(2.0f, -INF), 0.0f},
      {"Pow(-inf, -3)", Pow(-INF, -3.0f), -0.0f},
      {"Pow(-inf, 3)", Pow(-INF, 3.0f), -INF},
      {"Pow(-inf, 2)", Pow(-INF, 2.0f), INF},
      {"Pow(-8, 1/3)", Pow(-8.0f, 0.333333f), NAN_F},
      {"Pow(-2, 3)", Pow(-2.0f, 3.0f), -8.0f},
      {"Pow(8, 1/3)", Pow(8.0f, 1.0f / 3.0f), 2.0f},
      {"Pow(2, 128)", Pow(2.0f, 128.0f), INF},
      {"Pow(2, -149)", Pow(2.0f, -149.0f), 1.40129846e-45f},
      {"Cbrt(-27)", Cbrt(-27.0f), -3.0f},
      {"Cbrt(-0)", Cbrt(-0.0f), -0.0f},
      {"Cbrt(-inf)", Cbrt(-INF), -INF},
      {"Cbrt(2^-147)", Cbrt(0x1p-147f), 0x1p-49f},
  };
  for (const Row& r : rows) EXPECT_TRUE(SameValue(r.got, r.want)) << r.what << " gave " << r.got << ", not " << r.want;

  struct DoubleRow {
    const char* what;
    double got, want;
  } doubles[] = {
      {"Sin(-0)", Sin(-0.0), -0.0},
      {"Sin(inf)", Sin(INF_D), NAN_D},
      {"Cos(nan)", Cos(NAN_D), NAN_D},
      {"Cos(0)", Cos(0.0), 1.0},
      {"Tan(-0)", Tan(-0.0), -0.0},
      {"Atan2(-0, -0)", Atan2(-0.0, -0.0), -3.141592653589793},
      {"Atan2(inf, inf)", Atan2(INF_D, INF_D), 0.7853981633974483},
      {"Atan2(-1, 0)", Atan2(-1.0, 0.0), -1.5707963267948966},
      {"Pow(2, 0.5)", Pow(2.0, 0.5), 1.4142135623730951},
      {"Pow(-2, -1)", Pow(-2.0, -1.0), -0.5},
      {"Pow(4.9e-324, 0.5)", Pow(4.9406564584124654e-324, 0.5), 2.2227587494850775e-162},
      {"Pow(10, 400)", Pow(10.0, 400.0), INF_D},
      {"Pow(0, -1)", Pow(0.0, -1.0), INF_D},
  };
  for (const DoubleRow& r : doubles) EXPECT_TRUE(SameValue(r.got, r.want)) << r.what << " gave " << r.got << ", not " << r.want;
}

// FNV-1a over the bits of the results.
struct BitsHash {
  uint64_t h = 14695981039346656037ULL;
  void Add(float v) { h = (h ^ std::bit_cast<uint32_t>(v)) * 1099511628211ULL; }
};

// The C library's sinf, cosf and expf give different bits for 12, 22
// and 2 of these inputs with and without the processor's fused
// multiply-add (listed below). The test runs in both settings of the library's
// choice (tests/CMakeLists.txt); the values are the bits of the machine
// that took them.
TEST(MathsTest, TheInputsWhereTheLibraryDependsOnTheProcessorGiveOneAnswer) {
  BitsHash sine, cosine, exp;
  for (float x = 32.0f; x < 128.0f; x = std::nextafter(x, INF)) {
    sine.Add(Sin(x));
    sine.Add(Sin(-x));
  }
  for (float x = 4.0f; x < 128.0f; x = std::nextafter(x, INF)) {
    cosine.Add(Cos(x));
    cosine.Add(Cos(-x));
  }
  for (float x = 32.0f; x < 64.0f; x = std::nextafter(x, INF)) {
    exp.Add(Exp(x));
    exp.Add(Exp(-x));
  }
  EXPECT_EQ(sine.h, 9521530069636602783ULL);
  EXPECT_EQ(cosine.h, 18030903302041213363ULL);
  EXPECT_EQ(exp.h, 7163014205836746140ULL);
  // Where the library's two versions differ, the correctly rounded value.
  const float sines[] = {0x1.ab6152p+5f, 0x1.46b80ep+6f, 0x1.46ba88p+6f, 0x1.52e6cp+6f, 0x1.9eb0a8p+6f, 0x1.d0f4aap+6f};
  const float cosines[] = {0x1.1475b6p+4f, 0x1.1475b8p+4f, 0x1.1475bap+4f, 0x1.1475bcp+4f,
                           0x1.78edb2p+4f, 0x1.05d696p+5f, 0x1.d0f4aap+5f, 0x1.019c5p+6f,
                           0x1.0e1c8p+6f,  0x1.8abf54p+6f, 0x1.b1a47cp+6f};
  for (float sign : {1.0f, -1.0f}) {
    for (float x : sines) EXPECT_EQ(Sin(sign * x), static_cast<float>(sinl(sign * x))) << sign * x;
    for (float x : cosines) EXPECT_EQ(Cos(sign * x), static_cast<float>(cosl(sign * x))) << sign * x;
  }
  for (float x : {0x1.04845ep+5f, -0x1.f8cbb2p+5f}) EXPECT_EQ(Exp(x), static_cast<float>(expl(x))) << x;
}

}  // namespace
}  // namespace qov
