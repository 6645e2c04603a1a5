// A scene drawn on the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer): two boxes held in mesh groups, lit by the lighting
// environment, each casting its shadow through a projector onto a ground
// plane that receives both. Compared with the committed picture; run with
// QOV_UPDATE_PICTURES=1 to write it anew, and look at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/config.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/lighting.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/projectors.h"
#include "graphics/texture_registry.h"
#include "platform/gl_device.h"
#include "tests/support/picture_match.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

constexpr int WIDTH = 256, HEIGHT = 192;

int32_t Fixed(float metres) { return static_cast<int32_t>(std::lround(metres * 65536.0f)); }

class ScenePictureTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    const char* why = "";
    if (!testing::StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
    BuildSineTables();
    savedZoom = ViewScaleFactor;
    ViewScaleFactor = 1.0f;
  }
  void TearDown() override {
    for (Projector& p : Projectors) p = Projector();
    ProjectorCount = 0;
    ViewScaleFactor = savedZoom;
    CurrentCamera = nullptr;
    GfxShutdown();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
    GfxFogInShader = 0;
  }

  // A box standing on the ground at the origin of its axes: four sides and
  // a top, each face with its own normal.
  static MeshGroup* Box(const char* name, float halfX, float halfY, float height, uint32_t colour) {
    MeshGroup* g = GetMeshGroup(name);
    g->Begin(1);
    g->SetSubGroup(0, GetMaterial("", 0, 0, 0, 0), VERTEX_TYPE_OF_MATERIAL);
    g->AddPart();
    struct Face {
      float normal[3];
      float corners[4][3];
    };
    const float x = halfX, y = halfY, h = height;
    const Face faces[5] = {
        {{0, 0, 1}, {{-x, -y, h}, {x, -y, h}, {x, y, h}, {-x, y, h}}},
        {{0, -1, 0}, {{-x, -y, 0}, {x, -y, 0}, {x, -y, h}, {-x, -y, h}}},
        {{1, 0, 0}, {{x, -y, 0}, {x, y, 0}, {x, y, h}, {x, -y, h}}},
        {{0, 1, 0}, {{x, y, 0}, {-x, y, 0}, {-x, y, h}, {x, y, h}}},
        {{-1, 0, 0}, {{-x, y, 0}, {-x, -y, 0}, {-x, -y, h}, {-x, y, h}}},
    };
    for (const Face& f : faces) {
      int v[4];
      for (int k = 0; k < 4; ++k) v[k] = g->AddVertex(0, f.corners[k], f.normal, 0, 0, colour, 0);
      // Clockwise seen from outside: the device's front faces.
      g->subGroups[0].AddTriangle(v[0], v[2], v[1]);
      g->subGroups[0].AddTriangle(v[0], v[3], v[2]);
    }
    g->EndPart();
    g->End();
    return g;
  }

  // The ground: 16 m square at height 0, a grid of 4 x 4 quads.
  static MeshGroup* Ground() {
    MeshGroup* g = GetMeshGroup("ground");
    g->Begin(1);
    g->SetSubGroup(0, GetMaterial("", 0, 0, 0, 0), VERTEX_TYPE_OF_MATERIAL);
    g->AddPart();
    const float up[3] = {0, 0, 1};
    int v[5][5];
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        const float p[3] = {-8.0f + 4.0f * j, -8.0f + 4.0f * i, 0};
        v[i][j] = g->AddVertex(0, p, up, 0, 0, 0xFFC0C0C0u, 0);
      }
    }
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        g->subGroups[0].AddTriangle(v[i][j], v[i + 1][j + 1], v[i][j + 1]);
        g->subGroups[0].AddTriangle(v[i][j], v[i + 1][j], v[i + 1][j + 1]);
      }
    }
    g->EndPart();
    g->End();
    return g;
  }

  static Matrix4 At(float x, float y) {
    Matrix4 m;
    m.Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
  }

  // A projector lit from 100 m towards the environment's sun, onto the ground.
  static void Cast(int n, MeshGroup* caster, const Matrix4& world) {
    Projector& p = Projectors[n];
    p = Projector();
    const float* sun = DefaultLightingEnvironment.sunDirection;
    for (int i = 0; i < 3; ++i) p.position[i] = world.m[3][i] + 100.0f * sun[i];
    p.height = 0.0f;
    p.AddCaster(caster, 0, world);
  }

  float savedZoom = 0;
};

