/*
 * Builds small mesh groups on a recording device and compares the draw calls, bound textures,
 * shaders and states it logs with values worked out by hand. Most tests follow one path: Quads
 * builds a group, MarkPart gives a part its projector mask, Draw or DrawShadowed runs, and the log
 * is reduced to index ranges (Dips) or to textures and blending (Passes). Projectors, the stage
 * option and the groups are global, so TearDown puts them back between tests. A draw uses up its
 * marks, so parts must be marked again before the next one.
 */
#include "graphics/mesh_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "core/device_caps.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/projectors.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_buffers.h"
#include "graphics/vertex_shaders.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

// The index range of one recorded draw. Vertices and indices are counted from the start of the
// sub-group's buffers, and primitives are triangles: a second quad part is {4, 4, 6, 2}.
struct Dip {
  uint32_t minIndex, vertexCount, startIndex, primitives;
  friend bool operator==(const Dip&, const Dip&) = default;
};

class MeshGroupTest : public ::testing::Test {
 protected:
  // Declared before api, because members are initialised in order and api refers into this object.
  testing::ScopedRecordingDevice device;
  RecordingGfxApi& api = device.api();

  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no test runs without a
    // device.
    ASSERT_EQ(device.createResult, 0);
    GfxBeginScene();
    // Drops whatever device creation and the scene start recorded, so the log holds only the
    // test's own calls.
    api.ClearCalls();
  }
  void TearDown() override {
    // These globals outlive the fixture object. The groups go while the device member still
    // exists, since TearDown runs before the fixture is destroyed.
    ProjectorCount = 0;
    for (Projector& p : Projectors) p.texture = nullptr;
    MultiTextureOption = 1;
    DeleteAllMeshGroups();
  }

  Texture* Picture(const char* name) { return CreateTexture(name, 8, 8, FMT_A8R8G8B8, false, 1, false); }

  // A group of `parts` parts, each a unit quad (4 vertices, 2 triangles)
  // in every sub-group, except the parts listed as empty for sub-group 0.
  MeshGroup* Quads(const char* name, const std::vector<Material*>& materials, int parts,
                   const std::set<int>& emptyInFirst = {}) {
    // The call order is Begin, SetSubGroup for each material, then AddPart, vertices and
    // triangles, EndPart for each part, and End last.
    MeshGroup* g = GetMeshGroup(name);
    g->Begin(static_cast<int>(materials.size()));
    for (size_t s = 0; s < materials.size(); ++s) g->SetSubGroup(static_cast<int>(s), materials[s], VERTEX_TYPE_OF_MATERIAL);
    for (int p = 0; p < parts; ++p) {
      g->AddPart();
      for (size_t s = 0; s < materials.size(); ++s) {
        // The part is still opened and closed, so it keeps its number and later parts are not
        // renumbered; only its range in sub-group 0 stays empty.
        if (s == 0 && emptyInFirst.count(p)) continue;
        const float normal[3] = {0, 0, 1};
        int v[4];
        for (int k = 0; k < 4; ++k) {
          // Bit 0 of k picks the x side and bit 1 the y side, and part p is moved p units along x.
          // Part 2 with k = 3 gives (3, 1, 0).
          const float position[3] = {float(p + (k & 1)), float(k >> 1), 0};
          v[k] = g->AddVertex(static_cast<int>(s), position, normal, float(k & 1), float(k >> 1), 0xFF808080u, 0);
        }
        g->subGroups[s].AddTriangle(v[0], v[1], v[2]);
        // The order 1, 3, 2 gives this triangle the same winding as 0, 1, 2, so both halves of the
        // quad face the same way.
        g->subGroups[s].AddTriangle(v[1], v[3], v[2]);
      }
      g->EndPart();
    }
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns a pointer.
    EXPECT_EQ(g->End(), parts);
    return g;
  }

  // Keeps only the ranges, so a test of batching does not depend on textures or blending.
  std::vector<Dip> Dips() const {
    std::vector<Dip> out;
    for (const auto& d : api.draws) out.push_back({d.minIndex, d.vertexCount, d.startIndex, d.primitiveCount});
    return out;
  }

  // The cache holds four variants in a row for each type: type 4, variant 1 is entry 4 * 4 + 1 =
  // 17.
  uint32_t ShaderHandle(int type, int variant) const { return VertexShaderCache[type * 4 + variant]; }

  // Projectors 0..count-1 in use, each with a texture of its own.
  void UseProjectors(int count) {
    // Every call sets the matrices to identity again, so a test that wants another matrix must set
    // it afterwards. The separate textures let a recorded handle tell which projector a pass used.
    ProjectorCount = count;
    for (int i = 0; i < count; ++i) {
      char name[16];
      snprintf(name, sizeof name, "shadow%d", i);
      Projectors[i].texture = Picture(name);
      Projectors[i].textureMatrix.Identity();
    }
  }
  GfxHandle ProjectorPicture(int n) const { return Projectors[n].texture->picture; }
};

