/*
 * Checks the engine model against values worked out by hand, from the torque curve, fuel cut,
 * turbo and clutch to engine files, info text and class limits. The stepping tests start from
 * Simple(), set the speeds directly and read power and net torque back through reference
 * arguments. The file tests build a block with EngineBlock, wrap it in a header and pass it either
 * to Read from memory, which fills the whole engine, or to Load from disk, which takes over only
 * the sound. The class tests call ApplyClassLimits before they look at inertia, rev limit or
 * peaks, because that call derives them from capacity and cylinders.
 */
#include "car/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/car_tables.h"
#include "core/data_file.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "tools/content/car_writer.h"
#include "tools/content/sample_cars.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

using testing::Bytes;

// An engine with round curve values instead of class-derived ones.
Engine Simple() {
  Engine e;
  e.SetDefaults();
  // The torque curve is peakTorque / (1 + x^2) with x = (speed - peakTorqueSpeed) / curveWidth. A
  // width of 400 keeps x simple: 700 rad/s gives x = 0.5.
  e.peakTorque = 200.0f;
  e.peakTorqueSpeed = 500.0f;
  e.curveWidth = 400.0f;
  e.frictionFactor = 1e-4f;
  e.inertia = 0.2f;
  e.revLimit = 700.0f;
  e.running = 1;
  e.throttle = 1.0f;
  // With no gear ratio the clutch passes no torque, so a step changes the speed by net torque /
  // inertia x time and nothing else.
  e.gearRatio = 0.0f;
  return e;
}

TEST(EngineTest, TorqueAndFriction) {
  Engine e = Simple();
  EXPECT_FLOAT_EQ(e.TorqueAt(500.0f), 200.0f);
  EXPECT_FLOAT_EQ(e.TorqueAt(900.0f), 100.0f);  // one width away: half
  // 0.015 x peak against the motion, plus the square of the speed.
  EXPECT_FLOAT_EQ(e.FrictionAt(700.0f), -3.0f - 49.0f);
  // Friction opposes the motion, so turning backwards makes it positive. The square term is 1e-4 x
  // 100^2 = 1.
  EXPECT_FLOAT_EQ(e.FrictionAt(-100.0f), 3.0f + 1.0f);
  // Exactly at rest the constant part stays and takes the sign used for backward rotation, so
  // friction is not zero at zero speed.
  EXPECT_FLOAT_EQ(e.FrictionAt(0.0f), 3.0f);
}

// The cut is decided by filteredSpeed, not by speed: all rows turn at 700 rad/s, but only the one
// filtered to 699 still gets fuel. Reaching the limit exactly already cuts. An engine that isn't
// running behaves the same at any filtered speed: friction alone is left as net torque, while the
// reported power is half the curve's.
TEST(EngineTest, FuelIsCutAtTheRevLimit) {
  struct Case {
    float filtered;
    int running;
    float net;    // N m
    float power;  // W
  };
  // At 700 rad/s: torque 200 / (1 + 0.25) = 160, friction -52.
  const Case cases[] = {
      {699.0f, 1, 160.0f - 52.0f, 160.0f * 700.0f},
      {700.0f, 1, -52.0f, 160.0f * 700.0f * 0.5f},
      {720.0f, 1, -52.0f, 160.0f * 700.0f * 0.5f},
      {500.0f, 0, -52.0f, 160.0f * 700.0f * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filtered);
    Engine e = Simple();
    e.speed = 700.0f;
    e.filteredSpeed = c.filtered;
    e.running = c.running;
    float power = 0, net = 0;
    e.Step(0.01f, power, net);
    EXPECT_NEAR(net, c.net, 1e-3);
    EXPECT_NEAR(power, c.power, 0.5);
    // The speed moves by net / inertia x time: 108 / 0.2 x 0.01 raises it to 705.4, and -52 lowers
    // it to 697.4.
    EXPECT_NEAR(e.speed, 700.0f + c.net / 0.2f * 0.01f, 1e-3);
  }
}

