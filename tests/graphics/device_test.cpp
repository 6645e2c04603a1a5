/*
 * Checks the graphics device layer against a recording backend that logs each device call by name
 * and can be told to fail. The tests cover the start, with its mode list, depth formats and
 * adapter choices, then resets, lost devices, mode changes, clears and render targets. Some only
 * initialise the layer and read what it decided; the others create the device, clear the log, act,
 * and count the calls. Resets need the most care, because default-pool objects must be gone before
 * one and the cached states must match the device after it.
 */
#include "graphics/gfx_device.h"

#include <gtest/gtest.h>

#include "graphics/batches.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_shaders.h"
#include "platform/clock.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using Adapter = RecordingGfxApi::Adapter;

class DeviceTest : public testing::InTempDir {
 protected:
  // Runs even when an assertion ends the test early, so a fake clock never reaches the next test.
  void TearDown() override { FakeClock::Uninstall(); }
};

// Six modes go in and six come out, but not the same ones. 320x240 and 640x400 are dropped;
// 800x600 gains one refresh-zero twin per format, not one per rate, and 640x480 already has
// refresh 0 and gains none. The order is width, height, format, then refresh, with the 16-bit
// format first.
TEST_F(DeviceTest, ModeListHasRefreshZeroTwinsInSortOrder) {
  testing::ScopedRecordingDevice device(false, [](RecordingGfxApi& api) {
    Adapter& a = api.adapters[0];
    a.modes = {{800, 600, 75, FMT_X8R8G8B8}, {800, 600, 60, FMT_X8R8G8B8}, {320, 240, 60, FMT_R5G6B5},
               {800, 600, 60, FMT_R5G6B5},   {640, 480, 0, FMT_R5G6B5},   {640, 400, 60, FMT_R5G6B5}};
  });
  ASSERT_EQ(device.initResult, 0);
  const GfxAdapter& a = CurrentGfxAdapter();
  struct Row {
    int width, height, format, refresh;
  } expected[] = {{640, 480, FMT_R5G6B5, 0},   {800, 600, FMT_R5G6B5, 0},   {800, 600, FMT_R5G6B5, 60},
                  {800, 600, FMT_X8R8G8B8, 0}, {800, 600, FMT_X8R8G8B8, 60}, {800, 600, FMT_X8R8G8B8, 75}};
  ASSERT_EQ(a.modeCount, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const GfxDisplayMode& m = a.modes[size_t(i)];
    EXPECT_EQ(m.width, expected[i].width);
    EXPECT_EQ(m.height, expected[i].height);
    EXPECT_EQ(m.format, expected[i].format);
    EXPECT_EQ(m.refresh, expected[i].refresh);
    EXPECT_EQ(m.is16Bit, m.format == FMT_R5G6B5);
    EXPECT_EQ(m.aspect, 0);
  }
}

// A class of -1 leaves the choice to the adapter: 24-bit depth with hardware vertex processing,
// 16-bit without. An explicit class wins over that, as 0 gives 16 bits even on hardware that would
// get 24.
TEST_F(DeviceTest, DepthFormatsFollowTheClassAndTheAdapter) {
  struct Case {
    int zbd;
    bool hardware;
    int32_t depth;
  } cases[] = {{-1, true, FMT_D24X8}, {-1, false, FMT_D16}, {0, true, FMT_D16}, {3, true, FMT_D32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zbd);
    GfxShutdown();
    // The factory refers to the current case, so it is valid only within this test and has to be
    // replaced before the test returns.
    GfxBackendFactory = [&c] {
      auto api = std::make_unique<RecordingGfxApi>();
      api->adapters[0].caps.hardwareTransformAndLight = c.hardware;
      return std::unique_ptr<GfxApi>(std::move(api));
    };
    ASSERT_EQ(GfxInit(1, c.zbd, 0, 0, 0), 0);
    EXPECT_EQ(CurrentGfxAdapter().modes[0].depthFormat, c.depth);
    EXPECT_EQ(CurrentGfxAdapter().modes[0].behaviour,
              c.hardware ? CREATE_MIXED_VERTEXPROCESSING : CREATE_SOFTWARE_VERTEXPROCESSING);
    EXPECT_EQ(UseHardwareVertexShaders, c.hardware ? 1 : 0);
    GfxShutdown();
  }
  GfxBackendFactory = [] { return CreateOpenGlApi(); };
}