TEST_F(ScenePictureTest, TwoBoxesCastTheirShadowsOnTheGround) {
  ResetDefaultLighting();
  MeshGroup* ground = Ground();
  MeshGroup* red = Box("red", 0.75f, 0.75f, 2.0f, 0xFFD04030u);
  MeshGroup* blue = Box("blue", 0.5f, 0.5f, 1.2f, 0xFF3070D0u);
  const Matrix4 identity = At(0, 0), redAt = At(-2.5f, 0.0f), blueAt = At(2.0f, 1.5f);

  FixedCamera camera;
  // 9 m back and 6 m up from a point just above the ground, looking at it.
  FixedCamera::Init(&camera, {0, Fixed(-9), Fixed(6)}, {0, Fixed(-9), Fixed(5.5f)}, 65536, 0, {0, 0, 65536});

  GfxBeginScene();
  Cast(0, red, redAt);
  Cast(1, blue, blueAt);
  RenderShadowTextures(2, 1, 64);
  ASSERT_EQ(ShadowTexturesFailed, 0);
  ASSERT_NE(GetProjectorTexture(0), nullptr);
  ASSERT_NE(GetProjectorTexture(1), nullptr);

  GfxClear(0xFF6080A0u, 1, 1);
  camera.BuildViewMatrix();
  ground->MarkPart(0, 3u);  // both shadows fall on the ground
  ground->DrawShadowed(32, &identity, nullptr);
  red->MarkPart(0, 0);
  red->Draw(&redAt, nullptr, 0);
  blue->MarkPart(0, 0);
  blue->Draw(&blueAt, nullptr, 0);
  GfxPresent();

  testing::ColourImage drawn = testing::ReadBackBufferImage(*GfxDevice);
  ASSERT_EQ(drawn.width, WIDTH);
  auto at = [&](float wx, float wy, float wz) {
    float sx, sy;
    FixedVector p{Fixed(wx), Fixed(wy), Fixed(wz)};
    EXPECT_EQ(ProjectToScreen(p, &sx, &sy), 1);
    int px = std::clamp(static_cast<int>((sx + 1) * WIDTH / 2), 0, WIDTH - 1);
    int py = std::clamp(static_cast<int>((sy + 1) * HEIGHT / 2), 0, HEIGHT - 1);
    const uint8_t* c = &drawn.pixels[3 * (static_cast<size_t>(py) * WIDTH + px)];
    return c[0] + c[1] + c[2];
  };
  // The shadows fall away from the sun (towards +x), each beside its box.
  const int lit = at(0.0f, -4.0f, 0.0f);
  EXPECT_LT(at(-0.9f, 0.0f, 0.0f), lit / 2) << "the red box's shadow";
  EXPECT_LT(at(3.0f, 1.5f, 0.0f), lit / 2) << "the blue box's shadow";
  EXPECT_GT(at(-4.5f, 0.0f, 0.0f), lit * 9 / 10) << "the sunny side of the red box";
  // The top of a box, in the sun, is brighter than its front, turned away.
  EXPECT_GT(at(-2.5f, 0.0f, 2.0f), at(-2.5f, -0.75f, 1.0f) + 60) << "the red box's top and front";
  EXPECT_TRUE(testing::MatchesPicture(drawn, std::string(QOV_SOURCE_DIR "/tests/graphics/shadowed_boxes.png"), 6, 40));
}

}  // namespace
}  // namespace qov
