/*
 * Checks the file helpers on real files in a temporary folder, then the cleaning of names and the
 * clock. Program paths use backslashes and any letter case, while the tests create and read files
 * by their exact names on disk, which shows what a path was resolved to. The clock test swaps in a
 * fake clock and has to remove it before it reads the real time.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/clock.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

class FilesTest : public testing::InTempDir {};

TEST_F(FilesTest, ProgramPathsResolveWithoutCase) {
  ASSERT_TRUE(MakeDirectories("data/Skins"));
  testing::WriteFileText("data/Skins/HEL_DEFAULT.jpg", "j");
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"data\\skins\\hel_default.JPG", "data/Skins/HEL_DEFAULT.jpg"},
      {"DATA\\SKINS\\HEL_DEFAULT.jpg", "data/Skins/HEL_DEFAULT.jpg"},
      {"data\\skins\\New_File.txt", "data/Skins/New_File.txt"},  // new names keep their case
      {"data\\nothing\\A.txt", "data/nothing/A.txt"},
      {"data/Skins", "data/Skins"},
  };
  for (const Row& r : rows) EXPECT_EQ(NativePath(r.in), r.out) << r.in;
}

TEST_F(FilesTest, FindFilesWithWildcards) {
  ASSERT_TRUE(MakeDirectories("data/spr"));
  for (const char* name : {"b.SPR", "a.spr", "c.mpr", "noext"}) testing::WriteFileText(std::string("data/spr/") + name, "");
  // A folder whose name fits the pattern, to show that folders are found too and marked as such.
  ASSERT_TRUE(MakeDirectory("data/spr/sub.spr"));
  auto names = [](const char* pattern) {
    // Joining the names in the order returned makes the comparisons below check the sorting as
    // well.
    std::string joined;
    for (const FoundFile& f : FindFiles(pattern)) joined += f.name + (f.directory ? "/ " : " ");
    return joined;
  };
  EXPECT_EQ(names("data\\spr\\*.spr"), "a.spr b.SPR sub.spr/ ");
  // As on Windows, *.* also matches a name without a dot.
  EXPECT_EQ(names("DATA\\SPR\\*.*"), "a.spr b.SPR c.mpr noext sub.spr/ ");
  EXPECT_EQ(names("data\\spr\\?.mpr"), "c.mpr ");
  EXPECT_EQ(names("data\\none\\*.*"), "");
}

TEST_F(FilesTest, OwnerOnlyFile) {
  testing::WriteFileText("secret.txt", "old");
  // The file already exists with wider permissions, so creating it again must narrow them as well
  // as empty it.
  chmod("secret.txt", 0644);
  FILE* f = CreateOwnerOnlyFile("secret.txt");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fclose(f);
  struct stat st;
  ASSERT_EQ(stat("secret.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testing::ReadFileText("secret.txt"), "new");
}

TEST_F(FilesTest, ReplaceFile) {
  testing::WriteFileText("new.txt", "n");
  testing::WriteFileText("old.txt", "o");
  EXPECT_TRUE(ReplaceFile("new.txt", "old.txt"));
  EXPECT_EQ(testing::ReadFileText("old.txt"), "n");
  EXPECT_FALSE(PathExists("new.txt"));
  // A missing source must fail without touching the target, which still holds "n".
  EXPECT_FALSE(ReplaceFile("gone.txt", "old.txt"));
  EXPECT_EQ(testing::ReadFileText("old.txt"), "n");
}

TEST(CleanOutsideNameTest, Table) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"Dunmirren GP", "Dunmirren GP"}, {"../../etc/passwd", "etcpasswd"}, {"..\\..\\cfg", "cfg"},
      {"C:\\evil", "Cevil"},           {"a\tb\nc", "abc"},               {".hidden", "hidden"},
      {"my.race", "my.race"},           {"", ""},
  };
  for (const Row& r : rows) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s", r.in);
    CleanOutsideName(buffer);
    EXPECT_STREQ(buffer, r.out) << r.in;
  }
}

TEST(ClockTest, FakeClockAndFileTime) {
  // This starts 16 ms before the 32-bit counter wraps, so sleeping 32 ms ends at 32 - 16 = 16, or
  // 0x10.
  FakeClock::Install(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  Sleep(32);  // wraps
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(FakeClock::totalSlept, 32u);
  FakeClock::Uninstall();

  // File times count units of 100 ns, so the added 1230000 is 123 ms.
  SystemTime t = FileTimeToSystemTime(UnixSecondsToFileTime(1141567629) + 1230000);
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 5);
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(t.minute, 7);
  EXPECT_EQ(t.second, 9);
  EXPECT_EQ(t.milliseconds, 123);
  EXPECT_GT(SystemTimeAsFileTime(), UnixSecondsToFileTime(1700000000));
}

}  // namespace
}  // namespace qov
