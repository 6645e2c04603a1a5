// The condition packet, the race state record and the state checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "car/car.h"
#include "car/car_packets.h"
#include "car/pit_lane.h"
#include "core/crc_tea.h"
#include "tests/car/car_fixture.h"
#include "tests/support/byte_builder.h"

namespace qov {
namespace {

constexpr float PI = 3.14159265f;

// Holds two cars of one model: where a test sends a packet from car to car, a is changed and
// written and b reads it, so what then differs between them comes from the transfer.
class ConditionPacketTest : public testing::SampleCarTest {
 protected:
  void SetUp() override {
    SampleCarTest::SetUp();
    Fresh();
  }
  // Two new cars of one model with new tyres.
  void Fresh() {
    a = Load("VZA");
    b = Load("VZA");
    ASSERT_TRUE(a && b);
    for (Car* c : {a.get(), b.get()}) {
      // Both cars start from the same tyre temperatures, so a packet from an unchanged wheel
      // brings the other car no news.
      for (Wheel& w : c->wheels) w.ResetTemperatures(c->SpecOf(w), false);
    }
  }
  // The 9 passed here comes back as the second byte of the packet, which is why the packet built
  // by hand below carries a 9 there too.
  std::vector<uint8_t> Write(const Car& car) {
    std::vector<uint8_t> p(CONDITION_PACKET_SIZE);
    car.WriteConditionPacket(p.data(), 9);
    return p;
  }
  std::unique_ptr<Car> a, b;
};

TEST_F(ConditionPacketTest, BytesWrittenByHandReadIntoTheCar) {
  // Four temperature displays of six bits each, the first in the highest place at bit 18 and the
  // fourth at bit 0. Bit 31 is the flat tyre.
  const uint32_t heat = 10u << 18 | 20u << 12 | 30u << 6 | 40u | 1u << 31;
  // The last three temperature displays fill bits 0 to 17. Above them lie three wear displays of
  // three bits, with the second at bit 21 between the third and the first, and the dirt display
  // starts at bit 27.
  const uint32_t wear = 50u << 12 | 60u << 6 | 63u | 3u << 24 | 5u << 21 | 7u << 18 | 2u << 27;
  testing::Bytes p;
  // The third byte is engine health in 255ths, so 51 reads as 0.2, and the fourth is fuel as a
  // share of the tank, so 255 is full.
  p.U8(2).U8(9).U8(51).U8(255);
  // Wheel 0: broken strut, sound upper arm, lower arm at 100/255, broken
  // steering.
  p.U8(255).U8(0).U8(100).U8(127).I32(static_cast<int32_t>(heat)).I32(static_cast<int32_t>(wear));
  // Wheel 1: a bent strut at 51/255 and toe of -64/127 of pi/8.
  p.U8(51).U8(0).U8(0).U8(0xC0).I32(0).I32(static_cast<int32_t>(7u << 24 | 7u << 21 | 7u << 18));
  // Two more wheels of 12 bytes each, all zero, complete the 4 + 4 x 12 = 52 bytes.
  p.Zeros(24);
  ASSERT_EQ(p.size(), CONDITION_PACKET_SIZE);
  // Displays only one step from the received value are left as they are, so these start at 0, at
  // least ten steps below every value sent.
  for (uint8_t& t : b->wheels[0].temperatureDisplay) t = 0;
  b->ReadConditionPacket(p.data.data());
  EXPECT_FLOAT_EQ(b->engine.health, 0.2f);
  EXPECT_FLOAT_EQ(b->fuel, b->tankCapacity);
  const Wheel& w0 = b->wheels[0];
  const TyreSpec& t0 = b->SpecOf(w0);
  EXPECT_EQ(w0.damage[PART_STRUT], DAMAGE_BROKEN);
  EXPECT_EQ(w0.springRate, 0.0f);
  EXPECT_FLOAT_EQ(w0.strutBend, t0.radius * 0.03f);
  EXPECT_EQ(w0.damage[PART_UPPER_ARM], DAMAGE_NONE);
  EXPECT_EQ(w0.damage[PART_LOWER_ARM], DAMAGE_RECEIVED);
  EXPECT_FLOAT_EQ(w0.lowerArmDamage, 100.0f / 255.0f * t0.lowerArmLength * 0.333f);
  EXPECT_EQ(w0.damage[PART_STEERING], DAMAGE_BROKEN);
  // The steering byte is signed, with 127 standing for the full pi/8, about 0.393 rad.
  EXPECT_FLOAT_EQ(w0.toe, PI / 8);
  EXPECT_EQ(w0.flat, 1);
  const uint8_t display[7] = {10, 20, 30, 40, 50, 60, 63};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(w0.temperatureDisplay[k], display[k]) << k;
  EXPECT_EQ(w0.wearDisplay[0], 3);
  EXPECT_EQ(w0.wearDisplay[1], 5);
  EXPECT_EQ(w0.wearDisplay[2], 7);
  // Wear display 3 of 7 gives 0.2 + 0.8 x 3/7, about 0.54 of the full tread depth of 3 % of the
  // radius. Even display 0 would leave a fifth of it.
  EXPECT_FLOAT_EQ(w0.segments[0].zones[0].thickness, t0.radius * 0.03f * (0.2f + 0.8f * 3 / 7));
  EXPECT_FLOAT_EQ(w0.segments[0].dirt, 2 * 0.24f / 7);
  // 40 of 63 steps over 180 K above 293.15 K, held by the tyre's air.
  EXPECT_FLOAT_EQ(w0.airHeat, w0.airMass * 1005.0f * (293.15f + 180.0f * 40 / 63));
  // The rim takes its heat from the seventh display. That is 63, the top of the scale, so the
  // whole 180 K is added, giving 473.15 K.
  EXPECT_FLOAT_EQ(w0.rimHeat, (293.15f + 180.0f) * t0.rimVolume * 1000.0f * 2700.0f);
  const Wheel& w1 = b->wheels[1];
  EXPECT_EQ(w1.damage[PART_STRUT], DAMAGE_RECEIVED);
  EXPECT_FLOAT_EQ(w1.strutBend, 0.2f * b->SpecOf(w1).radius * 0.03f);
  EXPECT_EQ(w1.damage[PART_STEERING], DAMAGE_RECEIVED);
  // 0xC0 is -64 as a signed byte, so the toe is about -0.198 rad. The sign has to survive, as toe
  // can go either way.
  EXPECT_FLOAT_EQ(w1.toe, -64 * (PI / 8) / 127);
  EXPECT_EQ(w1.flat, 0);
  // The bytes the car would send back are the ones it read.
  EXPECT_EQ(Write(*b), (std::vector<uint8_t>(p.data.begin(), p.data.end())));
}

// Each row damages one wheel of a, sends it to b and compares the two with a tolerance that allows
// for rounding to a byte. Writing b again must give the same bytes, so a state passed on
// repeatedly does not drift.
TEST_F(ConditionPacketTest, EveryKindOfWearTravelsWhole) {
  struct Row {
    const char* what;
    std::function<void(Car&, Wheel&)> change;
    std::function<bool(const Wheel&, const Wheel&)> same;
  };
  const Row rows[] = {
      {"bent strut",
       [](Car& c, Wheel& w) {
         // The sender's DAMAGE_BENT arrives as DAMAGE_RECEIVED, as the test above shows, so this
         // row compares the amount of bend and not the damage state.
         w.damage[PART_STRUT] = DAMAGE_BENT;
         w.strutBend = c.SpecOf(w).radius * 0.03f * 0.4f;
       },
       [](const Wheel& x, const Wheel& y) { return std::fabs(x.strutBend - y.strutBend) < 1e-4f; }},
      {"broken strut", [](Car&, Wheel& w) { w.BreakSuspension(); },
       [](const Wheel&, const Wheel& y) { return y.damage[PART_STRUT] == DAMAGE_BROKEN && y.springRate == 0; }},
      {"upper arm",
       [](Car&, Wheel& w) {
         w.damage[PART_UPPER_ARM] = DAMAGE_RECEIVED;
         w.upperArmDamage = 0.05f;
       },
       [](const Wheel& x, const Wheel& y) { return std::fabs(x.upperArmDamage - y.upperArmDamage) < 1e-3f; }},
      {"broken lower arm",
       [](Car&, Wheel& w) {
         w.damage[PART_LOWER_ARM] = DAMAGE_BROKEN;
         w.lowerArmDamage = 0.2f;
       },
       [](const Wheel&, const Wheel& y) { return y.damage[PART_LOWER_ARM] == DAMAGE_BROKEN; }},
      {"toe",
       [](Car&, Wheel& w) {
         w.damage[PART_STEERING] = DAMAGE_RECEIVED;
         w.toe = -0.1f;
       },
       [](const Wheel& x, const Wheel& y) { return std::fabs(x.toe - y.toe) < PI / 8 / 127; }},
      {"flat", [](Car&, Wheel& w) { w.flat = 1; }, [](const Wheel&, const Wheel& y) { return y.flat == 1; }},
      {"hot",
       [](Car&, Wheel& w) {
         for (uint8_t& t : w.temperatureDisplay) t = 40;
       },
       [](const Wheel& x, const Wheel& y) { return memcmp(x.temperatureDisplay, y.temperatureDisplay, 7) == 0; }},
      {"worn and dirty",
       [](Car&, Wheel& w) {
         w.wearDisplay[0] = 1;
         w.wearDisplay[2] = 4;
         w.dirtDisplay = 6;
       },
       [](const Wheel& x, const Wheel& y) {
         return memcmp(x.wearDisplay, y.wearDisplay, 3) == 0 && y.dirtDisplay == 6;
       }},
  };
  for (const Row& r : rows) {
    for (size_t i = 0; i < a->wheels.size(); ++i) {
      // New cars for every row and wheel keep the damage of an earlier pass out of this packet.
      Fresh();
      r.change(*a, a->wheels[i]);
      const std::vector<uint8_t> bytes = Write(*a);
      b->ReadConditionPacket(bytes.data());
      EXPECT_TRUE(r.same(a->wheels[i], b->wheels[i])) << r.what << " on wheel " << i;
      EXPECT_EQ(Write(*b), bytes) << r.what << " on wheel " << i;
    }
  }
}

// A packet from an undamaged car must undo damage the receiver already has, not just add to it.
TEST_F(ConditionPacketTest, ARepairTravelsToo) {
  Wheel& w = b->wheels[2];
  // Taken before the break, which sets the spring rate to zero. The check that it is above zero
  // keeps the later comparison from passing on a spring that was never there.
  const float spring = w.springRate;
  ASSERT_GT(spring, 0.0f);
  w.BreakSuspension();
  w.damage[PART_STEERING] = DAMAGE_BROKEN;
  w.toe = 0.3f;
  // Both cars were loaded alike, so the toe of a is the one b had before its steering was broken.
  const float setToe = a->wheels[2].toe;
  b->ReadConditionPacket(Write(*a).data());
  EXPECT_EQ(w.damage[PART_STRUT], DAMAGE_NONE);
  EXPECT_EQ(w.springRate, spring);
  EXPECT_EQ(w.strutBend, 0.0f);
  EXPECT_EQ(w.damage[PART_STEERING], DAMAGE_NONE);
  EXPECT_FLOAT_EQ(w.toe, setToe);
}

// A received display one step from the car's own changes neither the display nor the heat behind
// it; two steps apart it replaces both. The same b is used throughout, because the second half
// relies on its display still being at the starting value.
TEST_F(ConditionPacketTest, TemperaturesOneStepApartAreKept) {
  Wheel& w = b->wheels[0];
  const uint8_t start = w.temperatureDisplay[3];
  const float air = w.airHeat;
  for (uint8_t& t : a->wheels[0].temperatureDisplay) t = static_cast<uint8_t>(start + 1);
  b->ReadConditionPacket(Write(*a).data());
  EXPECT_EQ(w.temperatureDisplay[3], start);
  EXPECT_EQ(w.airHeat, air);
  for (uint8_t& t : a->wheels[0].temperatureDisplay) t = static_cast<uint8_t>(start + 2);
  b->ReadConditionPacket(Write(*a).data());
  EXPECT_EQ(w.temperatureDisplay[3], start + 2);
  EXPECT_GT(w.airHeat, air);
}

TEST_F(ConditionPacketTest, ACarWithFewerWheelsReadsOnlyItsOwn) {
  // Four wheels of news for a two-wheeled car: the rest of the packet is
  // passed over; two wheels send zeros for the others.
  for (Wheel& w : a->wheels) w.flat = 1;
  const std::vector<uint8_t> bytes = Write(*a);
  b->wheels.resize(2);
  b->wheelCount = 2;
  b->ReadConditionPacket(bytes.data());
  EXPECT_EQ(b->wheels[1].flat, 1);
  const std::vector<uint8_t> back = Write(*b);
  // The packet keeps its full size for two wheels: 4 bytes of header and 2 x 12 of wheels end at
  // byte 28, and the 24 after that must be zero.
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 28, back.end()), std::vector<uint8_t>(24, 0));
  // Temperature displays beyond the six bits are held at the top.
  a->wheels[0].temperatureDisplay[0] = 200;
  const std::vector<uint8_t> hot = Write(*a);
  // Byte 10 is the third byte of wheel 0's first word, and its upper six bits are the first
  // display. Merely cutting 200 to six bits would give 8, a cold tyre, so the value has to be
  // clamped.
  EXPECT_EQ((hot[4 + 6] >> 2) & 63, 63);
}

