// A data file's bytes built in memory with the write calls of DataFile, so
// that one field list writes both the file and the image that tests and
// the fuzz targets read back.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/data_file.h"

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

// The bytes of a file whose body `write` writes (header byte 0).
template <typename Write>
std::vector<uint8_t> FileImage(const char* magic, int version, Write write) {
  FileImageWriter image(magic, 0, version);
  write(image);
  return image.bytes;
}

// A file's bytes read as the file would be: the header checked (a version
// above `maxVersion` refused), then `read` takes the body. False when
// either refuses.
template <typename Read>
bool ReadFileImage(const uint8_t* data, size_t size, const char* magic, int maxVersion, Read read) {
  DataFile file;
  int header = 0, version = 0;
  if (!file.OpenImage(data, size, magic, &header, &version, maxVersion)) return false;
  return read(file);
}

}  // namespace qov
