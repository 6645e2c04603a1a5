// The initial state a joining guest receives: what the host's race and
// world produce, taken by a guest's fresh race, carries every player with
// his car data, wear, damage and race state, the layout, the result rows
// and the race's settings; and packets written out by hand byte by byte
// are read as their layout says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/car_packets.h"
#include "core/game_mode.h"
#include "core/little_endian.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/race_view.h"
#include "screens/screen_services.h"
#include "session/initial_state.h"
#include "session/player_info.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/byte_builder.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/world.h"

namespace qov::testing {
namespace {

std::vector<std::vector<uint8_t>> produced;
void Keep(const uint8_t* packet, int length) { produced.emplace_back(packet, packet + length); }

using Bytes = std::vector<uint8_t>;

// What a guest must end with as the host had it, each as bytes.
struct Carried {
  const char* what;
  std::function<Bytes()> read;
};

Bytes PlayerBytes(int i) {
  const RacePlayer& p = CurrentRace->players[i];
  PlayerInfo info = p.info;
  // The guest sees every player of the host as another computer's.
  if (info.kind == PLAYER_LOCAL) info.kind = PLAYER_REMOTE;
  if (info.kind == PLAYER_LOCAL_AI) info.kind = PLAYER_REMOTE_AI;
  Bytes b(PLAYER_INFO_PACKET_SIZE);
  BuildPlayerInfoPacket(info, b.data());
  return b;
}

Bytes CarDataBytes(int i) {
  Bytes b(CarData::SIZE);
  CurrentRace->players[i].carData.Pack(b.data());
  return b;
}

Bytes ConditionBytes(int i) {
  Bytes b(CONDITION_PACKET_SIZE);
  CurrentRace->players[i].car->WriteConditionPacket(b.data(), CurrentRace->players[i].info.playerId);
  return b;
}

Bytes ImpactBytes(int i) {
  const Car& car = *CurrentRace->players[i].car;
  Bytes b(4 * static_cast<size_t>(car.impactCount));
  for (int k = 0; k < car.impactCount; ++k) car.impacts[k].Write(b.data() + 4 * k);
  return b;
}

Bytes RaceStateBytes(int i) {
  Bytes b(RACE_STATE_SIZE);
  CurrentRace->players[i].car->WriteRaceState(b.data());
  return b;
}

Bytes LayoutBytes() {
  Bytes b;
  const int count = CurrentWorld ? CurrentWorld->layoutObjectCount : 0;
  for (int first = 0; first < count; first += LAYOUT_BLOCK_RECORDS) {
    uint8_t block[LAYOUT_BLOCK_BYTES];
    const int n = MakeLayoutBlock(first, block);
    b.insert(b.end(), block + 4, block + 4 + LAYOUT_RECORD_BYTES * n);
  }
  return b;
}

Bytes ResultBytes() {
  Bytes b;
  for (int r = 0; r < CurrentRace->resultsCount; ++r) {
    uint8_t row[RaceResult::SIZE];
    CurrentRace->results[r].Pack(row);
    b.insert(b.end(), row, row + sizeof row);
  }
  return b;
}

Bytes SettingsBytes() {
  const Race& r = *CurrentRace;
  return {r.laps, r.qualifyingMinutes, r.wind, static_cast<uint8_t>(RaceKind),
          static_cast<uint8_t>(PositionPacketsPerSecond), static_cast<uint8_t>(r.resultsTimer),
          static_cast<uint8_t>(r.resultsTimer >> 8), static_cast<uint8_t>(r.playerCount)};
}

constexpr int PLAYERS = 3;

class InitialStateTest : public SessionTest {
 protected:
  void TearDown() override {
    OwnConnectionId = 0;
    PositionPacketsPerSecond = 6;
    RaceKind = RACE_KIND_RACE;
    FrameDelay = 0;
    SessionTest::TearDown();
  }

