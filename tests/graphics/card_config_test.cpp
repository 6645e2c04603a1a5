#include "graphics/card_config.h"

#include <gtest/gtest.h>

#include <string>

#include "core/debug_log.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "platform/files.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class CardConfigTest : public testing::InTempDir {
 protected:
  void TearDown() override {
    CardConfig = CardSettings();
    CardAdapterName[0] = 0;
  }
  static std::string Log() { return testing::ReadFileText(DebugLogName()); }
  static CardSettings Parse(const std::string& text) {
    CardSettings s;
    ParseCardConfig(text.data(), static_cast<int>(text.size()), &s);
    return s;
  }
};

// The file as the program writes it, byte for byte: six keys in order,
// each with its value and a line break.
TEST_F(CardConfigTest, WrittenAsSixLinesAndReadBack) {
  testing::ScopedRecordingDevice device(false);
  CardConfig = {3, 0, 2, 1, 1};
  ASSERT_TRUE(SaveCardConfig());
  EXPECT_EQ(testing::ReadFileText("card_cfg.txt"),
            "Adapter Select 3\nAdapter Name Recording adapter\nUse HVS 0\nZBD Select 2\nSimple Track 1\nUse Haze 1\n");
  CardConfig = CardSettings();
  LoadCardConfig();
  EXPECT_EQ(CardConfig.adapterSelect, 3);
  EXPECT_EQ(CardConfig.useHvs, 0);
  EXPECT_EQ(CardConfig.zbdSelect, 2);
  EXPECT_EQ(CardConfig.simpleTrack, 1);
  EXPECT_EQ(CardConfig.useHaze, 1);
  EXPECT_EQ(Log().find("card_cfg"), std::string::npos);  // nothing to say
}

// The file is written at exit, after the graphics layer has ended: it
// names the adapter that was in use, and the values the start resolved.
TEST_F(CardConfigTest, AtExitTheFileNamesTheAdapterThatWasInUse) {
  testing::ScopedRecordingDevice device(false);
  GfxShutdown();
  CardConfig = CardSettings();
  ASSERT_EQ(GfxInit(&CardConfig, 0), 0);
  GfxShutdown();
  ASSERT_TRUE(SaveCardConfig());
  const std::string text = testing::ReadFileText("card_cfg.txt");
  EXPECT_NE(text.find("Adapter Name Recording adapter\n"), std::string::npos) << text;
  // The recording adapter has hardware vertex processing: the 24-bit class.
  EXPECT_NE(text.find("ZBD Select 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Use Haze 0\n"), std::string::npos) << text;
}

// A run that never started the graphics leaves the fog undecided: the
// file then has no "Use Haze " line, which reads back as undecided (a
// value of -1 would read as 0, fog off).
TEST_F(CardConfigTest, UndecidedFogIsWrittenAsAnAbsentKey) {
  CardConfig = CardSettings();
  ASSERT_TRUE(SaveCardConfig());
  EXPECT_EQ(testing::ReadFileText("card_cfg.txt"),
            "Adapter Select 0\nAdapter Name \nUse HVS 1\nZBD Select -1\nSimple Track 0\n");
  CardConfig.useHaze = 1;
  LoadCardConfig();
  EXPECT_EQ(CardConfig.useHaze, -1);
  EXPECT_EQ(CardConfig.zbdSelect, -1);
}

TEST_F(CardConfigTest, AMissingFileKeepsTheDefaults) {
  CardConfig.useHvs = 0;
  LoadCardConfig();
  EXPECT_EQ(CardConfig.adapterSelect, 0);
  EXPECT_EQ(CardConfig.useHvs, 1);
  EXPECT_EQ(CardConfig.zbdSelect, -1);
  EXPECT_EQ(CardConfig.simpleTrack, 0);
  EXPECT_EQ(CardConfig.useHaze, -1);
}

