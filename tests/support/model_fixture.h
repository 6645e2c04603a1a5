// Small hand-built model nodes for the model tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/model_node.h"

namespace qov::testing {

constexpr int32_t M = 65536;  // one metre in 16.16

// A node with one colour column (mapping 0 -> material 0 -> texture 0),
// no points and no triangles, one level of detail and one smoothing group.
ModelNode BareNode(const char* name = "node");

int AddPoint(ModelNode& node, int32_t x, int32_t y, int32_t z, uint8_t flags = 0);
// A triangle of level 0, group 0, part 0, colour 0, weight 1.
ModelTriangle& AddTriangle(ModelNode& node, uint16_t a, uint16_t b, uint16_t c, uint8_t flags = 0);
// Adds a colour column to every row and answers its index.
int AddColour(ModelNode& node, const char* name, uint8_t r, uint8_t g, uint8_t b, uint16_t mapping = 0);
int AddTexture(ModelNode& node, const char* name, uint8_t flags = 0);
int AddMaterial(ModelNode& node, const char* name, int texture);
int AddMapping(ModelNode& node, uint8_t type, int material, int mirroredMaterial, int32_t u0 = 0, int32_t u1 = M,
               int32_t v0 = 0, int32_t v1 = M);

// Fresh sine tables, named colours and empty registries for each test.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// No textures, materials, mappings or colours.
void ClearPalette(ModelNode& node);

// A small car-like root: a symmetric body box, a sub-node of type 4 with
// one triangle, a symmetric mirror sub-node of type 10, two levels of
// detail, a skin texture "DEFAULT" and a plain texture "glass".
ModelNode SampleModel();

}  // namespace qov::testing
