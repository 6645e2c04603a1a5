// The car data recorder's file, read back byte by byte at the offsets of
// its layout.
#include "car/raf_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "car/car.h"
#include "core/car_tables.h"
#include "tests/car/race_fixture.h"

namespace qov {
namespace {

// One metre in the fixed-point units of car positions.
constexpr int32_t M = 65536;

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the bytes together lowest first, whatever the byte order of the machine. Nothing checks the
// range: at + 3 must lie inside the file, which is why the tests assert the size before they read.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
int U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
// The cast brings the sign back: 0x8001 is 32769 as U16 and -32767 here.
int16_t I16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(U16(b, at)); }
float F32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t bits = U32(b, at);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  std::string s(reinterpret_cast<const char*>(&b[at]), n);
  // Cuts at the first zero byte. Without one, find gives npos and all n characters stay, so an
  // unterminated field shows up in the comparison.
  return s.substr(0, s.find('\0'));
}
bool Zeros(const std::vector<uint8_t>& b, size_t at, size_t n) {
  for (size_t i = at; i < at + n; ++i) {
    if (b[i]) return false;
  }
  return true;
}

// Arms the recorder under the name PATH is built from, in a world with one named configuration.
// Each test then starts the recording, directly or by crossing the line, and reads the file only
// after it has stopped.
class RafRecorderTest : public testing::RaceCarTest {
 protected:
  void SetUp() override {
    RaceCarTest::SetUp();
    Player().info.flags = 0x0201;
    world.configs.resize(1);
    world.configCount = 1;
    // Counted from 1: this selects configs[0], whose name the header test expects.
    world.configIndex = 1;
    snprintf(world.configs[0].name, sizeof world.configs[0].name, "Grand Prix");
    snprintf(world.trackCode, sizeof world.trackCode, "DQ");
    car->ArmRecorder("lap one");
  }
  void TearDown() override {
    // Comes before the base teardown, which takes the car away.
    car->StopRecorder();
    RaceCarTest::TearDown();
  }
  static constexpr const char* PATH = "data/raf/lap one.raf";
};

