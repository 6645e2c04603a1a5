/*
 * Checks the bytes that replays and multiplayer result files are made of: packed race times,
 * 260-byte player blocks, the replay's player section, and the race block with its result rows.
 * Expected bytes are mostly put together by hand and compared at fixed offsets, so a field that
 * moves or changes width fails here. The larger pieces build on the smaller: the section holds
 * player blocks, and result rows hold packed times. The queue of missing skins is shared state
 * that both the section and the race block write out and that reading a skin list fills, so the
 * tests set it up before relying on it.
 */
#include "session/replay_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "net/net_services.h"
#include "tests/session/replay_fixture.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

using testing::Bytes;
using testing::PlayerBlockBytes;
using testing::PlainSetupBytes;

class ReplayBlocksTest : public testing::ReplayTest {};

// Times are in hundredths of a second. 6543 is one minute (6000) with 543 left, which is 5 seconds
// and 43 hundredths: bytes 1, 5, 43 and a zero. Where `readBack` differs from `time`, packing has
// clamped the value.
TEST(PackedRaceTime, MinutesSecondsHundredthsAndAZero) {
  struct Row {
    int32_t time;
    uint8_t bytes[4];
    int32_t readBack;
  } rows[] = {
      {6543, {1, 5, 43, 0}, 6543},
      {0, {0, 0, 0, 0}, 0},
      {5999, {0, 59, 99, 0}, 5999},
      {360000, {60, 0, 0, 0}, 360000},
      // 255:59.99 is the largest; longer times stay there instead of
      // wrapping round to 0:00.01.
      {255 * 6000 + 5999, {255, 59, 99, 0}, 1535999},
      {256 * 6000 + 1, {255, 59, 99, 0}, 1535999},
      {-20, {0, 0, 0, 0}, 0},
  };
  for (const Row& row : rows) {
    // Filled with nines so that a byte the packer leaves alone, above all the fourth, cannot pass
    // for a written zero.
    uint8_t out[4] = {9, 9, 9, 9};
    PackRaceTime(row.time, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(row.bytes, row.bytes + 4)) << row.time;
    EXPECT_EQ(UnpackRaceTime(out), row.readBack) << row.time;
  }
}

// Seconds and hundredths always take two digits and minutes as many as they need, so the last four
// digits can be split off without separators: 6543 gives 1, 05, 43.
TEST(PackedRaceTime, ReplayNamesCarryTheTimeWithoutSeparators) {
  char out[16];
  FormatReplayTime(out, sizeof out, 6543);
  EXPECT_STREQ(out, "10543");
  FormatReplayTime(out, sizeof out, 12 * 6000 + 3 * 100 + 7);
  EXPECT_STREQ(out, "120307");
  FormatReplayTime(out, sizeof out, 5);
  EXPECT_STREQ(out, "00005");
}

// A replay's skin list replaces what an earlier race queued, and only the
// skins this computer lacks stay: its own pictures and downloaded copies
// count as present.
TEST_F(ReplayBlocksTest, AReplaysSkinListKeepsOnlyTheSkinsThisComputerLacks) {
  testing::WriteFileText("data/skins/VZA_RED.jpg", "own picture");
  std::filesystem::create_directories("data/skins_x");
  testing::WriteFileText("data/skins_x/HEL_BLUE.jpg", "downloaded picture");
  ClearMissingSkins();
  // Both queued names have to go, this one because its picture is present and the next because the
  // replay does not list it.
  QueueMissingSkin("VZA_RED");   // the last race's own car
  QueueMissingSkin("JN7_PINK");  // the last race's other driver, not in this replay
  uint8_t list[SKIN_LIST_SIZE] = {};
  const char* names[3] = {"VZA_RED", "HEL_BLUE", "QW3_GONE"};
  // Each name starts a slot of fixed size; the zeroed list supplies the ending zeros that memcpy
  // leaves out.
  for (int i = 0; i < 3; ++i) memcpy(list + i * SKIN_NAME_SIZE, names[i], strlen(names[i]));
  TakeSkinList(list);
  ASSERT_EQ(MissingSkinCount(), 1);
  EXPECT_STREQ(MissingSkinName(0), "QW3_GONE");
  // The queue outlives the test, so it is emptied for the next one.
  ClearMissingSkins();
}

