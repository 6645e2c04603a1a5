/*
 * Checks how textures and materials are found, shared and released by name and settings, and how a
 * model node's materials are tied to them. The registries and TextureFolderMode are global, so the
 * fixture clears them around each test. The last test builds a node whose materials differ in how
 * they are used, then calls ResolveTextures and looks at which of them received a handle from the
 * registry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/material_registry.h"
#include "graphics/model_node.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/model_fixture.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::M;

// Materials are released before textures because they point to them. With true the default texture
// survives, as LookupLoadsNothing shows; TearDown also resets the folder mode, which would
// otherwise change the paths in later tests.
class RegistryTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    ReleaseAllMaterials(true);
    ReleaseAllTextures(true);
  }
  void TearDown() override {
    TextureFolderMode = 0;
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }
};

TEST_F(RegistryTest, MaterialsAreSharedPerTextureAndSettings) {
  Material* a = GetMaterial("paint", 0, 1, 0, 0);
  // Names are matched without regard to case, while a different setting or an extra texture gives
  // a separate material.
  EXPECT_EQ(GetMaterial("PAINT", 0, 1, 0, 0), a);
  EXPECT_NE(GetMaterial("paint", 1, 1, 0, 0), a);
  EXPECT_NE(GetMaterial("paint", 0, 1, 0, 0, GetTexture("sky", TEXTURE_FORMAT_R5G6B5)), a);
  EXPECT_EQ(a->texture, FindTexture("Paint"));
  EXPECT_STREQ(a->texture->sourceFile, "data\\pic\\paint.raw");
  // A name without an extension gets .raw, but one that brings its own keeps it.
  EXPECT_STREQ(GetTexture("logo.jpg", TEXTURE_FORMAT_R5G6B5)->sourceFile, "data\\pic\\logo.jpg");
  Material* plain = GetMaterial("", 0, 0, 0, 0);
  EXPECT_EQ(plain->texture, nullptr);
  EXPECT_EQ(GetMaterial("", 0, 0, 1, 0), DefaultMaterial);
}

TEST_F(RegistryTest, LookupLoadsNothing) {
  int textures = TextureCount();
  EXPECT_EQ(LookupMaterial("unknown", 0, 0, 0, 0), nullptr);
  EXPECT_EQ(TextureCount(), textures);
  GetTexture("known", TEXTURE_FORMAT_R5G6B5);
  // A registered texture is not enough: the lookup finds only materials made earlier by
  // GetMaterial.
  EXPECT_EQ(LookupMaterial("known", 0, 0, 0, 0), nullptr);
  Material* made = GetMaterial("known", 0, 0, 0, 0);
  EXPECT_EQ(LookupMaterial("KNOWN", 0, 0, 0, 0), made);
  ReleaseAllTextures(true);
  EXPECT_EQ(TextureCount(), 1);
  EXPECT_EQ(FindTexture(""), DefaultTexture());
}

TEST_F(RegistryTest, VertexTypes) {
  struct Case {
    int sheetReflection, preLit, environmentMapped, type;
  } cases[] = {{0, 0, 1, 1}, {1, 0, 1, 4}, {1, 1, 1, 10}, {0, 1, 0, 10}, {0, 0, 0, 4}};
  for (const Case& k : cases) {
    Material m;
    m.sheetReflection = k.sheetReflection;
    m.preLit = k.preLit;
    m.environmentMapped = k.environmentMapped;
    EXPECT_EQ(MaterialVertexType(m), k.type);
  }
}

TEST_F(RegistryTest, SkinsComeFromTheLocalFolderFirst) {
  ASSERT_TRUE(MakeDirectories("data/skins"));
  // Only the red skin exists in the local folder, so the blue one falls back to skins_x. The
  // file's content doesn't matter, since just the chosen path is checked.
  testing::WriteFileText("data/skins/VZA_RED.jpg", "x");
  TextureFolderMode = 1;
  EXPECT_STREQ(GetTexture("VZA_RED", TEXTURE_FORMAT_R5G6B5)->sourceFile, "data\\skins\\VZA_RED.jpg");
  EXPECT_STREQ(GetTexture("VZA_BLUE", TEXTURE_FORMAT_R5G6B5)->sourceFile, "data\\skins_x\\VZA_BLUE.jpg");
  TextureFolderMode = 2;
  EXPECT_STREQ(GetTexture("LSN1", TEXTURE_FORMAT_R5G6B5)->sourceFile, "data\\lesson\\LSN1.jpg");
}

// Materials of one node and the triangles that use them.
ModelNode TexturedNode() {
  // The bare node's own texture and material take index 0, so the five pieces become materials 1
  // to 5 in the order listed.
  ModelNode node = testing::BareNode();
  node.textures[0].flags = TEXTURE_SKIN;
  struct Piece {
    const char* texture;
    uint8_t materialFlags;
    int8_t lod;
    uint8_t part;
  } pieces[] = {
      {"glass", 0x21, 0, 0},   // bit 0 kept, bit 5 dropped
      {"unused", 0, 0, 0},     // no triangle uses it
      {"hidden", 0, -1, 0},    // only a triangle of no level
      {"spoiler", 0, 0, 5},    // only a part outside the mask
      {"s_sky", 0, 0, 0},
  };
  int a = testing::AddPoint(node, 0, 0, 0), b = testing::AddPoint(node, M, 0, 0), c = testing::AddPoint(node, 0, M, 0);
  testing::AddTriangle(node, a, b, c);
  for (const Piece& p : pieces) {
    // Builds the chain that resolving has to follow backwards: a triangle names a colour, the
    // colour a mapping, the mapping a material and the material a texture.
    int material = testing::AddMaterial(node, p.texture, testing::AddTexture(node, p.texture));
    node.materials[static_cast<size_t>(material)].flags = p.materialFlags;
    int mapping = testing::AddMapping(node, MAPPING_X_Z, material, material);
    int colour = testing::AddColour(node, p.texture, 1, 1, 1, static_cast<uint16_t>(mapping));
    if (std::string(p.texture) == "unused") continue;
    // The reference is used up before the next triangle is added, as growing the list could move
    // its elements.
    ModelTriangle& t = testing::AddTriangle(node, a, b, c);
    t.colour = static_cast<uint8_t>(colour);
    t.lod = p.lod;
    t.part = p.part;
  }
  return node;
}

TEST_F(RegistryTest, ResolvingHandlesOnlyTheMaterialsInUse) {
  struct Case {
    bool trackObject, carRoot;
    int sheetReflection, preLit;
    uint8_t paintFlags, glassFlags;
    uint8_t skySpecial;
  } cases[] = {
      {false, false, 0, 0, 0x80 | 0x40, 0x01, 0},  // a model: bit 6 where bit 0 is clear
      {false, true, 1, 0, 0x80, 0x01, 0},          // a car's body root
      {true, false, 0, 1, 0x80, 0x01, 1},          // a track object: its sky is marked
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.trackObject << k.carRoot);
    // Resolving writes flags and handles into the node, so each case needs a new one.
    ModelNode node = TexturedNode();
    strcpy(node.textures[0].name, "VZA_DEFAULT");
    // The mask has every bit set except bit 5, which leaves out the spoiler's part 5 and so its
    // material 4.
    node.ResolveTextures(k.trackObject, k.carRoot, 0, ~(1u << 5));
    const ModelMaterial& paint = node.materials[0];
    ASSERT_NE(paint.handle, nullptr);
    EXPECT_EQ(paint.handle->texture->name, std::string("VZA_DEFAULT"));
    EXPECT_EQ(paint.handle->sheetReflection, k.sheetReflection);
    EXPECT_EQ(paint.handle->preLit, k.preLit);
    // For a plain model bit 6 is added to paint, giving 0xC0. Glass has bit 0 set and doesn't get
    // it: 0x21 merely loses bit 5 and becomes 0x01.
    EXPECT_EQ(paint.flags, k.paintFlags);
    EXPECT_EQ(node.materials[1].flags, k.glassFlags);
    EXPECT_NE(node.materials[1].handle, nullptr);
    EXPECT_EQ(node.materials[2].handle, nullptr);
    EXPECT_EQ(node.materials[3].handle, nullptr);
    EXPECT_EQ(node.materials[4].handle, nullptr);
    // The sky piece gets the default material in all three cases instead of one with its own
    // texture; only a track object also sets special.
    EXPECT_EQ(node.materials[5].handle, DefaultMaterial);
    EXPECT_EQ(node.materials[5].special, k.skySpecial);
  }
}

}  // namespace
}  // namespace qov
