/*
 * Checks how render and texture stage states travel from a request through StateCache to the
 * device, using a recording device whose calls and stored values can be read back. A cached
 * request waits in a queue until GfxFlushStates, and the tests compare three things: the queue
 * length, the calls recorded and the values that arrived. The later tests cover the fog and blend
 * settings built on top of those states. Fog settings are process globals, so the fixture saves
 * them before each test and restores them afterwards.
 */
#include "graphics/render_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/gfx_device.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

class RenderStatesTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  // The flush comes before ClearCalls so that states still queued from creating the device are
  // neither counted as a test's calls nor left in its queue.
  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    GfxFlushStates();
    api.ClearCalls();
  }
  // The fog switch and mode outlive the device: later pictures of the same
  // process must not come out fogged.
  void TearDown() override {
    GfxSetFogEnable(savedFog);
    GfxSetFogMode(savedFogMode);
    SceneFogColour = savedFogColour;
  }
  // Members are initialised in declaration order, so these hold the values found once device
  // exists. TearDown runs before the members are destroyed, so the setters there still have a
  // device.
  uint8_t savedFog = FogEnabled;
  int savedFogMode = FogColourMode;
  uint32_t savedFogColour = SceneFogColour;
};

TEST_F(RenderStatesTest, ARequestBackToTheDeviceValueSendsNothing) {
  uint32_t deviceValue = api.renderStates[RS_ALPHAREF];
  GfxSetRenderState(RS_ALPHAREF, 3);
  GfxSetRenderState(RS_ALPHAREF, deviceValue);
  GfxSetTextureStageState(1, TSS_COLOROP, TOP_ADD);
  // Counts as a return to the device's value only because stage 1 starts with TOP_DISABLE.
  GfxSetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  EXPECT_EQ(StateCache.queueCount, 1);  // one entry, never two
  GfxFlushStates();
  EXPECT_EQ(api.Count("SetRenderState"), 0);
  EXPECT_EQ(api.Count("SetTextureStageState"), 0);
  // The flush above dropped the entry without sending it, so the same state must be able to queue
  // again.
  GfxSetRenderState(RS_ALPHAREF, 3);
  GfxFlushStates();
  EXPECT_EQ(api.Count("SetRenderState 24 3"), 1);
}

TEST_F(RenderStatesTest, TheSeventeenthStateFlushesTheFirstSixteen) {
  // Seventeen cached states, each set to a value the device does not have.
  const uint32_t states[17] = {7, 8, 9, 14, 15, 16, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 34};
  for (int i = 0; i < 16; ++i) GfxSetRenderState(states[i], 1000 + static_cast<uint32_t>(i));
  EXPECT_EQ(api.Count("SetRenderState"), 0);
  // The queue holds 16 entries. This request finds it full, so those 16 go out and only state 34
  // is left waiting.
  GfxSetRenderState(states[16], 2000);
  EXPECT_EQ(api.Count("SetRenderState"), 16);
  EXPECT_EQ(StateCache.queueCount, 1);
  GfxFlushStates();
  EXPECT_EQ(api.Count("SetRenderState"), 17);
  EXPECT_EQ(api.renderStates[34], 2000u);
}

TEST_F(RenderStatesTest, StatesOutsideTheCacheGoStraightThrough) {
  const uint32_t notCached[] = {0, 6, 11, 13, 17, 18, 21, 31, 33, 39, 41, 43, 46, 49, 51, 64, 95, 144};
  for (uint32_t s : notCached) EXPECT_FALSE(IsCachedRenderState(s)) << s;
  for (uint32_t s : {7u, 10u, 14u, 50u, 96u, 143u, 145u, 171u}) EXPECT_TRUE(IsCachedRenderState(s)) << s;
  for (uint32_t s : {0u, 7u, 8u, 9u, 10u, 12u}) EXPECT_FALSE(IsCachedTextureStageState(s)) << s;
  for (uint32_t s : {1u, 6u, 11u, 13u, 28u}) EXPECT_TRUE(IsCachedTextureStageState(s)) << s;
  // No flush follows, so the call must be recorded at once.
  GfxSetTextureStageState(0, 7, 5);  // a bump-mapping matrix entry
  EXPECT_EQ(api.Count("SetTextureStageState 0 7 5"), 1);
}