TEST_F(ReplayBlocksTest, APlayerBlockWrittenByHandIsReadFieldByField) {
  std::vector<uint8_t> setup = PlainSetupBytes();
  Bytes bytes = PlayerBlockBytes("Ann", 2, 9, "ROAD-VZA", setup, "blue");
  // The block's layout as these tests use it: name at 0 (24 bytes), helmet skin at 40, car name at
  // 60 (32 bytes), set-up at 92 (120 bytes), colour name at 212, end at 260.
  ASSERT_EQ(bytes.data.size(), 260u);
  RacePlayer player;
  // A null key means the set-up is stored plain.
  player.Read(bytes.data.data(), nullptr);
  EXPECT_STREQ(player.info.name, "Ann");
  EXPECT_EQ(std::string(player.info.plate, 8), "PLATE123");
  EXPECT_EQ(player.info.kind, 2);
  EXPECT_EQ(player.info.flags, 0x0203);
  EXPECT_EQ(player.info.driverModel, 4);
  EXPECT_EQ(player.info.playerId, 9);
  EXPECT_EQ(player.info.gridPlace, 7);
  EXPECT_STREQ(player.info.helmetSkin, "HELMSKIN");
  EXPECT_EQ(player.info.fuelStart, 50);
  EXPECT_EQ(player.info.fuelPit, 40);
  EXPECT_EQ(player.info.tyreLimit, 30);
  EXPECT_EQ(player.info.strategy, 2);
  EXPECT_EQ(player.info.helmetSkinTime, 0u);
  EXPECT_STREQ(player.carData.carName, "ROAD-VZA");
  EXPECT_EQ(player.carData.skinPictureTime, 0u);
  EXPECT_STREQ(player.carData.colours.name, "blue");
  EXPECT_EQ(player.carData.colours.colours[3].red, 23);
  EXPECT_EQ(player.carData.colours.colours[3].blue, 43);
  EXPECT_EQ(player.carData.colours.colours[7].flags, 7);
  uint8_t packed[CAR_SETUP_SIZE];
  player.carData.setup.Pack(packed);
  // Packing the set-up that was read gives the input bytes again, so reading changed none of its
  // values.
  EXPECT_EQ(std::vector<uint8_t>(packed, packed + CAR_SETUP_SIZE), setup);

  // The writer lays the same fields out in the same places.
  uint8_t written[260];
  player.Write(written, nullptr);
  // Comparing the whole block also covers the fields not checked one by one above.
  EXPECT_EQ(std::vector<uint8_t>(written, written + 260), bytes.data);
}

// Blocks come from files, so no text in them can be relied on to end within its field, and skin
// names must not lead out of their folder.
TEST_F(ReplayBlocksTest, TextsOfABlockAreEndedAndNamesOfFilesCleaned) {
  Bytes bytes = PlayerBlockBytes("", 0, 1, "", PlainSetupBytes(), "");
  memset(bytes.data.data(), 'N', 24);      // a name that fills its field
  memset(bytes.data.data() + 60, 'C', 32);  // so does the car name
  memcpy(bytes.data.data() + 40, "../../evil\\x", 12);
  memcpy(bytes.data.data() + 212, "..\\up/skin", 10);
  RacePlayer player;
  player.Read(bytes.data.data(), nullptr);
  // The 24th byte of the name becomes the ending zero, which leaves 23 letters; the car name keeps
  // 31 of 32 in the same way.
  EXPECT_EQ(std::string(player.info.name), std::string(23, 'N'));
  EXPECT_EQ(std::string(player.carData.carName), std::string(31, 'C'));
  // Dots and both kinds of slash are dropped and the rest is joined up: "../../evil\x" becomes
  // "evilx". The length is bounded by 16 as the name may fill its field.
  EXPECT_EQ(std::string(player.info.helmetSkin, strnlen(player.info.helmetSkin, 16)), "evilx");
  EXPECT_EQ(std::string(player.carData.colours.name, strnlen(player.carData.colours.name, 16)), "upskin");
}

