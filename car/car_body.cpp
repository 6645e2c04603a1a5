// The car's body model: the levels of detail built from its object model,
// skins and paint, tyre profiles and spokes, its collision shape, and the
// deformation of the meshes by body damage.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_class.h"
#include "core/data_file.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "graphics/mesh_object.h"
#include "graphics/shape_mesh.h"
#include "net/net_services.h"
#include "net/skin_download.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/rim_outline.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
// Rim detail of the tyre profiles: the rim outline's shape.
constexpr int RIM_FROM_OUTLINE = 1;


void NormaliseFixed(FixedVector& n) {
  double x = n.x, y = n.y, z = n.z;
  double l = std::sqrt(x * x + y * y + z * z);
  if (l <= 0.0) return;
  n = {SafeRound(x / l * 65536.0), SafeRound(y / l * 65536.0), SafeRound(z / l * 65536.0)};
}

// Takes the paint of a colour set into the "M1".."M4" entries of a table.
void PaintTable(ModelColourTable& table, const CarColours& colours, int first) {
  for (int r = 0; r < table.rows; ++r) {
    for (int c = 0; c < table.columns; ++c) {
      ModelColourEntry* e = table.Entry(r, c);
      if ((e->name[0] == 'M' || e->name[0] == 'm') && e->name[1] >= '1' && e->name[1] <= '4') {
        Colour paint = colours.colours[first + e->name[1] - '1'];
        e->colour.red = paint.red;
        e->colour.green = paint.green;
        e->colour.blue = paint.blue;
      }
    }
  }
  if (table.rows > 0) table.ApplyKeys(0);
}

// The normals of a dented mesh: each dented triangle's own, and each
// moved vertex's from the triangles about it, weighted by their areas and
// their angles at the vertex.
void RenormaliseDents(MeshObject& m, const std::vector<uint8_t>& marks) {
  for (MeshTriangle& t : m.triangles) {
    bool any = false;
    for (uint16_t v : t.vertices) any |= v < marks.size() && marks[v];
    if (!any) continue;
    FloatVector c3[3];
    for (int k = 0; k < 3; ++k) c3[k] = MetresOf(m.vertices[t.vertices[k]].position);
    FloatVector e[3] = {c3[1] - c3[0], c3[2] - c3[1], c3[0] - c3[2]};
    FloatVector c = Cross(e[0], e[1]);
    float length = Length(c);
    if (!(length > 0.0f)) continue;
    FloatVector n = c * (-65536.0f / length);
    t.normal = {SafeRound(n.x), SafeRound(n.y), SafeRound(n.z)};
    // Edges meeting at each corner, head to tail: e2 and e0 at A, e0 and
    // e1 at B, e1 and e2 at C.
    const int before[3] = {2, 0, 1}, after[3] = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
      uint16_t vi = t.vertices[k];
      if (!marks[vi]) continue;
      const FloatVector& a = e[before[k]];
      const FloatVector& b = e[after[k]];
      float la = Length(a), lb = Length(b);
      float cosine = la > 0.0f && lb > 0.0f ? std::clamp(Dot(a, b) / (la * lb), -1.0f, 1.0f) : 1.0f;
      float angle = PI - Acos(cosine);
      FixedVector& normal = m.vertices[vi].normal;
      normal = {WrapAdd(normal.x, -int64_t{SafeRound(c.x * angle * 65536.0f)}),
                WrapAdd(normal.y, -int64_t{SafeRound(c.y * angle * 65536.0f)}),
                WrapAdd(normal.z, -int64_t{SafeRound(c.z * angle * 65536.0f)})};
    }
  }
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    if (marks[i]) NormaliseFixed(m.vertices[i].normal);
  }
}

}  // namespace

