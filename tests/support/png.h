// PNG pictures for tests: 8-bit grey images written with stored (not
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

std::vector<uint8_t> EncodePng(const GreyImage& image);
bool WritePng(const std::string& path, const GreyImage& image);
// Reads a grey PNG as EncodePng writes it; false for anything else.
bool DecodePng(const std::vector<uint8_t>& bytes, GreyImage& image);
bool ReadPng(const std::string& path, GreyImage& image);

}  // namespace qov::testing
