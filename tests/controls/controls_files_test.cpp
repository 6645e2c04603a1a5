// The two files of the controls: the calibration data\misc\cfg.clb and
// the keyboard steering sets data\misc\<name>.kbs, read from bytes written
// out by hand from their layouts, with the clamps of their values, their
// refusals and their round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "controls/controllers.h"
#include "controls/keyboard_steering.h"
#include "core/config.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

class CalibrationFileTest : public InTempDir {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("data/misc");
    ResetAxisCalibration();
    CalibrationLocked = 0;
    ForgetLoadedCalibration();
  }
  void TearDown() override {
    ResetAxisCalibration();
    CalibrationLocked = 0;
    ForgetLoadedCalibration();
  }

  // "KWCALI", 0, 246, the lock 1, entry 0 -500..700, entry 1 2000..-3000
  // (both beyond the raw range, crossed once held to it), entry 2
  // -1200..300, then zeros.
  static std::vector<uint8_t> HandWritten() {
    std::vector<uint8_t> b = {'K', 'W', 'C', 'A', 'L', 'I', 0, 246, 1, 0, 0, 0};
    const uint8_t entries[] = {
        0x0C, 0xFE, 0xBC, 0x02,  // -500, 700
        0xD0, 0x07, 0x48, 0xF4,  // 2000, -3000
        0x50, 0xFB, 0x2C, 0x01,  // -1200, 300
    };
    b.insert(b.end(), entries, entries + sizeof entries);
    b.resize(8 + 4 + 64 * 4, 0);
    return b;
  }
};

TEST_F(CalibrationFileTest, HandWrittenBytesAreReadWithTheirRangesHeldToTheRawRange) {
  std::vector<uint8_t> bytes = HandWritten();
  ASSERT_EQ(bytes.size(), 268u);
  ASSERT_TRUE(ReadCalibrationImage(bytes.data(), bytes.size()));
  EXPECT_EQ(CalibrationLocked, 1);
  EXPECT_EQ(AxisEntries[0].lowest, -500);
  EXPECT_EQ(AxisEntries[0].highest, 700);
  // 1000..-1000 once held: a range not seen yet.
  EXPECT_EQ(AxisEntries[1].lowest, 1000);
  EXPECT_EQ(AxisEntries[1].highest, -1000);
  EXPECT_EQ(AxisEntries[2].lowest, -1000);
  EXPECT_EQ(AxisEntries[2].highest, 300);
  EXPECT_EQ(AxisEntries[63].lowest, 0);
  EXPECT_EQ(AxisEntries[63].highest, 0);

  // Written back: the same bytes but for the values held.
  std::vector<uint8_t> expected = bytes;
  const uint8_t held[] = {0xE8, 0x03, 0x18, 0xFC, 0x18, 0xFC, 0x2C, 0x01};  // 1000, -1000, -1000, 300
  memcpy(&expected[16], held, sizeof held);
  EXPECT_EQ(CalibrationFileBytes(), expected);
}

TEST_F(CalibrationFileTest, RefusedFilesChangeNoRange) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = HandWritten();
  cut.pop_back();
  std::vector<uint8_t> newer = HandWritten();
  newer[7] = 247;
  std::vector<uint8_t> magic = HandWritten();
  magic[0] = 'Q';
  for (const Case& c : {Case{"cut short", cut}, Case{"newer", newer}, Case{"other magic", magic}}) {
    ResetAxisCalibration();
    AxisEntries[0].lowest = -7;
    AxisEntries[0].highest = 9;
    EXPECT_FALSE(ReadCalibrationImage(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(AxisEntries[0].lowest, -7) << c.what;
    EXPECT_EQ(AxisEntries[0].highest, 9) << c.what;
    EXPECT_EQ(CalibrationLocked, 0) << c.what;
  }
}

TEST_F(CalibrationFileTest, SavedAndLoadedThroughTheFile) {
  AxisEntries[5].lowest = -321;
  AxisEntries[5].highest = 654;
  CalibrationLocked = 1;
  NoteCalibrationChanged();
  SaveCalibration();
  std::vector<uint8_t> saved = ReadFileBytes("data/misc/cfg.clb");
  ASSERT_EQ(saved.size(), 268u);
  EXPECT_EQ(saved[7], 246);
  ResetAxisCalibration();
  CalibrationLocked = 0;
  LoadCalibration();
  EXPECT_EQ(AxisEntries[5].lowest, -321);
  EXPECT_EQ(AxisEntries[5].highest, 654);
  EXPECT_EQ(CalibrationLocked, 1);
}

// A run in which no calibration was loaded (no controller was attached)
// must not wipe the user's file with empty ranges at shutdown.
TEST_F(CalibrationFileTest, ARunWithoutControllersLeavesTheFileAlone) {
  WriteFileBytes("data/misc/cfg.clb", HandWritten());
  SaveCalibration();
  EXPECT_EQ(ReadFileBytes("data/misc/cfg.clb"), HandWritten());
  // A missing file is no calibration: the ranges stay.
  std::filesystem::remove("data/misc/cfg.clb");
  AxisEntries[3].lowest = -10;
  AxisEntries[3].highest = 10;
  LoadCalibration();
  EXPECT_EQ(AxisEntries[3].highest, 10);
}

class KeyboardSteeringFileTest : public InTempDir {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("data/misc");
    LoadConfig();
  }
  void TearDown() override { LoadConfig(); }
};