TEST_F(ReplayBlocksTest, AnEncipheredSetUpComesBackUnderTheSameKey) {
  RacePlayer player;
  player.Read(PlayerBlockBytes("Ann", 0, 1, "ROAD-VZA", PlainSetupBytes(), "red").data.data(), nullptr);
  // The keys differ only in their last word, so the wrong key is as close to the right one as
  // whole numbers allow.
  const uint32_t key[4] = {1, 2, 3, 4}, other[4] = {1, 2, 3, 5};
  uint8_t plain[260], secret[260];
  player.Write(plain, nullptr);
  player.Write(secret, key);
  // Only the set-up's 120 bytes are enciphered.
  EXPECT_EQ(std::vector<uint8_t>(plain, plain + 92), std::vector<uint8_t>(secret, secret + 92));
  // Bytes 92 to 211 are the set-up; the names and colours on both sides stay readable without a
  // key.
  EXPECT_NE(std::vector<uint8_t>(plain + 92, plain + 212), std::vector<uint8_t>(secret + 92, secret + 212));
  EXPECT_EQ(std::vector<uint8_t>(plain + 212, plain + 260), std::vector<uint8_t>(secret + 212, secret + 260));
  RacePlayer back;
  back.Read(secret, key);
  uint8_t again[260];
  // Written without a key, so the comparison is between plain blocks and does not depend on the
  // cipher giving equal output twice.
  back.Write(again, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(again, again + 260), std::vector<uint8_t>(plain, plain + 260));
  // Under another key the bytes are nonsense, but a set-up within its
  // ranges all the same.
  RacePlayer wrong;
  wrong.Read(secret, other);
  // Validate works on a copy. No difference afterwards means that Read had already brought the
  // values within their ranges.
  CarSetup checked = wrong.carData.setup;
  checked.Validate();
  EXPECT_EQ(CarSetup::Differs(checked, wrong.carData.setup), 0);
}

TEST_F(ReplayBlocksTest, TheReplayPlayerSectionOf24Players) {
  for (int i = 0; i < 24; ++i) {
    Add(("P" + std::to_string(i)).c_str(), i == 0 ? 0 : 2, i);
    // Each player gets a different start place, so a row written at the wrong index would be
    // noticed.
    race->startPlaces[i] = {i * 65536, -i, 3 * 65536};
  }
  race->worldSeed = 0x1234;
  QueueMissingSkin("ROAD_GREEN");
  std::vector<uint8_t> section = BuildReplayPlayers(*race);
  // In order: two ints, the 960-byte skin list, a zero and the seed, 24 start places of three
  // ints, 24 player blocks. That makes 7504 bytes.
  ASSERT_EQ(section.size(), 8u + 960 + 8 + 24 * 12 + 24 * 260);
  EXPECT_EQ(ReplayPlayerSectionSize(24), section.size());
  Bytes head;
  // The two leading ints are zero here; FinishReplayPlayers fills them in later.
  head.I32(0).I32(0).Text("ROAD_GREEN", 20);
  EXPECT_EQ(std::vector<uint8_t>(section.begin(), section.begin() + 28), head.data);
  EXPECT_EQ(section[8 + 20], 0);  // the rest of the list is zero
  Bytes tail;
  tail.I32(0).I32(0x1234).I32(5 * 65536).I32(-5).I32(3 * 65536);
  // The zero and the seed, then player 5's start place and block.
  EXPECT_EQ(std::vector<uint8_t>(section.begin() + 968, section.begin() + 976),
            std::vector<uint8_t>(tail.data.begin(), tail.data.begin() + 8));
  EXPECT_EQ(std::vector<uint8_t>(section.begin() + 976 + 5 * 12, section.begin() + 976 + 6 * 12),
            std::vector<uint8_t>(tail.data.begin() + 8, tail.data.end()));
  // The start places begin at 976 and the blocks 288 bytes later, at 1264, so player 5's block is
  // at 2564.
  const size_t block5 = 976 + 24 * 12 + 5 * 260;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&section[block5])), "P5");

  const uint32_t key[4] = {7, 7, 7, 7};
  std::vector<uint8_t> finished = section;
  // Finishing works in place and keeps the size: it stores the given value low byte first, fills
  // bytes 4 to 7 and enciphers the set-ups in the player blocks.
  FinishReplayPlayers(finished, 0xBEEF, key);
  ASSERT_EQ(finished.size(), section.size());
  EXPECT_EQ(finished[0] | finished[1] << 8, 0xBEEF);
  EXPECT_NE(std::vector<uint8_t>(finished.begin() + 4, finished.begin() + 8), std::vector<uint8_t>(4, 0));
  RacePlayer back;
  // Reading with the key and writing without one must give the block as it was before finishing.
  back.Read(&finished[block5], key);
  uint8_t plain[260];
  back.Write(plain, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(plain, plain + 260), std::vector<uint8_t>(&section[block5], &section[block5] + 260));
}

