// The race menu's buttons by its form and the player's role (single
// player or host, guest, with or without a player of its own on the grid),
// and the answer to a guest without a player who asks for a race action.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game_mode.h"
#include "core/player_profile.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "screens/race_options_panel.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "tests/support/net_watch.h"
#include "ui/message_lines.h"

namespace qov::testing {
namespace {

class RaceMenuTest : public SessionTest {
 protected:
  void TearDown() override {
    testing::PlayAsGuest(false);
    NetworkGame = 0;
    SessionTest::TearDown();
  }
  static std::string Rows(int form) {
    RaceOptionsRow rows[16];
    const char* back = nullptr;
    int backId = -1;
    const int n = RaceOptionsRows(form, rows, 16, &back, &backId);
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(rows[i].text) + " " + std::to_string(rows[i].id) + ", ";
    return out + "[" + back + " " + std::to_string(backId) + "]";
  }
};

TEST_F(RaceMenuTest, ButtonsOfASinglePlayerRace) {
  // The profile's own driver: his car goes to the pits.
  RacePlayer& local = AddPlayer("VZA", PLAYER_LOCAL);
  memcpy(local.info.plate, PlayerProfile.name.plate, sizeof local.info.plate);
  ASSERT_TRUE(Create());
  EXPECT_EQ(Rows(RACE_OPTIONS_RACE), "Options 1, Pits 2, Spectate 7, Replay 3, Start race 4, Resume 0, [end race 5]");
  EXPECT_EQ(Rows(RACE_OPTIONS_REPLAY_IN_GAME), "Options 1, Replay 3, Output lap data 9, Start race 4, Resume 0, [end race 5]");
  EXPECT_EQ(Rows(RACE_OPTIONS_REPLAY_LOADED), "Options 1, Replay 3, Output lap data 9, Test drive 4, Resume 0, [end race 5]");
  CurrentRace->qualifyingMinutes = 10;
  EXPECT_EQ(Rows(RACE_OPTIONS_RACE),
            "Options 1, Pits 2, Spectate 7, Replay 3, Start race 4, Qualify 10, Resume 0, [end race 5]");
  EXPECT_EQ(Rows(RACE_OPTIONS_REPLAY_LOADED), "Options 1, Replay 3, Output lap data 9, Test drive 4, Resume 0, [end race 5]")
      << "a loaded replay offers a test drive in place of start and qualify";
}

TEST_F(RaceMenuTest, ButtonsOfASpectatorAndTheJoinCeiling) {
  AddPlayer("VZA", PLAYER_LOCAL_AI);
  ASSERT_TRUE(Create());
  const int ceiling = RacePlayerLimit;
  RacePlayerLimit = CurrentRace->playerCount + 1;
  EXPECT_EQ(Rows(RACE_OPTIONS_RACE), "Options 1, Garage 2, Join 8, Replay 3, Start race 4, Resume 0, [end race 5]");
  RacePlayerLimit = CurrentRace->playerCount;
  EXPECT_EQ(Rows(RACE_OPTIONS_RACE), "Options 1, Garage 2, Replay 3, Start race 4, Resume 0, [end race 5]");
  RacePlayerLimit = ceiling;
}

TEST_F(RaceMenuTest, AGuestVotesAndLeaves) {
  AddPlayer("VZA", PLAYER_REMOTE, 1);
  ASSERT_TRUE(Create());
  NetworkGame = 1;
  testing::PlayAsGuest(true);
  CurrentRace->qualifyingMinutes = 5;
  EXPECT_EQ(Rows(RACE_OPTIONS_RACE),
            "Options 1, Garage 2, Join 8, Vote to start race 4, Vote to end race 5, Vote to qualify 10, Resume 0, [leave 6]");
  // Without a player of its own on the grid a guest may not ask.
  for (int id : {4, 5, 10}) {
    ResetMessageLines();
    queued.clear();
    EXPECT_EQ(RunRaceOptionsAction(&owner, RACE_OPTIONS_RACE, id), nullptr);
    EXPECT_EQ(LastMessage(), "No vote - no local players in race") << id;
    EXPECT_TRUE(queued.empty()) << id;
  }
  // Leave says goodbye to the host, and the race goes on until the host
  // lets this guest go: he leaves the game, not just his race.
  // Not while another guest joins.
  toHost.clear();
  GuestJoining = 1;
  EXPECT_EQ(RunRaceOptionsAction(&owner, RACE_OPTIONS_RACE, 6), nullptr);
  GuestJoining = 0;
  EXPECT_EQ(LastMessage(), "Can't leave - a player is connecting");
  EXPECT_TRUE(toHost.empty());
  EXPECT_EQ(RunRaceOptionsAction(&owner, RACE_OPTIONS_RACE, 6), nullptr);
  EXPECT_EQ(toHost, (std::vector<std::vector<uint8_t>>{{MPT_BYE, 0, 0, 0}}));
  EXPECT_EQ(RaceKind, RACE_KIND_RACE);
  EXPECT_EQ(session->running, 1);
}

}  // namespace
}  // namespace qov::testing
