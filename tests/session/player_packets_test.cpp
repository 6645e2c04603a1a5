// The player info, car data and chat packets, read from bytes laid out by
// hand, the set-up block's cipher, received texts held to their fields, and
// a player's share of the game-state check.
#include <cmath>
#include <filesystem>
#include <cstring>
#include <limits>

#include "ai/ai.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/player_profile.h"
#include "net/net_services.h"
#include "session/player_info.h"
#include "tests/session/race_fixture.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

using PlayerPacketsTest = RaceTest;

// A player info laid out by hand from its table.
Bytes InfoBytes() {
  // The fields add up to 64 bytes: 24 for the name, 8 for the plate, 8 from the connection to a
  // padding byte, 4 for fuel, tyres and strategy, 4 for the skin time and 16 for the skin name.
  Bytes b;
  b.Text("Alice", 24).Text("AL1CE-99", 8);
  b.U8(3).U8(PLAYER_LOCAL).U16(0x0A4F).U8(26).U8(17).U8(4).U8(0);
  b.U8(60).U8(40).U8(35).U8(2);
  b.I32(0x01234567).Text("GOLD", 16);
  return b;
}

TEST_F(PlayerPacketsTest, PlayerInfoPacketFromHandWrittenBytes) {
  Bytes packet;
  packet.U8(4).Zeros(3).Append(InfoBytes().data);
  ASSERT_EQ(packet.size(), 68u);
  PlayerInfo info;
  ASSERT_TRUE(ReadPlayerInfoPacket(packet.data.data(), packet.size(), info));
  EXPECT_STREQ(info.name, "Alice");
  EXPECT_EQ(std::string(info.plate, 8), "AL1CE-99");
  EXPECT_EQ(info.connection, 3);
  EXPECT_EQ(info.kind, PLAYER_LOCAL);
  EXPECT_EQ(info.flags, 0x0A4F);
  EXPECT_EQ(info.driverModel, 26);
  EXPECT_EQ(info.playerId, 17);
  EXPECT_EQ(info.gridPlace, 4);
  EXPECT_EQ(info.fuelStart, 60);
  EXPECT_EQ(info.fuelPit, 40);
  EXPECT_EQ(info.tyreLimit, 35);
  EXPECT_EQ(info.strategy, 2);
  EXPECT_EQ(info.helmetSkinTime, 0x01234567u);
  EXPECT_STREQ(info.helmetSkin, "GOLD");

  // Building from the parsed record must give the same 68 bytes, which also holds the builder to
  // zeros in the header and in the byte after the grid place.
  uint8_t built[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(info, built);
  EXPECT_EQ(std::vector<uint8_t>(built, built + sizeof built), packet.data);

  EXPECT_FALSE(ReadPlayerInfoPacket(packet.data.data(), 67, info));
  packet.data[0] = 5;
  EXPECT_FALSE(ReadPlayerInfoPacket(packet.data.data(), 68, info));
}

TEST_F(PlayerPacketsTest, ReceivedTextsStayInsideTheirFields) {
  Bytes packet;
  packet.U8(4).Zeros(3);
  packet.Text("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 24);  // no end in its field
  packet.Text("PLATE", 8).Zeros(16);
  packet.Text("..\\..\\cfg", 16);                  // a helmet skin that leaves its folder
  PlayerInfo info;
  ASSERT_TRUE(ReadPlayerInfoPacket(packet.data.data(), packet.size(), info));
  // 24 of the 26 letters fill the field; the reader gives up the last byte for the terminator, so
  // the text ends at W, the 23rd letter.
  EXPECT_STREQ(info.name, "ABCDEFGHIJKLMNOPQRSTUVW");
  // The reader drops the folder part: ..\..\cfg comes out as cfg.
  EXPECT_STREQ(info.helmetSkin, "cfg");
  // A full-length skin name keeps its 16 characters.
  Bytes full;
  // The 48 zeros stand for the name, the plate and the 16 bytes up to the skin name, which puts
  // the skin at byte 52.
  full.U8(4).Zeros(3).Zeros(48).Text("ABCDEFGHIJKLMNOP", 16);
  ASSERT_TRUE(ReadPlayerInfoPacket(full.data.data(), full.size(), info));
  EXPECT_EQ(std::string(info.helmetSkin, 16), "ABCDEFGHIJKLMNOP");
}

TEST_F(PlayerPacketsTest, ChatPacket) {
  Bytes hand;
  hand.U8(1).Zeros(3).Text("good race!", 64);
  uint8_t built[CHAT_PACKET_SIZE];
  BuildChatPacket("good race!", built);
  EXPECT_EQ(std::vector<uint8_t>(built, built + sizeof built), hand.data);
  char text[CHAT_TEXT_SIZE];
  ASSERT_TRUE(ReadChatPacket(hand.data.data(), hand.size(), text));
  EXPECT_STREQ(text, "good race!");

  // Sent texts are cut to 63 characters; a received one always ends.
  BuildChatPacket(std::string(100, 'x').c_str(), built);
  EXPECT_EQ(built[4 + 62], 'x');
  EXPECT_EQ(built[4 + 63], 0);
  Bytes full;
  // 64 characters fill the field without a terminator, so the reader keeps 63 and ends the text
  // itself.
  full.U8(1).Zeros(3).Text(std::string(64, 'y'), 64);
  ASSERT_TRUE(ReadChatPacket(full.data.data(), full.size(), text));
  EXPECT_EQ(std::string(text), std::string(63, 'y'));
  EXPECT_FALSE(ReadChatPacket(full.data.data(), 67, text));
}

// The colours differ by index (slot 0 is 10, 20, 30; slot 7 is 17, 20, 37) and only the last has a
// flag, so slots read in the wrong order show up.
CarData SampleCarData() {
  CarData data;
  data.skinPictureTime = 0x00C0FFEE;
  strcpy(data.carName, "TOVIN GTI");
  strcpy(data.colours.name, "BLUE");
  for (int i = 0; i < 8; ++i) data.colours.colours[i] = {static_cast<uint8_t>(10 + i), 20, static_cast<uint8_t>(30 + i), 0};
  data.colours.colours[7].flags = 1;
  data.setup.brakeTorque = 1500;
  data.setup.steerLock = 28;
  data.setup.gears[0] = 30000;
  data.setup.axles[1].pressure[0] = 210;
  return data;
}

PlayerInfo SampleInfo() {
  PlayerInfo info = Info("Alice", 3, PLAYER_LOCAL, 17);
  info.flags = 0x020F;
  info.driverModel = 26;
  return info;
}

TEST_F(PlayerPacketsTest, CarDataPacketFromHandWrittenBytes) {
  const PlayerInfo info = SampleInfo();
  const CarData data = SampleCarData();
  Bytes plain;
  // The key word in bytes 4 to 7 is sent as zero. Header 8, picture time 4, car name 32, colour
  // name 16 and eight colours of 4 make the 92 bytes ahead of the set-up block.
  plain.U8(5).U8(17).Zeros(2).I32(0);
  plain.I32(0x00C0FFEE).Text("TOVIN GTI", 32).Text("BLUE", 16);
  for (int i = 0; i < 8; ++i) plain.U8(10 + i).U8(20).U8(30 + i).U8(i == 7 ? 1 : 0);
  ASSERT_EQ(plain.size(), 92u);
  uint8_t setup[CAR_SETUP_SIZE];
  data.setup.Pack(setup);

  uint8_t packet[CAR_DATA_PACKET_SIZE];
  CarDataPacket::Build(info, data, packet);
  EXPECT_EQ(std::vector<uint8_t>(packet, packet + 92), plain.data);

  // The set-up block is 15 TEA blocks of two little-endian words, in order,
  // under the player's key.
  uint32_t key[4];
  CarDataPacket::MakeKey(info, 0, key);
  for (int b = 0; b < 15; ++b) {
    const uint8_t* p = packet + 92 + 8 * b;
    // The top byte is widened to unsigned before its shift, as a value of 0x80 or more shifted by
    // 24 would not fit a signed int.
    uint32_t in[2] = {p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24,
                      p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24};
    uint32_t out[2];
    TeaDecipher(in, out, key);
    uint8_t bytes[8];
    for (int k = 0; k < 4; ++k) {
      bytes[k] = static_cast<uint8_t>(out[0] >> (8 * k));
      bytes[4 + k] = static_cast<uint8_t>(out[1] >> (8 * k));
    }
    EXPECT_EQ(memcmp(bytes, setup + 8 * b, 8), 0) << "block " << b;
  }
  EXPECT_NE(memcmp(packet + 92, setup, CAR_SETUP_SIZE), 0);
}

TEST_F(PlayerPacketsTest, TheSetUpBlockComesBackUnderTheSamePlayer) {
  const PlayerInfo info = SampleInfo();
  uint8_t packet[CAR_DATA_PACKET_SIZE];
  CarDataPacket::Build(info, SampleCarData(), packet);
  uint8_t copy[CAR_DATA_PACKET_SIZE];
  memcpy(copy, packet, sizeof copy);
  // Both calls work in place and undo each other when the info and the key word are the same, down
  // to the last byte of the packet.
  CarDataPacket::DecipherSetup(info, copy);
  CarDataPacket::EncipherSetup(info, copy);
  EXPECT_EQ(memcmp(copy, packet, sizeof copy), 0);

  // The receiver's own record of the player differs where the receiver
  // keeps its own values: the connection it came from, the remote kind, the
  // grid place and the waiting-for-car bit.
  RacePlayer receiver;
  receiver.info = info;
  receiver.info.connection = 9;
  receiver.info.kind = PLAYER_REMOTE;
  receiver.info.gridPlace = 11;
  // This bit must stay out of the key: if it took part, the receiver's key would differ from the
  // sender's and the set-up would come out as noise.
  receiver.info.flags |= PF_WAITING_FOR_CAR;
  receiver.ReceiveCarData(packet);
  uint8_t got[CAR_SETUP_SIZE], want[CAR_SETUP_SIZE];
  receiver.carData.setup.Pack(got);
  SampleCarData().setup.Pack(want);
  EXPECT_EQ(memcmp(got, want, sizeof got), 0);

  // Under another player the block is noise.
  const struct {
    const char* what;
    void (*change)(PlayerInfo&);
  } others[] = {
      {"name", [](PlayerInfo& i) { i.name[0] = 'B'; }},
      {"id", [](PlayerInfo& i) { i.playerId = 18; }},
      {"driver model", [](PlayerInfo& i) { i.driverModel = 27; }},
      {"flags", [](PlayerInfo& i) { i.flags ^= PF_DRIVER_LEFT; }},
  };
  // Each case changes one thing in a fresh copy of the sender's info, so each of the four is shown
  // to take part in the key by itself.
  for (const auto& o : others) {
    PlayerInfo other = info;
    o.change(other);
    memcpy(copy, packet, sizeof copy);
    CarDataPacket::DecipherSetup(other, copy);
    EXPECT_NE(memcmp(copy + 92, want, CAR_SETUP_SIZE), 0) << o.what;
  }
  // So is it under another key word.
  memcpy(copy, packet, sizeof copy);
  // Byte 4 is the low byte of the key word, so the word becomes 1 where the sender's key was made
  // with 0.
  copy[4] = 1;
  CarDataPacket::DecipherSetup(info, copy);
  EXPECT_NE(memcmp(copy + 92, want, CAR_SETUP_SIZE), 0);
}

TEST_F(PlayerPacketsTest, ReceivedCarDataIsHeldToItsFields) {
  const PlayerInfo info = SampleInfo();
  CarData data = SampleCarData();
  memset(data.carName, 'Q', sizeof data.carName);  // 32 characters, no end
  strcpy(data.colours.name, "..\\..\\x");
  data.setup.brakeTorque = std::numeric_limits<float>::quiet_NaN();
  uint8_t packet[CAR_DATA_PACKET_SIZE];
  CarDataPacket::Build(info, data, packet);
  RacePlayer receiver;
  // The same info on both ends lets the set-up decipher properly, so the zeroed brake torque comes
  // from the NaN and not from a wrong key.
  receiver.info = info;
  receiver.ReceiveCarData(packet);
  EXPECT_EQ(std::string(receiver.carData.carName), std::string(31, 'Q'));
  EXPECT_STREQ(receiver.carData.colours.name, "x");
  EXPECT_EQ(receiver.carData.setup.brakeTorque, 0.0f);
  EXPECT_EQ(receiver.carData.setup.steerLock, 28);
  EXPECT_EQ(receiver.carData.skinPictureTime, 0x00C0FFEEu);
  EXPECT_EQ(receiver.carData.colours.colours[7].flags, 1);
}

TEST_F(PlayerPacketsTest, APlayersShareOfTheStateCheck) {
  RacePlayer p;
  p.info = SampleInfo();
  p.info.gridPlace = 6;
  p.carData = SampleCarData();
  // Different starting values show that each register is carried on from what it held and that the
  // three are not mixed up.
  uint32_t player = 1, colour = 2, setup = 3;
  p.AddToStateCheck(player, colour, setup);

  Bytes playerBytes;
  // The name goes in at its 5 characters without padding, the car name at its full 32 bytes. The
  // player's kind is left out, as one program's local player is remote in another's record.
  playerBytes.Text("Alice", 5).U8(3).U16(0x020F).U8(26).U8(17).U8(6).Text("TOVIN GTI", 32);
  EXPECT_EQ(player, DividedBits(1, playerBytes.data));
  Bytes colourBytes;
  colourBytes.Text("BLUE", 16);
  for (int i = 0; i < 8; ++i) colourBytes.U8(10 + i).U8(20).U8(30 + i).U8(i == 7 ? 1 : 0);
  EXPECT_EQ(colour, DividedBits(2, colourBytes.data));
  uint8_t plainSetup[CAR_SETUP_SIZE];
  p.carData.setup.Pack(plainSetup);
  EXPECT_EQ(setup, DividedBits(3, std::vector<uint8_t>(plainSetup, plainSetup + CAR_SETUP_SIZE)));
}

class LocalInfoTest : public RaceTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it sets OwnConnectionId back to 0 and would wipe the 4 given
    // below.
    RaceTest::SetUp();
    SetDefaultPlayerProfile();
    strcpy(PlayerProfile.name.name, "Dana");
    memcpy(PlayerProfile.name.plate, "DANA 007", 8);
    PlayerProfile.driverModel = 12;
    PlayerProfile.driverPosition = 1;
    PlayerProfile.autoGearShift = 1;
    PlayerProfile.brakeHelp = 1;
    PlayerProfile.throttleHelp = 0;
    ControlType = 0;
    SteerKb = 1;
    PitStrategy = {70, 45, 25, 3};
    OwnConnectionId = 4;
  }
  void TearDown() override {
    OwnConnectionId = 0;
    RaceTest::TearDown();
  }
  TempDir dir;
};

