// The sample track on screen: DQ1 loaded with its graphics on the OpenGL
// device (SDL's offscreen driver on Mesa's software renderer) at 1280 x
// 720, drawn with its sky from the grid behind the first start place and
// from three places along the lap. Each picture is compared, at a quarter
// of its size in each direction, with the one committed beside this test;
// run with QOV_UPDATE_PICTURES=1 to write them anew, and look at them. With
// QOV_PICTURE_DIR set, the full pictures are written there too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/frame_clock.h"
#include "core/program/main_window.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/light_texture.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/picture_match.h"
#include "tests/support/track_frame.h"
#include "tests/world/sample_world.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::testing {
namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int SHRINK = 4;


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

  // DQ1 in configuration 1 with light scheme `scheme`, its graphics built
  // on the device; false (the test skipped) without an offscreen device.
  bool Load(int scheme) {
    const char* why = "";
    if (!StartOffscreenDevice(WIDTH, HEIGHT, &why)) {
      skipped = why;
      return false;
    }
    // Textures and materials an earlier test of the process loaded without
    // this device would be found by name and drawn blank.
    ReleaseAllMaterials(true);
    ReleaseAllTextures(true);
    FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
    EXPECT_TRUE(world.Open("DQ1", "DQ", 1, 0, 1, 0, scheme));
    int result = WORLD_LOAD_MORE, steps = 0;
    while (result == WORLD_LOAD_MORE && steps++ < 100000) result = world.LoadStep();
    EXPECT_EQ(result, WORLD_LOAD_DONE);
    return result == WORLD_LOAD_DONE && world.drivingPath && world.drivingPath->nodeCount > 8;
  }

  ColourImage Shot() {
    DrawTrackFrame(world);
    return ReadBackBufferImage(*GfxDevice);
  }

  TrackWorld world;
  const char* skipped = nullptr;
};

TEST_F(TrackPictureTest, TheGridAndThreePlacesOfTheLap) {
  if (!Load(0)) {
    if (skipped) GTEST_SKIP() << skipped;
    FAIL() << "the track did not load";
  }
  EXPECT_GT(world.meshGroupCount, 0);
  const TrackPath& path = *world.drivingPath;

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
    PlaceTrackCamera(p.at, p.dx, p.dy, 14.0f, 4.0f);
    const ColourImage drawn = Shot();
    ASSERT_EQ(drawn.width, WIDTH);
    if (dir) WritePng(std::string(dir) + "/track_" + p.name + ".png", drawn);
    const std::string path = std::string(QOV_SOURCE_DIR "/tests/world/track_") + p.name + ".png";
    EXPECT_TRUE(MatchesPicture(Shrunk(drawn, SHRINK), path, 12, 400));
  }
}

// A display change resets the device: the loaded track's light texture is
// made again rather than left forgotten.
TEST_F(TrackPictureTest, ADisplayChangeBringsTheTracksLightBack) {
  if (!Load(0)) {
    if (skipped) GTEST_SKIP() << skipped;
    return;
  }
  TrackWorld* const saved = CurrentWorld;
  CurrentWorld = &world;
  ResetAfterDisplayChange();
  EXPECT_NE(LightTexture, nullptr);
  CurrentWorld = saved;
  // The reset holds the next frame back; this test draws none.
  NoRender = 0;
}

TEST_F(TrackPictureTest, TheGridInTheEveningScheme) {
  if (!Load(1)) {
    if (skipped) GTEST_SKIP() << skipped;
    FAIL() << "the track did not load";
  }
  ASSERT_EQ(world.lightSchemeIndex, 1);
  FixedVector grid;
  float heading = 0;
  world.GetStartPosition(grid, heading, 0, true, nullptr);
  const PathNode& first = world.drivingPath->nodes[0];
  PlaceTrackCamera(grid, first.direction.x, first.direction.y, 14.0f, 4.0f);
  const ColourImage drawn = Shot();
  ASSERT_EQ(drawn.width, WIDTH);
  if (const char* dir = getenv("QOV_PICTURE_DIR")) WritePng(std::string(dir) + "/track_grid_evening.png", drawn);
  EXPECT_TRUE(MatchesPicture(Shrunk(drawn, SHRINK), QOV_SOURCE_DIR "/tests/world/track_grid_evening.png", 12, 400));
}

}  // namespace
}  // namespace qov::testing