TEST_F(RenderStatesTest, ReapplySendsEveryRequestedValue) {
  GfxSetRenderState(RS_ALPHAREF, 77);  // pending, not flushed
  // Written behind the cache's back: its deviceValue is now stale, so a comparison with it could
  // skip a state the device has lost.
  api.renderStates[RS_ALPHAREF] = 5;     // as a Reset leaves the device
  api.stageStates[1][TSS_COLOROP] = 9;
  GfxReapplyStates();
  EXPECT_EQ(StateCache.queueCount, 0);
  for (uint32_t s = 0; s < RENDER_STATE_COUNT; ++s) {
    if (!IsCachedRenderState(s)) continue;
    EXPECT_EQ(api.renderStates[s], StateCache.renderStates[s].requestedValue) << s;
    EXPECT_EQ(StateCache.renderStates[s].deviceValue, StateCache.renderStates[s].requestedValue) << s;
  }
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    for (uint32_t s = 0; s < STAGE_STATE_COUNT; ++s) {
      if (IsCachedTextureStageState(s)) {
        EXPECT_EQ(api.stageStates[stage][s], GfxGetTextureStageState(stage, s));
      }
    }
  }
  EXPECT_EQ(api.renderStates[RS_ALPHAREF], 77u);
}

TEST_F(RenderStatesTest, FogColourModes) {
  GfxSetFogRange(0xFF8040, 10.0f, 110.0f);  // red 255, green 128, blue 64
  GfxSetFogEnable(1);
  struct Case {
    // Mode 2 halves each channel: FF becomes 7F, 80 becomes 40 and 40 becomes 20. Modes 3 to 5
    // ignore the scene's colour.
    int mode;
    uint32_t colour;
  } cases[] = {{1, 0xFF8040}, {2, 0x7F4020}, {3, 0}, {4, 0xFFFFFF}, {5, 0x808080}};
  for (const Case& c : cases) {
    GfxSetFogMode(c.mode);
    GfxFlushStates();
    EXPECT_EQ(api.renderStates[RS_FOGENABLE], 1u);
    EXPECT_EQ(api.renderStates[RS_FOGCOLOR], c.colour) << c.mode;
  }
  // c90 turns a distance into the fog factor: 1 at the start, 0 at the end.
  const float* c90 = api.constants[90];
  // For 10 to 110 the scale is -1/100 and the offset 1.1, so 10 gives -0.1 + 1.1 = 1 and 110 gives
  // 0.
  EXPECT_FLOAT_EQ(c90[0] * 10.0f + c90[1], 1.0f);
  EXPECT_FLOAT_EQ(c90[0] * 110.0f + c90[1], 0.0f);
  EXPECT_EQ(BitsFloat(api.renderStates[RS_FOGSTART]), 10.0f);
  EXPECT_EQ(api.renderStates[RS_FOGVERTEXMODE], FOG_LINEAR);
}

TEST_F(RenderStatesTest, FogModeWhileFogIsOffOnlyRecordsIt) {
  GfxSetFogEnable(0);
  GfxSetFogRange(0x102030, 1.0f, 2.0f);
  GfxSetFogMode(1);
  GfxFlushStates();
  EXPECT_EQ(GfxGetRenderState(RS_FOGENABLE), 0u);
  EXPECT_EQ(FogColourMode, 1);
  // Switching fog on must apply the mode and colour recorded while it was off.
  GfxSetFogEnable(1);
  GfxFlushStates();
  EXPECT_EQ(api.renderStates[RS_FOGENABLE], 1u);
  EXPECT_EQ(api.renderStates[RS_FOGCOLOR], 0x102030u);
}

TEST_F(RenderStatesTest, EqualFogEndsGiveAStepNotADivisionByZero) {
  GfxSetFogRange(0, 50.0f, 50.0f);
  const float* c90 = api.constants[90];
  EXPECT_TRUE(std::isfinite(c90[0]) && std::isfinite(c90[1]));
  // Clamped here because a steep finite slope may leave the range 0 to 1 on either side of 50.
  auto factor = [&](float d) { return std::clamp(c90[0] * d + c90[1], 0.0f, 1.0f); };
  EXPECT_EQ(factor(49.0f), 1.0f);
  EXPECT_EQ(factor(51.0f), 0.0f);
}

TEST_F(RenderStatesTest, BlendPresets) {
  // Nothing in this test flushes, so the states must reach the device within the call itself. This
  // preset adds the source times its alpha to the picture, tests depth and leaves the depth buffer
  // unwritten.
  GfxSetBlendMode(2, 0, 1, 1);
  EXPECT_EQ(api.renderStates[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(api.renderStates[RS_ZFUNC], CMP_LESSEQUAL);
  EXPECT_EQ(api.renderStates[RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(api.renderStates[RS_SRCBLEND], BLEND_SRCALPHA);
  EXPECT_EQ(api.renderStates[RS_DESTBLEND], BLEND_ONE);
  GfxSetBlendMode(0, 1, 0, 1);
  EXPECT_EQ(api.renderStates[RS_ZFUNC], CMP_ALWAYS);
  EXPECT_EQ(api.renderStates[RS_ALPHABLENDENABLE], 0u);
  // The blend factors are set even with blending off.
  EXPECT_EQ(api.renderStates[RS_DESTBLEND], BLEND_INVSRCALPHA);
}

}  // namespace
}  // namespace qov
