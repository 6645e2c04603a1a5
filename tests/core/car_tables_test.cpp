#include "core/car_tables.h"

#include <gtest/gtest.h>

#include "graphics/model_node.h"

namespace qov {
namespace {

TEST(CarTablesTest, Lookups) {
  struct Row {
    const char* text;
    int code;
    int name;
  };
  const Row rows[] = {
      {"VZA", 0, -1},        {"vza", 0, -1},          {"HJU", 17, -1},          {"ZK2", 5, 5},
      {"tovin gti", -1, 0},  {"GORLAN GTR", -1, 17},  {"Formula Trevan", -1, 14}, {"XYZ", -1, -1},
      {"", -1, -1},          {"VZA ", -1, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindCarCode(row.text), row.code) << row.text;
    EXPECT_EQ(FindCarName(row.text), row.name) << row.text;
  }
  EXPECT_EQ(FindCarCode(nullptr), -1);
}

TEST(CarTablesTest, VehicleModelsByExactFamilyCode) {
  ModelNode a, b;
  VehicleModels[0] = &a;
  VehicleModels[10] = &b;
  EXPECT_EQ(FindVehicleModel("VZ"), &a);
  EXPECT_EQ(FindVehicleModel("Y3"), &b);
  EXPECT_EQ(FindVehicleModel("vz"), nullptr);
  EXPECT_EQ(FindVehicleModel("VQ"), nullptr);  // not loaded
  EXPECT_EQ(FindVehicleModel("XX"), nullptr);
  VehicleModels[0] = VehicleModels[10] = nullptr;
}

}  // namespace
}  // namespace qov
