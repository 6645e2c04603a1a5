/*
 * Checks the car set-up record: how its values are limited, and how it travels to and from disk.
 * The limit tests spoil a few fields of an acceptable record, call Validate and inspect the
 * result. The file tests build byte images by hand, so Load is measured against a layout that Save
 * had no part in, and Save is then held to the same bytes. Differs is the yardstick for whole
 * records, so one test proves that it notices a change in each packed byte.
 */
#include "car/car_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/data_file.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

using testing::Bytes;

// A record with every field inside its range.
CarSetup InRange() {
  // The reserved zero fields, the options and the option flags keep what the constructor gives
  // them. The tests below need those defaults to survive validation as well, and the symmetric
  // flag to be off.
  CarSetup s;
  s.brakeTorque = 1000.0f;
  s.rearWing = 10;
  s.frontWing = 5;
  s.steerLock = 25;
  s.parallelSteer = 50;
  s.brakeBalance = 60;
  s.centreDiffType = 1;
  s.centreViscous = 4;
  s.torqueSplit = 40;
  s.finalDrive = 30000;
  for (int i = 0; i < 6; ++i) s.gears[i] = static_cast<uint16_t>(50000 - 5000 * i);
  s.passengers = 0x09;
  s.bodyOption = 1;
  for (AxleSetup& a : s.axles) {
    a.rideHeight = 0.02f;
    a.springRate = 60000.0f;
    a.bumpDamping = 3000.0f;
    a.reboundDamping = 5000.0f;
    a.antiRoll = 20000.0f;
    a.toe = 10;
    a.caster = 60;
    a.compound = 2;
    a.camber[0] = 40;
    a.camber[1] = 42;
    a.diffType = 2;
    a.viscousStep = 6;
    a.driveLock = 40;
    a.coastLock = 20;
    a.pressure[0] = 180;
    a.pressure[1] = 185;
  }
  return s;
}

// The lambdas in the table capture nothing, so they convert to these plain function pointers. A
// lambda with a capture would not compile here.
struct ValidationCase {
  const char* what;
  void (*change)(CarSetup&);
  void (*check)(const CarSetup&);
};

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

