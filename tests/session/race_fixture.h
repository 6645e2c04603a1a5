// A race record made current for one test, with the multiplayer state, the
// message lines and the sounds asked for reset around it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/race.h"

namespace qov::testing {

// The CRC-32 register as the bits of a long division: each input bit shifts
// in at the bottom, and the polynomial is taken off whenever a one leaves
// the top. Written apart from the program's table-driven register.
uint32_t DividedBits(uint32_t reg, const std::vector<uint8_t>& bytes);

// A player record as its program would send it.
PlayerInfo Info(const char* name, int connection, int kind, int id);

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a trusted player (this program's record) and gives it a bare car.
  RacePlayer& AddWithCar(const char* name, int connection, int kind, int id);
  // The live message lines, oldest first.
  static std::vector<std::string> Lines();
  // The samples asked for since the test began.
  static std::vector<int>& Sounds();

  std::unique_ptr<Race> race;
};

}  // namespace qov::testing
