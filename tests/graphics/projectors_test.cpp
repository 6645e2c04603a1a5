#include "graphics/projectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/texture_registry.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

class ProjectorsTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();

  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    GfxBeginScene();
    caster = Box("caster");
  }
  void TearDown() override {
    for (Projector& p : Projectors) p = Projector();
    ProjectorCount = 0;
    ForgetShadowTextures();
    DeleteAllMeshGroups();
  }

  // A unit box's two faces (bottom and top) from (-1, -1, 0) to (1, 1, 1).
  MeshGroup* Box(const char* name) {
    MeshGroup* g = GetMeshGroup(name);
    g->Begin(1);
    g->SetSubGroup(0, GetMaterial("", 0, 0, 0, 0), VERTEX_TYPE_OF_MATERIAL);
    g->AddPart();
    const float n[3] = {0, 0, 1};
    int v[8];
    for (int k = 0; k < 8; ++k) {
      const float p[3] = {k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : 0.0f};
      v[k] = g->AddVertex(0, p, n, 0, 0, 0xFFFFFFFFu, 0);
    }
    g->subGroups[0].AddTriangle(v[0], v[1], v[2]);
    g->subGroups[0].AddTriangle(v[4], v[5], v[6]);
    g->EndPart();
    g->End();
    return g;
  }

  // Projector i lit from 10 m above the origin onto the ground, with the
  // box at (5, 0, 0) as its caster.
  void Fill(int count) {
    Matrix4 at;
    at.Identity();
    at.m[3][0] = 5.0f;
    for (int i = 0; i < count; ++i) {
      Projector& p = Projectors[i];
      p = Projector();
      p.position[2] = 10.0f;
      p.height = 0.0f;
      p.AddCaster(caster, 0, at);
    }
  }

  bool Registered(const char* name) { return FindTexture(name) != nullptr; }

  MeshGroup* caster = nullptr;
};

// The atlas: one cell per side for one projector, two for two to four,
// four for more, and never more than 16 projectors on it.
TEST_F(ProjectorsTest, TheAtlasHasACellPerProjectorUpToSixteen) {
  struct Case {
    int count;
    const char* atlas;  // with the size 64 and the blurred copy
    int side;           // pixels: cells per side x 2 x 64
    int textured;       // projectors given a texture
  } cases[] = {
      {0, nullptr, 0, 0},
      {1, "1~!SHTX64", 128, 1},
      {5, "4~!SHTX64", 512, 5},
      {16, "4~!SHTX64", 512, 16},
      {17, "4~!SHTX64", 512, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ForgetShadowTextures();
    Fill(c.count);
    RenderShadowTextures(c.count, 1, 64);
    EXPECT_EQ(ProjectorCount, c.count);
    int textured = 0;
    for (int i = 0; i < c.count; ++i) textured += GetProjectorTexture(i) != nullptr;
    EXPECT_EQ(textured, c.textured);
    if (c.count == 17) {
      EXPECT_EQ(GetProjectorTexture(16), nullptr);  // the seventeenth casts nothing
    }
    if (!c.atlas) continue;
    Texture* atlas = FindTexture(c.atlas);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->width, c.side);
    EXPECT_EQ(GetProjectorTexture(0), FindTexture("A~!SHTX64"));
    EXPECT_EQ(GetProjectorTexture(0)->width, 64);
  }
  // The half-size copy of the 4 x 4 atlas.
  EXPECT_TRUE(Registered("2~!SHTX64"));
  EXPECT_EQ(GetProjectorTexture(-1), nullptr);
  EXPECT_EQ(GetProjectorTexture(32), nullptr);
}

TEST_F(ProjectorsTest, TheSequenceOfOneProjector) {
  Fill(1);
  api.ClearCalls();
  RenderShadowTextures(1, 1, 32);
  // Atlas cleared white; the caster drawn into its cell; the half copy;
  // the projector's own texture from it; the back buffer again.
  Texture* atlas = FindTexture("1~!SHTX32");
  Texture* half = FindTexture("0~!SHTX32");
  Texture* own = FindTexture("A~!SHTX32");
  ASSERT_TRUE(atlas && half && own);
  ASSERT_EQ(api.draws.size(), 3u);
  EXPECT_EQ(api.draws[0].targetTexture, atlas->picture);
  EXPECT_EQ(api.draws[1].targetTexture, half->picture);
  EXPECT_EQ(api.draws[1].texture0, atlas->picture);
  EXPECT_EQ(api.draws[2].targetTexture, own->picture);
  EXPECT_EQ(api.draws[2].texture0, half->picture);
  EXPECT_EQ(api.Count("Clear 1 0xffffffff"), 1);
  EXPECT_EQ(api.viewport.width, 800);  // back on the back buffer
  // The caster's colour: black.
  EXPECT_EQ(api.constants[84][0], 0.0f);
  EXPECT_EQ(api.constants[84][3], 1.0f);
}

