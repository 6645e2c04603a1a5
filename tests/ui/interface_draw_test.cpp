#include "ui/interface_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/config.h"
#include "graphics/batches.h"
#include "graphics/colours.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "platform/gfx_recording.h"
#include "tests/support/font_fixture.h"
#include "tools/content/interface_pictures.h"
#include "tests/ui/interface_fixture.h"
#include "ui/font.h"
#include "ui/font_batch.h"
#include "ui/font_draw.h"
#include "ui/font_raster.h"
#include "ui/input_gauges.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"

namespace qov {
namespace {

using S = ControlStyle;

// The recording device, keeping the triangles of every draw as the device
// would see them.
class SnapshotApi : public RecordingGfxApi {
 public:
  struct Triangle {
    ScreenVertex v[3];
    GfxHandle texture;
    bool blended;
  };
  std::vector<std::vector<Triangle>> drawn;

  int32_t DrawIndexedPrimitive(int type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                               uint32_t primitiveCount) override {
    RecordingGfxApi::DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
    const ScreenVertex* vertices = reinterpret_cast<const ScreenVertex*>(objects.at(stream).data[0].data());
    const uint16_t* index = reinterpret_cast<const uint16_t*>(objects.at(indices).data[0].data());
    std::vector<Triangle> draw;
    for (uint32_t t = 0; t < primitiveCount; ++t) {
      Triangle tri{};
      for (int k = 0; k < 3; ++k) tri.v[k] = vertices[index[startIndex + 3 * t + uint32_t(k)] + baseVertex];
      tri.texture = textures[0];
      tri.blended = renderStates[RS_ALPHABLENDENABLE] != 0;
      draw.push_back(tri);
    }
    drawn.push_back(draw);
    return GFX_OK;
  }
};

class InterfaceDrawTest : public testing::InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    GfxShutdown();
    GfxBackendFactory = [this] {
      auto api = std::make_unique<SnapshotApi>();
      this->api = api.get();
      return std::unique_ptr<GfxApi>(std::move(api));
    };
    ASSERT_EQ(GfxInit(1, -1, 0, 0, 0), 0);
    ASSERT_EQ(GfxCreateDevice(nullptr, 0, 0), 0);
    // The sample data's box pictures.
    std::string error;
    ASSERT_TRUE(MakeDirectories("data\\pic"));
    ASSERT_TRUE(content::WriteInterfacePictures("data", error)) << error;
    LargeBoxMaterial = GetMaterial("BUTTALPHA", 0, 0, 1, 0);
    SmallBoxMaterial = GetMaterial("SMLBALPHA", 0, 0, 1, 0);
    ASSERT_EQ(LargeBoxMaterial->texture->width, 32);
    ASSERT_EQ(SmallBoxMaterial->texture->width, 16);
    ButtonAlpha = 0x66000000;
    BigAlpha = 0x4D000000;
    MakeColour(InterfaceColours.buttonCol, 200, 200, 200);
    MakeColour(InterfaceColours.bigCol, 5, 0, 0);
    MakeColour(InterfaceColours.bigText, 186, 200, 204);
    MakeColour(InterfaceColours.textUnselected, 0, 0, 0);
    MakeColour(InterfaceColours.titleGrey, 218, 255, 87);
    GfxBeginScene();
    QuadBatchState = -1;
    RecordedScreenText.Clear();
    ResetTextBatch();
  }
  void TearDown() override {
    LargeBoxMaterial = SmallBoxMaterial = nullptr;
    GfxShutdown();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    GfxBackendFactory = [] { return CreateOpenGlApi(); };
    ClearFontTextures();
    FreeCharacterSet();
    InterfaceTest::TearDown();
  }
  // The small test font with its pages made, so that its glyphs are drawn.
  static bool LoadSmallFont() { return testing::LoadFont(testing::SmallFont()) && CreateFontTextures() >= 1; }
  GfxHandle Picture(Material* m) { return m && m->texture ? m->texture->picture : 0; }
  // Screen units of a drawn pixel position on the 800 x 600 screen.
  static float UnitX(float px) { return px / 400.0f - 1.0f; }
  static float UnitY(float py) { return py / 300.0f - 1.0f; }
  // The extent of a draw's triangles in screen units.
  struct Extent {
    float x1 = 9, y1 = 9, x2 = -9, y2 = -9;
  };
  static Extent ExtentOf(const std::vector<SnapshotApi::Triangle>& draw, size_t first = 0, size_t count = 1000) {
    Extent e;
    for (size_t t = first; t < draw.size() && t < first + count; ++t) {
      for (const ScreenVertex& v : draw[t].v) {
        e.x1 = std::min(e.x1, UnitX(v.x));
        e.x2 = std::max(e.x2, UnitX(v.x));
        e.y1 = std::min(e.y1, UnitY(v.y));
        e.y2 = std::max(e.y2, UnitY(v.y));
      }
    }
    return e;
  }
  SnapshotApi* api = nullptr;
};

