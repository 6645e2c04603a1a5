#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "tests/car/car_fixture.h"

namespace qov {
namespace {

constexpr double PI = 3.14159265358979;

class CarSetupApplyTest : public testing::SampleCarTest {};

TEST_F(CarSetupApplyTest, BrakeBalanceSplitsTheStrength) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  car->setup->brakeTorque = 1000.0f;
  car->setup->brakeBalance = 60;
  car->ApplyBrakeBalance();
  EXPECT_FLOAT_EQ(car->tyreSpecs[1].brakeTorque, 1200.0f);
  EXPECT_FLOAT_EQ(car->tyreSpecs[0].brakeTorque, 800.0f);
  for (const Wheel& w : car->wheels) EXPECT_FLOAT_EQ(w.brakeTorque, w.axle ? 1200.0f : 800.0f);
}

TEST_F(CarSetupApplyTest, EachGearIsAtMostAsLongAsTheOneBelow) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  car->setup->gears[0] = 40000;
  car->setup->gears[1] = 45000;
  car->setup->gears[2] = 30000;
  car->ApplySetup(1);
  EXPECT_EQ(car->setup->gears[1], 40000);
  EXPECT_FLOAT_EQ(car->gearRatios[3], car->gearRatios[2]);
  EXPECT_FLOAT_EQ(car->gearRatios[2], 0.5f + 7.0f * 40000 / 65535);
  EXPECT_FLOAT_EQ(car->gearRatios[4], 0.5f + 7.0f * 30000 / 65535);
  EXPECT_EQ(car->gearRatios[1], 0.0f);
  EXPECT_FLOAT_EQ(car->finalDrive, 0.5f + 7.0f * car->setup->finalDrive / 65535);
}

TEST_F(CarSetupApplyTest, AKartsRearAxleIsFixed) {
  auto car = LoadChanged(0, [](content::CarDefinitionData& c) {
    c.carClass = CLASS_HIRE_KART;
    AxleSetup& rear = c.setups[0].setup.axles[0];
    rear.toe = 14;
    rear.camber[0] = 30;
    rear.camber[1] = 60;
    rear.diffType = DIFF_VISCOUS;
  });
  ASSERT_TRUE(car);
  const AxleSetup& rear = car->setup->axles[0];
  EXPECT_EQ(rear.diffType, DIFF_LOCKED);
  EXPECT_EQ(rear.toe, 9);
  EXPECT_EQ(rear.camber[0], 45);
  EXPECT_EQ(rear.camber[1], 45);
  EXPECT_EQ(car->fixedGeometry, 1);
  EXPECT_FLOAT_EQ(car->efficiency, 0.9f);
  // The class drives the rear axle and brakes only it.
  EXPECT_EQ(car->driveLayout, DRIVE_REAR);
  EXPECT_EQ(car->tyreSpecs[0].solidAxle, 1);
  EXPECT_EQ(car->setup->brakeBalance, 0);
  EXPECT_EQ(car->tyreSpecs[1].brakeTorque, 0.0f);
  EXPECT_EQ(car->gearCount, 3);
  EXPECT_EQ(car->engine.cylinders, 1);
  EXPECT_LE(car->engine.capacity, 250.0f);
}

TEST_F(CarSetupApplyTest, DriveSharesFollowTheClassLayout) {
  // The four-wheel-drive coupe splits 40% to the front.
  auto awd = Load("VQN");
  ASSERT_TRUE(awd);
  EXPECT_EQ(awd->driveLayout, DRIVE_BOTH);
  EXPECT_FLOAT_EQ(awd->driveShare[0], 1.2f);
  EXPECT_FLOAT_EQ(awd->driveShare[1], 0.8f);
  EXPECT_FLOAT_EQ(awd->efficiency, 0.8f);
  EXPECT_EQ(awd->drivenWheelCount, 4);
  // In a class that drives the rear axle the shares are those of one axle.
  auto replaced = LoadChanged(2, [](content::CarDefinitionData& c) { c.carClass = CLASS_FORMULA_1; });
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->driveLayout, DRIVE_REAR);
  EXPECT_FLOAT_EQ(replaced->driveShare[0], 1.0f);
  EXPECT_FLOAT_EQ(replaced->driveShare[1], 1.0f);
  EXPECT_FLOAT_EQ(replaced->efficiency, 0.85f);
  EXPECT_EQ(replaced->drivenWheelCount, 2);
  for (const Wheel& w : replaced->wheels) EXPECT_EQ(w.driven, w.axle == 0 ? 1 : 0);
}

