#include "net/track_table.h"

#include <gtest/gtest.h>

#include <string>

namespace qov {
namespace {

// A track is found by the first two letters of a code or world name,
// without regard to case.
TEST(TrackTableTest, TracksAreFoundByTheirFirstTwoLetters) {
  struct Row {
    const char* code;
    int row;
    const char* name;
  } rows[] = {
      {"DQ", 0, "Dqarrin"},   {"dq1", 0, "Dqarrin"},  {"Cv2R", 1, "Cvessa"}, {"qbarrow", 3, "Qbarrow"},
      {"OE", 6, "Oeskera"},   {"XX", -1, nullptr},    {"D", -1, nullptr},    {"", -1, nullptr},
      {"QD", -1, nullptr},
  };
  for (const Row& r : rows) {
    const char* name = "unset";
    EXPECT_EQ(FindTrackCode(r.code, &name), r.row) << r.code;
    if (r.name) {
      EXPECT_EQ(std::string(name), r.name) << r.code;
    } else {
      EXPECT_EQ(name, nullptr) << r.code;
    }
  }
  EXPECT_EQ(FindTrackCode(nullptr), -1);
  EXPECT_EQ(FindTrackCode("lq"), 5);
}

}  // namespace
}  // namespace qov