TEST(RaceStateTest, BytesWrittenByHandReadIntoTheCar) {
  testing::Bytes r;
  // The fields fill 16 bytes: four single bytes, a 16-bit lap count at offset 4, the two take-over
  // bytes at 6 and 7, then two 32-bit times at 8 and 12.
  r.U8(1).U8(PENALTY_STOP_GO).U8(3).U8(0).U16(12).U8(4).U8(255).I32(6543).I32(70000);
  ASSERT_EQ(r.size(), RACE_STATE_SIZE);
  Car car;
  car.ReadRaceState(r.data.data());
  EXPECT_EQ(car.resultFinal, 1);
  EXPECT_EQ(car.penaltyState, PENALTY_STOP_GO);
  EXPECT_EQ(car.pitStopCount, 3);
  EXPECT_EQ(car.lapsKnown, 12);
  EXPECT_EQ(car.takeOver[0], 4);
  EXPECT_EQ(car.takeOver[1], 255);
  EXPECT_EQ(car.bestLap, 6543);
  EXPECT_EQ(car.publishedTotalTime, 70000);
  // Left unset on purpose of the comparison below, which covers all 16 bytes: the writer has to
  // fill each one, including the zero at offset 3.
  uint8_t back[RACE_STATE_SIZE];
  car.WriteRaceState(back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + RACE_STATE_SIZE), r.data);
  // A penalty state the rules have no row for counts as none.
  r.data[1] = 9;
  // The car still holds the stop-and-go penalty from the first read, so ending at none shows that
  // the unknown value replaced it.
  car.ReadRaceState(r.data.data());
  EXPECT_EQ(car.penaltyState, PENALTY_NONE);
}

