// The car's side of the packets other computers send about a car: who may
// send them, and what each does.
#include "car/car_packets.h"

#include <gtest/gtest.h>

#include "car/car.h"
#include "car/pit_lane.h"
#include "tests/car/race_fixture.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

constexpr int OWNER = 2;   // the connection of the player's computer
constexpr int OTHER = 5;   // another guest

// The player under test has number 7, the second byte of the packets, and a car whose packets
// should come from OWNER.
class CarPacketsTest : public testing::RaceCarTest {
 protected:
  void SetUp() override {
    RaceCarTest::SetUp();
    Player().info.connection = OWNER;
    // Well past the start delay, in which penalties are refused; step 600 still lies inside it.
    worldRace.step = 1000;
  }
  // A packet written from the car's own state, so that a test can change one byte and see the
  // effect of that byte alone.
  std::vector<uint8_t> Condition() {
    std::vector<uint8_t> p(CONDITION_PACKET_SIZE);
    car->WriteConditionPacket(p.data(), 7);
    return p;
  }
};

TEST_F(CarPacketsTest, TheConditionOfARemoteCarFromItsOwnerOrTheHost) {
  car->drivenElsewhere = 1;
  std::vector<uint8_t> p = Condition();
  // The third byte carries the engine's health, 0 for 0.0 and 255 for 1.0.
  p[2] = 0;  // the engine ruined
  EXPECT_FALSE(ReceiveConditionPacket(p.data(), p.size(), OTHER));
  EXPECT_EQ(car->engine.health, 1.0f);
  // A packet one byte short is refused even from the owner.
  EXPECT_FALSE(ReceiveConditionPacket(p.data(), p.size() - 1, OWNER));
  EXPECT_TRUE(ReceiveConditionPacket(p.data(), p.size(), OWNER));
  EXPECT_EQ(car->engine.health, 0.0f);
  p[2] = 255;
  EXPECT_TRUE(ReceiveConditionPacket(p.data(), p.size(), HOST_CONNECTION));
  EXPECT_EQ(car->engine.health, 1.0f);
  // A car driven here keeps its own condition; an unknown player is passed.
  car->drivenElsewhere = 0;
  // Health is 1.0 at this point, so a packet wrongly taken would show as a drop to 0.
  p[2] = 0;
  EXPECT_FALSE(ReceiveConditionPacket(p.data(), p.size(), HOST_CONNECTION));
  p[1] = 99;
  EXPECT_FALSE(ReceiveConditionPacket(p.data(), p.size(), HOST_CONNECTION));
  EXPECT_EQ(car->engine.health, 1.0f);
}

TEST_F(CarPacketsTest, APitStopCountsAndRepairs) {
  car->impactCount = 4;
  car->pitRequestSent = 1;
  // The third byte says whether the stop repairs the car: 0 counts the stop and keeps the four
  // impacts, 1 clears them as well.
  const uint8_t noRepair[4] = {MPT_PIT_STOP, 7, 0, 0};
  EXPECT_FALSE(ReceivePitStopPacket(noRepair, 4, OTHER));
  EXPECT_EQ(car->pitStopCount, 0);
  EXPECT_TRUE(ReceivePitStopPacket(noRepair, 4, OWNER));
  EXPECT_EQ(car->pitStopCount, 1);
  // The stop also answers the pending request, so the car may ask again.
  EXPECT_EQ(car->pitRequestSent, 0);
  EXPECT_EQ(car->impactCount, 4);
  const uint8_t repair[4] = {MPT_PIT_STOP, 7, 1, 0};
  car->drivenElsewhere = 1;
  EXPECT_TRUE(ReceivePitStopPacket(repair, 4, HOST_CONNECTION));
  EXPECT_EQ(car->pitStopCount, 2);
  EXPECT_EQ(car->impactCount, 0);
  EXPECT_TRUE(Shown("^1Kim^8 made a pit stop"));
}

