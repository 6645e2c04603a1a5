#include "graphics/projectors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "graphics/batches.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_shaders.h"

namespace qov {

Projector Projectors[PROJECTOR_COUNT];
int ProjectorCount = 0;
int ShadowTexturesFailed = 0;

namespace {

// The render targets are looked up once by name and kept: the registry
// keeps them across a Reset, and ForgetShadowTextures drops them with it.
std::map<std::string, Texture*> targets;

// Render targets in the format the device chooses for an unspecified one.
constexpr int32_t SHADOW_FORMAT = FMT_A8R8G8B8;

Texture* ShadowTarget(char first, int size, int side) {
  char name[16];
  snprintf(name, sizeof name, "%c~!SHTX%d", first, size);
  auto it = targets.find(name);
  if (it != targets.end() && it->second && it->second->picture) return it->second;
  Texture* t = FindTexture(name);
  if (!t || !t->picture || t->width != side) t = CreateTexture(name, side, side, SHADOW_FORMAT, true, 1, false);
  if (!t || !t->picture) {
    targets.erase(name);
    return nullptr;
  }
  targets[name] = t;
  return t;
}

// A screen quad over the whole target showing a part of a texture.
void DrawTextureQuad(Texture* texture, float u0, float v0, float u1, float v1) {
  SetScreenBatchMaterial(DefaultMaterial);
  BindTexture(0, texture);
  const float w = static_cast<float>(GfxScreenWidth), h = static_cast<float>(GfxScreenHeight);
  int a = BatchScreenVertex(0, 0, u0, v0, 0xFFFFFFFFu);
  int b = BatchScreenVertex(w, 0, u1, v0, 0xFFFFFFFFu);
  int c = BatchScreenVertex(w, h, u1, v1, 0xFFFFFFFFu);
  int d = BatchScreenVertex(0, h, u0, v1, 0xFFFFFFFFu);
  BatchTriangle(a, b, c);
  BatchTriangle(a, c, d);
  FlushScreenBatch();
}

void Identity(Matrix4& m) { m.Identity(); }

}  // namespace

void Projector::AddCaster(MeshGroup* group, int part, const Matrix4& world) {
  if (!group) return;
  casters.push_back({group, part, world});
}

void Projector::SetSpotMatrix() {
  // A half angle of 0 or of a right angle has no projection.
  const float a = std::clamp(angle, 0.001f, 1.5697963f);
  Matrix4 inverse, p;
  inverse.InvertFrom(placement);
  Identity(p);
  p.m[2][3] = 1.0f / std::tan(a);
  p.m[3][3] = 0.0f;
  inverse.Multiply(p, projection);
  textureMatrix = projection;
  textureMatrix.Scale(0.5f, 0.5f, 1.0f).Translate(0.5f, 0.5f, 0.0f);
  texture = spotTexture;
}

void Projector::FitCasters(int size) {
  if (casters.empty() || size <= 0) return;
  // The view looks from the light across to the first caster, level: x
  // across, y towards the caster, and the height above the ground as the
  // share of the light's own height, so that dividing by 1 - that share
  // puts a point where its shadow falls on the ground.
  const float* c0 = casters[0].world.m[3];
  float fx = c0[0] - position[0], fy = c0[1] - position[1];
  float length = std::sqrt(fx * fx + fy * fy);
  if (length < 0.03f) {
    fx = 1.0f, fy = 0.0f;
  } else {
    fx /= length, fy /= length;
  }
  const float rx = fy, ry = -fx;
  const float drop = std::max(position[2] - height, 0.1f);
  Matrix4 view;
  view.m[0][0] = rx, view.m[1][0] = ry, view.m[3][0] = -(rx * position[0] + ry * position[1]);
  view.m[0][1] = fx, view.m[1][1] = fy, view.m[3][1] = -(fx * position[0] + fy * position[1]);
  view.m[2][2] = 1.0f / drop, view.m[3][2] = -height / drop;
  view.m[2][3] = -1.0f / drop, view.m[3][3] = position[2] / drop;

  float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
  for (const ShadowCaster& caster : casters) {
    if (!caster.group) continue;
    const float* lo = caster.group->boundsMin;
    const float* hi = caster.group->boundsMax;
    for (int corner = 0; corner < 8; ++corner) {
      Vector3 local{corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]}, world;
      TransformPoint(world, local, caster.world);
      const float q[4] = {world.x, world.y, world.z, 1.0f};
      float out[4] = {};
      for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) out[col] += q[row] * view.m[row][col];
      }
      // A corner at or above the light would throw its shadow to infinity.
      const float w = std::max(out[3], 0.01f);
      const float projected[3] = {out[0] / w, out[1] / w, out[2]};
      for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], projected[i]);
        high[i] = std::max(high[i], projected[i]);
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    casterBoundsMin[i] = low[i];
    casterBoundsMax[i] = high[i];
  }
  // The extent with a margin of 3/16 on every side.
  const float cx = (low[0] + high[0]) / 2.0f, cy = (low[1] + high[1]) / 2.0f;
  const float hx = std::max((high[0] - low[0]) / 2.0f * 1.2307693f, 1e-4f);
  const float hy = std::max((high[1] - low[1]) / 2.0f * 1.2307693f, 1e-4f);
  Matrix4 frame;
  frame.m[0][0] = 1.0f / hx, frame.m[3][0] = -cx / hx;
  frame.m[1][1] = 1.0f / hy, frame.m[3][1] = -cy / hy;
  frame.m[3][2] = 0.5f;  // every caster at mid depth: nothing is cut by the depth range
  frame.m[3][3] = 1.0f;
  view.Multiply(frame, projection);
  textureMatrix = projection;
  const float texel = 1.0f / static_cast<float>(size);
  textureMatrix.Scale(0.5f, -0.5f, 1.0f).Translate(1.5f * texel + 0.5f, texel + 0.5f, 0.0f);
}