TEST_F(ProjectorsTest, ATargetThatCannotBeMadeStopsTheShadowsUntilTheTexturesGo) {
  Fill(2);
  api.failCreateTextures = true;
  RenderShadowTextures(2, 0, 64);
  EXPECT_EQ(ShadowTexturesFailed, 1);
  EXPECT_EQ(GetProjectorTexture(0), nullptr);
  api.failCreateTextures = false;
  api.ClearCalls();
  RenderShadowTextures(2, 0, 64);
  EXPECT_TRUE(api.draws.empty());  // no further attempt
  GfxReleaseResources(1);
  EXPECT_EQ(ShadowTexturesFailed, 0);
}

TEST_F(ProjectorsTest, ASpotTakesNoCellAndShowsItsOwnPicture) {
  Texture* spot = CreateTexture("spot", 16, 16, FMT_A8R8G8B8, false, 1, false);
  Fill(2);
  Projectors[0].isSpot = 1;
  Projectors[0].spotTexture = spot;
  Projectors[0].angle = 0.78539816f;  // pi / 4
  Projectors[0].placement.Identity();
  RenderShadowTextures(2, 1, 64);
  EXPECT_EQ(GetProjectorTexture(0), spot);
  EXPECT_EQ(GetProjectorTexture(1), FindTexture("A~!SHTX64"));  // the first atlas projector
  EXPECT_TRUE(Registered("1~!SHTX64"));                         // one cell
  EXPECT_NEAR(Projectors[0].projection.m[2][3], 1.0f, 1e-6f);
  EXPECT_EQ(Projectors[0].projection.m[3][3], 0.0f);
}

// Light 10 m above the origin, the box from (4, -1, 0) to (6, 1, 1): the
// view looks along +x with +y on its left. The ground corners stay where
// they are; the top ones at 1 m fall at 1 / (1 - 0.1) of their distance.
// x' spans -1.1111 .. 1.1111, y' 4 .. 6.6667; the half sizes grow by 16/13.
TEST_F(ProjectorsTest, CastersAreFittedIntoTheTextureWithAMargin) {
  Fill(1);
  Projector& p = Projectors[0];
  p.FitCasters(64);
  EXPECT_NEAR(p.casterBoundsMin[0], -1.1111f, 1e-3f);
  EXPECT_NEAR(p.casterBoundsMax[1], 6.6667f, 1e-3f);
  EXPECT_NEAR(p.casterBoundsMin[1], 4.0f, 1e-4f);
  auto project = [&](float x, float y, float z, float out[2]) {
    const float q[4] = {x, y, z, 1};
    float r[4] = {};
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) r[c] += q[k] * p.projection.m[k][c];
    }
    out[0] = r[0] / r[3];
    out[1] = r[1] / r[3];
  };
  float ndc[2];
  // The ground corner (6, -1, 0): across 1, along 6.
  project(6, -1, 0, ndc);
  EXPECT_NEAR(ndc[0], 1.0f / (1.1111f * 16 / 13), 1e-3f);             // 0.7313
  EXPECT_NEAR(ndc[1], (6 - 5.3333f) / (1.3333f * 16 / 13), 1e-3f);    // 0.4063
  // A top corner lies on the edge of the extent, 3/16 in from the side.
  project(6, 1, 1, ndc);
  EXPECT_NEAR(ndc[1], 13.0f / 16.0f, 1e-3f);
  // The texture matrix: u = ndc / 2 + 0.5 + 1.5 texels, v upside down.
  const float q[4] = {6, -1, 0, 1};
  float r[4] = {};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 4; ++k) r[c] += q[k] * p.textureMatrix.m[k][c];
  }
  EXPECT_NEAR(r[0] / r[3], 0.7313f / 2 + 0.5f + 1.5f / 64, 1e-3f);
  EXPECT_NEAR(r[1] / r[3], -0.4063f / 2 + 0.5f + 1.0f / 64, 1e-3f);
}

TEST_F(ProjectorsTest, ALightStraightAboveItsCasterLooksAlongX) {
  Fill(1);
  Projector& p = Projectors[0];
  p.position[0] = 5.0f;  // right above the box
  p.position[1] = 0.01f;
  p.FitCasters(64);
  // Along x is the projection's y: the box's far side (x = 6) maps up,
  // its left (y = 1) maps to negative x.
  auto along = [&](float x, float y) {
    const float q[4] = {x, y, 0, 1};
    float r[4] = {};
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) r[c] += q[k] * p.projection.m[k][c];
    }
    return std::pair{r[0] / r[3], r[1] / r[3]};
  };
  EXPECT_GT(along(6, 0).second, along(4, 0).second);
  EXPECT_LT(along(5, 1).first, along(5, -1).first);
}

}  // namespace
}  // namespace qov
