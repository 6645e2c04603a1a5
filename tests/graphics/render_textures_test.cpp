// The mirror and clock render targets: made as 256 x 256 render targets of
// the default pool, handed to the models that name them (whatever the
// case), cleared to their colours, gone with a failing device, and made
// again after the device's resources are released.
#include "graphics/render_textures.h"

#include <gtest/gtest.h>

#include <string>

#include "core/debug_log.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

class RenderTexturesTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  void SetUp() override { ASSERT_EQ(device.createResult, 0); }
  void TearDown() override { ForgetRenderTextures(); }
};

TEST_F(RenderTexturesTest, TheModelsSpecialNamesGiveTheTargets) {
  CreateRenderTextures();
  ASSERT_NE(MirrorMaterial, nullptr);
  const struct {
    const char* name;
    Material* material;
  } rows[] = {{"s_mirr", MirrorMaterial},
              {"S_MIRR", MirrorMaterial},
              {"s_clock", ClockMaterials[CLOCK_BLACK]},
              {"s_clock_white", ClockMaterials[CLOCK_WHITE]},
              {"S_Clock_Formula", ClockMaterials[CLOCK_FORMULA]}};
  for (const auto& r : rows) {
    ASSERT_NE(r.material, nullptr) << r.name;
    EXPECT_EQ(ResolveModelTexture(r.name, 2, true, 0, nullptr), r.material) << r.name;
    EXPECT_EQ(ResolveModelTexture(r.name, 1, false, 0, nullptr), r.material) << r.name;
    const Texture* t = r.material->texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 256);
    EXPECT_EQ(t->height, 256);
    EXPECT_TRUE(t->isRenderTarget);
    EXPECT_EQ(t->pool, TEXTURE_POOL_DEFAULT);
  }
  EXPECT_EQ(ClockFaceOf(ClockMaterials[CLOCK_WHITE]), CLOCK_WHITE);
  EXPECT_EQ(ClockFaceOf(MirrorMaterial), -1);
  // Another name is an ordinary texture.
  EXPECT_NE(ResolveModelTexture("s_mirror", 1, false, 0, nullptr), MirrorMaterial);
}

TEST_F(RenderTexturesTest, EachTargetIsClearedToItsColour) {
  CreateRenderTextures();
  api.ClearCalls();
  ClearClockTextures();
  ClearMirror();
  // Black clock, white clock, formula clock, mirror: each a target change
  // and one clear of its colour and depth.
  std::vector<std::string> clears;
  for (const std::string& c : api.calls) {
    if (c.rfind("Clear", 0) == 0) clears.push_back(c);
  }
  ASSERT_EQ(clears.size(), 4u);
  EXPECT_NE(clears[0].find("ff000000"), std::string::npos) << clears[0];
  EXPECT_NE(clears[1].find("ffffffff"), std::string::npos) << clears[1];
  EXPECT_NE(clears[2].find("ffffffff"), std::string::npos) << clears[2];
  EXPECT_NE(clears[3].find("ff000000"), std::string::npos) << clears[3];
}

TEST_F(RenderTexturesTest, ARefusedTargetIsLeftOut) {
  api.failCreateTextures = true;
  CreateRenderTextures();
  EXPECT_EQ(MirrorMaterial, nullptr);
  EXPECT_EQ(ClockMaterials[CLOCK_BLACK], nullptr);
  // The models' mirror then shows the default material.
  EXPECT_EQ(ResolveModelTexture("s_mirr", 1, false, 0, nullptr), DefaultMaterial);
  ClearMirror();
  ClearClockTextures();
  api.failCreateTextures = false;
}

}  // namespace
}  // namespace qov
