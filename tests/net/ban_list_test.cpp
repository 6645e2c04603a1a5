// The host's ban list: its file read from bytes laid out by hand, written
// and read back, expiry against a clock the test sets, and the limits of
// the two lists.
#include <gtest/gtest.h>

#include <cstring>

#include "net/ban_list.h"
#include "platform/files.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

// Runs the ban functions against the global Bans, with the fixture giving every test an empty list
// and a clock that stands at TEN_O_CLOCK until the test moves it. Image tests build a body with
// Bytes, wrap it with HeaderBytes and pass it either through bans.ban to LoadBans, which fills
// Bans, or straight to ReadBanImage with a list of their own. The others add bans through
// BanAddress and BanName, then ask IsAddressBanned and IsNameBanned, whose answers depend on
// fakeNow.
uint64_t fakeNow = 0;
uint64_t FakeNow() { return fakeNow; }

// 10:00 of some day, in FILETIME units.
constexpr uint64_t TEN_O_CLOCK = 133000000000000000ull;
// FILETIME counts steps of 100 ns, so ten million make a second.
constexpr uint64_t SECOND = 10000000ull;

class BanListTest : public InTempDir {
 protected:
  void SetUp() override {
    MakeDirectories("data/misc");
    Bans.Clear();
    fakeNow = TEN_O_CLOCK;
    // From here on the ban code reads fakeNow, so a test moves time by assigning to it instead of
    // waiting.
    SetBanClock(FakeNow);
  }
  void TearDown() override {
    // The clock and the list are global and outlive the fixture, so both are put back for whatever
    // test runs next.
    SetBanClock(nullptr);
    Bans.Clear();
  }
};

uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // Network order: the first number is the first byte in memory.
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t v;
  memcpy(&v, bytes, 4);
  return v;
}

// Writes a 64-bit stamp as two 32-bit halves, the low one first. The casts through uint32_t keep
// the bits as they are, even when the top bit of a half is set.
void Stamp(Bytes& b, uint64_t stamp) {
  b.I32(static_cast<int32_t>(static_cast<uint32_t>(stamp)));
  b.I32(static_cast<int32_t>(static_cast<uint32_t>(stamp >> 32)));
}

// Spells out the layout: a count, then 16 bytes for an address (4 of address, 4 zero, 8 of stamp),
// a second count, then 40 bytes for a name (24 of text, 8 of stamp, 4 of hours, 4 zero). A change
// to the reader's layout has to show up here.
TEST_F(BanListTest, AFileLaidOutByHandIsRead) {
  Bytes body;
  body.I32(2);
  body.U8(10).U8(0).U8(0).U8(7).I32(0);
  Stamp(body, TEN_O_CLOCK - 3600 * SECOND);
  body.U8(192).U8(168).U8(1).U8(20).I32(0);
  Stamp(body, TEN_O_CLOCK);
  body.I32(1);
  body.Text("Driver", 24);
  Stamp(body, TEN_O_CLOCK - 2 * 3600 * SECOND);
  body.I32(72).I32(0);
  WriteFileBytes("data/misc/bans.ban", HeaderBytes("QOVBAN", 246, body.data));
  LoadBans();
  ASSERT_EQ(Bans.addressCount, 2);
  EXPECT_EQ(Bans.addresses[0].address, Address(10, 0, 0, 7));
  EXPECT_EQ(Bans.addresses[0].stamp, TEN_O_CLOCK - 3600 * SECOND);
  EXPECT_EQ(Bans.addresses[1].address, Address(192, 168, 1, 20));
  ASSERT_EQ(Bans.nameCount, 1);
  EXPECT_STREQ(Bans.names[0].name, "Driver");
  EXPECT_EQ(Bans.names[0].hours, 72u);
  EXPECT_TRUE(IsAddressBanned(Address(10, 0, 0, 7)));
  // The name was stored as "Driver": names are matched without regard to case.
  EXPECT_TRUE(IsNameBanned("DRIVER"));
}

// No save is called: LoadBans finds the entries after Clear, so BanAddress and BanName write the
// file themselves and Clear leaves that file alone.
TEST_F(BanListTest, WhatIsSavedIsReadBack) {
  BanAddress(Address(127, 0, 0, 1), 0);
  BanAddress(Address(10, 1, 2, 3), 3);
  BanName("Maelis", 3);
  BanName("Orrin", 0);
  const BanList saved = Bans;
  Bans.Clear();
  LoadBans();
  ASSERT_EQ(Bans.addressCount, saved.addressCount);
  ASSERT_EQ(Bans.nameCount, saved.nameCount);
  for (int i = 0; i < saved.addressCount; ++i) {
    EXPECT_EQ(Bans.addresses[i].address, saved.addresses[i].address);
    EXPECT_EQ(Bans.addresses[i].stamp, saved.addresses[i].stamp);
  }
  for (int i = 0; i < saved.nameCount; ++i) {
    EXPECT_STREQ(Bans.names[i].name, saved.names[i].name);
    EXPECT_EQ(Bans.names[i].stamp, saved.names[i].stamp);
    EXPECT_EQ(Bans.names[i].hours, saved.names[i].hours);
  }
  // A name ban of 3 days holds 72 hours, one of 0 days 12.
  EXPECT_EQ(Bans.names[0].hours, 72u);
  EXPECT_EQ(Bans.names[1].hours, 12u);
}

