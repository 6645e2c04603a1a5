// The race event packets the link builds from a player's facts: the split
// tags and the lap and split layouts, against bytes written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "karvo/karvo.h"

namespace qov {
namespace {

TEST(KarvoEventsTest, SplitTagsFollowTheSplitPacketsNumbering) {
  // The argument is the check point + 1, as the split game packet
  // carries it: check points 2, 3 and 4 are the three splits.
  struct Row {
    int argument;
    const char* tag;
  } rows[] = {{3, "SP1"}, {4, "SP2"}, {5, "SP3"}, {0, "SP1"}, {2, "SP1"}, {6, "SP3"}, {200, "SP3"}, {-5, "SP1"}};
  for (const Row& r : rows) EXPECT_STREQ(SplitTag(r.argument), r.tag) << r.argument;
}

KarvoPlayerFacts Ann() {
  KarvoPlayerFacts f;
  strcpy(f.userName, "annuser");
  strcpy(f.playerName, "Ann");
  strcpy(f.carCode, "VZA");
  f.index = 2;
  f.playerId = 7;
  return f;
}

TEST(KarvoEventsTest, LapPacketBytes) {
  std::vector<uint8_t> expected(92, 0);
  const uint8_t tag[] = {'L', 'A', 'P', 0};
  memcpy(expected.data(), tag, 4);
  memcpy(expected.data() + 4, "annuser", 7);
  memcpy(expected.data() + 28, "Ann", 3);
  memcpy(expected.data() + 52, "VZA", 3);
  // 9134 hundredths: 1 minute, 31 seconds, 34 hundredths.
  expected[84] = 1;
  expected[85] = 31;
  expected[86] = 34;
  expected[88] = 2;
  expected[89] = 7;
  uint8_t p[KARVO_LAP_SIZE];
  BuildLapPacket(Ann(), 9134, p);
  EXPECT_EQ(std::vector<uint8_t>(p, p + KARVO_LAP_SIZE), expected);
}

TEST(KarvoEventsTest, SplitPacketBytes) {
  // 6543 hundredths: 1:05.43; the last two bytes are the link's sequence.
  const uint8_t expected[12] = {'S', 'P', '2', 0, 1, 5, 43, 0, 2, 7, 0, 0};
  uint8_t p[KARVO_SPLIT_SIZE];
  BuildSplitPacket(Ann(), 4, 6543, p);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 12), std::vector<uint8_t>(expected, expected + 12));
}

}  // namespace
}  // namespace qov
