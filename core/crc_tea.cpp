/*
 * Computes CRC-32 check words with a table of 256 entries, and enciphers or deciphers 64-bit
 * blocks with TEA. Crc32MakeTable has to run before any of the add functions, because with a table
 * of zeros they merely shift bytes through the register. Each add function takes the running value
 * and returns the new one, so calls can be chained in a fixed order.
 */
#include "core/crc_tea.h"

namespace qov {

uint32_t Crc32Table[256];

void Crc32MakeTable() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    Crc32Table[i] = r;
  }
}

uint32_t Crc32AddWord(uint32_t crc, uint16_t value) {
  crc = Crc32AddByte(crc, static_cast<uint8_t>(value));
  return Crc32AddByte(crc, static_cast<uint8_t>(value >> 8));
}

uint32_t Crc32AddDword(uint32_t crc, uint32_t value) {
  for (int i = 0; i < 4; ++i) crc = Crc32AddByte(crc, static_cast<uint8_t>(value >> (8 * i)));
  return crc;
}

uint32_t Crc32AddBytes(uint32_t crc, const void* buffer, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  for (size_t i = 0; i < n; ++i) crc = Crc32AddByte(crc, p[i]);
  return crc;
}

uint32_t Crc32AddString(uint32_t crc, const char* text) {
  for (const char* p = text; p && *p; ++p) {
    // The int8_t step makes the widening the same whether plain char is signed or not: 0x80
    // becomes 0xFFFFFF80.
    uint32_t widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    crc = (crc << 8 | widened) ^ Crc32Table[crc >> 24];
  }
  return crc;
}

namespace {
constexpr uint32_t kTeaDelta = 0x9E3779B9u;
}

void TeaEncipher(const uint32_t in[2], uint32_t out[2], const uint32_t key[4]) {
  // Working on copies lets in and out be the same block.
  uint32_t v0 = in[0], v1 = in[1], sum = 0;
  for (int i = 0; i < 32; ++i) {
    sum += kTeaDelta;
    v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
    v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
  }
  out[0] = v0;
  out[1] = v1;
}

void TeaDecipher(const uint32_t in[2], uint32_t out[2], const uint32_t key[4]) {
  // This is 32 times the delta, modulo 2^32, the sum at which enciphering ends. The rounds are
  // undone from there, v1 before v0.
  uint32_t v0 = in[0], v1 = in[1], sum = 0xC6EF3720u;
  for (int i = 0; i < 32; ++i) {
    v1 -= ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
    v0 -= ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
    sum -= kTeaDelta;
  }
  out[0] = v0;
  out[1] = v1;
}

}  // namespace qov
