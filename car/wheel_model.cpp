// The wheel's model, built every frame it is drawn from the axle's tyre
// profile: rings of the profile's points turned about the axle, the
// profile's edges joining them, each vertex lit in software from the
// current camera's light.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "car/car.h"
#include "car/tyre_spec.h"
#include "car/wheel.h"
#include "core/maths.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/render_states.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
constexpr float TWO_PI = 6.2831853f;
// Rings round the tyre close up, and the distance (m, scaled by the view)
// within which they are all drawn.
constexpr int NEAR_SEGMENTS = 24;
constexpr float NEAR_DISTANCE = 4.0f;
constexpr int FEWEST_SEGMENTS = 6;
int wheelMeshNumber = 0;

struct Vec {
  float x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float LengthOf(Vec a) { return std::sqrt(Dot(a, a)); }

Vec Column(const FixedMatrix& m, int c) { return {m.m[0][c] / FIXED, m.m[1][c] / FIXED, m.m[2][c] / FIXED}; }
Vec Floats(const FixedVector& v) { return {v.x / FIXED, v.y / FIXED, v.z / FIXED}; }

// Segments round the tyre for a wheel d metres away (scaled by the view):
// all of them close up, fewer with distance, an even count of at least 6.
int SegmentsFor(float d) {
  if (d <= NEAR_DISTANCE) return NEAR_SEGMENTS;
  int n = static_cast<int>(96.0f / d);
  n &= ~1;
  return std::max(n, FEWEST_SEGMENTS);
}

// The light a vertex of the wheel gets, as the body's vertices do: the
// ambient of the ground blending into the sky's with the face's tilt, the
// camera's light, and a highlight that is sharp on the rim and soft on the
// rubber.
struct WheelLight {
  Vec light, half, up;
  float ambient[3], sky[3], sun[3];
  float rimSun = 1;  // the rim's share of the sun: none when the sun is behind the wheel
};

WheelLight LightOf(const FixedCamera& camera, Vec axle) {
  WheelLight l;
  l.light = Floats(camera.lightDirectionInView);
  l.half = Floats(camera.halfDirectionInView);
  l.up = Floats(camera.upInView);
  const int32_t sun[3] = {camera.sunRed, camera.sunGreen, camera.sunBlue};
  for (int i = 0; i < 3; ++i) {
    l.ambient[i] = Shading.ambient[i];
    l.sky[i] = static_cast<float>(Shading.skyFactor[i]);
    l.sun[i] = static_cast<float>(sun[i]);
  }
  const float c = Dot(Floats(camera.sunDirectionInView), axle);
  l.rimSun = c <= 0.0f ? 0.0f : c < 0.25f ? 4.0f * c : 1.0f;
  return l;
}

uint32_t LightPoint(const WheelLight& l, Vec n, uint32_t colour, bool rim) {
  const float d = std::max(Dot(n, l.light), 0.0f);
  const float h = (Dot(n, l.up) + 1.0f) * 0.5f;
  const float s = Dot(n, l.half);
  float highlight = 0;
  if (rim) {
    if (s > 0.875f) highlight = Pow(s, 32.0f);
  } else if (s > 0.0f) {
    highlight = s * s * (32.0f * 3.0f / 1024.0f);
  }
  const float sunShare = rim ? l.rimSun : 1.0f;
  const int base[3] = {static_cast<int>((colour >> 16) & 255), static_cast<int>((colour >> 8) & 255),
                       static_cast<int>(colour & 255)};
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const float light = l.ambient[i] + l.sky[i] * h + d * l.sun[i] * sunShare;
    const float v = base[i] * light / 256.0f + highlight * l.sun[i] * sunShare;
    out[i] = std::clamp(static_cast<int>(v), 0, 255);
  }
  return PackColour(out[0], out[1], out[2]);
}

}  // namespace

