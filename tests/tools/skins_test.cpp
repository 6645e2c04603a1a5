/*
 * Builds the sample data in a temporary folder, then decodes with libjpeg the default skins and
 * those named after each car's colour sets. A skin passes when it can be read, is square and is at
 * least 128 pixels wide. A few are also compared pixel for pixel, and the writer is given bad
 * input that it must turn down.
 */
#include "tools/content/skins.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/car_tables.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"
#include "tools/content/sample_cars.h"

namespace qov {
namespace {

// Decodes a whole JPEG file; false when libjpeg cannot read it.
bool DecodeJpeg(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    // Reading the header sets a default output format, so the choice of RGB must come after it and
    // before decompression starts; the three bytes a pixel below depend on it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    rgb->resize(static_cast<size_t>(*width) * *height * 3);
    while (info.output_scanline < info.output_height) {
      // Rows are packed without padding: at a width of 128, row 2 starts at byte 768. libjpeg
      // advances output_scanline itself.
      JSAMPROW row = &(*rgb)[static_cast<size_t>(info.output_scanline) * *width * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  fclose(f);
  return ok;
}

class SkinsTest : public testing::InTempDir {};

TEST_F(SkinsTest, EveryDefaultSkinIsARealPicture) {
  std::string error;
  ASSERT_TRUE(content::BuildSampleData("out", error)) << error;
  std::vector<std::string> names = {"HEL_DEFAULT.jpg"};
  for (const char* code : CarCodes) names.push_back(std::string(code) + "_DEFAULT.jpg");
  // A car drawn in a colour set of its definition loads the skin of that
  // set's name.
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    const content::CarDefinitionData car = content::SampleCarDefinition(i);
    ASSERT_FALSE(car.colourSets.empty());
    for (const CarColours& set : car.colourSets) {
      // The length is bounded because a set's name may fill its array with no terminator.
      names.push_back(std::string(CarCodes[i]) + "_" + std::string(set.name, strnlen(set.name, sizeof set.name)) +
                      ".jpg");
    }
  }
  std::vector<uint8_t> first;
  for (const std::string& name : names) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(DecodeJpeg("out/data/skins/" + name, &w, &h, &rgb)) << name;
    EXPECT_EQ(w, h) << name;
    EXPECT_GE(w, 128) << name;
    // Defaults are listed before colour sets, so this picture is held before the red and blue ones
    // are compared with it.
    if (name == "VZA_DEFAULT.jpg") first = rgb;
    if (name == "VQA_DEFAULT.jpg" || name == "VZA_RED.jpg" || name == "VZA_BLUE.jpg") {
      EXPECT_NE(rgb, first) << name;  // cars and their colour sets differ by colour
    }
  }
}

TEST_F(SkinsTest, EncoderRefusesBadInput) {
  // A 4 by 4 picture needs 48 bytes, not 10.
  EXPECT_FALSE(content::WriteJpegFile("x.jpg", 4, 4, std::vector<uint8_t>(10), 85));
  EXPECT_FALSE(content::WriteJpegFile("x.jpg", 0, 4, {}, 85));
  EXPECT_FALSE(content::WriteJpegFile("missing/x.jpg", 1, 1, {1, 2, 3}, 85));
  std::string error;
  EXPECT_FALSE(content::WriteDefaultSkins("nowhere", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace qov
