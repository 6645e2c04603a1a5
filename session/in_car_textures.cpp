// The in-car render textures of a frame, drawn before the scene: the
// rear-view mirror (the race seen backwards from the driver's eye) and the
// dials inside the car's dashboard; and the mirror's picture shown near the
// top of the screen when the mirror mode asks for it.
#include <algorithm>

#include "car/car.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/start_options.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/custom_view.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/model_node.h"
#include "graphics/render_textures.h"
#include "graphics/texture_registry.h"
#include "session/game_session.h"
#include "session/race_overlay.h"
#include "session/race_scene.h"
#include "ui/font_draw.h"
#include "ui/interface_draw.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr uint32_t FRAME_COLOUR = 0xFF000000u;
constexpr float FRAME_WIDTH = 0.006f;

// Set while this frame's mirror picture is to be shown on screen.
int mirrorOnScreen = 0;

uint32_t Opaque(const Colour& c) { return 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; }

bool MirrorWanted(const GameSession& s) {
  const bool looking = s.lookKey != 0;
  if (ViewMode == 3) return MirrorMode != 0;
  if (ViewMode == 4) {
    return (MirrorMode == 2 && !looking) || CustomView.style == CUSTOM_EXTERNAL ||
           (CustomView.style == CUSTOM_EXTERNAL_AHEAD && !looking);
  }
  return false;
}

bool DashboardWanted(const GameSession& s) {
  if (s.lookKey != 0) return false;
  return (ViewMode == 3 && ClocksInternal == 1) || (ViewMode == 4 && CustomView.clocksMode == 1);
}

// The clock face the car's model shows, -1 for none.
int ClockFaceOfNode(const ModelNode& node) {
  for (const ModelMaterial& m : node.materials) {
    const int face = ClockFaceOf(m.handle);
    if (face >= 0) return face;
  }
  for (const ModelNode& sub : node.subNodes) {
    const int face = ClockFaceOfNode(sub);
    if (face >= 0) return face;
  }
  return -1;
}

void DrawMirrorScene(GameSession& s) {
  Texture* target = MirrorMaterial ? MirrorMaterial->texture : nullptr;
  if (!target || !target->picture) return;
  // The game camera is placed for the main view after the mirror.
  FixedCamera* const keptPointer = CurrentCamera;
  const FixedCamera keptCamera = keptPointer ? *keptPointer : FixedCamera();
  const FixedMatrix keptMatrix = CameraMatrix;
  const float keptScale = ViewScaleFactor, keptLod = UserLod;
  GfxSetRenderTargetTexture(target, 1);
  UpdateGameCamera(&s, s.lookKey, 1);
  ViewScaleFactor = 1.0f;
  SetFullViewport();
  GfxClear(Opaque(CurrentCamera->lowSkyColour), 1, 1);
  GfxBeginScene();
  UserLod = MirrorLod;
  DrawRaceScene(&s, 1);
  FlushBatches();
  UserLod = keptLod;
  ViewScaleFactor = keptScale;
  GfxRestoreBackBuffer();
  GfxBeginScene();
  if (keptPointer) *keptPointer = keptCamera;
  CameraMatrix = keptMatrix;
}

// The dashboard's dials fill the face: the speedometer and the rev
// counter side by side, the boost or frame-rate gauge and the clock
// between and below them, the two small gauges at the bottom corners.
void DrawDashboard(GameSession& s, const Car& car, int face) {
  Material* material = ClockMaterials[face];
  Texture* target = material ? material->texture : nullptr;
  if (!target || !target->picture) return;
  GfxSetRenderTargetTexture(target, 0);
  GfxClear(face == CLOCK_BLACK ? 0xFF000000u : 0xFFFFFFFFu, 0, 1);
  GfxBeginScene();
  DialLayout layout;
  layout.aspect = 1.0f;
  const float places[6][3] = {{-0.5f, -0.05f, 0.3f}, {0.5f, -0.05f, 0.3f}, {0.0f, 0.55f, 0.16f},
                              {0.0f, -0.72f, 0.15f}, {-0.62f, 0.78f, 0.14f}, {0.62f, 0.78f, 0.14f}};
  for (int i = 0; i < 6; ++i) {
    layout.x[i] = places[i][0];
    layout.y[i] = places[i][1];
    layout.radius[i] = places[i][2];
  }
  layout.lightsX = 0.55f;
  layout.lightsY = -0.92f;
  layout.lightSize = 0.08f;
  DrawDialSet(s, car, layout, true);
  FlushQuadBatch();
  FlushTextBatch();
  FlushBatches();
  GfxRestoreBackBuffer();
  GfxBeginScene();
}

}  // namespace

void DrawInCarTextures(GameSession* session) {
  mirrorOnScreen = 0;
  if (!session || RunMode != RUN_GAME || GfxState != 2 || NoRender) return;
  GameSession& s = *session;
  Car* car = s.viewedCar;
  if (!car) return;
  if (MirrorWanted(s)) {
    DrawMirrorScene(s);
    mirrorOnScreen = MirrorMode == 2 && s.lookKey == 0 ? 1 : 0;
  }
  if (DashboardWanted(s)) {
    const int face = ClockFaceOfNode(car->model);
    if (face >= 0) {
      UpdateSessionDials(s);
      DrawDashboard(s, *car, face);
    }
  }
}

void DrawMirrorOnScreen(const GameSession& s, bool letterbox) {
  if (!mirrorOnScreen || !MirrorMaterial) return;
  const float half = letterbox ? 0.075f : 0.0833f;
  const float lookUp = std::clamp(s.headPitch / (-PI / 8.0f), 0.0f, 1.0f);
  const float centre = letterbox ? -0.65f : -0.8333f - 0.0666f * lookUp;
  const float left = -0.3f, right = 0.3f, top = centre - half, bottom = centre + half;
  const float aspect = ScreenAspectFactor();
  AddFilledRect(left - FRAME_WIDTH, top - FRAME_WIDTH * aspect, right + FRAME_WIDTH, bottom + FRAME_WIDTH * aspect,
                FRAME_COLOUR);
  FlushQuadBatch();
  SetScreenBatchMaterial(MirrorMaterial);
  // Mirrored left to right: the texture's left edge at the right.
  const uint32_t white = 0xFFFFFFFFu;
  const int a = BatchScreenVertexUnit(left, top, 1.0f, 0.0f, white);
  const int b = BatchScreenVertexUnit(right, top, 0.0f, 0.0f, white);
  const int c = BatchScreenVertexUnit(right, bottom, 0.0f, 1.0f, white);
  const int d = BatchScreenVertexUnit(left, bottom, 1.0f, 1.0f, white);
  BatchTriangle(a, b, c);
  BatchTriangle(a, c, d);
  FlushScreenBatch();
}

}  // namespace qov