TEST_F(CarSetupApplyTest, WingsAtTheirAngles) {
  auto car = Load("JEP");
  ASSERT_TRUE(car);
  struct Case {
    int rear, front;
    float rearLift, rearDrag, frontLift, frontDrag;
  };
  // Lift area -4.5 and drag area 1.0 at the rear, -2.8 and 0.6 at the
  // front; angle t = byte x 2 degrees: lift x (1.03923 sin t + 0.1), drag
  // x (1.8 (1 - cos t) + 0.1).
  const Case cases[] = {
      {0, 0, -0.45f, 0.1f, -0.28f, 0.06f},
      {15, 15, -2.788269f, 0.341154f, -1.734923f, 0.204692f},
      {30, 10, -4.5f, 1.0f, -2.8f * (1.03923f * 0.342020f + 0.1f), 0.6f * (1.8f * (1 - 0.939693f) + 0.1f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rear);
    car->setup->rearWing = static_cast<uint8_t>(c.rear);
    car->setup->frontWing = static_cast<uint8_t>(c.front);
    car->ApplySetup(1);
    const AeroElement& r = car->aero[0];
    const AeroElement& f = car->aero[1];
    EXPECT_NEAR(r.lift, c.rearLift, 1e-4);
    EXPECT_NEAR(r.onAxisDrag, c.rearDrag, 1e-4);
    EXPECT_NEAR(f.lift, c.frontLift, 1e-4);
    EXPECT_NEAR(f.onAxisDrag, c.frontDrag, 1e-4);
    // The wings' downforce goes to their axles' wheels.
    EXPECT_EQ(r.flags, AERO_ACTIVE | AERO_TO_REAR_WHEELS);
    EXPECT_EQ(f.flags, AERO_ACTIVE | AERO_TO_FRONT_WHEELS);
    EXPECT_EQ(car->aero[2].flags, 0);
    EXPECT_EQ(car->aero[3].flags, AERO_ACTIVE);
    EXPECT_NEAR(car->dragTotal, r.onAxisDrag + f.onAxisDrag + car->aero[3].onAxisDrag, 1e-5);
    EXPECT_NEAR(car->liftTotal, r.lift + f.lift + car->aero[3].lift, 1e-5);
  }
  // The rear wing acts at its part, moved to the centre line.
  EXPECT_NEAR(car->aero[0].position.y, -2.0 + 0.21, 1e-4);
  EXPECT_EQ(car->aero[0].position.x, 0.0f);
  // Without wings the elements stay off.
  auto plain = Load("VZA");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->aero[0].flags, 0);
  EXPECT_EQ(plain->aero[1].flags, 0);
  EXPECT_FLOAT_EQ(plain->dragTotal, 0.39f);
}

TEST_F(CarSetupApplyTest, TheBodyOptionNamesTheRoof) {
  auto car = Load("ZK2");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->openRoof, 1);
  EXPECT_NEAR(car->aero[3].onAxisDrag, 0.40 + 0.05, 1e-6);
  for (int option : {1, 5, 16}) {
    car->setup->bodyOption = static_cast<uint8_t>(option);
    car->ApplySetup(1);
    EXPECT_EQ(car->openRoof, 0) << option;
    EXPECT_NEAR(car->aero[3].onAxisDrag, 0.40, 1e-6);
  }
}

