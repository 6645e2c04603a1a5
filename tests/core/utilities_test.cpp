/*
 * Checks small helpers that do not depend on each other: arrays of keyed entries, in memory and
 * read from a file image, the coefficients of cubic curves, and lists of files built from a folder
 * pattern. The file list tests set names and write times themselves, so the expected order does
 * not depend on when the files were made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/counted_array.h"
#include "core/cubic_curve.h"
#include "core/data_file.h"
#include "core/file_list.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

std::vector<uint16_t> Keys(const CountedArray& a) {
  std::vector<uint16_t> keys;
  for (const CountedEntry& e : a.entries) keys.push_back(e.key);
  return keys;
}

// Fills the entries directly, because Append leaves an empty array empty and could not add the
// first key.
CountedArray Make(std::vector<uint16_t> keys) {
  CountedArray a;
  for (uint16_t k : keys) a.entries.push_back({k, 255, 0});
  return a;
}

TEST(CountedArrayTest, AppendOnlyGrowsNonEmpty) {
  CountedArray a;
  a.Init();
  a.Append(3);
  EXPECT_EQ(a.Count(), 0);
  a = Make({1});
  a.Append(3);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.entries[1], (CountedEntry{3, 255, 0}));
}

// A removed entry is replaced by the last one, so the order is not kept: taking 1 out of {1, 2, 3}
// gives {3, 2}.
TEST(CountedArrayTest, RemoveKeyRemovesEveryCopy) {
  struct Row {
    std::vector<uint16_t> keys;
    uint16_t remove;
    std::vector<uint16_t> left;
  } rows[] = {
      {{5, 7, 5}, 5, {7}},  // the 5 moved into the gap is looked at again
      {{5, 5, 5}, 5, {}},
      {{1, 2, 3}, 4, {1, 2, 3}},
      {{1, 2, 3}, 1, {3, 2}},
      {{9}, 9, {}},
  };
  for (const Row& r : rows) {
    CountedArray a = Make(r.keys);
    a.RemoveKey(r.remove);
    EXPECT_EQ(Keys(a), r.left);
  }
}

TEST(CountedArrayTest, SwapAndReverseBits) {
  CountedArray a = Make({1, 2, 3, 2});
  // Both keys have to change in one pass. Replacing 2 by 3 and then 3 by 2 would turn all of them
  // into 2.
  a.SwapKeys(2, 3);
  EXPECT_EQ(Keys(a), (std::vector<uint16_t>{1, 3, 2, 3}));
  a.entries[0].mask = 0x01;
  a.entries[1].mask = 0xF0;
  a.entries[2].mask = 0x81;
  a.ReverseByteBits();
  EXPECT_EQ(a.entries[0].mask, 0x80);
  EXPECT_EQ(a.entries[1].mask, 0x0F);
  EXPECT_EQ(a.entries[2].mask, 0x81);
  CountedArray copy;
  copy.Assign(a);
  EXPECT_EQ(copy.entries, a.entries);
}

class CountedArrayFileTest : public testing::InTempDir {};

// An entry takes four bytes after a four-byte count. Up to version 227 an odd count is followed by
// two bytes of padding, which the reader must skip; 0x42 placed behind shows where reading
// stopped. A count is held against the data present, so 0x0FFFFFFF with one entry behind it fails.
// A failed read leaves no entries, even if the first was complete.
TEST_F(CountedArrayFileTest, ReadsOldPaddingAndBoundsCount) {
  struct Row {
    const char* name;
    int version;
    std::vector<uint8_t> body;
    bool ok;
    std::vector<uint16_t> keys;
    int trailing;  // the byte after the array, -1 none
  } rows[] = {
      {"odd count, old version, padded", 227, {1, 0, 0, 0, 7, 0, 255, 0, 0xAA, 0xBB, 0x42}, true, {7}, 0x42},
      {"odd count, new version", 228, {1, 0, 0, 0, 7, 0, 255, 0, 0x42}, true, {7}, 0x42},
      {"even count, old version", 227, {2, 0, 0, 0, 7, 0, 255, 0, 8, 0, 1, 0, 0x42}, true, {7, 8}, 0x42},
      {"count beyond the data", 228, {0xFF, 0xFF, 0xFF, 0x0F, 7, 0, 255, 0}, false, {}, -1},
      {"negative count", 228, {0xFF, 0xFF, 0xFF, 0xFF}, false, {}, -1},
      {"short entry", 228, {2, 0, 0, 0, 7, 0, 255, 0, 8}, false, {}, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> image = testing::HeaderBytes("KWTEST", r.version, r.body);
    DataFile f;
    int version = 0;
    ASSERT_TRUE(f.OpenImage(image.data(), image.size(), "KWTEST", nullptr, &version, 255));
    CountedArray a;
    EXPECT_EQ(a.Read(f, version), r.ok);
    EXPECT_EQ(Keys(a), r.keys);
    if (r.trailing >= 0) {
      EXPECT_EQ(f.ReadByte(), r.trailing);
    }
  }
}

TEST(CubicCurveTest, Hermite) {
  CubicCurve c;
  // From 0 to 65536 with flat ends the curve is 65536 * (3t^2 - 2t^3), hence b = 3 * 65536 =
  // 196608 and a = -2 * 65536 = -131072.
  c.SetHermite(0, 65536, 0, 0);
  EXPECT_EQ(c.a, -131072);
  EXPECT_EQ(c.b, 196608);
  EXPECT_EQ(c.c, 0);
  EXPECT_EQ(c.d, 0);
  c.SetLinear(100, 40);
  EXPECT_EQ(c.c, -60);
  EXPECT_EQ(c.d, 100);
  CubicCurveF f;
  f.SetHermite(1.0f, 3.0f, 0.5f, -0.5f);
  EXPECT_FLOAT_EQ(f.a + f.b + f.c + f.d, 3.0f);  // value at t = 1
  EXPECT_FLOAT_EQ(3 * f.a + 2 * f.b + f.c, -0.5f);  // slope at t = 1
}

class FileListTest : public testing::InTempDir {
 protected:
  void Add(const char* name, int64_t unixSeconds) {
    std::string path = std::string("data/spr/") + name;
    testing::WriteFileText(path, "r");
    // The write time is set explicitly, since files made in quick succession could not be told
    // apart by age.
    ASSERT_TRUE(SetFileLastWriteTime(path.c_str(), UnixSecondsToFileTime(unixSeconds)));
  }
  void SetUp() override {
    ASSERT_TRUE(MakeDirectories("data/spr"));
    Add("beta.spr", 1141567629);   // 5 March 2006 14:07:09
    Add("Alpha.spr", 1141560000);
    Add("my.race.spr", 1200000000);
    Add("temp_spr.spr", 1100000000);
    Add("notes.txt", 1300000000);
  }
  static std::vector<std::string> Names(const FileList& l) {
    std::vector<std::string> names;
    for (const FileListEntry& e : l.entries) names.push_back(e.name);
    return names;
  }
};

// notes.txt is the newest file and would come first if the pattern let it in. Only the last
// extension is cut, so my.race.spr becomes my.race. Times and dates carry no leading zeros:
// 14:07:09 is shown as 14:7.9.
TEST_F(FileListTest, NewestFirstWithoutExtension) {
  FileList l;
  l.Build("data\\spr\\*.spr", FILELIST_NEWEST_FIRST, 64, nullptr, false);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"my.race", "beta", "Alpha", "temp_spr"}));
  EXPECT_STREQ(l.entries[1].timeText, "14:7.9");
  EXPECT_STREQ(l.entries[1].dateText, "5/3/06");
}

TEST_F(FileListTest, ByNameSkipsPrefixAndCutsLength) {
  FileList l;
  l.Build("data\\spr\\*.spr", FILELIST_BY_NAME, 64, "TEMP_", false);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Alpha", "beta", "my.race"}));
  // A length of 4 leaves three characters of each name, as if one place were kept for the
  // terminator.
  l.Build("data\\spr\\*.spr", FILELIST_BY_NAME, 4, nullptr, false);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Alp", "bet", "my", "tem"}));
  l.Build("data\\spr\\*", FILELIST_BY_NAME, 64, nullptr, false);
  EXPECT_EQ(Names(l).front(), "Alpha.spr");  // a pattern ending in * keeps extensions
}

// Find takes a file name with its extension although the entries are stored without it, and Remove
// takes the bare name; both ignore case. A name that is not found sets selected to -1 and does not
// keep the earlier choice.
TEST_F(FileListTest, FindAndRemove) {
  FileList l;
  l.Build("data\\spr\\*.spr", FILELIST_BY_NAME, 64, nullptr, false);
  l.Find("MY.RACE.spr");
  ASSERT_GE(l.selected, 0);
  EXPECT_STREQ(l.entries[l.selected].name, "my.race");
  l.Find("beta.spr");
  EXPECT_EQ(l.selected, 1);
  l.Find("gamma.spr");
  EXPECT_EQ(l.selected, -1);
  l.Remove("ALPHA");
  EXPECT_EQ(Names(l), (std::vector<std::string>{"beta", "my.race", "temp_spr"}));
}

TEST_F(FileListTest, TextFilter) {
  ASSERT_TRUE(MakeDirectories("data/language"));
  testing::WriteFileText("data/language/Deutsch.txt", "x");
  testing::WriteFileText("data/language/cestina.txt", "x");
  // The literal is split because a hex escape takes in every hex digit that follows, and the e of
  // "esky" is one.
  testing::WriteFileText("data/language/\xC4" "esky.txt", "x");
  FileList l;
  l.Build("data\\language\\*.txt", FILELIST_BY_NAME, 32, nullptr, true);
  // The filter also drops cestina, which is plain ASCII, so it does more than reject bytes above
  // 127.
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Deutsch"}));
  l.Build("data\\language\\*.txt", FILELIST_BY_NAME, 32, nullptr, false);
  EXPECT_EQ(l.Count(), 3);
}

}  // namespace
}  // namespace qov