TEST(EngineTest, OverRevvingCostsHealth) {
  Engine e = Simple();
  // Both speeds lie above the limit of 700, so the fuel is cut and friction alone acts in the
  // step.
  e.speed = 770.0f;
  e.filteredSpeed = 770.0f;
  float power, net;
  e.Step(0.01f, power, net);
  // Friction -3 - 59.29 slows it by 3.1145 rad/s to 766.8855; 9.5508% over
  // the limit: health loses 0.095508^2 x 0.01.
  EXPECT_NEAR(e.speed, 766.8855f, 1e-3);
  // The overspeed is taken after the speed has been updated: 766.8855 / 700 - 1, not 770 / 700 -
  // 1. The tolerance is only about three float steps just below 1.
  EXPECT_NEAR(e.health, 1.0 - 9.12994e-5, 2e-7);
  // Below the limit a step must leave health exactly as it was: nothing is lost and nothing heals.
  e.speed = e.filteredSpeed = 650.0f;
  float before = e.health;
  e.Step(0.01f, power, net);
  EXPECT_EQ(e.health, before);
}

TEST(EngineTest, TurboSpinsUpToTheWastegate) {
  Engine e = Simple();
  e.flags = ENGINE_TURBO;
  e.maxBoost = 1.0f;
  // Drive power: half the power share of the engine at 600 rad/s
  // (188 N m), so that without boost the turbo would settle at full speed.
  float q = 188.0f * 600.0f * 6.711e-7f * 0.5f;
  // ApplyClassLimits keeps the same relation between the two values: drag x TURBO_FULL_SPEED
  // equals inertia / 0.6, as CurveScanFindsThePeaks checks. The 188 N m in q is the curve at 600
  // rad/s, 200 / (1 + 0.25^2), rounded.
  e.turboInertia = q * 0.6f;
  e.turboDrag = q / TURBO_FULL_SPEED;
  e.inertia = 1e9f;  // hold the engine speed
  e.speed = e.filteredSpeed = 600.0f;
  // Starting last at -1 lets the first comparison pass even if the turbo has not moved yet.
  float power, net, last = -1.0f;
  for (int i = 0; i < 2000; ++i) {
    e.Step(0.01f, power, net);
    EXPECT_GE(e.turboSpeed, last);
    last = e.turboSpeed;
  }
  // Boost feeds back into the drive power and would push the turbo past full speed, so the ratio
  // has to settle just under maxBoost without exceeding it, here after 20 s of steps.
  EXPECT_GT(e.boostRatio, 0.95f);
  EXPECT_LE(e.boostRatio, 1.0f);
  // The boost raises the load above a plain full throttle.
  EXPECT_GT(e.load, 0.9f);
}

// StepLocked takes no time step: the turbo has no lag and goes straight to the throttle's share.
// Half throttle gives half of full speed and half of the 0.8 boost, 0.4, which is where the factor
// 1.4 in the torque comes from.
TEST(EngineTest, LockedStepFollowsTheThrottle) {
  Engine e = Simple();
  e.flags = ENGINE_TURBO;
  e.maxBoost = 0.8f;
  e.clutchStiffness = 1000.0f;
  e.throttle = 0.5f;
  e.speed = 500.0f;
  e.crankAngle = 40.0f * 3.14159265f;
  float power, net;
  e.StepLocked(power, net);
  EXPECT_FLOAT_EQ(e.turboSpeed, TURBO_FULL_SPEED * 0.5f);
  EXPECT_FLOAT_EQ(e.boostRatio, 0.4f);
  EXPECT_FLOAT_EQ(e.filteredSpeed, 500.0f);
  EXPECT_FLOAT_EQ(e.speed, 500.0f);
  // (1.4 x 0.5) of 200 N m, less friction 3 + 25.
  EXPECT_NEAR(net, 140.0f - 28.0f, 1e-3);
  // The crank angle is wrapped back by 32 whole turns, from 40 pi to -24 pi, which leaves its
  // phase unchanged.
  EXPECT_NEAR(e.crankAngle, 40.0f * 3.14159265f - 64.0f * 3.14159265f, 1e-4);
  // The clutch angle has to follow the wrapped crank angle, or the wind-up would be 64 pi off. It
  // trails by just the twist that carries the net torque: 112 / 1000 = 0.112 rad.
  EXPECT_NEAR(e.crankAngle - e.clutchAngle, net / 1000.0f, 1e-5);
}

