/*
 * Checks how the player profile (.ply) and the user list (usr.bin) are read from and written to
 * data/misc, and the control flags and lookups that rest on them. The sample files are put
 * together byte by byte with Add32, AddText and HeaderBytes, so a mistake shared by the reader and
 * the writer still shows. Results land in the globals PlayerProfile and UserList, which outlive a
 * single test. The name in PlayerProfile picks the .ply file, so it has to be set before a load or
 * save.
 */
#include "core/player_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_file.h"
#include "core/user_list.h"
#include "platform/files.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first. The shift is done on the unsigned value, so -1 becomes four bytes of 255.
void Add32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Writes exactly n bytes: a shorter text is padded with zeros, while one of n characters or more
// is cut and gets no closing zero.
void AddText(Bytes& b, const char* text, size_t n) {
  size_t length = strlen(text);
  for (size_t i = 0; i < n; i++) b.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
}

// n must not exceed the size of b, as the unsigned subtraction would wrap to a huge length.
Bytes Cut(Bytes b, size_t n) {
  b.resize(b.size() - n);
  return b;
}
// The file without its 8-byte header.
Bytes Body(const Bytes& b) { return Bytes(b.begin() + 8, b.end()); }

// A version 4 profile, written out field by field as the format lays it out.
Bytes Version4(int records = 18) {
  Bytes b;
  Add32(b, 1234);  // credits
  Add32(b, 7);     // driver model
  for (uint8_t v : {3, 1, 1, 0, 2, 1, 1, 0, 1, 0, 0, 1}) b.push_back(v);  // horn .. wheel throttle help
  for (int i = 0; i < 256; i++) b.push_back(static_cast<uint8_t>(i));     // lesson block
  Add32(b, 0);
  AddText(b, "RACER", 16);
  AddText(b, "QOV 0123", 8);
  // The fields before this one take 4 + 4 + 12 + 256 + 4 + 16 + 8 = 304 bytes, so the record count
  // is at offset 304 of the body. A test below overwrites it there; a change to the layout must
  // change that offset too.
  b.push_back(static_cast<uint8_t>(records));
  b.insert(b.end(), {0, 0, 0});
  for (int car = 0; car < records; car++) {
    // Each index equals the car's position, so a reader that slips by a record is noticed. Car 1
    // alone has a negative index and a name.
    Add32(b, car == 1 ? -1 : car);
    AddText(b, car == 1 ? "blue_stripe" : "", 16);
  }
  return testing::HeaderBytes("QOVPLY", 4, b);
}

class PlayerProfileTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeDirectories("data/misc"));
    memset(&PlayerProfile, 0, sizeof PlayerProfile);
    snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", "Ann");
  }
};

TEST_F(PlayerProfileTest, Version4FileReadsAndWritesFieldByField) {
  testing::WriteFileBytes("data/misc/Ann.ply", Version4());
  ASSERT_EQ(LoadPlayerProfile(false), 1);
  const PlayerProfileRecord& p = PlayerProfile;
  EXPECT_EQ(p.credits, 1234);
  EXPECT_EQ(p.driverModel, 7);
  EXPECT_EQ(p.hornNumber, 3);
  EXPECT_EQ(p.driverPosition, 1);
  EXPECT_EQ(p.throttleCutOnUpshift, 1);
  EXPECT_EQ(p.shiftType, 2);
  EXPECT_EQ(p.autoClutch, 1);
  EXPECT_EQ(p.brakeHelp, 1);
  EXPECT_EQ(p.wheelThrottleHelp, 1);
  EXPECT_EQ(p.lessonBlock[200], 200);
  EXPECT_STREQ(p.helmetSkin, "RACER");
  // The plate fills its 8 bytes in the file with no zero after it, so exactly 8 characters are
  // compared.
  EXPECT_EQ(std::string(p.name.plate, 8), "QOV 0123");
  EXPECT_STREQ(p.name.name, "Ann");
  EXPECT_EQ(p.carColours[1].coloursIndex, -1);
  EXPECT_STREQ(p.carColours[1].coloursName, "blue_stripe");
  EXPECT_EQ(p.carColours[17].coloursIndex, 17);

  // The sample file goes first, so the bytes compared below can only come from the save.
  RemoveFile("data/misc/Ann.ply");
  SavePlayerProfile();
  EXPECT_EQ(testing::ReadFileBytes("data/misc/Ann.ply"), Version4());
}