// The fields get values that differ from each other, so that a field written at a neighbour's
// offset is noticed.
TEST_F(RafRecorderTest, AHeaderThenOneBlockAStep) {
  car->speed = 12.5f;
  car->gear = 3;
  car->brake = 0.25f;
  car->engine.throttle = 0.5f;
  car->position = {1 * M, -2 * M, 3 * M};
  car->odometer = 42;
  car->pathDistance = 17.5f;
  car->lapZnopState = 1;
  // Hundredths of a second; the file holds milliseconds, so 1000 is read back as 10000.
  for (int k = 0; k < 4; ++k) car->splitTimes[k] = 1000 * (k + 1);
  ASSERT_EQ(RafRecorder::Start(*car), 1);
  // Start is called directly here, so the test itself sets the state that a recording begun at the
  // line has.
  car->recorderState = 2;
  EXPECT_TRUE(Shown("Output : Started lap"));
  for (int k = 0; k < 5; ++k) RafRecorder::WriteStep(*car);
  car->StopRecorder();
  EXPECT_EQ(car->recorderState, 0);
  EXPECT_TRUE(Shown("Output : Finished"));
  const std::vector<uint8_t> b = ReadAll(PATH);
  ASSERT_EQ(b.size(), 1024u + 192u * 5);
  // The header.
  EXPECT_EQ(Text(b, 0, 6), "QOVRAF");
  EXPECT_EQ(b[6], 0);
  EXPECT_EQ(b[7], 246);
  EXPECT_EQ(b[8], 2);
  EXPECT_TRUE(Zeros(b, 9, 3));
  EXPECT_EQ(U16(b, 12), 1024);
  // A step is 64 bytes for the car and then 32 for each of four wheels: 64 + 4 x 32 = 192.
  EXPECT_EQ(U16(b, 14), 192);
  EXPECT_EQ(U16(b, 16), 32);
  EXPECT_EQ(U16(b, 18), 64);
  EXPECT_EQ(U32(b, 20), 5u);
  EXPECT_EQ(U32(b, 24), 0u);
  EXPECT_EQ(F32(b, 28), 0.0f);  // no driving path
  // The player is named "^1Kim"; the prefix does not reach the file.
  EXPECT_EQ(Text(b, 32, 32), "Kim");
  EXPECT_EQ(Text(b, 64, 32), CarNames[FindCarCode("VZA")]);
  EXPECT_EQ(Text(b, 96, 32), "DQ");
  EXPECT_EQ(Text(b, 128, 16), "Grand Prix");
  // Only the low byte of the flags 0x0201.
  EXPECT_EQ(b[168], 0x01);
  EXPECT_EQ(b[169], 4);
  EXPECT_EQ(b[170], 1);
  EXPECT_EQ(b[171], 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(U32(b, 172 + 4 * k), 10000u * (k + 1));
  EXPECT_EQ(F32(b, 188), car->mass);
  float wheelMass = 0;
  for (const Wheel& w : car->wheels) wheelMass += w.mass;
  // The mass without the wheels. Summing floats may round differently, hence the comparison with a
  // tolerance.
  EXPECT_FLOAT_EQ(F32(b, 192), car->mass - wheelMass);
  EXPECT_EQ(F32(b, 196), car->setup->axles[0].antiRoll);
  EXPECT_EQ(F32(b, 200), car->setup->axles[1].antiRoll);
  EXPECT_EQ(F32(b, 204), car->finalDrive);
  // The first two gear slots are not forward gears, so forward gears are counted without them and
  // the ratios begin at index 2.
  EXPECT_EQ(b[208], car->gearCount - 2);
  EXPECT_EQ(F32(b, 212), car->gearRatios[2]);
  // Unused up to 512, where the four wheel headers of 128 bytes begin; they end at 1024, the first
  // step.
  EXPECT_TRUE(Zeros(b, 236, 276));
  // Wheel 0's header.
  const Wheel& w = car->wheels[0];
  EXPECT_EQ(F32(b, 512), w.lateralPosition - car->bodyCentre.x);
  EXPECT_EQ(F32(b, 512 + 12), car->SpecOf(w).radius);
  EXPECT_EQ(F32(b, 512 + 20), w.maxTravel);
  EXPECT_EQ(b[512 + 29], car->SpecOf(w).compound);
  EXPECT_EQ(F32(b, 512 + 32), w.springRate);
  EXPECT_EQ(F32(b, 512 + 44), w.brakeTorque);
  EXPECT_TRUE(Zeros(b, 512 + 48, 80));
  // The last step block.
  const size_t s = 1024 + 192 * 4;
  EXPECT_EQ(F32(b, s), 0.5f);
  EXPECT_EQ(F32(b, s + 4), 0.25f);
  EXPECT_EQ(b[s + 20], 3);
  EXPECT_EQ(F32(b, s + 24), 12.5f);
  EXPECT_EQ(F32(b, s + 28), 42.0f);
  EXPECT_EQ(static_cast<int32_t>(U32(b, s + 32)), 1 * M);
  EXPECT_EQ(static_cast<int32_t>(U32(b, s + 36)), -2 * M);
  EXPECT_EQ(F32(b, s + 48), 17.5f);
}

TEST_F(RafRecorderTest, WheelsInTheCarsAxes) {
  // Turned 90 degrees left: the car's x axis is world +y, its y axis -x.
  Matrix3& r = car->orientation;
  // The columns are the car's axes in the world: column 0 is (0, 1, 0) and column 1 is (-1, 0, 0).
  r = Matrix3{};
  r.m[1][0] = 1;
  r.m[0][1] = -1;
  r.m[2][2] = 1;
  // In world axes. Projected on the car's axes it is 0 along x, -100 along y and 50 along z, as
  // read back below.
  car->wheels[1].force = {100, 0, 50};
  car->wheels[1].camberSine = 0.5f;
  // The list and the count have to change together; the wheel that goes is the one with index 3.
  car->wheels.resize(3);
  car->wheelCount = 3;
  ASSERT_EQ(RafRecorder::Start(*car), 1);
  car->recorderState = 2;
  RafRecorder::WriteStep(*car);
  car->StopRecorder();
  const std::vector<uint8_t> b = ReadAll(PATH);
  ASSERT_EQ(b.size(), 1024u + 192u);
  EXPECT_EQ(b[169], 3);
  // No fourth wheel: its header and its share of each step are zeros.
  EXPECT_TRUE(Zeros(b, 512 + 3 * 128, 128));
  EXPECT_TRUE(Zeros(b, 1024 + 64 + 3 * 32, 32));
  EXPECT_EQ(I16(b, 1024 + 52), 0);
  // The axes are stored as 16-bit fractions, 32767 for 1: the x axis from byte 52, the y axis from
  // byte 58.
  EXPECT_EQ(I16(b, 1024 + 54), 32767);
  EXPECT_EQ(I16(b, 1024 + 58), -32767);
  const size_t w1 = 1024 + 64 + 32;
  EXPECT_FLOAT_EQ(F32(b, w1 + 8), 0.0f);
  EXPECT_FLOAT_EQ(F32(b, w1 + 12), -100.0f);
  EXPECT_FLOAT_EQ(F32(b, w1 + 16), 50.0f);
  // The file holds the camber as an angle in radians: the arcsine of 0.5.
  EXPECT_FLOAT_EQ(F32(b, w1 + 24), 0.5235988f);
}

TEST_F(RafRecorderTest, AReversedConfigurationIsNamedSo) {
  snprintf(world.configs[0].name, sizeof world.configs[0].name, "Fifteen Letters");
  world.reversed = 1;
  ASSERT_EQ(RafRecorder::Start(*car), 1);
  car->recorderState = 2;
  car->StopRecorder();
  world.reversed = 0;
  const std::vector<uint8_t> b = ReadAll(PATH);
  ASSERT_EQ(b.size(), 1024u);
  // The field has 16 bytes with its closing zero. "_REV" takes 4 of the 15 characters, so the name
  // is cut to 11 to keep the suffix whole.
  EXPECT_EQ(Text(b, 128, 16), "Fifteen Let_REV");
  // A recording stopped before its first step is still a complete header with a count of 0.
  EXPECT_EQ(U32(b, 20), 0u);
}

TEST_F(RafRecorderTest, ACarWithoutAPlayerLeavesNoFile) {
  TakeCarFromRace();
  EXPECT_EQ(RafRecorder::Start(*car), 0);
  EXPECT_TRUE(Shown("Output : Could not find car's player"));
  EXPECT_FALSE(std::filesystem::exists(PATH));
  // A name that would leave the folder stays in it.
  car->ArmRecorder("..\\..\\x/y:z");
  // Separators and the colon are dropped while the dots stay, harmless without a separator.
  EXPECT_STREQ(car->recorderName, "....xyz");
  car->ArmRecorder("\\/");
  // Nothing is left of this name, so the recorder that SetUp armed is no longer armed.
  EXPECT_EQ(car->recorderState, 0);
}

TEST_F(RafRecorderTest, TheNextLapFromTheLineToTheLine) {
  car->PrepareRaceStart();
  car->stepCounter = 650;
  // The first crossing after the start only begins a lap; the recorder stays armed until the next
  // one.
  car->HandleCheckPoint(1);
  EXPECT_EQ(car->recorderState, 1);
  // Passes check points 2 to 4 at 200, 300 and 400 steps after start, then the line at 1000.
  auto lap = [&](int32_t start) {
    for (int k = 2; k <= 4; ++k) {
      car->stepCounter = start + 100 * k;
      car->HandleCheckPoint(k);
    }
    car->stepCounter = start + 1000;
    car->HandleCheckPoint(1);
  };
  lap(1000);
  EXPECT_EQ(car->recorderState, 2);
  // Each call adds one block, and the crossings add none, so the file ends up with exactly 7.
  for (int k = 0; k < 7; ++k) car->UpdateTrackProgress(0.01f);
  lap(2000);
  EXPECT_EQ(car->recorderState, 0);
  const std::vector<uint8_t> b = ReadAll(PATH);
  ASSERT_EQ(b.size(), 1024u + 192u * 7);
  EXPECT_EQ(U32(b, 20), 7u);
  // The recorded lap's splits, in milliseconds.
  EXPECT_EQ(U32(b, 172), 2000u);
  EXPECT_EQ(U32(b, 184), 10000u);
}

}  // namespace
}  // namespace qov
