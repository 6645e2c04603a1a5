/*
 * Checks how DataFile opens, reads and writes files that begin with an eight-byte header: six
 * magic characters, a header byte and a version. Many tests build such bytes with HeaderBytes,
 * store them on disk or hand them over as an image, then compare the typed reads with known
 * values. Refusals reach the tests through a message hook, which the fixture installs before each
 * test and swaps back afterwards. The last tests turn to the helpers that look up, measure, date
 * and move files by name.
 */
#include "core/data_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::HeaderBytes;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

struct Reported {
  std::string text;
  std::string path;
};
// RecordReport is a free function outside the fixture, so what it receives lands in this global.
// SetUp empties it, or reports from one test would be counted in the next.
std::vector<Reported> reports;

// A null path is stored as an empty string, because building a std::string from a null pointer is
// undefined.
void RecordReport(Screen*, const char* text, const char* path) { reports.push_back({text, path ? path : ""}); }

class DataFileTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    reports.clear();
    // The setter returns the hook it replaces; keeping that lets TearDown put it back, so the
    // recorder does not outlive the test.
    previousHook = SetDataFileMessageHook(RecordReport);
  }
  void TearDown() override { SetDataFileMessageHook(previousHook); }
  DataFileMessageHook previousHook = nullptr;
  // Any non-null screen asks for messages.
  Screen* screen() { return reinterpret_cast<Screen*>(this); }
};

// The version may equal the limit but not exceed it: with limit 4, version 4 opens and 5 is
// refused with its own message. The magic is compared with its case, and a header cut short, even
// by one byte, fails the same check as a wrong magic.
TEST_F(DataFileTest, HeaderCases) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;
    const char* message;
  } rows[] = {
      {"right", HeaderBytes("QOVPLY", 4, {1, 2}), true, nullptr},
      {"version equal to limit", HeaderBytes("QOVPLY", 4), true, nullptr},
      {"version above limit", HeaderBytes("QOVPLY", 5), false, "File was created by a later version :"},
      {"wrong magic", HeaderBytes("QOVPLX", 4), false, "File failed header check :"},
      {"magic differs in case", HeaderBytes("qovply", 4), false, "File failed header check :"},
      {"seven bytes", {'Q', 'O', 'V', 'P', 'L', 'Y', 0}, false, "File failed header check :"},
      {"six bytes", {'Q', 'O', 'V', 'P', 'L', 'Y'}, false, "File failed header check :"},
      {"empty", {}, false, "File failed header check :"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    reports.clear();
    WriteFileBytes("x.ply", r.bytes);
    DataFile f;
    // No row's header holds -5, so finding 0 and 4 afterwards proves that Open filled in both
    // values.
    int headerByte = -5, version = -5;
    EXPECT_EQ(f.Open(screen(), "x.ply", "QOVPLY", &headerByte, &version, 4), r.opens);
    EXPECT_EQ(f.IsOpen(), r.opens);
    if (r.message) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].text, r.message);
      EXPECT_EQ(reports[0].path, "x.ply");
    } else {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(headerByte, 0);
      EXPECT_EQ(version, 4);
    }
    // Also from a memory image.
    DataFile m;
    // Null is accepted for both output values here. The outcome must match the file's in each row,
    // including the empty one, whose data pointer may be null.
    EXPECT_EQ(m.OpenImage(r.bytes.data(), r.bytes.size(), "QOVPLY", nullptr, nullptr, 4), r.opens);
  }
}

TEST_F(DataFileTest, MissingFileAndQuietCallers) {
  DataFile f;
  int h, v;
  EXPECT_FALSE(f.Open(screen(), "data\\misc\\none.ply", "QOVPLY", &h, &v, 4));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "Could not open file :");
  EXPECT_EQ(reports[0].path, "data\\misc\\none.ply");

  reports.clear();
  // A null screen makes the same failure silent: the caller learns of it from the return value
  // alone.
  EXPECT_FALSE(f.Open(nullptr, "none.ply", "QOVPLY", &h, &v, 4));
  EXPECT_TRUE(reports.empty());
  f.Close();  // safe after a failed open
}

// The base has no message box of its own: until the interface installs one,
// a refusal over a screen is still a refusal, shown nowhere, and the hook
// that replaces it is handed back.
TEST_F(DataFileTest, WithoutAHookARefusalIsShownNowhere) {
  // SetUp installed RecordReport, so that is what comes back here; the last line of the test gets
  // back the null set now.
  EXPECT_EQ(SetDataFileMessageHook(nullptr), RecordReport);
  DataFile f;
  int h, v;
  EXPECT_FALSE(f.Open(screen(), "none.ply", "QOVPLY", &h, &v, 4));
  EXPECT_FALSE(f.Create(screen(), "no/such/folder/x.ply", "QOVPLY", 0, 4));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(SetDataFileMessageHook(RecordReport), nullptr);
}