TEST_F(PlayerProfileTest, OlderVersionsKeepWhatTheyLack) {
  Bytes v1;
  Add32(v1, 55);  // credits
  Add32(v1, 3);   // driver model
  Add32(v1, 2);   // horn
  Add32(v1, 1);   // driver position
  Add32(v1, 0);
  AddText(v1, "OLD", 16);
  AddText(v1, "PLATE", 8);
  Bytes v0(v1.begin(), v1.end());
  v0.erase(v0.begin() + 12, v0.begin() + 16);  // no driver position before version 1

  for (int version : {0, 1}) {
    // The lesson block is filled with nines because a load of these versions must clear it,
    // whereas the clutch setting and car colours set here must survive the load.
    memset(PlayerProfile.lessonBlock, 9, sizeof PlayerProfile.lessonBlock);
    PlayerProfile.driverPosition = 0;
    PlayerProfile.autoClutch = 1;
    PlayerProfile.carColours[4] = {12, "mine"};
    testing::WriteFileBytes("data/misc/Ann.ply", testing::HeaderBytes("QOVPLY", version, version ? v1 : v0));
    ASSERT_EQ(LoadPlayerProfile(false), 1) << version;
    EXPECT_EQ(PlayerProfile.credits, 55);
    EXPECT_EQ(PlayerProfile.driverModel, 3);
    EXPECT_EQ(PlayerProfile.hornNumber, 2);
    // The version 1 file stores a 1 here; version 0 has no such field and the 0 set above remains.
    // The expected value therefore equals the version.
    EXPECT_EQ(PlayerProfile.driverPosition, version);
    EXPECT_EQ(PlayerProfile.lessonBlock[0], 0);
    EXPECT_EQ(PlayerProfile.lessonBlock[255], 0);
    EXPECT_EQ(PlayerProfile.autoClutch, 1);
    EXPECT_EQ(PlayerProfile.carColours[4].coloursIndex, 12);
    EXPECT_STREQ(PlayerProfile.helmetSkin, "OLD");
  }
}

TEST_F(PlayerProfileTest, RecordsAndDamagedFiles) {
  // More than 18 records: the first 18 are kept.
  testing::WriteFileBytes("data/misc/Ann.ply", Version4(20));
  ASSERT_EQ(LoadPlayerProfile(false), 1);
  EXPECT_EQ(PlayerProfile.carColours[17].coloursIndex, 17);

  struct Row {
    const char* what;
    Bytes file;
  } rows[] = {
      {"cut short", Cut(Version4(), 10)},
      {"more records than bytes", [] {
         Bytes b = Version4();
         // 8 header bytes, then offset 304 of the body. 200 records of 20 bytes would need 4000
         // bytes, but only 18 * 20 = 360 follow.
         b[8 + 304] = 200;
         return b;
       }()},
      {"later version", testing::HeaderBytes("QOVPLY", 5, Body(Version4()))},
      {"other magic", testing::HeaderBytes("QOVPLX", 4, Body(Version4()))},
  };
  for (const Row& r : rows) {
    // The order matters: a load with false must leave the 77 in place, and only then may the load
    // with true replace the record with defaults. Both return 0 for a refused file.
    PlayerProfile.credits = 77;
    testing::WriteFileBytes("data/misc/Ann.ply", r.file);
    EXPECT_EQ(LoadPlayerProfile(false), 0) << r.what;
    EXPECT_EQ(PlayerProfile.credits, 77) << r.what;  // nothing of a refused file is taken
    EXPECT_EQ(LoadPlayerProfile(true), 0) << r.what;
    EXPECT_EQ(PlayerProfile.credits, 0) << r.what;
    EXPECT_EQ(PlayerProfile.driverModel, DEFAULT_DRIVER_MODEL) << r.what;
    EXPECT_STREQ(PlayerProfile.helmetSkin, "DEFAULT") << r.what;
  }
}

TEST_F(PlayerProfileTest, NoNameNoFile) {
  PlayerProfile.name.name[0] = 0;
  SavePlayerProfile();
  EXPECT_TRUE(FindFiles("data\\misc\\*").empty());
  EXPECT_EQ(LoadPlayerProfile(true), 0);
}

