// Choices the device layer makes where its design leaves room or where it
// departs from the device it was written for; each is pinned here so that
// a change to one is seen.
#include <gtest/gtest.h>

#include <vector>

#include "core/config.h"
#include "graphics/gfx_device.h"
#include "graphics/render_states.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_buffers.h"
#include "platform/files.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"
#include "tools/content/skins.h"

namespace qov {
namespace {

class DeviceReadingsTest : public testing::InTempDir {
 protected:
  void TearDown() override {
    MaxTextureSize = 4096;
    RefuseBigPictures = 0;
  }
};

// Every refill of the present parameters names the device window: a Reset
// of its own, a mode change and the creation alike.
TEST_F(DeviceReadingsTest, EveryRefillOfThePresentParametersNamesTheDeviceWindow) {
  testing::ScopedRecordingDevice device(false);
  ASSERT_EQ(device.initResult, 0);
  int window = 0;
  ASSERT_EQ(GfxCreateDevice(&window, 0, 0), 0);
  RecordingGfxApi& api = device.api();
  EXPECT_EQ(api.present.window, &window);
  GfxResetDevice();
  EXPECT_EQ(api.resets, 1);
  EXPECT_EQ(api.present.window, &window);
  GfxChangeMode(1024, 768, -1, 1);
  EXPECT_EQ(api.resets, 2);
  EXPECT_EQ(api.present.window, &window);
}

// A JPEG wider than the device's limit is halved until it fits before it
// is uploaded; the texture keeps the file's size for its users.
TEST_F(DeviceReadingsTest, AJpegAboveTheDeviceLimitIsHalvedBeforeUpload) {
  testing::ScopedRecordingDevice device;
  ASSERT_TRUE(MakeDirectories("data/pic"));
  std::vector<uint8_t> rgb(64 * 32 * 3, 128);
  ASSERT_TRUE(content::WriteJpegFile("data/pic/wide.jpg", 64, 32, rgb, 90));
  MaxTextureSize = 16;
  RefuseBigPictures = 0;
  Texture* t = nullptr;
  ASSERT_EQ(LoadTextureFile("wide", "data\\pic\\wide.jpg", FMT_R5G6B5, &t), 0);
  ASSERT_TRUE(t->picture);
  const RecordingGfxApi::Object& picture = device.api().objects.at(t->picture);
  EXPECT_EQ(picture.width, 16);
  EXPECT_EQ(picture.height, 8);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 32);
}

// Unbinding every texture resets the mip-map bias of the stages that held
// one; an empty stage keeps whatever bias it was given.
TEST_F(DeviceReadingsTest, UnbindingEveryTextureLeavesTheBiasOfEmptyStages) {
  testing::ScopedRecordingDevice device;
  Texture* t = CreateTexture("t", 8, 8, FMT_A8R8G8B8, false, 1, false);
  t->lodBias = -2.0f;
  BindTexture(0, t);
  GfxSetTextureStageStateFloat(2, TSS_MIPMAPLODBIAS, -1.5f);
  UnbindTexture(nullptr);
  EXPECT_EQ(BitsFloat(GfxGetTextureStageState(0, TSS_MIPMAPLODBIAS)), BiasMip);
  EXPECT_EQ(BitsFloat(GfxGetTextureStageState(2, TSS_MIPMAPLODBIAS)), -1.5f);
}

// A render target whose depth surface cannot be made is drawn without a
// depth test rather than against another target's depth.
TEST_F(DeviceReadingsTest, ATargetWithoutItsDepthSurfaceDrawsWithoutTheDepthTest) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  Texture* target = CreateTexture("target", 64, 64, FMT_X8R8G8B8, true, 1, false);
  ASSERT_TRUE(target && target->picture);
  api.failCreateTextures = true;  // depth surfaces too
  GfxSetRenderTargetTexture(target, 1);
  EXPECT_EQ(DepthSurfaceCount(), 0);
  EXPECT_EQ(api.renderStates[RS_ZENABLE], 0u);
  GfxRestoreBackBuffer();
  EXPECT_EQ(api.renderStates[RS_ZENABLE], 1u);
}

// The declarations use the project's own tokens: a stream token, then one
// (register << 8) | type token per field, then the end token.
TEST_F(DeviceReadingsTest, DeclarationsUseTheProjectsOwnTokens) {
  struct Case {
    uint32_t fvf;
    std::vector<uint32_t> expected;
  } cases[] = {
      {0x142, {DECL_STREAM, 0x002, 0x504, 0x801, DECL_END}},         // world batch
      {0x144, {DECL_STREAM, 0x003, 0x504, 0x801, DECL_END}},         // screen batch
      {0x012, {DECL_STREAM, 0x002, 0x302, DECL_END}},                 // position, normal
  };
  for (const Case& c : cases) EXPECT_EQ(VertexShaderDeclaration(c.fvf), c.expected) << c.fvf;
}

}  // namespace
}  // namespace qov
