#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"
#include "graphics/mesh_object.h"

namespace qov {
namespace {

// A car of three shapes: a 1000 cm3 inline engine (50 kg, half sides
// 0.16, 0.34, 0.18 m), a 50-litre tank (15 kg, half sides s, s, s/2 with
// s = 0.5 x 0.1^(1/3)) and the driver's seat (5 and 10 kg boxes). No
// driver, wheels, frame or panels.
void MakeBoxCar(Car& car, CarSetup& setup) {
  car.carClass = 2;
  car.flags = CARF_TANK_CAPACITY;
  car.engine.capacity = 1000.0f;
  car.engine.layout = ENGINE_INLINE;
  car.tankCapacity = 50.0f;
  car.enginePosition = {0, 1.5f, 0.5f};
  car.tankPosition = {0, -1.5f, 0.3f};
  car.driverSeat = {0.3f, 0, 0.2f};
  car.driverModel = -1;
  car.setup = &setup;
}

void ExpectTensor(const Matrix3& m, const double expected[3][3], double tolerance) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], expected[i][j], tolerance) << i << "," << j;
  }
}

TEST(CarMassTest, MassCentreAndInertiaOfTheModel) {
  Car car;
  CarSetup setup;
  MakeBoxCar(car, setup);
  car.BuildMassModel(1);
  car.BuildMassModel(2);
  // 50 + 15 + 5 + 10 kg.
  EXPECT_NEAR(car.bodyMass, 80.0, 1e-4);
  EXPECT_NEAR(car.bodyCentre.x, 0.05625, 1e-6);
  EXPECT_NEAR(car.bodyCentre.y, 0.625, 1e-6);
  EXPECT_NEAR(car.bodyCentre.z, 0.453125, 1e-6);
  EXPECT_NEAR(car.engineMass, 50.0, 1e-4);
  EXPECT_NEAR(car.tankMass, 15.0, 1e-4);
  EXPECT_NEAR(car.emptyMass, 80.0, 1e-4);
  // Box inertias plus their parallel-axis terms, worked by hand.
  const double aboutOrigin[3][3] = {
      {167.28246, 0.75, -2.025}, {0.75, 20.457464, -29.375}, {-2.025, -29.375, 151.54194}};
  ExpectTensor(car.bodyInertia, aboutOrigin, 2e-3);
  const double aboutCentre[3][3] = {
      {119.60668, 3.5625, 0.0140625}, {3.5625, 3.7785575, -6.71875}, {0.0140625, -6.71875, 120.03882}};
  ExpectTensor(car.inertia, aboutCentre, 2e-3);
}

TEST(CarMassTest, AnEmptyTankGivesTheBodyValues) {
  Car car;
  CarSetup setup;
  MakeBoxCar(car, setup);
  car.BuildMassModel(1);
  car.BuildMassModel(2);
  Matrix3 body = car.inertia;
  car.fuel = 0;
  car.UpdateMassProperties();
  EXPECT_FLOAT_EQ(car.mass, car.bodyMass);
  EXPECT_FLOAT_EQ(car.centreOfMass.x, car.bodyCentre.x);
  EXPECT_FLOAT_EQ(car.centreOfMass.y, car.bodyCentre.y);
  EXPECT_FLOAT_EQ(car.centreOfMass.z, car.bodyCentre.z);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(car.inertia.m[i][j], body.m[i][j], 2e-3);
  }
  // The inverse undoes the tensor.
  Matrix3 p = Multiply(car.inertia, car.inverseInertia);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.m[i][j], i == j ? 1.0 : 0.0, 1e-4);
  }
}

TEST(CarMassTest, FuelIsASolidBoxAtTheTank) {
  Car car;
  CarSetup setup;
  MakeBoxCar(car, setup);
  car.BuildMassModel(1);
  car.BuildMassModel(2);
  car.fuel = 20.0f;  // 14.8 kg
  car.UpdateMassProperties();
  EXPECT_NEAR(car.mass, 94.8, 1e-4);
  EXPECT_NEAR(car.centreOfMass.x, 0.0474684, 1e-6);
  EXPECT_NEAR(car.centreOfMass.y, 0.2932489, 1e-6);
  EXPECT_NEAR(car.centreOfMass.z, 0.4292194, 1e-6);
  const double expected[3][3] = {
      {176.62935, 2.0696203, -0.0935127}, {2.0696203, 4.4430604, -10.7827}, {-0.0935127, -10.7827, 177.00744}};
  ExpectTensor(car.inertia, expected, 3e-3);
}

TEST(CarMassTest, FrameLinksArePairsOfRods) {
  Car car;
  CarSetup setup;
  MakeBoxCar(car, setup);
  car.engine.capacity = 0;  // no engine or tank to speak of
  car.tankCapacity = 0;
  CarPartRecord a, b;
  a.position = {32768, 65536, 0};   // (0.5, 1, 0)
  b.position = {32768, -65536, 0};  // (0.5, -1, 0)
  car.parts = {a, b};
  CarLinkRecord l;
  l.parts[0] = 0;
  l.parts[1] = 1;
  l.massPerMetre = 10.0f;
  car.links = {l};
  car.BuildMassModel(1);
  // Two 2 m rods of 20 kg, at x = +-0.5, and the seat's 15 kg.
  EXPECT_NEAR(car.bodyMass, 55.0, 1e-3);
  car.BuildMassModel(2);
  // Each rod about the car's x axis: m/3 x 1^2 along its length; about z
  // the same plus m x 0.5^2 apart. Less the seat's share.
  Matrix3 seatOnly;
  {
    Car seat;
    CarSetup s;
    MakeBoxCar(seat, s);
    seat.engine.capacity = 0;
    seat.tankCapacity = 0;
    seat.BuildMassModel(1);
    seat.BuildMassModel(2);
    seatOnly = seat.bodyInertia;
  }
  EXPECT_NEAR(car.bodyInertia.m[0][0] - seatOnly.m[0][0], 2 * 20.0 / 3.0, 1e-3);
  EXPECT_NEAR(car.bodyInertia.m[1][1] - seatOnly.m[1][1], 2 * 20.0 * 0.25, 1e-3);
  EXPECT_NEAR(car.bodyInertia.m[2][2] - seatOnly.m[2][2], 2 * (20.0 / 3.0 + 20.0 * 0.25), 1e-3);
}

TEST(CarMassTest, PanelsWeighTheirArea) {
  Car car;
  CarSetup setup;
  MakeBoxCar(car, setup);
  car.engine.capacity = 0;
  car.tankCapacity = 0;
  car.panelMass = 6.0f;
  auto mesh = std::make_unique<MeshObject>();
  mesh->Reset();
  // A right triangle of legs 1 m and 2 m at height 1 m: 1 m2, 6 kg.
  for (FixedVector p : {FixedVector{0, 0, 65536}, FixedVector{65536, 0, 65536}, FixedVector{0, 131072, 65536}}) {
    MeshVertex v;
    v.position = p;
    mesh->vertices.push_back(v);
  }
  MeshTriangle t;
  t.vertices[0] = 0, t.vertices[1] = 1, t.vertices[2] = 2;
  mesh->triangles.push_back(t);
  car.meshes[0] = std::move(mesh);
  car.BuildMassModel(1);
  EXPECT_NEAR(car.emptyMass, 15.0 + 6.0, 1e-4);
  // The seat's 15 kg and the panel's 6 kg at its centroid (1/3, 2/3, 1).
  EXPECT_NEAR(car.bodyCentre.y, (6.0 * 2.0 / 3.0 + 10.0 * -0.25) / 21.0, 1e-5);
}

}  // namespace
}  // namespace qov
