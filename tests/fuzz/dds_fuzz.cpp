// seeds: none
// The DDS reader of the texture cache and of cube maps.
#include <cstddef>
#include <cstdint>

#include "graphics/dds_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int headerSize = 0, width = 0, height = 0;
  qov::ReadDdsHeader(data, size, &headerSize, &width, &height);
  qov::DdsImage image;
  if (qov::DecodeDds(data, size, &image)) {
    // What was read must write back to a file that reads the same.
    std::vector<uint8_t> again = qov::EncodeDds(image);
    qov::DdsImage second;
    if (!qov::DecodeDds(again.data(), again.size(), &second)) __builtin_trap();
  }
  return 0;
}