TEST_F(CarSetupApplyTest, LinksSetTheirPartsAndAnchorsTheirFlags) {
  struct Case {
    int16_t anchor;
    int32_t flags;
  };
  for (Case c : {Case{-1, 0xA00}, Case{-5, 0xA00}, Case{-3, 0x1200}, Case{-6, 0x1200}}) {
    auto car = LoadChanged(0, [&](content::CarDefinitionData& d) {
      CarLinkRecord l;
      l.parts[0] = 0;
      l.parts[1] = c.anchor;
      l.massPerMetre = 50.0f;
      d.links.push_back(l);
    });
    ASSERT_TRUE(car);
    EXPECT_EQ(car->flags & c.flags, c.flags) << c.anchor;
    // The strongest link at part 0 is the one added: 50 kg/m, held to 40.
    EXPECT_FLOAT_EQ(car->parts[0].strength, std::sqrt(40.0f) * 0.01f);
  }
}

TEST_F(CarSetupApplyTest, WheelsTakeTheirAxleValues) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  for (const Wheel& w : car->wheels) {
    const TyreSpec& t = car->SpecOf(w);
    const AxleSetup& a = car->setup->axles[w.axle];
    EXPECT_FLOAT_EQ(w.setPressure, a.pressure[w.side > 0 ? 1 : 0] * 1000.0f);
    float r = t.radius, width = t.width, q = t.rimRadius;
    EXPECT_NEAR(w.mass, 12 * 2 * PI * (r * r + r * width + q * width), 1e-4);
    EXPECT_NEAR(w.inertia, r * r * w.mass * 0.5, 1e-5);
    EXPECT_NEAR(w.airMass, (101387.55 + w.setPressure) / 101387.55 * t.airVolume * 1.205, 1e-7);
    EXPECT_FLOAT_EQ(w.maxTravel, std::max(0.0f, t.travel - a.rideHeight));
    EXPECT_FLOAT_EQ(w.springRate, a.springRate);
    // The tyre's centre plane sits half the track out, moved by the
    // camber's tilt of the tyre about its pivot (R sin c).
    if (t.suspensionType != SUSPENSION_WISHBONE) {
      double c = (a.camber[w.side > 0 ? 1 : 0] - 45) * PI / 1800.0;
      EXPECT_NEAR(w.lateralPosition, (t.trackOffset * 0.5 + std::sin(c) * r) * w.side, 1e-5);
    }
  }
  EXPECT_EQ(car->tyreSpecs[0].left->side, -1.0f);
  EXPECT_EQ(car->tyreSpecs[1].right->side, 1.0f);
  EXPECT_EQ(car->tyreSpecs[1].pairFlag, 1);
  // A transverse engine turns the car about x.
  EXPECT_EQ(car->engineAxis, (FloatVector{-1, 0, 0}));
  EXPECT_FLOAT_EQ(car->stiffness, car->bodyMass * 300.0f);
  EXPECT_FLOAT_EQ(car->damping, car->bodyMass * 15.0f);
}

TEST_F(CarSetupApplyTest, APlayersSetUpIsHeldToTheCarsRanges) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  CarSetup own = *car->setup;
  own.brakeTorque = 1e6f;
  own.axles[1].springRate = 1e7f;
  own.axles[1].bumpDamping = 1.0f;
  own.axles[0].antiRoll = 1e7f;
  own.axles[0].pressure[0] = 900;
  car->setup = &own;
  car->setupIndex = -1;
  car->ApplySetup(0);
  float low, high, r1, r2, r3, r4, r5;
  car->GetDerivedLimits(low, high);
  car->GetSliderRanges(r1, r2, r3, r4, r5);
  EXPECT_FLOAT_EQ(own.brakeTorque, high);
  EXPECT_FLOAT_EQ(own.axles[1].springRate, r2);
  EXPECT_FLOAT_EQ(own.axles[1].bumpDamping, r3);
  EXPECT_FLOAT_EQ(own.axles[0].antiRoll, r5);
  int plo, phi;
  car->GetAxleValueRange(0, plo, phi);
  EXPECT_EQ(own.axles[0].pressure[0], phi);
  EXPECT_EQ(phi, 345);  // 1.5 x the built-in 230 kPa
}