// The rows show the bits: 2 throttle cut, 4 blip, 8 automatic gears, 64 brake help, 128 throttle
// help, 512 automatic clutch. Automatic gears bring the cut, the blip and the clutch along, 8 + 4
// + 2 + 512 = 526, and brake help makes that 590. With the wheel and shift type 2 the automatic
// gear setting is ignored: 512 + 64 + 2 = 578.
TEST_F(PlayerProfileTest, ControlFlags) {
  struct Row {
    int controlType;  // 1 wheel
    uint8_t shiftType, autoGear, autoClutch, cut, blip, brakeHelp, throttleHelp, wheelBrake, wheelThrottle;
    int flags;
  } rows[] = {
      {0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 640},  // manual gears, auto clutch, throttle help
      {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 526},  // automatic gears
      {0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 590},
      {0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 6},    // the wheel's helps do not count with the mouse
      {1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 654},  // wheel with shift type 0 is automatic
      {1, 2, 1, 1, 1, 0, 1, 1, 1, 0, 578},
      {1, 3, 0, 0, 0, 1, 0, 0, 0, 0, 4},
  };
  // Every row sets ControlType and all nine settings, since anything left over from the row before
  // would change the flags.
  for (const Row& r : rows) {
    ControlType = r.controlType;
    PlayerProfileRecord& p = PlayerProfile;
    p.shiftType = r.shiftType;
    p.autoGearShift = r.autoGear;
    p.autoClutch = r.autoClutch;
    p.throttleCutOnUpshift = r.cut;
    p.throttleBlipOnDownshift = r.blip;
    p.brakeHelp = r.brakeHelp;
    p.throttleHelp = r.throttleHelp;
    p.wheelBrakeHelp = r.wheelBrake;
    p.wheelThrottleHelp = r.wheelThrottle;
    EXPECT_EQ(GetPlayerControlFlags(), r.flags) << r.controlType << " " << int(r.shiftType) << " " << r.flags;
  }
}

// An unknown car gives null and not some default record, so callers have to test the result.
TEST_F(PlayerProfileTest, CarRecordOfTheSelectedCar) {
  snprintf(SelectedCar, sizeof SelectedCar, "%s", "quarn gt turbo");
  EXPECT_EQ(FindPlayerCarRecord(), &PlayerProfile.carColours[2]);
  snprintf(SelectedCar, sizeof SelectedCar, "%s", "NO SUCH CAR");
  EXPECT_EQ(FindPlayerCarRecord(), nullptr);
}

// UserList is not cleared here. A test has to call LoadUserList first, which with no usr.bin gives
// an empty list with a capacity of 64.
class UserListTest : public testing::InTempDir {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeDirectories("data/misc")); }
};

TEST_F(UserListTest, GrowsBySaveAndReload) {
  LoadUserList();
  EXPECT_EQ(UserList.capacity, 64);
  for (int i = 0; i < 10; i++) AddUser(100 + i, "user");
  SaveUserList();
  LoadUserList();
  ASSERT_EQ(UserList.count, 10);
  EXPECT_EQ(UserList.capacity, 74);
  SaveUserList();  // nothing added since loading: the file stays as it is
  for (int i = 0; i < 63; i++) AddUser(1000 + i, "more");
  EXPECT_EQ(UserList.capacity, 74);
  EXPECT_EQ(FileSize("data\\misc\\usr.bin"), 16u + 10 * 32);
  // A load sets the capacity to the count plus 64, here 10 + 64 = 74. The 63 users above bring the
  // count to 73 and stay in memory only; this one fills the list, which is then saved and loaded
  // again, giving 74 + 64 = 138.
  AddUser(5, "the 74th");
  EXPECT_EQ(UserList.count, 74);
  EXPECT_EQ(UserList.capacity, 138);
  EXPECT_EQ(FileSize("data\\misc\\usr.bin"), 16u + 74 * 32);
  ASSERT_NE(FindUser(5), nullptr);
  EXPECT_STREQ(FindUser(5)->name, "the 74th");
}

TEST_F(UserListTest, EqualIdsGoAfterTheOthers) {
  LoadUserList();
  AddUser(5, "a");
  AddUser(3, "b");
  AddUser(5, "c");
  AddUser(4, "d");
  AddUser(5, "a name far longer than twenty-three");
  std::string order;
  for (const KnownUser& u : UserList.users) order += std::to_string(u.id) + u.name + " ";
  // Ids ascend and equal ids keep the order in which they were added. The long name is cut to 23
  // characters, the last of them a space, hence two spaces at the end with the separator.
  EXPECT_EQ(order, "3b 4d 5a 5c 5a name far longer than  ");
  ASSERT_NE(FindUser(5), nullptr);
  // Which of the three users with id 5 is found is left open. The ids 6 and 2 miss beyond either
  // end of the list.
  EXPECT_EQ(FindUser(5)->id, 5);
  EXPECT_EQ(FindUser(6), nullptr);
  EXPECT_EQ(FindUser(2), nullptr);
}