const ValidationCase VALIDATION[] = {
    {"lock 5 -> 9", [](CarSetup& s) { s.steerLock = 5; }, [](const CarSetup& s) { EXPECT_EQ(s.steerLock, 9); }},
    {"lock 60 -> 45", [](CarSetup& s) { s.steerLock = 60; }, [](const CarSetup& s) { EXPECT_EQ(s.steerLock, 45); }},
    {"balance 99 -> 95", [](CarSetup& s) { s.brakeBalance = 99; },
     [](const CarSetup& s) { EXPECT_EQ(s.brakeBalance, 95); }},
    {"balance 2 -> 5", [](CarSetup& s) { s.brakeBalance = 2; },
     [](const CarSetup& s) { EXPECT_EQ(s.brakeBalance, 5); }},
    {"compound 9 -> 7", [](CarSetup& s) { s.axles[0].compound = 9; },
     [](const CarSetup& s) { EXPECT_EQ(s.axles[0].compound, 7); }},
    {"body option 17 -> 0", [](CarSetup& s) { s.bodyOption = 17; },
     [](const CarSetup& s) { EXPECT_EQ(s.bodyOption, 0); }},
    {"body option 16 kept", [](CarSetup& s) { s.bodyOption = 16; },
     [](const CarSetup& s) { EXPECT_EQ(s.bodyOption, 16); }},
    {"brake NaN -> 0", [](CarSetup& s) { s.brakeTorque = NaN; },
     [](const CarSetup& s) { EXPECT_EQ(s.brakeTorque, 0.0f); }},
    {"brake negative -> 0", [](CarSetup& s) { s.brakeTorque = -5.0f; },
     [](const CarSetup& s) { EXPECT_EQ(s.brakeTorque, 0.0f); }},
    {"ride height infinite -> 0, negative kept",
     [](CarSetup& s) {
       // Infinity becomes 0 instead of being cut to a limit, while a finite negative height passes
       // through. A negative brake torque or spring rate, by contrast, becomes 0.
       s.axles[0].rideHeight = Inf;
       s.axles[1].rideHeight = -0.03f;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.axles[0].rideHeight, 0.0f);
       EXPECT_EQ(s.axles[1].rideHeight, -0.03f);
     }},
    {"spring negative and damping NaN -> 0",
     [](CarSetup& s) {
       s.axles[1].springRate = -1.0f;
       s.axles[1].reboundDamping = NaN;
       s.axles[1].antiRoll = -Inf;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.axles[1].springRate, 0.0f);
       EXPECT_EQ(s.axles[1].reboundDamping, 0.0f);
       EXPECT_EQ(s.axles[1].antiRoll, 0.0f);
       EXPECT_EQ(s.axles[1].bumpDamping, 3000.0f);
     }},
    {"viscous steps 0 -> 1, 30 -> 20",
     [](CarSetup& s) {
       s.centreViscous = 0;
       s.axles[0].viscousStep = 0;
       s.axles[1].viscousStep = 30;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.centreViscous, 1);
       EXPECT_EQ(s.axles[0].viscousStep, 1);
       EXPECT_EQ(s.axles[1].viscousStep, 20);
     }},
    {"gear code 0xFFFF -> 0xFFFE",
     [](CarSetup& s) {
       // 16 bits can hold 0xFFFF but the record may not: the highest code is 0xFFFE, for gears and
       // final drive alike. Gear 2 keeps its 50000 - 2 * 5000 = 40000.
       s.gears[3] = 0xFFFF;
       s.finalDrive = 0xFFFF;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.gears[3], 0xFFFE);
       EXPECT_EQ(s.finalDrive, 0xFFFE);
       EXPECT_EQ(s.gears[2], 40000);
     }},
    {"wings 40 and 20 -> 30 and 15",
     [](CarSetup& s) {
       s.rearWing = 40;
       s.frontWing = 20;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.rearWing, 30);
       EXPECT_EQ(s.frontWing, 15);
     }},
    {"parallel steer, centre diff and split",
     [](CarSetup& s) {
       s.parallelSteer = 120;
       s.centreDiffType = 3;
       s.torqueSplit = 0;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.parallelSteer, 100);
       EXPECT_EQ(s.centreDiffType, 1);
       EXPECT_EQ(s.torqueSplit, 5);
     }},
    {"axle bytes: toe, caster, camber, diff, locks",
     [](CarSetup& s) {
       AxleSetup& a = s.axles[1];
       // Each bad byte lands on the nearer end of its own range: of the two locks, 5 rises to 10
       // and 90 falls to 80.
       a.toe = 30;
       a.caster = 250;
       a.camber[0] = 100;
       a.diffType = 7;
       a.driveLock = 5;
       a.coastLock = 90;
     },
     [](const CarSetup& s) {
       const AxleSetup& a = s.axles[1];
       EXPECT_EQ(a.toe, 18);
       EXPECT_EQ(a.caster, 240);
       EXPECT_EQ(a.camber[0], 90);
       EXPECT_EQ(a.diffType, 3);
       EXPECT_EQ(a.driveLock, 10);
       EXPECT_EQ(a.coastLock, 80);
     }},
    {"zero fields are cleared",
     [](CarSetup& s) {
       // Validate sets these to 0 whatever they held. Differs compares them too, so leftovers
       // would make two records with equal settings count as different.
       s.zero10[1] = 3;
       s.zero15 = 4;
       s.zero18 = 5;
       s.zero20 = 6;
       s.zero38[0] = 7;
       s.axles[0].zero27 = 8;
       s.axles[1].zero30[1] = 9;
     },
     [](const CarSetup& s) {
       EXPECT_EQ(s.zero10[1], 0);
       EXPECT_EQ(s.zero15, 0);
       EXPECT_EQ(s.zero18, 0);
       EXPECT_EQ(s.zero20, 0);
       EXPECT_EQ(s.zero38[0], 0);
       EXPECT_EQ(s.axles[0].zero27, 0);
       EXPECT_EQ(s.axles[1].zero30[1], 0);
     }},
    {"symmetric: the right side takes the left",
     [](CarSetup& s) { s.optionFlags = SETUP_SYMMETRIC; },
     [](const CarSetup& s) {
       for (const AxleSetup& a : s.axles) {
         EXPECT_EQ(a.camber[1], 40);
         EXPECT_EQ(a.pressure[1], 180);
       }
     }},
    {"not symmetric: sides kept", [](CarSetup&) {},
     [](const CarSetup& s) {
       EXPECT_EQ(s.axles[0].camber[1], 42);
       EXPECT_EQ(s.axles[0].pressure[1], 185);
       EXPECT_EQ(s.options[0], 0);
     }},
};

TEST(CarSetupTest, ValidationClampsEachField) {
  for (const ValidationCase& c : VALIDATION) {
    // The expectations sit in lambdas inside the table, so a failure needs the row's name to be
    // traced back.
    SCOPED_TRACE(c.what);
    CarSetup s = InRange();
    c.change(s);
    s.Validate();
    c.check(s);
  }
}

