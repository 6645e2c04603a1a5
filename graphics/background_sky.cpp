/*
 * Starts a frame with a front-end picture, a sky dome or a plain clear. Whichever runs first goes
 * through ThrottleDevice, which sets BackgroundDrawn, and later calls return at once until that
 * flag is cleared. A nonzero result from BeginFrame is kept in NoRender and stops the drawing. The
 * mode stack decides only whether DrawBackground acts; the sky and the plain clear do not look at
 * it. Render states are put back after the batch is flushed, because queued triangles take the
 * states in force when they are drawn.
 */
#include "graphics/background_sky.h"

#include <algorithm>

#include "core/config.h"
#include "core/device_caps.h"
#include "core/frame_clock.h"
#include "core/maths.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/card_config.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/shared_textures.h"
#include "graphics/texture_registry.h"

namespace qov {

int BackgroundDrawn = 0;
int BlockSurfIndex = 0;
int BackgroundPictureHidden = 0;

namespace {

int backgroundModes[BACKGROUND_STACK_SIZE];
int backgroundCount = 0;

constexpr int DOME_BANDS = 8;
constexpr int DOME_RING = 32;
constexpr float ANGLE_UNIT = 6.2831853f / 65536.0f;  // radians of one 16-bit step

bool HazeOn() { return CardConfig.useHaze > 0 || GfxFogInShader > 0; }

uint32_t SecondColour() {
  const FixedCamera* c = CurrentCamera ? CurrentCamera : &DefaultCamera;
  return PackColour(c->secondColour.red, c->secondColour.green, c->secondColour.blue);
}

}  // namespace

void ClearBackgroundStack() { backgroundCount = 0; }

int TopBackgroundMode() { return backgroundCount > 0 ? backgroundModes[backgroundCount - 1] : 0; }

void PushBackgroundMode(int mode) {
  if (backgroundCount < BACKGROUND_STACK_SIZE) backgroundModes[backgroundCount++] = mode;
}

void PopBackgroundMode() {
  if (backgroundCount > 0) --backgroundCount;
}

// With modes 2, 1 on the stack, inserting 3 gives 2, 3, 1: the picture on top stays on top.
void InsertBackgroundMode(int mode) {
  if (TopBackgroundMode() == BACKGROUND_PICTURE_ON_TOP) {
    PopBackgroundMode();
    PushBackgroundMode(mode);
    PushBackgroundMode(BACKGROUND_PICTURE_ON_TOP);
  } else {
    PushBackgroundMode(mode);
  }
}

void RemoveBackgroundMode() {
  if (TopBackgroundMode() == BACKGROUND_PICTURE_ON_TOP) {
    PopBackgroundMode();
    // This second pop takes the mode beneath, so 2, 3, 1 becomes 2, 1. With nothing beneath it
    // does nothing, and the lone 1 is put back.
    PopBackgroundMode();
    PushBackgroundMode(BACKGROUND_PICTURE_ON_TOP);
  } else {
    PopBackgroundMode();
  }
}

void ThrottleDevice() {
  BackgroundDrawn = 1;
  if (LagPrevent == 0 || GfxState != 2) return;
  // A clear of a tiny target each frame; the device finishes the previous
  // frame's before it starts this one's.
  GfxHandle surface = BlockSurf[BlockSurfIndex];
  if (surface) {
    GfxSetRenderTargetSurface(surface, 2, 2, 0);
    GfxClear(0xFFFF0000u, 0, 1);
    GfxRestoreBackBuffer();
  }
  BlockSurfIndex ^= 1;
}

void ClearScreen() {
  if (BackgroundDrawn) return;
  ThrottleDevice();
  NoRender |= BeginFrame();
  if (!NoRender) GfxClear(0, 1, 1);
}

// At 1920 x 1080, r is 0.5625 and the rows run from 0.21875 to 0.78125; from r = 1 upwards the
// clamps give the whole picture.
void BackgroundPictureRows(float r, float* top, float* bottom) {
  *top = std::max(0.0f, 0.5f - r / 2);
  *bottom = std::min(1.0f, (r + 1) / 2);
}

void DrawBackground() {
  if (BackgroundDrawn) return;
  const int top = TopBackgroundMode();
  if (top != BACKGROUND_PICTURE && top != BACKGROUND_PICTURE_ON_TOP) return;
  // ClearScreen sets BackgroundDrawn, so the flag has to be tested before this call. The clear
  // happens even if the picture is then hidden or missing.
  ClearScreen();
  Material* picture = StandardMaterials.background;
  if (NoRender || !picture || BackgroundPictureHidden || GfxScreenWidth <= 0) return;
  float r = static_cast<float>(GfxScreenHeight) / static_cast<float>(GfxScreenWidth);
  // Three screens side by side make r a third of one screen's, so this restores the shape of the
  // middle one, to which BatchScreenVertexUnit narrows the picture.
  if (GfxTripleScreen) r *= 3;
  float t, b;
  BackgroundPictureRows(r, &t, &b);
  GfxSetRenderState(RS_ZWRITEENABLE, 0);
  SetScreenBatchMaterial(picture);
  const int tl = BatchScreenVertexUnit(-1, -1, 0, t, 0xFFFFFFFFu);
  const int bl = BatchScreenVertexUnit(-1, 1, 0, b, 0xFFFFFFFFu);
  const int tr = BatchScreenVertexUnit(1, -1, 1, t, 0xFFFFFFFFu);
  const int br = BatchScreenVertexUnit(1, 1, 1, b, 0xFFFFFFFFu);
  BatchTriangle(tl, tr, br);
  BatchTriangle(tl, br, bl);
  FlushScreenBatch();
  GfxSetRenderState(RS_ZWRITEENABLE, 1);
}

void DrawSkyDome(Material* skyMaterial, float angle, float radius, float height, uint32_t skyColour) {
  if (BackgroundDrawn) return;
  const FixedCamera* camera = CurrentCamera ? CurrentCamera : &DefaultCamera;
  Material* material = skyMaterial ? skyMaterial : DefaultMaterial;
  const uint32_t colour = skyMaterial ? 0xFFFFFFFFu : SecondColour();
  ThrottleDevice();
  NoRender |= BeginFrame();
  if (NoRender) return;
  if (ScreenClear == 2) {
    GfxClear(SecondColour(), 1, 1);
    return;
  }
  const bool haze = HazeOn();
  if (haze) GfxSetFogEnable(0);
  if (ScreenClear == 1) {
    GfxClear(skyColour, 1, 1);
    GfxSetRenderState(RS_ZWRITEENABLE, 0);
  }
  SetWorldBatchMaterial(material);
  // With ScreenClear 0 nothing is cleared here: both halves of the dome are drawn with depth
  // writes on and this test, so they lay down fresh depth themselves.
  GfxSetRenderState(RS_ZFUNC, CMP_ALWAYS);
  // Seen from inside: both windings are drawn.
  const uint32_t cull = GfxGetRenderState(RS_CULLMODE);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  // The rotation in the program's 16-bit angle steps.
  const float turn = static_cast<float>(static_cast<int>(angle * 10430.0f) & 0xFFFF) * ANGLE_UNIT;
  const float ct = Cos(turn), st = Sin(turn);
  const float ex = camera->position.x / 65536.0f, ey = camera->position.y / 65536.0f, ez = camera->position.z / 65536.0f;
  auto vertex = [&](float x, float y, float z, float u, float v, uint32_t c) {
    return BatchWorldVertex(ex + ct * x - st * y, ey + st * x + ct * y, ez + z, u, v, c);
  };
  auto dome = [&](float sign, bool textured, uint32_t c) {
    const int top = vertex(0, 0, sign * height, textured ? 0.5f : 0, textured ? 0.5f : 0, c);
    int previous[DOME_RING] = {}, ring[DOME_RING] = {};
    for (int b = 0; b < DOME_BANDS; ++b) {
      // Each band spans 2048 steps or 11.25 degrees, so the eighth ends at 90 degrees, where rho
      // reaches 0.5, the edge of the texture.
      const float phi = static_cast<float>((b + 1) * 2048) * ANGLE_UNIT;
      const float rho = static_cast<float>(b + 1) / 16.0f;
      // The last band's cosine is set to an exact zero so that the upper and lower halves meet at
      // the camera's height without a gap.
      const float sp = Sin(phi), cp = b == DOME_BANDS - 1 ? 0.0f : Cos(phi);
      for (int k = 0; k < DOME_RING; ++k) {
        const float theta = static_cast<float>((2 * k + 1) * 1024) * ANGLE_UNIT;
        const float cth = Cos(theta), sth = Sin(theta);
        ring[k] = vertex(radius * sp * cth, radius * sp * sth, sign * height * cp, textured ? 0.5f - rho * cth : 0,
                         textured ? 0.5f + rho * sth : 0, c);
      }
      for (int k = 0; k < DOME_RING; ++k) {
        const int n = (k + 1) % DOME_RING;
        // Mirroring the dome downwards reverses its winding, so the lower half names its corners
        // in the opposite order.
        if (sign > 0) {
          if (b == 0) {
            BatchTriangle(ring[k], ring[n], top);
          } else {
            BatchTriangle(ring[k], ring[n], previous[n]);
            BatchTriangle(previous[n], previous[k], ring[k]);
          }
        } else if (b == 0) {
          BatchTriangle(ring[k], top, ring[n]);
        } else {
          BatchTriangle(ring[k], previous[n], ring[n]);
          BatchTriangle(previous[n], ring[k], previous[k]);
        }
      }
      std::copy(ring, ring + DOME_RING, previous);
    }
  };
  dome(1.0f, true, colour);
  FlushWorldBatch();
  if (ScreenClear == 1) GfxSetRenderState(RS_ZWRITEENABLE, 1);
  if (ScreenClear == 0) {
    SetWorldBatchMaterial(nullptr);
    dome(-1.0f, false, skyColour);
    FlushWorldBatch();
  }
  GfxSetRenderState(RS_CULLMODE, cull);
  GfxSetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
  if (haze) GfxSetFogEnable(1);
}

}  // namespace qov
