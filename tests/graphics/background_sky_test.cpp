// The frame's background: the stack of background modes, the rows of the
// background picture a screen shows, and the sky dome's geometry and states
// as the device receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "graphics/background_sky.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/render_states.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

TEST(BackgroundStackTest, PushPopInsertAndRemove) {
  ClearBackgroundStack();
  EXPECT_EQ(TopBackgroundMode(), 0) << "the base mode";
  PopBackgroundMode();
  EXPECT_EQ(TopBackgroundMode(), 0) << "a pop of an empty stack is ignored";
  for (int i = 0; i < 15; ++i) PushBackgroundMode(2);
  PushBackgroundMode(3);
  EXPECT_EQ(TopBackgroundMode(), 2) << "a 16th push is ignored";
  ClearBackgroundStack();

  // Inserting under a picture kept on top, and removing it again.
  PushBackgroundMode(2);
  PushBackgroundMode(1);
  InsertBackgroundMode(3);
  EXPECT_EQ(TopBackgroundMode(), 1);
  PopBackgroundMode();
  EXPECT_EQ(TopBackgroundMode(), 3) << "3 went under the 1";
  PushBackgroundMode(1);
  RemoveBackgroundMode();
  EXPECT_EQ(TopBackgroundMode(), 1) << "the 3 went, the 1 stayed";
  PopBackgroundMode();
  EXPECT_EQ(TopBackgroundMode(), 2);
  InsertBackgroundMode(3);
  EXPECT_EQ(TopBackgroundMode(), 3) << "without a 1 on top insert is a push";
  RemoveBackgroundMode();
  EXPECT_EQ(TopBackgroundMode(), 2);
  ClearBackgroundStack();
}

TEST(BackgroundPictureTest, TheRowsAScreenShows) {
  struct Case {
    float heightOverWidth, top, bottom;
  } cases[] = {
      {0.75f, 0.125f, 0.875f},      // 4:3
      {0.5625f, 0.21875f, 0.78125f},  // 16:9
      {1.0f, 0.0f, 1.0f},           // square
      {1.5f, 0.0f, 1.0f},           // taller than wide: the whole picture, never more
  };
  for (const Case& c : cases) {
    float top = -1, bottom = -1;
    BackgroundPictureRows(c.heightOverWidth, &top, &bottom);
    EXPECT_FLOAT_EQ(top, c.top) << c.heightOverWidth;
    EXPECT_FLOAT_EQ(bottom, c.bottom) << c.heightOverWidth;
  }
}

// The world batch's vertex as the device holds it.
struct BatchVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

class SkyDomeTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();
  int keptClear = ScreenClear, keptLag = LagPrevent;

  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    FixedCamera::Init(&DefaultCamera, {10 * 65536, 20 * 65536, 2 * 65536}, {0, 65536, 0}, 65536, 0, {0, 0, 65536});
    DefaultCamera.secondColour = {90, 110, 140, 0};
    LagPrevent = 0;
    BackgroundDrawn = 0;
    NoRender = 0;
    api.ClearCalls();
  }
  void TearDown() override {
    ScreenClear = keptClear;
    LagPrevent = keptLag;
    BackgroundDrawn = 0;
    CurrentCamera = nullptr;
  }
  std::vector<BatchVertex> Vertices(const RecordingGfxApi::Draw& d) {
    std::vector<BatchVertex> out;
    const auto& data = api.objects.at(d.stream).data[0];
    for (uint32_t i = 0; i < d.vertexCount; ++i) {
      BatchVertex v;
      memcpy(&v, &data[(d.baseVertex + d.minIndex + i) * d.stride], sizeof v);
      out.push_back(v);
    }
    return out;
  }
  int Clears() {
    int n = 0;
    for (const std::string& c : api.calls) n += c.rfind("Clear", 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(SkyDomeTest, OneBatchOfEightBandsFromTheTopToTheHorizon) {
  ScreenClear = 1;
  DrawSkyDome(nullptr, 0.0f, 100.0f, 50.0f, 0xFF336699u);
  ASSERT_EQ(api.draws.size(), 1u);
  const RecordingGfxApi::Draw& d = api.draws[0];
  EXPECT_EQ(d.vertexCount, 1u + 8 * 32);
  EXPECT_EQ(d.primitiveCount, 32u + 7 * 64);
  EXPECT_EQ(d.zFunc, static_cast<uint32_t>(CMP_ALWAYS)) << "drawn behind everything";
  EXPECT_EQ(Clears(), 1) << "cleared to the sky colour first";
  const std::vector<BatchVertex> v = Vertices(d);
  // The top above the camera, in the middle of the picture.
  EXPECT_FLOAT_EQ(v[0].x, 10);
  EXPECT_FLOAT_EQ(v[0].y, 20);
  EXPECT_FLOAT_EQ(v[0].z, 2 + 50);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  // Band 0, vertex 0: 11.25 degrees from the zenith, 5.625 degrees round.
  const double phi = 11.25 * M_PI / 180, theta = 5.625 * M_PI / 180;
  EXPECT_NEAR(v[1].x, 10 + 100 * std::sin(phi) * std::cos(theta), 1e-3);
  EXPECT_NEAR(v[1].y, 20 + 100 * std::sin(phi) * std::sin(theta), 1e-3);
  EXPECT_NEAR(v[1].z, 2 + 50 * std::cos(phi), 1e-3);
  EXPECT_NEAR(v[1].u, 0.5 - std::cos(theta) / 16, 1e-5);
  EXPECT_NEAR(v[1].v, 0.5 + std::sin(theta) / 16, 1e-5);
  // The last band lies on the horizon at the full radius, on the circle of
  // radius 0.5 of the picture.
  for (int k = 0; k < 32; ++k) {
    const BatchVertex& h = v[1 + 7 * 32 + k];
    EXPECT_FLOAT_EQ(h.z, 2);
    EXPECT_NEAR(std::hypot(h.x - 10, h.y - 20), 100, 1e-3);
    EXPECT_NEAR(std::hypot(h.u - 0.5, h.v - 0.5), 0.5, 1e-5);
  }
  // Without a sky material: the camera's second colour.
  EXPECT_EQ(v[0].colour & 0xFFFFFFu, 0x5A6E8Cu);
  EXPECT_EQ(GfxGetRenderState(RS_ZFUNC), static_cast<uint32_t>(CMP_LESSEQUAL)) << "the depth test is back";
}

TEST_F(SkyDomeTest, TheScreenClearSettingChoosesClearDomeAndLowerHalf) {
  struct Case {
    int screenClear;
    size_t draws;
    int clears;
  } cases[] = {{0, 2, 0}, {1, 1, 1}, {2, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenClear);
    api.ClearCalls();
    api.draws.clear();
    BackgroundDrawn = 0;
    ScreenClear = c.screenClear;
    DrawSkyDome(nullptr, 0.0f, 100.0f, 50.0f, 0xFF336699u);
    EXPECT_EQ(api.draws.size(), c.draws);
    EXPECT_EQ(Clears(), c.clears);
    if (c.draws == 2) {
      // The lower half mirrors the dome in the sky colour.
      const std::vector<BatchVertex> low = Vertices(api.draws[1]);
      EXPECT_EQ(api.draws[1].primitiveCount, 32u + 7 * 64);
      EXPECT_FLOAT_EQ(low[0].z, 2 - 50);
      EXPECT_EQ(low[0].colour, 0xFF336699u);
    }
    // Once a frame: a second call draws nothing.
    const size_t drawn = api.draws.size();
    DrawSkyDome(nullptr, 0.0f, 100.0f, 50.0f, 0xFF336699u);
    EXPECT_EQ(api.draws.size(), drawn);
  }
}

TEST_F(SkyDomeTest, TheAngleTurnsTheDomeAboutTheCamera) {
  ScreenClear = 1;
  DrawSkyDome(nullptr, static_cast<float>(M_PI / 2), 100.0f, 50.0f, 0xFF000000u);
  ASSERT_EQ(api.draws.size(), 1u);
  const std::vector<BatchVertex> v = Vertices(api.draws[0]);
  // A quarter turn takes (r cos t, r sin t) to (-r sin t, r cos t).
  const double r = 100 * std::sin(11.25 * M_PI / 180), theta = 5.625 * M_PI / 180;
  EXPECT_NEAR(v[1].x, 10 - r * std::sin(theta), 2e-2);
  EXPECT_NEAR(v[1].y, 20 + r * std::cos(theta), 2e-2);
}

}  // namespace
}  // namespace qov
