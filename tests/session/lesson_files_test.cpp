// The lesson list and the lesson files read from bytes written out by hand
// from their layouts, and the lesson texts.
#include "session/lesson_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::Bytes;

// The body of a lesson file of version `v`, field by field.
struct LessonBytes {
  // These defaults describe a valid lesson, so each case sets just the fields it is about. The
  // three targets and the stop limit are in hundredths of a second: 6000 is one minute, 1500 is 15
  // s.
  int type = 0, config = 2, pitStop = 0, count = 3;
  int32_t pro = 6000, quick = 6500, ok = 7000;
  int32_t stopLimit = 1500;
  float speed = 12.5f;
  std::string car = "TOVIN GTI", track = "DQ1", layout = "", picture = "pic_a";
};

// Writes the fields in file order, leaving out those the version did not have yet: the body is 112
// bytes at version 0, 120 at versions 1 and 2, and 136 at version 3. The order of the calls is the
// layout itself, so moving one changes what every case reads.
std::vector<uint8_t> LessonFileBytes(int v, const LessonBytes& l) {
  Bytes b;
  b.U8(l.type).U8(l.config).U8(l.pitStop).U8(l.count).I32(l.pro).I32(l.quick).I32(l.ok);
  // A version 0 file ends up without these eight bytes, which is why its case expects a stop limit
  // and a speed of 0 although `l` holds 1500 and 12.5.
  if (v >= 1) b.I32(l.stopLimit).F32(l.speed);
  b.Text(l.car, 32).Text(l.track, 32).Text(l.layout, 32);
  if (v >= 3) b.Text(l.picture, 16);
  return testing::HeaderBytes("QOVLSN", v, b.data);
}

class LessonFilesTest : public testing::InTempDir {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeDirectories("data/lesson")); }
};

