/*
 * Follows a picture from its file to the device: the name's suffix picks the alpha bits and the
 * format, the file size gives the side, and the pixels are read, halved, cached as DDS and
 * registered under a name. The cases write small files, mostly of one repeated byte, so that the
 * expected values can be worked out by hand. Loading is steered by global settings, which the
 * fixture puts back after each case. A case that creates textures makes its ScopedRecordingDevice
 * first, because the pictures are made on it and looked up in its object table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/device_caps.h"
#include "graphics/dds_file.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// The cases write files with forward slashes, while the code under test is given the same files
// with backslashes.
class TexturesTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeDirectories("data/pic"));
    ASSERT_TRUE(MakeDirectories("data/dds"));
  }
  // The settings are globals and a failed ASSERT leaves a case early, so they are put back here,
  // where gtest still comes after such a failure, and not at the end of each case.
  void TearDown() override {
    TextureCompress = 1;
    TextureNoMipMaps = 0;
    HalfTexRes = 0;
    MaxTextureSize = 4096;
    TextureDxtSupported = 0;
  }
  // With one value in every byte, each channel of each pixel and the average colour come out as
  // that value, wherever the pixel lies.
  static void Raw(const std::string& path, size_t bytes, uint8_t value = 200) {
    testing::WriteFileBytes(path, std::vector<uint8_t>(bytes, value));
  }
  // A 64 x 64 .raw picture "road", loaded.
  static Texture* Road() {
    // Three bytes a pixel and no header: 12288 / 3 = 4096 pixels, which gives the side 64.
    Raw("data/pic/road.raw", 64 * 64 * 3, 128);
    return GetTexture("road", FMT_R5G6B5);
  }
};

// Suffixes match in upper, lower or mixed case. ATEST and alp15 both give one alpha bit and the
// same formats, and only the test flag tells them apart. No bits or one bit compress to DXT1, four
// or eight to DXT3. "LPHA" is one letter shorter than the suffix it resembles and has to count as
// having no alpha.
TEST_F(TexturesTest, SuffixGivesAlphaAndFormats) {
  struct Case {
    const char* name;
    int bits, test, single;
    int32_t raw, compressed;
  } cases[] = {{"wall.raw", 0, 0, 0, FMT_R5G6B5, FMT_DXT1},        {"fenceATEST.raw", 1, 1, 0, FMT_A1R5G5B5, FMT_DXT1},
               {"glassalp15.RAW", 1, 0, 0, FMT_A1R5G5B5, FMT_DXT1}, {"smokeALP24.raw", 8, 0, 1, FMT_A8R8G8B8, FMT_DXT3},
               {"treeAlpha.raw", 4, 0, 0, FMT_A4R4G4B4, FMT_DXT3},  {"LPHA.raw", 0, 0, 0, FMT_R5G6B5, FMT_DXT1}};
  for (const Case& c : cases) {
    int bits, test, single;
    ParseAlphaSuffix(c.name, &bits, &test, &single);
    EXPECT_EQ(bits, c.bits) << c.name;
    EXPECT_EQ(test, c.test) << c.name;
    EXPECT_EQ(single, c.single) << c.name;
    EXPECT_EQ(RawTextureFormat(bits), c.raw) << c.name;
    EXPECT_EQ(CompressedTextureFormat(bits), c.compressed) << c.name;
  }
}

TEST_F(TexturesTest, TheFileSizeGivesTheSide) {
  // 49152 / 3 = 16384 = 128 x 128. One byte less is no whole number of pixels, so there is no side
  // to give.
  EXPECT_EQ(RawSideOf(49152, 3), 128);
  EXPECT_EQ(RawSideOf(49151, 3), -1);
  EXPECT_EQ(RawSideOf(3, 3), 1);
  EXPECT_EQ(RawSideOf(4096L * 4096 * 3, 3), 4096);
  // This is an exact square too, but its side is beyond the 4096 that still passes above.
  EXPECT_EQ(RawSideOf(8192L * 8192 * 3, 3), -1);
  EXPECT_EQ(RawSideOf(0, 3), -1);
  Raw("data/pic/a.raw", 49152);
  Raw("data/pic/b.raw", 49151);
  std::vector<uint8_t> pixels;
  int side = 0, bits, test, levels = -1;
  uint8_t average[4];
  EXPECT_EQ(ReadRawImage(&pixels, "data\\pic\\a.raw", &side, &bits, &test, &levels, 4096, false, average), 0);
  EXPECT_EQ(side, 128);
  EXPECT_EQ(average[0], 200);
  EXPECT_EQ(ReadRawImage(&pixels, "data\\pic\\b.raw", &side, &bits, &test, &levels, 4096, false, average), -1);
}

TEST_F(TexturesTest, AlphaPlanesBesideTheirColoursOrAlone) {
  // The colour file has three bytes a pixel and the alpha plane one, so 768 and 256 bytes both
  // mean side 16. Reading the ALPHA name also brings in the colour file of the same name without
  // the suffix.
  Raw("data/pic/tree.raw", 16 * 16 * 3, 10);
  Raw("data/pic/treeALPHA.raw", 16 * 16, 77);
  Raw("data/pic/puffALPHA.raw", 8 * 8, 99);
  Raw("data/pic/badALPHA.raw", 8 * 8, 1);
  Raw("data/pic/bad.raw", 16 * 16 * 3, 1);  // an alpha plane of another side
  std::vector<uint8_t> pixels;
  int side = 0, bits, test, levels = -1;
  uint8_t average[4];
  ASSERT_EQ(ReadRawImage(&pixels, "data\\pic\\treeALPHA.raw", &side, &bits, &test, &levels, 4096, false, average), 0);
  EXPECT_EQ(side, 16);
  EXPECT_EQ(bits, 4);
  // The result has four bytes a pixel: the first three come from tree.raw, the fourth from
  // treeALPHA.raw.
  EXPECT_EQ(pixels[0], 10);
  EXPECT_EQ(pixels[3], 77);
  ASSERT_EQ(ReadRawImage(&pixels, "data\\pic\\puffALPHA.raw", &side, &bits, &test, &levels, 4096, false, average), 0);
  EXPECT_EQ(side, 8);
  EXPECT_EQ(pixels[0], 255);  // white without a colour file
  EXPECT_EQ(pixels[3], 99);
  EXPECT_EQ(ReadRawImage(&pixels, "data\\pic\\badALPHA.raw", &side, &bits, &test, &levels, 4096, false, average), -1);
}

TEST_F(TexturesTest, Halving) {
  // One 2 x 2 block with alphas 0, 0, 0, 255: the opaque pixel's colour at a quarter of its alpha.
  uint8_t block[16] = {10, 20, 30, 0, 90, 90, 90, 0, 50, 50, 50, 0, 200, 100, 40, 255};
  uint8_t copy[16];
  memcpy(copy, block, 16);
  // The result is the new side, and the smaller picture replaces the larger one at the start of
  // the same buffer.
  EXPECT_EQ(HalveImage(copy, 2, true), 1);
  EXPECT_EQ(copy[0], 200);
  EXPECT_EQ(copy[1], 100);
  EXPECT_EQ(copy[2], 40);
  // 255 >> 2 = 63: the three clear pixels count in the alpha, though not in the colour.
  EXPECT_EQ(copy[3], 63);
  // The first call has overwritten the copy, so the second needs a fresh block.
  memcpy(copy, block, 16);
  HalveImage(copy, 2, false);
  // Without the alpha flag all four pixels weigh the same: 350 >> 2 = 87 instead of 200. The alpha
  // is not averaged either, or copy[3] would be 63.
  EXPECT_EQ(copy[0], (10 + 90 + 50 + 200) >> 2);
  EXPECT_EQ(copy[3], 0);
  // A side of 1 cannot be halved and stays 1.
  EXPECT_EQ(HalveImage(copy, 1, true), 1);
  // With a size limit of 256 a 1024 picture is halved twice.
  Raw("data/pic/big.raw", 1024 * 1024 * 3);
  std::vector<uint8_t> pixels;
  int side = 0, bits, test, levels = -1;
  uint8_t average[4];
  // The counter is global, so only its change is compared.
  int before = ReducedImageCount;
  ASSERT_EQ(ReadRawImage(&pixels, "data\\pic\\big.raw", &side, &bits, &test, &levels, 256, false, average), 0);
  EXPECT_EQ(side, 256);
  // It counts pictures, not steps: 1024 to 512 to 256 is two halvings but adds one.
  EXPECT_EQ(ReducedImageCount, before + 1);
}

// A DDS file written out by hand from its layout: a 4 x 4 R5G6B5 picture
// of one level, every pixel pure red (0xF800).
std::vector<uint8_t> HandMadeDds() {
  std::vector<uint8_t> b;
  // Words go out low byte first whatever the machine's own order, so 0x20534444 becomes 44 44 53
  // 20.
  auto put = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(0x20534444);                 // "DDS "
  put(124);                        // header size
  put(0x1 | 0x2 | 0x4 | 0x1000 | 0x8);  // caps, height, width, pixel format, pitch
  put(4);                          // height
  put(4);                          // width
  // Bytes in a row: 4 pixels x 2.
  put(8);                          // pitch
  put(0);                          // depth
  // The mip map count flag is not set above, and the reader has to take this 0 as one level.
  put(0);                          // mip map count
  // Reserved words. With them the header comes to its 124 bytes, and the pixels start at 128 after
  // the magic word.
  for (int i = 0; i < 11; ++i) put(0);
  put(32);                         // pixel format size
  put(0x40);                       // RGB
  put(0);                          // four cc
  put(16);                         // bits
  // The bit masks of red, green, blue and alpha.
  put(0xF800), put(0x07E0), put(0x001F), put(0);
  put(0x1000);                     // texture
  for (int i = 0; i < 4; ++i) put(0);
  for (int i = 0; i < 16; ++i) b.push_back(0x00), b.push_back(0xF8);
  return b;
}

TEST_F(TexturesTest, DdsReadFromItsLayoutAndWrittenBack) {
  std::vector<uint8_t> bytes = HandMadeDds();
  ASSERT_EQ(bytes.size(), 128u + 32u);
  DdsImage image;
  ASSERT_TRUE(DecodeDds(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.format, FMT_R5G6B5);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.levels, 1);
  RgbaImage rgba;
  rgba.width = rgba.height = 4;
  // 8 is the pitch of the level. The five red bits are all set and have to widen to 255, not to
  // 248.
  DecodeLevel(image.data[0].data(), 8, image.format, rgba);
  EXPECT_EQ(rgba.pixels[0], 255);
  EXPECT_EQ(rgba.pixels[1], 0);
  // Byte for byte, so the writer also has to choose the same flags, the pitch and the count of 0
  // for a single level.
  EXPECT_EQ(EncodeDds(image), bytes);
  // Short, oversized and unknown files are refused.
  EXPECT_FALSE(DecodeDds(bytes.data(), bytes.size() - 1, &image));
  std::vector<uint8_t> wide = bytes;
  // The width is the word at offset 16: 0x2000 = 8192.
  wide[16] = 0, wide[17] = 0x20;  // width 8192
  EXPECT_FALSE(DecodeDds(wide.data(), wide.size(), &image));
  std::vector<uint8_t> deep = bytes;
  // Byte 10 holds bits 16 to 23 of the flags, so 0x02 there is 0x20000.
  deep[8] |= 0x02, deep[10] |= 0x02;  // mip map count flag
  // The count is at offset 28. A 4 x 4 picture has at most three levels: 4, 2 and 1.
  deep[28] = 9;                        // 9 levels of a 4 x 4
  EXPECT_FALSE(DecodeDds(deep.data(), deep.size(), &image));
}

TEST_F(TexturesTest, TheDdsCacheRoundTrip) {
  testing::ScopedRecordingDevice device;
  TextureDxtSupported = 1;
  Texture* t = Road();
  ASSERT_NE(t, DefaultTexture());
  // A total and not a difference, so the counter has to be 0 when the case starts.
  EXPECT_EQ(DdsFilesWritten, 1);
  ASSERT_TRUE(PathExists("data\\dds\\road.dds"));
  std::vector<uint8_t> cache = testing::ReadFileBytes("data/dds/road.dds");
  DdsImage image;
  ASSERT_TRUE(DecodeDds(cache.data(), cache.size(), &image));
  EXPECT_EQ(image.format, FMT_DXT1);
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(device.api().objects.at(t->picture).format, FMT_DXT1);
  // The next start reads the cache and writes nothing.
  ReleaseAllTextures(true);
  // The caller still asks for R5G6B5; the format of the cache wins.
  t = GetTexture("road", FMT_R5G6B5);
  EXPECT_EQ(DdsFilesWritten, 1);
  EXPECT_EQ(t->format, FMT_DXT1);
  EXPECT_EQ(t->width, 64);
  // A picture newer than its cache makes the cache again.
  SetFileLastWriteTime("data\\pic\\road.raw", FileLastWriteTime("data\\dds\\road.dds") + 10000000);
  ReleaseAllTextures(true);
  GetTexture("road", FMT_R5G6B5);
  EXPECT_EQ(DdsFilesWritten, 2);
  // Half size from the cache (the picture older than it again).
  SetFileLastWriteTime("data\\pic\\road.raw", FileLastWriteTime("data\\dds\\road.dds") - 10000000);
  // 64 / 2 = 32. The textures are released next so that the name is loaded again under the new
  // setting.
  HalfTexRes = 1;
  ReleaseAllTextures(true);
  EXPECT_EQ(GetTexture("road", FMT_R5G6B5)->width, 32);
}

// "Half Tex Res " changed in the options: the .raw pictures are read again
// at the new size into the entries they had, so that the materials made on
// them (and the meshes holding those) stay valid; other pictures stay.
TEST_F(TexturesTest, ReloadingTheRawPicturesKeepsTheEntriesAndTheirMaterials) {
  testing::ScopedRecordingDevice device;
  // Without compression the picture comes from the .raw file and not from a DDS cache.
  TextureCompress = 0;
  Texture* road = Road();
  ASSERT_NE(road, DefaultTexture());
  ASSERT_EQ(road->width, 64);
  Texture* made = CreateTexture("made", 8, 8, FMT_A8R8G8B8, false, 1, false);
  ASSERT_NE(made, nullptr);
  const GfxHandle madePicture = made->picture;
  // Materials are found by their texture's address and the numbers beside it, so a new entry for
  // "road" would leave this one out of reach.
  Material* material = CreateMaterial(road, 0, 0, 1, 0, nullptr);
  HalfTexRes = 1;
  ReloadRawTexturePictures();
  EXPECT_EQ(GetTexture("road", FMT_R5G6B5), road);
  EXPECT_EQ(road->width, 32);
  EXPECT_NE(road->picture, 0u);
  // The picture on the device has to be the new one too, not just the width noted in the entry.
  EXPECT_EQ(device.api().objects.at(road->picture).width, 32);
  EXPECT_EQ(made->picture, madePicture) << "a picture the program made has no file to read";
  EXPECT_EQ(FindMaterial(road, 0, 0, 1, 0, nullptr), material);
  HalfTexRes = 0;
  ReloadRawTexturePictures();
  EXPECT_EQ(road->width, 64);
  // The fixture does not release materials. This runs while the device still exists, as it was
  // declared first and goes last.
  ReleaseAllMaterials(true);
}

TEST_F(TexturesTest, FailedLoadsHandOutTheDefaultAndKeepTheEntry) {
  testing::ScopedRecordingDevice device;
  Texture* missing = GetTexture("nothing", FMT_R5G6B5);
  EXPECT_EQ(missing, DefaultTexture());
  // The failed load leaves an entry under the name. The second call finds it and returns it
  // without a picture, so a caller can get either pointer for the same missing file.
  Texture* entry = GetTexture("nothing", FMT_R5G6B5);
  EXPECT_NE(entry, DefaultTexture());
  EXPECT_EQ(entry->picture, 0u);
  Texture* out = nullptr;
  // The results tell the failures apart: -1 for an empty name, -2 for a file that is not there, -3
  // for one that cannot be decoded.
  EXPECT_EQ(LoadNamedTexture("", FMT_R5G6B5, &out), -1);
  EXPECT_EQ(LoadTextureFile("x", "data\\pic\\none.jpg", FMT_R5G6B5, &out), -2);
  testing::WriteFileText("data/pic/junk.jpg", "not a picture");
  EXPECT_EQ(LoadTextureFile("junk", "data\\pic\\junk.jpg", FMT_R5G6B5, &out), -3);
  EXPECT_EQ(out, DefaultTexture());
}

TEST_F(TexturesTest, NamesFromModelsStayInsideThePictureFolder) {
  char path[96];
  NamedTexturePath("../../etc/passwd", path, sizeof path);
  EXPECT_EQ(std::string(path).find(".."), std::string::npos);
  EXPECT_EQ(std::string(path).find('/'), std::string::npos);
  // rfind from position 0 can only match at the start, so this asks for a prefix.
  EXPECT_EQ(std::string(path).rfind("data\\pic\\", 0), 0u);
  NamedTexturePath("sub\\wall", path, sizeof path);
  // The folder prefix alone has two backslashes, so the one in the name must be gone.
  EXPECT_EQ(std::count(path, path + strlen(path), '\\'), 2);
}

TEST_F(TexturesTest, AlphaTestTexturesTurnTheTestOnWhenBound) {
  testing::ScopedRecordingDevice device;
  Raw("data/pic/fence.raw", 8 * 8 * 3);
  Raw("data/pic/fenceATEST.raw", 8 * 8, 255);
  TextureCompress = 0;
  // The suffix overrides the format asked for, as R5G6B5 has no alpha bit to test.
  Texture* t = GetTexture("fenceATEST", FMT_R5G6B5);
  ASSERT_NE(t, DefaultTexture());
  EXPECT_EQ(t->alphaRef, 128);
  EXPECT_EQ(t->format, FMT_A1R5G5B5);
  t->Bind(0);
  EXPECT_EQ(GfxGetRenderState(RS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(GfxGetRenderState(RS_ALPHAREF), 128u);
  // Binding a texture without the test has to switch it off again, or the state would carry over
  // to whatever is drawn next.
  DefaultTexture()->Bind(0);
  EXPECT_EQ(GfxGetRenderState(RS_ALPHATESTENABLE), 0u);
}

}  // namespace
}  // namespace qov
