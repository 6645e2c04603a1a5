/*
 * Computes vertex colours from sun and sky in integer arithmetic, and draws batches of such
 * vertices through the world batch. LitVertex::Light chooses between the fixed, ambient and sunlit
 * cases and stores the packed colour, so a later change of WorldSun or Shading shows only when the
 * vertex is lit again. LitVertexBatch::Draw gives each range the next vertices and triangles in
 * turn, so all three lists must be in the same order. It takes the eye from CurrentCamera, to drop
 * triangles facing away and to find the reflected sky.
 */
#include "graphics/mesh_lit_batch.h"

#include <algorithm>
#include <cmath>

#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_buffers.h"
#include "graphics/vertex_shaders.h"

namespace qov {

WorldSunLight WorldSun;

namespace {

constexpr float FIXED = 65536.0f;

int Shifted(int64_t light, int channel, int down) {
  // Light 300 is cut to 255; with channel 200 and down 8 that gives 51000 >> 8 = 199.
  return static_cast<int>(std::clamp<int64_t>((std::min<int64_t>(255, light) * channel) >> down, 0, 255));
}

// The sky's share: half the ambient plus what a face turned up gets.
int64_t HalfAmbient(int i, const FixedVector& normal) {
  // Maps the upward component from -1..1 to 0..1 in 16.16: a face turned up gets the whole sky
  // factor, a vertical one half, one turned down none.
  int64_t h = (int64_t{normal.z} + 65536) / 2;
  return (Shading.ambient[i] + ((Shading.skyFactor[i] * h) >> 16)) / 2;
}

}  // namespace

void LitVertex::LightFixed(LitVertex& vertex, const Colour& colour) {
  vertex.colour = PackColour(colour.red, colour.green, colour.blue);
}

void LitVertex::LightAmbient(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift) {
  // The 7 instead of 8 makes up for the halved light. Each shift step halves the colour, and so
  // does a doubled material, whose drawing doubles it again; MaterialDoubleBrightness must
  // therefore be set for this material before lighting.
  const int down = 7 + shift + (MaterialDoubleBrightness ? 1 : 0);
  const int channels[3] = {colour.red, colour.green, colour.blue};
  int lit[3];
  for (int i = 0; i < 3; ++i) lit[i] = Shifted(HalfAmbient(i, normal), channels[i], down);
  vertex.colour = PackColour(lit[0], lit[1], lit[2]);
}

void LitVertex::LightSun(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift,
                         int64_t sunDot) {
  const int down = 7 + shift + (MaterialDoubleBrightness ? 1 : 0);
  const int channels[3] = {colour.red, colour.green, colour.blue};
  int lit[3];
  for (int i = 0; i < 3; ++i) {
    // Shifting by 17 instead of 16 halves the sun like the ambient share: a full dot of 65536 with
    // colour 255 gives 127.
    int64_t s = (sunDot * WorldSun.colour[i]) >> 17;
    lit[i] = Shifted(HalfAmbient(i, normal) + s, channels[i], down);
  }
  vertex.colour = PackColour(lit[0], lit[1], lit[2]);
}

void LitVertex::Light(LitVertex& vertex, const Colour& colour, const FixedVector& normal, int shift) {
  if (colour.flags & COLOUR_FIXED) {
    LightFixed(vertex, colour);
    return;
  }
  const FixedVector& sun = WorldSun.direction;
  // The product of two 16.16 values needs 64 bits; the shift brings the sum back to 16.16.
  int64_t d = (int64_t{normal.x} * sun.x + int64_t{normal.y} * sun.y + int64_t{normal.z} * sun.z) >> 16;
  if (d <= 0) {
    LightAmbient(vertex, colour, normal, shift);
  } else {
    LightSun(vertex, colour, normal, shift, d);
  }
}

void LitTriangle::Set(LitTriangle& triangle, const FixedVector& faceNormal, int a, int b, int c) {
  triangle.vertices[0] = a;
  triangle.vertices[1] = b;
  triangle.vertices[2] = c;
  triangle.normal = faceNormal;
}

void LitVertexBatch::Free() {
  vertices = {};
  triangles = {};
  ranges = {};
  mesh = nullptr;
  tag = -1;
}

void LitVertexBatch::Draw() {
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  const FixedVector eye = camera->position;
  size_t firstVertex = 0, firstTriangle = 0;
  for (const MaterialRange& range : ranges) {
    // A negative count is taken as zero, and a count too large stops at the end of the list.
    const size_t vertexEnd = std::min(vertices.size(), firstVertex + static_cast<size_t>(std::max(range.vertexCount, 0)));
    const size_t triangleEnd =
        std::min(triangles.size(), firstTriangle + static_cast<size_t>(std::max(range.triangleCount, 0)));
    SetWorldBatchMaterial(range.material);
    int base = -1;
    for (size_t i = firstVertex; i < vertexEnd; ++i) {
      const LitVertex& v = vertices[i];
      float u = v.u, w = v.v;
      if (range.flags & RANGE_SPECIAL) {
        // The sky reflected in the surface: the view direction mirrored
        // in the normal picks the texel.
        // In 64 bits: a world's far corner and the eye may lie more than
        // 2^31 units apart.
        float e[3] = {static_cast<float>(int64_t{v.position.x} - eye.x) / FIXED,
                      static_cast<float>(int64_t{v.position.y} - eye.y) / FIXED,
                      static_cast<float>(int64_t{v.position.z} - eye.z) / FIXED * camera->verticalFactor};
        float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        // With the eye exactly on the vertex the direction stays zero, and the middle of the
        // texture is used.
        if (length > 0.0f) {
          for (float& c : e) c /= length;
        }
        float g = e[0] * v.normal[0] + e[1] * v.normal[1] + e[2] * v.normal[2];
        float r[3];
        for (int k = 0; k < 3; ++k) r[k] = e[k] - 2.0f * g * v.normal[k];
        const float k1 = camera->reflectionK1, k2 = camera->reflectionK2;
        u = (r[1] * k1 + r[0] * k2 + 1.0f) / 2.0f;
        w = (r[1] * k2 - r[0] * k1 + 1.0f) / 2.0f;
      }
      int index = BatchWorldVertex(static_cast<float>(v.position.x) / FIXED, static_cast<float>(v.position.y) / FIXED,
                                   static_cast<float>(v.position.z) / FIXED, u, w, v.colour);
      // Only the first index is kept; the triangles below count on the range's vertices following
      // it consecutively.
      if (i == firstVertex) base = index;
    }
    for (size_t k = firstTriangle; k < triangleEnd && base >= 0; ++k) {
      const LitTriangle& t = triangles[k];
      bool inside = true;
      // Triangle indices count through the whole batch. In a range from 100 to 150, index 120
      // becomes base + 20, and a triangle reaching outside is dropped.
      for (int32_t c : t.vertices) inside = inside && c >= static_cast<int32_t>(firstVertex) && c < static_cast<int32_t>(vertexEnd);
      if (!inside) continue;
      const FixedVector& p = vertices[static_cast<size_t>(t.vertices[0])].position;
      int64_t facing = (int64_t{p.x} - eye.x) * t.normal.x + (int64_t{p.y} - eye.y) * t.normal.y +
                       (int64_t{p.z} - eye.z) * t.normal.z;
      // Only the sign matters, so the products need no scaling back; an edge-on triangle is
      // dropped too.
      if (facing >= 0) continue;
      auto at = [&](int32_t c) { return base + (c - static_cast<int32_t>(firstVertex)); };
      // The second and third corners are swapped, which reverses the stored winding.
      BatchTriangle(at(t.vertices[0]), at(t.vertices[2]), at(t.vertices[1]));
    }
    // Flushed for each range, before the next one selects another material.
    FlushWorldBatch();
    firstVertex = vertexEnd;
    firstTriangle = triangleEnd;
  }
  ForgetBatchMaterial();
  GfxSetVertexShader(GetVertexFvf(0));
  GfxSetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
  UnbindTextureStage(0);
  GfxSetRenderState(RS_ALPHATESTENABLE, 0);
}

}  // namespace qov
