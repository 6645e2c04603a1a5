// Inputs of the fuzz targets whose files begin with a six-letter magic, a
// zero and a format byte: an input without the magic is also tried behind
// a good header, so that the search reaches the checks of the body and not
// only the header's.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace qov::fuzz {

inline bool HasMagic(const uint8_t* data, size_t size, const char magic[6]) {
  return size >= 6 && memcmp(data, magic, 6) == 0;
}

inline std::vector<uint8_t> BehindHeader(const char magic[6], uint8_t format, const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(magic, magic + 6);
  file.push_back(0);
  file.push_back(format);
  file.insert(file.end(), data, data + size);
  return file;
}

}  // namespace qov::fuzz