TEST_F(BanListTest, BansLastTheirTimeAndNoLonger) {
  struct Row {
    const char* what;
    int addressDays;  // -1: a name ban of nameDays instead
    int nameDays;
    uint64_t after;   // time since the ban was added
    bool inForce;
  };
  const uint64_t HOUR = 3600 * SECOND;
  const Row rows[] = {
      {"address, 0 days, at 22:00", 0, 0, 12 * HOUR, true},
      {"address, 0 days, at 22:00:01", 0, 0, 12 * HOUR + SECOND, false},
      {"address, 2 days, just before its end", 2, 0, 48 * HOUR, true},
      {"address, 2 days, after its end", 2, 0, 48 * HOUR + SECOND, false},
      {"name, 0 days, at 12 hours", -1, 0, 12 * HOUR, true},
      {"name, 0 days, after 12 hours", -1, 0, 12 * HOUR + SECOND, false},
      {"name, 3 days, after 71 hours", -1, 3, 71 * HOUR, true},
      {"name, 3 days, after 72 hours and a second", -1, 3, 72 * HOUR + SECOND, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A ban left from the row before would spoil the sum of the counts below.
    Bans.Clear();
    fakeNow = TEN_O_CLOCK;
    if (r.addressDays >= 0) {
      BanAddress(Address(10, 0, 0, 9), r.addressDays);
    } else {
      BanName("Tavrel", r.nameDays);
    }
    fakeNow = TEN_O_CLOCK + r.after;
    // The ban was set on "Tavrel" and is asked for as "tavrel", so the name rows cover case as
    // well.
    const bool banned = r.addressDays >= 0 ? IsAddressBanned(Address(10, 0, 0, 9)) : IsNameBanned("tavrel");
    EXPECT_EQ(banned, r.inForce);
    // Asking about an expired ban also takes it off the list, which is why the counts must fall to
    // 0. The end itself still counts as banned: 12 hours is in force, 12 hours and a second is
    // not.
    EXPECT_EQ(Bans.addressCount + Bans.nameCount, r.inForce ? 1 : 0);
  }
}

TEST_F(BanListTest, FullListsDropTheirOldestAndUnbanTakesEveryCopy) {
  for (int i = 0; i < MAX_ADDRESS_BANS + 1; ++i) BanAddress(Address(10, 0, 0, static_cast<uint8_t>(i)), 0);
  EXPECT_EQ(Bans.addressCount, MAX_ADDRESS_BANS);
  EXPECT_FALSE(IsAddressBanned(Address(10, 0, 0, 0)));
  EXPECT_TRUE(IsAddressBanned(Address(10, 0, 0, 1)));
  EXPECT_TRUE(IsAddressBanned(Address(10, 0, 0, MAX_ADDRESS_BANS)));
  for (int i = 0; i < MAX_NAME_BANS + 1; ++i) {
    char name[16];
    snprintf(name, sizeof name, "N%d", i);
    BanName(name, 1);
  }
  EXPECT_EQ(Bans.nameCount, MAX_NAME_BANS);
  EXPECT_FALSE(IsNameBanned("N0"));
  // This literal needs MAX_NAME_BANS to be at least 88; with a smaller table the loop would never
  // add N88.
  EXPECT_TRUE(IsNameBanned("N88"));
  BanName("Driver", 1);
  BanName("driver", 2);
  UnbanName("DRIVER");
  EXPECT_FALSE(IsNameBanned("Driver"));
  EXPECT_TRUE(IsNameBanned("N88"));
}

TEST_F(BanListTest, FilesThatDoNotFitTheirCountsLeaveTheListsAlone) {
  BanName("Kept", 1);
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
  };
  Bytes negative;
  negative.I32(-1).I32(0);
  Bytes tooMany;
  tooMany.I32(1000).Zeros(16);
  Bytes shortNames;
  // Counts two names, which need 80 bytes, but 24 + 16 = 40 follow: room for one.
  shortNames.I32(0).I32(2).Text("Only one", 24).Zeros(16);
  const Row rows[] = {
      {"a negative address count", HeaderBytes("QOVBAN", 246, negative.data)},
      {"more addresses than the file holds", HeaderBytes("QOVBAN", 246, tooMany.data)},
      {"fewer names than counted", HeaderBytes("QOVBAN", 246, shortNames.data)},
      {"a later version", HeaderBytes("QOVBAN", 247, {0, 0, 0, 0, 0, 0, 0, 0})},
      {"another magic", HeaderBytes("QOVBAM", 246, {0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row starts from a fresh copy holding one name, so a reader that changed the list
    // before it refused the file would be seen.
    BanList list = Bans;
    EXPECT_FALSE(ReadBanImage(r.file.data(), r.file.size(), list));
    EXPECT_EQ(list.nameCount, 1);
    EXPECT_STREQ(list.names[0].name, "Kept");
  }
}

TEST_F(BanListTest, ACountBeyondTheTableKeepsTheNewestAndNamesEnd) {
  Bytes body;
  body.I32(MAX_ADDRESS_BANS + 2);
  for (int i = 0; i < MAX_ADDRESS_BANS + 2; ++i) {
    body.U8(10).U8(0).U8(1).U8(i).I32(0);
    Stamp(body, TEN_O_CLOCK);
  }
  body.I32(1);
  body.Text("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 24);
  Stamp(body, TEN_O_CLOCK);
  body.I32(5).I32(0);
  const std::vector<uint8_t> file = HeaderBytes("QOVBAN", 246, body.data);
  BanList list;
  ASSERT_TRUE(ReadBanImage(file.data(), file.size(), list));
  EXPECT_EQ(list.addressCount, MAX_ADDRESS_BANS);
  EXPECT_EQ(list.addresses[0].address, Address(10, 0, 1, 2));
  // The 26 letters are too long for the 24-byte field; what is read back is A to W, 23 letters,
  // with the last byte left for the terminating zero.
  EXPECT_EQ(strlen(list.names[0].name), 23u);
}

}  // namespace
}  // namespace qov::testing
