// The position packet of a car driven here: its bytes for a standing car,
// written out by hand from the packet's table; speeds beyond the words'
// full scale held at full scale; the state bytes; and when a race's cars
// send their next packet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "car/car.h"
#include "car/car_packets.h"
#include "car/pit_lane.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/session_net.h"
#include "tests/car/car_fixture.h"
#include "tests/support/byte_builder.h"

namespace qov::testing {
namespace {

class PositionPacketTest : public SampleCarTest {
 protected:
  void SetUp() override {
    SampleCarTest::SetUp();
    car = Load("VZA");
    ASSERT_TRUE(car);
    ASSERT_EQ(car->wheels.size(), 4u);
    Stand(*car);
  }
  // At (10, -20, 1.5) m, level and facing +y, in neutral with the engine
  // off, every suspension at half its travel.
  static void Stand(Car& c) {
    c.position = {10 * 65536, -20 * 65536, 98304};
    c.orientation = Matrix3();
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) c.orientation.m[r][k] = r == k ? 1.0f : 0.0f;
    }
    c.velocity = {};
    c.angularMomentum = {};
    c.gear = 1;
    c.lapsDone = 0;
    c.controls.Clear();
    c.controls[CTL_STEER] = 0x8000;
    c.engine.running = 0;
    c.engine.speed = c.engine.turboSpeed = 0;
    c.lightsOn = c.indicatorBits = c.outOfPlay = 0;
    c.pitLaneState = PIT_OUTSIDE;
    c.remotePitHold = 0;
    c.pitLimiterKmh = 0;
    c.handbrake = 0;
    for (Wheel& w : c.wheels) {
      w.spinSpeed = 0;
      w.maxTravel = 0.2f;
      w.travel = 0.1f;
    }
  }
  std::vector<uint8_t> Write(uint16_t frame = 0x1234, uint8_t id = 5) {
    std::vector<uint8_t> p(POSITION_PACKET_SIZE);
    car->WritePositionPacket(p.data(), frame, id);
    return p;
  }
  std::unique_ptr<Car> car;
};

TEST_F(PositionPacketTest, AStandingCarsPacket) {
  Bytes expected;
  expected.U16(0x1234).U8(5).U8(0);
  expected.U16(0x8000).U8(0).U8(0);
  // Neutral, no lap yet; look ahead; switches off.
  expected.U8(0x41).U8(0).U8(0).U8(0);
  expected.I32(10 * 65536).I32(-20 * 65536).I32(98304);
  // The orientation's first two columns: x (1, 0, 0) and y (0, 1, 0).
  expected.U16(32767).U16(0).U16(0).U16(0).U16(32767).U16(0);
  // Speed and spin at their least, 0.01, with no direction.
  expected.F32(0.01f).I32(0).F32(0.01f).I32(0);
  expected.U16(0).U16(0);
  expected.Zeros(8);
  // Half of the travel: 127.5, to the even 128.
  expected.U8(128).U8(128).U8(128).U8(128);
  EXPECT_EQ(Write(), expected.data);
}

