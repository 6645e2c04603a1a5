// The outside program's view of a race: the position packets of a race's
// players, their scaling, the requests that steer the view and the keys,
// the screen mode request, and the motion stream of a headless AI race.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/little_endian.h"
#include "graphics/gfx_device.h"
#include "karvo/camera_request.h"
#include "karvo/drumel.h"
#include "karvo/karvo.h"
#include "platform/net_socket.h"
#include "screens/karvo_answers.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/headless_race.h"
#include "tests/support/karvo_client.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"

namespace qov::testing {
namespace {

std::string Tag(const KarvoBytes& p) { return std::string(reinterpret_cast<const char*>(p.data())); }

class KarvoRaceTest : public SessionTest {
 protected:
  // A race of `players` AI cars with the session running, and a client
  // that asked for race events.
  void StartRace(int players) {
    for (int i = 0; i < players; ++i) AddPlayer("VZA", PLAYER_LOCAL_AI);
    ASSERT_NE(Create(), nullptr);
    Frame(10);
    ASSERT_TRUE(client.ok());
    client.Register(ISF_EVENTS);
  }
  void TearDown() override {
    Karvo::Close();
    SessionTest::TearDown();
  }
  KarvoClient client;
};

TEST_F(KarvoRaceTest, NodeAndLapListOfTwentyFourPlayers) {
  StartRace(24);
  ASSERT_NE(CurrentWorld->aiPath, nullptr);
  client.Send(KarvoClient::Pack("NLP", 0));
  std::vector<KarvoBytes> got = client.Take("NLP");
  ASSERT_EQ(got.size(), 1u);
  const KarvoBytes& p = got[0];
  ASSERT_EQ(p.size(), 124u);
  EXPECT_EQ(GetU16(p.data() + 4), CurrentWorld->aiPath->nodeCount);
  EXPECT_EQ(GetU16(p.data() + 6), static_cast<uint16_t>(CurrentWorld->aiPath->finishNode));
  EXPECT_EQ(p[8], 24);
  EXPECT_EQ(p[9] | p[10] | p[11], 0);
  for (int i = 0; i < 24; ++i) {
    const Car& car = *CurrentRace->players[i].car;
    EXPECT_EQ(GetU16(p.data() + 12 + 4 * i), car.pathFollower->currentNode) << i;
    EXPECT_EQ(p[14 + 4 * i], 1) << i;  // no lap done yet: lap + 1
    EXPECT_EQ(p[15 + 4 * i], i + 1) << i;
  }
  // Room for 28 slots, 24 used.
  for (int b = 108; b < 124; ++b) EXPECT_EQ(p[b], 0) << b;
}

TEST_F(KarvoRaceTest, NinePlayersTakeTwoCarInfoPackets) {
  StartRace(9);
  client.Send(KarvoClient::Pack("MCI", 0));
  std::vector<KarvoBytes> got = client.Take("MCI");
  ASSERT_EQ(got.size(), 2u);
  for (const KarvoBytes& p : got) ASSERT_EQ(p.size(), 204u);
  EXPECT_EQ(got[0][9], 0);
  EXPECT_EQ(got[1][9], 8);
  EXPECT_EQ(got[0][8], 9);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(got[0][12 + 24 * k + 3], k + 1) << k;
  // The second: the ninth player's record, then seven of zeros.
  EXPECT_EQ(got[1][12 + 3], 9);
  EXPECT_EQ(got[1][12 + 2], 1);
  const FixedVector& at = CurrentRace->players[8].car->position;
  EXPECT_EQ(static_cast<int32_t>(GetU32(got[1].data() + 16)), at.x);
  for (int b = 12 + 24; b < 204; ++b) EXPECT_EQ(got[1][b], 0) << b;
}

TEST_F(KarvoRaceTest, CarInfoScaling) {
  StartRace(1);
  Car& car = *CurrentRace->players[0].car;
  struct Row {
    const char* what;
    float vx, vy, forwardX, forwardY, yawRate;
    uint16_t speed, direction, heading;
    int16_t turning;
  } rows[] = {
      // speed: round(m/s x 327.68); angles: round(atan2(-x, y) x 32768 / pi).
      {"10 m/s along +y", 0, 10, 0, 1, 0, 3277, 0, 0, 0},
      {"10 m/s towards -x", -10, 0, -1, 0, 1.0f, 3277, 16384, 16384, 2608},
      {"towards +x, turning right", 10, 0, 1, 0, -1.0f, 3277, 49152, 49152, -2608},
      {"backwards along -y", 0, -10, 0, 1, 0, 3277, 32768, 0, 0},
      {"beyond the field", 0, 250, 0, 1, 20.0f, 65535, 0, 0, 32767},
      {"spinning the other way", 0, 0, 0, 1, -20.0f, 0, 0, 0, -32767},
  };
  for (const Row& r : rows) {
    car.velocity = {r.vx, r.vy, 0};
    car.angularVelocity = {0, 0, r.yawRate};
    car.orientation.m[0][1] = r.forwardX;
    car.orientation.m[1][1] = r.forwardY;
    client.Send(KarvoClient::Pack("MCI", 0));
    std::vector<KarvoBytes> got = client.Take("MCI");
    ASSERT_EQ(got.size(), 1u) << r.what;
    const uint8_t* record = got[0].data() + 12;
    EXPECT_EQ(GetU16(record + 16), r.speed) << r.what;
    EXPECT_EQ(GetU16(record + 18), r.direction) << r.what;
    EXPECT_EQ(GetU16(record + 20), r.heading) << r.what;
    EXPECT_EQ(static_cast<int16_t>(GetU16(record + 22)), r.turning) << r.what;
  }
}

TEST_F(KarvoRaceTest, ViewRequests) {
  StartRace(3);
  struct Row {
    uint8_t index, mode, id;
    int viewMode;
    int viewedIndex;
  } rows[] = {
      {1, 3, 0, 3, 1},     // player index 1, in the car
      {255, 255, 3, 3, 2},  // player id 3 is the third slot; the mode stays
      {0, 0, 0, 0, 0},
      {7, 255, 0, 0, 0},    // an index beyond the race changes nothing
  };
  for (const Row& r : rows) {
    KarvoBytes p = KarvoClient::Pack("SCC", 0);
    p[4] = r.index;
    p[5] = r.mode;
    p[6] = r.id;
    client.Send(p);
    EXPECT_EQ(ViewMode, r.viewMode);
    RacePlayer* viewed = FindViewedPlayer(CurrentSession);
    ASSERT_NE(viewed, nullptr);
    EXPECT_EQ(viewed - CurrentRace->players, r.viewedIndex);
  }
}

TEST_F(KarvoRaceTest, ACameraRequestOpensTheUserViewWithItsValues) {
  StartRace(1);
  KarvoBytes p(32, 0);
  memcpy(p.data(), "CPP", 3);
  PutU32(p.data() + 4, 10 * 65536);
  PutU32(p.data() + 8, 20 * 65536);
  PutU32(p.data() + 12, 3 * 65536);
  PutU16(p.data() + 16, 16384);
  PutU16(p.data() + 18, 0xF000);
  p[22] = 255;
  p[23] = 255;
  const float fov = 60.0f;
  uint32_t bits;
  memcpy(&bits, &fov, 4);
  PutU32(p.data() + 24, bits);
  PutU16(p.data() + 28, 500);
  PutU16(p.data() + 30, 8 | 0x10);  // the user view, high camera
  client.Send(p);
  EXPECT_EQ(CameraRequestPending, 1);
  EXPECT_EQ(PendingCameraRequest.position.x, 10 * 65536);
  EXPECT_EQ(PendingCameraRequest.heading, 16384);
  EXPECT_EQ(PendingCameraRequest.pitch, 0xF000);
  EXPECT_EQ(PendingCameraRequest.fieldOfView, 60.0f);
  EXPECT_EQ(PendingCameraRequest.flags, 0x18);
  // The view was off: the first move is not timed.
  EXPECT_EQ(PendingCameraRequest.timeMs, 0);
  CameraRequestPending = 0;
}

int shiftSeen = -1, ctrlSeen = -1, keySeen = -1;
int RecordKey(Screen*, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    keySeen = *static_cast<int*>(data);
    shiftSeen = ShiftHeld;
    ctrlSeen = CtrlHeld;
  }
  return type;
}
Screen* Keep(Screen* s) { return s; }

TEST_F(KarvoRaceTest, KeysCarryTheirModifiersForTheCallOnly) {
  ASSERT_TRUE(client.ok());
  client.Register(0);
  Screen screen;
  Screen::Init(&screen, nullptr, Keep, RecordKey, nullptr, 0);
  Screen* saved = FocusScreen;
  FocusScreen = &screen;
  struct Row {
    uint8_t modifiers;
    int shift, ctrl;
  } rows[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
  for (const Row& r : rows) {
    ShiftHeld = 1 - r.shift;
    CtrlHeld = 0;
    KarvoBytes p = KarvoClient::Pack("SCH", 0);
    p[4] = 'v';
    p[5] = r.modifiers;
    client.Send(p);
    EXPECT_EQ(keySeen, 'v');
    EXPECT_EQ(shiftSeen, r.shift);
    EXPECT_EQ(ctrlSeen, r.ctrl);
    // The real states come back.
    EXPECT_EQ(ShiftHeld, 1 - r.shift);
    EXPECT_EQ(CtrlHeld, 0);
  }
  FocusScreen = saved;
  ShiftHeld = CtrlHeld = 0;
}

TEST_F(KarvoRaceTest, ResultRowBytes) {
  StartRace(2);
  RacePlayer& second = CurrentRace->players[1];
  snprintf(second.info.name, sizeof second.info.name, "^1Ann");
  second.info.driverModel = 3;  // an odd skeleton
  RaceResult& row = CurrentRace->results[0];
  row = RaceResult();
  snprintf(row.name, sizeof row.name, "^1Ann");
  memcpy(row.engineName, "VZA1", 4);
  row.laps = 5;
  row.playerFlags = 0x0102;
  row.resultFlags = 4;
  row.pitStops = 1;
  row.totalTime = 36012;  // 6:00.12
  row.bestLap = 7012;     // 1:10.12
  CurrentRace->resultsCount = 1;
  client.Send(KarvoClient::Pack("RES", 0));
  std::vector<KarvoBytes> got = client.Take("RES");
  ASSERT_EQ(got.size(), 1u);
  KarvoBytes expected(108, 0);
  memcpy(expected.data(), "RES", 3);
  // An AI player has no user name.
  memcpy(expected.data() + 28, "Ann", 3);
  memcpy(expected.data() + 60, "VZA1", 4);
  expected[88] = 5;
  expected[90] = 0x02;
  expected[91] = 0x01;
  expected[92] = 4;
  expected[93] = 1;
  expected[94] = 1 | 2;  // odd skeleton, AI player
  expected[95] = 2;      // its id
  expected[96] = 6;
  expected[97] = 0;
  expected[98] = 12;
  expected[100] = 1;
  expected[101] = 10;
  expected[102] = 12;
  expected[104] = 0;
  expected[105] = 1;
  ASSERT_EQ(got[0].size(), 108u);
  // The last two bytes are the link's sequence.
  EXPECT_EQ(KarvoBytes(got[0].begin(), got[0].end() - 2), KarvoBytes(expected.begin(), expected.end() - 2));
  // Out of range: nothing.
  client.Send(KarvoClient::Pack("RES", 1));
  client.Send(KarvoClient::Pack("RES", -1));
  EXPECT_TRUE(client.Take("RES").empty());
}

TEST_F(KarvoRaceTest, EachSplitOfALapArrivesWithItsOwnTag) {
  StartRace(1);
  // Check points 2 to the world's count are the splits of a lap.
  const int count = CurrentWorld->GetCheckpointCount() - 1;
  ASSERT_GE(count, 2);
  ASSERT_LE(count, 3);
  PathDriversAtTheWheel drivers(*CurrentWorld->aiPath, 1, 9.0f, 0.0f);
  // Every split of the first lap, the lap, and the first split of the next.
  std::vector<KarvoBytes> splits;
  int laps = 0;
  for (int frame = 0; frame < 4000 && splits.size() < static_cast<size_t>(count + 1); ++frame) {
    Frame(100);
    for (KarvoBytes& p : client.Take()) {
      if (p.size() == 12 && p[0] == 'S' && p[1] == 'P') splits.push_back(std::move(p));
      if (p.size() == 92 && Tag(p) == "LAP") ++laps;
    }
  }
  ASSERT_EQ(splits.size(), static_cast<size_t>(count + 1));
  EXPECT_EQ(laps, 1);
  for (int i = 0; i < count; ++i) EXPECT_EQ(Tag(splits[i]), "SP" + std::to_string(i + 1));
  const KarvoBytes& again = splits[static_cast<size_t>(count)];
  EXPECT_EQ(Tag(again), "SP1");
  // Its time: the car's first split of this lap, as minutes, seconds and
  // hundredths; the player's index and id.
  const int time = CurrentRace->players[0].car->splitTimes[0];
  EXPECT_EQ(again[4], time / 6000);
  EXPECT_EQ(again[5], time / 100 % 60);
  EXPECT_EQ(again[6], time % 100);
  EXPECT_EQ(again[8], 0);
  EXPECT_EQ(again[9], 1);
}

TEST_F(KarvoRaceTest, VotesReachTheOutsideProgram) {
  StartRace(1);
  // This program's own decision to restart: the vote, then its action.
  HandleVote(0, 2, nullptr);
  std::vector<KarvoBytes> got = client.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (KarvoBytes{'V', 'T', 'N', 0, 2, 0, 0, 0}));
  EXPECT_EQ(got[1], (KarvoBytes{'V', 'T', 'A', 0, 2, 0, 0, 0}));
  CancelAllVotes();
  got = client.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (KarvoBytes{'V', 'T', 'C', 0, 0, 0, 0, 0}));
  // Nothing runs: nothing to cancel, nothing said.
  CancelAllVotes();
  EXPECT_TRUE(client.Take().empty());
}

