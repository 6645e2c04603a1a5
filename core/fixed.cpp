/*
 * Fixed-point vectors, matrices and transforms in which 65536 stands for 1.0, with float versions
 * where a root or an arbitrary axis is needed. BuildSineTables must run before the table-based
 * rotations, and InitIdentityTransform before the unit axes or the identity are used. Matrices act
 * on column vectors: in a product the right-hand factor is applied first, and a transform rotates,
 * then adds its position. Results go through a local copy before they reach the output, so in
 * Multiply, Rotate, Combine, Apply and ApplyInverse the output may be one of the inputs.
 */
#include "core/fixed.h"

#include <cmath>

#include "core/data_file.h"
#include "core/maths.h"
#include "core/rounding.h"

namespace qov {

// One full turn is 65536 steps: index 16384 is a quarter turn, where the sine is 65536 and the
// cosine 0.
int32_t SinTable[65536];
int32_t CosTable[65536];
// Indexed by the byte of a signed degree: [0] is the cosine and [1] the sine of the negated angle.
int32_t DegreeTable[256][2];

FixedVector UnitAxisX, UnitAxisY, UnitAxisZ;
FixedTransform IdentityTransform;

void BuildSineTables() {
  // Angle and product in single precision: every peer must build the same
  // table bits.
  const float step = 6.28318530717958647692f / 65536.0f;
  for (int i = 0; i < 65536; ++i) {
    float angle = static_cast<float>(i) * step;
    SinTable[i] = Rounded(Sin(angle) * 65536.0f);
    CosTable[i] = Rounded(Cos(angle) * 65536.0f);
  }
  const float degree = 3.14159265358979323846f / 180.0f;
  for (int b = 0; b < 256; ++b) {
    // Byte 226 is read as -30, so the pair is for +30 degrees: about 56756 and 32768. Bytes
    // outside -90 to 90, such as 100, get a pair of zeros.
    int s = static_cast<int8_t>(static_cast<uint8_t>(b));
    if (s < -90 || s > 90) {
      DegreeTable[b][0] = DegreeTable[b][1] = 0;
      continue;
    }
    float angle = static_cast<float>(-s) * degree;
    DegreeTable[b][0] = Rounded(Cos(angle) * 65536.0f);
    DegreeTable[b][1] = Rounded(Sin(angle) * 65536.0f);
  }
}

namespace {
// The product needs 64 bits, since 65536 * 65536 already overflows 32. The division drops the
// fraction: 3 of length 5 gives 39321. The length must not be 0; both callers rule that out first.
int32_t ScaleToUnit(int32_t v, int32_t length) {
  return Low32(static_cast<int64_t>(v) * 65536 / length);
}
}  // namespace

// A zero vector is left unchanged and reported by 0, so the caller can tell that there is no
// direction.
int FixedVector::Normalise(FixedVector& v) {
  int32_t l = IntLength3D(v.x, v.y, v.z);
  if (l == 0) return 0;
  v = {ScaleToUnit(v.x, l), ScaleToUnit(v.y, l), ScaleToUnit(v.z, l)};
  return 1;
}

void FixedVector::NormaliseTo(const FixedVector& v, FixedVector& out) {
  int32_t l = IntLength3D(v.x, v.y, v.z);
  // Below 256, which is 1/256 of a unit, too few bits remain for a usable direction, so +Z is
  // given instead. Unlike Normalise, the result is never a zero vector.
  if (l < 256) {
    out = {0, 0, 65536};
    return;
  }
  out = {ScaleToUnit(v.x, l), ScaleToUnit(v.y, l), ScaleToUnit(v.z, l)};
}

void FixedVector::Read(FixedVector& v, DataFile& file) {
  v.x = file.ReadInt();
  v.y = file.ReadInt();
  v.z = file.ReadInt();
}

// Worked in floats because products of two fixed-point values would overflow 32 bits. The inputs'
// scale cancels when the result is brought to length 65536.
void FixedCrossNormal(const FixedVector& a, const FixedVector& b, FixedVector& out) {
  float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y), az = static_cast<float>(a.z);
  float bx = static_cast<float>(b.x), by = static_cast<float>(b.y), bz = static_cast<float>(b.z);
  float cx = ay * bz - az * by;
  float cy = az * bx - ax * bz;
  float cz = ax * by - ay * bx;
  float squared = cx * cx + cy * cy + cz * cz;
  // Parallel or zero inputs have no normal and give a zero vector, which callers must expect.
  // Written as a negation, the test would also catch a NaN.
  if (!(squared > 0.0001f)) {
    out = {0, 0, 0};
    return;
  }
  float scale = 65536.0f / std::sqrt(squared);
  out = {Rounded(cx * scale), Rounded(cy * scale), Rounded(cz * scale)};
}