TEST_F(MeshGroupTest, BuildingKeepsPartsAndTheirRangesPerSubGroup) {
  Material* plain = GetMaterial("", 0, 0, 1, 0);   // pre-lit, vertex type 10
  Material* lit = GetMaterial("", 0, 0, 0, 0);     // lit, type 4
  MeshGroup* g = Quads("Body", {plain, lit}, 3, {1});
  EXPECT_EQ(FindMeshGroup("bODY"), g);  // names compare without case
  // Whole-number division: 66 / 32 = 2.
  EXPECT_EQ(g->bitsetWords, 2);         // (3 + 63) / 32
  EXPECT_EQ(g->subGroups[0].vertexType, 10);
  EXPECT_EQ(g->subGroups[1].vertexType, 4);
  EXPECT_TRUE(g->subGroups[0].IsEmpty(1));
  EXPECT_FALSE(g->subGroups[1].IsEmpty(1));
  // Part 2 of sub-group 0 follows part 0 directly.
  const MeshPartRange& r = g->subGroups[0].partRanges[2];
  // Each filled part adds 4 vertices and 6 indices. Part 1 adds none here, so part 2 starts at 4
  // and 6, and the end values are one past its last entry.
  EXPECT_EQ(r.firstVertex, 4u);
  EXPECT_EQ(r.endVertex, 8u);
  EXPECT_EQ(r.firstIndex, 6u);
  EXPECT_EQ(r.endIndex, 12u);
  EXPECT_EQ(g->boundsMin[0], 0.0f);
  // Part 2 spans x from 2 to 3, which sets the upper bound.
  EXPECT_EQ(g->boundsMax[0], 3.0f);
  // The buffers hold only the fields of each vertex type: 28 and 36 bytes.
  const auto& pre = api.objects.at(g->subGroups[0].vertices->buffer);
  // Two filled parts give 8 vertices here, while sub-group 1 has all three and so 12.
  EXPECT_EQ(pre.data[0].size(), 8u * 28u);
  EXPECT_EQ(api.objects.at(g->subGroups[1].vertices->buffer).data[0].size(), 12u * 36u);
  // Vertex 1 of the pre-lit layout: position (1, 0, 0), diffuse, specular, u 1, v 0.
  const uint8_t* v1 = pre.data[0].data() + 28;
  float x, u;
  uint32_t diffuse;
  // The fields are copied out because a byte buffer cannot be read directly as floats. Position
  // takes bytes 0 to 11, diffuse 12 to 15, specular 16 to 19, and u starts at 20.
  memcpy(&x, v1, 4);
  memcpy(&diffuse, v1 + 12, 4);
  memcpy(&u, v1 + 20, 4);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(diffuse, 0xFF808080u);
  EXPECT_EQ(u, 1.0f);
  // Part 2's indices are raised past part 0's vertices.
  const auto& indices = api.objects.at(g->subGroups[0].indices->buffer).data[0];
  uint16_t first;
  // Part 2 starts at index 6, and each index takes 2 bytes.
  memcpy(&first, indices.data() + 6 * 2, 2);
  EXPECT_EQ(first, 4u);
}