TEST(CarSetupTest, ARecordInRangeSurvivesValidation) {
  CarSetup s = InRange();
  CarSetup v = s;
  v.Validate();
  EXPECT_EQ(CarSetup::Differs(s, v), 0);
}

TEST(CarSetupTest, DiffersSeesEveryByte) {
  CarSetup a = InRange();
  uint8_t bytes[CAR_SETUP_SIZE];
  a.Pack(bytes);
  for (int i = 0; i < CAR_SETUP_SIZE; ++i) {
    uint8_t changed[CAR_SETUP_SIZE];
    memcpy(changed, bytes, sizeof changed);
    // Flipping one bit changes the byte whatever it held. Unpack has to take the bytes as they
    // are: if it cleared the reserved ones, their change would vanish and Differs would return 0.
    changed[i] ^= 0x10;
    CarSetup b;
    b.Unpack(changed);
    EXPECT_EQ(CarSetup::Differs(a, b), 1) << "byte " << i;
  }
}

// The 124-byte body of a current set-up file, laid out by hand.
Bytes CurrentBody(int subVersion) {
  // The car as a whole takes 4 + 4 + 4 + 4 + 8 + 4 + 12 + 4 = 44 bytes. An axle takes 40: 24 for
  // five floats and an integer, 12 single bytes, and 4 for two pressures. 44 + 2 * 40 = 124.
  Bytes b;
  b.U8(subVersion).Zeros(3);
  b.U8(0).U8(7).U8(8).U8(9);                                       // option bytes
  b.F32(1100.5f);                                                  // brake torque
  b.U8(12).U8(6).U8(0).U8(0);                                      // wings, zero
  b.U8(28).U8(40).U8(62).U8(0).U8(1).U8(5).U8(0).U8(40);           // lock .. split
  b.U16(0).U16(30000);                                             // zero, final drive
  for (int g : {50000, 40000, 32000, 26000, 21000, 18000}) b.U16(g);
  b.U8(0x09).U8(1).U8(0).U8(0);                                    // passengers, body option
  // Rear axle.
  b.F32(0.02f).F32(60000).F32(3000).F32(5000).F32(20000).I32(0);
  // Toe, caster, compound, a zero, left and right camber, two zeros, differential type, viscous
  // step, drive lock and coast lock.
  b.U8(10).U8(0).U8(2).U8(0).U8(40).U8(41).U8(0).U8(0).U8(3).U8(6).U8(40).U8(20);
  b.U16(180).U16(185);
  // Front axle.
  b.F32(0.01f).F32(70000).F32(3500).F32(5500).F32(25000).I32(0);
  b.U8(8).U8(55).U8(4).U8(0).U8(35).U8(36).U8(0).U8(0).U8(0).U8(1).U8(25).U8(25);
  b.U16(190).U16(195);
  return b;
}

class CarSetupFileTest : public testing::InTempDir {};

TEST_F(CarSetupFileTest, ReadsAHandWrittenFile) {
  Bytes body = CurrentBody(2);
  ASSERT_EQ(body.size(), 124u);
  testing::WriteFileBytes("a.set", testing::HeaderBytes("KWSETT", 250, body.data));
  CarSetup s;
  ASSERT_EQ(s.Load("a.set"), 1);
  // The options array starts at the second of the four option bytes, so it receives 7, 8 and 9 but
  // not the leading 0.
  EXPECT_EQ(s.options[0], 7);
  EXPECT_EQ(s.options[2], 9);
  EXPECT_EQ(s.brakeTorque, 1100.5f);
  EXPECT_EQ(s.rearWing, 12);
  EXPECT_EQ(s.frontWing, 6);
  EXPECT_EQ(s.steerLock, 28);
  EXPECT_EQ(s.parallelSteer, 40);
  EXPECT_EQ(s.brakeBalance, 62);
  EXPECT_EQ(s.centreDiffType, 1);
  EXPECT_EQ(s.centreViscous, 5);
  EXPECT_EQ(s.torqueSplit, 40);
  EXPECT_EQ(s.finalDrive, 30000);
  EXPECT_EQ(s.gears[0], 50000);
  EXPECT_EQ(s.gears[5], 18000);
  EXPECT_EQ(s.passengers, 0x09);
  EXPECT_EQ(s.bodyOption, 1);
  const AxleSetup& rear = s.axles[0];
  EXPECT_EQ(rear.rideHeight, 0.02f);
  EXPECT_EQ(rear.springRate, 60000.0f);
  EXPECT_EQ(rear.reboundDamping, 5000.0f);
  EXPECT_EQ(rear.toe, 10);
  EXPECT_EQ(rear.compound, 2);
  EXPECT_EQ(rear.camber[0], 40);
  EXPECT_EQ(rear.camber[1], 41);
  EXPECT_EQ(rear.diffType, 3);
  EXPECT_EQ(rear.driveLock, 40);
  EXPECT_EQ(rear.coastLock, 20);
  EXPECT_EQ(rear.pressure[0], 180);
  EXPECT_EQ(rear.pressure[1], 185);
  const AxleSetup& front = s.axles[1];
  EXPECT_EQ(front.antiRoll, 25000.0f);
  EXPECT_EQ(front.caster, 55);
  EXPECT_EQ(front.compound, 4);
  EXPECT_EQ(front.pressure[1], 195);
}

