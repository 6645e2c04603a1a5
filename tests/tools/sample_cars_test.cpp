#include "tools/content/sample_cars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_definition.h"
#include "core/car_tables.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov {
namespace {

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
};

TEST_F(SampleCarsTest, EveryCarBuilds) {
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    SCOPED_TRACE(CarCodes[i]);
    Car car;
    CarLoadRequest request;
    request.car = CarCodes[i];
    request.setupIndex = 0;
    request.colourIndex = 0;
    request.driverModel = 0;
    ASSERT_EQ(CarDefinition::Load(car, request), 1);
    char l1[64], l2[64], l3[64];
    car.engine.FormatInfo(l1, l2, l3);
    printf("%s %-15s class %2d mass %6.1f body %6.1f empty %6.1f com (%.2f %.2f %.2f) wb %.2f tank %.0f L | %s | %s | %s | drag %.3f lift %.3f brake %.0f springs %.0f %.0f cap %.1f\n",
           CarCodes[i], CarNames[i], car.carClass, car.mass, car.bodyMass, car.emptyMass, car.centreOfMass.x,
           car.centreOfMass.y, car.centreOfMass.z, car.wheelbase, car.tankCapacity, l1, l2, l3, car.dragTotal,
           car.liftTotal, car.setup->brakeTorque, car.setup->axles[0].springRate, car.setup->axles[1].springRate,
           car.speedCap * 3.6f);
  }
}

}  // namespace
}  // namespace qov
