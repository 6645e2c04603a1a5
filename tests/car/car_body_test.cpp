#include <gtest/gtest.h>

#include <cmath>

#include "car/car.h"
#include "graphics/mesh_object.h"
#include "tests/car/car_fixture.h"

namespace qov {
namespace {

class CarBodyTest : public testing::SampleCarTest {
 protected:
  static std::vector<FixedVector> Positions(const Car& car) {
    std::vector<FixedVector> out;
    for (const MeshVertex& v : car.meshes[0]->vertices) out.push_back(v.position);
    return out;
  }
};

TEST_F(CarBodyTest, TheModelIsBuiltInItsLevels) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  for (int lod = 0; lod < CAR_LOD_COUNT; ++lod) {
    ASSERT_TRUE(car->meshes[lod]) << lod;
    EXPECT_GT(car->meshes[lod]->TriangleCount(), 0);
  }
  EXPECT_GT(car->meshes[0]->TriangleCount(), car->meshes[3]->TriangleCount());
  EXPECT_TRUE(car->savedModel);
  EXPECT_EQ(car->restPoints.size(), car->contacts.size());
  // The skin takes the car's code.
  bool skin = false;
  for (const ModelTexture& t : car->model.textures) skin |= strcmp(t.name, "VZA_DEFAULT") == 0;
  EXPECT_TRUE(skin);
  // The paint of colour set 0 is in the body's "M1" entry.
  EXPECT_EQ(car->model.colours.entries[0].colour.red, car->colours.colours[0].red);
}

TEST_F(CarBodyTest, DamageDentsTheBodyAndARepairTakesItOut) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  std::vector<FixedVector> before = Positions(*car);
  // No impacts, and an impact of strength 0: the undamaged body.
  car->DeformMeshes();
  EXPECT_EQ(Positions(*car), before);
  DamageImpact none;
  none.point = 0;
  none.strength = 0;
  none.direction = DamageImpact::PackDirection({0, 0, -1});
  car->AddDamageImpact(none);
  car->DeformMeshes();
  EXPECT_EQ(Positions(*car), before);
  // An impact that names no contact point is ignored.
  car->impactCount = 0;
  DamageImpact stray = none;
  stray.point = 255;
  stray.strength = 255;
  car->AddDamageImpact(stray);
  car->DeformMeshes();
  EXPECT_EQ(Positions(*car), before);
  // A full-strength hit straight down at a point of the body: a vertex at
  // the point moves by its share (0.5 to 1, from its coordinates) of half
  // the damage length.
  car->impactCount = 0;
  const size_t k = 0;
  const FixedVector v = before[10];
  car->restPoints[k] = {v.x / 65536.0f, v.y / 65536.0f, v.z / 65536.0f};
  DamageImpact hit = none;
  hit.point = k;
  hit.strength = 255;
  car->AddDamageImpact(hit);
  car->DeformMeshes();
  std::vector<FixedVector> after = Positions(*car);
  double half = car->damageLength * 0.5;
  int64_t share = ((int64_t{v.x} + v.y + v.z) & 127) * 256 + 32768;
  EXPECT_EQ(after[10].x, v.x);
  EXPECT_NEAR(after[10].z, v.z - half * share, 1.0);
  const MeshVertex& moved = car->meshes[0]->vertices[10];
  EXPECT_NEAR(std::sqrt(double(moved.normal.x) * moved.normal.x + double(moved.normal.y) * moved.normal.y +
                        double(moved.normal.z) * moved.normal.z),
              65536, 2);
  // The contact point itself goes in by the dent's depth.
  EXPECT_NEAR(car->contacts[k].bodyPoint.z, v.z / 65536.0 - half, 1e-5);
  // Vertices beyond half the damage length are untouched.
  size_t far = 0, unchanged = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    double dx = (before[i].x - v.x) / 65536.0, dy = (before[i].y - v.y) / 65536.0, dz = (before[i].z - v.z) / 65536.0;
    if (dx * dx + dy * dy + dz * dz < half * half) continue;
    ++far;
    unchanged += before[i] == after[i];
  }
  EXPECT_GT(far, 0u);
  EXPECT_EQ(unchanged, far);
  car->Repair(100);
  EXPECT_EQ(Positions(*car), before);
  EXPECT_EQ(car->contacts[k].bodyPoint, car->restPoints[k]);
}

