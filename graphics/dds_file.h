// DDS files: the cache of compressed copies of .raw textures in data\dds,
// and cube maps. Read and written field by field; a reader takes only what
// it can bound (square or rectangular levels of at most 4096 pixels, the
// formats the texture manager makes, the data the header promises).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

constexpr int DDS_HEADER_SIZE = 124;
constexpr int DDS_MAX_SIDE = 4096;

struct DdsImage {
  int32_t format = 0;  // FMT_ value
  int width = 0, height = 0;
  int levels = 1;
  bool cube = false;
  std::vector<std::vector<uint8_t>> data;  // face x levels + level, each level's bytes packed
};

// The header fields the cache check reads: false when the bytes do not
// start with the magic and a full header.
bool ReadDdsHeader(const uint8_t* bytes, size_t size, int* headerSize, int* width, int* height);
// The whole file; false for anything it cannot bound.
bool DecodeDds(const uint8_t* bytes, size_t size, DdsImage* out);
std::vector<uint8_t> EncodeDds(const DdsImage& image);

}  // namespace qov
