// A data file's bytes built in memory with the write calls of DataFile, so
// that one field list writes both the file and the image that tests and
// the fuzz targets read back.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace qov {

struct FileImageWriter {
  std::vector<uint8_t> bytes;

  FileImageWriter(const char* magic, int headerByte, int version) : bytes(magic, magic + 6) {
    bytes.push_back(static_cast<uint8_t>(headerByte));
    bytes.push_back(static_cast<uint8_t>(version));
  }
  void WriteShort(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void WriteInt(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void WriteFloat(float v) {
    uint32_t u;
    memcpy(&u, &v, sizeof u);
    WriteInt(static_cast<int32_t>(u));
  }
};

}  // namespace qov