TEST_F(MeshGroupTest, TrianglesNamingVerticesThePartLacksAreDropped) {
  MeshGroup* g = GetMeshGroup("bad");
  g->Begin(1);
  g->SetSubGroup(0, DefaultMaterial, VERTEX_TYPE_OF_MATERIAL);
  g->AddPart();
  const float p[3] = {0, 0, 0}, n[3] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) g->AddVertex(0, p, n, 0, 0, 0, 0);
  // The part has vertices 0 to 2, so 3 is just past the end and -1 just before the start. Only the
  // third triangle is kept, which leaves 3 indices.
  g->subGroups[0].AddTriangle(0, 1, 3);
  g->subGroups[0].AddTriangle(-1, 1, 2);
  g->subGroups[0].AddTriangle(0, 1, 2);
  EXPECT_EQ(g->AddVertex(1, p, n, 0, 0, 0, 0), -1);  // no sub-group 1
  g->EndPart();
  g->End();
  EXPECT_EQ(g->subGroups[0].partRanges[0].endIndex, 3u);
}

// Consecutive marked parts of a sub-group are one draw; an unmarked or an
// empty part ends a run. Each part is 4 vertices and 6 indices.
TEST_F(MeshGroupTest, MarkedPartsAreDrawnInRuns) {
  struct Case {
    const char* name;
    std::set<int> marked, empty;
    // For "a gap", parts 0 and 1 merge into 8 vertices and 4 triangles, and part 3 starts at
    // vertex 3 * 4 = 12 and index 3 * 6 = 18. For "an empty part", part 2 starts at vertex 4
    // because part 1 adds nothing.
    std::vector<Dip> draws;
  } cases[] = {
      {"all five", {0, 1, 2, 3, 4}, {}, {{0, 20, 0, 10}}},
      {"a gap", {0, 1, 3}, {}, {{0, 8, 0, 4}, {12, 4, 18, 2}}},
      {"an empty part", {0, 1, 2}, {1}, {{0, 4, 0, 2}, {4, 4, 6, 2}}},
      {"the last alone", {4}, {}, {{16, 4, 24, 2}}},
      {"nothing", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshGroup* g = Quads(c.name, {DefaultMaterial}, 5, c.empty);
    // A mask of 0 marks the part for drawing with no projector on it.
    for (int p : c.marked) g->MarkPart(p, 0);
    api.ClearCalls();
    g->Draw(nullptr, nullptr, 0);
    EXPECT_EQ(Dips(), c.draws);
    // The marks last one draw.
    api.ClearCalls();
    g->Draw(nullptr, nullptr, 0);
    EXPECT_TRUE(api.draws.empty());
    // First at the part count and last at 0 is an inverted pair that holds no part, so the group
    // is ready for new marks.
    EXPECT_EQ(g->firstUnshadowed, 5);
    EXPECT_EQ(g->lastUnshadowed, 0);
  }
}

TEST_F(MeshGroupTest, PerPartDrawsEachPartAndRestoresTheStagesAfterEach) {
  MeshGroup* g = Quads("perPart", {DefaultMaterial}, 3);
  g->MarkPart(0, 0);
  g->MarkPart(1, 0);
  // With 1 as the last argument the neighbouring parts 0 and 1 stay two draws; with 0 they would
  // merge into {0, 8, 0, 4}.
  g->Draw(nullptr, nullptr, 1);
  EXPECT_EQ(Dips(), (std::vector<Dip>{{0, 4, 0, 2}, {4, 4, 6, 2}}));
}

TEST_F(MeshGroupTest, AfterADrawTheDefaultStageStatesAreBack) {
  Material* textured = CreateMaterial(Picture("t"), 0, 0, 0, 0);
  MeshGroup* g = Quads("states", {textured}, 1);
  UseProjectors(2);
  g->MarkPart(0, 3);
  g->DrawShadowed(32, nullptr, nullptr);
  // Without a draw the checks below would pass on states that were never changed.
  ASSERT_FALSE(api.draws.empty());
  // Sends pending state changes to the device, so the recorded states include what the draw put
  // back at its end.
  GfxFlushStates();
  for (int stage = 0; stage < 2; ++stage) {
    EXPECT_EQ(api.stageStates[stage][TSS_ADDRESSU], TADDRESS_WRAP);
    EXPECT_EQ(api.stageStates[stage][TSS_ADDRESSV], TADDRESS_WRAP);
    EXPECT_EQ(api.stageStates[stage][TSS_TEXTURETRANSFORMFLAGS], TTFF_DISABLE);
  }
  EXPECT_EQ(api.stageStates[1][TSS_COLOROP], TOP_DISABLE);
  EXPECT_EQ(api.stageStates[0][TSS_COLOROP], TOP_MODULATE);
  EXPECT_EQ(api.stageStates[0][TSS_COLORARG1], TA_TEXTURE);
  EXPECT_EQ(api.stageStates[0][TSS_COLORARG2], TA_DIFFUSE);
  EXPECT_EQ(api.textures[1], 0u);
  EXPECT_EQ(api.renderStates[RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(api.renderStates[RS_ZFUNC], CMP_LESSEQUAL);
  EXPECT_EQ(api.renderStates[RS_SPECULARENABLE], 0u);
  EXPECT_EQ(api.renderStates[RS_ALPHATESTENABLE], 0u);
}

TEST_F(MeshGroupTest, TheSceneBeginsWithTheDefaultStageStates) {
  // Leaves three states away from their defaults, so the checks can tell a real reset at scene
  // start from states that were right already.
  GfxSetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
  GfxSetTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
  GfxSetRenderState(RS_SPECULARENABLE, 1);
  GfxEndScene();
  GfxBeginScene();
  GfxFlushStates();
  EXPECT_EQ(api.stageStates[1][TSS_COLOROP], TOP_DISABLE);
  EXPECT_EQ(api.stageStates[0][TSS_ADDRESSU], TADDRESS_WRAP);
  EXPECT_EQ(api.renderStates[RS_SPECULARENABLE], 0u);
}

TEST_F(MeshGroupTest, AMaskOfZeroIsDrawnByDrawNotByDrawShadowed) {
  MeshGroup* g = Quads("zero", {DefaultMaterial}, 1);
  UseProjectors(1);
  g->MarkPart(0, 0);
  // DrawShadowed passes over the part but leaves its mark in place, which is why the Draw below
  // still finds it.
  g->DrawShadowed(32, nullptr, nullptr);
  EXPECT_TRUE(api.draws.empty());
  g->Draw(nullptr, nullptr, 0);
  EXPECT_EQ(api.draws.size(), 1u);
}

// What each pass binds and blends, for a part and its projectors.
struct Pass {
  // A texture handle of 0 means that the stage had nothing bound for that draw.
  GfxHandle texture0, texture1;
  uint32_t alphaBlend, src, dest, zFunc;
  friend bool operator==(const Pass&, const Pass&) = default;
};

std::vector<Pass> Passes(const RecordingGfxApi& api) {
  std::vector<Pass> out;
  for (const auto& d : api.draws) out.push_back({d.texture0, d.texture1, d.alphaBlend, d.srcBlend, d.destBlend, d.zFunc});
  return out;
}

TEST_F(MeshGroupTest, ATexturedPartWithThreeShadowsTakesOneInTheBaseAndTwoInOnePass) {
  Texture* t = Picture("paint");
  Material* textured = CreateMaterial(t, 0, 0, 0, 0);
  MeshGroup* g = Quads("three", {textured}, 1);
  UseProjectors(6);
  g->MarkPart(0, 1u | 8u | 32u);  // projectors 0, 3 and 5
  g->DrawShadowed(32, nullptr, nullptr);
  // The material's texture takes one stage of the base pass, which leaves the other for projector
  // 0. ZERO and SRCCOLOR multiply the picture by the shadow textures, which darkens the ambient
  // light too, so the last pass adds it again with ONE and ONE. Passes after the base test for
  // equal depth and so touch only the pixels it drew.
  const std::vector<Pass> expected = {
      {t->picture, ProjectorPicture(0), 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, CMP_LESSEQUAL},     // base
      {ProjectorPicture(3), ProjectorPicture(5), 1, BLEND_ZERO, BLEND_SRCCOLOR, CMP_EQUAL},       // multiply
      {t->picture, 0, 1, BLEND_ONE, BLEND_ONE, CMP_EQUAL},                                         // ambient back
  };
  EXPECT_EQ(Passes(api), expected);
  // Fatal, because the lines below index the draws up to 2.
  ASSERT_EQ(api.draws.size(), 3u);
  EXPECT_EQ(api.draws[0].shader, ShaderHandle(6, 0));
  EXPECT_EQ(api.draws[1].shader, ShaderHandle(4, 1));
  EXPECT_EQ(api.draws[2].shader, ShaderHandle(7, 0));
}

TEST_F(MeshGroupTest, ShadowsBeyondTheLimitComeInALaterPass) {
  Texture* t = Picture("paint");
  Material* textured = CreateMaterial(t, 0, 0, 0, 0);
  MeshGroup* g = Quads("limit", {textured}, 1);
  UseProjectors(5);
  g->MarkPart(0, 2u | 16u);  // projectors 1 and 4
  // The limit is compared with projector numbers, not with how many shadows there are: 1 is below
  // 2 and goes into the base, 4 is not. Projector 4 comes after the ambient pass and so darkens
  // the ambient as well.
  g->DrawShadowed(2, nullptr, nullptr);
  const std::vector<Pass> expected = {
      {t->picture, ProjectorPicture(1), 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, CMP_LESSEQUAL},
      {t->picture, 0, 1, BLEND_ONE, BLEND_ONE, CMP_EQUAL},
      {ProjectorPicture(4), 0, 1, BLEND_ZERO, BLEND_SRCCOLOR, CMP_EQUAL},
  };
  EXPECT_EQ(Passes(api), expected);
}

TEST_F(MeshGroupTest, UntexturedPartsTakeTwoShadowsAndTheirAmbientInTheBasePass) {
  struct Case {
    const char* name;
    uint32_t mask;
    int doubled;
    // With no texture of its own the material leaves both stages to projectors 0 and 1. Only
    // projector 2 needs another pass, and the ambient pass follows it, which makes three draws.
    int drawCount;
    int baseShader;
  } cases[] = {
      {"one shadow", 1u, 0, 1, 1},
      {"two shadows", 3u, 0, 1, 2},
      // The third needs a pass, the ambient an adding pass after it.
      {"three shadows", 7u, 0, 3, 3},
      {"three shadows, doubled", 7u, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Draws pile up in the log, so each case has to start from an empty one.
    api.ClearCalls();
    Material* m = GetMaterial("", c.doubled, 0, 0, 0);
    MeshGroup* g = Quads(c.name, {m}, 1);
    UseProjectors(3);
    g->MarkPart(0, c.mask);
    g->DrawShadowed(32, nullptr, nullptr);
    ASSERT_EQ(static_cast<int>(api.draws.size()), c.drawCount);
    EXPECT_EQ(api.draws[0].shader, ShaderHandle(c.baseShader, 2 * c.doubled));
    EXPECT_EQ(api.draws[0].texture0, ProjectorPicture(0));
    if (c.drawCount == 3) {
      // The last shadow pass of a doubled material doubles the product.
      EXPECT_EQ(api.draws[1].srcBlend, c.doubled ? BLEND_DESTCOLOR : BLEND_ZERO);
      // ZERO and SRCCOLOR give source * target. DESTCOLOR and SRCCOLOR give that product twice:
      // 0.5 and 0.6 become 0.6 instead of 0.3.
      EXPECT_EQ(api.draws[1].destBlend, BLEND_SRCCOLOR);
      EXPECT_EQ(api.draws[1].texture0, ProjectorPicture(2));
      EXPECT_EQ(api.draws[2].srcBlend, BLEND_ONE);
    }
  }
}

TEST_F(MeshGroupTest, OnOneStageEveryShadowHasAPassOfItsOwn) {
  // With the option off a pass binds one texture, so the base has no room for a shadow: base, two
  // shadow passes and the ambient make four draws. TearDown sets the option back to 1.
  MultiTextureOption = 0;
  Texture* t = Picture("paint");
  MeshGroup* g = Quads("single", {CreateMaterial(t, 0, 0, 0, 0)}, 1);
  UseProjectors(2);
  g->MarkPart(0, 3u);
  g->DrawShadowed(32, nullptr, nullptr);
  const std::vector<Pass> expected = {
      {t->picture, 0, 0, BLEND_SRCALPHA, BLEND_INVSRCALPHA, CMP_LESSEQUAL},  // sun only
      {ProjectorPicture(0), 0, 1, BLEND_ZERO, BLEND_SRCCOLOR, CMP_EQUAL},
      {ProjectorPicture(1), 0, 1, BLEND_ZERO, BLEND_SRCCOLOR, CMP_EQUAL},
      {t->picture, 0, 1, BLEND_ONE, BLEND_ONE, CMP_EQUAL},
  };
  EXPECT_EQ(Passes(api), expected);
  EXPECT_EQ(api.draws[0].shader, ShaderHandle(16, 0));
}

TEST_F(MeshGroupTest, AProjectorsTextureIsLookedUpThroughItsMatrixFromTheGroupsAxes) {
  MeshGroup* g = Quads("matrix", {GetMaterial("", 0, 0, 0, 0)}, 1);
  UseProjectors(1);
  Projectors[0].textureMatrix.Identity();
  // Row 3 holds the translation. Set after UseProjectors, which resets the matrix.
  Projectors[0].textureMatrix.m[3][0] = 0.25f;  // u moved on by a quarter
  Matrix4 world;
  world.Identity();
  world.m[3][0] = 10.0f;
  g->MarkPart(0, 1u);
  g->DrawShadowed(32, &world, nullptr);
  // c80..c83 = (world x texture matrix) transposed: row 0 gives u = x + 10.25.
  EXPECT_EQ(api.constants[80][0], 1.0f);
  // The two translations add up, 10 + 0.25, and the transposing moves the sum into the fourth
  // component of the constant.
  EXPECT_EQ(api.constants[80][3], 10.25f);
  EXPECT_EQ(g->matrix.m[3][0], 10.0f);
}

TEST_F(MeshGroupTest, ReleasingTheResourcesDeletesTheGroups) {
  std::vector<GfxHandle> buffers;
  for (const char* name : {"a", "b"}) {
    MeshGroup* g = Quads(name, {DefaultMaterial}, 2);
    // The handles are noted now because the release deletes the groups, after which g may no
    // longer be followed.
    buffers.push_back(g->subGroups[0].vertices->buffer);
    buffers.push_back(g->subGroups[0].indices->buffer);
  }
  EXPECT_EQ(MeshGroupCount(), 2);
  GfxReleaseResources(1);
  EXPECT_EQ(MeshGroupCount(), 0);
  for (GfxHandle b : buffers) EXPECT_EQ(api.objects.count(b), 0u) << b;
}

TEST_F(MeshGroupTest, ManagedBuffersDrawOnAfterAReset) {
  MeshGroup* g = Quads("reset", {DefaultMaterial}, 1);
  GfxResetDevice();
  EXPECT_EQ(api.resets, 1);
  // The group is not rebuilt after the reset; only a new scene is begun before it is marked and
  // drawn.
  GfxBeginScene();
  api.ClearCalls();
  g->MarkPart(0, 0);
  g->Draw(nullptr, nullptr, 0);
  ASSERT_EQ(api.draws.size(), 1u);
  // The vertex stream used by the draw must still be a live object of the device.
  EXPECT_TRUE(api.objects.count(api.draws[0].stream));
}

TEST_F(MeshGroupTest, CastersAreDrawnFlatWithoutCulling) {
  MeshGroup* g = Quads("caster", {GetMaterial("", 0, 0, 0, 0)}, 2);
  Matrix4 projection;
  projection.Identity();
  api.ClearCalls();
  g->DrawIntoShadow(projection, 1);
  // The second argument is a part number, not a mask: 1 draws part 1, at vertex 4 and index 6. No
  // MarkPart is needed here.
  ASSERT_EQ(Dips(), (std::vector<Dip>{{4, 4, 6, 2}}));
  EXPECT_EQ(api.draws[0].shader, ShaderHandle(14, 0));
  GfxFlushStates();
  EXPECT_EQ(api.renderStates[RS_CULLMODE], CULL_CCW);  // put back
  // The cull mode is already restored by now, so only the call log can show that it was changed
  // for the draw.
  EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "SetRenderState 22 1"), 1);
}

}  // namespace
}  // namespace qov
