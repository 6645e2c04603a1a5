/*
 * Builds model nodes in memory for tests. BareNode gives a node with one entry in each palette
 * list, the Add functions append to it and mostly return the new index, and SampleModel combines
 * them into a tree with two sub nodes. Those indices tie the parts together: a colour names a
 * mapping, a mapping its materials, and a material its texture, so each is added after what it
 * refers to. The fixture empties the global registries around each test.
 */
#include "tests/support/model_fixture.h"

#include <cstdio>
#include <cstring>

#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"

namespace qov::testing {

void ModelTest::SetUp() {
  BuildSineTables();
  InitTextColours();
  ReleaseAllMaterials(true);
  ReleaseAllTextures(true);
}

void ModelTest::TearDown() {
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}

// Triangles are left as they are, so their colour numbers refer to whatever is added next.
void ClearPalette(ModelNode& node) {
  node.materials.clear();
  node.textures.clear();
  node.mappings.clear();
  node.colours = {};
}

ModelNode BareNode(const char* name) {
  ModelNode node;
  snprintf(node.name, sizeof node.name, "%s", name);
  node.lodCount = 1;
  node.lodDistance[0] = 100 * M;
  node.groupCount = 1;
  node.groupValues = {0};
  node.colours.rows = 1;
  // The zeros passed below are the indices of these first entries, which holds because the node
  // starts empty.
  AddTexture(node, "paint");
  AddMaterial(node, "paint", 0);
  AddMapping(node, MAPPING_X_Z, 0, 0);
  AddColour(node, "M1body", 200, 100, 50, 0);
  return node;
}

int AddPoint(ModelNode& node, int32_t x, int32_t y, int32_t z, uint8_t flags) {
  ModelPoint p;
  p.flags = flags;
  p.position = {x, y, z};
  node.points.push_back(p);
  return static_cast<int>(node.points.size()) - 1;
}

// The reference lasts only until the next triangle is added, as the vector may move its storage.
// Set further fields at once, as SampleModel does.
ModelTriangle& AddTriangle(ModelNode& node, uint16_t a, uint16_t b, uint16_t c, uint8_t flags) {
  ModelTriangle t;
  t.flags = flags;
  t.weight = 1;
  t.points[0] = a;
  t.points[1] = b;
  t.points[2] = c;
  node.triangles.push_back(t);
  return node.triangles.back();
}

// Entries lie row after row, so a new column means rebuilding the table. With two rows of two, a b
// / c d becomes a b n / c d n, and the call returns column 2. The old entries and column count
// must stay in place until the loop has read them.
int AddColour(ModelNode& node, const char* name, uint8_t r, uint8_t g, uint8_t b, uint16_t mapping) {
  ModelColourTable& table = node.colours;
  if (table.rows == 0) table.rows = 1;
  std::vector<ModelColourEntry> grown;
  for (int row = 0; row < table.rows; ++row) {
    for (int c = 0; c < table.columns; ++c) grown.push_back(*table.Entry(row, c));
    ModelColourEntry e;
    e.colour = {r, g, b, 0};
    // A name that fills the whole field is stored without a terminating zero.
    memcpy(e.name, name, strnlen(name, sizeof e.name));
    e.mapping = mapping;
    grown.push_back(e);
  }
  table.entries = grown;
  return table.columns++;
}

int AddTexture(ModelNode& node, const char* name, uint8_t flags) {
  ModelTexture t;
  t.flags = flags;
  snprintf(t.name, sizeof t.name, "%s", name);
  node.textures.push_back(t);
  return static_cast<int>(node.textures.size()) - 1;
}

int AddMaterial(ModelNode& node, const char* name, int texture) {
  ModelMaterial m;
  snprintf(m.name, sizeof m.name, "%s", name);
  // The index is kept in one byte, so it must lie within 0 to 255.
  m.texture = static_cast<uint8_t>(texture);
  m.width = m.height = 64;
  node.materials.push_back(m);
  return static_cast<int>(node.materials.size()) - 1;
}

int AddMapping(ModelNode& node, uint8_t type, int material, int mirroredMaterial, int32_t u0, int32_t u1, int32_t v0,
               int32_t v1) {
  TextureMapping m;
  snprintf(m.name, sizeof m.name, "map%d", static_cast<int>(node.mappings.size()));
  m.type = type;
  m.u0 = u0;
  m.u1 = u1;
  m.v0 = v0;
  m.v1 = v1;
  m.material[0] = material;
  m.material[1] = mirroredMaterial;
  node.mappings.push_back(m);
  return static_cast<int>(node.mappings.size()) - 1;
}

ModelNode SampleModel() {
  ModelNode root = BareNode("sample");
  root.lodCount = 2;
  root.lodDistance[1] = 300 * M;
  // The first texture is changed in place, so the "paint" material still reaches it through index
  // 0.
  root.textures[0].flags = TEXTURE_SKIN;
  snprintf(root.textures[0].name, sizeof root.textures[0].name, "DEFAULT");
  // BareNode already took index 0 in each list, so the glass texture, material, mapping and colour
  // all get index 1.
  int glass = AddTexture(root, "glass");
  int glassMaterial = AddMaterial(root, "glass", glass);
  int glassMapping = AddMapping(root, MAPPING_Y_Z, glassMaterial, glassMaterial);
  int window = AddColour(root, "window", 20, 30, 40, static_cast<uint16_t>(glassMapping));
  // A box from x = 0 to 1 m, mirrored to the other side.
  int a = AddPoint(root, M, -2 * M, 0, POINT_SYMMETRIC);
  int b = AddPoint(root, M, 2 * M, 0, POINT_SYMMETRIC);
  int c = AddPoint(root, M, 2 * M, M, POINT_SYMMETRIC);
  int d = AddPoint(root, M, -2 * M, M, POINT_SYMMETRIC);
  // This point has x = 0 and would be its own mirror image, so it is flagged as lying on the plane
  // instead of symmetric.
  int e = AddPoint(root, 0, 2 * M, M, POINT_ON_MIRROR_PLANE);
  AddTriangle(root, a, b, c, TRIANGLE_SYMMETRIC);
  AddTriangle(root, a, c, d, TRIANGLE_SYMMETRIC);
  AddTriangle(root, d, c, e, TRIANGLE_SYMMETRIC).colour = static_cast<uint8_t>(window);
  AddTriangle(root, a, b, d, TRIANGLE_SYMMETRIC).lod = 1;
  root.angles[0] = 100;
  root.angles[1] = 200;
  root.angles[2] = 300;
  root.angles[3] = 400;
  root.hidden = 1;
  root.flags = NODE_SYMMETRIC;
  root.position = {0, M / 2, M / 4};
  snprintf(root.partNames[0], sizeof root.partNames[0], "main");
  snprintf(root.partNames[1], sizeof root.partNames[1], "spoiler");

  ModelNode interior = BareNode("interior");
  interior.type = 4;
  interior.angles[0] = 1000;
  int p = AddPoint(interior, M / 2, 0, M / 2);
  int q = AddPoint(interior, M / 2, M / 2, M / 2);
  int r = AddPoint(interior, M / 2, 0, M);
  AddTriangle(interior, p, q, r);
  // The node is copied into the list, so it must be complete here; later changes to the local one
  // wouldn't reach the root.
  root.subNodes.push_back(interior);

  ModelNode mirror = BareNode("mirror");
  mirror.type = 10;
  mirror.flags = NODE_SYMMETRIC;
  mirror.position = {M, M, M};
  int s = AddPoint(mirror, 0, 0, 0);
  int t = AddPoint(mirror, M / 8, 0, 0);
  int u = AddPoint(mirror, 0, 0, M / 8);
  AddTriangle(mirror, s, t, u);
  root.subNodes.push_back(mirror);
  return root;
}

}  // namespace qov::testing
