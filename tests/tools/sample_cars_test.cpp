#include "tools/content/sample_cars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_definition.h"
#include "core/car_tables.h"
#include "core/data_file.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"
#include "tools/content/vehicle_models.h"

namespace qov {
namespace {

constexpr double PI = 3.14159265358979;

// What a car of each kind weighs (kg, with its driver and an empty tank)
// and gives (kW) in the real world.
struct Expect {
  const char* code;
  float massLow, massHigh, powerLow, powerHigh;
};
const Expect EXPECTED[CAR_MODEL_COUNT] = {
    {"VZA", 950, 1200, 70, 110},   {"VQA", 1100, 1350, 90, 130},  {"VQN", 1200, 1450, 140, 200},
    {"JN7", 1250, 1550, 130, 180}, {"WYL", 1300, 1600, 150, 220}, {"ZK2", 800, 1000, 80, 120},
    {"ZK9", 850, 1050, 150, 220},  {"YHN", 1250, 1500, 80, 120},  {"QW3", 650, 850, 25, 45},
    {"JEP", 850, 1100, 300, 420},  {"HJ2", 1250, 1550, 190, 260}, {"WQS", 480, 620, 90, 130},
    {"VZU", 950, 1200, 100, 150},  {"QWU", 650, 850, 80, 120},    {"WQ6", 500, 650, 500, 650},
    {"WYU", 1150, 1450, 300, 420}, {"VQU", 1100, 1400, 250, 350}, {"HJU", 1150, 1450, 350, 450},
};

class SampleCarsTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    BuildSineTables();
    InitTextColours();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
  }
  void TearDown() override {
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }
  static float ModelWheelRadius(const char* code) {
    for (int i = 0; i < content::VEHICLE_BODY_COUNT; ++i) {
      if (strncmp(content::VEHICLE_BODIES[i].family, code, 2) == 0) return content::VEHICLE_BODIES[i].wheelRadius;
    }
    return 0;
  }
};