TEST_F(InterfaceDrawTest, BordersAndMaterialsOfBoxes) {
  struct Row {
    const char* name;
    float x1, y1, x2, y2;
    bool small;
    size_t quads;
    float left, top;  // expected border widths (screen units)
  } rows[] = {
      {"large, away from the edges", -0.5f, -0.5f, 0.5f, 0.5f, false, 9, 0.012f, 0.016f},
      {"on the left edge: no left border", -1.0f, -0.5f, -0.5f, -0.2f, false, 6, 0.0f, 0.016f},
      {"0.05 wide: small material, 0.006 borders", 0.0f, 0.0f, 0.05f, 0.2f, true, 9, 0.006f, 0.008f},
      {"low: small", 0.0f, 0.0f, 0.5f, 0.05f, true, 9, 0.006f, 0.008f},
      {"the whole screen: no borders", -1.0f, -1.0f, 1.0f, 1.0f, false, 1, 0.0f, 0.0f},
      {"narrower than its borders: none", 0.0f, 0.0f, 0.0125f, 0.3f, true, 1, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    api->drawn.clear();
    DrawButtonBox(&InterfaceColours.buttonCol, 0, r.x1, r.y1, r.x2, r.y2, 0, 0);
    EXPECT_EQ(QuadBatchState, r.small ? 1 : 0);
    FlushQuadBatch();
    ASSERT_EQ(api->drawn.size(), 1u);
    const std::vector<SnapshotApi::Triangle>& draw = api->drawn[0];
    EXPECT_EQ(draw.size(), 2 * r.quads);
    EXPECT_EQ(draw[0].texture, Picture(r.small ? SmallBoxMaterial : LargeBoxMaterial));
    Extent outer = ExtentOf(draw);
    EXPECT_NEAR(outer.x1, r.x1, 1e-5);
    EXPECT_NEAR(outer.y2, r.y2, 1e-5);
    // The middle quad (texture 0.49..0.51) is inset by the borders.
    for (const SnapshotApi::Triangle& t : draw) {
      if (t.v[0].u < 0.48f || t.v[0].u > 0.5f || t.v[0].v < 0.48f || t.v[0].v > 0.5f) continue;
      EXPECT_NEAR(UnitX(t.v[0].x), r.x1 + r.left, 1e-4);
      EXPECT_NEAR(UnitY(t.v[0].y), r.y1 + r.top, 1e-4);
    }
  }
}

TEST_F(InterfaceDrawTest, BoxColoursAndOpacity) {
  Colour dark = {10, 100, 255, 0};
  struct Row {
    int pressed, mode, big;
    uint32_t colour;
  } rows[] = {
      {0, 0, 0, 0x660A64FF},  // ButtonAlpha
      {0, 1, 1, 0x4D0A64FF},  // BigAlpha
      {0, 2, 1, 0xFF0A64FF},  // opaque
      {1, 3, 0, 0xFF004CE7},  // pressed: 24 lower, not below 0
  };
  for (const Row& r : rows) {
    api->drawn.clear();
    DrawButtonBox(&dark, r.pressed, -0.5f, -0.5f, 0.5f, 0.5f, r.mode, r.big);
    FlushQuadBatch();
    ASSERT_EQ(api->drawn.size(), 1u);
    EXPECT_EQ(api->drawn[0][0].v[0].colour, r.colour) << r.mode;
  }
  // The blended form draws at once, blended, and leaves blending off.
  api->drawn.clear();
  DrawButtonBoxBlended(&dark, 0, -0.5f, -0.5f, 0.5f, 0.5f, 0, 0);
  ASSERT_EQ(api->drawn.size(), 1u);
  EXPECT_TRUE(api->drawn[0][0].blended);
  EXPECT_EQ(QuadBatchState, -1);
  EXPECT_EQ(GfxGetRenderState(RS_ALPHABLENDENABLE), 0u);
}

TEST_F(InterfaceDrawTest, BoxesGoOutEvery128AndOnAMaterialChange) {
  for (int i = 0; i < 130; ++i) AddFilledRect(0.0f, 0.0f, 0.1f, 0.1f, 0xFF123456);
  ASSERT_EQ(api->drawn.size(), 1u);
  EXPECT_EQ(api->drawn[0].size(), 256u);
  EXPECT_EQ(api->drawn[0][0].texture, 0u);  // no texture
  EXPECT_EQ(api->drawn[0][0].v[0].colour, 0xFF123456u);
  DrawButtonBox(&InterfaceColours.buttonCol, 0, -0.5f, -0.5f, 0.5f, 0.5f, 0, 0);
  ASSERT_EQ(api->drawn.size(), 2u);  // the two rectangles left
  EXPECT_EQ(api->drawn[1].size(), 4u);
  FlushQuadBatch();
  FlushQuadBatch();
  EXPECT_EQ(api->drawn.size(), 3u);
}

// A popup's box is drawn over the screen that runs it, though the screen
// adds its own controls after the popup's.
TEST_F(InterfaceDrawTest, APopupsControlsAreDrawnOverTheScreensAddedAfterThem) {
  // The boxes in the order drawn, one letter for each run: 's' for a
  // triangle within the screen's box, 'p' for the popup's (none of whose
  // triangles lies within the screen's box).
  auto order = [this] {
    std::string boxes;
    for (const auto& draw : api->drawn) {
      for (const SnapshotApi::Triangle& t : draw) {
        char box = 's';
        for (const ScreenVertex& v : t.v) {
          const float x = UnitX(v.x), y = UnitY(v.y);
          if (x < -0.301f || x > 0.301f || y < -0.251f || y > -0.149f) box = 'p';
        }
        if (boxes.empty() || boxes.back() != box) boxes += box;
      }
    }
    return boxes;
  };
  auto addScreensBox = [] {
    AddControl(nullptr, -0.3f, -0.25f, 0.3f, -0.15f, 0, nullptr, 0, 0, S::Button, &InterfaceColours.buttonCol,
               nullptr);
  };
  auto addPopupsBox = [] {
    AddControl(nullptr, -0.4f, -0.2f, 0.4f, 0.2f, 0, nullptr, 0, 0, S::Button, &InterfaceColours.buttonCol, nullptr);
  };
  ClearControls();
  {
    RaisedControls raised;
    addPopupsBox();
  }
  addScreensBox();
  api->drawn.clear();
  DrawControls();
  EXPECT_EQ(order(), "sp");
  // The next frame has no popup: the list is drawn in its order.
  ClearControls();
  addPopupsBox();
  addScreensBox();
  api->drawn.clear();
  DrawControls();
  EXPECT_EQ(order(), "ps");
}

TEST_F(InterfaceDrawTest, BarMarkersAndScrollThumbs) {
  float value = 1.5f;
  AddControl(&owner, -0.5f, 0.0f, 0.5f, 0.2f, &value, 0.0f, 2.0f, nullptr, S::FloatBar, &InterfaceColours.bigText,
             nullptr);
  DrawControls();
  // The bar (large), then its marker (small): 3/4 of the way, 0.01 wide.
  ASSERT_EQ(api->drawn.size(), 2u);
  Extent marker = ExtentOf(api->drawn[1]);
  EXPECT_NEAR(marker.x1, 0.245f, 1e-4);
  EXPECT_NEAR(marker.x2, 0.255f, 1e-4);
  EXPECT_NEAR(marker.y1, 0.01f, 1e-4);
  EXPECT_NEAR(marker.y2, 0.19f, 1e-4);
  EXPECT_TRUE(api->drawn[1][0].blended);
  EXPECT_EQ(GfxGetRenderState(RS_ALPHABLENDENABLE), 0u);

  // A value beyond the range keeps the marker inside the bar.
  api->drawn.clear();
  value = 9.0f;
  DrawControls();
  EXPECT_NEAR(ExtentOf(api->drawn[1]).x2, 0.495f, 1e-4);

  // A range of no width and a list of no rows draw no marker beyond the
  // box and no thumb, and divide by nothing.
  ClearControls();
  api->drawn.clear();
  int position = 0;
  AddControl(&owner, -0.5f, 0.0f, 0.5f, 0.2f, &value, 1.0f, 1.0f, nullptr, S::FloatBar, nullptr, nullptr);
  AddControl(nullptr, 0.6f, -0.5f, 0.65f, 0.5f, &position, 0, 0, 0, S::ScrollTrack, nullptr, nullptr);
  DrawControls();
  for (const auto& draw : api->drawn) {
    for (const auto& t : draw) {
      for (const ScreenVertex& v : t.v) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
  }

  // The thumb of rows 10..20 of 40: from a quarter to half of the track.
  ClearControls();
  api->drawn.clear();
  AddControl(nullptr, 0.6f, -0.5f, 0.65f, 0.5f, &position, 10, 20, 40, S::ScrollTrack, nullptr, nullptr);
  DrawControls();
  ASSERT_EQ(api->drawn.size(), 1u);  // track and thumb share the small material
  Extent thumb = ExtentOf(api->drawn[0], 18, 18);
  EXPECT_NEAR(thumb.y1, -0.25f, 1e-4);
  EXPECT_NEAR(thumb.y2, 0.0f, 1e-4);
  EXPECT_NEAR(thumb.x1, 0.61f, 1e-4);
  EXPECT_EQ(api->drawn[0][18].v[0].colour, 0xFF000000u);  // opaque Text Unselected
}

TEST_F(InterfaceDrawTest, TintsAndBitRows) {
  AddControl(nullptr, -0.9f, 0.0f, 0.9f, 0.1f, 0, 0x5, -6, 0, S::BitRow, nullptr, nullptr);
  DrawControls();
  ASSERT_EQ(api->drawn.size(), 1u);
  ASSERT_EQ(api->drawn[0].size(), 36u);
  // The first cell takes the flipped code (-5), then they alternate.
  EXPECT_EQ(api->drawn[0][0].v[0].colour, 0xff705050u);
  EXPECT_EQ(api->drawn[0][2].v[0].colour, 0xff504040u);
  EXPECT_NEAR(ExtentOf(api->drawn[0], 2, 2).x1, -0.8f, 1e-4);
  ClearControls();
  api->drawn.clear();
  AddControl(nullptr, -0.9f, 0.0f, 0.9f, 0.1f, 0, 0, -2, 0, S::BitRow, nullptr, nullptr);
  AddControl(nullptr, -0.9f, 0.0f, 0.9f, 0.1f, 0, nullptr, -4, 0, S::PanelText, nullptr, nullptr);
  DrawControls();
  ASSERT_EQ(api->drawn.size(), 1u);
  EXPECT_EQ(api->drawn[0].size(), 2u);  // only the panel's tint
  EXPECT_EQ(api->drawn[0][0].v[0].colour, 0xff404050u);
}

TEST_F(InterfaceDrawTest, TheHeadingTabLeansAndSitsInTheCorner) {
  ASSERT_TRUE(LoadSmallFont());
  AddControl(nullptr, -1.0f, -1.0f, 0.5f, -0.83f, 0, "Options", 0, 0, S::Heading, &InterfaceColours.titleGrey,
             nullptr);
  DrawControls();
  ASSERT_EQ(api->drawn.size(), 1u);
  const auto& tab = api->drawn[0];
  ASSERT_EQ(tab.size(), 8u);  // middle, right bevel, bottom bevel, corner
  EXPECT_EQ(tab[0].texture, Picture(SmallBoxMaterial));
  EXPECT_EQ(tab[0].v[0].colour, 0xFF000000u);
  Extent e = ExtentOf(tab);
  EXPECT_FLOAT_EQ(e.x1, -1.0f);
  EXPECT_FLOAT_EQ(e.y1, -1.0f);
  EXPECT_NEAR(e.y2, -0.83f, 1e-5);
  // The right edge: further right at the top than at the bottom.
  float topRight = -9, bottomRight = -9;
  for (const auto& t : tab) {
    for (const ScreenVertex& v : t.v) {
      if (UnitY(v.y) < -0.999f) topRight = std::max(topRight, UnitX(v.x));
      if (UnitY(v.y) > -0.8301f) bottomRight = std::max(bottomRight, UnitX(v.x));
    }
  }
  // s = 0.6 x 0.17 = 0.102, k = 0.01275: the top leans 4/3 k further out.
  EXPECT_NEAR(topRight - bottomRight, 0.017f, 1e-4);
  // The text is slanted and drawn in its own colour.
  ASSERT_FALSE(RecordedScreenText.triangles.empty());
  const BatchVertex& topLeft = RecordedScreenText.vertices[0];
  const BatchVertex& bottomLeft = RecordedScreenText.vertices[3];
  EXPECT_GT(topLeft.x, bottomLeft.x);
  EXPECT_EQ(topLeft.colour, PackColour(218, 255, 87));
}

TEST_F(InterfaceDrawTest, ButtonTextsAreCentredAndNarrowedToFit) {
  ASSERT_TRUE(LoadSmallFont());
  AddControl(&owner, -0.5f, 0.0f, 0.5f, 0.2f, 0, "OK", 0, 0, S::Button, &InterfaceColours.buttonGreen, nullptr);
  DrawControls();
  // Two glyph quads, symmetric about the centre, 0.7 x 0.2 high.
  ASSERT_EQ(RecordedScreenText.triangles.size(), 4u);
  const auto& v = RecordedScreenText.vertices;
  EXPECT_NEAR(v[0].x + v[6].x, 0.0f, 1e-5);
  EXPECT_NEAR(v[3].y - v[0].y, 0.14f * 0.86956525f, 1e-5);

  // A long text in a small button keeps its height and fits the width.
  ClearControls();
  RecordedScreenText.Clear();
  ResetTextBatch();
  AddControl(&owner, 0.0f, 0.0f, 0.1f, 0.05f, 0, "a very long caption", 0, 0, S::Button, nullptr, nullptr);
  DrawControls();
  float left = 9, right = -9;
  for (const BatchVertex& b : RecordedScreenText.vertices) {
    left = std::min(left, b.x);
    right = std::max(right, b.x);
  }
  EXPECT_GE(left, 0.01f - 1e-5);
  EXPECT_LE(right, 0.09f + 1e-5);
  EXPECT_NEAR(RecordedScreenText.vertices[3].y - RecordedScreenText.vertices[0].y, 0.0425f * 0.86956525f, 1e-5);
}

TEST_F(InterfaceDrawTest, ACycleValueOutsideItsListShowsNoText) {
  ASSERT_TRUE(LoadSmallFont());
  int value = 5;
  AddCycleRow(&owner, "", 0.0f, &value, 2, OffOnNames, nullptr, nullptr, 0);
  DrawControls();
  EXPECT_TRUE(RecordedScreenText.triangles.empty());
  value = 1;
  DrawControls();
  EXPECT_EQ(RecordedScreenText.triangles.size(), 2u * 4u);  // "[on]"
}

TEST_F(InterfaceDrawTest, APressedButtonLooksDarkerWhileTheMouseStaysOnIt) {
  Colour grey = {100, 100, 100, 0};
  AddControl(&owner, -0.5f, -0.5f, 0.5f, 0.5f, 0, nullptr, 0, 0, S::CheckBox, &grey, nullptr);
  Mouse(&owner, At(0, 0, 1, 0));
  DrawControls();
  EXPECT_EQ(api->drawn.back()[0].v[0].colour, 0xFF4C4C4Cu);
  ControlMouseX = PixelX(0.8f);  // moved off
  api->drawn.clear();
  DrawControls();
  EXPECT_EQ(api->drawn.back()[0].v[0].colour, 0xFF646464u);
}

TEST_F(InterfaceDrawTest, MessageLinesStackFromTheTopOverAShade) {
  ASSERT_TRUE(LoadSmallFont());
  MsgTextSize = 0.05f;
  BiasMip = -2.0f;
  ShowMessage("one", &NamedColours[COLOUR_YELLOW], -1);
  ShowMessage("hidden", &NamedColours[COLOUR_YELLOW], -2);
  ShowMessage("three", &NamedColours[COLOUR_WHITE], -1);
  DrawInterface();
  EXPECT_EQ(BiasMip, -2.0f);
  ASSERT_EQ(api->drawn.size(), 1u);
  const auto& shades = api->drawn[0];
  ASSERT_EQ(shades.size(), 4u);  // the hidden line takes no room
  Extent first = ExtentOf(shades, 0, 2), second = ExtentOf(shades, 2, 2);
  EXPECT_FLOAT_EQ(first.x1, -1.0f);
  EXPECT_NEAR(first.y1, -1.0f, 1e-5);
  EXPECT_NEAR(second.y1, -0.95f, 1e-5);
  EXPECT_NEAR(second.y2, -0.9f, 1e-5);
  EXPECT_EQ(shades[0].v[0].colour, 0x70000000u);
  EXPECT_TRUE(shades[0].blended);
  // Each shade reaches a tenth of the line height beyond its text.
  EXPECT_NEAR(first.x2, -1.0f + TextWidth("one", 0.025f, 0) + 0.005f, 1e-5);
  // "one" and "three": 8 glyphs, the first at the left edge in yellow.
  ASSERT_EQ(RecordedScreenText.triangles.size(), 16u);
  EXPECT_FLOAT_EQ(RecordedScreenText.vertices[0].x, -1.0f);
  EXPECT_EQ(RecordedScreenText.vertices[0].colour, 0xFFFFFF00u);

  // With the history shown, its lines come first.
  ClearMessageLines();
  ShowMessage("new", &NamedColours[COLOUR_WHITE], -1);
  ShowMessageHistory = 1;
  api->drawn.clear();
  DrawInterface();
  ShowMessageHistory = 0;
  ASSERT_EQ(api->drawn[0].size(), 2u * 3u);  // "one" and "three" of the history, then "new"
  EXPECT_NEAR(ExtentOf(api->drawn[0], 4, 2).y1, -0.9f, 1e-5);
}


// The four pedal bars stand on the bottom line, leftwards from the right
// edge, 0.03 wide and 0.2 high at full travel: throttle, brake, clutch,
// handbrake. A value outside 0..1 (or none) is held to it.
TEST_F(InterfaceDrawTest, PedalBarsStandLeftwardsFromTheRightEdge) {
  struct Bar {
    float x1, x2, top;
    int colour;
  };
  struct Row {
    const char* name;
    float handbrake, clutch, brake, throttle, scale;
    Bar bars[4];  // throttle, brake, clutch, handbrake
  } rows[] = {
      // handbrake, clutch, brake and throttle; scale; the bars from the right
      {"full size", 0.25f, 0.5f, 0.75f, 1.0f, 1.0f,
       {{0.92f, 0.95f, 0.75f, COLOUR_PASTEL_GREEN}, {0.89f, 0.92f, 0.80f, COLOUR_PASTEL_RED},
        {0.86f, 0.89f, 0.85f, COLOUR_PASTEL_BLUE}, {0.83f, 0.86f, 0.90f, COLOUR_GREY}}},
      {"three quarters, values out of range", NAN, -1.0f, 2.0f, 0.5f, 0.75f,
       {{0.9275f, 0.95f, 0.875f, COLOUR_PASTEL_GREEN}, {0.905f, 0.9275f, 0.80f, COLOUR_PASTEL_RED},
        {0.8825f, 0.905f, 0.95f, COLOUR_PASTEL_BLUE}, {0.86f, 0.8825f, 0.95f, COLOUR_GREY}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    api->drawn.clear();
    DrawPedalBars(r.handbrake, r.clutch, r.brake, r.throttle, 0.95f, 0.95f, r.scale);
    EXPECT_EQ(QuadBatchState, -1);  // flushed
    ASSERT_EQ(api->drawn.size(), 1u);
    ASSERT_EQ(api->drawn[0].size(), 8u);
    for (int b = 0; b < 4; ++b) {
      SCOPED_TRACE(b);
      Extent e = ExtentOf(api->drawn[0], 2 * size_t(b), 2);
      EXPECT_NEAR(e.x1, r.bars[b].x1, 1e-4);
      EXPECT_NEAR(e.x2, r.bars[b].x2, 1e-4);
      EXPECT_NEAR(e.y1, r.bars[b].top, 1e-4);
      EXPECT_NEAR(e.y2, 0.95f, 1e-4);
      const Colour& c = NamedColours[r.bars[b].colour];
      EXPECT_EQ(api->drawn[0][2 * size_t(b)].v[0].colour & 0xFFFFFFu,
                uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue));
    }
  }
}

// The steering gauge on a 4:3 screen: an arc of 0.35 rad either side of
// straight up, 1.704 to 1.716 from a centre 1.5 (plus the height) down the
// screen, its horizontal radii a 4/3 narrower; the input's needle black,
// the wheel's in the clock needle colour, each at the end of the arc at
// full lock.
TEST_F(InterfaceDrawTest, TheSteeringGaugesNeedlesReachTheArcsEndsAtFullLock) {
  ASSERT_NEAR(ScreenAspectFactor(), 4.0f / 3.0f, 1e-6);
  ClockTextColour = {200, 200, 200, 0};
  ClockNeedleColour = {200, 16, 16, 0};
  struct Row {
    float wheel, input, height;
    float wheelX, inputX;  // the needles' middle at the outer radius
  } rows[] = {
      // 1.718 x 3/4 x sin 0.35 = 0.4418; the wheel turned full left, the
      // input straight.
      {0.5f, 0.0f, 0.0f, -0.4418f, 0.0f},
      // Half lock to the right: 1.718 x 3/4 x sin 0.175 = 0.2240.
      {-0.25f, -0.5f, 0.5f, 0.2240f, 0.4418f},
  };
  for (const Row& r : rows) {
    api->drawn.clear();
    SteeringGaugeValues g;
    g.wheelAngle = r.wheel;
    g.inputAngle = r.input;
    g.maximumAngle = 0.5f;
    DrawSteeringGauge(g, r.height);
    ASSERT_EQ(api->drawn.size(), 1u);
    const std::vector<SnapshotApi::Triangle>& draw = api->drawn[0];
    ASSERT_EQ(draw.size(), 2u * 14);  // 12 pieces of arc, two needles
    Extent arc = ExtentOf(draw, 0, 24);
    EXPECT_NEAR(arc.x1, -0.4413f, 1e-3);
    EXPECT_NEAR(arc.x2, 0.4413f, 1e-3);
    EXPECT_NEAR(arc.y1, 1.5f + r.height - 1.716f, 1e-3);           // top, straight up
    EXPECT_NEAR(arc.y2, 1.5f + r.height - 1.704f * 0.93937f, 1e-3);  // inner radius at the ends
    EXPECT_EQ(draw[0].v[0].colour & 0xFFFFFFu, 0xC8C8C8u);
    Extent input = ExtentOf(draw, 24, 2), wheel = ExtentOf(draw, 26, 2);
    EXPECT_EQ(draw[24].v[0].colour & 0xFFFFFFu, 0x000000u);
    EXPECT_EQ(draw[26].v[0].colour & 0xFFFFFFu, 0xC81010u);
    EXPECT_NEAR((input.x1 + input.x2) / 2, r.inputX, 0.006f);
    EXPECT_NEAR((wheel.x1 + wheel.x2) / 2, r.wheelX, 0.006f);
    EXPECT_LT(wheel.x2 - wheel.x1, 0.02f);
  }
}

}  // namespace
}  // namespace qov
