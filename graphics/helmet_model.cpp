/*
 * Keeps the shared helmet in the global Helmet and builds two drawable forms from its node.
 * Loading fills the node, then BuildHelmetModels tints it, builds the mesh group from mode 2
 * textures and switches to mode 1 for the per-level meshes. Both draw calls swap the caller's
 * material in for the painted one and put the old one back, since the next driver uses the same
 * objects. A group counts as usable only while its generation equals MeshGroupGeneration.
 */
#include "graphics/helmet_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/gfx_device.h"
#include "graphics/lighting.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_object.h"

namespace qov {

HelmetModel Helmet;

namespace {

constexpr char PATH[] = "data\\hmn\\helmet.kwe";
constexpr Colour HELMET_GREY{180, 180, 180, 0};

void FreeMeshes() {
  for (auto& mesh : Helmet.meshes) {
    if (mesh) Object3D::FreeTree(*mesh);
    mesh.reset();
  }
}

std::unique_ptr<MeshObject> BuildLevel(int level) {
  auto mesh = std::make_unique<MeshObject>();
  mesh->Reset();
  Helmet.node.BuildMesh(*mesh, nullptr, level, false, 0, nullptr, FIXED_ONE, FIXED_ONE, 0xFFFFFFFFu, 0);
  return mesh;
}

// The painted picture's material among a mesh's ranges, or null.
Material* SkinMaterialOf(const MeshObject& mesh) {
  for (const MaterialRange& r : mesh.ranges) {
    if (r.flags & RANGE_SKIN) return r.material;
  }
  return nullptr;
}

// The device's group: one sub-group per material, one part per level.
void BuildGroup() {
  if (Helmet.levelCount <= 0 || GfxState != 2) return;
  Helmet.node.ResolveTexturesInMode(2, 0, 0xFFFFFFFFu);
  std::unique_ptr<MeshObject> mesh = BuildLevel(0);
  std::vector<Material*> materials;
  for (const MaterialRange& r : mesh->ranges) {
    // Repeats and null materials are dropped: ranges A, B, A give sub-group 0 for A and 1 for B.
    bool known = false;
    for (Material* m : materials) known = known || m == r.material;
    if (!known && r.material) materials.push_back(r.material);
  }
  Material* skin = SkinMaterialOf(*mesh);
  char name[32];
  snprintf(name, sizeof name, "Helmet%d", Helmet.buildNumber++);
  MeshGroup* group = GetMeshGroup(name);
  group->Begin(static_cast<int>(materials.size()));
  Helmet.skinSubGroup = -1;
  for (size_t i = 0; i < materials.size(); ++i) {
    group->SetSubGroup(static_cast<int>(i), materials[i], VERTEX_TYPE_OF_MATERIAL);
    // With no painted range skin is null, which the list cannot hold, so the index stays -1.
    if (materials[i] == skin) Helmet.skinSubGroup = static_cast<int>(i);
  }
  // The mesh in hand is one level behind the counter: with three levels, pass 1 adds level 0 and
  // builds level 1, and pass 3 adds level 2 and builds nothing.
  for (int level = 1; level <= Helmet.levelCount; ++level) {
    MeshObject::BuildRendering(*mesh, *group, 0);
    Object3D::FreeTree(*mesh);
    if (level < Helmet.levelCount) mesh = BuildLevel(level);
  }
  group->End();
  Helmet.group = group;
  Helmet.groupGeneration = MeshGroupGeneration;
}

}  // namespace

int LoadHelmetModel() {
  FreeHelmetModel();
  if (!LoadObjectModel(Helmet.node, PATH, 1)) {
    Helmet.node.Free();
    return 0;
  }
  Helmet.loaded = 1;
  BuildHelmetModels();
  return 1;
}

void FreeHelmetModel() {
  FreeHelmetModels();
  Helmet.node.Free();
  Helmet.loaded = 0;
}

void FreeHelmetModels() {
  FreeMeshes();
  // A group of a discarded device went with it.
  if (Helmet.group && Helmet.groupGeneration == MeshGroupGeneration) DeleteMeshGroup(Helmet.group);
  Helmet.group = nullptr;
  Helmet.skinSubGroup = -1;
}

void ClearHelmetModels() {
  Helmet.group = nullptr;
  Helmet.skinSubGroup = -1;
}

void RebuildHelmetModels() {
  // Without this, the free inside BuildHelmetModels would delete the group when its generation
  // still matches.
  ClearHelmetModels();
  BuildHelmetModels();
}

void BuildHelmetModels() {
  FreeHelmetModels();
  if (!Helmet.loaded) return;
  // The names must be set before either build resolves textures from them.
  TintHelmet("DEFAULT");
  Helmet.levelCount = std::min<int>(Helmet.node.lodCount, HELMET_LEVELS);
  BuildGroup();
  // Has to follow BuildGroup, which resolves the node in mode 2 for its own use.
  Helmet.node.ResolveTexturesInMode(1, 0, 0xFFFFFFFFu);
  for (int level = 0; level < Helmet.levelCount; ++level) Helmet.meshes[level] = BuildLevel(level);
}

void TintHelmet(const char* skin) {
  for (ModelTexture& t : Helmet.node.textures) {
    if (t.flags & TEXTURE_SKIN) snprintf(t.name, sizeof t.name, "HEL_%.16s", skin);
  }
  ModelColourTable& table = Helmet.node.colours;
  if (table.rows == 0) return;
  for (int c = 0; c < table.columns; ++c) {
    ModelColourEntry* e = table.Entry(0, c);
    // Only the first two characters count, so M1 and M12 both match while M5 does not.
    if (e->name[0] == 'M' && e->name[1] >= '1' && e->name[1] <= '4') {
      e->colour.red = HELMET_GREY.red;
      e->colour.green = HELMET_GREY.green;
      e->colour.blue = HELMET_GREY.blue;
    }
  }
  table.ApplyKeys(0);
}

void DrawHelmetMesh(int level, const FixedTransform& transform, Material* skin) {
  // levelCount keeps its value after a free, so the mesh pointer is tested as well.
  if (level < 0 || level >= Helmet.levelCount || !Helmet.meshes[level]) return;
  MeshObject& mesh = *Helmet.meshes[level];
  // The driver's own picture for the time of the draw.
  std::vector<Material*> kept;
  if (skin) {
    for (MaterialRange& r : mesh.ranges) {
      // One entry per range, in order, so that the index restores it; without a skin the list
      // stays empty.
      kept.push_back(r.material);
      if (r.flags & RANGE_SKIN) r.material = skin;
    }
  }
  mesh.Draw(0, transform);
  for (size_t i = 0; i < kept.size(); ++i) mesh.ranges[i].material = kept[i];
}

void DrawHelmetGroup(int level, const Matrix4& world, LightingEnvironment* lighting, Material* skin) {
  if (!Helmet.loaded || level < 0 || level >= Helmet.levelCount) return;
  if (!Helmet.group || Helmet.groupGeneration != MeshGroupGeneration) {
    // BuildGroup may return early, and the null then tells that there is nothing to draw.
    Helmet.group = nullptr;
    BuildGroup();
    if (!Helmet.group) return;
  }
  MeshGroup& group = *Helmet.group;
  Material* kept = nullptr;
  MeshSubGroup* painted = nullptr;
  if (skin && Helmet.skinSubGroup >= 0 && static_cast<size_t>(Helmet.skinSubGroup) < group.subGroups.size()) {
    painted = &group.subGroups[static_cast<size_t>(Helmet.skinSubGroup)];
    kept = painted->material;
    painted->material = skin;
  }
  group.MarkPart(level, 0);
  group.Draw(&world, lighting, 0);
  if (painted) painted->material = kept;
}

}  // namespace qov