TEST_F(PositionPacketTest, SpeedsBeyondTheWordsAreSentAtFullScale) {
  struct Row {
    const char* what;
    float engine, turbo, wheel, travel;
    int engineWord, turboWord, wheelWord, travelByte;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Row rows[] = {
      // 65535 / 3141.5927 x 1000 = 20860.3; 32767 / 3141.5927 x 1000 = 10430.0
      {"in range", 1000.0f, 0.0f, 1000.0f, 0.05f, 20860, 0, 10430, 64},
      {"an engine past 3141.59 rad/s", 4000.0f, 0.0f, 0.0f, 0.1f, 65535, 0, 0, 128},
      {"a turbo past 15707.96 rad/s", 0.0f, 20000.0f, 0.0f, 0.1f, 0, 65535, 0, 128},
      {"a wheel spinning forward past the scale", 0.0f, 0.0f, 4000.0f, 0.1f, 0, 0, 32767, 128},
      {"a wheel spinning backward past the scale", 0.0f, 0.0f, -4000.0f, 0.1f, 0, 0, -32767, 128},
      {"an engine turning backward", -50.0f, 0.0f, 0.0f, 0.1f, 0, 0, 0, 128},
      {"travel beyond its maximum", 0.0f, 0.0f, 0.0f, 0.5f, 0, 0, 0, 255},
      {"travel below nothing", 0.0f, 0.0f, 0.0f, -0.1f, 0, 0, 0, 0},
      {"infinite speeds", inf, inf, -inf, 0.1f, 65535, 65535, -32767, 128},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    car->engine.speed = r.engine;
    car->engine.turboSpeed = r.turbo;
    for (Wheel& w : car->wheels) {
      w.spinSpeed = r.wheel;
      w.travel = r.travel;
    }
    const std::vector<uint8_t> p = Write();
    EXPECT_EQ(p[52] | p[53] << 8, r.engineWord);
    EXPECT_EQ(p[54] | p[55] << 8, r.turboWord);
    EXPECT_EQ(static_cast<int16_t>(p[56] | p[57] << 8), r.wheelWord);
    EXPECT_EQ(p[64], r.travelByte);
  }
  // A wheel without travel sends 0.
  car->wheels[2].maxTravel = 0;
  EXPECT_EQ(Write()[66], 0);
}

TEST_F(PositionPacketTest, AMovingCarsSpeedAndDirection) {
  car->velocity = {0, 20.0f, 0};
  car->angularMomentum = {NAN, 0, 0};
  const std::vector<uint8_t> p = Write();
  float speed;
  memcpy(&speed, p.data() + 36, 4);
  EXPECT_EQ(speed, 20.0f);
  // y = 1: the top ten bits of 2143289344 (511) in bits 12-21.
  const uint32_t direction = uint32_t{p[40]} | uint32_t{p[41]} << 8 | uint32_t{p[42]} << 16 | uint32_t{p[43]} << 24;
  EXPECT_EQ(direction, 511u << 12);
  float spin;
  memcpy(&spin, p.data() + 44, 4);
  EXPECT_EQ(spin, 0.01f) << "a momentum that is not a number sends the least";
}

TEST_F(PositionPacketTest, TheStateBytes) {
  struct Row {
    const char* what;
    void (*change)(Car&);
    uint8_t bytes[3];
  };
  const Row rows[] = {
      {"standing", [](Car&) {}, {0x41, 0, 0}},
      {"third gear after a lap", [](Car& c) { c.gear = 3; c.lapsDone = 1; }, {0x03, 0, 0}},
      {"right indicator", [](Car& c) { c.indicatorBits = 2; }, {0x61, 0, 0}},
      {"stopped in the pit box", [](Car& c) { c.pitLaneState = PIT_WORKING; }, {0xC1, 0, 0}},
      {"looking right", [](Car& c) { c.controls[CTL_LOOK] = 14; }, {0x41, 6, 0}},
      {"retired, lights, engine", [](Car& c) { c.outOfPlay = 1; c.lightsOn = 1; c.engine.running = 1; },
       {0x41, 0, 0x07}},
      {"clutch three quarters down", [](Car& c) { c.controls[CTL_CLUTCH] = 0xC000; }, {0x41, 0, 0x30}},
      {"an automatic clutch in a shift", [](Car& c) { c.autoClutch = 1; c.controls[CTL_SHIFT_UP] = 1; },
       {0x41, 0, 0x30}},
      // round(0.5 x 65535) = 32768: the top two bits are 10.
      {"half the handbrake", [](Car& c) { c.handbrake = 0.5f; }, {0x41, 0, 0x80}},
      {"the whole handbrake", [](Car& c) { c.handbrake = 1.0f; }, {0x41, 0, 0xC0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Stand(*car);
    car->autoClutch = 0;
    r.change(*car);
    uint8_t got[3];
    car->PositionStateBytes(got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 3), std::vector<uint8_t>(r.bytes, r.bytes + 3));
  }
}

TEST(PositionScheduleTest, TheWaitIsTheCarsIntervalOrTheGamesRate) {
  struct Row {
    int32_t interval;
    int pps;
    int32_t wait;
  };
  const Row rows[] = {
      {0x8000, 6, 128}, {0, 6, 16}, {0, 3, 33}, {0, 1, 100}, {0x8000, 1, 128},
      {0x4000, 3, 64},  {0x1000, 3, 33}, {0, 0, 100}, {0, 9, 16},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(PositionPacketWait(r.interval, r.pps), r.wait) << r.interval << " at " << r.pps << " a second";
  }
}

TEST_F(PositionPacketTest, ARacesCarsSendOnTheirSchedule) {
  Race race;
  RacePlayer& p = race.players[0];
  p.info.connection = static_cast<uint8_t>(OwnConnectionId);
  p.info.playerId = 3;
  p.car = std::move(car);
  race.playerCount = 1;
  Car& c = *p.car;
  SessionState = SESSION_RACE;
  PendingRaceAction = 0;
  PositionPacketsPerSecond = 6;
  struct Row {
    uint32_t step;
    void (*change)(Car&);
    bool sent;
  };
  const Row rows[] = {
      {50, nullptr, false},   // the first second of a race sends nothing
      {100, nullptr, true},   // then the first packet
      {227, nullptr, false},  // 128 steps later at rest
      {228, nullptr, true},
      {240, [](Car& k) { k.gear = 3; }, false},  // a change, but 100 / 6 steps have not passed
      {244, nullptr, true},                      // 16 steps after the last: at once
      {300, nullptr, false},
      {500, [](Car&) { PendingRaceAction = 1; PendingRaceCountdown = 150; }, false},  // a vote's countdown
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.step);
    race.stepCounter = r.step;
    if (r.change) r.change(c);
    const int32_t before = c.lastPacketStep;
    SendLocalPositionPackets(race);
    EXPECT_EQ(c.lastPacketStep != before, r.sent);
    if (r.sent) {
      EXPECT_EQ(c.lastPacket[2], 3);
      EXPECT_EQ(c.activityCountdown, 0x8000);
    }
  }
  PendingRaceAction = 0;
  PendingRaceCountdown = 0;
  SessionState = SESSION_NONE;
}

}  // namespace
}  // namespace qov::testing
