// seeds: data/skins/*.jpg
// JPEG pictures through libjpeg-turbo, as skins and backgrounds are read.
#include <cstddef>
#include <cstdint>

#include "graphics/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qov::RgbaImage image;
  if (qov::DecodeJpeg(data, size, &image)) {
    if (image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
  }
  return 0;
}