int Car::LoadModel(const ModelNode& source) {
  restPoints.clear();
  ReleaseModel(1);
  model.Free();
  model = source;
  model.lastMesh = nullptr;
  bool missing = IsSkinMissing();
  if (missing && skinName[0] && !QueueSkinDownload(carCode, skinName, 1)) {
    ShowMessageF("%s %s_%s", TX_3a_noloadsk, carCode, skinName);
  }
  PrepareModel(missing, false);
  LoadHelmetSkin();
  // The body collides with the lowest level of detail.
  CollisionShape shape;
  const char* status = model.BuildPhysicsShape(shape, 1.0f, 0xFFFFFFFFu);
  if (strcmp(status, ": OK") != 0 || !TakeShape(shape) || contacts.empty()) return 0;
  ComputeContactBounds();
  for (const ContactPoint& c : contacts) restPoints.push_back(c.bodyPoint);
  return 1;
}

bool Car::IsSkinMissing() const {
  if (!skinName[0]) return true;
  if (strcasecmp(skinName, defaultSkin) == 0) return false;
  char path[96];
  snprintf(path, sizeof path, "data\\skins\\%s_%s.jpg", carCode, skinName);
  if (FileExists(path)) return false;
  snprintf(path, sizeof path, "data\\skins_x\\%s_%s.jpg", carCode, skinName);
  // A downloaded skin is there; whether it is the one in use is the skin
  // downloader's to say, and without downloads it is.
  return !FileExists(path);
}

bool Car::TakeDownloadedSkin(const char* code, const char* skin) {
  // A helmet picture: the driver's helmet, whatever the car.
  if (strcasecmp(code, "HEL") == 0) {
    if (!helmetSkin[0] || strcasecmp(helmetSkin, skin) != 0) return false;
    LoadHelmetSkin();
    return true;
  }
  if (!skinName[0] || strcasecmp(carCode, code) != 0 || strcasecmp(skinName, skin) != 0) return false;
  PrepareModel(IsSkinMissing(), false);
  return true;
}

void Car::ReloadSkin(bool keepSkin) {
  if (keepSkin) return;
  char name[40];
  if (skinName[0] && strcasecmp(skinName, defaultSkin) != 0) {
    snprintf(name, sizeof name, "%s_%s", carCode, skinName);
    QueueMissingSkin(name);
  }
  if (helmetSkin[0] && strcasecmp(helmetSkin, "DEFAULT") != 0) {
    snprintf(name, sizeof name, "HEL_%s", helmetSkin);
    QueueMissingSkin(name);
  }
}

void Car::PrepareModel(bool skinMissing, bool /*keepHelmet*/) {
  SetupNamePlate();
  ApplySkinNames(skinMissing);
  ClearLightParts();
  BuildLodMeshes();
  if (savedModel) return;
  for (int lod = 0; lod < CAR_LOD_COUNT; ++lod) {
    SavedMesh& saved = savedMeshes[lod];
    saved = SavedMesh();
    if (!meshes[lod]) continue;
    for (const MeshVertex& v : meshes[lod]->vertices) {
      saved.positions.push_back(v.position);
      saved.normals.push_back(v.normal);
    }
    for (const MeshTriangle& t : meshes[lod]->triangles) saved.triangleNormals.push_back(t.normal);
    for (const auto& child : meshes[lod]->children) saved.children.push_back(child->rest.position);
  }
  savedModel = true;
}

void Car::BuildLodMeshes() {
  for (auto& m : meshes) m.reset();
  if (driverLeft) model.FlipMarkedTriangles();
  model.ResolveTextures(false, true, renderSlot, 0xFFFFFFFFu);
  int levels = std::min<int>(model.lodCount, CAR_LOD_COUNT);
  for (int lod = 0; lod < levels; ++lod) {
    auto mesh = std::make_unique<MeshObject>();
    mesh->Reset();
    model.BuildMesh(*mesh, nullptr, lod, true, 0, nullptr, FIXED_ONE, FIXED_ONE, 0xFFFFFFFFu,
                    static_cast<uint32_t>(modelGroupMask));
    Object3D::RemoveEmptyChildren(*mesh);
    mesh->rest = IdentityTransform;
    meshes[lod] = std::move(mesh);
  }
  if (driverLeft) model.FlipMarkedTriangles();
  DeformMeshes();
  FindLightParts(1);
  MeasureBody();
}