float FixedDistance(const FixedVector& a, const FixedVector& b) {
  const float unit = 1.0f / 65536.0f;
  // Subtracted in 64 bits, since two coordinates of opposite sign can differ by more than 32 bits
  // hold.
  float dx = static_cast<float>(int64_t{a.x} - b.x) * unit;
  float dy = static_cast<float>(int64_t{a.y} - b.y) * unit;
  float dz = static_cast<float>(int64_t{a.z} - b.z) * unit;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Keeps the square, in whole units rather than fixed point, so no root is taken per vector;
// whoever needs the length takes the root of the final maximum.
void KeepMaxSquaredLength(float& max, const FixedVector& v) {
  const float unit = 1.0f / 65536.0f;
  float x = static_cast<float>(v.x) * unit, y = static_cast<float>(v.y) * unit, z = static_cast<float>(v.z) * unit;
  float squared = x * x + y * y + z * z;
  if (squared > max) max = squared;
}

void FixedMatrix::Set(int32_t m00, int32_t m01, int32_t m02, int32_t m10, int32_t m11, int32_t m12, int32_t m20,
                      int32_t m21, int32_t m22) {
  m[0][0] = m00, m[0][1] = m01, m[0][2] = m02;
  m[1][0] = m10, m[1][1] = m11, m[1][2] = m12;
  m[2][0] = m20, m[2][1] = m21, m[2][2] = m22;
}

void FixedMatrix::FromColumns(const FixedVector& a, const FixedVector& b, const FixedVector& c) {
  Set(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

void FixedMatrix::SetScale(int32_t s) { Set(s, 0, 0, 0, s, 0, 0, 0, s); }

void FixedMatrix::SetRotationX(uint32_t angle) {
  int32_t s = SinOf(angle), c = CosOf(angle);
  Set(FIXED_ONE, 0, 0, 0, c, -s, 0, s, c);
}

void FixedMatrix::SetRotationY(uint32_t angle) {
  int32_t s = SinOf(angle), c = CosOf(angle);
  Set(c, 0, s, 0, FIXED_ONE, 0, -s, 0, c);
}

void FixedMatrix::SetRotationZ(uint32_t angle) {
  int32_t s = SinOf(angle), c = CosOf(angle);
  Set(c, -s, 0, s, c, 0, 0, 0, FIXED_ONE);
}

// The product X(a) * Y(b) written out: a vector is turned about Y by b first, then about X by a.
void FixedMatrix::SetRotationXY(uint32_t a, uint32_t b) {
  int32_t sa = SinOf(a), ca = CosOf(a), sb = SinOf(b), cb = CosOf(b);
  Set(cb, 0, sb, FixedMul(sa, sb), ca, -FixedMul(sa, cb), -FixedMul(ca, sb), sa, FixedMul(ca, cb));
}

void FixedMatrix::SetRotationZX(uint32_t a, uint32_t b) {
  FixedMatrix z, x;
  z.SetRotationZ(a);
  x.SetRotationX(b);
  Multiply(z, x, *this);
}

// The product is Z(a) * X(b) * Y(c), so a vector turns about Y first, then X, then Z. Swapping the
// angles or factors gives another orientation.
void FixedMatrix::SetRotationZYX(uint32_t a, uint32_t b, uint32_t c) {
  FixedMatrix z, xy;
  z.SetRotationZ(a);
  xy.SetRotationXY(b, c);
  Multiply(z, xy, *this);
}

void FixedMatrix::Multiply(const FixedMatrix& a, const FixedMatrix& b, FixedMatrix& out) {
  FixedMatrix r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r.m[i][j] = FixedDot3(a.m[i][0], b.m[0][j], a.m[i][1], b.m[1][j], a.m[i][2], b.m[2][j]);
    }
  }
  out = r;
}

void FixedMatrix::Rotate(const FixedMatrix& m, const FixedVector& v, FixedVector& out) {
  FixedVector r;
  r.x = FixedDot3(m.m[0][0], v.x, m.m[0][1], v.y, m.m[0][2], v.z);
  r.y = FixedDot3(m.m[1][0], v.x, m.m[1][1], v.y, m.m[1][2], v.z);
  r.z = FixedDot3(m.m[2][0], v.x, m.m[2][1], v.y, m.m[2][2], v.z);
  out = r;
}

void FixedMatrix::Read(FixedMatrix& m, DataFile& file) {
  for (auto& row : m.m) {
    for (int32_t& v : row) v = file.ReadInt();
  }
}

void FixedTransform::Set(FixedTransform& t, const FixedMatrix& matrix, const FixedVector& position) {
  t.matrix = matrix;
  t.position = position;
}

// Applying the result equals applying b, then a: b's position is turned by a's matrix before a's
// position is added.
void FixedTransform::Combine(const FixedTransform& a, const FixedTransform& b, FixedTransform& out) {
  FixedTransform r;
  FixedMatrix::Multiply(a.matrix, b.matrix, r.matrix);
  FixedMatrix::Rotate(a.matrix, b.position, r.position);
  r.position = r.position + a.position;
  out = r;
}

void FixedTransform::Apply(const FixedTransform& t, const FixedVector& p, FixedVector& out) {
  FixedVector r;
  FixedMatrix::Rotate(t.matrix, p, r);
  out = r + t.position;
}

// Takes the position off first, then multiplies by the transpose (note the swapped indices). That
// is the inverse only for a pure rotation; a scale in the matrix would be applied again, not
// undone.
void FixedTransform::ApplyInverse(const FixedTransform& t, const FixedVector& p, FixedVector& out) {
  FixedVector d = p - t.position;
  const auto& m = t.matrix.m;
  FixedVector r;
  r.x = FixedDot3(m[0][0], d.x, m[1][0], d.y, m[2][0], d.z);
  r.y = FixedDot3(m[0][1], d.x, m[1][1], d.y, m[2][1], d.z);
  r.z = FixedDot3(m[0][2], d.x, m[1][2], d.y, m[2][2], d.z);
  out = r;
}

// Twelve 32-bit values, 48 bytes: the matrix row by row, then the position. Short data gives zeros
// or filler, so the caller has to check Overrun().
void FixedTransform::Read(FixedTransform& t, DataFile& file) {
  FixedMatrix::Read(t.matrix, file);
  FixedVector::Read(t.position, file);
}

void InitIdentityTransform() {
  UnitAxisX = {FIXED_ONE, 0, 0};
  UnitAxisY = {0, FIXED_ONE, 0};
  UnitAxisZ = {0, 0, FIXED_ONE};
  IdentityTransform.matrix.FromColumns(UnitAxisX, UnitAxisY, UnitAxisZ);
  IdentityTransform.position = {0, 0, 0};
}

void Matrix3::SetAxisRotation(float x, float y, float z, float angle) {
  float s, c;
  SinCos(angle, s, c);
  SetAxisRotationCosSin(x, y, z, c, s);
}

// The axis must have length 1, or the matrix also distorts. About Z with c = 0 and s = 1, m[0][1]
// is -1 and m[1][0] is 1, the same direction of turn as SetRotationZ.
void Matrix3::SetAxisRotationCosSin(float x, float y, float z, float c, float s) {
  const float t = 1.0f - c;
  m[0][0] = x * x + c * (1.0f - x * x);
  m[0][1] = x * y * t - s * z;
  m[0][2] = x * z * t + s * y;
  m[1][0] = x * y * t + s * z;
  m[1][1] = y * y + c * (1.0f - y * y);
  m[1][2] = y * z * t - s * x;
  m[2][0] = x * z * t - s * y;
  m[2][1] = y * z * t + s * x;
  m[2][2] = z * z + c * (1.0f - z * z);
}

// Entries must stay below 32768 in size, or the scaled value does not fit in 32 bits.
void Matrix3::ToFixed(FixedMatrix& out) const {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = Rounded(m[i][j] * 65536.0f);
  }
}

void Matrix3::FromFixed(const FixedMatrix& in) {
  const float unit = 1.0f / 65536.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(in.m[i][j]) * unit;
  }
}

}  // namespace qov