TEST_F(CarPacketsTest, PenaltiesGivenAndServed) {
  struct Row {
    int stateBefore, event, stateAfter;
    const char* line;  // null: none
    int sound;         // -1: none
  };
  // Event 0 completes a penalty only from PENALTY_DRIVE_THROUGH or PENALTY_STOP_GO. From
  // PENALTY_DRIVE_THROUGH_GIVEN the state ends at 1 with no line or sound, and events 2, 4 and 7
  // likewise leave state 3 alone. A time penalty replaces one already standing: state 1 becomes 5.
  const Row rows[] = {
      {0, PENALTY_DRIVE_THROUGH_GIVEN, 1, "^1Kim^8 : DRIVE-THROUGH PENALTY", 15},
      {0, PENALTY_STOP_GO_GIVEN, 3, "^1Kim^8 : STOP-GO PENALTY", 15},
      {1, PENALTY_30_SECONDS, 5, "^1Kim^8 : 30 SECOND TIME PENALTY", 15},
      {0, PENALTY_45_SECONDS, 6, "^1Kim^8 : 45 SECOND TIME PENALTY", 15},
      {PENALTY_DRIVE_THROUGH, 0, 0, "^1Kim^8 completed a drive-through penalty", 13},
      {PENALTY_STOP_GO, 0, 0, "^1Kim^8 completed a stop-go penalty", 13},
      {PENALTY_DRIVE_THROUGH_GIVEN, 0, 1, nullptr, -1},
      {3, 2, 3, nullptr, -1},
      {3, 4, 3, nullptr, -1},
      {3, 7, 3, nullptr, -1},
  };
  for (const Row& r : rows) {
    // Lines and sounds pile up from row to row, so both are emptied before the packet to compare
    // only what this one caused.
    ResetMessageLines();
    sounds.clear();
    car->penaltyState = static_cast<uint8_t>(r.stateBefore);
    // Any value but 0 would do; it makes the clearing visible even in the rows where the state
    // does not change.
    car->newPenalty = 3;
    const uint8_t packet[4] = {MPT_PENALTY, 7, static_cast<uint8_t>(r.event), 0};
    EXPECT_TRUE(ReceivePenaltyPacket(packet, 4, OWNER));
    EXPECT_EQ(car->penaltyState, r.stateAfter) << r.event;
    // Every event lets the rules give a new penalty.
    EXPECT_EQ(car->newPenalty, 0);
    if (r.line) {
      EXPECT_EQ(Lines(), std::vector<std::string>{r.line});
    } else {
      EXPECT_TRUE(Lines().empty()) << r.event;
    }
    EXPECT_EQ(sounds, r.sound < 0 ? std::vector<int>{} : std::vector<int>{r.sound}) << r.event;
  }
  // Not from another guest, and not during the start delay.
  car->penaltyState = 0;
  const uint8_t stopGo[4] = {MPT_PENALTY, 7, PENALTY_STOP_GO_GIVEN, 0};
  EXPECT_FALSE(ReceivePenaltyPacket(stopGo, 4, OTHER));
  // The packet is the same as before; the step now falls in the start delay, and the state has to
  // stay 0.
  worldRace.step = 600;
  EXPECT_FALSE(ReceivePenaltyPacket(stopGo, 4, HOST_CONNECTION));
  EXPECT_EQ(car->penaltyState, 0);
}

TEST_F(CarPacketsTest, ANewSetUpFromThePits) {
  CarSetup wanted = *car->setup;
  wanted.rearWing = static_cast<uint8_t>(wanted.rearWing + 3);
  // The remainder keeps the new compound within 0 to 3 and still different from the old one: 0
  // becomes 1, 3 becomes 0.
  wanted.axles[1].compound = static_cast<uint8_t>((wanted.axles[1].compound + 1) % 4);
  uint8_t packet[CAR_SETTINGS_PACKET_SIZE] = {MPT_CAR_SETTINGS, 7, 0, 0};
  // The packed set-up follows a header of four bytes.
  wanted.Pack(packet + 4);
  // A reading of 6 on all wheels tells kept tyres from new ones, which read 7. After the packet
  // the wheels of axle 1 should show 7 and those of axle 0 still 6.
  for (Wheel& w : car->wheels) w.wearDisplay[0] = 6;
  EXPECT_FALSE(ReceiveCarSettingsPacket(packet, sizeof packet, OTHER));
  EXPECT_FALSE(ReceiveCarSettingsPacket(packet, sizeof packet - 1, OWNER));
  EXPECT_TRUE(ReceiveCarSettingsPacket(packet, sizeof packet, OWNER));
  EXPECT_EQ(car->setup->rearWing, wanted.rearWing);
  // The set-up asked for has to follow the one applied, so that the two do not differ after the
  // change.
  EXPECT_EQ(CarSetup::Differs(car->wantedSetup, *car->setup), 0);
  // The axle whose compound changed got new tyres; the other kept its own
  // (worn within the player's limit).
  for (const Wheel& w : car->wheels) EXPECT_EQ(w.wearDisplay[0], w.axle == 1 ? 7 : 6) << w.axle;
  EXPECT_TRUE(Shown("Updated Settings"));
}

TEST_F(CarPacketsTest, TheWrongWayWarningComesFromTheHostAlone) {
  const uint8_t warning[4] = {MPT_WRONG_WAY, 7, 1, 0};
  // The owner may send the other packets tested here, but not this one; the refusal leaves the
  // stored warning and the sounds untouched.
  EXPECT_FALSE(ReceiveWrongWayPacket(warning, 4, OWNER));
  EXPECT_EQ(car->wrongWay[2], 0);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(ReceiveWrongWayPacket(warning, 4, HOST_CONNECTION));
  // The car keeps the whole packet, header included, so wrongWay[2] is the packet's third byte.
  EXPECT_EQ(std::vector<uint8_t>(car->wrongWay, car->wrongWay + 4), std::vector<uint8_t>(warning, warning + 4));
  EXPECT_EQ(sounds, std::vector<int>{15});
  // About another computer's player it is a line.
  Player().info.kind = PLAYER_REMOTE;
  EXPECT_TRUE(ReceiveWrongWayPacket(warning, 4, HOST_CONNECTION));
  EXPECT_TRUE(Shown("^1Kim^8 - WRONG WAY - KICK"));
}

}  // namespace
}  // namespace qov
