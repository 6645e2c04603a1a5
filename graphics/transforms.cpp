/*
 * Matrix arithmetic for row vectors, plus the current world, view and projection matrices, which
 * are stored here and passed to the device. Each setter stores its matrix first, and SendTransform
 * forwards it only while a device exists and GfxState is 2, so the stored copies are right without
 * one. Setting a world matrix also sets WorldInverse, from a one-entry cache that spares the
 * elimination when the same matrix comes again. GfxSetProjection reads the viewport when called,
 * so the viewport has to be set first.
 */
#include "graphics/transforms.h"

#include <cmath>
#include <cstring>

#include "graphics/gfx_device.h"

namespace qov {

Matrix4 WorldMatrix, WorldInverse, ViewMatrix, ProjectionMatrix;
float ProjectionZoom = 0.7853975f;
float ProjectionNear = 10.0f, ProjectionFar = 1000.0f;
int WorldInversions = 0;

namespace {

// The last matrix GfxSetWorldMatrix inverted, and its inverse.
Matrix4 lastInverted, lastInverse;
// Without this flag a first world matrix of zeros would match the zeroed lastInverted and get a
// zero inverse instead of the identity.
bool haveInverse = false;

void SendTransform(uint32_t kind, const Matrix4& matrix) {
  if (GfxDevice && GfxState == 2) GfxDevice->SetTransform(kind, &matrix.m[0][0]);
}

// Affine matrices agree when their first three columns do.
bool SameAffine(const Matrix4& a, const Matrix4& b) {
  // The fourth column is taken to be 0, 0, 0, 1 and is not compared, so world matrices have to be
  // affine.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (a.m[r][c] != b.m[r][c]) return false;
    }
  }
  return true;
}

}  // namespace

Matrix4& Matrix4::Identity() {
  memset(m, 0, sizeof m);
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
  return *this;
}

Matrix4& Matrix4::Copy(const Matrix4& source) {
  memcpy(m, source.m, sizeof m);
  return *this;
}

void Matrix4::CopyRows(const Matrix4& source) { memcpy(m, source.m, sizeof m); }

void Matrix4::Multiply(const Matrix4& other, Matrix4& result) const {
  // Built aside, so that result may be this matrix or other.
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j] + m[i][3] * other.m[3][j];
    }
  }
  result = r;
}

Matrix4& Matrix4::SetScaling(float x, float y, float z) {
  memset(m, 0, sizeof m);
  m[0][0] = x;
  m[1][1] = y;
  m[2][2] = z;
  m[3][3] = 1.0f;
  return *this;
}

Matrix4& Matrix4::Scale(float x, float y, float z) {
  for (auto& row : m) {
    row[0] *= x;
    row[1] *= y;
    row[2] *= z;
  }
  return *this;
}

Matrix4& Matrix4::Translate(float x, float y, float z) {
  // In an affine matrix only the fourth row has a 1 in its last column, so only the translation
  // changes.
  for (auto& row : m) {
    row[0] += row[3] * x;
    row[1] += row[3] * y;
    row[2] += row[3] * z;
  }
  return *this;
}

Matrix4& Matrix4::Transpose() {
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
  }
  return *this;
}

Matrix4& Matrix4::InvertFrom(const Matrix4& o) {
  // Gauss-Jordan elimination with partial pivoting, in double so that the
  // affine matrices of the scene come back exact to float precision.
  double a[4][8];
  // The left half starts as the source and the right half as the identity. The steps that turn the
  // left into the identity turn the right into the inverse. The source is read in full before m is
  // written.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = o.m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // Only an exact zero counts as having no inverse.
    if (a[pivot][col] == 0.0) return Identity();
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    }
    double inv = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0.0) continue;
      // Kept aside because the loop below overwrites a[r][col] with its first subtractions.
      double f = a[r][col];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = static_cast<float>(a[i][j + 4]);
  }
  return *this;
}

Matrix4& Matrix4::Invert() {
  Matrix4 copy = *this;
  return InvertFrom(copy);
}

Matrix4& Matrix4::Perspective(float nearZ, float farZ, float width, float height) {
  memset(m, 0, sizeof m);
  float yScale = 1.0f / std::tan(height / 2.0f);
  m[0][0] = yScale / (width / height);
  m[1][1] = yScale;
  // With m[2][3] = 1, w becomes z. For near 10 and far 1000 these terms are about 1.0101 and
  // -10.101: z = 10 gives depth 0, and z = 1000 gives 1000 / 1000 = 1.
  m[2][2] = farZ / (farZ - nearZ);
  m[2][3] = 1.0f;
  m[3][2] = -nearZ * farZ / (farZ - nearZ);
  return *this;
}

void TransformPoint(Vector3& out, const Vector3& p, const Matrix4& t) {
  // The local result lets out and p be the same vector.
  Vector3 r;
  r.x = p.x * t.m[0][0] + p.y * t.m[1][0] + p.z * t.m[2][0] + t.m[3][0];
  r.y = p.x * t.m[0][1] + p.y * t.m[1][1] + p.z * t.m[2][1] + t.m[3][1];
  r.z = p.x * t.m[0][2] + p.y * t.m[1][2] + p.z * t.m[2][2] + t.m[3][2];
  out = r;
}

void GfxResetTransforms() {
  WorldMatrix.Identity();
  WorldInverse.Identity();
  SendTransform(TS_WORLD, WorldMatrix);
}

void GfxSetWorldMatrix(const Matrix4* matrix) {
  if (!matrix) {
    // The cached pair is left alone, so the last real matrix can still be reused after a null.
    WorldMatrix.Identity();
    WorldInverse.Identity();
  } else {
    WorldMatrix = *matrix;
    if (!haveInverse || !SameAffine(*matrix, lastInverted)) {
      lastInverted = *matrix;
      lastInverse.InvertFrom(*matrix);
      haveInverse = true;
      ++WorldInversions;
    }
    WorldInverse = lastInverse;
  }
  SendTransform(TS_WORLD, WorldMatrix);
}

void GfxSetViewMatrix(const Matrix4* matrix) {
  if (matrix) {
    ViewMatrix = *matrix;
  } else {
    ViewMatrix.Identity();
  }
  SendTransform(TS_VIEW, ViewMatrix);
}

void GfxSetProjection(float zoom, float nearZ, float farZ) {
  ProjectionZoom = zoom;
  ProjectionNear = nearZ;
  ProjectionFar = farZ;
  // Only the depth terms of this call survive; both scales are replaced below.
  ProjectionMatrix.Perspective(nearZ, farZ, 1.0f, 1.0f);
  float width = static_cast<float>(GfxCurrentViewport.width > 0 ? GfxCurrentViewport.width : GfxScreenWidth);
  float height = static_cast<float>(GfxCurrentViewport.height > 0 ? GfxCurrentViewport.height : GfxScreenHeight);
  // A point at the side edge has x = zoom / 2 at distance 1, which this maps to 1. With zoom 2 and
  // a 640 x 480 viewport the scales are 1 and 1.333, so a change of shape alters only the vertical
  // view.
  ProjectionMatrix.m[0][0] = 2.0f / zoom;
  ProjectionMatrix.m[1][1] = (2.0f / zoom) * width / height;
  SendTransform(TS_PROJECTION, ProjectionMatrix);
}

void GfxSetProjectionMatrix(const Matrix4& matrix) {
  // ProjectionZoom, ProjectionNear and ProjectionFar keep the values of the last GfxSetProjection
  // and do not describe this matrix.
  ProjectionMatrix = matrix;
  SendTransform(TS_PROJECTION, ProjectionMatrix);
}

}  // namespace qov
