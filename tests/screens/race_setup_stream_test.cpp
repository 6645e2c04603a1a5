// The race setup on the frame stream, headless on the sample data with a
// fake clock: a single-player race setup is a host of one user whose
// packets the race's own handlers play, and a guest whose initial state
// says a race runs resumes that race at the step the others are at.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/entry_menu.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/initial_state.h"
#include "session/player_info.h"
#include "session/race.h"
#include "tests/screens/front_end_fixture.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::FrontEndTest;

std::vector<std::vector<uint8_t>> produced;
void Keep(const uint8_t* packet, int length) { produced.emplace_back(packet, packet + length); }

bool SetupReady() {
  return RaceSetup && CurrentWorld && !CurrentWorld->IsLoading() && CurrentRace && CurrentRace->playerCount > 0;
}

class RaceSetupStreamTest : public FrontEndTest {
 protected:
  void TearDown() override {
    UseGuestQuery(nullptr);
    SetMultiplayerOn(0);
    ResetMultiplayerState(1, 0);
    FrontEndTest::TearDown();
  }

  // The menu, Single player, and the race setup with the player on the
  // grid.
  Screen* OpenSetup() {
    Screen* top = OpenMenuThroughTheIntro();
    EXPECT_NE(EntryMenu, nullptr);
    Frame(top);
    EXPECT_TRUE(Press(TX_3a_spselect));
    EXPECT_TRUE(RunUntil(top, SetupReady, 2000));
    return top;
  }
  // The race setup with an AI driver beside the player.
  Screen* OpenSetupWithAnAiDriver() {
    Screen* top = OpenSetup();
    Frame(top);
    EXPECT_TRUE(Press(TX_3a_addaidrv));
    for (int n = 0; n < 5; ++n) Frame(top);
    return top;
  }
  // A four-byte game packet from user 0, as the frame stream carries it.
  static void PlayPacket(const uint8_t (&p)[4]) {
    const uint8_t framed[5] = {4, p[0], p[1], p[2], p[3]};
    ProcessGamePackets(0, framed, sizeof framed);
  }
  // This computer as user 1 of two, a guest, with a fresh race.
  static void BecomeGuest() {
    CurrentRace = new Race();
    StartMultiplayerSession(2, 1);
    UserTable[0].ucid = 1;
    UserTable[1].ucid = 2;
    UseGuestQuery([] { return true; });
    SetMultiplayerOn(1);
  }
  // Back to the menu: the race setup closes.
  void LeaveSetup(Screen* top) {
    Frame(top);
    EXPECT_TRUE(Press(TX_3a_backbutt));
    Frame(top);
    EXPECT_EQ(RaceSetup, nullptr);
  }
};

TEST_F(RaceSetupStreamTest, AnAiDriversCarDataGoesOnceAndAnotherConfigurationKeepsTheWorld) {
  Screen* top = OpenSetup();
  ASSERT_NE(RaceSetup, nullptr);
  packets.clear();
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_addaidrv));
  for (int n = 0; n < 30; ++n) Frame(top);
  ASSERT_EQ(CurrentRace->playerCount, 2);
  // One join request, the player it makes, and that player's car data
  // once: played, the packet leaves the player holding the car.
  EXPECT_EQ(PacketsOfType(MPT_JOIN_RACE).size(), 1u);
  EXPECT_EQ(PacketsOfType(MPT_CAR).size(), 1u);
  EXPECT_NE(CurrentRace->players[1].carData.carName[0], 0);

  // The second configuration of the loaded track is selected in place.
  const TrackWorld* world = CurrentWorld;
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_trackbtn));
  Frame(top);
  ASSERT_TRUE(Press("National [standard]"));
  for (int n = 0; n < 10; ++n) Frame(top);
  EXPECT_EQ(CurrentWorld, world);
  EXPECT_EQ(TrackSelection.configuration, 2);
  EXPECT_EQ(CurrentWorld->configIndex, 2);
  // The change has ended everywhere: this computer, the only user, said
  // it has the track, and the track-loaded packet was played.
  EXPECT_FALSE(IsChangingTrack());
  EXPECT_NE(UserTable[0].hasTrack, 0);
  ASSERT_TRUE(Press(TX_3a_capitlok));
  ASSERT_TRUE(RunUntil(top, [] { return RaceSetup && !RaceSetup->screen.child && !IsChangingTrack(); }, 200));
  LeaveSetup(top);
  CloseAll(top);
}

TEST_F(RaceSetupStreamTest, ARemovalOfThePlayerWhoIsNotReadyStartsTheRace) {
  Screen* top = OpenSetupWithAnAiDriver();
  ASSERT_NE(CurrentRace, nullptr);
  ASSERT_EQ(CurrentRace->playerCount, 2);
  // Everyone on the grid is this computer's: its ready byte starts the race.
  // Another user's player keeps it waiting until the player leaves.
  CurrentRace->players[0].info.connection = 1;
  StartMultiplayerSession(2, 0);
  UserTable[0].hasTrack = UserTable[1].hasTrack = 1;
  const uint8_t ready[4] = {MPT_READY, 1, 0, 0};
  PlayPacket(ready);
  EXPECT_NE(UserIsReady(0), false);
  EXPECT_EQ(CurrentSession, nullptr);
  const uint8_t remove[4] = {MPT_REMOVE_PLAYER, 0, CurrentRace->players[0].info.playerId, 0};
  PlayPacket(remove);
  EXPECT_NE(CurrentSession, nullptr);
  EXPECT_EQ(SessionState, SESSION_RACE);
  EXPECT_EQ(CurrentRace->playerCount, 1);
  RequestSessionEnd();
  Frame(top);
  StartMultiplayerSession(1, 0);
  LeaveSetup(top);
  CloseAll(top);
}