void Wheel::BuildModel(const Car& /*car*/, const FixedMatrix& matrix, const FixedVector& centre, float offset,
                       const TyreSpec& tyre, int drawSpokes, int /*deform*/) {
  const FixedCamera* camera = CurrentCamera;
  if (!camera || tyre.pointCount <= 0) return;
  if (!renderSlot) MakeVertexBuffer(tyre);
  const Vec axle = Column(matrix, 0), forward = Column(matrix, 1), up = Column(matrix, 2);
  const Vec c = Floats(centre);
  const float distance = LengthOf(c);
  const int n = SegmentsFor(distance * camera->halfZoom);
  // The camera's place along the axle, from the wheel's centre plane,
  // decides which of the rim's slanted edges can be seen.
  const float along = -Dot(c, axle) - offset;
  bool edgeShown[PROFILE_MAX_EDGES];
  for (int e = 0; e < tyre.edgeCount; ++e) {
    const ProfileEdge& edge = tyre.edges[e];
    if (edge.slope == 0.0f) {
      edgeShown[e] = true;
      continue;
    }
    const Vec onAxle = c + axle * (offset + along);
    edgeShown[e] = (along - edge.xAtAxle) * edge.slope < LengthOf(onAxle);
  }
  bool pointUsed[PROFILE_MAX_POINTS] = {};
  for (int e = 0; e < tyre.edgeCount; ++e) {
    if (!edgeShown[e]) continue;
    pointUsed[tyre.edges[e].points[0]] = pointUsed[tyre.edges[e].points[1]] = true;
  }
  const WheelLight light = LightOf(*camera, axle);
  SetWorldBatchMaterial(GetMaterial("TYRE", 0, 0, 1, 0));
  GfxSetViewMatrix(nullptr);
  int previous[PROFILE_MAX_POINTS], current[PROFILE_MAX_POINTS];
  for (int k = 0; k <= n; ++k) {
    // Ring k turns the profile back by k steps: the spin is in the matrix.
    const float angle = -static_cast<float>(k) * TWO_PI / static_cast<float>(n);
    const Vec radial = forward * Cos(angle) + up * Sin(angle);
    const float u = static_cast<float>(k) / static_cast<float>(n);
    for (int p = 0; p < tyre.pointCount; ++p) {
      if (!pointUsed[p]) continue;
      const ProfilePoint& point = tyre.points[p];
      const Vec at = c + axle * (point.x + offset) + radial * point.y;
      const Vec normal = axle * point.normal[0] + radial * point.normal[1];
      const uint32_t colour = LightPoint(light, normal, point.colour, point.kind[0] == PROFILE_RIM);
      current[p] = BatchWorldVertex(at.x, at.y, at.z, u, point.v, colour);
    }
    if (k > 0) {
      for (int e = 0; e < tyre.edgeCount; ++e) {
        if (!edgeShown[e]) continue;
        const int a = tyre.edges[e].points[0], b = tyre.edges[e].points[1];
        BatchTriangle(previous[a], previous[b], current[b]);
        BatchTriangle(previous[a], current[b], current[a]);
      }
    }
    std::copy(current, current + tyre.pointCount, previous);
  }
  // The tyre is seen from inside through the rim as well.
  const uint32_t cull = GfxGetRenderState(RS_CULLMODE);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  FlushWorldBatch();
  GfxSetRenderState(RS_CULLMODE, cull);
  GfxSetViewMatrix(&CameraViewMatrix);
  if (drawSpokes && tyre.rimKind == 1 && tyre.spokes) {
    FixedTransform t;
    t.matrix = matrix;
    const Vec at = c + axle * offset;
    t.position = {static_cast<int32_t>(std::lround(at.x * FIXED)), static_cast<int32_t>(std::lround(at.y * FIXED)),
                  static_cast<int32_t>(std::lround(at.z * FIXED))};
    tyre.spokes->Draw(0, t);
  }
}

void Wheel::MakeVertexBuffer(const TyreSpec& spec) {
  auto* mesh = new MeshObject();
  mesh->Reset();
  mesh->spare = wheelMeshNumber++;
  const float r = spec.TyreRadius(), hw = spec.width * 0.5f;
  static Colour black{0, 0, 0, 0};
  // Eight corners on each face of the tyre, x across.
  for (int side = 0; side < 2; ++side) {
    for (int k = 0; k < 8; ++k) {
      const float a = static_cast<float>(k) * TWO_PI / 8.0f;
      MeshVertex v;
      v.position = {FixedOfMetres(side ? hw : -hw), FixedOfMetres(r * Cos(a)), FixedOfMetres(r * Sin(a))};
      v.normal = {0, FixedOfMetres(Cos(a)), FixedOfMetres(Sin(a))};
      v.colour = &black;
      mesh->vertices.push_back(v);
    }
  }
  auto add = [&](int a, int b, int c) {
    MeshTriangle t;
    t.vertices[0] = static_cast<uint16_t>(a);
    t.vertices[1] = static_cast<uint16_t>(b);
    t.vertices[2] = static_cast<uint16_t>(c);
    t.colour = &black;
    mesh->triangles.push_back(t);
  };
  for (int k = 0; k < 8; ++k) {
    const int j = (k + 1) % 8;
    add(k, j, 8 + j);
    add(k, 8 + j, 8 + k);
  }
  for (int k = 1; k < 7; ++k) {
    add(0, k + 1, k);
    add(8, 8 + k, 8 + k + 1);
  }
  MaterialRange range;
  range.material = DefaultMaterial;
  range.vertexCount = static_cast<int32_t>(mesh->vertices.size());
  range.triangleCount = static_cast<int32_t>(mesh->triangles.size());
  mesh->ranges.push_back(range);
  mesh->ComputeBounds();
  delete renderSlot;
  renderSlot = mesh;
}

}  // namespace qov
