// Pictures drawn on the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer) and compared with committed pictures. Run with
// QOV_UPDATE_PICTURES=1 to write them anew, and look at them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/version.h"
#include "graphics/batches.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/lighting.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/transforms.h"
#include "graphics/vertex_shaders.h"
#include "platform/gl_device.h"
#include "tests/support/picture_match.h"
#include "tests/support/temp_dir.h"
#include "tools/content/font.h"
#include "ui/font.h"
#include "ui/font_device.h"
#include "ui/font_draw.h"
#include "ui/font_raster.h"

namespace qov {
namespace {

constexpr int WIDTH = 128, HEIGHT = 96;
constexpr int TEXT_WIDTH = 256, TEXT_HEIGHT = 192;

std::string PicturePath(const char* name) { return std::string(QOV_SOURCE_DIR "/tests/graphics/") + name; }

class ScreenPictureTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    bool texts = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) == "FirstScreenTexts";
    const char* why = "";
    if (!testing::StartOffscreenDevice(texts ? TEXT_WIDTH : WIDTH, texts ? TEXT_HEIGHT : HEIGHT, &why)) {
      GTEST_SKIP() << why;
    }
    api = static_cast<GlGfxApi*>(GfxDevice);
  }
  void TearDown() override {
    RemoveDeviceFontLinks();
    ClearFontTextures();
    FreeCharacterSet();
    GfxShutdown();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    GfxFogInShader = 0;
  }

  testing::ColourImage Grab() {
    testing::ColourImage image = testing::ReadBackBufferImage(*api);
    EXPECT_FALSE(image.pixels.empty());
    return image;
  }

  // Within a small tolerance: renderers may round the last bit differently.
  void ExpectPicture(const testing::ColourImage& drawn, const char* name) {
    EXPECT_TRUE(testing::MatchesPicture(drawn, PicturePath(name), 6, 8));
  }

  // A checker of red and white squares, 8 x 8 texels.
  Texture* Checker() {
    Texture* t = CreateTexture("checker", 8, 8, FMT_A8R8G8B8, false, 1, false);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool red = ((x / 2) + (y / 2)) % 2 == 0;
        rgba.insert(rgba.end(), {255, uint8_t(red ? 0 : 255), uint8_t(red ? 0 : 255), 255});
      }
    }
    EXPECT_TRUE(UploadTexturePixels(t, rgba.data(), 8, 8, false));
    return t;
  }

  GlGfxApi* api = nullptr;
};