void Projector::DrawCasters() {
  const float colour[4] = {shadowColour[0] / 255.0f, shadowColour[1] / 255.0f, shadowColour[2] / 255.0f, 1.0f};
  if (GfxDevice && GfxState == 2) GfxDevice->SetVertexShaderConstant(84, colour, 1);
  for (const ShadowCaster& caster : casters) {
    if (caster.group) caster.group->DrawIntoShadow(projection, caster.part, &caster.world);
  }
  ForgetBatchMaterial();
}

Texture* GetProjectorTexture(int n) {
  if (n < 0 || n >= ProjectorCount || n >= PROJECTOR_COUNT) return nullptr;
  return Projectors[n].texture;
}

void ForgetShadowTextures() {
  targets.clear();
  for (Projector& p : Projectors) p.texture = nullptr;
  ShadowTexturesFailed = 0;
}

void RenderShadowTextures(int count, int blurCopy, int size) {
  if (GfxFogInShader) GfxSetFogMode(0);
  ProjectorCount = std::clamp(count, 0, PROJECTOR_COUNT);
  int active[MAX_ATLAS_PROJECTORS];
  int activeCount = 0;
  for (int i = 0; i < PROJECTOR_COUNT; ++i) Projectors[i].texture = nullptr;
  for (int i = 0; i < ProjectorCount; ++i) {
    Projector& p = Projectors[i];
    if (p.isSpot) {
      p.SetSpotMatrix();
    } else if (activeCount < MAX_ATLAS_PROJECTORS) {
      // The atlas has 16 cells: later projectors cast nothing this frame.
      active[activeCount++] = i;
    }
  }
  auto finish = [] {
    if (GfxFogInShader) GfxSetFogMode(1);
  };
  if (activeCount == 0 || ShadowTexturesFailed || size <= 0 || GfxState != 2) {
    finish();
    return;
  }
  const int b = activeCount == 1 ? 1 : activeCount <= 4 ? 2 : 4;
  const int cell = (blurCopy ? 2 : 4) * size;
  Texture* atlas = ShadowTarget(static_cast<char>('0' + b), size, b * cell);
  if (!atlas) {
    ShadowTexturesFailed = 1;
    finish();
    return;
  }
  GfxSetRenderTargetTexture(atlas, 0);
  GfxClear(0xFFFFFFFFu, 0, 1);
  GfxBeginScene();
  GfxSetRenderState(RS_ZENABLE, 0);
  BuildVertexShader(14, 0, 0);
  for (int i = 0; i < activeCount; ++i) {
    GfxSetViewport(i % b * cell, i / b * cell, cell, cell);
    Projector& p = Projectors[active[i]];
    p.FitCasters(size);
    p.DrawCasters();
  }
  Texture* source = atlas;
  if (blurCopy) {
    Texture* half = ShadowTarget(static_cast<char>('0' + b / 2), size, b * cell / 2);
    if (half) {
      GfxSetRenderTargetTexture(half, 0);
      GfxBeginScene();
      DrawTextureQuad(atlas, 0, 0, 1, 1);
      source = half;
    } else {
      ShadowTexturesFailed = 1;
    }
  }
  const float step = 1.0f / static_cast<float>(b);
  for (int j = 0; j < activeCount; ++j) {
    Texture* own = ShadowTarget(static_cast<char>('A' + j), size, size);
    if (!own) {
      ShadowTexturesFailed = 1;
      continue;
    }
    GfxSetRenderTargetTexture(own, 0);
    GfxBeginScene();
    const float u = static_cast<float>(j % b) * step, v = static_cast<float>(j / b) * step;
    DrawTextureQuad(source, u, v, u + step, v + step);
    Projectors[active[j]].texture = own;
  }
  GfxRestoreBackBuffer();
  GfxBeginScene();
  GfxSetRenderState(RS_ZENABLE, 1);
  finish();
}

}  // namespace qov