TEST(EngineTest, ClutchSlipsBeyondItsCapacity) {
  struct Case {
    float windUp, torque, windUpAfter;
  };
  // Torque is wind-up x stiffness, held to the capacity in both directions. A wind-up of 0.5 would
  // give 500 N m, so it slips to 300 and the angles close to 300 / 1000 = 0.3; 0.1 gives 100 and
  // stays.
  const Case cases[] = {{0.5f, 300.0f, 0.3f}, {-0.5f, -300.0f, -0.3f}, {0.1f, 100.0f, 0.1f}};
  for (const Case& c : cases) {
    Engine e = Simple();
    e.gearRatio = 12.0f;
    e.clutchStiffness = 1000.0f;
    e.clutchCapacity = 300.0f;
    e.crankAngle = 2.0f;
    e.clutchAngle = 2.0f - c.windUp;
    e.LimitClutchTorque();
    EXPECT_FLOAT_EQ(e.clutchTorque, c.torque);
    EXPECT_NEAR(e.crankAngle - e.clutchAngle, c.windUpAfter, 1e-6);
  }
  // Simple() leaves gearRatio at 0, so even a wind-up of 1 rad passes no torque.
  Engine neutral = Simple();
  neutral.clutchStiffness = 1000.0f;
  neutral.clutchAngle = -1.0f;
  neutral.LimitClutchTorque();
  EXPECT_EQ(neutral.clutchTorque, 0.0f);
}

TEST(EngineTest, StartRaisesTheSpeedToTheStarters) {
  Engine e = Simple();
  e.running = 0;
  e.speed = 20.0f;
  e.Start();
  EXPECT_EQ(e.running, 1);
  // Start lifts a slower engine to 104.7198 rad/s, which is 1000 rpm. One that already turns
  // faster, such as the 300 below, keeps its speed.
  EXPECT_FLOAT_EQ(e.speed, 104.7198f);
  e.speed = 300.0f;
  e.Start();
  EXPECT_EQ(e.speed, 300.0f);
}

TEST(EngineTest, BlockSizeRpmBandAndMass) {
  Engine e;
  e.SetDefaults();
  e.capacity = 1000.0f;  // cube root 10
  float size[3];
  e.layout = ENGINE_INLINE;
  e.GetBlockSize(size, false);
  EXPECT_NEAR(size[0], 0.16, 1e-5);
  EXPECT_NEAR(size[1], 0.34, 1e-5);
  EXPECT_NEAR(size[2], 0.18, 1e-5);
  e.layout = ENGINE_FLAT;
  // Layout and flag both change from the call above, so a wrong size here may come from either.
  e.GetBlockSize(size, true);
  EXPECT_NEAR(size[0], 0.26, 1e-5);
  EXPECT_NEAR(size[1], 0.32, 1e-5);
  EXPECT_FLOAT_EQ(e.GetMass(), 50.0f);
  e.revLimit = 7500.0f * RPM_TO_RAD;
  int band[2];
  e.GetRpmBand(band);
  // The band is in thousands of rpm and encloses the rev limit: 7500 rpm lies between 7 and 8.
  EXPECT_EQ(band[0], 7);
  EXPECT_EQ(band[1], 8);
}