TEST_F(DataFileTest, EightByteFileHasEmptyImage) {
  WriteFileBytes("e.bin", HeaderBytes("KWCALI", 1));
  DataFile f;
  int h, v;
  ASSERT_TRUE(f.Open(nullptr, "e.bin", "KWCALI", &h, &v, 1));
  EXPECT_EQ(f.Mode(), DATAFILE_MEMORY);
  EXPECT_EQ(f.Remaining(), 0u);
  EXPECT_FALSE(f.Overrun());
  // Having nothing left is not yet an overrun. The flag rises only when a read asks for bytes that
  // are not there.
  EXPECT_EQ(f.ReadInt(), 0);
  EXPECT_TRUE(f.Overrun());
}

TEST_F(DataFileTest, TruncatedBodyIsNoticed) {
  WriteFileBytes("t.bin", HeaderBytes("KWCALI", 1, {0x01, 0x02, 0x03}));
  for (bool keepOpen : {false, true}) {
    SCOPED_TRACE(keepOpen ? "stream" : "memory");
    DataFile f;
    int h, v;
    ASSERT_TRUE(f.Open(nullptr, "t.bin", "KWCALI", &h, &v, 1, keepOpen));
    EXPECT_EQ(f.Remaining(), 3u);
    EXPECT_EQ(f.ReadShort(), 0x0201);
    EXPECT_FALSE(f.Overrun());
    // One body byte, 0x03, is left for a four-byte read. It becomes the low byte and the rest is
    // filler, giving 0x00000003 from memory and 0xFFFFFF03 from the stream.
    int32_t value = f.ReadInt();
    EXPECT_TRUE(f.Overrun());
    if (keepOpen) {
      EXPECT_EQ(value, static_cast<int32_t>(0xFFFFFF03u));  // missing bytes read as 255
      EXPECT_EQ(f.ReadByte(), -1);
    } else {
      EXPECT_EQ(value, 3);  // bytes past the end of the image read as 0
      EXPECT_EQ(f.ReadByte(), 0);
    }
    // The buffer starts as ones so that zeros afterwards show ReadBlock cleared what it could not
    // fill. Unlike ReadInt, it gives the same result in both modes.
    char buffer[4] = {1, 1, 1, 1};
    f.ReadBlock(buffer, 4);
    EXPECT_EQ(memcmp(buffer, "\0\0\0\0", 4), 0);
  }
}

TEST_F(DataFileTest, TypedRoundTrip) {
  {
    DataFile w;
    ASSERT_TRUE(w.Create(screen(), "data.bin", "QOVTST", 0, 7));
    // Only the low byte is stored, so 0x1FF is written as 0xFF.
    w.WriteByte(0x1FF);
    w.WriteShort(-2);
    w.WriteShort(0x7FFF);
    w.WriteInt(-123456789);
    w.WriteFloat(3.25f);
    w.WriteBytes("xyz", 3);
    // The second argument is the field's width. "abc" in 8 bytes is followed by five zeros, while
    // the longer text in 4 bytes is cut to "abcd" with no terminator, so a reader has to know the
    // width.
    w.WriteString("abc", 8);
    w.WriteString("abcdefghij", 4);
    w.WriteZeros(6);
    EXPECT_TRUE(w.Close());
  }
  std::vector<uint8_t> bytes = ReadFileBytes("data.bin");
  // Numbers are stored low byte first: -123456789 is 0xF8A432EB and becomes EB 32 A4 F8, and 3.25f
  // is 0x40500000 and becomes 00 00 50 40.
  std::vector<uint8_t> expected = HeaderBytes("QOVTST", 7, {0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 0xEB, 0x32, 0xA4, 0xF8,
                                                            0x00, 0x00, 0x50, 0x40, 'x', 'y', 'z', 'a', 'b', 'c', 0,
                                                            0, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0});
  EXPECT_EQ(bytes, expected);

  DataFile r;
  int h, v;
  ASSERT_TRUE(r.Open(nullptr, "data.bin", "QOVTST", &h, &v, 7));
  EXPECT_EQ(r.ReadByte(), 0xFF);
  EXPECT_EQ(r.ReadShort(), -2);
  EXPECT_EQ(r.ReadShort(), 32767);
  EXPECT_EQ(r.ReadInt(), -123456789);
  EXPECT_EQ(r.ReadFloat(), 3.25f);
  char text[3];
  EXPECT_EQ(r.ReadBytes(text, 3), 3);
  EXPECT_EQ(memcmp(text, "xyz", 3), 0);
  char field[8];
  EXPECT_EQ(r.ReadBlock(field, 8), 8);
  EXPECT_STREQ(field, "abc");
  EXPECT_FALSE(r.Overrun());
}

// The shorts are 0x7FFF and 0x8000, the two ends of the signed range; a read that did not extend
// the sign would give 32768 for the second.
TEST_F(DataFileTest, SignedShorts) {
  const std::vector<uint8_t> body = {0xFF, 0x7F, 0x00, 0x80};
  std::vector<uint8_t> image = HeaderBytes("KWTEST", 1, body);
  DataFile f;
  ASSERT_TRUE(f.OpenImage(image.data(), image.size(), "KWTEST", nullptr, nullptr, 1));
  EXPECT_EQ(f.ReadShort(), 32767);
  EXPECT_EQ(f.ReadShort(), -32768);
}

