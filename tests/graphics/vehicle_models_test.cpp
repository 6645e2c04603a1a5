/*
 * Puts two models into the global table and finds them by exact, case-sensitive code; an empty
 * slot or an unknown code gives null.
 */
#include "graphics/vehicle_models.h"

#include <gtest/gtest.h>

#include "graphics/model_node.h"

namespace qov {
namespace {

TEST(VehicleModelTableTest, ByExactFamilyCode) {
  ModelNode a, b;
  VehicleModels[0] = &a;
  VehicleModels[10] = &b;
  EXPECT_EQ(FindVehicleModel("VZ"), &a);
  EXPECT_EQ(FindVehicleModel("Y3"), &b);
  EXPECT_EQ(FindVehicleModel("vz"), nullptr);
  EXPECT_EQ(FindVehicleModel("VQ"), nullptr);  // not loaded
  EXPECT_EQ(FindVehicleModel("XX"), nullptr);
  // The slots point at locals of this test.
  VehicleModels[0] = VehicleModels[10] = nullptr;
}

}  // namespace
}  // namespace qov
