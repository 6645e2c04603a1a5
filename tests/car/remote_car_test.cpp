// Remote cars from position packets written out by hand, and the distance
// report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "car/car.h"
#include "car/car_packets.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "tests/car/race_fixture.h"
#include "tests/support/byte_builder.h"
#include "tests/support/session_view_stand_in.h"

namespace qov {
namespace {

constexpr int32_t M = 65536;

// The fields of a position packet, laid out by the table of its bytes.
struct PositionFields {
  uint16_t step = 0;
  uint8_t id = 8;
  uint16_t steer = 0x8000;
  uint8_t throttle = 0, brake = 0, gearByte = 1, look = 0, flags = 0x04;
  int32_t x = 0, y = 0, z = 0;
  int16_t axisX[3] = {32767, 0, 0};
  int16_t axisY[3] = {0, 32767, 0};
  float speed = 0.01f;
  int velocity[3] = {0, 511, 0};  // 10-bit fields, 511 = 1
  float spin = 0.01f;
  int spinAxis[3] = {0, 0, 511};
  uint16_t engine = 0, turbo = 0;
  int16_t wheelSpin[4] = {};
  uint8_t travel[4] = {};
};

uint32_t Packed(const int v[3]) {
  return static_cast<uint32_t>(v[0] & 1023) << 22 | static_cast<uint32_t>(v[1] & 1023) << 12 |
         static_cast<uint32_t>(v[2] & 1023) << 2;
}

std::vector<uint8_t> PositionPacket(const PositionFields& f) {
  testing::Bytes b;
  b.U16(f.step).U8(f.id).U8(0).U16(f.steer).U8(f.throttle).U8(f.brake).U8(f.gearByte).U8(f.look).U8(f.flags).U8(0);
  b.I32(f.x).I32(f.y).I32(f.z);
  for (int16_t v : f.axisX) b.U16(static_cast<uint16_t>(v));
  for (int16_t v : f.axisY) b.U16(static_cast<uint16_t>(v));
  b.F32(f.speed).I32(static_cast<int32_t>(Packed(f.velocity))).F32(f.spin).I32(static_cast<int32_t>(Packed(f.spinAxis)));
  b.U16(f.engine).U16(f.turbo);
  for (int16_t v : f.wheelSpin) b.U16(static_cast<uint16_t>(v));
  for (uint8_t v : f.travel) b.U8(v);
  EXPECT_EQ(b.size(), POSITION_PACKET_SIZE);
  return b.data;
}

class RemoteCarTest : public testing::RaceCarTest {
 protected:
  void SetUp() override {
    RaceCarTest::SetUp();
    remote = Load("VZA");
    ASSERT_TRUE(remote);
    remote->drivenElsewhere = 1;
    remote->ResetRaceState(30);
    remote->stepCounter = 1000;
    runMode = RunMode;
    speedup = MpSpeedupOpt;
    RunMode = RUN_INVISIBLE;
    MpSpeedupOpt = 1;
  }
  void TearDown() override {
    RunMode = runMode;
    MpSpeedupOpt = speedup;
    remote.reset();
    RaceCarTest::TearDown();
  }
  void Apply(const PositionFields& f, int32_t age, int force = 0) {
    remote->ReadPositionPacket(PositionPacket(f).data(), remote->stepCounter - age, force);
  }
  std::unique_ptr<Car> remote;
  int runMode = 0, speedup = 0;
};

TEST_F(RemoteCarTest, APacketTooOldFreezesTheCar) {
  struct Row {
    int32_t age;
    int state, enabled;
    float news;
  };
  const Row rows[] = {{101, 1, 0, 1.01f}, {100, 0, 1, 1.0f}, {0, 0, 1, 0.0f}, {-3, 0, 1, 0.0f}};
  for (const Row& r : rows) {
    remote->remoteState = -1;
    PositionFields f;
    f.x = 5 * M;
    Apply(f, r.age);
    EXPECT_EQ(remote->remoteState, r.state) << r.age;
    EXPECT_EQ(remote->enabled, r.enabled) << r.age;
    EXPECT_FLOAT_EQ(remote->secondsSinceNews, r.news) << r.age;
    // Its place and controls come from the packet all the same.
    EXPECT_EQ(remote->position.x, 5 * M) << r.age;
    EXPECT_EQ(remote->lastPacketStep, remote->stepCounter);
  }
}

TEST_F(RemoteCarTest, OnlyACarNearOneDrivenHereRunsTheFullPhysics) {
  RunMode = RUN_GAME;
  car->position = {0, 0, 0};
  car->speed = 30;
  struct Row {
    float gap;  // m between the bodies
    float speed;
    int enabled;
  };
  // 50 m at 30 m/s each closes in 0.83 s; 70 m is too far at any speed.
  const Row rows[] = {{70, 100, 0}, {50, 30, 1}, {50, 10, 0}, {3.9f, 0, 1}, {59, 0.1f, 0}};
  for (const Row& r : rows) {
    const float d = r.gap + car->radius + remote->radius;
    remote->position = {static_cast<int32_t>(d * M), 0, 0};
    remote->speed = r.speed;
    PositionFields f;
    f.x = remote->position.x;
    Apply(f, 0);
    EXPECT_EQ(remote->enabled, r.enabled) << r.gap << " m at " << r.speed;
  }
  // Asked for, forced or seen from outside, it always does.
  Apply(PositionFields{}, 0, 1);
  EXPECT_EQ(remote->enabled, 1);
  remote->activationRequest = 1;
  Apply(PositionFields{}, 0);
  EXPECT_EQ(remote->enabled, 1);
  EXPECT_EQ(remote->activationRequest, 0);
  // A dedicated host runs every car.
  RunMode = RUN_INVISIBLE;
  Apply(PositionFields{}, 0);
  EXPECT_EQ(remote->enabled, 1);
}

TEST_F(RemoteCarTest, ReducedPhysicsAwayFromTheViewedCar) {
  RunMode = RUN_GAME;
  SessionViewStandIn view;
  view.viewed = car;
  UseSessionViewStandIn(&view);
  car->position = {0, 0, 0};
  remote->position = {100 * M, 0, 0};
  PositionFields f;
  f.x = remote->position.x;
  Apply(f, 0);
  EXPECT_EQ(remote->reducedPhysics, 1);
  view.heard.push_back(remote.get());
  Apply(f, 0);
  EXPECT_EQ(remote->reducedPhysics, 0);
  remote->position.x = f.x = 130 * M;
  Apply(f, 0);
  EXPECT_EQ(remote->reducedPhysics, 1);
  view.viewed = remote.get();
  Apply(f, 0);
  EXPECT_EQ(remote->reducedPhysics, 0);
}

TEST_F(RemoteCarTest, ControlsAndSwitchesFromThePacket) {
  remote->autoClutch = 1;
  PositionFields f;
  f.steer = 0x6000;
  f.throttle = 200;
  f.brake = 3;
  f.gearByte = 4 | 2 << 4 | 0x40 | 0x80;  // third gear, right indicator
  f.look = 0xFD;
  f.flags = 0x01 | 0x02 | 0x04 | 2 << 4 | 3 << 6;
  Apply(f, 0);
  const CarControls& c = remote->controls;
  EXPECT_EQ(c[CTL_STEER], 0x6000);
  EXPECT_EQ(c[CTL_THROTTLE], 51200);
  EXPECT_EQ(c[CTL_BRAKE], 768);
  EXPECT_EQ(c[CTL_CLUTCH], 43690);
  EXPECT_EQ(c[CTL_HANDBRAKE], 65535);
  EXPECT_EQ(c[CTL_LOOK], 5);
  EXPECT_EQ(remote->gear, 4);
  EXPECT_EQ(remote->targetGear, 4);
  EXPECT_FLOAT_EQ(remote->upShiftCutTimer, remote->upShiftCutTime);
  EXPECT_FLOAT_EQ(remote->shiftTimer, remote->shiftTime);
  EXPECT_EQ(remote->indicatorBits, 2);
  EXPECT_EQ(remote->timingDisplayState, 1);
  EXPECT_EQ(remote->remotePitHold, 1);
  EXPECT_EQ(remote->outOfPlay, 1);
  EXPECT_EQ(remote->lightsOn, 1);
  EXPECT_EQ(remote->engine.running, 1);
  // Off again.
  f.gearByte = 2;
  f.flags = 0;
  Apply(f, 0);
  EXPECT_EQ(remote->gear, 2);
  EXPECT_FLOAT_EQ(remote->downShiftBlipTimer, remote->downShiftBlipTime);
  EXPECT_EQ(remote->indicatorBits, 0);
  EXPECT_EQ(remote->lightsOn, 0);
  EXPECT_EQ(remote->engine.running, 0);
  // Gear 15 of the four-bit field: the car has no such gear.
  f.gearByte = 15;
  Apply(f, 0);
  EXPECT_EQ(remote->gear, remote->gearCount - 1);
  // A dedicated host keeps no steering.
  EXPECT_EQ(remote->steerAngle, 0.0f);
  RunMode = RUN_GAME;
  Apply(f, 0);
  const float lock = remote->setup->steerLock * 3.14159265f / 180.0f;
  EXPECT_FLOAT_EQ(remote->inputAngle, 0.25f * lock);
  EXPECT_FLOAT_EQ(remote->steerAngle, 0.25f * lock);
}

TEST_F(RemoteCarTest, MotionFromThePacket) {
  PositionFields f;
  f.x = 10 * M;
  f.y = -20 * M;
  f.z = 3 * M;
  // Turned 90 degrees left: forward is -x.
  f.axisX[0] = 0, f.axisX[1] = 32767;
  f.axisY[0] = -32767, f.axisY[1] = 0;
  f.speed = 20;
  f.velocity[0] = -511, f.velocity[1] = 0;
  f.engine = 65535 / 2;
  f.wheelSpin[0] = 32767;
  f.wheelSpin[3] = -32767;
  f.travel[1] = 255;
  Apply(f, 0);
  EXPECT_EQ(remote->position, (FixedVector{10 * M, -20 * M, 3 * M}));
  EXPECT_FLOAT_EQ(remote->orientation.m[0][1], -1.0f);
  EXPECT_FLOAT_EQ(remote->orientation.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(remote->orientation.m[1][0], 1.0f);
  EXPECT_FLOAT_EQ(remote->speed, 20.0f);
  EXPECT_FLOAT_EQ(remote->velocity.x, -20.0f);
  EXPECT_NEAR(remote->engine.speed, 3141.5927f / 2, 0.1f);
  EXPECT_FLOAT_EQ(remote->wheels[0].spinSpeed, 3141.5927f);
  EXPECT_FLOAT_EQ(remote->wheels[3].spinSpeed, -3141.5927f);
  EXPECT_FLOAT_EQ(remote->wheels[1].travel, remote->wheels[1].maxTravel);
  EXPECT_EQ(remote->firstPacketSeen, 1);
  EXPECT_FLOAT_EQ(remote->cameraFilters[0][0], 10.0f);
  // A packet whose axes are no axes leaves the car where it was.
  PositionFields bad = f;
  bad.x = 50 * M;
  for (int16_t& v : bad.axisY) v = 0;
  Apply(bad, 0);
  EXPECT_EQ(remote->position.x, 10 * M);
  bad = f;
  bad.x = 50 * M;
  bad.speed = std::nanf("");
  Apply(bad, 0);
  EXPECT_EQ(remote->position.x, 10 * M);
  EXPECT_FALSE(std::isnan(remote->speed));
}

TEST_F(RemoteCarTest, APeersSpeedAndSpinAreHeldWithinACarsRange) {
  // Moving along +y and spinning about +z (both directions of length 1),
  // 100 m up with nothing below. A car is never faster than 200 m/s nor
  // turns faster than 100 rad/s; a peer's packet may claim anything.
  RunMode = RUN_GAME;
  const float most = std::numeric_limits<float>::max();
  struct Row {
    const char* what;
    float speed, spin;
    float heldSpeed;
    bool spinKept;  // the momentum is the packet's (else held to 100 rad/s)
  };
  const Row rows[] = {
      {"a car at speed", 20.0f, 1000.0f, 20.0f, true},
      {"at the top speed", 200.0f, 0.01f, 200.0f, true},
      {"past the top speed", 250.0f, 0.01f, 200.0f, true},
      {"the largest speed", most, 0.01f, 200.0f, true},
      {"a large negative speed", -3.1692955e38f, 0.01f, 0.0f, true},
      {"a negative speed", -20.0f, 0.01f, 0.0f, true},
      {"the largest spin", 20.0f, most, 20.0f, false},
      {"a negative spin", 20.0f, -1000.0f, 20.0f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PositionFields f;
    f.z = 100 * M;
    f.speed = r.speed;
    f.spin = r.spin;
    // Just made: the values as the car takes them.
    Apply(f, 0, 1);
    EXPECT_EQ(remote->position.z, 100 * M);
    EXPECT_EQ(remote->speed, r.heldSpeed);
    EXPECT_EQ(remote->velocity.y, r.heldSpeed);
    const float turn = Length(remote->angularVelocity);
    if (r.spinKept) {
      EXPECT_EQ(remote->angularMomentum.z, r.spin);
      EXPECT_LT(turn, 100.0f);
    } else if (r.spin < 0) {
      EXPECT_EQ(Length(remote->angularMomentum), 0.0f);
    } else {
      EXPECT_NEAR(turn, 100.0f, 0.01f);
    }
    // Ten steps old: the car is stepped through the physics to the present,
    // its motion a car's all the way.
    ++FrameNumber;
    remote->SetPosition(0, 0, 100 * M);
    Apply(f, 10, 1);
    auto finite = [](const FloatVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    EXPECT_TRUE(finite(remote->velocity));
    EXPECT_TRUE(finite(remote->angularMomentum));
    EXPECT_TRUE(finite(remote->angularVelocity));
    EXPECT_LT(Length(remote->velocity), 210.0f);
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(remote->orientation.m[k][c]));
    }
  }
}

TEST_F(RemoteCarTest, CatchingUpIsBoundedPerFrame) {
  // 99-step-old packets at 10 m/s along x, 100 m up with nothing below:
  // a car stepped through the physics falls, a car moved by dead reckoning
  // does not.
  RunMode = RUN_GAME;
  ++FrameNumber;
  auto drop = [&]() {
    remote->SetPosition(0, 0, 100 * M);
    remote->velocity = {10, 0, 0};
    remote->angularMomentum = {};
    PositionFields f;
    f.z = 100 * M;
    f.speed = 10;
    f.velocity[0] = 511, f.velocity[1] = 0;
    Apply(f, 99, 1);
    return 100.0f - static_cast<float>(remote->position.z) / M;
  };
  for (int k = 0; k < 3; ++k) EXPECT_GT(drop(), 3.0f) << k;
  // The fourth within the frame has 3 steps of the 300 left, then goes
  // on at the speed they left it: 0.3 m/s down for 0.96 s.
  EXPECT_LT(drop(), 0.5f);
  EXPECT_NEAR(static_cast<float>(remote->position.x) / M, 9.9f, 0.05f);
  ++FrameNumber;
  EXPECT_GT(drop(), 3.0f);
}

TEST_F(RemoteCarTest, WithoutNewsACarFreezes) {
  remote->lastPacketStep = 1000;
  remote->enabled = 1;
  remote->velocity = {1, 0, 0};
  remote->position = {};
  remote->stepCounter = 1150;
  remote->ExtrapolateRemote();
  EXPECT_EQ(remote->enabled, 1);
  EXPECT_EQ(remote->position.x, 655);
  remote->stepCounter = 1151;
  remote->ExtrapolateRemote();
  EXPECT_EQ(remote->remoteState, 1);
  EXPECT_EQ(remote->enabled, 0);
  EXPECT_FLOAT_EQ(remote->secondsSinceNews, 1.51f);
  EXPECT_EQ(remote->position.x, 655);
}

TEST_F(RemoteCarTest, TheDriversInputsWearThePacketCountdownDown) {
  PositionFields f;
  f.steer = 0x8000;
  f.throttle = 10;
  const std::vector<uint8_t> last = PositionPacket(f);
  memcpy(car->lastPacket, last.data(), POSITION_PACKET_SIZE);
  car->activityCountdown = 0x8000;
  car->activityRate = 0;
  car->controls[CTL_STEER] = 0x8000 + 800;
  car->controls[CTL_THROTTLE] = 30 * 256;
  car->controls[CTL_BRAKE] = 0;
  car->StepActivityBudget();
  // 800 / 8 + 2 x 20 + 0.
  EXPECT_EQ(car->activityRate, 140);
  EXPECT_EQ(car->activityCountdown, 0x8000 - 140);
  car->StepActivityBudget();
  EXPECT_EQ(car->activityRate, 280);
  EXPECT_EQ(car->activityCountdown, 0x8000 - 420);
  car->activityCountdown = 100;
  car->StepActivityBudget();
  EXPECT_EQ(car->activityCountdown, 0);
  EXPECT_EQ(car->activityRate, 0);
}

TEST_F(RemoteCarTest, TheDistanceReportOfALocalHuman) {
  StatisticsReporting = 1;
  MultiplayerGameOn = 1;
  car->distanceToReport = 3000 * M + 100;
  car->fuelToReport = 57 * M;
  car->SendDistanceReport(&Player());
  auto reports = PacketsOfType(MPT_STATS_REQUEST);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].to, -3);
  // More than 2048 m goes as 2048 m, the end of the field's range.
  EXPECT_EQ(reports[0].bytes, (std::vector<uint8_t>{48, 57, 0x00, 0x08}));
  EXPECT_EQ(car->distanceToReport, 0);
  EXPECT_EQ(car->fuelToReport, 0);
  // Three metres and no fuel are not worth a report; an AI sends none.
  sent.clear();
  car->distanceToReport = 3 * M;
  car->SendDistanceReport(&Player());
  Player().info.kind = PLAYER_LOCAL_AI;
  car->distanceToReport = 500 * M;
  car->SendDistanceReport(&Player());
  EXPECT_TRUE(sent.empty());
  StatisticsReporting = 0;
}

TEST(DistanceReportTest, TheReaderTakesOnlyWhatTheSenderSends) {
  struct Row {
    std::vector<uint8_t> bytes;
    bool ok;
    int metres, fuel;
  };
  const Row rows[] = {
      {{48, 192, 0x00, 0x08}, true, 2048, 192}, {{48, 0, 0x10, 0x00}, true, 16, 0},
      {{48, 0, 0x01, 0x08}, false, 0, 0},       {{48, 193, 0x00, 0x00}, false, 0, 0},
      {{48, 0, 0xFE, 0xFF}, false, 0, 0},       {{48, 0, 0x10}, false, 0, 0},
      {{47, 0, 0x10, 0x00}, false, 0, 0},
  };
  for (const Row& r : rows) {
    int metres = -1, fuel = -1;
    EXPECT_EQ(ReadDistanceReport(r.bytes.data(), r.bytes.size(), metres, fuel), r.ok);
    if (r.ok) {
      EXPECT_EQ(metres, r.metres);
      EXPECT_EQ(fuel, r.fuel);
    }
  }
  uint8_t out[4];
  WriteDistanceReport(out, 5000, 900);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{48, 192, 0x00, 0x08}));
}

}  // namespace
}  // namespace qov