void Car::DeformMeshes() {
  // The device's copies of the body go with the shape they were made
  // from: built again from the meshes when next drawn.
  ReleaseRenderMeshes();
  // Back to the undamaged body.
  for (Wheel& w : wheels) w.restPosition = w.definitionPosition;
  for (size_t i = 0; i < contacts.size() && i < restPoints.size(); ++i) contacts[i].bodyPoint = restPoints[i];
  if (!savedModel) return;
  for (int lod = 0; lod < CAR_LOD_COUNT; ++lod) {
    if (!meshes[lod]) continue;
    MeshObject& m = *meshes[lod];
    const SavedMesh& saved = savedMeshes[lod];
    for (size_t i = 0; i < m.vertices.size() && i < saved.positions.size(); ++i) {
      m.vertices[i].position = saved.positions[i];
      m.vertices[i].normal = saved.normals[i];
    }
    for (size_t i = 0; i < m.triangles.size() && i < saved.triangleNormals.size(); ++i) {
      m.triangles[i].normal = saved.triangleNormals[i];
    }
    for (size_t i = 0; i < m.children.size() && i < saved.children.size(); ++i) {
      m.children[i]->rest.position = saved.children[i];
    }
  }
  // A dent reaches a third of the half damage length inwards and the
  // half length around the point hit.
  float h = damageLength * 0.5f;
  float r2Limit = h * h, r1 = h * 0.333f;
  if (!(r1 > 0.0f)) return;
  std::vector<uint8_t> marks[CAR_LOD_COUNT];
  for (int lod = 0; lod < CAR_LOD_COUNT; ++lod) {
    if (meshes[lod]) marks[lod].assign(meshes[lod]->vertices.size(), 0);
  }
  bool moved = false;
  // Each impact pushes the body in along its direction.
  for (int k = 0; k < impactCount; ++k) {
    const DamageImpact& impact = impacts[k];
    // The point index comes from packets: it must name a contact point.
    if (impact.point >= contacts.size()) continue;
    FloatVector d = DamageImpact::UnpackDirection(impact.direction);
    float s = impact.strength * h / 255.0f;
    FloatVector p = contacts[impact.point].bodyPoint;
    auto weight = [&](const FloatVector& at, float& out) {
      FloatVector r = at - p;
      float a = Dot(r, d), rr = LengthSquared(r);
      if (!(a < r1 && rr < r2Limit)) return false;
      float f = a >= 0.0f ? 1.0f - a / r1 : 1.0f;
      out = (1.0f - rr / r2Limit) * f * s;
      return true;
    };
    for (int lod = 0; lod < CAR_LOD_COUNT; ++lod) {
      if (!meshes[lod]) continue;
      MeshObject& m = *meshes[lod];
      for (size_t i = 0; i < m.vertices.size(); ++i) {
        MeshVertex& v = m.vertices[i];
        float w;
        if (!weight(MetresOf(v.position), w)) continue;
        // Each vertex moves a share of 0.5 to 1 that its place decides,
        // so the dent is not smooth.
        int64_t sum = int64_t{v.position.x} + v.position.y + v.position.z;
        float move = w * static_cast<float>((sum & 127) * 256 + 32768);
        v.position = {WrapAdd(v.position.x, SafeRound(move * d.x)), WrapAdd(v.position.y, SafeRound(move * d.y)),
                      WrapAdd(v.position.z, SafeRound(move * d.z))};
        v.normal = {};
        marks[lod][i] = 1;
        moved = true;
      }
      for (auto& child : m.children) {
        float w;
        if (!weight(MetresOf(child->rest.position), w)) continue;
        FixedVector& c = child->rest.position;
        c = {WrapAdd(c.x, SafeRound(w * 65536.0f * d.x)), WrapAdd(c.y, SafeRound(w * 65536.0f * d.y)),
             WrapAdd(c.z, SafeRound(w * 65536.0f * d.z))};
      }
    }
    for (Wheel& wheel : wheels) {
      float w;
      if (weight(wheel.restPosition, w)) wheel.restPosition += d * w;
    }
    contacts[impact.point].bodyPoint = p + d * s;
  }
  if (!moved) return;
  for (int lod = 0; lod < CAR_LOD_COUNT; ++lod) {
    if (meshes[lod]) RenormaliseDents(*meshes[lod], marks[lod]);
  }
}

