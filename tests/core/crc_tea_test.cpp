#include "core/crc_tea.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qov {
namespace {

class Crc32Test : public ::testing::Test {
 protected:
  void SetUp() override { Crc32MakeTable(); }
};

TEST_F(Crc32Test, TableEntries) {
  struct Row {
    int index;
    uint32_t value;
  } rows[] = {{0, 0}, {1, 0x04C11DB7u}, {128, 0x690CE0EEu}, {255, 0xB1F740B4u}};
  for (const Row& r : rows) EXPECT_EQ(Crc32Table[r.index], r.value) << "entry " << r.index;
}

TEST_F(Crc32Test, ShiftInRegister) {
  // The byte enters at the low end; the entry of the byte leaving the top is
  // xored in.
  // Entry 0x12 by hand: 0x12000000 shifted left eight times, xored with
  // the polynomial after each 1 that leaves the top, is 0x4593E01E.
  EXPECT_EQ(Crc32AddByte(0x12345678u, 0xAB), 0x345678ABu ^ 0x4593E01Eu);
}

TEST_F(Crc32Test, WiderFormsAreByteSequences) {
  uint32_t bytes = 0xFFFFFFFFu;
  for (uint8_t b : {0x01, 0x02, 0x03, 0x04}) bytes = Crc32AddByte(bytes, b);
  EXPECT_EQ(Crc32AddDword(0xFFFFFFFFu, 0x04030201u), bytes);

  uint32_t word = Crc32AddByte(Crc32AddByte(7, 0x34), 0x12);
  EXPECT_EQ(Crc32AddWord(7, 0x1234), word);
}

TEST_F(Crc32Test, StringWidensSignedCharacters) {
  const char* ascii = "Dunmirren GP";
  EXPECT_EQ(Crc32AddString(99, ascii), Crc32AddBytes(99, ascii, strlen(ascii)));

  const char accented[] = {'c', 'a', 'f', static_cast<char>(0xE9), 0};
  EXPECT_NE(Crc32AddString(99, accented), Crc32AddBytes(99, accented, 4));
  // From 99 the register is 0x63636166 after "caf" (no entry xored while
  // the top byte is 0); then 0xE9 widened sets the upper bits: 0xFFFFFFE9,
  // against 0x636166E9 for the plain byte, both xored with entry 0x63.
  EXPECT_EQ(Crc32AddBytes(99, accented, 3), 0x63636166u);
  EXPECT_EQ(Crc32AddString(99, accented), 0x5E191FA7u);
  EXPECT_EQ(Crc32AddBytes(99, accented, 4), 0xC28786A7u);
}

TEST(TeaTest, PublishedVectors) {
  struct Row {
    uint32_t key[4];
    uint32_t plain[2];
    uint32_t cipher[2];
  } rows[] = {
      {{0, 0, 0, 0}, {0, 0}, {0x41EA3A0Au, 0x94BAA940u}},
  };
  for (const Row& r : rows) {
    uint32_t out[2];
    TeaEncipher(r.plain, out, r.key);
    EXPECT_EQ(out[0], r.cipher[0]);
    EXPECT_EQ(out[1], r.cipher[1]);
    uint32_t back[2];
    TeaDecipher(out, back, r.key);
    EXPECT_EQ(back[0], r.plain[0]);
    EXPECT_EQ(back[1], r.plain[1]);
  }
}

TEST(TeaTest, RoundTripWithBuiltKey) {
  const uint32_t key[4] = {0xDEADBEEFu, 0x01234567u, 0x89ABCDEFu, 0x0BADF00Du};
  for (uint32_t seed = 0; seed < 64; ++seed) {
    uint32_t block[2] = {seed * 2654435761u, ~seed * 40503u};
    uint32_t enciphered[2], deciphered[2];
    TeaEncipher(block, enciphered, key);
    EXPECT_FALSE(enciphered[0] == block[0] && enciphered[1] == block[1]);
    TeaDecipher(enciphered, deciphered, key);
    EXPECT_EQ(deciphered[0], block[0]);
    EXPECT_EQ(deciphered[1], block[1]);
  }
}

}  // namespace
}  // namespace qov