TEST_F(RaceSetupStreamTest, AGuestWhoJoinsARaceInProgressResumesItAtTheStepTheOthersAreAt) {
  // This computer races first: the player and an AI driver, GO, eight
  // seconds of racing.
  Screen* top = OpenSetupWithAnAiDriver();
  ASSERT_NE(CurrentRace, nullptr);
  ASSERT_EQ(CurrentRace->playerCount, 2);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_capitlgo));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 20));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentRace->stepCounter >= 800; }, 1000));
  Race& race = *CurrentRace;
  ASSERT_NE(race.players[1].car, nullptr);
  race.players[1].car->lapsKnown = 2;
  race.players[1].car->pitStopCount = 1;
  race.players[1].car->bestLap = 6123;
  const uint32_t hostStep = race.stepCounter;
  produced.clear();
  ProduceInitialState(Keep);
  ASSERT_FALSE(produced.empty());
  ASSERT_EQ(produced.back()[0], MPT_GAME_STATE);
  RequestSessionEnd();
  Frame(top);
  ASSERT_EQ(CurrentSession, nullptr);
  LeaveSetup(top);
  ASSERT_EQ(RaceSetup, nullptr);

  // Now a guest, user 1 of two, with a fresh race and without car data
  // yet: the initial state as the join client hands it on, then the
  // host's clock start, written out by hand: [34][race step, 3 bytes]
  // [start frame 5000][frame base 0].
  CarListReady = 0;
  BecomeGuest();
  for (const std::vector<uint8_t>& p : produced) {
    if (p[0] == MPT_GAME_STATE) {
      ApplyInitialGameState(p.data(), static_cast<int>(p.size()));
    } else {
      AddInitialStatePacket(p.data(), static_cast<int>(p.size()));
    }
  }
  ASSERT_EQ(RaceKind, RACE_KIND_RACE);
  const uint8_t clock[12] = {MPT_CLOCK, static_cast<uint8_t>(hostStep), static_cast<uint8_t>(hostStep >> 8), 0,
                             0x88, 0x13, 0, 0, 0, 0, 0, 0};
  RXPacket(0, clock, sizeof clock);
  ASSERT_EQ(NetworkFrame, 5000u);
  EXPECT_EQ(RaceStartFrame, static_cast<int32_t>(5000 - hostStep));

  // The multiplayer menu opens the race setup; its first frames start the
  // race where the host's is.
  packets.clear();
  Screen::SetChild(top, OpenRaceSetupScreen(top));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 10));
  EXPECT_EQ(SessionState, SESSION_RACE);
  EXPECT_NE(CarListReady, 0);
  ASSERT_EQ(CurrentRace->playerCount, 2);
  EXPECT_GE(CurrentRace->stepCounter, hostStep);
  EXPECT_LE(CurrentRace->stepCounter, hostStep + 20);
  EXPECT_EQ(CurrentRace->players[0].info.kind, PLAYER_REMOTE);
  EXPECT_EQ(CurrentRace->players[1].info.kind, PLAYER_REMOTE_AI);
  const Car* ai = CurrentRace->players[1].car.get();
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->lapsKnown, 2);
  EXPECT_EQ(ai->pitStopCount, 1);
  EXPECT_EQ(ai->bestLap, 6123);
  // The guest asks the host for the world's state.
  bool asked = false;
  for (const Packet& p : packets) {
    asked = asked || (p.toHost && p.bytes == std::vector<uint8_t>{MPT_WORLD_STATE_REQUEST, 0, 0, 0});
  }
  EXPECT_TRUE(asked);
}

// A guest's car must be one the host allows: the host refuses a join with
// another and drops the connection. A choice made before the host took the
// car off its list is cleared when the race setup opens, and one it took
// off while the setup was open asks for no join.
TEST_F(RaceSetupStreamTest, AGuestsCarTheHostDoesNotAllowIsClearedAndAsksNoJoin) {
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  Frame(top);
  char kept[sizeof SelectedCar];
  memcpy(kept, SelectedCar, sizeof kept);
  BecomeGuest();
  const int tovin = FindCarName("TOVIN GTI"), pellix = FindCarName("PELLIX GT");
  ASSERT_GE(tovin, 0);
  ASSERT_GE(pellix, 0);
  AllowedCarsMask = 1u << tovin;
  snprintf(SelectedCar, sizeof SelectedCar, "%s", "PELLIX GT");
  Screen::SetChild(top, OpenRaceSetupScreen(top));
  Frame(top);
  EXPECT_STREQ(SelectedCar, "");

  snprintf(SelectedCar, sizeof SelectedCar, "%s", "TOVIN GTI");
  AllowedCarsMask = 1u << pellix;  // the host's packet 53
  packets.clear();
  ASSERT_NE(RaceSetup, nullptr);
  JoinOrSwapPosition(&RaceSetup->screen, 0, 0);
  EXPECT_EQ(LastMessage(), "This host does not allow you to drive the TOVIN GTI");
  EXPECT_TRUE(PacketsOfType(MPT_JOIN_RACE).empty());
  AllowedCarsMask = 1u << tovin;
  JoinOrSwapPosition(&RaceSetup->screen, 0, 0);
  EXPECT_EQ(PacketsOfType(MPT_JOIN_RACE).size(), 1u);
  memcpy(SelectedCar, kept, sizeof kept);
  AllowedCarsMask = 0x3FFFF;
  CloseAll(top);
}

}  // namespace
}  // namespace qov
