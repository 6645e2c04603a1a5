// 16.16 fixed-point geometry: world positions (65536 = 1 m), placements and
// most geometry outside the car physics. Angles are 16-bit fractions of a
// turn (65536 = one turn) looked up in the sine tables built at start-up.
//
// Every product of two 16.16 values, and every sum of three such products,
// is formed in 64 bits and shifted right by 16 once at the end, then cut to
// 32 bits. The right shift of a negative 64-bit value is arithmetic (C++20
// defines it), and the cut to 32 bits is modular, so no step is undefined.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/rounding.h"

namespace qov {

class DataFile;

constexpr int32_t FIXED_ONE = 65536;

// Low 32 bits of a 64-bit value, two's complement (well defined in C++20).
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Product of two 16.16 values.
inline int32_t FixedMul(int32_t a, int32_t b) {
  return Low32((static_cast<int64_t>(a) * b) >> 16);
}
// a0*b0 + a1*b1 + a2*b2 in 16.16, one shift at the end.
inline int32_t FixedDot3(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
  int64_t sum = static_cast<int64_t>(a0) * b0 + static_cast<int64_t>(a1) * b1 + static_cast<int64_t>(a2) * b2;
  return Low32(sum >> 16);
}
// Left shift of a possibly negative value, as multiplication (no UB).
inline int32_t FixedShiftLeft(int32_t v, int bits) {
  return Low32(static_cast<int64_t>(v) * (int64_t{1} << bits));
}

extern int32_t SinTable[65536];
extern int32_t CosTable[65536];
// 256 (cos, sin) pairs for a byte read as signed degrees s in -90..90: the
// pair of the angle -s degrees. Other entries are 0.
extern int32_t DegreeTable[256][2];

// Fills SinTable, CosTable and DegreeTable.
void BuildSineTables();

inline int32_t SinOf(uint32_t angle) { return SinTable[angle & 0xFFFF]; }
inline int32_t CosOf(uint32_t angle) { return CosTable[angle & 0xFFFF]; }

// A length in single precision rounded half to even, as Rounded would:
// below 2^24 the fraction of a float and its parts are exact in floats,
// and from 2^24 up a float has no fraction. The contact tests work one
// for every probe, so it stays inline and in floats.
inline int32_t RoundedLength(float y) {
  if (!(y < 16777216.0f)) return Rounded(static_cast<double>(y));
  const int32_t i = static_cast<int32_t>(y);
  const float rest = y - static_cast<float>(i);
  return i + ((rest > 0.5f) | ((rest == 0.5f) & ((i & 1) != 0)));
}

// Lengths of integer vectors: worked in single precision (replays and the
// network checksum depend on the exact bits), rounded half to even.
inline int32_t IntLength2D(int32_t x, int32_t y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return RoundedLength(std::sqrt(fx * fx + fy * fy));
}
inline int32_t IntLength3D(int32_t x, int32_t y, int32_t z) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
  return RoundedLength(std::sqrt(fx * fx + fy * fy + fz * fz));
}

struct FixedVector {
  int32_t x = 0, y = 0, z = 0;  // 16.16 (m)

  // Scales to length 65536; 0 (and the vector unchanged) when it is zero.
  static int Normalise(FixedVector& v);
  // Unit vector of v into out; (0, 0, 65536) when v is shorter than 256.
  static void NormaliseTo(const FixedVector& v, FixedVector& out);
  static void Read(FixedVector& v, DataFile& file);

  friend bool operator==(const FixedVector&, const FixedVector&) = default;
};

inline FixedVector operator+(const FixedVector& a, const FixedVector& b) {
  return {Low32(int64_t{a.x} + b.x), Low32(int64_t{a.y} + b.y), Low32(int64_t{a.z} + b.z)};
}
inline FixedVector operator-(const FixedVector& a, const FixedVector& b) {
  return {Low32(int64_t{a.x} - b.x), Low32(int64_t{a.y} - b.y), Low32(int64_t{a.z} - b.z)};
}

// a x b worked in single precision on the raw values, scaled to length
// 65536; (0, 0, 0) when the product is (nearly) zero.
void FixedCrossNormal(const FixedVector& a, const FixedVector& b, FixedVector& out);
// Distance in metres.
float FixedDistance(const FixedVector& a, const FixedVector& b);
// Raises max to the squared length of v (m^2) when that is larger.
void KeepMaxSquaredLength(float& max, const FixedVector& v);

struct FixedMatrix {
  int32_t m[3][3] = {};  // 16.16, row by row; applied to column vectors

  void Set(int32_t m00, int32_t m01, int32_t m02, int32_t m10, int32_t m11, int32_t m12, int32_t m20, int32_t m21,
           int32_t m22);
  // The matrix whose columns are a, b and c.
  void FromColumns(const FixedVector& a, const FixedVector& b, const FixedVector& c);
  void SetScale(int32_t s);
  void SetRotationX(uint32_t angle);
  void SetRotationY(uint32_t angle);
  void SetRotationZ(uint32_t angle);
  // RotationX(a) . RotationY(b), written out: each element one FixedMul,
  // negated after its shift. That differs by one unit from Multiply of the
  // two rotations in some elements (a negative product rounds towards zero
  // here); every peer builds its rotations this way, and replays and the
  // sync check rely on it.
  void SetRotationXY(uint32_t a, uint32_t b);
  // RotationZ(a) . RotationX(b)
  void SetRotationZX(uint32_t a, uint32_t b);
  // RotationZ(a) . RotationXY(b, c)
  void SetRotationZYX(uint32_t a, uint32_t b, uint32_t c);

  static void Multiply(const FixedMatrix& a, const FixedMatrix& b, FixedMatrix& out);
  static void Rotate(const FixedMatrix& m, const FixedVector& v, FixedVector& out);
  static void Read(FixedMatrix& m, DataFile& file);

  friend bool operator==(const FixedMatrix&, const FixedMatrix&) = default;
};

struct FixedTransform {
  FixedMatrix matrix;
  FixedVector position;  // 16.16 (m)

  static void Set(FixedTransform& t, const FixedMatrix& matrix, const FixedVector& position);
  // The transform that applies b first, then a.
  static void Combine(const FixedTransform& a, const FixedTransform& b, FixedTransform& out);
  static void Apply(const FixedTransform& t, const FixedVector& p, FixedVector& out);
  // Transposed matrix times (p - position): the inverse when the matrix is a
  // rotation.
  static void ApplyInverse(const FixedTransform& t, const FixedVector& p, FixedVector& out);
  static void Read(FixedTransform& t, DataFile& file);

  friend bool operator==(const FixedTransform&, const FixedTransform&) = default;
};

extern FixedVector UnitAxisX, UnitAxisY, UnitAxisZ;
extern FixedTransform IdentityTransform;
void InitIdentityTransform();

// Single-precision 3x3 matrix, row by row, applied to column vectors.
struct Matrix3 {
  float m[3][3] = {};

  // Rotation by `angle` radians about the unit vector (x, y, z).
  void SetAxisRotation(float x, float y, float z, float angle);
  // The same from the angle's cosine c and sine s (as std::cos and std::sin
  // of the angle give them, for the same bits): a caller whose axis moves
  // more often than its angle keeps them.
  void SetAxisRotationCosSin(float x, float y, float z, float c, float s);
  void ToFixed(FixedMatrix& out) const;
  void FromFixed(const FixedMatrix& in);
};

}  // namespace qov