TEST_F(ReplayBlocksTest, TheMultiplayerRaceBlockAndItsResultRows) {
  race->laps = 12;
  race->skillLevel = 3;
  race->wind = 2;
  race->playerCount = 5;
  strcpy(race->trackName, "DQ1");
  race->configuration = 2;
  race->reversed = 1;
  race->lighting = 1;
  race->resultsCount = 2;
  // The second row is filled rather than the first, so the test also fixes the 80-byte distance
  // between rows.
  RaceResult& r = race->results[1];
  // The ^ colour codes are taken out on writing: "^1Red ^7Ann" is stored as "Red Ann", and the
  // text at offset 24 as "ABCDEF".
  strcpy(r.name, "^1Red ^7Ann");
  memcpy(r.name + 24, "AB^2CDEF", 8);
  memcpy(r.engineName, "V6T3", 4);
  r.laps = 12;
  r.playerFlags = 0x0405;
  r.resultFlags = 2;
  r.pitStops = 1;
  r.totalTime = 6543;
  r.bestLap = 360000;
  QueueMissingSkin("XRT_BLACK");
  QueueMissingSkin("ROAD_GOLD");

  DataFile file;
  ASSERT_TRUE(file.Create(nullptr, "data\\mpr\\block.mpr", "QOVMPR", 0, 5));
  // With the 8-byte file header these 12 bytes put the race block at offset 20, where the
  // comparisons below expect it.
  file.WriteZeros(12);
  WriteMprHeaderBlock(*race, file);
  file.WriteInt(99);  // what follows the block stays
  // The header block has already reserved zeroed room for the rows, so the results are written
  // back into it. The 99 written in between must stay where it is, and the file must not grow.
  ASSERT_TRUE(WriteMprResults(*race, file));
  ASSERT_TRUE(file.Close());
  std::vector<uint8_t> bytes = testing::ReadFileBytes("data/mpr/block.mpr");
  // The race block runs from 20 to 2960: 60 bytes of settings, 24 rows of 80, and the 960-byte
  // skin list. The int 99 makes up the last four.
  ASSERT_EQ(bytes.size(), 2964u);

  Bytes head;
  head.U8(12).U8(3).U8(2).U8(5).Text("QOV 0.1", 16).Text("DQ1", 32).U8(2).U8(1).U8(1).U8(2).I32(0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 80), head.data);
  Bytes row;
  row.Text("Red Ann", 24).Text("ABCDEF", 8).Text("V6T3", 4).Text("", 24).U16(12).U16(0x0405).U8(2).U8(1).U16(0);
  // The two packed times: 6543 as 1:05.43, and 360000 as 60 minutes exactly.
  row.U8(1).U8(5).U8(43).U8(0).U8(60).U8(0).U8(0).U8(0).I32(0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 160, bytes.begin() + 240), row.data);
  // Areas beyond the result count stay zero.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 240, bytes.begin() + 2000), std::vector<uint8_t>(1760, 0));
  Bytes skins;
  skins.Text("XRT_BLACK", 20).Text("ROAD_GOLD", 20).Text("", 20);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2000, bytes.begin() + 2060), skins.data);
  EXPECT_EQ(bytes[2960], 99);

  // The reader takes the track and asks for the skins this computer lacks.
  testing::WriteFileBytes("data/skins/ROAD_GOLD.jpg", {1});
  // Emptied first, so that what is counted below comes from the file and not from the queue filled
  // for writing.
  ClearMissingSkins();
  int version = 0;
  ASSERT_TRUE(file.Open(nullptr, "data\\mpr\\block.mpr", "QOVMPR", nullptr, &version, 5));
  std::vector<uint8_t> skip(12);
  file.ReadBlock(skip.data(), 12);
  MprTrack track;
  ASSERT_TRUE(ReadMprHeaderBlock(file, track));
  EXPECT_STREQ(track.trackName, "DQ1");
  EXPECT_EQ(track.configuration, 2);
  EXPECT_EQ(track.reversed, 1);
  EXPECT_EQ(track.lighting, 1);
  ASSERT_EQ(MissingSkinCount(), 1);
  EXPECT_STREQ(MissingSkinName(0), "XRT_BLACK");
  // The reader consumes the whole block, unused rows and skin list included, and stops right at
  // what follows it.
  EXPECT_EQ(file.ReadInt(), 99);
}

}  // namespace
}  // namespace qov
