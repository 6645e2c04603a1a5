// Votes and the race requests of packet 17: what wins, when it acts, and
// who may ask for what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/car.h"
#include "net/frame_stream.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/session/session_fixture.h"

namespace qov::testing {
namespace {

class SessionVotesTest : public SessionTest {
 protected:
  // Users 0..count-1, the first `withPlayers` of them with a player in the
  // race, and the votes given.
  void Users(int count, int withPlayers, const std::vector<int>& votes) {
    UserTableCount = count;
    for (int u = 0; u < count; u++) {
      snprintf(UserTable[u].driverName, sizeof UserTable[u].driverName, "User %d", u);
      if (u < withPlayers) AddPlayer("VZA", u == 0 ? PLAYER_LOCAL : PLAYER_REMOTE, u);
    }
    ASSERT_TRUE(Create());
    PendingRaceAction = 0;
    for (size_t u = 0; u < votes.size(); u++) {
      if (votes[u]) SetUserVote(static_cast<int>(u), votes[u]);
    }
  }
};

TEST_F(SessionVotesTest, HalfTheVotersRoundedUpCarryAnAction) {
  struct Row {
    int users, withPlayers;
    std::vector<int> votes;
    int winner;
  } rows[] = {
      {3, 3, {0, 2, 2}, 2},     // (3 + 1) / 2 = 2 votes
      {3, 3, {0, 2, 0}, 0},
      {4, 4, {0, 1, 1, 0}, 1},  // (4 + 1) / 2 = 2 as well
      {3, 3, {2, 3, 0}, 0},     // one each: neither reaches two
      {4, 4, {2, 2, 3, 3}, 3},  // both reach the threshold: qualifying wins
      {3, 1, {0, 2, 2}, 0},     // votes of users with no player in the race count for nothing
      {3, 0, {0, 2, 2}, 0},     // no voters: no action wins
  };
  for (const Row& r : rows) {
    TearDown();
    SetUp();
    Users(r.users, r.withPlayers, r.votes);
    GameSession::TallyVotes(session);
    EXPECT_EQ(PendingRaceAction, r.winner) << r.users << " " << r.withPlayers;
    if (r.winner) {
      EXPECT_EQ(PendingRaceCountdown, 300);
    }
  }
}

TEST_F(SessionVotesTest, VotesLapseAfterTheirFramesAndSaySo) {
  Users(3, 3, {0, 2, 0});
  UserTable[1].voteExpiry = 2;
  GameSession::TallyVotes(session);
  EXPECT_EQ(UserTable[1].vote, 2);
  GameSession::TallyVotes(session);
  EXPECT_EQ(UserTable[1].vote, 0);
  EXPECT_EQ(LastMessage(), "User 1^8's vote expired");
}

TEST_F(SessionVotesTest, ASinglePlayerEndsAtOnceButARestartWaitsASecond) {
  AddPlayer("VZA", PLAYER_LOCAL);
  ASSERT_TRUE(Create());
  Frame(250);
  Frame(100);
  // Shift+R: the restart request goes out, comes back at the next network
  // frame and is carried out 100 frames later.
  Key('R', true);
  ASSERT_EQ(queued.back(), (std::vector<uint8_t>{17, 1, 0, 0}));
  Frame(10);
  EXPECT_EQ(PendingRaceAction, 2);
  uint32_t step = CurrentRace->stepCounter;
  Frame(980);
  EXPECT_EQ(PendingRaceAction, 2);
  EXPECT_EQ(CurrentRace->stepCounter, step + 98);
  Frame(20);
  EXPECT_EQ(PendingRaceAction, 0);
  EXPECT_LT(CurrentRace->stepCounter, 5u);  // started again
  // Shift+X ends the race at the frame its request is played.
  Key('X', true);
  ASSERT_EQ(queued.back(), (std::vector<uint8_t>{17, 0, 0, 0}));
  Frame(10);
  ASSERT_NE(CurrentSession, nullptr);
  EXPECT_EQ(session->running, 0);
  EXPECT_EQ(RaceKind, RACE_KIND_NONE);
  Frame(10);
  EXPECT_EQ(CurrentSession, nullptr);
}

// Pausing, cancelling votes, removing players and clearing car flags are
// the host's: the same requests from a guest's block do nothing.
TEST_F(SessionVotesTest, OnlyTheHostPausesCancelsAndRemoves) {
  UserTableCount = 2;
  AddPlayer("VZA", PLAYER_LOCAL, 0);
  AddPlayer("VQA", PLAYER_REMOTE, 1);
  ASSERT_TRUE(Create());
  const uint8_t pause[4] = {17, 4, 0, 0}, cancel[4] = {17, 8, 0, 0}, remove[4] = {17, 9, 2, 1},
                clear[4] = {17, 10, 0, 0};
  PendingRaceAction = 2;
  PendingRaceCountdown = 50;
  Car* kept = CurrentRace->players[0].car.get();
  ASSERT_NE(kept, nullptr);
  kept->packetByte = 5;
  for (const uint8_t* p : {pause, cancel, remove, clear}) HandleSessionPacket(&owner, session, 1, p);
  EXPECT_EQ(SessionPaused, 0);
  EXPECT_EQ(PendingRaceAction, 2);
  EXPECT_EQ(CurrentRace->playerCount, 2);
  EXPECT_EQ(kept->packetByte, 5);
  for (const uint8_t* p : {pause, cancel, remove, clear}) HandleSessionPacket(&owner, session, 0, p);
  EXPECT_EQ(SessionPaused, 1);
  EXPECT_EQ(PendingRaceAction, 0);
  EXPECT_EQ(CurrentRace->playerCount, 1);
  EXPECT_EQ(kept->packetByte, 0);
  EXPECT_EQ(LastMessage(), "Player 2^8 did not finish");
}

TEST_F(SessionVotesTest, AGuestsVoteIsShownAndCountedAsItsUsersVote) {
  UserTableCount = 2;
  snprintf(UserTable[1].driverName, sizeof UserTable[1].driverName, "%s", "Guest");
  AddPlayer("VZA", PLAYER_LOCAL, 0);
  AddPlayer("VQA", PLAYER_REMOTE, 1);
  ASSERT_TRUE(Create());
  const uint8_t qualify[4] = {17, 2, 0, 0};
  HandleSessionPacket(&owner, session, 1, qualify);
  EXPECT_EQ(LastMessage(), "Guest^8 voted to QUALIFY");
  EXPECT_EQ(UserTable[1].vote, 3);
  EXPECT_EQ(UserTable[1].voteExpiry, 2000);
  EXPECT_EQ(PendingRaceAction, 0);
  GameSession::TallyVotes(session);  // one of two voters is enough
  EXPECT_EQ(PendingRaceAction, 3);
}

}  // namespace
}  // namespace qov::testing