// An engine block laid out by hand: flags, optional sound bytes, the
// definition, then the sound part.
Bytes EngineBlock(int32_t flags, int curvePoints = 2) {
  Bytes b;
  b.I32(flags);
  // Each optional part is written only if its flag is set, and a reader has to test the same flags
  // in the same order or every later field shifts.
  if (flags & ENGINE_SOUND_BYTES) b.U8(1).U8(0).U8(0).U8(0);
  b.F32(1998.0f).U8(4).U8(ENGINE_V).U16(0).F32(0.8f).F32(1.1f);
  if (flags & ENGINE_SHAPE_FACTORS) b.F32(0.9f).F32(1.05f);
  b.F32(0.7f).F32(1.2f);
  b.F32(0.9f);  // sound base
  for (int c = 0; c < 4; ++c) {
    b.I32(curvePoints);
    // Each point is four floats. The first, its time, rises by a millisecond per point and starts
    // a millisecond later on each curve, so the curves differ from one another.
    for (int i = 0; i < curvePoints; ++i) b.F32(0.001f * static_cast<float>(i + 1 + c)).F32(0.5f).F32(0).F32(0);
  }
  // The seeds count up from 1000, so a value read back shows its own index: seed 11 must be 1011.
  for (int i = 0; i < 12; ++i) b.U16(1000 + i);
  b.F32(0.6f).F32(0.03f).F32(0.2f).F32(0.3f);  // four sound values
  b.F32(0.4f);                                 // sound value
  b.F32(0.1f).F32(0.2f).F32(0.3f);             // mix
  if (flags & ENGINE_SOUND_BYTES) b.F32(200.0f).F32(0.0001f).F32(0.03f).F32(2.0f);
  return b;
}

std::vector<uint8_t> EngineFile(int version, const Bytes& block) {
  // The version is a parameter so that a test can put the same block under a version that Load
  // refuses.
  return testing::HeaderBytes("KWENGI", version, block.data);
}

TEST(EngineFileTest, ReadsAHandWrittenBlock) {
  Bytes block = EngineBlock(ENGINE_TURBO | ENGINE_SHAPE_FACTORS | ENGINE_SOUND_BYTES);
  std::vector<uint8_t> file = EngineFile(250, block);
  DataFile f;
  ASSERT_TRUE(f.OpenImage(file.data(), file.size(), "KWENGI", nullptr, nullptr, 250));
  Engine e;
  e.SetDefaults();
  ASSERT_TRUE(e.Read(f));
  // Nothing may be left over: a part skipped or read at the wrong size would show here even if the
  // fields checked below happened to match.
  EXPECT_EQ(f.Remaining(), 0u);
  EXPECT_EQ(e.flags, 0x0D);
  EXPECT_EQ(e.capacity, 1998.0f);
  EXPECT_EQ(e.cylinders, 4);
  EXPECT_EQ(e.layout, ENGINE_V);
  EXPECT_EQ(e.maxBoost, 0.8f);
  EXPECT_EQ(e.torqueFactor, 1.1f);
  EXPECT_EQ(e.widthFactor, 0.9f);
  EXPECT_EQ(e.revLimitFactor, 1.05f);
  EXPECT_EQ(e.peakSpeedFactor, 0.7f);
  EXPECT_EQ(e.inertiaFactor, 1.2f);
  EXPECT_EQ(e.soundBase, 0.9f);
  EXPECT_EQ(e.curves[3].pointCount, 2);
  EXPECT_EQ(e.curves[3].built, 1);
  EXPECT_GT(e.curves[3].sampleLength, 0);
  EXPECT_EQ(e.soundSeeds[11], 1011);
  EXPECT_EQ(e.soundValues[1], 0.03f);
  EXPECT_EQ(e.soundValue, 0.4f);
  EXPECT_EQ(e.soundMix[2], 0.3f);
  EXPECT_EQ(e.optionalSound[0], 200.0f);
}

TEST(EngineFileTest, ABlockWithoutOptionalPartsKeepsTheDefaults) {
  Bytes block = EngineBlock(0);
  std::vector<uint8_t> file = EngineFile(250, block);
  DataFile f;
  ASSERT_TRUE(f.OpenImage(file.data(), file.size(), "KWENGI", nullptr, nullptr, 250));
  Engine e;
  e.SetDefaults();
  ASSERT_TRUE(e.Read(f));
  EXPECT_EQ(f.Remaining(), 0u);
  // The file's flags are 0, yet after Read both optional flags are set, and the parts they stand
  // for hold default values.
  EXPECT_EQ(e.flags, ENGINE_SHAPE_FACTORS | ENGINE_SOUND_BYTES);
  EXPECT_EQ(e.widthFactor, 1.0f);
  EXPECT_EQ(e.revLimitFactor, 1.0f);
  EXPECT_EQ(e.optionalSound[0], 150.0f);
  EXPECT_EQ(e.optionalSound[3], 1.5f);
}

