/*
 * Computes lighting values and writes them to vertex shader constant registers. The base Apply
 * writes registers 6 to 10 and the combined matrix at 0 to 3; the car's Apply runs it first, then
 * adds the reflection sheet, the eye and the environment map, and replaces register 10. Both read
 * the global WorldMatrix, ViewMatrix and ProjectionMatrix, so these have to be set before the
 * call. SheetTexture depends on the index the last Apply chose.
 */
#include "graphics/lighting.h"

#include <cmath>

#include "graphics/gfx_device.h"

namespace qov {

LightingEnvironment DefaultLightingEnvironment;
float EnvironmentMapA = 0.0f, EnvironmentMapB = 0.0f;
float EnvironmentMapHeight = 0.0f;

namespace {

// count is in registers of four floats; without a device in state 2 the values are dropped.
void SetConstants(int reg, const float* values, int count) {
  if (GfxDevice && GfxState == 2) GfxDevice->SetVertexShaderConstant(reg, values, count);
}

void Normalise(float v[3]) {
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Cross(const float a[3], const float b[3], float out[3]) {
  // Worked out in a local array so that out may be one of the inputs.
  float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// The transpose of a matrix as four constant registers.
void SetMatrixConstants(int reg, const Matrix4& matrix) {
  Matrix4 t = matrix;
  t.Transpose();
  SetConstants(reg, &t.m[0][0], 4);
}

// A direction through a matrix without its translation.
void TurnDirection(const float in[3], const Matrix4& m, float out[3]) {
  float r[3];
  for (int c = 0; c < 3; ++c) r[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c];
  for (int c = 0; c < 3; ++c) out[c] = r[c];
}

}  // namespace

LightingEnvironment::LightingEnvironment() { lightTransform.Identity(); }

void LightingEnvironment::Apply() {
  const Matrix4& t = lightTransform;
  // The up direction: (0, 0, 1) as a point, fourth value included.
  float c[5][4];
  for (int k = 0; k < 4; ++k) c[1][k] = t.m[2][k] + t.m[3][k];
  float ground[4] = {groundFactor[0] * skyAmbient[0], groundFactor[1] * skyAmbient[1],
                     groundFactor[2] * skyAmbient[2], groundFactor[3]};
  for (int k = 0; k < 4; ++k) {
    // Middle plus or minus half gives sky or ground: sky 0.2 with factor 0.5 has ground 0.1, half
    // 0.05 and middle 0.15.
    float half = (skyAmbient[k] - ground[k]) / 2.0f;
    c[2][k] = ground[k] + half;
    c[3][k] = half;
  }
  for (int k = 0; k < 4; ++k) c[0][k] = sunColour[k];
  Vector3 sun;
  TransformPoint(sun, Vector3{sunDirection[0], sunDirection[1], sunDirection[2]}, t);
  float direction[3] = {sun.x, sun.y, sun.z};
  Normalise(direction);
  c[4][0] = direction[0];
  c[4][1] = direction[1];
  c[4][2] = direction[2];
  c[4][3] = 0.0f;
  SetConstants(6, &c[0][0], 5);
  Matrix4 worldView, all;
  WorldMatrix.Multiply(ViewMatrix, worldView);
  worldView.Multiply(ProjectionMatrix, all);
  SetMatrixConstants(0, all);
}

void ResetDefaultLighting() {
  DefaultLightingEnvironment = LightingEnvironment();
  DefaultLightingEnvironment.Apply();
}

void CarLightingEnvironment::Apply() {
  LightingEnvironment::Apply();
  // The sheet's axes from the reference direction.
  float d[3] = {reference[0], reference[1], reference[2]};
  Normalise(d);
  // Level and at right angles to d: the default reference (1, 0, 0) gives (0, -1, 0), and up
  // becomes (0, 0, -1).
  float right[3] = {d[1], -d[0], 0.0f};
  Normalise(right);
  float up[3];
  Cross(d, right, up);
  Normalise(up);
  float k = sheet ? sheet->resolution : 1.0f;
  float axisU[3], axisV[3];
  for (int i = 0; i < 3; ++i) {
    axisU[i] = right[i] * scaleU * k;
    axisV[i] = d[i] * scaleV * k;
  }
  // The cell of the sheet beside the car.
  Matrix4 toSheet;
  toSheet.Identity();
  // Whole-texture limits with the identity matrix, kept when no usable sheet is set.
  float low[4] = {0, 0, 0, 1}, high[4] = {1, 1, 0, 1};
  if (sheet && sheet->cellsPerTexture > 0 && sheet->cellLength > 0 && sheet->resolution > 0) {
    // Start of the window centred on the car, wrapped at the sheet's start: of 100 m with a 10 m
    // window, place 0.25 gives 20 and place 0.01 gives -4, then 96.
    float s = std::max(place * sheet->totalLength, 0.0f) - sheet->windowLength / 2.0f;
    if (s < 0) s += sheet->totalLength;
    int cell = static_cast<int>(s / sheet->cellLength);
    // With 8 m cells, four to a texture, 20 m is cell 2 of texture 0 and 96 m is cell 0 of texture
    // 3.
    textureIndex = cell / sheet->cellsPerTexture;
    cellIndex = cell % sheet->cellsPerTexture;
    float perTexture = static_cast<float>(sheet->cellsPerTexture);
    float u0 = (static_cast<float>(cellIndex) + cellOffset) / perTexture;
    float v0 = (s - static_cast<float>(cell) * sheet->cellLength + sheet->windowLength / 2.0f) / sheet->resolution;
    Matrix4 frame;
    frame.Identity();
    for (int i = 0; i < 3; ++i) {
      frame.m[0][i] = axisU[i];
      frame.m[1][i] = axisV[i];
      frame.m[2][i] = up[i];
      // Puts the origin where the car's own position has the sheet coordinates u0, v0.
      frame.m[3][i] = WorldMatrix.m[3][i] - (u0 * axisU[i] + v0 * axisV[i]);
    }
    Matrix4 frameInObject;
    frame.Multiply(WorldInverse, frameInObject);
    // The inverse takes object-space points to sheet coordinates.
    toSheet.InvertFrom(frameInObject);
    // Half a texel inside the cell, so that filtering does not take in the neighbouring cell.
    low[0] = static_cast<float>(cellIndex) / perTexture + 0.5f / sheet->resolution;
    high[0] = static_cast<float>(cellIndex + 1) / perTexture - 0.5f / sheet->resolution;
  }
  SetMatrixConstants(12, toSheet);
  SetConstants(16, low, 1);
  SetConstants(17, high, 1);
  // The eye in object space and the environment map.
  Matrix4 worldView, eye;
  WorldMatrix.Multiply(ViewMatrix, worldView);
  eye.InvertFrom(worldView);
  SetConstants(30, eye.m[3], 1);
  Matrix4 rotation = WorldMatrix;
  // Without translation the map depends on direction alone.
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
  float a = EnvironmentMapA, b = EnvironmentMapB;
  Matrix4 e;
  // The last row centres the result: with a = 1 and b = 0, direction (1, 0, 0) gives -0.5 + 0.5 =
  // 0 across and 0.5 down.
  const float rows[4][4] = {{-0.5f * a, 0.5f * b, 0, 0}, {-0.5f * b, -0.5f * a, 0, 0}, {0, 0, -2, 0}, {0.5f, 0.5f, 0.2f, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) e.m[r][col] = rows[r][col];
  }
  Matrix4 map;
  rotation.Multiply(e, map);
  SetMatrixConstants(31, map);
  const float c36[4] = {0, 0, 0, reflectionStrength};
  const float c35[4] = {0.5f, 0.5f, 1, 1};
  SetConstants(35, c35, 1);
  SetConstants(36, c36, 1);
  // The sun in object space.
  float sun[3];
  TurnDirection(sunDirection, WorldInverse, sun);
  Normalise(sun);
  const float c10[4] = {sun[0], sun[1], sun[2], 0};
  SetConstants(10, c10, 1);
}

Texture* CarLightingEnvironment::SheetTexture() const {
  if (!sheet || textureIndex < 0 || textureIndex >= static_cast<int>(sheet->textures.size())) return nullptr;
  return sheet->textures[static_cast<size_t>(textureIndex)];
}

}  // namespace qov
