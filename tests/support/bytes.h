// Bytes of a file or packet written out by hand in a test, field by field
// and little-endian, as a format's layout lists them.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace qov::testing {

// Little-endian bytes of a record, built field by field.
struct Bytes {
  std::vector<uint8_t> data;
  Bytes& Byte(int v) {
    data.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& Short(int v) { return Byte(v).Byte(v >> 8); }
  Bytes& Int(int32_t v) { return Short(v).Short(static_cast<int32_t>(static_cast<uint32_t>(v) >> 16)); }
  Bytes& Float(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return Int(static_cast<int32_t>(u));
  }
  // A zero-padded text field of n bytes.
  Bytes& Raw(const char* text, int n) {
    for (int i = 0; i < n; ++i) Byte(i < static_cast<int>(strlen(text)) ? text[i] : 0);
    return *this;
  }
  Bytes& Append(const Bytes& more) {
    data.insert(data.end(), more.data.begin(), more.data.end());
    return *this;
  }
};

}  // namespace qov::testing