  // Hands every packet to the guest's handlers as the join does.
  static void Join(const std::vector<std::vector<uint8_t>>& packets) {
    for (const Bytes& p : packets) {
      if (p[0] == MPT_GAME_STATE) {
        ApplyInitialGameState(p.data(), static_cast<int>(p.size()));
      } else {
        AddInitialStatePacket(p.data(), static_cast<int>(p.size()));
      }
    }
  }
};

TEST_F(InitialStateTest, AGuestJoiningARaceInProgressEndsWithTheHostsPlayersCarsLayoutAndResults) {
  AddPlayer("VZA", PLAYER_LOCAL, 0);
  AddPlayer("VQA", PLAYER_REMOTE, 1);
  AddPlayer("JN7", PLAYER_LOCAL_AI, 0);
  Create();
  ASSERT_NE(session, nullptr);
  {
    // Five seconds of driving wear and heat the tyres and burn fuel.
    PathDriversAtTheWheel drivers(*world->drivingPath, PLAYERS, 6.0f, 0.2f);
    for (int f = 0; f < 500; ++f) Frame(10);
  }
  Race& race = *CurrentRace;
  for (int i = 0; i < PLAYERS; ++i) ASSERT_TRUE(race.players[i].car) << i;
  // The second car was hit twice.
  DamageImpact hit;
  hit.point = 3;
  hit.strength = 200;
  hit.direction = DamageImpact::PackDirection({1.0f, 0.0f, 0.0f});
  race.players[1].car->AddDamageImpact(hit);
  hit.point = 5;
  hit.strength = 90;
  race.players[1].car->AddDamageImpact(hit);
  race.players[2].car->lapsDone = 2;
  race.players[2].car->bestLap = 6123;
  // Eighteen cones in a row: two layout blocks.
  const FixedVector start = race.players[0].car->position;
  for (int k = 0; k < 18; ++k) {
    LayoutRecord record;
    const FixedVector at{start.x + (k % 6) * 2 * 65536, start.y + (20 + 2 * (k / 6)) * 65536, start.z};
    ASSERT_TRUE(MakeLayoutRecord(at, 0.1f * k, 0, 0.0f, 0, &record));
    ASSERT_EQ(AddLayoutObject(record, false, false, nullptr), 1) << k;
  }
  race.resultsCount = 2;
  snprintf(race.results[0].name, sizeof race.results[0].name, "Player 3");
  race.results[0].laps = 2;
  race.results[0].totalTime = 12345;
  race.results[0].bestLap = 6123;
  snprintf(race.results[1].name, sizeof race.results[1].name, "Player 1");
  race.results[1].laps = 1;
  race.results[1].resultFlags = RF_ANNOUNCED;
  race.laps = 7;
  race.qualifyingMinutes = 5;
  race.wind = 2;
  race.resultsTimer = 4321;
  RaceKind = RACE_KIND_RACE;
  PositionPacketsPerSecond = 4;

  const std::vector<Carried> table = {
      {"player 1", [] { return PlayerBytes(0); }},        {"player 2", [] { return PlayerBytes(1); }},
      {"player 3", [] { return PlayerBytes(2); }},        {"car data 1", [] { return CarDataBytes(0); }},
      {"car data 2", [] { return CarDataBytes(1); }},     {"car data 3", [] { return CarDataBytes(2); }},
      {"wear 1", [] { return ConditionBytes(0); }},       {"wear 2", [] { return ConditionBytes(1); }},
      {"wear 3", [] { return ConditionBytes(2); }},       {"damage 2", [] { return ImpactBytes(1); }},
      {"race state 1", [] { return RaceStateBytes(0); }}, {"race state 3", [] { return RaceStateBytes(2); }},
      {"layout", LayoutBytes},                            {"result rows", ResultBytes},
      {"settings", SettingsBytes},
  };
  std::vector<Bytes> host;
  for (const Carried& c : table) host.push_back(c.read());
  ASSERT_EQ(ImpactBytes(1).size(), 8u);
  ASSERT_EQ(LayoutBytes().size(), 18 * LAYOUT_RECORD_BYTES);

  produced.clear();
  ProduceInitialState(Keep);
  ASSERT_FALSE(produced.empty());
  EXPECT_EQ(produced.back()[0], MPT_GAME_STATE);

  // The guest: the host's track loaded without the layout, a fresh race,
  // user 3 of the session.
  session->running = 0;
  Frame(10);
  world->ClearLayout();
  delete CurrentRace;
  RaceKind = RACE_KIND_NONE;
  PositionPacketsPerSecond = 6;
  CurrentRace = new Race();
  OwnConnectionId = 3;
  Join(produced);
  ASSERT_EQ(CurrentRace->playerCount, PLAYERS);
  for (int i = 0; i < PLAYERS; ++i) EXPECT_FALSE(CurrentRace->players[i].car) << i;
  // The guest's race builds the cars and they take the state they had.
  Create(SESSION_KIND_RACE, 1);
  // The wear arrived as the host's car wrote it; the car takes it to
  // within the display step its reader ignores (a tyre temperature one
  // step off stays as it is).
  for (int i = 0; i < PLAYERS; ++i) {
    const RacePlayer& p = CurrentRace->players[i];
    EXPECT_EQ(Bytes(p.condition, p.condition + CONDITION_PACKET_SIZE), host[6 + i]) << i;
    const Bytes now = ConditionBytes(i);
    EXPECT_EQ(now[2], host[6 + i][2]) << "engine " << i;
    EXPECT_EQ(now[3], host[6 + i][3]) << "fuel " << i;
    for (int wheel = 0; wheel < 4; ++wheel) {
      const uint32_t heat[2] = {GetU32(now.data() + 8 + 12 * wheel), GetU32(host[6 + i].data() + 8 + 12 * wheel)};
      for (int shift = 0; shift < 24; shift += 6) {
        EXPECT_LE(std::abs(int((heat[0] >> shift) & 63) - int((heat[1] >> shift) & 63)), 1) << i << " " << wheel;
      }
    }
  }
  for (size_t k = 0; k < table.size(); ++k) {
    if (strncmp(table[k].what, "wear", 4) != 0) {
      EXPECT_EQ(table[k].read(), host[k]) << table[k].what;
    }
  }
  EXPECT_EQ(CurrentRace->players[0].info.kind, PLAYER_REMOTE);
  EXPECT_EQ(CurrentRace->players[2].info.kind, PLAYER_REMOTE_AI);
}

// The host's players with a car each send in order: info, car data,
// wear, damage (only with impacts); each layout block, each player and the
// result rows are what one state request of the guest brings.
TEST_F(InitialStateTest, PacketsComeInTheOrderTheGuestAsksFor) {
  AddPlayer("VZA", PLAYER_LOCAL, 0);
  RacePlayer& second = AddPlayer("VQA", PLAYER_REMOTE, 1);
  Create();
  DamageImpact hit;
  hit.strength = 10;
  second.car->AddDamageImpact(hit);
  CurrentRace->resultsCount = 1;
  produced.clear();
  ProduceInitialState(Keep);
  std::vector<int> types;
  std::vector<size_t> sizes;
  for (const Bytes& p : produced) {
    types.push_back(p[0]);
    sizes.push_back(p.size());
  }
  EXPECT_EQ(types, (std::vector<int>{4, 5, 2, 4, 5, 2, 58, 49, 59, 19}));
  EXPECT_EQ(sizes, (std::vector<size_t>{68, 212, 52, 68, 212, 52, 68, 56, 132, 16}));
  // The only result row is the last.
  EXPECT_EQ(produced[7][1], 1);
}

// Packets written out from their layout, byte by byte.
TEST_F(InitialStateTest, HandWrittenPacketsAreReadAsTheirLayoutSays) {
  PlayerInfo info;
  snprintf(info.name, sizeof info.name, "Ann");
  info.playerId = 9;
  info.connection = 1;
  ASSERT_TRUE(CurrentRace->AddPlayer(info, TRUSTED_SENDER));
  ::qov::testing::Bytes result;
  result.U8(49).U8(1).U8(0).U8(0);
  result.Text("Ann", 32).Text("E1A4", 4).U16(3).U16(0x0021).U8(RF_ANNOUNCED | RF_ADDED_30).U8(2).U16(0);
  result.I32(45678).I32(14999);
  ::qov::testing::Bytes states;
  states.U8(59).U8(0).U8(0).U8(0);
  // [finished][penalty][pit stops][0][laps u16][take-over 2][best lap][total]
  states.U8(1).U8(0).U8(2).U8(0).U16(3).U8(255).U8(255).I32(14999).I32(45678);
  states.Zeros(7 * 16);
  ::qov::testing::Bytes damage;
  damage.U8(58).U8(9).U8(0).U8(0).U8(4).U8(250).U16(0x7C00);
  damage.Zeros(15 * 4);
  ::qov::testing::Bytes game;
  // [19][id][0][qualifying minutes][race length][wind][kind][pps][delay][results timer]
  game.U8(19).U8(5).U8(0).U8(3).U8(150).U8(2).U8(1).U8(4).I32(7).I32(0x01020304);
  ASSERT_EQ(result.data.size(), 56u);
  ASSERT_EQ(states.data.size(), 132u);
  ASSERT_EQ(damage.data.size(), 68u);
  ASSERT_EQ(game.data.size(), 16u);

  EXPECT_EQ(AddInitialStatePacket(result.data.data(), 56), 1);
  EXPECT_EQ(AddInitialStatePacket(states.data.data(), 132), 0);
  EXPECT_EQ(AddInitialStatePacket(damage.data.data(), 68), 0);
  // The joiner's own race setup held other settings.
  SetupQualifyingMinutes = 0;
  SetupRaceLength = 5;
  SetupWind = 0;
  ApplyInitialGameState(game.data.data(), 16);

  const Race& race = *CurrentRace;
  ASSERT_EQ(race.resultsCount, 1);
  EXPECT_STREQ(race.results[0].name, "Ann");
  EXPECT_EQ(std::string(race.results[0].engineName, 4), "E1A4");
  EXPECT_EQ(race.results[0].laps, 3);
  EXPECT_EQ(race.results[0].playerFlags, 0x21);
  EXPECT_EQ(race.results[0].resultFlags, RF_ANNOUNCED | RF_ADDED_30);
  EXPECT_EQ(race.results[0].pitStops, 2);
  EXPECT_EQ(race.results[0].totalTime, 45678);
  EXPECT_EQ(race.results[0].bestLap, 14999);
  // The player without a car keeps his race state and damage for his car.
  EXPECT_EQ(Bytes(race.players[0].raceState, race.players[0].raceState + 16),
            Bytes(states.data.begin() + 4, states.data.begin() + 20));
  EXPECT_EQ(race.players[0].damage[4], 4);
  EXPECT_EQ(race.players[0].damage[5], 250);
  EXPECT_EQ(race.players[0].damage[7], 0x7C);
  // 150 is a race of 150 x 10 - 900 = 600 laps.
  EXPECT_EQ(race.laps, 150);
  EXPECT_EQ(race.NumLaps(), 600);
  EXPECT_EQ(race.qualifyingMinutes, 3);
  EXPECT_EQ(race.wind, 2);
  // The race setup takes the host's settings, which the race start puts
  // into the race again.
  EXPECT_EQ(SetupQualifyingMinutes, 3);
  EXPECT_EQ(SetupRaceLength, 150);
  EXPECT_EQ(SetupWind, 2);
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);
  EXPECT_EQ(PositionPacketsPerSecond, 4);
  EXPECT_EQ(FrameDelay, 7);
  EXPECT_EQ(race.resultsTimer, 0x01020304);
}

// A packet for a player the race does not have, or of a length its type
// does not have, changes nothing.
TEST_F(InitialStateTest, PacketsForAnUnknownPlayerOrOfAWrongLengthAreRefused) {
  PlayerInfo info;
  info.playerId = 9;
  info.connection = 1;
  ASSERT_TRUE(CurrentRace->AddPlayer(info, TRUSTED_SENDER));
  struct Case {
    int type;
    int length;
    int id;
  } cases[] = {{MPT_WEAR, 52, 8}, {MPT_WEAR, 51, 9}, {MPT_DAMAGE, 68, 8}, {MPT_DAMAGE, 64, 9},
               {MPT_CAR, 212, 8}, {MPT_CAR, 211, 9}, {MPT_RESULT, 55, 0}, {MPT_LAYOUT_BLOCK, 100, 1},
               {MPT_RESULTS, 131, 0}, {MPT_PLAYER, 67, 9}, {MPT_CHAT, 68, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " length " << c.length);
    Bytes p(static_cast<size_t>(c.length), 1);
    p[0] = static_cast<uint8_t>(c.type);
    p[1] = static_cast<uint8_t>(c.id);
    const int objects = world->layoutObjectCount;
    EXPECT_EQ(AddInitialStatePacket(p.data(), c.length), -1);
    const RacePlayer& only = CurrentRace->players[0];
    EXPECT_EQ(only.condition[0], 0);
    EXPECT_EQ(only.damage[0], 0);
    EXPECT_EQ(only.carData.carName[0], 0);
    EXPECT_EQ(CurrentRace->playerCount, 1);
    EXPECT_EQ(CurrentRace->resultsCount, 0);
    EXPECT_EQ(world->layoutObjectCount, objects);
  }
}

}  // namespace
}  // namespace qov::testing
