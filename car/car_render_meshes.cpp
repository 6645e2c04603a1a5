// What a car keeps on the device to be drawn: its body's levels of detail
// as parts of two mesh groups (solid and transparent), its lamps' groups,
// a group of its tyres' outlines that cast its wheels' shadows; the
// body's extents and the driver's eye; and the driver's pose from its
// animation set with its helmet pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "car/car_driver.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_object.h"
#include "graphics/skin_names.h"
#include "world/human_model_system.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
constexpr float TWO_PI = 6.2831853f;
int renderNumbers = 0;

// The distinct materials of every level's ranges of one kind.
std::vector<Material*> MaterialsOf(const std::unique_ptr<MeshObject> (&meshes)[CAR_LOD_COUNT], int alpha) {
  std::vector<Material*> out;
  for (const auto& mesh : meshes) {
    if (!mesh) continue;
    for (const MaterialRange& r : mesh->ranges) {
      if (((r.flags & RANGE_ALPHA) ? 1 : 0) != alpha || !r.material) continue;
      if (std::find(out.begin(), out.end(), r.material) == out.end()) out.push_back(r.material);
    }
  }
  return out;
}

MeshGroup* BodyGroup(const char* kind, int number, const std::unique_ptr<MeshObject> (&meshes)[CAR_LOD_COUNT],
                     int alpha) {
  const std::vector<Material*> materials = MaterialsOf(meshes, alpha);
  if (materials.empty()) return nullptr;
  char name[32];
  snprintf(name, sizeof name, "%s%d", kind, number);
  MeshGroup* group = GetMeshGroup(name);
  group->Begin(static_cast<int>(materials.size()));
  for (size_t i = 0; i < materials.size(); ++i) group->SetSubGroup(static_cast<int>(i), materials[i], VERTEX_TYPE_OF_MATERIAL);
  // Part n is level n; a level the model lacks is an empty part.
  for (const auto& mesh : meshes) {
    if (mesh) {
      MeshObject::BuildRendering(*mesh, *group, alpha);
    } else {
      group->AddPart();
      group->EndPart();
    }
  }
  group->End();
  return group;
}

bool OnSide(int side, int32_t x) { return side == 0 || (side == 1 && x < 0) || (side == 2 && x > 0); }

// A lamp group's triangles of every level in its lit colour, drawn over
// the body while the lamp is on.
MeshGroup* LampGroup(const Car& car, const CarLightGroup& g, int number, int index) {
  if (g.kind != 0) return nullptr;
  const Colour* colours[4];
  int count = 0;
  for (ModelColourEntry* p : g.parts) {
    if (p) colours[count++] = &p->colour;
  }
  if (count == 0) return nullptr;
  char name[32];
  snprintf(name, sizeof name, "Lamp%d_%d", number, index);
  MeshGroup* group = GetMeshGroup(name);
  group->Begin(1);
  group->SetSubGroup(0, g.material ? g.material : DefaultMaterial, VERTEX_TYPE_OF_MATERIAL);
  const uint32_t lit = PackColour(g.onValue.red, g.onValue.green, g.onValue.blue);
  for (const auto& mesh : car.meshes) {
    group->AddPart();
    if (mesh) {
      std::vector<int> added(mesh->vertices.size(), -1);
      for (const MeshTriangle& t : mesh->triangles) {
        if (std::find(colours, colours + count, t.colour) == colours + count) continue;
        int index3[3];
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
          const uint16_t c = t.vertices[k];
          if (c >= mesh->vertices.size() || !OnSide(g.side, mesh->vertices[c].position.x)) {
            inside = false;
            break;
          }
          if (added[c] < 0) {
            const MeshVertex& v = mesh->vertices[c];
            // A hair outside the body, so the lit lamp covers the dark one.
            const float n[3] = {v.normal.x / FIXED, v.normal.y / FIXED, v.normal.z / FIXED};
            const float p[3] = {v.position.x / FIXED + n[0] * 0.004f, v.position.y / FIXED + n[1] * 0.004f,
                                v.position.z / FIXED + n[2] * 0.004f};
            added[c] = group->AddVertex(0, p, n, v.u, v.v, lit, 0);
          }
          index3[k] = added[c];
        }
        if (inside && index3[0] >= 0 && index3[1] >= 0 && index3[2] >= 0) {
          group->subGroups[0].AddTriangle(index3[0], index3[1], index3[2]);
        }
      }
    }
    group->EndPart();
  }
  group->End();
  return group;
}

