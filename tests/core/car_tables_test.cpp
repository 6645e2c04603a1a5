/*
 * Checks that a car is found by its short code and by its full name, each giving -1 when nothing
 * matches.
 */
#include "core/car_tables.h"

#include <gtest/gtest.h>

namespace qov {
namespace {

TEST(CarTablesTest, Lookups) {
  struct Row {
    const char* text;
    int code;
    int name;
  };
  // Letter case does not matter, but a trailing blank does.
  const Row rows[] = {
      {"VZA", 0, -1},        {"vza", 0, -1},          {"HJU", 17, -1},          {"ZK2", 5, 5},
      {"tovin gti", -1, 0},  {"GORLAN GTR", -1, 17},  {"Formula Trevan", -1, 14}, {"XYZ", -1, -1},
      {"", -1, -1},          {"VZA ", -1, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindCarCode(row.text), row.code) << row.text;
    EXPECT_EQ(FindCarName(row.text), row.name) << row.text;
  }
  EXPECT_EQ(FindCarCode(nullptr), -1);
}

}  // namespace
}  // namespace qov
