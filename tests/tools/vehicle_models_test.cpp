/*
 * Loads each vehicle family's model from freshly built sample data and checks its shape against
 * the design it was made from. Enclosed volume shows whether the surfaces are closed and face
 * outward, first on the coarsest level and then on the finest. Each of the four levels is then
 * built as a drawable mesh, whose range order, triangle count and width are tested. A second test
 * checks the sizes of the picture files.
 */
#include "tools/content/vehicle_models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/data_file.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_object.h"
#include "graphics/model_node.h"
#include "graphics/shape_mesh.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"
#include "tools/content/content.h"

namespace qov {
namespace {

// Volume enclosed by a level's triangles (m^3): positive when every face
// points outward and the surface is closed.
double EnclosedVolume(ModelNode& node, int lod) {
  ShapeMesh shape;
  shape.Reset();
  node.BuildShapeMesh(shape, nullptr, lod, 0, nullptr, 0xFFFFFFFFu, 0);
  double volume = 0;
  for (const ShapeTriangle& t : shape.triangles) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
      const FixedVector& v = shape.vertices[static_cast<size_t>(t.vertices[k])].position;
      // Positions are fixed point with 65536 units to the metre.
      p[k][0] = v.x / 65536.0, p[k][1] = v.y / 65536.0, p[k][2] = v.z / 65536.0;
    }
    double cross[3] = {p[1][1] * p[2][2] - p[1][2] * p[2][1], p[1][2] * p[2][0] - p[1][0] * p[2][2],
                       p[1][0] * p[2][1] - p[1][1] * p[2][0]};
    // Each triangle adds the signed volume of the tetrahedron it forms with the origin; parts
    // outside the body cancel between near and far faces. Corners (1,0,0), (0,1,0), (0,0,1) give
    // 1/6, and swapping two of them gives -1/6.
    volume += (p[0][0] * cross[0] + p[0][1] * cross[1] + p[0][2] * cross[2]) / 6.0;
  }
  return volume;
}

// Ranges are drawn in order and the ones from the first alpha range on are
// blended: every solid range must come before it. Returns the meshes seen.
int ExpectAlphaRangesLast(const Object3D& object) {
  int meshes = 0;
  if (const MeshObject* mesh = dynamic_cast<const MeshObject*>(&object)) {
    ++meshes;
    // The range count stands for no alpha range found yet.
    size_t firstAlpha = mesh->ranges.size();
    for (size_t i = 0; i < mesh->ranges.size(); ++i) {
      bool alpha = mesh->ranges[i].flags & RANGE_ALPHA;
      // With solid, alpha, solid, this becomes 1 at the second range and the third then fails.
      if (alpha && firstAlpha == mesh->ranges.size()) firstAlpha = i;
      EXPECT_TRUE(alpha || firstAlpha == mesh->ranges.size()) << "solid range " << i << " after alpha range " << firstAlpha;
    }
    EXPECT_EQ(mesh->firstAlphaRange, firstAlpha < mesh->ranges.size() ? firstAlpha : NO_ALPHA_RANGE);
  }
  // Child meshes keep their own ranges, so the order is checked separately in each.
  for (const auto& child : object.children) meshes += ExpectAlphaRangesLast(*child);
  return meshes;
}

class VehicleModelsTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    BuildSineTables();
    InitTextColours();
    std::string error;
    ASSERT_TRUE(content::BuildSampleData("out", error)) << error;
  }
  // Loaded materials and textures are held outside the fixture and would otherwise carry over into
  // the next test.
  void TearDown() override {
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }
};

TEST_F(VehicleModelsTest, EveryFamilyLoadsBuildsAndCollides) {
  // Index i pairs this list with VEHICLE_BODIES, so both must keep the same order.
  static const char* const families[] = {"VZ", "VQ", "JN", "WY", "ZK", "YH", "QW", "JE", "HJ", "WQ", "Y3"};
  ASSERT_EQ(content::VEHICLE_BODY_COUNT, 11);
  for (int i = 0; i < 11; ++i) {
    const char* family = families[i];
    const content::VehicleBody& design = content::VEHICLE_BODIES[i];
    SCOPED_TRACE(family);
    EXPECT_STREQ(design.family, family);
    ModelNode model;
    std::string path = std::string("out\\data\\veh\\") + family + ".vob";
    ASSERT_EQ(LoadObjectModel(model, path.c_str(), 1), 1);
    EXPECT_STREQ(model.partNames[0], "main");
    EXPECT_EQ(model.lodCount, 4);
    for (const char* lamp : {"l_tail", "l_brk"}) {
      bool found = false;
      // Ten characters reach past the end of both lamp names, so a longer name that merely begins
      // with one does not match.
      for (const ModelColourEntry& e : model.colours.entries) found |= strncmp(e.name, lamp, 10) == 0;
      EXPECT_TRUE(found) << lamp;
    }

    CollisionShape body;
    EXPECT_STREQ(model.BuildPhysicsShape(body, 1.0f, 0xFFFFFFFFu), ": OK");
    EXPECT_GT(EnclosedVolume(model, 3), 0.5);

    // A body 4 by 1.6 by 1.2 m has a box of 7.68 cubic metres and must enclose between 2.304 and
    // 7.68.
    double box = design.length * design.width * design.height;
    double volume = EnclosedVolume(model, 0);
    EXPECT_GT(volume, 0.3 * box);
    EXPECT_LT(volume, 1.0 * box);

    model.ResolveTextures(false, true, 0, 0xFFFFFFFFu);
    // Starts above any expected count so that level 0 passes; after that each level must have
    // strictly fewer triangles than the one before.
    int previous = 1 << 30;
    for (int lod = 0; lod < 4; ++lod) {
      SCOPED_TRACE(lod);
      MeshObject mesh;
      mesh.Reset();
      model.BuildMesh(mesh, nullptr, lod, true, 0, nullptr, 65536, 65536, 0xFFFFFFFFu, 0);
      // Empty children must go before the child count is checked below.
      Object3D::RemoveEmptyChildren(mesh);
      EXPECT_GT(ExpectAlphaRangesLast(mesh), 0);
      EXPECT_GT(mesh.TriangleCount(), 0);
      EXPECT_LT(mesh.TriangleCount(), previous);
      previous = mesh.TriangleCount();
      float low, high;
      mesh.CoordinateRange(low, high);
      EXPECT_FLOAT_EQ(low, -high);
      // A 1.6 m wide body reaches 0.8 m, or 1.15 m with wings on levels 0 to 2; on level 3 wings
      // must no longer widen it.
      EXPECT_NEAR(high, design.width / 2 + (design.wings && lod < 3 ? 0.35f : 0.0f), 0.01f);
      // Glass makes a see-through range on the closed cars.
      if (lod == 0) {
        EXPECT_EQ(mesh.firstAlphaRange != 255, design.roof);
        // Interior and steering wheel; mirrors on the closed cars, wing
        // markers on the open ones with wings.
        EXPECT_EQ(mesh.children.size(), design.roof || design.wings ? 4u : 2u);
      }
    }
  }
}

TEST_F(VehicleModelsTest, PicturesTheModelsNameAreWritten) {
  EXPECT_EQ(FileSize("out\\data\\pic\\glassALPHA.raw"), 16u);
  EXPECT_EQ(FileSize("out\\data\\pic\\glass.raw"), 48u);
  for (const char* name : {"trim", "lamp_head", "lamp_tail", "lamp_ind", "lamp_rev", "lamp_brk"}) {
    EXPECT_EQ(FileSize((std::string("out\\data\\pic\\") + name + ".raw").c_str()), 48u) << name;
  }
}

}  // namespace
}  // namespace qov
