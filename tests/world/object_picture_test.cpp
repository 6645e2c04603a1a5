// The drawn world objects on the OpenGL device (SDL's offscreen driver on
// Mesa's software renderer): a flag in the wind, a tree, a fence panel of
// wire and a crowd-less row of profile boards, seen from the ground, with
// the sample's own pictures. Compared with the committed picture; run
// with QOV_UPDATE_PICTURES=1 to write it anew, and look at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/core.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/picture_match.h"
#include "tests/support/world_race_stand_in.h"
#include "tests/world/world_fixture.h"
#include "tools/content/world_object_pictures.h"
#include "world/attach_point.h"
#include "world/flag_object.h"
#include "world/track_world.h"
#include "world/tree_object.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::M;

constexpr int WIDTH = 320, HEIGHT = 240;

class ObjectPictureTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    const char* why = "";
    if (!testing::StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
    ASSERT_TRUE(MakeDirectory("data"));
    ASSERT_TRUE(MakeDirectory("data/pic"));
    std::string error;
    ASSERT_TRUE(content::WriteWorldObjectPictures("data", error)) << error;
    UseWorldRaceStandIn(&race);
    race.wind = 1;
    kept = {ViewScaleFactor, NoFlags, NoTrees, UseTrackLod};
    ViewScaleFactor = 1.0f;
    NoFlags = NoTrees = 0;
    UseTrackLod = 0;
  }
  void TearDown() override {
    ViewScaleFactor = kept.scale;
    NoFlags = kept.flags;
    NoTrees = kept.trees;
    UseTrackLod = kept.lod;
    CurrentWorld = nullptr;
    CurrentCamera = nullptr;
    GfxShutdown();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    WorldTest::TearDown();
  }
  struct Kept {
    float scale;
    int flags, trees, lod;
  } kept{};
  WorldRaceStandIn race;
};

int32_t Fixed(double metres) { return static_cast<int32_t>(std::lround(metres * 65536.0)); }

TEST_F(ObjectPictureTest, FlagTreeAndFence) {
  TrackWorld world;
  CurrentWorld = &world;
  const char* textures[] = {"flag_cloth", "fence_ATEST"};
  for (const char* name : textures) {
    WorldMaterial m;
    snprintf(m.textureName, sizeof m.textureName, "%s", name);
    m.textureBytes[0] = m.textureBytes[1] = 64;
    m.pictureColour = {200, 200, 200, 0};
    m.material = GetMaterial(name, 0, 0, 1, 0);
    world.materials.entries.push_back(m);
  }
  world.windX = 5.0f;
  world.windY = 3.0f;

  // 2 m up, looking along +y.
  FixedCamera camera;
  FixedCamera::Init(&camera, {0, 0, Fixed(2)}, {0, -M, 0}, M, 0, {Fixed(-0.4), Fixed(-0.5), Fixed(0.8)});
  camera.ambientColour = {110, 110, 120, 0};
  camera.UpdateLighting();
  GfxBeginScene();
  GfxClear(0xFF7090B0u, 1, 1);
  camera.BuildViewMatrix();

  FlagObject flag(Fixed(-5), Fixed(14));
  flag.top = 4.0f;
  flag.clothWidth = 2.4f;
  flag.clothHeight = 1.5f;
  flag.materialIndex = 0;
  flag.Build();
  // Blown for a few seconds before it is seen.
  for (int s = 0; s < 300; ++s) flag.StepCloth();

  TreeObject::InitSharedShape();
  TreeObject tree(Fixed(4), Fixed(24));
  tree.seed = 11;
  tree.leafCount = 32;
  tree.leafKind = 2;
  tree.trunkLength = 2.0f;
  tree.trunkRadius = 0.3f;
  tree.leafSize = tree.secondLeafSize = 1.6f;
  tree.Build();

  AttachPointObject fence(Fixed(0), Fixed(10));
  fence.flags = ATTACH_TEXTURED;
  fence.material = 1;
  const double corners[4][2] = {{-2.5, 0}, {2.5, 0}, {2.5, 1.2}, {-2.5, 1.2}};
  for (const auto& c : corners) {
    AttachPoint p;
    p.offset = Fixed(c[0]);
    p.height = Fixed(c[1]);
    fence.points.push_back(p);
  }
  fence.panels = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
  fence.Build();

  TreeObject::PrepareView();
  tree.Draw();
  flag.Draw();
  fence.Draw();
  GfxPresent();

  testing::ColourImage drawn = testing::ReadBackBufferImage(*GfxDevice);
  ASSERT_EQ(drawn.width, WIDTH);
  auto pixel = [&](double wx, double wy, double wz) {
    float sx, sy;
    EXPECT_EQ(ProjectToScreen({Fixed(wx), Fixed(wy), Fixed(wz)}, &sx, &sy), 1);
    const int px = std::clamp(static_cast<int>((sx + 1) * WIDTH / 2), 0, WIDTH - 1);
    const int py = std::clamp(static_cast<int>((sy + 1) * HEIGHT / 2), 0, HEIGHT - 1);
    const uint8_t* c = &drawn.pixels[3 * (static_cast<size_t>(py) * WIDTH + px)];
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  const std::array<int, 3> sky = {0x70, 0x90, 0xB0};
  // The trunk is brown, not the sky.
  const auto trunk = pixel(4, 24, 0.8);
  EXPECT_GT(trunk[0], trunk[2] + 20) << trunk[0] << " " << trunk[1] << " " << trunk[2];
  // The fence's bottom rail hides the sky behind it.
  const auto rail = pixel(0, 10, 0.03);
  EXPECT_NE(rail, sky);
  // Green leaves above the trunk, somewhere in the tree's crown.
  int green = 0;
  for (size_t i = 0; i + 2 < drawn.pixels.size(); i += 3) {
    if (drawn.pixels[i + 1] > drawn.pixels[i] + 30 && drawn.pixels[i + 1] > drawn.pixels[i + 2] + 10) ++green;
  }
  EXPECT_GT(green, 200);
  EXPECT_TRUE(testing::MatchesPicture(drawn, std::string(QOV_SOURCE_DIR "/tests/world/flag_tree_fence.png"), 6, 60));
}

}  // namespace
}  // namespace qov