TEST_F(CarSetupFileTest, SavedAndLoadedGivesTheSameRecord) {
  CarSetup s = InRange();
  s.axles[0].spare = 2.5f;  // comes back 0
  ASSERT_EQ(s.Save("b.set"), 1);
  // The 124-byte body follows an 8-byte header.
  EXPECT_EQ(testing::ReadFileBytes("b.set").size(), 132u);
  CarSetup back;
  ASSERT_EQ(back.Load("b.set"), 1);
  s.axles[0].spare = 0.0f;
  EXPECT_EQ(CarSetup::Differs(s, back), 0);
}

// A round trip through Save and Load cannot tell when both agree on a wrong order. Comparing with
// the hand-made file can, and it covers the header and the zero bytes as well.
TEST_F(CarSetupFileTest, WriteMatchesTheHandLayout) {
  testing::WriteFileBytes("a.set", testing::HeaderBytes("KWSETT", 250, CurrentBody(2).data));
  CarSetup s;
  ASSERT_EQ(s.Load("a.set"), 1);
  ASSERT_EQ(s.Save("c.set"), 1);
  EXPECT_EQ(testing::ReadFileBytes("c.set"), testing::ReadFileBytes("a.set"));
}

// A body of the older formats (248 and 249): angles in radians, wings and
// balance as 16-bit fractions, pressures in pascals, the compound last.
Bytes LegacyBody() {
  const float degree = 0.017453292f;
  Bytes b;
  b.F32(900.0f).F32(123.0f);
  // At 655 units to a step, 39300 gives 60, 6550 gives 10 and 3275 gives 5.
  b.U16(39300).U16(0).U16(6550).U16(3275);  // balance 60, rear wing 10, front wing 5
  // The viscous value 7.4 has to come back as 7 and the axles' 9.6 as 10, so the conversion goes
  // to the nearest whole step.
  b.F32(25.0f * degree).F32(0.3f).F32(7.4f).U16(26214);  // lock, parallel, viscous, split 40
  b.U16(30000);
  for (int g : {50000, 40000, 32000, 26000, 21000, 18000}) b.U16(g);
  b.U8(0).U8(2).U8(0).U8(0);
  for (int axle = 0; axle < 2; ++axle) {
    b.F32(0.03f).F32(50000).F32(2500).F32(4000).F32(15000).F32(0);
    // The toe byte counts tenths of a degree from 9: 0.2 degrees gives 9 + 2 = 11, and -0.3 gives
    // 9 - 3 = 6.
    b.F32((axle ? -0.3f : 0.2f) * degree);  // toe-in: bytes 6 and 11
    b.F32(-0.5f * degree);                  // camber: byte 40
    b.F32(9.6f);                            // viscous step 10
    // One step is 1000 Pa, so 210000 reads back as 210. The older body has one pressure and one
    // camber for an axle, and each fills both sides.
    b.F32(axle ? 210000.0f : 200000.0f);    // Pa
    b.I32(axle ? 4 : 5);                    // compound
  }
  return b;
}