TEST(KarvoScreenModeTest, PicksTheLastUsableModeOfTheList) {
  GfxAdapter adapter;
  auto mode = [](int w, int h, bool sixteen, int refresh, int skip = 0) {
    GfxDisplayMode m;
    m.width = w;
    m.height = h;
    m.is16Bit = sixteen ? 1 : 0;
    m.refresh = static_cast<uint8_t>(refresh);
    m.skip = static_cast<uint8_t>(skip);
    return m;
  };
  adapter.modes = {mode(800, 600, false, 60), mode(1024, 768, false, 60), mode(1024, 768, false, 75),
                   mode(1024, 768, true, 60), mode(1024, 768, false, 85, 1), mode(1280, 720, false, 100)};
  adapter.modeCount = static_cast<int>(adapter.modes.size());
  struct Row {
    int bits, refresh, width, height, index;
  } rows[] = {
      {32, 75, 1024, 768, 2},   // the last with a rate not above 75
      {32, 74, 1024, 768, 1},
      {32, 200, 1024, 768, 2},  // the 85 Hz mode is not usable
      {16, 60, 1024, 768, 3},
      {16, 59, 1024, 768, -1},
      {32, 60, 1280, 720, -1},
      {24, 60, 800, 600, -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FindScreenMode(adapter, r.bits, r.refresh, r.width, r.height), r.index)
        << r.bits << " " << r.refresh << " " << r.width;
  }
}

