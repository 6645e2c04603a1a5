// Drawing one car for the current camera: its level of detail from its
// distance, its light from the light map of the road (or the sun), its
// projected shadow, its body through its mesh groups or through the world
// batch, and the parts, driver and wheels (car/car_draw_parts.cpp,
// car/car_wheels_draw.cpp).
#include "car/car_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_driver.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/device_caps.h"
#include "core/rounding.h"
#include "core/safe_round.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/card_config.h"
#include "graphics/custom_view.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/render_states.h"
#include "graphics/sort_tree.h"
#include "ui/font_draw.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_scene.h"

namespace qov {

// Draw reads this twice: for the test that skips a car out of view, and to choose the mesh group
// path. With 0 the car is never skipped and its body goes through its plain meshes.
int ViewCullingEnabled = 1;
float ViewerSpeed = 0;
// Draw adds 4 for a car at the first detail level, 2 at the second and 1 beyond, judged before
// LodDistanceFactor is applied.
int DetailUseCounter = 0;
// While set, Draw switches to the hidden mode after its view test: the body is left out, but parts
// and force arrows are still drawn.
int GarageForceView = 0;
// Multiplies the detail distance, so a value above 1 brings the coarser levels nearer to the
// viewer.
float LodDistanceFactor = 1.0f;
int MirrorPassActive = 0;

// Parts of the car's drawing in car/car_draw_parts.cpp and
// car/car_wheels_draw.cpp.
void DrawCarParts(Car& car, int mode, int32_t detail, bool fullDetail);
bool DrawCarDriver(Car& car, int mode, int32_t detail, bool fullDetail, bool groupPath);
void DrawDriverHelmetGroup(Car& car);

namespace {

// One metre in a fixed-point position, and 1.0 in a fixed-point direction.
constexpr float FIXED = 65536.0f;
// The projected shadow's light stands this far towards the light.
constexpr float SHADOW_LIGHT_DISTANCE = 100.0f;

// The light a car takes while it is drawn: the road's light map where the
// car is, else the sun.
struct CarLight {
  float sun[3] = {0, 0, 0};
  float direction[3] = {0, 0, 1};
  float shade = 0;          // 0..10: how far the road's light map darkens the sun
  // PrepareShadow takes the shade as 0 unless this is set.
  bool fromMap = false;
  uint8_t lightColour[3] = {};  // the camera's light colour while drawn (colour B x 2)
};

// A colour of 128 becomes 0.5 where the card's texture stage doubles the product, and 1.0 where it
// does not, so both give the same brightness.
float Divisor() { return DeviceCaps.modulate2x ? 256.0f : 128.0f; }

bool UsableLightmap(const PathLightmap& map) {
  // One column would read past its row and no rows would divide by zero:
  // such a map lights no car.
  const size_t cells = static_cast<size_t>(map.width) * static_cast<size_t>(std::max(map.height, 0));
  // The width test comes first, so a negative width, which wraps round in the cell count, is
  // refused before the sizes are compared. Both arrays must match exactly: a map of 4 by 100 needs
  // 400 entries in each.
  return map.width >= 2 && map.height >= 1 && map.pixels.size() == cells && map.pixelData.size() == cells;
}

// Gives null without a world, a followed path or a map for the current light scheme, and for a car
// that is lost; LightCar then keeps the sun. A result that is not null also promises MapPlace at
// least one node, which it divides by. The car must have a path follower.
const PathLightmap* CarLightmap(Car& car) {
  const TrackWorld* world = CurrentWorld;
  PathFollower& follower = *car.pathFollower;
  if (!world || !follower.followedPath || follower.IsLost(car.position)) return nullptr;
  const TrackPath& path = *follower.followedPath;
  const int scheme = world->lightSchemeIndex;
  if (scheme < 0 || scheme >= static_cast<int>(path.lightmaps.size()) || path.nodeCount <= 0) return nullptr;
  const PathLightmap& map = path.lightmaps[static_cast<size_t>(scheme)];
  return UsableLightmap(map) ? &map : nullptr;
}

// Byte 0 is the lowest. In a light map cell, bytes 0 to 2 hold the direction, 3 the shade and 4 to
// 6 the sun colour.
uint8_t Byte(uint64_t cell, int n) { return static_cast<uint8_t>(cell >> (8 * n)); }

// Where the car is on the map: across the road and along the path.
void MapPlace(Car& car, const TrackPath& path, float& u, float& v) {
  const PathFollower& follower = *car.pathFollower;
  const int n = std::clamp(follower.currentNode, 0, path.nodeCount - 1);
  const PathNode& a = path.nodes[static_cast<size_t>(n)];
  // The path is a ring: the last node is followed by the first.
  const PathNode& b = path.nodes[static_cast<size_t>((n + 1) % path.nodeCount)];
  const FloatVector toCar = MetresBetween(car.position, a.position);
  const FloatVector toNext = MetresBetween(b.position, a.position);
  // Both distances are measured along the next node's direction. With nodes 10 m apart, a car 2.5
  // m past the first gives f = 0.25.
  const float span = toNext.x * b.direction.x + toNext.y * b.direction.y;
  float f = span != 0.0f ? (toCar.x * b.direction.x + toCar.y * b.direction.y) / span : 0.0f;
  if (!std::isfinite(f)) f = 0;
  f = std::clamp(f, 0.0f, 1.0f);
  PathNode between;
  between.Interpolate(a, b, f);
  const FloatVector fromBetween = MetresBetween(car.position, between.position);
  // The right of the driving direction.
  const float across = fromBetween.x * between.direction.y - fromBetween.y * between.direction.x;
  const float width = between.rightLimit - between.leftLimit;
  // With limits of -6 and 6, a car 3 m to the right gives (3 + 6) / 12 = 0.75. A road without
  // width counts as its middle.
  u = width != 0.0f ? (across - between.leftLimit) / width : 0.5f;
  v = (static_cast<float>(n) + f) / static_cast<float>(path.nodeCount);
  // The finite test must come before the clamp, which would let a NaN through to the sampling.
  u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.5f;
  v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void SampleLightmap(const PathLightmap& map, float u, float v, CarLight& light) {
  CarLightmapSample sample;
  // A refused sample leaves the sun's light, already filled in by LightCar, as it is.
  if (!SampleCarLightmap(map, u, v, sample)) return;
  for (int c = 0; c < 3; ++c) {
    light.sun[c] = sample.sun[c];
    light.direction[c] = sample.direction[c];
    light.lightColour[c] = sample.light[c];
  }
  light.shade = sample.shade;
  light.fromMap = true;
}

CarLight LightCar(Car& car, const FixedCamera& camera) {
  CarLight light;
  const int32_t sun[3] = {camera.sunRed, camera.sunGreen, camera.sunBlue};
  for (int c = 0; c < 3; ++c) {
    // Scales a camera colour of 200 to 255 and halves it to 127, which is then divided like the
    // colours of the light map.
    light.sun[c] = static_cast<float>(std::min(255, sun[c] * 255 / 200 / 2)) / Divisor();
  }
  light.direction[0] = camera.lightDirection.x / FIXED;
  light.direction[1] = camera.lightDirection.y / FIXED;
  light.direction[2] = camera.lightDirection.z / FIXED;
  if (const PathLightmap* map = CarLightmap(car)) {
    // The sample is taken at the place stored by the previous drawing, and MapPlace then stores
    // the place for the next. After a drawing without a map, that is the middle, 0.5 and 0.5.
    SampleLightmap(*map, car.lightMapU, car.lightMapV, light);
    MapPlace(car, *car.pathFollower->followedPath, car.lightMapU, car.lightMapV);
  } else {
    car.lightMapU = car.lightMapV = 0.5f;
  }
  return light;
}

// The car's lighting environment: the world's, with the car's own sun and
// ambient, given in the car's axes (the shaders light the body's normals).
void SetCarLighting(Car& car, const CarLight& light) {
  CarLightingEnvironment& e = car.lighting;
  // Copies the whole shared environment, so it must come before the car's own values, which it
  // would otherwise overwrite.
  static_cast<LightingEnvironment&>(e) = DefaultLightingEnvironment;
  for (int c = 0; c < 3; ++c) {
    e.sunColour[c] = light.sun[c];
    e.sunDirection[c] = light.direction[c];
    // MakeDrawTransform sets this ambient from the camera, so Draw must call it before the
    // lighting is set.
    e.skyAmbient[c] = static_cast<float>(Shading.ambient[c]) / 256.0f;
  }
  e.lightTransform.Identity();
  for (int r = 0; r < 3; ++r) {
    // Copied without swapping rows and columns, unlike in FillWorldMatrix: the transpose of a
    // rotation is its inverse, so this one turns world directions into the car's axes.
    for (int c = 0; c < 3; ++c) e.lightTransform.m[r][c] = car.orientation.m[r][c];
  }
}

void FillWorldMatrix(Car& car) {
  Matrix4& m = car.worldMatrix;
  m.Identity();
  for (int axis = 0; axis < 3; ++axis) {
    for (int c = 0; c < 3; ++c) m.m[axis][c] = car.orientation.m[c][axis];
  }
  // The translation sits in the fourth row, in metres, as a matrix for row vectors needs it.
  m.m[3][0] = car.position.x / FIXED;
  m.m[3][1] = car.position.y / FIXED;
  m.m[3][2] = car.position.z / FIXED;
}

// The ground under the car: its wheels' contact points, or half a metre
// below it without any.
float GroundHeight(const Car& car) {
  float low = 1e9f;
  for (const Wheel& w : car.wheels) {
    if (w.groundContact || w.hadContact) low = std::min(low, w.contactPosition.z);
  }
  // Contact heights are relative to the car. At 10 m with its lowest contact at -0.4 the ground is
  // at 9.6 m; with no contact it is at 9.5 m.
  return car.position.z / FIXED + (low < 1e8f ? low : -0.5f);
}

// Full sun gives only the projected shadow, a shade of 1 or more only the blob, and values between
// give both: at 0.5 the blob's darkness value is 0.835. Draw clears both flags beforehand and
// calls this only above the lowest level, so the next lower one exists.
void PrepareShadow(Car& car, const FixedCamera& camera, int level, int lowest, const CarLight& light) {
  const float s = light.fromMap ? light.shade : 0.0f;
  const float x = car.position.x / FIXED, y = car.position.y / FIXED, z = car.position.z / FIXED;
  if (s < 0.99f) {
    car.castsShadow = 1;
    car.shadowLight[0] = x + SHADOW_LIGHT_DISTANCE * camera.lightDirection.x / FIXED;
    car.shadowLight[1] = y + SHADOW_LIGHT_DISTANCE * camera.lightDirection.y / FIXED;
    car.shadowLight[2] = z + SHADOW_LIGHT_DISTANCE * camera.lightDirection.z / FIXED;
  }
  if (s > 0.01f) {
    car.shadeBlob = 1;
    car.blobPosition[0] = x;
    car.blobPosition[1] = y;
    car.blobPosition[2] = z + 10.0f;
    car.blobDarkness = 1.0f - s * 0.33f;
  }
  car.shadowHeight = GroundHeight(car);
  // The shadow is cast from the next lower detail; the wheels too while
  // that is not the lowest.
  car.shadowPartMask = level + 1;
  if (level + 1 < lowest) car.shadowPartMask |= 0x100;
}

// The number of the level distances the detail distance exceeds, counted
// from the first.
int LevelFor(const ModelNode& model, int64_t distance) {
  // With distances of 20 and 60 m, a car at 45 m gets level 1 and one at exactly 20 m stays at 0.
  // At 80 m the result is 2, one past the last level, which Draw takes as too far to show.
  int level = 0;
  const int count = std::min<int>(model.lodCount, MODEL_MAX_LODS);
  while (level < count && distance > model.lodDistance[level]) ++level;
  return level;
}

void DrawBody(Car& car, int level, int lowest, bool groupPath) {
  if (groupPath && car.bodyMeshGroup) {
    MeshGroup& body = *car.bodyMeshGroup;
    body.MarkPart(level, 0);
    car.lighting.Apply();
    body.Draw(&car.worldMatrix, &car.lighting, 0);
    // Leaves the body's blended part for FinishDraw, which draws it at this level. The lowest
    // level leaves none.
    if (level < lowest && car.alphaBatch) car.sortKey = level;
    for (int g = 0; g < 8; ++g) {
      CarLightGroup& lamp = car.lights[g];
      if (!lamp.on || !lamp.meshGroup) continue;
      lamp.meshGroup->MarkPart(level, 0);
      // No lighting environment is passed: a lit lamp shows its own colour, whatever light falls
      // on the car.
      lamp.meshGroup->Draw(&car.worldMatrix, nullptr, 0);
    }
    DrawDriverHelmetGroup(car);
    return;
  }
  if (car.meshes[level]) car.meshes[level]->Draw(0, car.drawTransform);
}

// Passes 0 so that the blend mode stays as the caller of the sorted drawing has set it.
void FinishSorted(void* car) { static_cast<Car*>(car)->FinishDraw(0); }

}  // namespace

// Bilinear over the four cells round (u, v); the path is a ring, so the
// row after the last is the first.
bool SampleCarLightmap(const PathLightmap& map, float u, float v, CarLightmapSample& out) {
  if (!UsableLightmap(map)) return false;
  const int C = map.width, R = map.height;
  // The road does not wrap across, so the left cell stops at C - 2 to keep its neighbour in the
  // row. With 4 columns, u = 0.6 gives cell 2 and F = 0.4; u = 1 gives cell 2 and F = 1, which is
  // wholly the last column.
  const int i0 = std::clamp(static_cast<int>(static_cast<float>(C) * u), 0, C - 2);
  const int j0 = std::clamp(static_cast<int>(static_cast<float>(R) * v), 0, R - 1);
  // With 100 rows, v = 0.995 blends rows 99 and 0 equally.
  const int j1 = (j0 + 1) % R;
  const float F = std::clamp(static_cast<float>(C) * u - static_cast<float>(i0), 0.0f, 1.0f);
  const float G = std::clamp(static_cast<float>(R) * v - static_cast<float>(j0), 0.0f, 1.0f);
  const int cells[4] = {j0 * C + i0, j0 * C + i0 + 1, j1 * C + i0, j1 * C + i0 + 1};
  const float weights[4] = {(1 - F) * (1 - G), F * (1 - G), (1 - F) * G, F * G};
  float dir[3] = {0, 0, 0}, shade = 0, a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const uint64_t cell = map.pixelData[static_cast<size_t>(cells[k])];
    const uint32_t pixel = map.pixels[static_cast<size_t>(cells[k])];
    for (int c = 0; c < 3; ++c) {
      // A byte of 127 stands for 0, 0 for -1 and 254 for 1.
      dir[c] += weights[k] * (static_cast<float>(Byte(cell, c)) - 127.0f) / 127.0f;
      a[c] += weights[k] * Byte(cell, 4 + c);
      b[c] += weights[k] * static_cast<float>((pixel >> (8 * c)) & 0xFF);
    }
    shade += weights[k] * static_cast<float>(Byte(cell, 3)) * 10.0f / 255.0f;
  }
  const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  for (int c = 0; c < 3; ++c) {
    // Blending shortens directions that differ, so the length is restored. Directions that cancel
    // out give straight up instead of a division by zero.
    out.direction[c] = length > 0.0f ? dir[c] / length : (c == 2 ? 1.0f : 0.0f);
    out.sun[c] = static_cast<float>(Rounded(a[c])) / Divisor();
    // Doubled and capped: 100 becomes 200, while 140 stops at 255 instead of wrapping in the byte.
    out.light[c] = static_cast<uint8_t>(std::min(255, Rounded(b[c]) * 2));
  }
  out.shade = shade;
  return true;
}

// Hooks FinishDraw up to the sorted drawing; it has to run before cars are drawn through it.
void InstallCarDrawing() { FinishSortedCar = FinishSorted; }

// Besides the result, this sets the car's world transform and the shared Shading values, which
// SetCarLighting reads later in the same drawing. Without a camera the result is the plain world
// transform.
void Car::MakeDrawTransform(FixedTransform& out) {
  orientation.ToFixed(worldTransform.matrix);
  worldTransform.position = position;
  if (const FixedCamera* camera = CurrentCamera) {
    const int ambient[3] = {camera->ambientColour.red, camera->ambientColour.green, camera->ambientColour.blue};
    const int32_t sun[3] = {camera->sunRed, camera->sunGreen, camera->sunBlue};
    for (int i = 0; i < 3; ++i) {
      Shading.ambient[i] = static_cast<uint8_t>(std::min(255, ambient[i] * 255 / 200));
      Shading.skyFactor[i] = (sun[i] - ambient[i]) * 255 / 200;
    }
    FixedMatrix::Multiply(CameraMatrix, worldTransform.matrix, out.matrix);
    // The camera's position is subtracted while both are still integers, so precision holds far
    // from the world's origin.
    FixedMatrix::Rotate(CameraMatrix, position - camera->position, out.position);
  } else {
    out = worldTransform;
  }
}

int32_t Car::Draw(int mode, int32_t* outDistance) {
  // Cleared before the first return, so a skipped car does not keep the last drawing's shadow
  // flags or level.
  drawnThisFrame = castsShadow = shadeBlob = 0;
  detailLevel = -1;
  if (outDistance) *outDistance = 0;
  const FixedCamera* camera = CurrentCamera;
  if (!camera || !meshes[0]) return 0;
  MakeDrawTransform(drawTransform);
  const bool culling = mode == CAR_DRAW_INSIDE || mode == CAR_DRAW_OUTSIDE || mode == CAR_DRAW_CUSTOM_INSIDE;
  const int32_t radius16 = FixedOfMetres(std::max(radius, 1.0f));
  if (culling && ViewCullingEnabled && TestSphereInView(drawTransform.position, radius16) == 256) return 0;
  // Settled before GarageForceView changes the mode, so the forced view keeps the path of the mode
  // that was asked for.
  const bool groupPath = culling && ViewCullingEnabled;
  if (GarageForceView) mode = CAR_DRAW_HIDDEN;
  drawnThisFrame = 1;
  // The distance, the detail distance scaled by the view and the detail
  // setting.
  const FixedVector& p = drawTransform.position;
  // Squared as floats: 1 km is 65,536,000 units, whose square is far past 32 bits.
  float d = std::sqrt(static_cast<float>(p.x) * p.x + static_cast<float>(p.y) * p.y + static_cast<float>(p.z) * p.z);
  const int32_t distance = SafeRound(d);
  if (outDistance) *outDistance = distance;
  // Only the detail distance is scaled. At a half zoom of 0.5 a car 100 m away gets the detail of
  // 50 m, while the returned distance stays 100 m.
  if (camera->halfZoom < 1.0f) d *= camera->halfZoom;
  const int64_t e = std::max<int64_t>(SafeRound(d), 65536);
  const int32_t L = SafeRound(static_cast<float>(e) * LodDistanceFactor);
  const int levels = std::max<int>(std::min<int>(model.lodCount, CAR_LOD_COUNT), 1);
  const int lowest = levels - 1;
  int level = 0;
  if (mode != CAR_DRAW_INSIDE) {
    level = LevelFor(model, L);
    if (level >= levels) return distance;
    const int used = LevelFor(model, e);
    DetailUseCounter += used == 0 ? 4 : used == 1 ? 2 : 1;
  }
  if (!meshes[level]) return distance;
  detailLevel = level;
  if (!visible) return distance;
  // The meshes are built at the first drawing that needs them.
  if (groupPath && !HasRenderMeshes()) BuildRenderMeshes();
  const CarLight light = LightCar(*this, *camera);
  SetCarLighting(*this, light);
  // The camera's light colour while the car is drawn.
  FixedCamera& cam = *CurrentCamera;
  // The shared camera is changed from here until its colours are put back below. A return added in
  // between would leave this car's light on whatever is drawn next.
  const int32_t keptLight[3] = {cam.sunRed, cam.sunGreen, cam.sunBlue};
  if (light.fromMap) {
    cam.sunRed = light.lightColour[0];
    cam.sunGreen = light.lightColour[1];
    cam.sunBlue = light.lightColour[2];
  }
  if (groupPath && CardConfig.simpleTrack != 2 && ShadowMode > 0 && mode != CAR_DRAW_INSIDE && mode != CAR_DRAW_CUSTOM_INSIDE &&
      level < lowest) {
    PrepareShadow(*this, cam, level, lowest, light);
  }
  FillWorldMatrix(*this);
  if ((flags & 0x200) && level == 0) DrawSuspension(0);
  const bool fullDetail = groupPath || (flags & 0x2);
  bool parts = mode != CAR_DRAW_OUTSIDE || level == 0;
  if (parts) {
    if (mode != CAR_DRAW_HIDDEN || GarageForceView) DrawCarParts(*this, mode, L, fullDetail);
    parts = DrawCarDriver(*this, mode, L, fullDetail, groupPath);
  }
  // Wheels are left out at the lowest of several levels seen from outside, in the hidden mode with
  // the no-draw view style, and from inside for cars with flag 0x20.
  const bool wheels = !(mode == CAR_DRAW_OUTSIDE && level == lowest && lowest != 0) &&
                      !(mode == CAR_DRAW_HIDDEN && CustomView.style == CUSTOM_NO_DRAW) &&
                      !((mode == CAR_DRAW_INSIDE || mode == CAR_DRAW_CUSTOM_INSIDE) && (flags & 0x20));
  if (wheels) DrawWheels(drawTransform, L);
  if (mode != CAR_DRAW_HIDDEN) DrawBody(*this, level, lowest, groupPath);
  cam.sunRed = keptLight[0];
  cam.sunGreen = keptLight[1];
  cam.sunBlue = keptLight[2];
  if (GarageForceView) DrawForceArrows();
  return distance;
}

// Finishes what Draw left for later: the blended body part, then the name tag. Both are cleared
// once drawn, so a second call adds nothing. A nonzero withBlend makes it set and restore the
// blend mode itself.
void Car::FinishDraw(int withBlend) {
  if (withBlend) GfxSetBlendMode(1, 1, 1, 1);
  if (sortKey >= 0 && alphaBatch) {
    // Applied again, since other cars may have set their lighting after DrawBody.
    lighting.Apply();
    alphaBatch->MarkPart(sortKey, 0);
    alphaBatch->Draw(&worldMatrix, &lighting, 0);
  }
  sortKey = -1;
  if (tag.text[0]) {
    DrawText3D(tag.text, tag.right, tag.up, tag.depth, 0.3f, 0.45f, tag.colour, tag.mirrored, InterfaceCodePage());
    tag.text[0] = 0;
  }
  if (withBlend) GfxSetBlendMode(0, 1, 1, 0);
}

// Returns the position of the first bone in metres, or zeros when there is no driver, rig or pose.
FloatVector Car::PoseDriver() {
  UpdateDriverAnimation();
  if (!driver || !driver->ready || HumanModels.rigs.empty()) return {};
  CarDriver& d = *driver;
  const AnimTrack& track = d.steer;
  const int n = static_cast<int>(track.frames.size());
  if (n > 1) {
    // Full lock one way is the first frame, the other way the last. A
    // lock of nothing, or a wheel turned past it, holds at the last frame
    // of that side.
    const float lockDegrees = setup ? static_cast<float>(setup->steerLock) : 0.0f;
    const float lock = std::max(lockDegrees, 1.0f) * 3.14159265f / 180.0f;
    const float steer = std::isfinite(steerAngle) ? std::clamp(steerAngle, -lock, lock) : 0.0f;
    // With 21 frames, full positive lock gives frame 0, straight ahead frame 10 and full negative
    // lock frame 20.
    const float x = (1.0f - (lock + steer) * 0.5f / lock) * static_cast<float>(n - 1);
    const int k = std::clamp(static_cast<int>(x), 0, n - 1);
    const float f = x - static_cast<float>(k);
    SkeletonRig& rig = *HumanModels.rigs[static_cast<size_t>(d.skeleton)];
    const AnimFrame& a = track.frames[static_cast<size_t>(k)];
    // At the last frame the index wraps to the first, but f is then 0, so that frame has no
    // weight.
    const AnimFrame& b = track.frames[static_cast<size_t>((k + 1) % n)];
    const size_t bones = static_cast<size_t>(rig.boneCount);
    // Frames with fewer bones than the rig are not blended, as that would read past their end; the
    // earlier pose stays.
    if (a.bones.size() >= bones && b.bones.size() >= bones) {
      rig.BlendFrames(a.bones.data(), b.bones.data(), f);
      d.pose.bones = rig.MakeBoneTransforms();
    }
  } else if (n == 1) {
    d.pose.bones = track.frames[0].bones;
  }
  d.pose.boneCount = static_cast<int32_t>(d.pose.bones.size());
  if (d.pose.bones.empty()) return {};
  return MetresOf(d.pose.bones[0].position);
}

void DrawCarPreview(Car& car, int heading, int lightHeading, float x, float y, float z, float distance, float zoom,
                    int pitch) {
  TrackWorld* world = CurrentWorld;
  // Without a world CarLightmap finds no map, so the preview is lit by its own camera. The world
  // is put back once that camera's scope has ended.
  CurrentWorld = nullptr;
  car.RunToTime();
  {
    // Down onto the car.
    PreviewCamera camera(heading, pitch, lightHeading, FixedVector{FixedOfMetres(x), FixedOfMetres(y), FixedOfMetres(z)},
                         distance, zoom);
    const int keptCulling = ViewCullingEnabled;
    car.Draw(CAR_DRAW_OUTSIDE, nullptr);
    // No sorted drawing follows here, so the blended part is finished at once, with its own blend
    // mode.
    if (car.sortKey >= 0) car.FinishDraw(1);
    ViewCullingEnabled = keptCulling;
  }
  CurrentWorld = world;
}

namespace {

int SelectedCarIndex() { return SelectedCar[0] ? FindCarName(SelectedCar) : -1; }

}  // namespace

// Reads a file only when SetupIndex is -1, the player's own set-up; otherwise, or without a known
// car, the result is a blank one. Returns 1 only when the file could not be loaded. The index then
// becomes 0, so that the car takes its first built-in set-up.
int LoadPlayerSetup(CarSetup& out, bool* noFinalDrive) {
  if (noFinalDrive) *noFinalDrive = false;
  if (SetupIndex != -1) {
    out = CarSetup();
    return 0;
  }
  const int car = SelectedCarIndex();
  if (car < 0) {
    SetupIndex = 0;
    SetupName[0] = 0;
    out = CarSetup();
    return 0;
  }
  char path[96];
  snprintf(path, sizeof path, "data\\settings\\%s_%.15s.set", CarCodes[car], SetupName);
  if (!out.Load(path, noFinalDrive)) {
    ShowErrorMessage("Could not load settings - using default");
    SetupIndex = 0;
    SetupName[0] = 0;
    // Discards anything the failed load had already filled in.
    out = CarSetup();
    return 1;
  }
  return 0;
}

// Follows the same rules as LoadPlayerSetup, with ColoursIndex and ColoursName: -1 asks for the
// file, and a failed load falls back to colour set 0 and returns 1.
int LoadPlayerColours(CarColours& out) {
  if (ColoursIndex != -1) {
    out = CarColours();
    return 0;
  }
  const int car = SelectedCarIndex();
  if (car < 0) {
    ColoursIndex = 0;
    ColoursName[0] = 0;
    out = CarColours();
    return 0;
  }
  char path[96];
  snprintf(path, sizeof path, "data\\settings\\%s_%.15s.col", CarCodes[car], ColoursName);
  if (!CarColours::Load(out, path, nullptr)) {
    ShowErrorMessage("Could not load colours - using default");
    ColoursIndex = 0;
    ColoursName[0] = 0;
    out = CarColours();
    return 1;
  }
  return 0;
}

}  // namespace qov