TEST_F(CarSetupFileTest, ReadsTheOlderFormats) {
  for (int version : {248, 249}) {
    SCOPED_TRACE(version);
    testing::WriteFileBytes("old.set", testing::HeaderBytes("KWSETT", version, LegacyBody().data));
    CarSetup s;
    ASSERT_EQ(s.Load("old.set"), 1);
    EXPECT_EQ(s.optionFlags, 0);
    EXPECT_EQ(s.brakeTorque, 900.0f);
    EXPECT_EQ(s.brakeBalance, 60);
    EXPECT_EQ(s.rearWing, 10);
    EXPECT_EQ(s.frontWing, 5);
    EXPECT_EQ(s.steerLock, 25);
    EXPECT_EQ(s.parallelSteer, 30);
    EXPECT_EQ(s.centreDiffType, 1);
    EXPECT_EQ(s.centreViscous, 7);
    EXPECT_EQ(s.torqueSplit, 40);
    EXPECT_EQ(s.gears[1], 40000);
    EXPECT_EQ(s.bodyOption, 2);
    for (int axle = 0; axle < 2; ++axle) {
      const AxleSetup& a = s.axles[axle];
      EXPECT_EQ(a.rideHeight, 0.03f);
      EXPECT_EQ(a.toe, axle ? 6 : 11);
      // The older body holds no caster, differential type or locks, so 0, 2 and 25 are values that
      // Load supplies.
      EXPECT_EQ(a.caster, 0);
      EXPECT_EQ(a.camber[0], 40);
      EXPECT_EQ(a.camber[1], 40);
      EXPECT_EQ(a.diffType, 2);
      EXPECT_EQ(a.viscousStep, 10);
      EXPECT_EQ(a.driveLock, 25);
      EXPECT_EQ(a.coastLock, 25);
      EXPECT_EQ(a.pressure[0], axle ? 210 : 200);
      EXPECT_EQ(a.pressure[1], axle ? 210 : 200);
      EXPECT_EQ(a.compound, axle ? 4 : 5);
    }
  }
}

TEST_F(CarSetupFileTest, RefusesFormat247WithItsMessage) {
  ResetMessageLines();
  // The body is one that loads under 248, so the version number alone has to cause the refusal.
  testing::WriteFileBytes("old.set", testing::HeaderBytes("KWSETT", 247, LegacyBody().data));
  CarSetup s = InRange();
  EXPECT_EQ(s.Load("old.set"), 0);
  EXPECT_EQ(CarSetup::Differs(s, InRange()), 0);
  ASSERT_GE(MessageLines.count, 1);
  std::string line = MessageLines.lines[MessageLines.count - 1].text;
  EXPECT_NE(line.find("Could not open file :"), std::string::npos) << line;
  EXPECT_NE(line.find("old.set"), std::string::npos) << line;
}

// Each refusal names the file and what is wrong with it.
TEST_F(CarSetupFileTest, RefusesLaterFormatsSubVersionsAndShortFiles) {
  CarSetup s = InRange();
  testing::WriteFileBytes("v251.set", testing::HeaderBytes("KWSETT", 251, CurrentBody(2).data));
  testing::WriteFileBytes("sub3.set", testing::HeaderBytes("KWSETT", 250, CurrentBody(3).data));
  Bytes shortBody = CurrentBody(2);
  // 100 bytes hold the car's 44, the rear axle's 40 and only 16 of the front axle's. A loader that
  // filled the record while reading would leave it half changed, which the last check of this test
  // forbids.
  shortBody.data.resize(100);
  testing::WriteFileBytes("short.set", testing::HeaderBytes("KWSETT", 250, shortBody.data));
  const std::pair<const char*, const char*> rows[] = {
      {"v251.set", "File was created by a later version : v251.set"},
      {"sub3.set", "Corrupted file : sub3.set (of a later sub-version)"},
      {"short.set", "Corrupted file : short.set (cut short)"},
      {"missing.set", "Could not open file : missing.set"},
  };
  for (const auto& [path, message] : rows) {
    ResetMessageLines();
    EXPECT_EQ(s.Load(path), 0) << path;
    ASSERT_GE(MessageLines.count, 1) << path;
    EXPECT_STREQ(MessageLines.lines[MessageLines.count - 1].text, message);
  }
  EXPECT_EQ(CarSetup::Differs(s, InRange()), 0);
}

TEST_F(CarSetupFileTest, SaveReportsAFailedWrite) {
  CarSetup s = InRange();
  // Here the open itself fails. The device below opens but refuses the data, an error that
  // buffered output may raise only on flush or close, so Save's result has to cover those steps
  // too.
  EXPECT_EQ(s.Save("no_such_folder/x.set"), 0);
  // Every write to this device fails with "no space left".
  EXPECT_EQ(s.Save("/dev/full"), 0);
}

TEST(CarSetupTest, RatioCodes) {
  // Codes spread evenly from 0.5 to 7.5, as 0.5 + 7 * code / 65535. Code 32767 lies just below the
  // middle and gives just under 4.
  EXPECT_FLOAT_EQ(RatioOfCode(0), 0.5f);
  EXPECT_FLOAT_EQ(RatioOfCode(65535), 7.5f);
  EXPECT_FLOAT_EQ(RatioOfCode(32767), 0.5f + 7.0f * 32767.0f / 65535.0f);
}

}  // namespace
}  // namespace qov
