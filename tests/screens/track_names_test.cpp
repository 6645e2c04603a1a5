// The configuration code table on the sample data: the codes a host names
// its track by, with the names of the configurations of this computer's
// worlds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/track_names.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/track_world.h"

namespace qov {
namespace {

using TrackNamesTest = testing::FrontEndTest;

TEST_F(TrackNamesTest, ConfigurationCodesNameTheConfigurationsOfTheWorldsHere) {
  char names[MAX_CONFIGURATIONS][17];
  ASSERT_EQ(ReadWorldConfigurationNames("DQ2", names), 1);
  EXPECT_STREQ(names[0], "Autocross");
  ConfigurationCodeTable table;
  table.Build();
  struct Row {
    const char* code;
    const char* name;  // null: not in the table
  };
  const Row rows[] = {
      {"DQ1", "Dqarrin Grand Prix"},
      {"dq2", "Dqarrin National"},
      {"DQ3R", "Dqarrin Sprint"},  // the reversed mark is no part of the code
      {"DQ4", nullptr},            // the Autocross of DQ2 is configuration 1: DQ1 is the first world's
      {"CV1", nullptr},            // no world of that track here
      {"", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    const char* found = table.Find(r.code);
    if (r.name) {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, r.name);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  // A world cut short names nothing, and a name that would leave the folder
  // reads no file.
  const std::vector<uint8_t> whole = testing::ReadFileBytes("data/wld/DQ1.wld");
  ASSERT_GT(whole.size(), 300u);
  // The header, the material values and the counts, and half a name.
  testing::WriteFileBytes("data/wld/DQ9.wld", std::vector<uint8_t>(whole.begin(), whole.begin() + 70));
  EXPECT_EQ(ReadWorldConfigurationNames("DQ9", names), 0);
  EXPECT_EQ(ReadWorldConfigurationNames("../wld/DQ1", names), 0);
}

}  // namespace
}  // namespace qov