TEST_F(CarBodyTest, ASkinIsMissingUnlessItsPictureIsThere) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  strcpy(car->skinName, "");
  EXPECT_TRUE(car->IsSkinMissing());
  strcpy(car->skinName, "default");
  EXPECT_FALSE(car->IsSkinMissing());
  strcpy(car->skinName, "STRIPES");
  EXPECT_TRUE(car->IsSkinMissing());
  testing::WriteFileBytes("data/skins/VZA_STRIPES.jpg", {0xFF, 0xD8});
  EXPECT_FALSE(car->IsSkinMissing());
}

TEST_F(CarBodyTest, ADownloadedSkinIsPaintedOnTheCarsThatWearIt) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  strcpy(car->skinName, "RED1");
  car->PrepareModel(car->IsSkinMissing(), false);
  auto skinTexture = [&] {
    for (const ModelTexture& t : car->model.textures) {
      if (t.flags & TEXTURE_SKIN) return std::string(t.name);
    }
    return std::string();
  };
  EXPECT_EQ(skinTexture(), "VZA_DEFAULT") << "missing: the default paint meanwhile";
  EXPECT_FALSE(car->TakeDownloadedSkin("VZA", "BLUE")) << "another skin";
  EXPECT_FALSE(car->TakeDownloadedSkin("XRT", "RED1")) << "another car";
  testing::WriteFileBytes("data/skins_x/VZA_RED1.jpg", {0xFF, 0xD8});
  EXPECT_TRUE(car->TakeDownloadedSkin("vza", "red1"));
  EXPECT_EQ(skinTexture(), "VZA_RED1");
  ASSERT_TRUE(car->meshes[0]);
  // A helmet picture is the driver's, whatever the car's code.
  car->SetHelmetSkin("STAR", 0);
  EXPECT_FALSE(car->TakeDownloadedSkin("HEL", "MOON")) << "another helmet";
  EXPECT_FALSE(car->TakeDownloadedSkin("VZA", "STAR")) << "a car skin of the helmet's name";
  EXPECT_TRUE(car->TakeDownloadedSkin("hel", "star"));
  EXPECT_EQ(skinTexture(), "VZA_RED1") << "the paint stays";
}

TEST_F(CarBodyTest, SpokesTurnAboutTheAxle) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  for (const TyreSpec& t : car->tyreSpecs) {
    ASSERT_TRUE(t.spokes);
    // Five copies of the one spoke's two triangles.
    EXPECT_EQ(t.spokes->TriangleCount(), 10);
  }
}

// A dent's direction is kept in the car's own axes: a car turned 90
// degrees to the left (its nose to -x) struck by a surface pushing along
// +x is dented towards its rear, body -y, wherever it points when the dent
// is drawn or sent.
TEST_F(CarBodyTest, ADentsDirectionIsTurnedIntoTheCarsAxes) {
  auto car = Load("VZA");
  ASSERT_TRUE(car);
  Matrix3 turned;
  turned.m[0][1] = -1;  // body y (forward) is world -x
  turned.m[1][0] = 1;   // body x (right) is world +y
  turned.m[2][2] = 1;
  car->orientation = turned;
  ContactPoint& c = car->contacts[0];
  c.pressState = 2;
  c.stepNormal = {1, 0, 0};
  c.force = {car->bodyMass * 9.81f * 10.0f, 0, 0};
  c.lastPenetration = 0.02f;
  c.trace.body = nullptr;
  car->impactCount = 0;
  car->ApplyDamageImpacts();
  ASSERT_EQ(car->impactCount, 1);
  const FloatVector d = DamageImpact::UnpackDirection(car->impacts[0].direction);
  // Five bits an axis: within 1/16 of each component.
  EXPECT_NEAR(d.x, 0.0f, 1.0f / 16);
  EXPECT_NEAR(d.y, -1.0f, 1.0f / 16);
  EXPECT_NEAR(d.z, 0.0f, 1.0f / 16);
}

}  // namespace
}  // namespace qov
