// Matrix4, the float 4 x 4 matrix of the graphics engine (row by row, row
// vectors multiplied on the left, translation in the fourth row), and the
// three device transforms: the world matrix with its kept inverse, the view
// matrix and a projection given by its view width rather than an angle.
#pragma once

namespace qov {

struct Vector3 {
  float x = 0, y = 0, z = 0;
  void Set(float ax, float ay, float az) {
    x = ax;
    y = ay;
    z = az;
  }
};

struct Matrix4 {
  float m[4][4] = {};

  Matrix4& Identity();
  Matrix4& Copy(const Matrix4& source);
  void CopyRows(const Matrix4& source);
  // result = this x other.
  void Multiply(const Matrix4& other, Matrix4& result) const;
  Matrix4& SetScaling(float x, float y, float z);
  // this x scaling.
  Matrix4& Scale(float x, float y, float z);
  // this x translation.
  Matrix4& Translate(float x, float y, float z);
  Matrix4& Transpose();
  // A matrix without an inverse becomes the identity.
  Matrix4& Invert();
  Matrix4& InvertFrom(const Matrix4& other);
  // Left-handed perspective: vertical field of view `height`, aspect
  // width / height; depth 0 at near, 1 at far.
  Matrix4& Perspective(float nearZ, float farZ, float width, float height);
};

// out = (x, y, z, 1) x matrix, the first three components.
void TransformPoint(Vector3& out, const Vector3& point, const Matrix4& matrix);

extern Matrix4 WorldMatrix, WorldInverse, ViewMatrix, ProjectionMatrix;
extern float ProjectionZoom;  // view width at distance 1: 2 x tan(horizontal field of view / 2)
extern float ProjectionNear, ProjectionFar;  // m
extern int WorldInversions;  // inverses computed by GfxSetWorldMatrix (for tests)

void GfxResetTransforms();
// Null makes the world and its inverse the identity.
void GfxSetWorldMatrix(const Matrix4* matrix);
void GfxSetViewMatrix(const Matrix4* matrix);
// The horizontal field of view stays fixed when the viewport changes shape.
void GfxSetProjection(float zoom, float nearZ, float farZ);
// A projection given whole (the overhead view's orthographic one).
void GfxSetProjectionMatrix(const Matrix4& matrix);

}  // namespace qov
