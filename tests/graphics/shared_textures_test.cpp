// The shared textures' pools on the recording device: number plate slots
// shared by text and handed out until all 24 are taken, and the list of
// reflective materials that refuses a ninth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gfx_device.h"
#include "graphics/graphics_links.h"
#include "graphics/material_registry.h"
#include "graphics/shared_textures.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

std::vector<std::string> shown;
void Record(const char* text, int, int, int) { shown.push_back(text); }

class SharedTexturesTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  GfxLinks kept = GfxAbove;

  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    GfxAbove = GfxLinks();
    GfxAbove.showMessage = Record;
    shown.clear();
    for (PlateSlot& s : PlateSlots) s = PlateSlot{};
    for (PlatePage& p : PlatePages) p = PlatePage{};
    ReflectiveMaterialCount = 0;
  }
  void TearDown() override { GfxAbove = kept; }
};

TEST_F(SharedTexturesTest, APlateTextIsSharedAndReleasedByCount) {
  const int a = GetPlateHandle("ABC 123");
  const int b = GetPlateHandle("ABC 123");
  EXPECT_EQ(a, b);
  EXPECT_EQ(PlateSlots[a].count, 2);
  EXPECT_NE(PlatePages[a / 4].colour, nullptr);
  EXPECT_NE(PlatePages[a / 4].alphaTest, nullptr);
  ReleasePlateHandle(a);
  EXPECT_EQ(PlateSlots[a].count, 1) << "the other car keeps its plate";
  EXPECT_EQ(FindPlateSlot("ABC 123"), a);
  ReleasePlateHandle(a);
  ReleasePlateHandle(a);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "ReleasePlateHandle failed");
  EXPECT_EQ(PlateSlots[a].count, 0);
}

TEST_F(SharedTexturesTest, TheTwentyFifthTextSharesSlotZero) {
  for (int i = 0; i < PLATE_SLOTS; ++i) {
    EXPECT_EQ(GetPlateHandle(("CAR " + std::to_string(i)).c_str()), i);
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(GetPlateHandle("ONE MORE"), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "GetPlateHandle failed");
  EXPECT_EQ(PlateSlots[0].count, 2);
  // Eight characters at most: the ninth is not part of the plate.
  for (PlateSlot& s : PlateSlots) s = PlateSlot{};
  const int n = GetPlateHandle("ABCDEFGHIJ");
  EXPECT_EQ(FindPlateSlot("ABCDEFGH"), n);
}

TEST_F(SharedTexturesTest, ANinthReflectiveMaterialIsRefused) {
  std::vector<Material*> materials;
  for (int i = 0; i < MAX_REFLECTIVE_MATERIALS + 1; ++i) {
    Texture* t = CreateTexture(("REFL" + std::to_string(i)).c_str(), 8, 8, FMT_A8R8G8B8, false, 1, false);
    materials.push_back(CreateMaterial(t, 0, 1, 0, 0));
  }
  for (int i = 0; i < MAX_REFLECTIVE_MATERIALS; ++i) EXPECT_EQ(AddTextureSlot(materials[i]), i);
  EXPECT_EQ(AddTextureSlot(materials[3]), 3) << "a material already listed keeps its slot";
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(AddTextureSlot(materials[8]), -1) << "a ninth would share slot 0's reflection";
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(ReflectiveMaterialCount, MAX_REFLECTIVE_MATERIALS);
}

TEST_F(SharedTexturesTest, ACheckedMaterialWithoutAPictureIsReported) {
  Material* m = CreateMaterial(CreateTexture("EMPTY", 0, 0, FMT_A8R8G8B8, false, 1, false), 0, 0, 1, 0);
  EXPECT_EQ(CheckTextureLoaded(m, "EMPTY"), nullptr);
  EXPECT_EQ(CheckTextureLoaded(nullptr, "NONE"), nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Can't open : EMPTY");
  Material* full = CreateMaterial(CreateTexture("FULL", 8, 8, FMT_A8R8G8B8, false, 1, false), 0, 0, 1, 0);
  EXPECT_NE(CheckTextureLoaded(full, "FULL"), nullptr);
  EXPECT_EQ(shown.size(), 2u);
}

// The logo after the resources went and came back with a track change:
// the one registered material of its picture, never the released one; and
// released by a screen, it loads again.
TEST_F(SharedTexturesTest, TheLogoComesBackWithTheResourcesAndAfterItsRelease) {
  testing::TempDir folder;
  ASSERT_TRUE(MakeDirectory("data"));
  ASSERT_TRUE(MakeDirectory("data/pic"));
  // A 2 x 2 picture: its colours, then its 8-bit cover.
  testing::WriteFileBytes("data/pic/NPlenwick.raw", {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0});
  testing::WriteFileBytes("data/pic/NPlenwickALP24.raw", {255, 0, 128, 255});
  auto registered = [] {
    Material* logo = StandardMaterials.logo;
    return logo && logo == LookupMaterial("NPlenwickALP24", 0, 0, 1, 0) && logo->texture &&
           logo->texture->picture && logo->texture->width == 2;
  };
  ASSERT_EQ(CreateStandardTextures(), 1);
  EXPECT_TRUE(registered());
  GfxReleaseResources(1);
  ASSERT_EQ(CreateStandardTextures(), 1);
  EXPECT_TRUE(registered());
  Material* held = StandardMaterials.logo;
  ReleaseTexture(&StandardMaterials.logo);
  EXPECT_EQ(StandardMaterials.logo, nullptr);
  EXPECT_FALSE(held->texture && held->texture->picture);
  ReleaseTexture(&StandardMaterials.logo);  // nothing held: nothing happens
  StandardMaterials.logo = LoadLogoTexture();
  EXPECT_TRUE(registered());
  GfxReleaseResources(0);
}

}  // namespace
}  // namespace qov