using KarvoHeadlessTest = OwnRaceTest;

TEST_F(KarvoHeadlessTest, AnAiRaceStreamsItsMotionAtTheDelay) {
  LoopbackReceiver receiver;
  ASSERT_TRUE(receiver.ok());
  snprintf(DrumelIp, sizeof DrumelIp, "127.0.0.1");
  snprintf(DrumelPort, sizeof DrumelPort, "%d", receiver.port());
  DrumelMode = 1;
  DrumelDelay = 10;
  DrumelId = 0;
  std::vector<KarvoBytes> packets;
  {
    HeadlessRace race;
    ASSERT_TRUE(race.Begin(1, 1, {"VZA", "VQA"}, true));
    SetViewMode(3);
    // 20 ms frames: two steps each, so a packet goes out every fifth frame.
    for (int frame = 0; frame < 300; ++frame) {
      race.Run(2, 20);
      for (KarvoBytes& p : receiver.Take()) packets.push_back(std::move(p));
    }
    race.End();
  }
  EXPECT_FALSE(Drumel::IsOpen());  // closed with the session
  DrumelMode = 0;
  DrumelDelay = 1;
  snprintf(DrumelIp, sizeof DrumelIp, "0.0.0.0");
  snprintf(DrumelPort, sizeof DrumelPort, "0");
  // 600 steps, one packet every 10 steps (100 ms of race time).
  ASSERT_GE(packets.size(), 58u);
  ASSERT_LE(packets.size(), 60u);
  bool moved = false;
  for (size_t i = 0; i < packets.size(); ++i) {
    ASSERT_EQ(packets[i].size(), 64u);
    const uint32_t time = GetU32(packets[i].data());
    EXPECT_EQ(time % 100, 0u) << i;
    if (i) {
      EXPECT_EQ(time - GetU32(packets[i - 1].data()), 100u) << i;
    }
    uint32_t vy;
    memcpy(&vy, packets[i].data() + 44, 4);
    if (vy) moved = true;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace qov::testing