TEST(EngineFileTest, AShortBlockLeavesTheEngineAsItWas) {
  Bytes block = EngineBlock(ENGINE_SHAPE_FACTORS | ENGINE_SOUND_BYTES);
  // The cut falls inside the last optional sound part, after everything else has been read. Read
  // must therefore not touch the engine until the whole block is in: capacity stays 1234 instead
  // of the block's 1998, and the curves stay empty.
  block.data.resize(block.size() - 10);
  std::vector<uint8_t> file = EngineFile(250, block);
  DataFile f;
  ASSERT_TRUE(f.OpenImage(file.data(), file.size(), "KWENGI", nullptr, nullptr, 250));
  Engine e;
  e.SetDefaults();
  e.capacity = 1234.0f;
  EXPECT_FALSE(e.Read(f));
  EXPECT_EQ(e.capacity, 1234.0f);
  EXPECT_EQ(e.curves[0].pointCount, 0);
}

class EngineLoadTest : public testing::InTempDir {};

TEST_F(EngineLoadTest, AnEngineFileReplacesOnlyTheSound) {
  testing::WriteFileBytes("e.eng", EngineFile(250, EngineBlock(ENGINE_SOUND_BYTES)));
  Engine car;
  car.SetDefaults();
  car.capacity = 1600.0f;
  car.soundBase = 2.0f;
  ASSERT_EQ(Engine::Load("e.eng", car), 1);
  // The block in the file says 1998, but Load leaves the car's own capacity alone and takes only
  // the sound fields from it.
  EXPECT_EQ(car.capacity, 1600.0f);
  EXPECT_EQ(car.soundBase, 0.9f);
  EXPECT_EQ(car.soundSeeds[0], 1000);
  EXPECT_EQ(car.optionalSound[1], 0.0001f);
  EXPECT_EQ(car.curves[1].built, 1);
}

TEST_F(EngineLoadTest, Version251IsRefusedAndTheSoundStays) {
  testing::WriteFileBytes("e.eng", EngineFile(251, EngineBlock(ENGINE_SOUND_BYTES)));
  Engine car;
  car.SetDefaults();
  car.soundBase = 2.0f;
  EXPECT_EQ(Engine::Load("e.eng", car), 0);
  EXPECT_EQ(car.soundBase, 2.0f);
  EXPECT_EQ(Engine::Load("none.eng", car), 0);
  testing::WriteFileBytes("bad.eng", testing::HeaderBytes("KWENGX", 250, EngineBlock(0).data));
  EXPECT_EQ(Engine::Load("bad.eng", car), 0);
}

// The sound part goes to the car's sound as it stands: a value that is not
// a number or far outside its range would reach the samples (saturated
// output: silence or clipping). Each is refused, and the engine keeps its
// own sound.
TEST_F(EngineLoadTest, SoundValuesOutsideTheirRangesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(content::EngineBlock&)> change;
    const char* fault;
  };
  // Each row spoils one value of an otherwise valid sample block, so that value alone can cause
  // the refusal, and the reported fault must name it.
  const Case cases[] = {
      {"a sound level that is not a number", [&](auto& e) { e.soundBase = nan; }, "engine sound level"},
      {"a pulse divisor of 0", [](auto& e) { e.soundValues[1] = 0.0f; }, "sound pulse divisor"},
      {"a pulse scale of 1e8", [](auto& e) { e.soundValues[0] = 1e8f; }, "sound pulse scale"},
      {"a smoothing coefficient of 2", [](auto& e) { e.soundValues[2] = 2.0f; }, "sound noise smoothing"},
      {"a noise level of 1e8", [](auto& e) { e.soundMix[1] = 1e8f; }, "sound noise level"},
      {"a resonator stiffness of 1e8", [](auto& e) { e.optionalSound[0] = 1e8f; }, "sound resonator stiffness"},
      {"a resonator of no mass", [](auto& e) { e.optionalSound[1] = 0.0f; }, "sound resonator mass"},
      {"an output scale that is not a number", [&](auto& e) { e.optionalSound[3] = nan; }, "sound output scale"},
      {"a shape value that is not a number", [&](auto& e) { e.curves[0] = {{0.001f, nan, 0, 0}}; },
       "sound shape value"},
      {"a shape slope of 1e8", [](auto& e) { e.curves[2] = {{0.001f, 0.5f, 1e8f, 0}}; }, "sound shape slope"},
      {"a shape point 5 s into the pulse", [](auto& e) { e.curves[1] = {{5.0f, 0.5f, 0, 0}}; }, "sound shape time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the messages first ensures that the last line read below comes from this case's
    // Load.
    ResetMessageLines();
    content::EngineBlock block = content::SampleEngine(0);
    c.change(block);
    ASSERT_TRUE(content::WriteEngineFile("e.eng", block));
    Engine car;
    car.SetDefaults();
    car.soundBase = 2.0f;
    EXPECT_EQ(Engine::Load("e.eng", car), 0);
    EXPECT_EQ(car.soundBase, 2.0f);
    ASSERT_GT(MessageLines.count, 0);
    const std::string line = MessageLines.lines[MessageLines.count - 1].text;
    // rfind with position 0 matches only at the start of the line, so the text after the fault's
    // name is left open.
    EXPECT_EQ(line.rfind(std::string("Corrupted file : e.eng (") + c.fault, 0), 0u) << line;
  }
  // Every sample engine's sound is within them.
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    ASSERT_TRUE(content::WriteEngineFile("e.eng", content::SampleEngine(i)));
    Engine car;
    car.SetDefaults();
    EXPECT_EQ(Engine::Load("e.eng", car), 1) << i;
  }
}