// One file is written and read back for each case. Versions below 2 lose the last four characters
// of a car name ending in a DV variant, and versions below 3 carry no picture, so the default name
// stands in.
TEST_F(LessonFilesTest, LessonFilesOfEveryVersionReadAsTheirLayoutSays) {
  struct Case {
    const char* what;
    const char* name;
    int version;
    LessonBytes bytes;
    // Expected.
    int type, count;
    int32_t targets[3], stopLimit;
    float speed;
    const char* car;
    const char* picture;
  };
  // Used at both version 1 and version 2, so the differing car names expected there can come from
  // nothing but the version number.
  LessonBytes stopping;
  stopping.type = 1;
  stopping.car = "TOVIN GTI DV2";
  LessonBytes oldCar;
  oldCar.car = "TOVIN GTI DV2";
  oldCar.count = 0;
  LessonBytes shortCar;
  shortCar.car = "DV1";
  // The cut takes four characters whatever the first one is: "TOVIN GTI DV2" loses its space with
  // the variant, and "XDV1" loses its X and becomes empty.
  LessonBytes fourCar;
  fourCar.car = "XDV1";
  // The file says type 0 and holds ordinary targets; type 3 and the targets 0, 0 and 360000 (3600
  // s in hundredths) must come from the file's name, matched without regard to case.
  LessonBytes testDrive;
  testDrive.type = 0;
  const Case cases[] = {
      {"version 0: no stop limit, the DV variant cut, count 0 read as 1", "L0", 0, oldCar, 0, 1, {6000, 6500, 7000},
       0, 0.0f, "TOVIN GTI", "zzz_default"},
      {"version 1: stop limit and checkpoint speed, DV still cut", "L1", 1, stopping, 1, 3, {6000, 6500, 7000}, 1500,
       12.5f, "TOVIN GTI", "zzz_default"},
      {"version 2: the car name kept whole", "L2", 2, stopping, 1, 3, {6000, 6500, 7000}, 1500, 12.5f,
       "TOVIN GTI DV2", "zzz_default"},
      {"version 3: the picture name", "L3", 3, LessonBytes{}, 0, 3, {6000, 6500, 7000}, 1500, 12.5f, "TOVIN GTI",
       "pic_a"},
      {"a name of three characters is too short to trim", "L4", 0, shortCar, 0, 3, {6000, 6500, 7000}, 0, 0.0f, "DV1",
       "zzz_default"},
      {"four characters: cut before the D", "L5", 1, fourCar, 0, 3, {6000, 6500, 7000}, 1500, 12.5f, "",
       "zzz_default"},
      {"a name starting testdrive is a one-hour test drive without targets", "testDRIVE_car", 3, testDrive, 3, 3,
       {0, 0, 360000}, 1500, 12.5f, "TOVIN GTI", "pic_a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFileBytes(std::string("data/lesson/") + c.name + ".lsn", LessonFileBytes(c.version, c.bytes));
    Lesson l;
    ASSERT_TRUE(ReadLesson(c.name, l));
    EXPECT_STREQ(l.name, c.name);
    EXPECT_EQ(l.type, c.type);
    EXPECT_EQ(l.configuration, 2);
    EXPECT_EQ(l.count, c.count);
    // The order is PRO, QUICK, OK, the same as in the file.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l.targets[i], c.targets[i]) << i;
    EXPECT_EQ(l.stopTimeLimit, c.stopLimit);
    EXPECT_FLOAT_EQ(l.checkpointSpeed, c.speed);
    EXPECT_STREQ(l.car, c.car);
    EXPECT_STREQ(l.track, "DQ1");
    EXPECT_STREQ(l.picture, c.picture);
  }
}

TEST_F(LessonFilesTest, BadLessonFilesAreRefused) {
  LessonBytes unknownType;
  unknownType.type = 4;
  // The byte removed is the last of the picture field, beyond the end of "pic_a". Every name is
  // still complete, so it is the missing length that must be noticed.
  std::vector<uint8_t> cut = LessonFileBytes(3, LessonBytes{});
  cut.pop_back();
  std::vector<uint8_t> wrongMagic = LessonFileBytes(3, LessonBytes{});
  // Index 5 is the last letter of the magic, so a comparison that stops early would still accept
  // the file.
  wrongMagic[5] = 'X';
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a later version", LessonFileBytes(4, LessonBytes{})},
      {"cut short by a byte", cut},
      {"another magic", wrongMagic},
      {"an unknown type", LessonFileBytes(3, unknownType)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFileBytes("data/lesson/Bad.lsn", c.bytes);
    Lesson l;
    EXPECT_FALSE(ReadLesson("Bad", l));
  }
  Lesson l;
  EXPECT_FALSE(ReadLesson("Missing", l));
}

// Path separators must go both from the name passed to ReadLesson and from the names held in the
// file, with forward and backward slashes alike.
TEST_F(LessonFilesTest, NamesFromTheFilesStayInsideTheLessonFolder) {
  LessonBytes evil;
  evil.layout = "../../misc/x";
  evil.picture = "..\\..\\pic";
  evil.track = "/etc";
  testing::WriteFileBytes("data/lesson/Evil.lsn", LessonFileBytes(3, evil));
  // A second valid lesson, one folder up, where "../Evil" would lead if it were followed. Its type
  // 2 against the other file's type 0 tells which of them was read.
  LessonBytes outside;
  outside.type = 2;
  testing::WriteFileBytes("data/Evil.lsn", LessonFileBytes(3, outside));
  Lesson l;
  ASSERT_TRUE(ReadLesson("../Evil", l));
  EXPECT_EQ(l.type, 0) << "the lesson folder's file was read, not the one above it";
  EXPECT_EQ(strchr(l.layout, '/'), nullptr);
  EXPECT_EQ(strchr(l.picture, '\\'), nullptr);
  EXPECT_NE(l.layout[0], '.');
  EXPECT_EQ(strchr(l.track, '/'), nullptr);
  EXPECT_EQ(strchr(l.name, '/'), nullptr);
}

// A lesson list: the count, then 36 bytes each: name, difficulty, three
// unused bytes.
std::vector<uint8_t> ListBytes(int version, int32_t count, const std::vector<std::pair<std::string, int>>& rows) {
  // The count is given apart from the rows so that a test can make the two disagree. The unused
  // bytes are not zero: a reader taking the difficulty as a 32-bit little-endian number would get
  // 0x09080700 for a row of difficulty 0.
  Bytes b;
  b.I32(count);
  for (const auto& [name, difficulty] : rows) b.Text(name, 32).U8(difficulty).U8(7).U8(8).U8(9);
  return testing::HeaderBytes("QOVLLL", version, b.data);
}

TEST_F(LessonFilesTest, TheLessonListOfEveryVersion) {
  for (int v = 0; v <= 3; ++v) {
    SCOPED_TRACE(v);
    // The second name fills all 32 bytes and leaves no room for a terminating zero in the file.
    // The entry read from it must end the text itself, or the string would run on into what
    // follows.
    testing::WriteFileBytes("data/lesson/lessons.lll", ListBytes(v, 2, {{"First", 0}, {std::string(32, 'N'), 2}}));
    LessonList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_STREQ(list.entries[0].name, "First");
    EXPECT_EQ(list.entries[0].difficulty, 0);
    EXPECT_EQ(std::string(list.entries[1].name), std::string(32, 'N')) << "a full field ends";
    EXPECT_STREQ(LessonDifficultyName(list.entries[1].difficulty), "Hard");
  }
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } refused[] = {
      {"more rows counted than held", ListBytes(3, 3, {{"A", 0}, {"B", 1}})},
      {"a negative count", ListBytes(3, -1, {{"A", 0}})},
      {"a later version", ListBytes(4, 1, {{"A", 0}})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    testing::WriteFileBytes("data/lesson/lessons.lll", c.bytes);
    LessonList list;
    // Five entries are put in beforehand to show that a failed load empties the list and does not
    // leave old rows behind.
    list.entries.resize(5);
    EXPECT_FALSE(list.Load());
    EXPECT_TRUE(list.entries.empty());
  }
  ASSERT_TRUE(RemoveFile("data/lesson/lessons.lll"));
  LessonList none;
  EXPECT_FALSE(none.Load());
  EXPECT_TRUE(none.entries.empty());
}

TEST_F(LessonFilesTest, TextPagesAndTheTargetTimesPage) {
  testing::WriteFileBytes("data/lesson/Timed.lsn", LessonFileBytes(3, LessonBytes{}));
  // A line holding just a backslash ends a page. The file supplies three pages; the fourth, with
  // the target times, is made from the lesson's own numbers.
  testing::WriteFileText("data/lesson/Timed.txt",
                         "Objective line\n\\\nPurpose 1\nPurpose 2\n\\\nTip 1\nTip 2\nTip 3\n\\\n");
  // The language is added to the lesson's name after an underscore. Its purpose and tips pages are
  // empty, but their backslashes are still there to keep the page order.
  testing::WriteFileText("data/lesson/Timed_Deutsch.txt", "Ziel\n\\\n\\\n\\\n");
  Lesson l;
  ASSERT_TRUE(ReadLesson("Timed", l));
  LessonTexts t;
  LoadLessonTexts(l, "", t);
  EXPECT_TRUE(t.found);
  ASSERT_EQ(t.pageCount, 4);
  EXPECT_STREQ(t.pages[0].lines[0], "^7OBJECTIVE");
  EXPECT_STREQ(t.pages[0].lines[1], "Objective line");
  EXPECT_STREQ(t.pages[1].lines[0], "^7PURPOSE");
  EXPECT_STREQ(t.pages[1].lines[2], "Purpose 2");
  EXPECT_STREQ(t.pages[2].lines[0], "^7TIPS");
  EXPECT_STREQ(t.pages[2].lines[3], "Tip 3");
  // 6000, 6500 and 7000 hundredths: one minute, 1:05 and 1:10.
  EXPECT_STREQ(t.pages[3].lines[0], "^7TARGET TIMES");
  EXPECT_STREQ(t.pages[3].lines[1], "PRO 1:00.00");
  EXPECT_STREQ(t.pages[3].lines[2], "QUICK 1:05.00");
  EXPECT_STREQ(t.pages[3].lines[3], "OK 1:10.00");

  // The same `t` is loaded again, so the English line must be replaced, not added to.
  LoadLessonTexts(l, "Deutsch", t);
  EXPECT_STREQ(t.pages[0].lines[1], "Ziel");

  Lesson other = l;
  snprintf(other.name, sizeof other.name, "%s", "NoText");
  LoadLessonTexts(other, "", t);
  EXPECT_FALSE(t.found);
  EXPECT_EQ(t.pageCount, 1);
  // With no text file the single page left shows the path that was looked for, written with
  // backslashes. The count drops from 4 to 1, so pages of the earlier load no longer count.
  EXPECT_STREQ(t.pages[0].lines[0], "data\\lesson\\NoText.txt");
}

TEST_F(LessonFilesTest, AnObjectiveKeepsFourLinesAndTheNextPageStartsAfterItsBackslash) {
  testing::WriteFileBytes("data/lesson/Long.lsn", LessonFileBytes(3, LessonBytes{}));
  std::string text;
  // Far more lines than the page keeps: 1 to 4 go to indexes 1 to 4, and the other 21 must be
  // skipped up to the backslash. If they were not, the purpose page would begin with "Objective
  // 5".
  for (int i = 1; i <= 25; ++i) text += "Objective " + std::to_string(i) + "\n";
  text += "\\\nPurpose\n\\\nTip\n\\\n";
  testing::WriteFileText("data/lesson/Long.txt", text);
  Lesson l;
  ASSERT_TRUE(ReadLesson("Long", l));
  LessonTexts t;
  // A null language is accepted and reads the plain text file, as the empty string does.
  LoadLessonTexts(l, nullptr, t);
  EXPECT_STREQ(t.pages[0].lines[4], "Objective 4");
  EXPECT_STREQ(t.pages[0].lines[5], "");
  EXPECT_STREQ(t.pages[1].lines[1], "Purpose");
  EXPECT_STREQ(t.pages[2].lines[1], "Tip");
}

}  // namespace
}  // namespace qov