// The set-up ranges count the downforce at the car's top speed, worked
// from its power and drag; a body with almost no drag has no top speed of
// its own but the step's 200 m/s.
TEST_F(CarSetupApplyTest, ABodyOfAlmostNoDragCountsItsLiftAtTheStepsTopSpeed) {
  auto car = LoadChanged(7, [](content::CarDefinitionData& c) { c.aero[3] = {0.06f, 2.5448651e-29f, 2.2542688e-41f}; });
  ASSERT_TRUE(car);
  // YHN, an estate with rear seats: driver, passenger and three behind,
  // lifted by 0.06 kg/m x (200 m/s)^2 = 2400 N.
  ASSERT_TRUE(car->flags & CARF_REAR_SEATS);
  EXPECT_NEAR(car->GetStaticLoad(), (5 * 70 + car->emptyMass) * 9.81 - 2400.0, 0.5);
  EXPECT_GT(car->setup->brakeTorque, 0.0f);
  for (const AxleSetup& a : car->setup->axles) {
    EXPECT_GT(a.springRate, 0.0f);
    EXPECT_GT(a.reboundDamping, 0.0f);
  }
}

TEST_F(CarSetupApplyTest, RangesOfTheSetUpEditor) {
  EXPECT_FLOAT_EQ(RoundUpToStep(20000, 10000), 30000);
  EXPECT_FLOAT_EQ(RoundUpToStep(19999, 10000), 20000);
  struct Case {
    int carClass, low, high;
  };
  const Case cases[] = {{0, 0, 7}, {1, 4, 7}, {2, 5, 7}, {3, 4, 7}, {5, 1, 3}, {6, 0, 2}, {11, 0, 2}};
  Car car;
  for (const Case& c : cases) {
    car.carClass = c.carClass;
    int low, high;
    car.GetTyreCompoundRange(low, high);
    EXPECT_EQ(low, c.low) << c.carClass;
    EXPECT_EQ(high, c.high) << c.carClass;
  }
  // A formula car keeps within one compound of its first set-up's, the
  // softest (0) here, and none below the first.
  auto f1 = Load("WQ6");
  ASSERT_TRUE(f1);
  ASSERT_EQ(f1->setups[0].setup.axles[0].compound, 0);
  int low, high;
  f1->GetTyreCompoundRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);
  float lo, hi;
  f1->GetAxleOffsetRange(1, lo, hi);
  float d = f1->setups[0].setup.axles[1].rideHeight;
  float stop = f1->tyreSpecs[1].travel - d;  // the travel to the bump stop
  ASSERT_LT(stop, 0.08f);
  EXPECT_FLOAT_EQ(lo, d - stop);
  EXPECT_FLOAT_EQ(hi, d + stop);
}

TEST_F(CarSetupApplyTest, ParkAndUnparkSwitchTheTyreModel) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  float area = car->tyreSpecs[1].zoneArea;
  car->Unpark();  // driven here: nothing
  EXPECT_FLOAT_EQ(car->tyreSpecs[1].zoneArea, area);
  car->Park();
  EXPECT_EQ(car->drivenElsewhere, 1);
  EXPECT_FLOAT_EQ(car->tyreSpecs[1].zoneArea, area * 16);
  EXPECT_EQ(car->remotePitHold, 1);
  car->Park();
  EXPECT_FLOAT_EQ(car->tyreSpecs[1].zoneArea, area * 16);
  car->stopped = 1;
  car->Unpark();
  EXPECT_EQ(car->drivenElsewhere, 0);
  EXPECT_FLOAT_EQ(car->tyreSpecs[1].zoneArea, area);
  EXPECT_EQ(car->pitWorkItem, 1);
  EXPECT_EQ(car->remotePitHold, 0);
}

}  // namespace
}  // namespace qov