TEST(EngineTest, InfoLines) {
  struct Case {
    float capacity;
    int cylinders, layout, flags;
    const char* line1;
  };
  // Below 1000 cm3 the size is given in cc, above it in litres with one decimal, so 1998 becomes
  // 2.0. One cylinder is a "single" without a layout, and cylinder counts without a name of their
  // own, here 7 and 40, print a question mark.
  const Case cases[] = {
      {1998.0f, 4, ENGINE_V, ENGINE_TURBO, "Engine : 2.0 litre turbocharged V 4"},
      {600.0f, 1, ENGINE_INLINE, 0, "Engine : 600 cc single"},
      {3200.0f, 8, ENGINE_FLAT, 0, "Engine : 3.2 litre flat 8"},
      {2500.0f, 7, ENGINE_INLINE, 0, "Engine : 2.5 litre inline ?"},
      {999.0f, 3, ENGINE_INLINE, 0, "Engine : 999 cc inline triple"},
      {5000.0f, 40, ENGINE_V, 0, "Engine : 5.0 litre V ?"},
  };
  for (const Case& c : cases) {
    Engine e;
    e.SetDefaults();
    e.capacity = c.capacity;
    e.cylinders = c.cylinders;
    e.layout = c.layout;
    e.flags = c.flags;
    e.maxNetTorque = 300.0f;
    e.maxNetTorqueSpeed = 4000.0f * RPM_TO_RAD;
    e.maxPower = 150000.0f;
    e.maxPowerSpeed = 6000.0f * RPM_TO_RAD;
    char a[64], b[64], d[64];
    e.FormatInfo(a, b, d);
    EXPECT_STREQ(a, c.line1);
    // The second units are converted from the same numbers: 300 N m x 0.7376 = 221 lbft, and 150
    // kW x 1.341 = 201 bhp.
    EXPECT_STREQ(b, "Torque : 300 Nm (221 lbft) @ 4000 rpm");
    EXPECT_STREQ(d, "Power : 150 kW (201 bhp) @ 6000 rpm");
  }
}

}  // namespace
}  // namespace qov