TEST_F(CardConfigTest, EachKeyWithItsRange) {
  struct Case {
    const char* text;
    int CardSettings::*field;
    int value;
  } cases[] = {
      {"Adapter Select 5\n", &CardSettings::adapterSelect, 5},
      {"Adapter Select 9\n", &CardSettings::adapterSelect, 7},
      {"Use HVS 0\n", &CardSettings::useHvs, 0},
      {"Use HVS 4\n", &CardSettings::useHvs, 1},
      {"ZBD Select 7\n", &CardSettings::zbdSelect, 3},
      {"ZBD Select -1\n", &CardSettings::zbdSelect, -1},
      {"ZBD Select -9\n", &CardSettings::zbdSelect, -1},
      {"Simple Track 2\n", &CardSettings::simpleTrack, 2},
      {"Simple Track 3\n", &CardSettings::simpleTrack, 2},
      {"Use Haze -1\n", &CardSettings::useHaze, 0},  // only an absent key decides from the adapter
      {"Use Haze 1\n", &CardSettings::useHaze, 1},
      {"Use Haze 99999999999999999999\n", &CardSettings::useHaze, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).*c.field, c.value) << c.text;
}

TEST_F(CardConfigTest, KeysInAnyOrderAmongOtherTextReadTheSame) {
  const CardSettings a = Parse("Use Haze 1\nZBD Select 2\nAdapter Select 1\n");
  const CardSettings b = Parse("# my card\nAdapter Select 1\r\nxx ZBD Select 2 yy\nUse Haze 1\n\nmore text\n");
  EXPECT_EQ(a.adapterSelect, 1);
  EXPECT_EQ(b.adapterSelect, 1);
  EXPECT_EQ(a.zbdSelect, b.zbdSelect);
  EXPECT_EQ(a.useHaze, b.useHaze);
  EXPECT_EQ(b.useHvs, 1);  // absent: the default
}

TEST_F(CardConfigTest, TheAdapterNameIsSkippedToTheEndOfItsLine) {
  // A name that holds another key's text does not set it.
  const CardSettings s = Parse("Adapter Name Use HVS 0 card\nSimple Track 1\n");
  EXPECT_EQ(s.useHvs, 1);
  EXPECT_EQ(s.simpleTrack, 1);
  EXPECT_EQ(MatchCardConfigKey("Adapter Name ", 13), 1);
  EXPECT_EQ(MatchCardConfigKey("xUse HVS ", 9), 2);
  EXPECT_EQ(MatchCardConfigKey("Use HVS", 7), CARD_CONFIG_KEYS);
}

// A file the user edited by hand: what can be read is read, the rest keeps
// its default, deb.log says which lines, and nothing stops.
TEST_F(CardConfigTest, AHandWrittenFileWithBadLines) {
  testing::WriteFileText("card_cfg.txt",
                         "Adapter Select 2\n"
                         "Use HVS yes\n"
                         "ZBD Select 12\n"
                         "Bilinear 1\n"
                         "Simple Track \n"
                         "Use Haze ");
  LoadCardConfig();
  EXPECT_EQ(CardConfig.adapterSelect, 2);
  EXPECT_EQ(CardConfig.useHvs, 1);
  EXPECT_EQ(CardConfig.zbdSelect, 3);
  EXPECT_EQ(CardConfig.simpleTrack, 0);
  EXPECT_EQ(CardConfig.useHaze, -1);  // the file ends before the value
  const std::string log = Log();
  EXPECT_NE(log.find("card_cfg.txt line 2 : Use HVS has no value, 1 kept"), std::string::npos) << log;
  EXPECT_NE(log.find("card_cfg.txt line 3 : ZBD Select 12 out of range, 3 used"), std::string::npos) << log;
  EXPECT_NE(log.find("card_cfg.txt line 4 : not a setting, ignored"), std::string::npos) << log;
  EXPECT_NE(log.find("card_cfg.txt line 5 : Simple Track has no value, 0 kept"), std::string::npos) << log;
  EXPECT_NE(log.find("card_cfg.txt line 6 : Use Haze has no value, -1 kept"), std::string::npos) << log;
}

TEST_F(CardConfigTest, AFailedSaveKeepsTheOldFile) {
  testing::WriteFileText("card_cfg.txt", "Adapter Select 1\n");
  ASSERT_TRUE(MakeDirectory("card_cfg.txt.new"));
  EXPECT_FALSE(SaveCardConfig());
  EXPECT_EQ(testing::ReadFileText("card_cfg.txt"), "Adapter Select 1\n");
}

}  // namespace
}  // namespace qov