// Bit patterns of floats: 1.5, the largest finite float, NaN, +inf, -inf.
TEST_F(DataFileTest, NonFiniteFloatsAreRefusedWhenAsked) {
  const std::vector<uint8_t> body = {0x00, 0x00, 0xC0, 0x3F, 0xFF, 0xFF, 0x7F, 0x7F, 0x00, 0x00, 0xC0, 0x7F,
                                     0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0xFF};
  std::vector<uint8_t> image = HeaderBytes("KWTEST", 1, body);
  // nonFinite is the index in the body of the float under test. The two finite ones are read
  // first, then ReadInt steps over the entries between, so that no earlier refusal has already set
  // the overrun flag.
  for (int nonFinite = 2; nonFinite < 5; ++nonFinite) {
    SCOPED_TRACE(nonFinite);
    DataFile f;
    ASSERT_TRUE(f.OpenImage(image.data(), image.size(), "KWTEST", nullptr, nullptr, 1));
    f.RefuseNonFiniteFloats();
    EXPECT_EQ(f.ReadFloat(), 1.5f);
    EXPECT_EQ(f.ReadFloat(), 3.40282347e38f);
    EXPECT_FALSE(f.Overrun());
    for (int i = 2; i < nonFinite; ++i) f.ReadInt();
    EXPECT_EQ(f.ReadFloat(), 0.0f);
    EXPECT_TRUE(f.Overrun());
  }
  // Without being asked, and after a new open, the bits come as they are.
  DataFile f;
  ASSERT_TRUE(f.OpenImage(image.data(), image.size(), "KWTEST", nullptr, nullptr, 1));
  f.RefuseNonFiniteFloats();
  // Opening again drops the refusal asked for just above, so a caller that wants it must ask after
  // each open.
  ASSERT_TRUE(f.OpenImage(image.data(), image.size(), "KWTEST", nullptr, nullptr, 1));
  f.ReadInt();
  f.ReadInt();
  EXPECT_TRUE(std::isnan(f.ReadFloat()));
  EXPECT_TRUE(std::isinf(f.ReadFloat()));
  EXPECT_FALSE(f.Overrun());
}

TEST_F(DataFileTest, CreateFailures) {
  DataFile f;
  // The id has five characters. It is refused with a message of its own, before any complaint
  // about the file.
  EXPECT_FALSE(f.Create(screen(), "a.bin", "SHORT", 0, 1));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "Id length not 6");
  reports.clear();
  EXPECT_FALSE(f.Create(screen(), "no\\such\\folder\\a.bin", "QOVTST", 0, 1));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text, "Could not create file :");
  EXPECT_EQ(reports[0].path, "no\\such\\folder\\a.bin");
}

TEST_F(DataFileTest, ProgramPathsIgnoreCase) {
  ASSERT_TRUE(MakeDirectories("Data/Veh"));
  WriteFileBytes("Data/Veh/VZ.vob", HeaderBytes("KWEOBJ", 250, {1, 2, 3, 4}));
  DataFile f;
  int h, v;
  // Backslashes and different case still lead to Data/Veh/VZ.vob. The size checked below is 12:
  // eight header bytes and four of body.
  ASSERT_TRUE(f.Open(nullptr, "data\\veh\\vz.VOB", "KWEOBJ", &h, &v, 250));
  EXPECT_EQ(f.ReadInt(), 0x04030201);
  EXPECT_EQ(FileExists("DATA\\VEH\\vz.vob"), 1);
  EXPECT_EQ(FileSize("data\\veh\\VZ.vob"), 12u);
  EXPECT_EQ(FileSize("data\\veh\\missing.vob"), 0u);
}

TEST_F(DataFileTest, FileTimeMinutes) {
  testing::WriteFileText("when.txt", "x");
  // 5 March 2006 14:07:09 UTC.
  uint64_t fileTime = UnixSecondsToFileTime(1141567629);
  ASSERT_TRUE(SetFileLastWriteTime("when.txt", fileTime));
  // A file time counts units of 100 nanoseconds, so 600000000 of them make one minute. An absent
  // file gives 0.
  EXPECT_EQ(FileTimeMinutes("when.txt"), static_cast<uint32_t>(fileTime / 600000000ull));
  EXPECT_EQ(FileTimeMinutes("absent.txt"), 0u);
}

TEST_F(DataFileTest, MoveIntoDataFolderReplacesAtomically) {
  ASSERT_TRUE(MakeDirectories("data/language"));
  testing::WriteFileText("Deutsch.txt", "new");
  testing::WriteFileText("data/language/Deutsch.txt", "old");
  // The second argument names a folder below data. The file already there is replaced and the
  // source is gone afterwards.
  MoveIntoDataFolder("Deutsch.txt", "language");
  EXPECT_EQ(testing::ReadFileText("data/language/Deutsch.txt"), "new");
  EXPECT_EQ(FileExists("Deutsch.txt"), 0);

  // A failed move keeps both files: the target folder is missing here.
  testing::WriteFileText("Norsk.txt", "keep");
  MoveIntoDataFolder("Norsk.txt", "nofolder");
  EXPECT_EQ(testing::ReadFileText("Norsk.txt"), "keep");
}

}  // namespace
}  // namespace qov
