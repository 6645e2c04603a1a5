// Little-endian bytes written out by hand for format fixtures: a test lays
// out a file field by field from the format's table, independently of the
// program's own writers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qov::testing {

struct Bytes {
  std::vector<uint8_t> data;

  Bytes& U8(int v) {
    data.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& U16(int v) {
    U8(v & 0xFF);
    return U8((v >> 8) & 0xFF);
  }
  Bytes& I32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    U16(static_cast<int>(u & 0xFFFF));
    return U16(static_cast<int>(u >> 16));
  }
  Bytes& F32(float v) {
    int32_t bits;
    memcpy(&bits, &v, 4);
    return I32(bits);
  }
  // Exactly n bytes: the text, then zeros.
  Bytes& Text(const std::string& text, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(i < text.size() ? text[i] : 0);
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  Bytes& Append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
  Bytes& Append(const Bytes& more) { return Append(more.data); }
  size_t size() const { return data.size(); }
};

}  // namespace qov::testing