// A haze setting of -1 decides from the adapter's description; 0 keeps the fog out of the shader
// even for a name that would turn it on.
TEST_F(DeviceTest, FogInShaderIsDecidedFromTheAdapterName) {
  struct Case {
    const char* description;
    int haze, expected;
  } cases[] = {{"ATI RADEON 9700", -1, 1}, {"Matrox Parhelia", -1, 1}, {"Other card", -1, 0}, {"ATI RADEON", 0, 0}};
  for (const Case& c : cases) {
    GfxShutdown();
    GfxBackendFactory = [&c] {
      auto api = std::make_unique<RecordingGfxApi>();
      snprintf(api->adapters[0].identifier.description, 512, "%s", c.description);
      return std::unique_ptr<GfxApi>(std::move(api));
    };
    ASSERT_EQ(GfxInit(1, -1, c.haze, 0, 0), 0);
    EXPECT_EQ(GfxFogInShader, c.expected) << c.description;
    GfxShutdown();
  }
  GfxBackendFactory = [] { return CreateOpenGlApi(); };
  GfxFogInShader = 0;
}

TEST_F(DeviceTest, NoUsableModeOnAnyAdapter) {
  testing::ScopedRecordingDevice device(false, [](RecordingGfxApi& api) { api.adapters[0].modes.clear(); });
  EXPECT_EQ(device.initResult, -2);
  EXPECT_EQ(GfxState, 0);
}

TEST_F(DeviceTest, TinyBackBuffersAreRaisedToEightPixels) {
  testing::ScopedRecordingDevice device(false);
  GfxScreenWidth = 3;
  GfxScreenHeight = 0;
  GfxFillPresentParameters(0);
  EXPECT_EQ(GfxPresentParams.backBufferWidth, 8);
  EXPECT_EQ(GfxPresentParams.backBufferHeight, 8);
}

// One object of each kind is made first: a render target, a managed picture, a depth surface and a
// vertex shader. Their fates differ. The target and the batch buffers are made again, the shader
// and the depth surface are only released, and the picture keeps its handle.
TEST_F(DeviceTest, AResetReleasesExactlyTheDefaultPoolObjects) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  ASSERT_EQ(device.createResult, 0);
  Texture* target = CreateTexture("mirror", 64, 32, FMT_X8R8G8B8, true, 1, false);
  Texture* picture = CreateTexture("picture", 16, 16, FMT_R5G6B5, false, 1, false);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(picture, nullptr);
  GetDepthSurface(64);
  BuildVertexShader(0, 0, 0);
  // Without live default-pool objects the checks on the reset would prove nothing.
  ASSERT_GT(api.LiveObjects(POOL_DEFAULT), 0);
  GfxHandle managed = picture->picture;
  int managedObjects = api.LiveObjects(POOL_MANAGED);
  // Clears what the set-up logged, so the counts below belong to the reset alone.
  api.ClearCalls();
  GfxResetDevice();
  EXPECT_EQ(api.Count("Reset refused"), 0);
  EXPECT_EQ(api.Count("Reset 800x600"), 1);
  // Managed objects live on untouched; every default-pool one was made again.
  EXPECT_EQ(api.LiveObjects(POOL_MANAGED), managedObjects);
  EXPECT_EQ(picture->picture, managed);
  ASSERT_NE(target->picture, 0u);
  EXPECT_EQ(api.objects.at(target->picture).width, 64);
  EXPECT_EQ(api.objects.at(target->picture).format, FMT_X8R8G8B8);
  EXPECT_NE(WorldBatch.vertices->buffer, 0u);
  EXPECT_EQ(api.Count("DeleteVertexShader"), 1);
  // A handle left in the cache would name a shader that the reset has deleted.
  for (uint32_t h : VertexShaderCache) EXPECT_EQ(h, 0u);
  EXPECT_EQ(DepthSurfaceCount(), 0);
  // The device holds every cached state, and no scene is open.
  for (uint32_t s = 0; s < RENDER_STATE_COUNT; ++s) {
    if (IsCachedRenderState(s)) {
      EXPECT_EQ(api.renderStates[s], GfxGetRenderState(s)) << s;
    }
  }
  EXPECT_EQ(GfxSceneOpen, 0);
}