// Each axle's tyre as an eight-sided prism in the wheel's axes: what the
// wheels' shadows are cast from.
MeshGroup* WheelGroup(const Car& car, int number) {
  char name[32];
  snprintf(name, sizeof name, "Wheels%d", number);
  MeshGroup* group = GetMeshGroup(name);
  group->Begin(1);
  group->SetSubGroup(0, DefaultMaterial, VERTEX_TYPE_OF_MATERIAL);
  for (const TyreSpec& spec : car.tyreSpecs) {
    group->AddPart();
    const float r = spec.TyreRadius(), hw = spec.width * 0.5f;
    int v[2][8];
    for (int side = 0; side < 2; ++side) {
      for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * TWO_PI / 8.0f;
        const float p[3] = {side ? hw : -hw, r * Cos(a), r * Sin(a)};
        const float n[3] = {0, Cos(a), Sin(a)};
        v[side][k] = group->AddVertex(0, p, n, 0, 0, 0xFF000000u, 0);
      }
    }
    MeshSubGroup& s = group->subGroups[0];
    for (int k = 0; k < 8; ++k) {
      const int j = (k + 1) % 8;
      s.AddTriangle(v[0][k], v[0][j], v[1][j]);
      s.AddTriangle(v[0][k], v[1][j], v[1][k]);
    }
    for (int k = 1; k < 7; ++k) {
      s.AddTriangle(v[0][0], v[0][k + 1], v[0][k]);
      s.AddTriangle(v[1][0], v[1][k], v[1][k + 1]);
    }
    group->EndPart();
  }
  group->End();
  return group;
}

void DeleteIfCurrent(MeshGroup*& group, bool current) {
  if (group && current) DeleteMeshGroup(group);
  group = nullptr;
}

}  // namespace

bool Car::HasRenderMeshes() const { return bodyMeshGroup && renderGeneration == MeshGroupGeneration; }

void Car::BuildRenderMeshes() {
  ReleaseRenderMeshes();
  if (GfxState != 2 || !meshes[0]) return;
  renderNumber = renderNumbers++;
  bodyMeshGroup = solidBatch = BodyGroup("Solid", renderNumber, meshes, 0);
  alphaBatch = BodyGroup("Alpha", renderNumber, meshes, 1);
  for (int i = 0; i < CAR_LIGHT_GROUPS; ++i) lights[i].meshGroup = LampGroup(*this, lights[i], renderNumber, i);
  wheelGroup = WheelGroup(*this, renderNumber);
  renderGeneration = MeshGroupGeneration;
}

void Car::ReleaseRenderMeshes() {
  // Groups of a device that was reset went with it.
  const bool current = renderGeneration == MeshGroupGeneration;
  DeleteIfCurrent(solidBatch, current);
  DeleteIfCurrent(alphaBatch, current);
  DeleteIfCurrent(wheelGroup, current);
  for (CarLightGroup& g : lights) DeleteIfCurrent(g.meshGroup, current);
  bodyMeshGroup = nullptr;
  for (Wheel& w : wheels) {
    delete w.renderSlot;
    w.renderSlot = nullptr;
  }
  renderGeneration = -1;
}

void Car::MeasureBody() {
  frontY = rearY = 0;
  const MeshObject* mesh = nullptr;
  for (int lod = CAR_LOD_COUNT - 1; lod >= 0 && !mesh; --lod) {
    if (meshes[lod] && !meshes[lod]->vertices.empty()) mesh = meshes[lod].get();
  }
  if (!mesh) return;
  float front = -1e9f, rear = 1e9f;
  for (const MeshVertex& v : mesh->vertices) {
    front = std::max(front, v.position.y / FIXED);
    rear = std::min(rear, v.position.y / FIXED);
  }
  frontY = front;
  rearY = rear;
}

FloatVector Car::EyeOffset() const { return DriverSeat(); }

FloatVector Car::StaticEye() const {
  // The first view point is the driver's eye; the driver sits at the
  // seat, so the eye stands that far from it.
  FloatVector eye = viewPoints[0];
  if (driverLeft) eye.x = -eye.x;
  return eye - EyeOffset();
}

void DriverAnimationPath(char* out, int size, const char* animation, const char* set, int skeleton) {
  snprintf(out, static_cast<size_t>(size), "data\\move\\%s_%s%s.ban", animation, set, skeleton == 1 ? "_F" : "");
}

void Car::UpdateDriverAnimation() {
  HumanModelSystem& system = HumanModels;
  if (!system.loaded || driverModel < 0 || driverModel >= static_cast<int>(system.entries.size())) {
    ReleaseDriverAnimation();
    return;
  }
  if (!driver) driver = std::make_unique<CarDriver>();
  CarDriver& d = *driver;
  if (d.ready && d.pose.entry == driverModel) return;
  const DriverModelEntry& entry = system.entries[static_cast<size_t>(driverModel)];
  d.skeleton = entry.skeleton;
  const SkeletonRig& rig = *system.rigs[static_cast<size_t>(entry.skeleton)];
  char path[64];
  DriverAnimationPath(path, sizeof path, "steer", animationSet, entry.skeleton);
  if (!d.steer.Load(path, rig.boneCount)) d.steer.InitSinglePose(rig);
  d.pose.entry = driverModel;
  d.pose.boneCount = rig.boneCount;
  d.pose.bones = d.steer.frames.empty() ? rig.MakeBoneTransforms() : d.steer.frames[0].bones;
  d.ready = 1;
}

void Car::ReleaseDriverAnimation() { driver.reset(); }

void Car::SetHelmetSkin(const char* skin, uint32_t date) {
  snprintf(helmetSkin, sizeof helmetSkin, "%s", UsableSkinName(skin));
  helmetSkinTime = date;
}

}  // namespace qov
