// Little-endian fields of packets and records held as bytes: every packet
// is built and read field by field, whatever the machine's byte order.
#pragma once
#include <cstdint>

namespace qov {

inline void PutU16(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out + 2, v >> 16);
}
inline uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }
inline uint32_t GetU32(const uint8_t* in) { return GetU16(in) | static_cast<uint32_t>(GetU16(in + 2)) << 16; }

}  // namespace qov