TEST_F(SampleCarsTest, EveryCarBuildsWithValuesOfARealCar) {
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    const Expect& e = EXPECTED[i];
    SCOPED_TRACE(CarCodes[i]);
    ASSERT_STREQ(e.code, CarCodes[i]);
    for (int setupIndex : {0, 1}) {
      Car car;
      CarLoadRequest request;
      request.car = CarCodes[i];
      request.setupIndex = setupIndex;
      request.colourIndex = 2;
      request.driverModel = 0;
      ASSERT_EQ(CarDefinition::Load(car, request), 1);
      EXPECT_EQ(car.setupIndex, setupIndex);
      // Mass and power.
      EXPECT_GE(car.mass, e.massLow);
      EXPECT_LE(car.mass, e.massHigh);
      EXPECT_GE(car.engine.maxPower, e.powerLow * 1000);
      EXPECT_LE(car.engine.maxPower, e.powerHigh * 1000);
      EXPECT_GT(car.engine.maxPowerSpeed, car.engine.maxNetTorqueSpeed * 0.95f);
      EXPECT_LT(car.engine.maxPowerSpeed, car.engine.revLimit);
      // Gears: a first of 2.4..4, a top of 0.7..1.2, each shorter than the last.
      int forward = car.gearCount - 2;
      ASSERT_GE(forward, 4);
      EXPECT_LT(car.gearRatios[0], 0.0f);
      EXPECT_GE(car.gearRatios[2], 2.4f);
      EXPECT_LE(car.gearRatios[2], 4.0f);
      float top = car.gearRatios[1 + forward];
      EXPECT_GE(top, 0.7f);
      EXPECT_LE(top, 1.2f);
      for (int g = 3; g <= 1 + forward; ++g) EXPECT_LT(car.gearRatios[g], car.gearRatios[g - 1]);
      EXPECT_GE(car.finalDrive, 3.2f);
      EXPECT_LE(car.finalDrive, 5.2f);
      // Top speed at the rev limit, and where the drag stops it.
      double rearRadius = car.tyreSpecs[0].radius;
      double geared = car.engine.revLimit / (top * car.finalDrive) * rearRadius * 3.6;
      EXPECT_GT(geared, 150);
      EXPECT_LT(geared, 360);
      EXPECT_GT(car.speedCap * 3.6f, 140);  // an 800 cc city car's 150 km/h
      EXPECT_LT(car.speedCap * 3.6f, 360);
      // Tyres that fill the body's wheel arches.
      for (const TyreSpec& t : car.tyreSpecs) {
        EXPECT_NEAR(t.radius, ModelWheelRadius(CarCodes[i]), 0.035);
        EXPECT_GT(t.width, 0.14f);
        EXPECT_LT(t.width, 0.40f);
      }
      // Springs of 1 to 6 Hz on a quarter of the car, within the sliders.
      float r1, r2, r3, r4, r5;
      car.GetSliderRanges(r1, r2, r3, r4, r5);
      for (const AxleSetup& a : car.setup->axles) {
        double hz = std::sqrt(a.springRate / (car.mass / 4.0)) / (2 * PI);
        EXPECT_GT(hz, 1.0);
        EXPECT_LT(hz, 6.0);
        EXPECT_GE(a.springRate, r1);
        EXPECT_LE(a.springRate, r2);
        EXPECT_LE(a.antiRoll, r5);
      }
      float low, high;
      car.GetDerivedLimits(low, high);
      EXPECT_GE(car.setup->brakeTorque, low);
      EXPECT_LE(car.setup->brakeTorque, high);
      int clo, chi;
      car.GetTyreCompoundRange(clo, chi);
      for (const AxleSetup& a : car.setup->axles) {
        EXPECT_GE(a.compound, clo);
        EXPECT_LE(a.compound, chi);
      }
      // The car is put down with its wheels just above the ground and its
      // body clear of it: 5 cm, and the springs' static compression (12 cm
      // at most, on the softest road car) that its weight takes up again.
      EXPECT_GT(car.position.z, 0);
      EXPECT_LT(car.position.z, 0.2 * 65536);
      // The automatic gearbox shifts up where the next gear gives more
      // power: the engine must rev well past its power peak.
      EXPECT_LT(car.engine.maxPowerSpeed, 0.93f * car.engine.revLimit);
      EXPECT_GT(car.ContactCount(), 8);
      EXPECT_GT(car.wheelbase, 2.0f);
      EXPECT_EQ(car.colourIndex, 2);
    }
  }
}

TEST_F(SampleCarsTest, SetUpAndEngineFilesMatchTheDefinitions) {
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    SCOPED_TRACE(CarCodes[i]);
    content::CarDefinitionData data = content::SampleCarDefinition(i);
    for (const content::NamedSetup& s : data.setups) {
      std::string path = std::string("data/settings/") + CarCodes[i] + "_" + s.name + ".set";
      CarSetup loaded;
      ASSERT_EQ(loaded.Load(path.c_str()), 1) << path;
      CarSetup expected = s.setup;
      expected.Validate();
      EXPECT_EQ(CarSetup::Differs(loaded, expected), 0);
      // Nothing a designer wrote is out of range.
      CarSetup raw = s.setup;
      EXPECT_EQ(CarSetup::Differs(raw, expected), 0);
    }
    Engine engine;
    engine.SetDefaults();
    std::string path = "data/eng/" + data.engineName + ".eng";
    ASSERT_EQ(Engine::Load(path.c_str(), engine), 1);
    EXPECT_EQ(engine.soundSeeds[0], data.engine.seeds[0]);
    for (const EngineSoundCurve& c : engine.curves) EXPECT_EQ(c.built, 1);
    // The garage's header-only read lists the set-ups and colours.
    DataFile file;
    int version = 0;
    std::string veh = std::string("data/veh/") + CarCodes[i] + ".veh";
    ASSERT_TRUE(file.Open(nullptr, veh.c_str(), "KWVEHI", nullptr, &version, 250));
    Car header;
    CarLoadRequest r;
    r.headerOnly = true;
    ASSERT_EQ(CarDefinition::Read(header, file, version, r), 1);
    EXPECT_EQ(header.setups.size(), 2u);
    EXPECT_EQ(header.colourSets.size(), 3u);
  }
}

}  // namespace
}  // namespace qov