class ChecksumTest : public testing::SampleCarTest {
 protected:
  struct Sums {
    uint32_t v[4] = {0, 0, 0, 0};
    bool operator==(const Sums& o) const { return memcmp(v, o.v, sizeof v) == 0; }
  };
  // ChecksumState takes its four registers by reference, and each starts from zero here so that
  // sums of different cars can be compared.
  static Sums Of(const Car& car) {
    Sums s;
    car.ChecksumState(s.v[0], s.v[1], s.v[2], s.v[3]);
    return s;
  }
};

TEST_F(ChecksumTest, EqualOnIdenticalCarsAndChangedByAnyOneValue) {
  // The table is built before the first checksum is taken.
  Crc32MakeTable();
  auto first = Load("VQN");  // a turbocharged engine
  auto second = Load("VQN");
  ASSERT_TRUE(first && second);
  // The boost row below needs this flag, since maxBoost is left out of the sums without it.
  ASSERT_TRUE(first->engine.flags & ENGINE_TURBO);
  const Sums same = Of(*first);
  EXPECT_TRUE(same == Of(*second));
  struct Row {
    const char* what;
    int reg;  // 0 car, 1 wheels, 2 engine, 3 result
    std::function<void(Car&)> change;
  };
  const Row rows[] = {
      {"body mass", 0, [](Car& c) { c.bodyMass += 1; }},
      {"drive layout", 0, [](Car& c) { c.driveLayout = DRIVE_FRONT; }},
      {"efficiency", 0, [](Car& c) { c.efficiency *= 0.5f; }},
      {"drag", 0, [](Car& c) { c.dragTotal += 0.01f; }},
      {"lift", 0, [](Car& c) { c.liftTotal += 0.01f; }},
      {"drive share", 1, [](Car& c) { c.driveShare[1] -= 0.1f; }},
      {"tyre width", 1, [](Car& c) { c.tyreSpecs[0].width += 0.01f; }},
      {"aspect ratio", 1, [](Car& c) { c.tyreSpecs[1].aspectRatio += 0.01f; }},
      {"rim", 1, [](Car& c) { c.tyreSpecs[1].rimRadius += 0.01f; }},
      {"stiffness", 1, [](Car& c) { c.tyreSpecs[0].stiffnessFactor *= 1.1f; }},
      {"compound", 1, [](Car& c) { c.tyreSpecs[0].compound = (c.tyreSpecs[0].compound + 1) % 8; }},
      {"peak torque", 2, [](Car& c) { c.engine.peakTorque += 1; }},
      {"peak speed", 2, [](Car& c) { c.engine.peakTorqueSpeed += 1; }},
      {"curve width", 2, [](Car& c) { c.engine.curveWidth += 1; }},
      {"friction", 2, [](Car& c) { c.engine.frictionFactor *= 2; }},
      {"inertia", 2, [](Car& c) { c.engine.inertia += 0.01f; }},
      {"boost", 2, [](Car& c) { c.engine.maxBoost += 0.1f; }},
      {"result final", 3, [](Car& c) { c.resultFinal = 1; }},
  };
  for (const Row& r : rows) {
    // Each row changes a newly loaded car, so changes do not add up and a differing register
    // belongs to this row alone.
    auto car = Load("VQN");
    r.change(*car);
    const Sums changed = Of(*car);
    for (int k = 0; k < 4; ++k) {
      // A change must show in its own register and leave the other three untouched, so a mismatch
      // tells which group of values differs.
      if (k == r.reg) {
        EXPECT_NE(changed.v[k], same.v[k]) << r.what;
      } else {
        EXPECT_EQ(changed.v[k], same.v[k]) << r.what << " register " << k;
      }
    }
  }
  // Without a turbo the boost is no part of it.
  first->engine.flags &= ~ENGINE_TURBO;
  // Taken after the flag is cleared, so that maxBoost is the only thing that differs between the
  // two sums.
  const Sums plain = Of(*first);
  first->engine.maxBoost += 1;
  EXPECT_TRUE(plain == Of(*first));
}

}  // namespace
}  // namespace qov
