// PNG pictures for tests: 8-bit grey or RGB images written with stored (not
// compressed) deflate blocks, and read back in the same form, so expected
// pictures can be committed and compared and looked at in any viewer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::testing {

struct GreyImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row, 0 black .. 255 white
};

// 8-bit RGB, three bytes a pixel (screenshots).
struct ColourImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // red, green, blue, row by row
};

std::vector<uint8_t> EncodePng(const GreyImage& image);
std::vector<uint8_t> EncodePng(const ColourImage& image);
bool WritePng(const std::string& path, const ColourImage& image);
bool DecodePng(const std::vector<uint8_t>& bytes, ColourImage& image);
bool ReadPng(const std::string& path, ColourImage& image);
bool WritePng(const std::string& path, const GreyImage& image);
// Reads a grey PNG as EncodePng writes it; false for anything else.
bool DecodePng(const std::vector<uint8_t>& bytes, GreyImage& image);
bool ReadPng(const std::string& path, GreyImage& image);

}  // namespace qov::testing