TEST_F(LocalInfoTest, TheLocalDriversInfo) {
  strcpy(PlayerProfile.helmetSkin, "GOLD");
  std::filesystem::create_directories("data/skins");
  WriteFileBytes("data/skins/HEL_GOLD.jpg", {1, 2, 3});
  PlayerInfo info;
  PlayerInfo::SetLocal(info);
  EXPECT_STREQ(info.name, "Dana");
  EXPECT_EQ(std::string(info.plate, 8), "DANA 007");
  EXPECT_EQ(info.kind, PLAYER_LOCAL);
  EXPECT_EQ(info.connection, 4);
  // Left seat, automatic gears (cut, blip, gears, clutch), brake help, and
  // keyboard steering style 1.
  EXPECT_EQ(info.flags, 0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0200 | 0x0040 | 0x0800);
  EXPECT_EQ(info.driverModel, 12);
  EXPECT_EQ(info.gridPlace, 0);
  EXPECT_EQ(info.fuelStart, 70);
  EXPECT_EQ(info.fuelPit, 45);
  EXPECT_EQ(info.tyreLimit, 25);
  EXPECT_EQ(info.strategy, 3);
  EXPECT_STREQ(info.helmetSkin, "GOLD");
  EXPECT_NE(info.helmetSkinTime, 0u);

  strcpy(PlayerProfile.helmetSkin, "DEFAULT");
  // The file exists, so the zero time below comes from the name DEFAULT and not from a missing
  // picture.
  WriteFileBytes("data/skins/HEL_DEFAULT.jpg", {1, 2, 3});
  ControlType = 1;
  // The same record is filled again, so the keyboard steering bits and the skin time left by the
  // first call must go.
  PlayerInfo::SetLocal(info);
  EXPECT_EQ(info.helmetSkinTime, 0u);
  EXPECT_EQ(info.flags & (PF_STEER_KB_0 | PF_STEER_KB_1 | PF_STEER_KB_2), 0);
}

TEST_F(LocalInfoTest, AnAiDriversInfo) {
  AiNameRecord record = {};
  strcpy(record.name, "Marta");
  memcpy(record.plate, "MARTA   ", 8);
  PlayerInfo info;
  // A place set beforehand shows that SetAi clears it to 0 rather than leaving the field alone.
  info.gridPlace = 9;
  // An AI driver runs on this program, so he carries its connection id 4 and its pit strategy; the
  // flags come to 0x020F, without the brake help and keyboard steering bits that the profile would
  // give.
  PlayerInfo::SetAi(info, record, 0);
  EXPECT_STREQ(info.name, "Marta");
  EXPECT_EQ(std::string(info.plate, 8), "MARTA   ");
  EXPECT_EQ(info.kind, PLAYER_LOCAL_AI);
  EXPECT_EQ(info.connection, 4);
  EXPECT_EQ(info.flags, 0x0001 | 0x020E);
  EXPECT_EQ(info.gridPlace, 0);
  EXPECT_EQ(info.fuelStart, 70);
}

}  // namespace
}  // namespace qov::testing