namespace qov {
namespace {

TEST(EngineClassTest, Formula1LimitsAndDerivedValues) {
  Engine e;
  e.SetDefaults();
  e.capacity = 1500.0f;  // below the class's 2000
  e.cylinders = 10;
  e.maxBoost = 5.0f;
  // Limits are applied before anything is derived: the values below use 2000 / 10 = 200 cm3 a
  // cylinder, where the capacity set above would give 150.
  e.ApplyClassLimits(4);
  EXPECT_EQ(e.capacity, 2000.0f);
  EXPECT_EQ(e.maxBoost, 3.0f);
  EXPECT_EQ(e.idleSpeed, 0.0f);
  // 200 cm3 cylinders: c = 5.848035.
  EXPECT_NEAR(e.inertia, 5.848035 * 5.848035 * 4e-7 * 2000, 1e-6);
  EXPECT_NEAR(e.frictionFactor, 2000 * 200 * 1.209e-10, 1e-10);
  EXPECT_NEAR(e.peakTorque, 380.0, 1e-3);
  // K = 4654 / 5.848035 x 2.225 = 1770.70 rad/s (16909 rpm).
  EXPECT_NEAR(e.revLimit, 1770.70, 0.05);
  EXPECT_NEAR(e.peakTorqueSpeed, 0.67 * 1770.70, 0.05);
  EXPECT_NEAR(e.curveWidth, 0.55 * 1770.70, 0.05);
}

TEST(EngineClassTest, ClampsCylindersAndCapacityUpwards) {
  Engine e;
  e.SetDefaults();
  e.capacity = 9000.0f;
  e.cylinders = 1;
  // Values above the class's range come down to its upper end, 9000 to 2000 and later 6 to 4,
  // while 1 cylinder is the lower end and stays.
  e.ApplyClassLimits(2);  // saloon: 1000..2000 cm3, 1..4 cylinders
  EXPECT_EQ(e.capacity, 2000.0f);
  EXPECT_EQ(e.cylinders, 1);
  e.cylinders = 6;
  e.ApplyClassLimits(2);
  EXPECT_EQ(e.cylinders, 4);
  EXPECT_NEAR(e.idleSpeed, 104.71, 1e-4);
}

TEST(EngineClassTest, CurveScanFindsThePeaks) {
  for (int turbo : {0, 1}) {
    SCOPED_TRACE(turbo);
    Engine e;
    e.SetDefaults();
    e.flags = turbo ? ENGINE_TURBO : 0;
    e.capacity = 1998.0f;
    e.cylinders = 4;
    // The factor 1.8 below is 1 + this boost, so the check relies on the class limits leaving 0.8
    // as it is.
    e.maxBoost = 0.8f;
    e.ApplyClassLimits(5);
    // A scan a hundred times finer, in double, of the same curve.
    double peak = e.peakTorque, at = e.peakTorqueSpeed, width = e.curveWidth, ff = e.frictionFactor;
    double boost = turbo ? 1.8 : 1.0, bestPower = 0, bestTorque = -1e9;
    for (int i = 1; i < 25600; ++i) {
      double w = i * static_cast<double>(e.revLimit) / 25600.0;
      double x = (w - at) / width;
      double net = peak / (1 + x * x) * boost - 0.015 * peak - w * w * ff;
      // The peak power is net of friction, unlike the power that Step reports, which is taken from
      // the curve's torque alone.
      bestPower = std::max(bestPower, net * w);
      bestTorque = std::max(bestTorque, net);
    }
    EXPECT_NEAR(e.maxPower, bestPower, bestPower * 2e-4);
    EXPECT_NEAR(e.maxNetTorque, bestTorque, bestTorque * 2e-4);
    // The peaks lie on the 256ths of the rev limit.
    double step = e.revLimit / 256.0;
    // The shift by half a step guards against rounding: a multiple that comes out a hair too small
    // would otherwise leave a remainder near step instead of near 0.
    EXPECT_NEAR(std::fmod(e.maxPowerSpeed + step * 0.5, step), step * 0.5, step * 1e-3);
    // Power is torque x speed, so it still rises where the torque curve is flat at its top, and
    // its peak comes at a higher speed.
    EXPECT_LT(e.maxNetTorqueSpeed, e.maxPowerSpeed);
    EXPECT_FLOAT_EQ(e.clutchCapacity, 1.5f * e.maxNetTorque);
    EXPECT_FLOAT_EQ(e.clutchStiffness, 4.0f * e.maxNetTorque);
    EXPECT_GT(e.turboInertia, 0.0f);
    EXPECT_FLOAT_EQ(e.turboDrag * TURBO_FULL_SPEED, e.turboInertia / 0.6f);
  }
}

}  // namespace
}  // namespace qov
