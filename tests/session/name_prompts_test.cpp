// The names typed for the lap data file: a fit name arms the viewed car's
// recorder, an empty one disarms it, and a name that could reach outside
// its folder is refused with the recorder left as it was.
#include <gtest/gtest.h>

#include <string>

#include "car/car.h"
#include "core/text_fields.h"
#include "session/game_session.h"
#include "tests/session/session_fixture.h"

namespace qov::testing {
namespace {

using NamePromptsTest = SessionTest;

TEST_F(NamePromptsTest, TheLapDataNameArmsTheViewedCarsRecorder) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  Car* car = session->viewedCar;
  ASSERT_NE(car, nullptr);
  SetLapDataName(session, "mylap");
  EXPECT_EQ(car->recorderState, 1);
  EXPECT_STREQ(car->recorderName, "mylap");
  EXPECT_EQ(LastMessage(), "Next lap data output to file mylap.raf");
  for (const char* refused : {"..\\x", "a/b", "c:x", "..", "a\\b", "x\x01y"}) {
    SetLapDataName(session, refused);
    EXPECT_EQ(LastMessage(), "Invalid characters") << refused;
    EXPECT_EQ(car->recorderState, 1) << refused;
    EXPECT_STREQ(car->recorderName, "mylap") << refused;
  }
  SetLapDataName(session, "");
  EXPECT_EQ(car->recorderState, 0);
  EXPECT_EQ(LastMessage(), "No data will be output to file");
}

TEST(FileNameTest, NamesThatCouldLeaveTheirFolderAreRefused) {
  const struct {
    const char* name;
    bool refused;
  } rows[] = {{"lap1", false},  {"my lap", false}, {"a.b", false},  {"", false},     {"..", true},
              {"a..b", true},   {"..\\x", true},   {"a/b", true},   {"a\\b", true},  {"c:x", true},
              {"tab\there", true}, {"del\x7f", true}, {"\xe9t\xe9", false}};
  for (const auto& r : rows) EXPECT_EQ(IsRefusedFileName(r.name), r.refused) << r.name;
}

}  // namespace
}  // namespace qov::testing