// Exactly one reset fails. The batch buffer stays 0 until a later one succeeds, and the check that
// performs this retry still returns false; only the check after it reports a usable device.
TEST_F(DeviceTest, AFailedResetIsTriedAgainAtTheNextCheck) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  ASSERT_EQ(device.createResult, 0);
  api.failResets = 1;
  api.ClearCalls();
  GfxResetDevice();
  EXPECT_EQ(api.Count("Reset failed"), 1);
  // Nothing was made again on the unreset device.
  EXPECT_EQ(WorldBatch.vertices->buffer, 0u);
  EXPECT_EQ(api.Count("Present"), 0);
  EXPECT_FALSE(GfxCheckDevice());
  EXPECT_EQ(api.Count("Reset 800x600"), 1);
  EXPECT_NE(WorldBatch.vertices->buffer, 0u);
  EXPECT_TRUE(GfxCheckDevice());
}

TEST_F(DeviceTest, ALostDeviceDrawsNothingAndSleeps) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  // With the fake clock the 50 ms wait is counted instead of slept.
  FakeClock::Install(0);
  // A lost device cannot be reset yet, so the check only waits. Once the level says it is ready
  // for a reset, the next check resets it and returns false, and the one after returns true.
  api.cooperativeLevel = GFXERR_DEVICELOST;
  EXPECT_FALSE(GfxCheckDevice());
  EXPECT_EQ(FakeClock::totalSlept, 50u);
  api.cooperativeLevel = GFXERR_DEVICENOTRESET;
  EXPECT_FALSE(GfxCheckDevice());
  EXPECT_EQ(api.Count("Reset 800x600"), 1);
  EXPECT_TRUE(GfxCheckDevice());
}

// With the same size and window setting, both -1 and the index in use mean no change. Another mode
// index forces a reset even though the size passed is the same.
TEST_F(DeviceTest, ModeChangesResetOnlyWhenSomethingChanges) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  api.ClearCalls();
  GfxChangeMode(GfxScreenWidth, GfxScreenHeight, -1, GfxWindowed);
  GfxChangeMode(GfxScreenWidth, GfxScreenHeight, CurrentGfxAdapter().modeIndex, GfxWindowed);
  EXPECT_EQ(api.resets, 0);
  GfxChangeMode(GfxScreenWidth, GfxScreenHeight, 2, GfxWindowed);
  EXPECT_EQ(api.resets, 1);
  GfxChangeMode(1024, 768, -1, 1);
  EXPECT_EQ(api.Count("Reset 1024x768"), 1);
}

// With both flags zero no call reaches the device at all, rather than an empty clear.
TEST_F(DeviceTest, ClearWithNothingToClearDoesNothing) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  api.ClearCalls();
  GfxClear(0xFF00FF00, 0, 0);
  EXPECT_EQ(api.Count("Clear"), 0);
  GfxClear(0xFF00FF00, 1, 0);
  EXPECT_EQ(api.Count("Clear 2 0xff00ff00"), 1);
}

// Switching to a target replaces the global screen size and the viewport with the target's, makes
// a depth surface for it and closes the open scene, so a caller must begin a new scene before
// drawing. Going back restores 800 x 600.
TEST_F(DeviceTest, RenderTargetsAndBack) {
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  Texture* target = CreateTexture("target", 128, 128, FMT_X8R8G8B8, true, 1, false);
  GfxBeginScene();
  GfxSetRenderTargetTexture(target, 1);
  EXPECT_EQ(GfxScreenWidth, 128);
  EXPECT_EQ(api.viewport.width, 128);
  EXPECT_EQ(DepthSurfaceCount(), 1);
  EXPECT_EQ(GfxSceneOpen, 0);
  GfxRestoreBackBuffer();
  EXPECT_EQ(GfxScreenWidth, 800);
  EXPECT_EQ(api.viewport.height, 600);
  EXPECT_EQ(GetDepthSurface(128), GetDepthSurface(128));  // cached
}

}  // namespace
}  // namespace qov
