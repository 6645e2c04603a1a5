// Argument reduction and polynomial kernels of the simulation's own
// transcendental functions. The polynomials are Chebyshev fits (in r^2 for
// the odd and even functions) with their leading terms fixed; each comment
// gives the fit's largest relative error on its interval. The float
// functions evaluate the double kernels, the double functions the long
// double ones, so that one rounding at the end gives the result.
#include "core/maths.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qov {

namespace {

using u128 = unsigned __int128;

// pi/2 in three parts of 28, 28 and 53 bits: n x the first two parts is
// exact for every n below 2^24, so a float's reduction loses nothing there.
constexpr double PIO2_1 = 0x1.921fb54000000p+0;
constexpr double PIO2_2 = 0x1.10b4610000000p-30;
constexpr double PIO2_3 = 0x1.a62633145c06ep-58;
constexpr double TWO_OVER_PI_D = 0x1.45f306dc9c883p-1;
constexpr double PIO4_D = 0x1.921fb54442d18p-1;
constexpr double PIO2_D = 0x1.921fb54442d18p+0;
constexpr double PI_D = 0x1.921fb54442d18p+1;
constexpr double PIO6_D = 0x1.0c152382d7366p-1;
constexpr double TAN_PI12_D = 0.2679491924311227;
constexpr double SQRT3_D = 0x1.bb67ae8584caap+0;
constexpr double SQRT2_D = 1.4142135623730951;
// ln 2 in a part of 44 bits (n x it is exact for the exponents of float
// results) and the rest.
constexpr double LN2_HI_D = 0x1.62e42fefa3800p-1;
constexpr double LN2_LO_D = 0x1.ef35793c76730p-45;
constexpr double LN2_D = 0x1.62e42fefa39efp-1;
constexpr double INV_LN2_D = 0x1.71547652b82fep+0;
// Adding and taking away 1.5 x 2^52 rounds a double of magnitude below
// 2^51 to the nearest integer (ties to even) in the SSE rounding mode.
constexpr double ROUNDER = 0x1.8p52;

constexpr long double PIO2_L = 1.570796326794896619231322L;
constexpr long double PI_L = 3.141592653589793238462643L;
constexpr long double PIO6_L = 0.5235987755982988730771072L;
constexpr long double TAN_PI12_L = 0.2679491924311227064725536L;
constexpr long double SQRT3_L = 1.732050807568877293527446L;
constexpr long double SQRT2_L = 1.414213562373095048801689L;
constexpr long double LN2_L = 0.6931471805599453094172321L;
constexpr long double INV_LN2_L = 1.442695040888963407359925L;
// ln 2 in a part of 52 bits and the rest, for the exponents of doubles.
constexpr long double LN2_HI_L = 0x1.62e42fefa39eep-1L;
constexpr long double LN2_LO_L = 1.34212770600978650197312e-16L;

// sin r = r + r z P(z), z = r^2, |r| <= pi/4: 1.9e-14 and 9.6e-21.
constexpr double SIN_D[] = {-0x1.555555555516bp-3, 0x1.1111110fd3d43p-7, -0x1.a019fd9b35ee5p-13, 0x1.71d9a9f41c5a9p-19,
                            -0x1.aa285788aaa42p-26};
constexpr long double SIN_L[] = {-1.66666666666666666657632e-1L, 8.33333333333333149227899e-3L,
                                 -1.98412698412650649463387e-4L, 2.75573192193391665176298e-6L,
                                 -2.50521062324475773277594e-8L, 1.60585316189861468367411e-10L,
                                 -7.58669711770691798472622e-13L};
// cos r = 1 + z P(z): 3.1e-13 and 7.7e-22.
constexpr double COS_D[] = {-0x1.fffffffffe697p-2, 0x1.555555514f774p-5, -0x1.6c16bae5ef6d4p-10, 0x1.a01298d866458p-16,
                            -0x1.2474e1a97d143p-22};
constexpr long double COS_L[] = {-5.0e-1L,
                                 4.16666666666666666474673e-2L,
                                 -1.38888888888888818750561e-3L,
                                 2.48015873015782046503118e-5L,
                                 -2.75573192181910500436037e-7L,
                                 2.08767549830654364867272e-9L,
                                 -1.14703612636614142168541e-11L,
                                 4.74108669850751996575843e-14L};
// atan u = u + u z P(z), |u| <= tan(pi/12): 2.6e-13 and 1.1e-21.
constexpr double ATAN_D[] = {-0x1.55555555450adp-2, 0x1.99999919da625p-3, -0x1.2491f7b004692p-3,
                             0x1.c6f6454dff7efp-4,  -0x1.704920e5810e6p-4, 0x1.069f9e0048365p-4};
constexpr long double ATAN_L[] = {-3.33333333333333333342368e-1L, 1.99999999999999988239117e-1L,
                                  -1.42857142857136293204786e-1L, 1.11111111109681196417365e-1L,
                                  -9.09090907491162347303345e-2L, 7.69230664630478703223167e-2L,
                                  -6.66662391662344620482531e-2L, 5.88122623943968938305029e-2L,
                                  -5.24394534920325339387372e-2L, 4.55556678082742526558974e-2L,
                                  -3.05113286245693093537711e-2L};
// e^r = 1 + r + r^2 P(r), |r| <= ln(2)/2: 7.4e-14 and 1.7e-22.
constexpr double EXP_D[] = {0x1.fffffffffe069p-2, 0x1.5555555554f97p-3, 0x1.55555565c559fp-5, 0x1.111111170ad56p-7,
                            0x1.6c166be75a859p-10, 0x1.a019c3721fb3ep-13, 0x1.a136b06babd51p-16, 0x1.72ad3ae3ed777p-19};
constexpr long double EXP_L[] = {5.0e-1L,
                                 1.66666666666666666657632e-1L,
                                 4.1666666666666666667796e-2L,
                                 8.33333333333333503457077e-3L,
                                 1.3888888888888889952574e-3L,
                                 1.98412698412585095757184e-4L,
                                 2.48015873015802203637331e-5L,
                                 2.75573192563292528669766e-6L,
                                 2.7557319244197558152821e-7L,
                                 2.50520635125697991936365e-8L,
                                 2.08767289459696018034721e-9L,
                                 1.6088922302280748035321e-10L,
                                 1.14894178058977390785871e-11L};
// atanh s = s + s z P(z), |s| <= (sqrt 2 - 1)/(sqrt 2 + 1), for
// ln m = 2 atanh((m - 1)/(m + 1)): 1.1e-13 and 2.6e-22.
constexpr double LOG_D[] = {0x1.5555555564e96p-2, 0x1.999998cafbf2ap-3, 0x1.249323e4d7fc7p-3, 0x1.c67ada017cf97p-4,
                            0x1.8c8c11e54d389p-4};
constexpr long double LOG_L[] = {3.33333333333333333342368e-1L, 1.99999999999999962502868e-1L,
                                 1.42857142857176795528503e-1L, 1.11111111099293675705886e-1L,
                                 9.09090929682838152218376e-2L, 7.69228756616504865149331e-2L,
                                 6.66781933491991109740332e-2L, 5.84406182143155544793411e-2L,
                                 5.94099860148072912873255e-2L};

// 2/pi in binary, 1280 bits after the point, behind four words of zeros
// so that a window may start before the point.
constexpr int TWO_OVER_PI_PAD = 4;
constexpr uint64_t TWO_OVER_PI_BITS[] = {
    0, 0, 0, 0,
    0xa2f9836e4e441529ULL, 0xfc2757d1f534ddc0ULL, 0xdb6295993c439041ULL,
    0xfe5163abdebbc561ULL, 0xb7246e3a424dd2e0ULL, 0x06492eea09d1921cULL,
    0xfe1deb1cb129a73eULL, 0xe88235f52ebb4484ULL, 0xe99c7026b45f7e41ULL,
    0x3991d639835339f4ULL, 0x9c845f8bbdf9283bULL, 0x1ff897ffde05980fULL,
    0xef2f118b5a0a6d1fULL, 0x6d367ecf27cb09b7ULL, 0x4f463f669e5fea2dULL,
    0x7527bac7ebe5f17bULL, 0x3d0739f78a5292eaULL, 0x6bfb5fb11f8d5d08ULL,
    0x56033046fc7b6babULL, 0xf0cfbc209af4361dULL,
};

template <typename T, size_t N>
T Horner(const T (&c)[N], T z) {
  T p = c[N - 1];
  for (size_t i = N - 1; i-- > 0;) p = c[i] + z * p;
  return p;
}

// The float kernels in Estrin's order: the halves of the polynomial
// overlap.
double SinKernel(double r) {
  const double z = r * r, z2 = z * z;
  const double* c = SIN_D;
  const double p = (c[0] + z * c[1]) + z2 * ((c[2] + z * c[3]) + z2 * c[4]);
  return r + r * z * p;
}
double CosKernel(double r) {
  const double z = r * r, z2 = z * z;
  const double* c = COS_D;
  const double p = (c[0] + z * c[1]) + z2 * ((c[2] + z * c[3]) + z2 * c[4]);
  return 1.0 + z * p;
}
long double SinKernel(long double r) {
  const long double z = r * r;
  return r + r * z * Horner(SIN_L, z);
}
long double CosKernel(long double r) {
  const long double z = r * r;
  return 1.0L + z * Horner(COS_L, z);
}

uint32_t BitsOf(float x) { return std::bit_cast<uint32_t>(x); }
uint64_t BitsOf(double x) { return std::bit_cast<uint64_t>(x); }
double DoubleOfBits(uint64_t u) { return std::bit_cast<double>(u); }

// 2^n for -1022 <= n <= 1023.
double PowerOfTwo(int n) { return DoubleOfBits(static_cast<uint64_t>(n + 1023) << 52); }

// 2^n in extended precision for -16382 <= n <= 16383: a mantissa with its
// integer bit, and the biased exponent.
long double PowerOfTwoL(int n) {
  unsigned char bytes[sizeof(long double)] = {};
  const uint64_t mantissa = uint64_t{1} << 63;
  const uint16_t exponent = static_cast<uint16_t>(n + 16383);
  memcpy(bytes, &mantissa, 8);
  memcpy(bytes + 8, &exponent, 2);
  long double x;
  memcpy(&x, bytes, sizeof x);
  return x;
}

// A reduced argument: x = q pi/2 + r (q taken mod 4), |r| <= pi/4 or a
// hair beyond.
template <typename T>
struct Reduced {
  T r;
  int q;
};

// The 192 bits of 2/pi from bit p (bit 1 is worth 1/2; bits at p <= 0
// are the zeros before the point), p from -255 to 1088.
void TwoOverPiWindow(int p, uint64_t (&w)[3]) {
  const int g = p - 1 + 64 * TWO_OVER_PI_PAD;
  const int word = g / 64, shift = g % 64;
  for (int k = 0; k < 3; ++k) {
    const uint64_t hi = TWO_OVER_PI_BITS[word + k];
    const uint64_t lo = TWO_OVER_PI_BITS[word + k + 1];
    w[k] = shift ? (hi << shift) | (lo >> (64 - shift)) : hi;
  }
}

// The reduction of a large argument |x| = m 2^e (m below 2^53) by the
// bits of 2/pi: only the bits of 2/pi that can reach the two lowest bits
// of the integer part of |x| 2/pi and the 190 below them matter, so the
// product is exact to about 2^-130 however large x is.
Reduced<long double> ReduceLarge(uint64_t m, int e) {
  uint64_t w[3];
  TwoOverPiWindow(e - 1, w);
  // m x window mod 2^192 is |x| 2/pi mod 4 in units of 2^-190.
  u128 t = static_cast<u128>(m) * w[2];
  const uint64_t r0 = static_cast<uint64_t>(t);
  t = static_cast<u128>(m) * w[1] + (t >> 64);
  const uint64_t r1 = static_cast<uint64_t>(t);
  const uint64_t r2 = m * w[0] + static_cast<uint64_t>(t >> 64);
  int q = static_cast<int>(r2 >> 62);
  // The fraction F of the 190 bits below; from one half up it counts
  // from the next quadrant, as -(1 - F).
  u128 top = (static_cast<u128>(r2 & ((uint64_t{1} << 62) - 1)) << 64) | r1;
  uint64_t low = r0;
  const bool negative = (r2 >> 61) & 1;
  if (negative) {
    q = (q + 1) & 3;
    const u128 all = (u128{1} << 126) - 1;
    top = all - top;
    low = ~low;
    // 2^190 - F = ~F + 1 over the 190 bits.
    if (++low == 0) ++top;
  }
  const long double f = (static_cast<long double>(top) * 0x1p64L + static_cast<long double>(low)) * PowerOfTwoL(-190);
  const long double r = f * PIO2_L;
  return {negative ? -r : r, q};
}

// |x| below 2^24, more than pi/4: three parts of pi/2, in double.
inline Reduced<double> ReduceFloat(double x) {
  const double n = (x * TWO_OVER_PI_D + ROUNDER) - ROUNDER;
  const double r = ((x - n * PIO2_1) - n * PIO2_2) - n * PIO2_3;
  return {r, static_cast<int>(static_cast<int64_t>(n) & 3)};
}

// A float of 2^24 or more (every one an even integer), reduced.
[[gnu::noinline]] Reduced<double> ReduceHuge(float x) {
  const uint32_t u = BitsOf(x);
  const uint64_t m = (u & 0x7FFFFF) | 0x800000;
  const int e = static_cast<int>((u >> 23) & 0xFF) - 127 - 23;
  const Reduced<long double> big = ReduceLarge(m, e);
  const double r = static_cast<double>(big.r);
  // sin and tan are odd: the reduction of -x is -r in quadrant -q.
  if (x < 0) return {-r, (4 - big.q) & 3};
  return {r, big.q};
}

// A finite float of any size, reduced; the sign of x stays with r.
inline Reduced<double> Reduce(float x) {
  const double d = x;
  if (std::fabs(d) < 0x1p24) return ReduceFloat(d);
  return ReduceHuge(x);
}

// A finite double of magnitude above pi/4, reduced.
Reduced<long double> Reduce(double x) {
  const uint64_t u = BitsOf(x);
  const uint64_t m = (u & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int e = static_cast<int>((u >> 52) & 0x7FF) - 1023 - 52;
  const Reduced<long double> big = ReduceLarge(m, e);
  if (x < 0) return {-big.r, (4 - big.q) & 3};
  return big;
}

// sin(r + q pi/2): the sine or the cosine of r, either sign. The choice
// is made on the bits, without a branch: the quadrant of an angle that
// moves on (a wheel's turn) changes unpredictably.
double OfQuadrant(uint64_t sine, uint64_t cosine, int q) {
  const uint64_t pick = uint64_t{0} - static_cast<uint64_t>(q & 1);
  const uint64_t sign = static_cast<uint64_t>(q & 2) << 62;
  return DoubleOfBits(((cosine & pick) | (sine & ~pick)) ^ sign);
}
double SinOfQuadrant(double r, int q) { return OfQuadrant(BitsOf(SinKernel(r)), BitsOf(CosKernel(r)), q); }
long double SinOfQuadrant(long double r, int q) {
  const long double v = q & 1 ? CosKernel(r) : SinKernel(r);
  return q & 2 ? -v : v;
}

template <typename T>
T SinOfQuadrant(const Reduced<T>& a) {
  return SinOfQuadrant(a.r, a.q);
}

// cos x = sin(x + pi/2).
template <typename T>
T CosOfQuadrant(const Reduced<T>& a) {
  return SinOfQuadrant(a.r, a.q + 1);
}

template <typename T>
T TanOfQuadrant(const Reduced<T>& a) {
  const T s = SinKernel(a.r), c = CosKernel(a.r);
  return a.q & 1 ? -c / s : s / c;
}

// atan for 0 <= u <= 1: near 0 the polynomial, above tan(pi/12) pi/6
// plus the atan of tan(atan u - pi/6).
double AtanToOne(double u) {
  if (u > TAN_PI12_D) {
    const double v = (u * SQRT3_D - 1.0) / (SQRT3_D + u);
    return PIO6_D + v + v * (v * v) * Horner(ATAN_D, v * v);
  }
  return u + u * (u * u) * Horner(ATAN_D, u * u);
}
long double AtanToOne(long double u) {
  if (u > TAN_PI12_L) {
    const long double v = (u * SQRT3_L - 1.0L) / (SQRT3_L + u);
    return PIO6_L + v + v * (v * v) * Horner(ATAN_L, v * v);
  }
  return u + u * (u * u) * Horner(ATAN_L, u * u);
}

// atan t for t >= 0, +inf included.
template <typename T>
T AtanOfPositive(T t, T halfPi) {
  if (t > T(1)) return halfPi - AtanToOne(T(1) / t);
  return AtanToOne(t);
}

// atan2 for y and x neither NaN, in working precision T.
template <typename T>
T Atan2Of(T y, T x, T pi) {
  const T halfPi = pi / 2;
  const bool negativeY = std::signbit(y), negativeX = std::signbit(x);
  T a;
  if (y == 0) {
    a = negativeX ? pi : T(0);
  } else if (std::isinf(x)) {
    if (std::isinf(y)) {
      a = negativeX ? pi * T(0.75) : pi * T(0.25);
    } else {
      a = negativeX ? pi : T(0);
    }
  } else if (x == 0 || std::isinf(y)) {
    a = halfPi;
  } else {
    a = AtanOfPositive(std::fabs(y) / std::fabs(x), halfPi);
    if (negativeX) a = pi - a;
  }
  return negativeY ? -a : a;
}

// ln a for a positive, finite and normal.
double LogOfPositive(double a) {
  const uint64_t u = BitsOf(a);
  int e = static_cast<int>(u >> 52) - 1023;
  double m = DoubleOfBits((u & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
  if (m > SQRT2_D) {
    m *= 0.5;
    ++e;
  }
  const double s = (m - 1.0) / (m + 1.0), z = s * s;
  return static_cast<double>(e) * LN2_D + 2.0 * (s + s * z * Horner(LOG_D, z));
}
long double LogOfPositive(long double a, int e) {
  // a in [1, 2), the value a 2^e.
  if (a > SQRT2_L) {
    a *= 0.5L;
    ++e;
  }
  const long double s = (a - 1.0L) / (a + 1.0L), z = s * s;
  return static_cast<long double>(e) * LN2_L + 2.0L * (s + s * z * Horner(LOG_L, z));
}

// e^w in double for w from -104 to 89, the range of float results.
double ExpOf(double w) {
  const double n = (w * INV_LN2_D + ROUNDER) - ROUNDER;
  const double r = (w - n * LN2_HI_D) - n * LN2_LO_D;
  const double e = 1.0 + r + r * r * Horner(EXP_D, r);
  // |n| is at most 151 for the float results asked of it.
  return e * PowerOfTwo(static_cast<int>(n));
}
// e^w in extended precision for |w| up to 1000.
long double ExpOf(long double w) {
  const long double n = (w * INV_LN2_L + 0x1.8p63L) - 0x1.8p63L;
  const long double r = (w - n * LN2_HI_L) - n * LN2_LO_L;
  const long double e = 1.0L + r + r * r * Horner(EXP_L, r);
  return e * PowerOfTwoL(static_cast<int>(n));
}

// pow's cases of the C standard that the logarithm cannot answer;
// `special` false leaves the rest to it.
template <typename T>
T PowSpecial(T x, T y, bool& special, bool& negate) {
  special = true;
  negate = false;
  if (y == 0 || x == 1) return T(1);
  if (std::isnan(x) || std::isnan(y)) return x + y;
  // Whether y is an integer, and an odd one.
  bool integer = false, odd = false;
  const T ay = std::fabs(y);
  if (std::isinf(ay)) {
    integer = true;
  } else if (ay < T(0x1p53)) {
    const int64_t k = static_cast<int64_t>(ay);
    integer = static_cast<T>(k) == ay;
    odd = integer && (k & 1);
  } else {
    integer = true;
  }
  const T inf = std::numeric_limits<T>::infinity();
  const bool negativeX = std::signbit(x);
  if (x == 0) {
    if (y < 0) return odd && negativeX ? -inf : inf;
    return odd && negativeX ? -T(0) : T(0);
  }
  if (std::isinf(y)) {
    const T ax = std::fabs(x);
    if (ax == 1) return T(1);
    return (ax < 1) == (y < 0) ? inf : T(0);
  }
  if (std::isinf(x)) {
    const T m = y < 0 ? T(0) : inf;
    return odd && negativeX ? -m : m;
  }
  if (negativeX && !integer) return std::numeric_limits<T>::quiet_NaN();
  special = false;
  negate = negativeX && odd;
  return T(0);
}

}  // namespace

float Sin(float x) {
  if (x == 0) return x;
  const double d = x;
  if (std::fabs(d) <= PIO4_D) return static_cast<float>(SinKernel(d));
  if (!std::isfinite(x)) return x - x;
  return static_cast<float>(SinOfQuadrant(Reduce(x)));
}

float Cos(float x) {
  const double d = x;
  if (std::fabs(d) <= PIO4_D) return static_cast<float>(CosKernel(d));
  if (!std::isfinite(x)) return x - x;
  return static_cast<float>(CosOfQuadrant(Reduce(x)));
}

void SinCos(float x, float& sine, float& cosine) {
  if (x == 0) {
    sine = x;
    cosine = 1.0f;
    return;
  }
  const double d = x;
  if (std::fabs(d) <= PIO4_D) {
    sine = static_cast<float>(SinKernel(d));
    cosine = static_cast<float>(CosKernel(d));
    return;
  }
  if (!std::isfinite(x)) {
    sine = cosine = x - x;
    return;
  }
  // The two kernels once for both.
  const Reduced<double> a = Reduce(x);
  const uint64_t s = BitsOf(SinKernel(a.r)), c = BitsOf(CosKernel(a.r));
  sine = static_cast<float>(OfQuadrant(s, c, a.q));
  cosine = static_cast<float>(OfQuadrant(s, c, a.q + 1));
}

float Tan(float x) {
  if (x == 0) return x;
  const double d = x;
  if (std::fabs(d) <= PIO4_D) return static_cast<float>(SinKernel(d) / CosKernel(d));
  if (!std::isfinite(x)) return x - x;
  return static_cast<float>(TanOfQuadrant(Reduce(x)));
}

float Atan(float x) {
  if (std::isnan(x)) return x;
  const double a = AtanOfPositive(std::fabs(static_cast<double>(x)), PIO2_D);
  return static_cast<float>(std::signbit(x) ? -a : a);
}

float Atan2(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  return static_cast<float>(Atan2Of<double>(y, x, PI_D));
}

float Asin(float x) {
  if (!(std::fabs(x) <= 1.0f)) return (x - x) / (x - x);
  const double d = std::fabs(static_cast<double>(x));
  // 1 - d^2 is exact for d of a half or more, where it matters.
  const double a = AtanOfPositive(d / std::sqrt(1.0 - d * d), PIO2_D);
  return static_cast<float>(std::signbit(x) ? -a : a);
}

float Acos(float x) {
  if (!(std::fabs(x) <= 1.0f)) return (x - x) / (x - x);
  const double d = x;
  const double s = std::sqrt(1.0 - d * d);
  const double a = AtanOfPositive(s / std::fabs(d), PIO2_D);
  return static_cast<float>(d < 0 ? PI_D - a : a);
}

float Exp(float x) {
  if (std::isnan(x)) return x;
  // Beyond these e^x is infinite or below half the least float.
  if (x > 89.0f) return std::numeric_limits<float>::infinity();
  if (x < -104.0f) return 0.0f;
  return static_cast<float>(ExpOf(static_cast<double>(x)));
}

float Pow(float x, float y) {
  bool special, negate;
  const float s = PowSpecial(x, y, special, negate);
  if (special) return s;
  const double w = static_cast<double>(y) * LogOfPositive(std::fabs(static_cast<double>(x)));
  float r;
  if (w > 89.0) {
    r = std::numeric_limits<float>::infinity();
  } else if (w < -104.0) {
    r = 0.0f;
  } else {
    r = static_cast<float>(ExpOf(w));
  }
  return negate ? -r : r;
}

float Cbrt(float x) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double a = std::fabs(static_cast<double>(x));
  // A first guess from the exponent divided by three (within a factor of
  // 1.3), then Newton's steps, each squaring the relative error.
  double g = DoubleOfBits(BitsOf(a) / 3 + (uint64_t{682} << 52));
  for (int i = 0; i < 6; ++i) g = (2.0 * g + a / (g * g)) / 3.0;
  return static_cast<float>(std::signbit(x) ? -g : g);
}

double Sin(double x) {
  if (x == 0) return x;
  if (std::fabs(x) <= PIO4_D) return static_cast<double>(SinKernel(static_cast<long double>(x)));
  if (!std::isfinite(x)) return x - x;
  return static_cast<double>(SinOfQuadrant(Reduce(x)));
}

double Cos(double x) {
  if (std::fabs(x) <= PIO4_D) return static_cast<double>(CosKernel(static_cast<long double>(x)));
  if (!std::isfinite(x)) return x - x;
  return static_cast<double>(CosOfQuadrant(Reduce(x)));
}

double Tan(double x) {
  if (x == 0) return x;
  if (std::fabs(x) <= PIO4_D) {
    const long double r = x;
    return static_cast<double>(SinKernel(r) / CosKernel(r));
  }
  if (!std::isfinite(x)) return x - x;
  return static_cast<double>(TanOfQuadrant(Reduce(x)));
}

double Atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  return static_cast<double>(Atan2Of<long double>(y, x, PI_L));
}

double Pow(double x, double y) {
  bool special, negate;
  const double s = PowSpecial(x, y, special, negate);
  if (special) return s;
  // |x| as a 2^e with a in [1, 2), subnormals included.
  const uint64_t u = BitsOf(std::fabs(x));
  int e = static_cast<int>(u >> 52);
  uint64_t m = u & ((uint64_t{1} << 52) - 1);
  if (e == 0) {
    const int shift = __builtin_clzll(m) - 11;
    m = (m << shift) & ((uint64_t{1} << 52) - 1);
    e = 1 - shift;
  }
  const long double a = static_cast<long double>(DoubleOfBits(m | (uint64_t{1023} << 52)));
  const long double w = static_cast<long double>(y) * LogOfPositive(a, e - 1023);
  double r;
  if (w > 1000.0L) {
    r = std::numeric_limits<double>::infinity();
  } else if (w < -1000.0L) {
    r = 0.0;
  } else {
    r = static_cast<double>(ExpOf(w));
  }
  return negate ? -r : r;
}

}  // namespace qov
