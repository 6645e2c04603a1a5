// CRC-32 check words over game state, car parameters, player records and
// network requests (both ends of a connection must get the same values, so
// the update rule is part of the protocol), and the published TEA block
// cipher that scrambles the set-up block of player records.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

extern uint32_t Crc32Table[256];

// Polynomial 0x04C11DB7, most significant bit first.
void Crc32MakeTable();

// The shift-in register: the new byte enters at the low end and the table
// entry of the byte that leaves at the top is xored in.
inline uint32_t Crc32AddByte(uint32_t crc, uint8_t byte) { return (crc << 8 | byte) ^ Crc32Table[crc >> 24]; }
// Low byte, then high byte.
uint32_t Crc32AddWord(uint32_t crc, uint16_t value);
// Four bytes, lowest first.
uint32_t Crc32AddDword(uint32_t crc, uint32_t value);
uint32_t Crc32AddBytes(uint32_t crc, const void* buffer, size_t n);
// Each character is widened as a signed byte before it is or-ed in, so a
// character of code 128 or more also sets the upper bits of the shifted
// register; peers rely on this, and it differs from Crc32AddBytes.
uint32_t Crc32AddString(uint32_t crc, const char* text);

// TEA: 64-bit block as two words, 128-bit key as four words, 32 rounds.
void TeaEncipher(const uint32_t in[2], uint32_t out[2], const uint32_t key[4]);
void TeaDecipher(const uint32_t in[2], uint32_t out[2], const uint32_t key[4]);

}  // namespace qov
