/*
 * Sets up the default camera from a place and a direction on the track, and draws one frame with
 * the current camera. PlaceTrackCamera comes first, then DrawTrackFrame.
 */
#include "tests/support/track_frame.h"

#include <cmath>

#include "graphics/background_sky.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/render_states.h"
#include "world/track_world.h"
#include "world/world_scene.h"

namespace qov::testing {

void PlaceTrackCamera(const FixedVector& at, float dx, float dy, float back, float up) {
  // (dx, dy) may have any length except zero, since it is divided by it.
  const float length = std::sqrt(dx * dx + dy * dy);
  dx /= length;
  dy /= length;
  const FixedVector eye = {at.x - static_cast<int32_t>(dx * back * 65536), at.y - static_cast<int32_t>(dy * back * 65536),
                           at.z + static_cast<int32_t>(up * 65536)};
  // The back vector points away from the view, so its upward part tilts the view down by 0.12 for
  // each unit forward. Dividing by n keeps its length 1.
  const float bz = 0.12f, n = std::sqrt(1 + bz * bz);
  const FixedVector backVector = {static_cast<int32_t>(-dx / n * 65536), static_cast<int32_t>(-dy / n * 65536),
                                  static_cast<int32_t>(bz / n * 65536)};
  FixedCamera::Init(&DefaultCamera, eye, backVector, FIXED_ONE * 3 / 2, 0, {0, 0, 65536});
  DefaultCamera.BuildViewMatrix();
}

void DrawTrackFrame(TrackWorld& world) {
  BackgroundDrawn = 0;
  DrawTrackSky();
  CurrentCamera->UpdateLighting();
  // As the race scene: no fog (the sample track has none).
  GfxSetFogEnable(0);
  ResetAlphaObjects();
  world.Draw(nullptr, 0, 32, 0, 0);
  GfxEndScene();
}

}  // namespace qov::testing