TEST_F(UserListTest, FileCountIsBoundedByItsSize) {
  // The stated count and the number of records written are separate, so that the count can lie
  // about the file's size.
  auto file = [](int32_t count, int records, const char* name) {
    Bytes b;
    Add32(b, count);
    Add32(b, 0);
    for (int i = 0; i < records; i++) {
      Add32(b, 10 + i);
      Add32(b, 0);
      AddText(b, name, 24);
    }
    return testing::HeaderBytes("QOVUSR", 0, b);
  };
  // A count that doesn't fit the file empties the list instead of being cut down. 0x08000000
  // records of 32 bytes are 2^32 bytes, which a 32-bit product would wrap to 0 and so match a file
  // without records.
  struct Row {
    Bytes bytes;
    int count;
  } rows[] = {
      {file(2, 2, "abcdefghijklmnopqrstuvwxyz"), 2},  // a name without its zero
      {file(1000, 2, "x"), 0},
      {file(-1, 2, "x"), 0},
      {file(0x08000000, 0, "x"), 0},
      {Cut(file(2, 2, "x"), 1), 0},
      {testing::HeaderBytes("QOVUSR", 1, Body(file(2, 2, "x"))), 0},
  };
  for (const Row& r : rows) {
    testing::WriteFileBytes("data/misc/usr.bin", r.bytes);
    LoadUserList();
    EXPECT_EQ(UserList.count, r.count);
    EXPECT_EQ(UserList.users.size(), static_cast<size_t>(r.count));
    EXPECT_EQ(UserList.capacity, r.count + 64);
  }
  testing::WriteFileBytes("data/misc/usr.bin", rows[0].bytes);
  LoadUserList();
  // Id 11 is the second record. Its 24 letters fill the field, and the load keeps 23 to make room
  // for the closing zero.
  EXPECT_STREQ(FindUser(11)->name, "abcdefghijklmnopqrstuvw");
}

// The search relies on the order, so a file out of order (written by hand or
// by another program) is put in order as it loads; users of one id keep the
// order of the file.
TEST_F(UserListTest, UnsortedFileIsSortedOnLoad) {
  Bytes b;
  Add32(b, 4);
  Add32(b, 0);
  for (auto [id, name] : {std::pair{5, "five"}, {3, "three"}, {5, "five again"}, {-2, "minus two"}}) {
    Add32(b, id);
    Add32(b, 0);
    AddText(b, name, 24);
  }
  testing::WriteFileBytes("data/misc/usr.bin", testing::HeaderBytes("QOVUSR", 0, b));
  LoadUserList();
  ASSERT_EQ(UserList.count, 4);
  std::string order;
  for (const KnownUser& u : UserList.users) order += std::to_string(u.id) + u.name + " ";
  // Ids are ordered as signed numbers: taken as unsigned, -2 would come last.
  EXPECT_EQ(order, "-2minus two 3three 5five 5five again ");
  for (int id : {-2, 3, 5}) {
    ASSERT_NE(FindUser(id), nullptr) << id;
    EXPECT_EQ(FindUser(id)->id, id);
  }
}

TEST(PlayerFilesMutationTest, ReadersStayInBounds) {
  testing::TempDir dir;
  ASSERT_TRUE(MakeDirectories("data/misc"));
  snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", "M");
  // 19 records, one more than is kept, so the mutations also reach the handling of surplus
  // records.
  testing::RunMutations(Version4(19), 2000, [](const Bytes& data) {
    testing::WriteFileBytes("data/misc/M.ply", data);
    if (LoadPlayerProfile(true)) {
      // These bytes come straight from the mutated file, so the loader itself has to limit the
      // horn number and end the text.
      EXPECT_LE(PlayerProfile.hornNumber, 4);
      EXPECT_EQ(PlayerProfile.helmetSkin[15], 0);
    }
  });
  Bytes users = testing::HeaderBytes("QOVUSR", 0, {2, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < 2; i++) {
    Add32(users, i);
    Add32(users, 0);
    AddText(users, "someone", 24);
  }
  testing::RunMutations(users, 2000, [](const Bytes& data) {
    testing::WriteFileBytes("data/misc/usr.bin", data);
    LoadUserList();
    // A record takes 32 bytes in the file, so the 80-byte seed allows two users at most.
    EXPECT_LE(UserList.users.size() * 32, data.size());
  });
}

}  // namespace
}  // namespace qov
