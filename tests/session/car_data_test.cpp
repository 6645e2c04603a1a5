// A player's car data filled from the local choices and an AI's, over the
// sample cars, and sent as packet 5.
#include <cstring>
#include <filesystem>

#include "ai/ai.h"
#include "core/config.h"
#include "core/data_file.h"
#include "graphics/car_colours.h"
#include "net/net_services.h"
#include "tests/session/race_fixture.h"
#include "tests/support/net_watch.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"
#include "tools/content/sample_cars.h"

namespace qov::testing {
namespace {

// Fills a CarData from the global choices (SelectedCar, SetupIndex, SetupName, ColoursIndex,
// ColoursName) and compares it with the sample car's definition. An index of 0 or more picks a
// built-in entry, and -1 picks the file named by the matching name. SetLocal reads the player's
// choices, and SetForAi reads them only when the AiUsePly flags are set. Since these globals
// outlive a test, SetUp and TearDown both put the indices back to 0.
class CarDataTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
    SetDefaultAiNames();
    // The choice holds the car's full name, while its set-up, colour and skin files begin with the
    // short name VZA.
    strcpy(SelectedCar, "TOVIN GTI");
    SetupIndex = 0;
    ColoursIndex = 0;
    AiUsePlySetup = 0;
    AiUsePlyColours = 0;
    definition = content::SampleCarDefinition(0);
  }
  void TearDown() override {
    SetupIndex = 0;
    ColoursIndex = 0;
    SetupName[0] = ColoursName[0] = 0;
    RaceTest::TearDown();
  }
  bool SameSetup(const CarSetup& a, const CarSetup& b) { return !CarSetup::Differs(a, b); }
  // The red value marks the file, so a test can tell its colours from a built-in set. A failed
  // save ends only this helper: the calling test runs on.
  static void WriteColours(const char* path, const char* name, uint8_t red) {
    CarColours c;
    memcpy(c.name, name, strnlen(name, sizeof c.name));
    for (Colour& k : c.colours) k = {red, 40, 50, 0};
    ASSERT_EQ(CarColours::Save(c, path, nullptr), 1);
  }
  TempDir dir;
  content::CarDefinitionData definition;  // the sample car VZA, "TOVIN GTI"
};

TEST_F(CarDataTest, BuiltInSetUpsAndColours) {
  // RED, BLUE and SILVER sit at 0, 1 and 2, so colours 4 wraps to 4 - 3 = 1, BLUE. Set-ups don't
  // wrap: 7 falls back to 0.
  const struct {
    int setupIndex, coloursIndex;
    int expectedSetup;
    const char* expectedColours;
  } cases[] = {
      {1, 0, 1, "RED"},
      {0, 1, 0, "BLUE"},
      {7, 4, 0, "BLUE"},  // a set-up beyond the car's is its first; colours wrap
      {1, 2, 1, "SILVER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set-up " << c.setupIndex << ", colours " << c.coloursIndex);
    SetupIndex = c.setupIndex;
    ColoursIndex = c.coloursIndex;
    CarData data;
    CarDataPacket::SetLocal(data);
    EXPECT_STREQ(data.carName, "TOVIN GTI");
    EXPECT_TRUE(SameSetup(data.setup, definition.setups[static_cast<size_t>(c.expectedSetup)].setup));
    EXPECT_STREQ(data.colours.name, c.expectedColours);
    // The sample writes a skin for each colour set: the time it was written.
    const std::string skin = std::string("data\\skins\\VZA_") + c.expectedColours + ".jpg";
    // Checked apart from the equality below, which would also hold if both times were 0.
    EXPECT_NE(data.skinPictureTime, 0u);
    EXPECT_EQ(data.skinPictureTime, FileTimeMinutes(skin.c_str()));
  }
  // Without the skin's picture the time is 0.
  ASSERT_TRUE(std::filesystem::remove("data/skins/VZA_RED.jpg"));
  SetupIndex = 0;
  ColoursIndex = 0;
  // A fresh CarData, so a time left from the loop can't be taken for the result.
  CarData data;
  CarDataPacket::SetLocal(data);
  EXPECT_STREQ(data.colours.name, "RED");
  EXPECT_EQ(data.skinPictureTime, 0u);
  // A missing skin is not reported: the 0 is the only sign of it.
  EXPECT_TRUE(Lines().empty());
}

