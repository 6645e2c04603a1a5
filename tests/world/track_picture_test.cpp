// The sample track on screen: DQ1 loaded with its graphics on the OpenGL
// device (SDL's offscreen driver on Mesa's software renderer) at 1280 x
// 720, drawn with its sky from the grid behind the first start place and
// from three places along the lap. Each picture is compared, at a quarter
// of its size in each direction, with the one committed beside this test;
// run with QOV_UPDATE_PICTURES=1 to write them anew, and look at them. With
// QOV_PICTURE_DIR set, the full pictures are written there too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "graphics/background_sky.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/light_texture.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/picture_match.h"
#include "tests/world/sample_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_scene.h"
#include "world/mesh_world_object.h"
#include "graphics/render_states.h"

namespace qov::testing {
namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int SHRINK = 4;

ColourImage Shrunk(const ColourImage& image) {
  ColourImage out;
  out.width = image.width / SHRINK;
  out.height = image.height / SHRINK;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < SHRINK; ++dy) {
          for (int dx = 0; dx < SHRINK; ++dx) {
            sum += image.pixels[3 * ((static_cast<size_t>(y) * SHRINK + dy) * image.width + x * SHRINK + dx) + c];
          }
        }
        out.pixels[3 * (static_cast<size_t>(y) * out.width + x) + c] = static_cast<uint8_t>(sum / (SHRINK * SHRINK));
      }
    }
  }
  return out;
}

class TrackPictureTest : public SampleWorldTest {
 protected:
  void TearDown() override {
    CurrentCamera = nullptr;
    ReleaseLightTexture();
    world.FreeContents();
    GfxShutdown();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    SampleWorldTest::TearDown();
  }

  // The camera `back` metres behind and `up` metres above a point, looking
  // along the driving direction and a little down.
  static void PlaceCamera(const FixedVector& at, float dx, float dy, float back, float up) {
    const float length = std::sqrt(dx * dx + dy * dy);
    dx /= length;
    dy /= length;
    const FixedVector eye = {at.x - static_cast<int32_t>(dx * back * 65536), at.y - static_cast<int32_t>(dy * back * 65536),
                             at.z + static_cast<int32_t>(up * 65536)};
    const float bz = 0.12f, n = std::sqrt(1 + bz * bz);
    const FixedVector backVector = {static_cast<int32_t>(-dx / n * 65536), static_cast<int32_t>(-dy / n * 65536),
                                    static_cast<int32_t>(bz / n * 65536)};
    FixedCamera::Init(&DefaultCamera, eye, backVector, FIXED_ONE * 3 / 2, 0, {0, 0, 65536});
    DefaultCamera.BuildViewMatrix();
  }

  ColourImage Shot() {
    BackgroundDrawn = 0;
    DrawTrackSky();
    CurrentCamera->UpdateLighting();
    // As the race scene: no fog (the track has none).
    GfxSetFogEnable(0);
    ResetAlphaObjects();
    world.Draw(nullptr, 0, 32, 0, 0);
    GfxEndScene();
    return ReadBackBufferImage(*GfxDevice);
  }

  TrackWorld world;
};

TEST_F(TrackPictureTest, TheGridAndThreePlacesOfTheLap) {
  const char* why = "";
  if (!StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
  FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
  ASSERT_TRUE(world.Open("DQ1", "DQ", 1, 0, 1, 0, 0));
  int result = WORLD_LOAD_MORE, steps = 0;
  while (result == WORLD_LOAD_MORE && steps++ < 100000) result = world.LoadStep();
  ASSERT_EQ(result, WORLD_LOAD_DONE);
  EXPECT_GT(world.meshGroupCount, 0);
  ASSERT_NE(world.drivingPath, nullptr);
  const TrackPath& path = *world.drivingPath;
  ASSERT_GT(path.nodeCount, 8);

  struct Place {
    const char* name;
    FixedVector at;
    float dx, dy;
  };
  std::vector<Place> places;
  FixedVector grid;
  float heading = 0;
  world.GetStartPosition(grid, heading, 0, true, nullptr);
  const PathNode& first = path.nodes[0];
  places.push_back({"grid", grid, first.direction.x, first.direction.y});
  for (int k = 1; k <= 3; ++k) {
    const PathNode& node = path.nodes[static_cast<size_t>(path.nodeCount * k / 4)];
    places.push_back({k == 1 ? "lap_quarter" : k == 2 ? "lap_half" : "lap_three_quarters", node.position,
                      node.direction.x, node.direction.y});
  }
  const char* dir = getenv("QOV_PICTURE_DIR");
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    PlaceCamera(p.at, p.dx, p.dy, 14.0f, 4.0f);
    const ColourImage drawn = Shot();
    ASSERT_EQ(drawn.width, WIDTH);
    if (dir) WritePng(std::string(dir) + "/track_" + p.name + ".png", drawn);
    const std::string path = std::string(QOV_SOURCE_DIR "/tests/world/track_") + p.name + ".png";
    EXPECT_TRUE(MatchesPicture(Shrunk(drawn), path, 12, 400));
  }
}

}  // namespace
}  // namespace qov::testing