TEST_F(KeyboardSteeringFileTest, HandWrittenBytesAreReadWithEachValueHeldToItsRange) {
  const std::vector<uint8_t> bytes = {
      'Q', 'O', 'V', 'K', 'B', 'S', 0, 0,
      0x00, 0x00, 0x20, 0x41,  // 10.0: "Thr Brk Rate " holds 2..6
      0x00, 0x00, 0x00, 0x3F,  // 0.5
      0x00, 0x00, 0x80, 0xBF,  // -1.0: "KB Return Rate " holds 0..1
      0x00, 0x00, 0x20, 0x40,  // 2.5
      0x00, 0x00, 0x80, 0x3E,  // 0.25
      0x00, 0x00, 0x00, 0x40,  // 2.0: "KB Limit Mul " holds 0.4..1.2
      0x00, 0x00, 0x40, 0x3F,  // 0.75
      0x00, 0x00, 0xA0, 0x40,  // 5.0: "Half Reduce Speed m/s KB " holds 10..200
  };
  ASSERT_TRUE(ReadKeyboardSteeringImage(bytes.data(), bytes.size()));
  struct Expect {
    const char* key;
    float* setting;
    float value;
  };
  const Expect expected[] = {
      {"Thr Brk Rate ", &ThrBrkRate, 6},       {"KB Steer Rate ", &KbSteerRate, 0.5f},
      {"KB Return Rate ", &KbReturnRate, 0},   {"KB Fast Mul ", &KbFastMul, 2.5f},
      {"KB Slow Mul ", &KbSlowMul, 0.25f},     {"KB Limit Mul ", &KbLimitMul, 1.2f},
      {"Speed Steer Reduction KB ", &SpeedSteerReductionKb, 0.75f},
      {"Half Reduce Speed m/s KB ", &HalfReduceSpeedKb, 10},
  };
  for (const Expect& e : expected) EXPECT_FLOAT_EQ(*e.setting, e.value) << e.key;

  // Written back: the values held, in the same places.
  std::vector<uint8_t> back = KeyboardSteeringFileBytes();
  ASSERT_EQ(back.size(), 40u);
  const uint8_t six[] = {0x00, 0x00, 0xC0, 0x40};
  EXPECT_EQ(0, memcmp(&back[8], six, 4));
  EXPECT_EQ(0, memcmp(&back[12], &bytes[12], 4));
  const uint8_t ten[] = {0x00, 0x00, 0x20, 0x41};
  EXPECT_EQ(0, memcmp(&back[36], ten, 4));
}

TEST_F(KeyboardSteeringFileTest, SavedUnderItsNameAndLoadedBack) {
  KbSteerRate = 0.65f;
  KbSlowMul = 0.3f;
  ASSERT_EQ(SaveKeyboardSteering("fast"), 1);
  EXPECT_TRUE(std::filesystem::exists("data/misc/fast.kbs"));
  KbSteerRate = 0.1f;
  KbSlowMul = 0.9f;
  ASSERT_EQ(LoadKeyboardSteering("fast"), 1);
  EXPECT_FLOAT_EQ(KbSteerRate, 0.65f);
  EXPECT_FLOAT_EQ(KbSlowMul, 0.3f);
  EXPECT_EQ(LoadKeyboardSteering("missing"), 0);
}

TEST_F(KeyboardSteeringFileTest, RefusedFilesChangeNoSetting) {
  std::vector<uint8_t> good = KeyboardSteeringFileBytes();
  std::vector<uint8_t> version = good;
  version[7] = 1;
  std::vector<uint8_t> cut = good;
  cut.resize(39);
  std::vector<uint8_t> nan = good;
  const float quiet = std::numeric_limits<float>::quiet_NaN();
  memcpy(&nan[16], &quiet, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  for (const Case& c : {Case{"version 1", version}, Case{"cut short", cut}, Case{"not a number", nan}}) {
    WriteFileBytes("data/misc/bad.kbs", c.bytes);
    ThrBrkRate = 3.5f;
    KbReturnRate = 0.45f;
    EXPECT_EQ(LoadKeyboardSteering("bad"), 0) << c.what;
    EXPECT_FLOAT_EQ(ThrBrkRate, 3.5f) << c.what;
    EXPECT_FLOAT_EQ(KbReturnRate, 0.45f) << c.what;
  }
}

// The set's name comes from the chat line: it never leads out of
// data\misc, and one that is nothing once cleaned writes no file.
TEST_F(KeyboardSteeringFileTest, TheNameIsCleanedBeforeItBecomesAPath) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"../../outside", "data\\misc\\outside.kbs"},
      {"a/b\\c", "data\\misc\\abc.kbs"},
      {"C:drive", "data\\misc\\Cdrive.kbs"},
      {"..", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char path[128];
    KeyboardSteeringPath(c.name, path, sizeof path);
    EXPECT_STREQ(path, c.path) << c.name;
  }
  std::filesystem::create_directories("inside");
  std::filesystem::current_path("inside");
  std::filesystem::create_directories("data/misc");
  EXPECT_EQ(SaveKeyboardSteering("../../outside"), 1);
  EXPECT_TRUE(std::filesystem::exists("data/misc/outside.kbs"));
  EXPECT_FALSE(std::filesystem::exists("../outside.kbs"));
  EXPECT_FALSE(std::filesystem::exists("../../outside.kbs"));
  EXPECT_EQ(SaveKeyboardSteering(".."), 0);
  std::filesystem::current_path("..");
}

}  // namespace
}  // namespace qov::testing
