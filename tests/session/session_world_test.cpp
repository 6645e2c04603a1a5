// What the track world asks of the session: the time a knocked course
// object costs the driver who knocked it.
#include <gtest/gtest.h>

#include "car/car.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"
#include "world/world_links.h"

namespace qov::testing {
namespace {

using SessionWorldTest = SessionTest;

// A knock costs the local driver two seconds at once in single player;
// in a multiplayer race it goes out as packet 50 for every computer.
TEST_F(SessionWorldTest, AKnockedObjectCostsALocalDriverTwoSeconds) {
  AddPlayer("VZA", PLAYER_LOCAL);
  AddPlayer("VQA", PLAYER_LOCAL_AI);
  ASSERT_TRUE(Create());
  Car& own = *CurrentRace->players[0].car;
  Car& ai = *CurrentRace->players[1].car;
  WorldChargeKnock(1);
  EXPECT_EQ(ai.penaltyTime, 0);
  EXPECT_EQ(refusals, 0);
  WorldChargeKnock(0);
  EXPECT_EQ(own.penaltyTime, 200);
  EXPECT_EQ(refusals, 1);  // heard in the viewed car
  queued.clear();
  MultiplayerGameOn = 1;
  WorldChargeKnock(0);
  MultiplayerGameOn = 0;
  EXPECT_EQ(own.penaltyTime, 200);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], (std::vector<uint8_t>{50, CurrentRace->players[0].info.playerId, 2, 0}));
}

}  // namespace
}  // namespace qov::testing