void Car::ApplySkinNames(bool useDefault) {
  for (ModelTexture& t : model.textures) {
    if (!(t.flags & TEXTURE_SKIN)) continue;
    snprintf(t.name, sizeof t.name, "%.3s_%.16s", carCode, useDefault || !skinName[0] ? defaultSkin : skinName);
  }
  ApplyColourKeys();
}

void Car::ApplyColourKeys() { PaintTable(model.colours, colours, 0); }

void Car::ApplyRimColourKeys() {
  // The rim takes the second four colours of the set.
  PaintTable(rimOutline->colourKeys, colours, 4);
  PaintTable(rimModel.colours, colours, 4);
}

void Car::RefreshModelColours() {
  ApplyRimColourKeys();
  BuildTyreProfiles(RIM_FROM_OUTLINE);
  BuildSpokeModels();
}

void Car::BuildTyreProfiles(int rimKind) {
  int kind = carClass == CLASS_BIKE ? TYRE_ROUND : TYRE_ROAD;
  for (TyreSpec& t : tyreSpecs) t.BuildProfile(t.hubOffset, 0, *rimOutline, rimKind, kind);
}

void Car::BuildSpokeModels() {
  if (!rimModel.triangles.empty()) rimModel.ResolveTextures(false, false, renderSlot, 0xFFFFFFFFu);
  for (int axle = 0; axle < 2; ++axle) {
    TyreSpec& t = tyreSpecs[axle];
    t.spokes.reset();
    if (rimModel.triangles.empty() || spokeCount <= 0) continue;
    int32_t across = FIXED_ONE, radial = FIXED_ONE;
    const TyreSpec& front = tyreSpecs[1];
    if (axle == 0 && !(flags & CARF_REAR_TYRES_AS_FRONT) && front.rimWidth > 0.0f && front.rimRadius > 0.0f) {
      across = FixedOfMetres(t.rimWidth / front.rimWidth);
      radial = FixedOfMetres(t.rimRadius / front.rimRadius);
    }
    auto mesh = std::make_unique<MeshObject>();
    mesh->Reset();
    rimModel.BuildMesh(*mesh, nullptr, 0, false, 0, nullptr, across, radial, 0xFFFFFFFFu, 0);
    if (mesh->triangles.empty() || !MeshObject::MakeRotatedCopies(*mesh, spokeCount)) continue;
    t.spokes = std::move(mesh);
  }
}

void Car::SetupNamePlate() {
  int slot = ((renderSlot % 4) + 4) % 4;
  for (ModelMaterial& m : model.materials) {
    if (strcasecmp(m.name, "s_plate") != 0 && strcasecmp(m.name, "s_plate_atest") != 0) continue;
    m.left = 0;
    m.width = 64;
    m.height = 16;
    m.top = static_cast<uint8_t>(48 - 16 * slot);
  }
}

void Car::ReleaseModel(int /*freeTextures*/) {
  ReleaseRenderMeshes();
  ReleaseDriverAnimation();
  for (auto& m : meshes) m.reset();
  for (auto& level : damagedMeshes) {
    for (auto& m : level) m.reset();
  }
  solidBatch = alphaBatch = nullptr;
  ReleaseLightMeshes();
  savedModel = false;
}

void Car::ClearLightParts() {
  for (int32_t& p : lightParts) p = -1;
}

void Car::SetDriverName(const char* name, int number) {
  CopyStringPadded(driverName, name, sizeof driverName);
  driverNumber = number;
}

void Car::SetDriverAnimationSet(const char* set) {
  CleanNameField(animationSet, set ? set : "", 8);
  ReleaseDriverAnimation();
}

}  // namespace qov