TEST_F(ScreenPictureTest, PreTransformedScreenQuad) {
  GfxBeginScene();
  GfxClear(0xFF203040, 1, 1);
  GfxSetTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
  GfxSetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
  SetScreenBatchMaterial(CreateMaterial(Checker(), 0, 0, 1, 0));
  // Pixel edges on whole coordinates: each texel covers exactly 8 x 6 pixels.
  int a = BatchScreenVertex(32, 24, 0, 0, 0xFFFFFFFF);
  int b = BatchScreenVertex(96, 24, 1, 0, 0xFFFFFFFF);
  int c = BatchScreenVertex(96, 72, 1, 1, 0xFF00FF00);
  int d = BatchScreenVertex(32, 72, 0, 1, 0xFF00FF00);
  BatchTriangle(a, b, c);
  BatchTriangle(a, c, d);
  FlushScreenBatch();
  GfxPresent();
  testing::ColourImage drawn = Grab();
  auto at = [&](int x, int y) {
    const uint8_t* p = &drawn.pixels[3 * (size_t(y) * size_t(drawn.width) + size_t(x))];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(at(0, 0), 0x203040u);   // the clear colour
  EXPECT_EQ(at(32, 24), 0xFF0000u);  // the first texel, red, under white
  EXPECT_EQ(at(31, 24), 0x203040u);  // just outside the quad
  EXPECT_LT(at(95, 71), 0x080000u);  // the last texel is red, under (almost only) green
  EXPECT_EQ(at(79, 71) & 0x00FF00u, 0x00FF00u);  // texel 5 of the last row is white
  EXPECT_LT(at(79, 71) >> 16, 8u);
  EXPECT_LT(at(80, 71), 0x080000u);
  EXPECT_EQ(at(96, 71), 0x203040u);
  ExpectPicture(drawn, "screen_quad.png");
}

TEST_F(ScreenPictureTest, TexturedLitFoggedQuad) {
  GfxBeginScene();
  GfxClear(0xFF000000, 1, 1);
  // A floor in the world's axes (z up), seen from 3 m above it looking
  // along y, lit by the default sun and fading into grey fog from 10 to 60 m.
  Matrix4 view;
  view.Identity();
  view.m[1][1] = 0, view.m[1][2] = 1;
  view.m[2][1] = 1, view.m[2][2] = 0;
  view.m[3][1] = -3;
  GfxSetViewMatrix(&view);
  GfxSetProjection(1.0f, 1.0f, 100.0f);
  GfxSetWorldMatrix(nullptr);
  DefaultLightingEnvironment.Apply();
  GfxSetFogRange(0x808080, 10.0f, 60.0f);
  GfxSetFogEnable(1);
  GfxSetRenderState(RS_CULLMODE, CULL_NONE);
  Material* material = CreateMaterial(Checker(), 0, 0, 0, 0);
  material->texture->Bind(0);
  GfxSetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
  BuildVertexShader(0, 0, 0);
  VertexBuffer* vertices = nullptr;
  IndexBuffer* indices = nullptr;
  ASSERT_EQ(CreateVertexBuffer(4, 0, 4, &vertices), 0);
  ASSERT_EQ(CreateIndexBuffer(0, 0, 6, &indices), 0);
  struct Lit {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
  } corners[4] = {{-10, 5, 0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                  {10, 5, 0, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                  {10, 60, 0, 0, 0, 1, 0xFFFFFFFF, 1, 4},
                  {-10, 60, 0, 0, 0, 1, 0xFFFFFFFF, 0, 4}};
  static_assert(sizeof(Lit) == 36);
  uint8_t* p = nullptr;
  ASSERT_EQ(vertices->Lock(0, &p, 0, 4), 0);
  memcpy(p, corners, sizeof corners);
  vertices->Unlock();
  const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(indices->Lock(0, &p, 0, 6), 0);
  memcpy(p, quad, sizeof quad);
  indices->Unlock();
  GfxSetStreamSource(vertices);
  GfxSetIndices(indices, 0);
  GfxFlushStates();
  GfxDrawIndexed(PT_TRIANGLELIST, 0, 4, 0, 2);
  GfxPresent();
  ExpectPicture(Grab(), "lit_fogged_quad.png");
}

TEST_F(ScreenPictureTest, TranslatedShadersLightAndFogSampleVertices) {
  // A normal straight up gets the sky ambient plus the sun; fog follows
  // (end - z) / (end - start) of the position's depth.
  GfxSetViewMatrix(nullptr);
  GfxSetProjection(2.0f, 1.0f, 1000.0f);
  GfxSetWorldMatrix(nullptr);
  DefaultLightingEnvironment = LightingEnvironment();
  DefaultLightingEnvironment.sunColour[0] = DefaultLightingEnvironment.sunColour[1] = 0;
  DefaultLightingEnvironment.sunColour[2] = 0;
  DefaultLightingEnvironment.Apply();
  GfxSetFogRange(0, 100.0f, 500.0f);
  BuildVertexShader(0, 0, 0);
  VertexBuffer* vertices = nullptr;
  ASSERT_EQ(CreateVertexBuffer(4, 0, 2, &vertices), 0);
  struct Lit {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
  } corners[2] = {{0, 0, 300, 0, 0, 1, 0xFFFFFFFF, 0.25f, 0.75f}, {0, 0, 100, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
  uint8_t* p = nullptr;
  ASSERT_EQ(vertices->Lock(0, &p, 0, 2), 0);
  memcpy(p, corners, sizeof corners);
  vertices->Unlock();
  GfxSetStreamSource(vertices);
  std::vector<float> out;
  ASSERT_TRUE(api->CaptureVertexOutputs(2, &out));
  // Sky ambient (0.2, 0, 0.1) up; the ground's is groundFactor x sky = the same here.
  EXPECT_NEAR(out[0], 0.2f, 1e-5);
  EXPECT_NEAR(out[1], 0.0f, 1e-5);
  EXPECT_NEAR(out[2], 0.1f, 1e-5);
  EXPECT_NEAR(out[8], 0.25f, 1e-6);  // oT0 = v8
  EXPECT_NEAR(out[9], 0.75f, 1e-6);
  // Clip depth z = 300 x 1000/999 - 1000/999.
  float z = 300.0f * 1000.0f / 999.0f - 1000.0f / 999.0f;
  EXPECT_NEAR(out[16], (500.0f - z) / 400.0f, 1e-4);
  EXPECT_NEAR(out[17 + 16], 1.0f, 1e-6);  // nearer than the start: no fog (clamped)
}

TEST_F(ScreenPictureTest, FirstScreenTexts) {
  // The program's font, its pages made into textures on the device, and
  // the texts of the first screen drawn as the interface draws them.
  content::FontFileImage font;
  std::string error;
  ASSERT_TRUE(content::BuildFontImage(content::HERSHEY_FOLDER, font, error)) << error;
  ASSERT_TRUE(content::WriteCharacterSet("abc.abc", font, FONT_VERSION, error)) << error;
  ASSERT_EQ(LoadCharacterSet("abc.abc"), 1);
  InstallDeviceFontLinks();
  ASSERT_EQ(CreateStandardTextures(), 1);
  ASSERT_TRUE(FontPageUsable(0));
  ASSERT_NE(FindTexture("FONT0ALPHA"), nullptr);
  EXPECT_EQ(FindTexture("FONT0ALPHA")->format, FMT_A4R4G4B4);
  GfxBeginScene();
  GfxClear(0xFF000000, 1, 1);
  GfxSetBlendMode(1, 0, 0, 1);
  float height = 0.1f;
  DrawCentreTitle(PRODUCT_ABBREVIATION, 0.12f, 0.25f, 0xFFFFFFFF);
  DrawText(VERSION_TEXT, -0.95f, 0.55f, 0.04f, height, 0xFFC8C8C8, CURSOR_NONE, 0);
  DrawText("Warning : another instance of QOV is running", -0.95f, 0.7f, 0.035f, height, 0xFFFA8C78, CURSOR_NONE, 0);
  DrawText("^2green ^3yellow ^4blue ^7white", -0.95f, 0.85f, 0.04f, height, 0xFFFFFFFF, CURSOR_NONE, 0);
  FlushTextBatch();
  GfxPresent();
  testing::ColourImage drawn = Grab();
  int lit = 0;
  for (size_t i = 0; i < drawn.pixels.size(); i += 3) lit += drawn.pixels[i] + drawn.pixels[i + 1] > 200;
  EXPECT_GT(lit, 150);  // texts, not an empty screen
  ExpectPicture(drawn, "first_screen_texts.png");
}

}  // namespace
}  // namespace qov