TEST_F(CarDataTest, SetUpAndColourFiles) {
  SetupIndex = -1;
  strcpy(SetupName, "RACE");  // the sample set-up file VZA_RACE.set
  ColoursIndex = -1;
  strcpy(ColoursName, "MINE");
  WriteColours("data/settings/VZA_MINE.col", "MINE", 123);
  std::filesystem::create_directories("data/skins");
  // Three bytes that are no picture will do, as only the file's time goes into the car data.
  WriteFileBytes("data/skins/VZA_MINE.jpg", {1, 2, 3});
  CarData data;
  CarDataPacket::SetLocal(data);
  // VZA_RACE.set holds the same values as the built-in set-up 1, which differs from the fallback,
  // set-up 0.
  EXPECT_TRUE(SameSetup(data.setup, definition.setups[1].setup));
  EXPECT_STREQ(data.colours.name, "MINE");
  EXPECT_EQ(data.colours.colours[0].red, 123);
  EXPECT_NE(data.skinPictureTime, 0u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(CarDataTest, MissingFilesFallBackToTheFirstBuiltIns) {
  SetupIndex = -1;
  strcpy(SetupName, "NOPE");
  ColoursIndex = -1;
  strcpy(ColoursName, "NOPE");
  CarData data;
  CarDataPacket::SetLocal(data);
  // The set-up file's reader names the file it could not open.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Could not open file : data\\settings\\VZA_NOPE.set",
                                               "Could not load settings - using default",
                                               "Could not load colours - using default"}));
  // The fallback is written back into the choice itself, so the next SetLocal takes built-in 0 and
  // doesn't look for the missing files again.
  EXPECT_EQ(SetupIndex, 0);
  EXPECT_EQ(ColoursIndex, 0);
  EXPECT_STREQ(SetupName, "");
  EXPECT_STREQ(ColoursName, "");
  EXPECT_TRUE(SameSetup(data.setup, definition.setups[0].setup));
  EXPECT_STREQ(data.colours.name, "RED");
}

TEST_F(CarDataTest, AnAiTakesItsOwnColoursAndLeavesThePlayersChoice) {
  SetupIndex = -1;
  strcpy(SetupName, "RACE");
  ColoursIndex = -1;
  strcpy(ColoursName, "MINE");
  WriteColours("data/settings/VZA_MINE.col", "MINE", 123);
  CarData data;
  CarDataPacket::SetForAi(data, 2);
  // Set-up 0 (no rough track), colours of the AI's index.
  EXPECT_TRUE(SameSetup(data.setup, definition.setups[0].setup));
  EXPECT_STREQ(data.colours.name, "SILVER");
  // Unlike SetLocal's fallback, filling an AI's data must not write to the player's choice, or
  // adding an AI would change the player's own car.
  EXPECT_EQ(SetupIndex, -1);
  EXPECT_STREQ(SetupName, "RACE");
  EXPECT_EQ(ColoursIndex, -1);
  EXPECT_STREQ(ColoursName, "MINE");

  // An AI's own colour file.
  WriteColours("data/settings/VZA_AI 3.col", "AI 3", 77);
  // The file's name counts from 1, so index 2 reads "AI 3". The file goes before the built-in
  // SILVER that the same index gave above.
  CarDataPacket::SetForAi(data, 2);
  EXPECT_EQ(data.colours.colours[0].red, 77);

  // With the player's choices asked for.
  AiUsePlySetup = 1;
  AiUsePlyColours = 1;
  // The AI's index no longer decides: 4 would have wrapped to BLUE.
  CarDataPacket::SetForAi(data, 4);
  EXPECT_TRUE(SameSetup(data.setup, definition.setups[1].setup));
  EXPECT_STREQ(data.colours.name, "MINE");
}

std::vector<std::vector<uint8_t>> sent;
// Copies the bytes so that they can be examined after the send has returned, and leaves out
// packets bound for the host.
void KeepSent(bool toHost, const uint8_t* data, size_t length) {
  if (!toHost) sent.emplace_back(data, data + length);
}

TEST_F(CarDataTest, SendingCarData) {
  sent.clear();
  testing::WatchGamePackets(KeepSent);
  RacePlayer* p = race->AddPlayer(Info("Me", 0, PLAYER_LOCAL, 6), TRUSTED_SENDER);
  ASSERT_NE(p, nullptr);
  SetupIndex = 1;
  SendCarData(*p, 0);
  // Taken out before the first check on the packet, because a failing ASSERT leaves the test at
  // once and the watcher would stay in place for later tests.
  testing::WatchGamePackets(nullptr);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), static_cast<size_t>(CAR_DATA_PACKET_SIZE));
  // Byte 0 is the packet's type, byte 1 the player's id given to Info above.
  EXPECT_EQ(sent[0][0], 5);
  EXPECT_EQ(sent[0][1], 6);
  EXPECT_EQ(p->carDataSent, 1);
  EXPECT_STREQ(p->carData.carName, "TOVIN GTI");
  // The receiving program takes the same car data from it.
  RacePlayer other;
  other.info = p->info;
  other.ReceiveCarData(sent[0].data());
  // Both sides are packed again, so the comparison covers what is sent and not how the structs lie
  // in memory.
  uint8_t a[CarData::SIZE], b[CarData::SIZE];
  other.carData.Pack(a);
  p->carData.Pack(b);
  EXPECT_EQ(memcmp(a, b, sizeof a), 0);
}

}  // namespace
}  // namespace qov::testing
