// The parts of a car drawn on top of its body: the steering wheel turned
// with the steering, the interior, the mirrors, and the driver posed on
// the steering animation with the helmet on the head.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_draw.h"
#include "car/car_driver.h"
#include "core/config.h"
#include "core/safe_round.h"
#include "graphics/camera.h"
#include "graphics/custom_view.h"
#include "graphics/helmet_model.h"
#include "graphics/lighting.h"
#include "graphics/mesh_object.h"
#include "graphics/sort_tree.h"
#include "world/human_model_system.h"

namespace qov {

namespace {

constexpr float FIXED = 65536.0f;
constexpr float ANGLE_UNITS = 10430.0f;  // 16-bit angle per radian
// A part is drawn while its radius over the detail distance exceeds this
// (16.16): smaller ones would not show.
constexpr int64_t PART_SIZE_LIMIT = 768;
// The sphere the driver is tested by.
constexpr int32_t DRIVER_RADIUS = 2 * 65536;
constexpr uint32_t HALF_TURN = 32768;

enum PartType {
  PART_BODY = 0, PART_LAMP = 1, PART_STEERING_WHEEL = 2, PART_PLAIN = 3, PART_INTERIOR = 4, PART_LAMP_2 = 5,
  PART_MIRROR = 10,
};

uint32_t Angle(float radians) { return static_cast<uint32_t>(SafeRound(radians * ANGLE_UNITS)) & 0xFFFF; }

FixedVector Fixed(const FloatVector& v) { return {FixedOfMetres(v.x), FixedOfMetres(v.y), FixedOfMetres(v.z)}; }

bool SteeringWheelShown(int mode, bool fullDetail) {
  if (fullDetail || GarageForceView) return !(mode == CAR_DRAW_INSIDE && InternalShow >= 2);
  return mode == CAR_DRAW_INSIDE && InternalShow < 2;
}

// The steering wheel turns on its column as far as the wheels turn on
// their lock, times the wheel's turns.
void PlaceSteeringWheel(const Car& car, Object3D& part) {
  const float lockDegrees = car.setup ? static_cast<float>(car.setup->steerLock) : 0.0f;
  const float lock = std::max(lockDegrees, 1.0f) * 3.14159265f / 180.0f;
  const float turn = car.steerAngle * car.steeringWheel[1] / lock;
  FixedMatrix heading, rake, spin, tilted;
  heading.SetRotationZ(Angle(car.steeringWheel[0]));
  rake.SetRotationX(Angle(car.steeringWheel[3]));
  spin.SetRotationZ(Angle(std::isfinite(turn) ? turn : 0.0f));
  FixedMatrix::Multiply(rake, spin, tilted);
  FixedMatrix::Multiply(heading, tilted, part.rest.matrix);
  part.rest.position.x = FixedOfMetres(car.EyeOffset().x);
}

Matrix4 ToMatrix4(const FixedTransform& t) {
  Matrix4 m;
  m.Identity();
  for (int axis = 0; axis < 3; ++axis) {
    for (int c = 0; c < 3; ++c) m.m[axis][c] = static_cast<float>(t.matrix.m[c][axis]) / FIXED;
  }
  m.m[3][0] = t.position.x / FIXED;
  m.m[3][1] = t.position.y / FIXED;
  m.m[3][2] = t.position.z / FIXED;
  return m;
}

// The head bone turned by the look and leant by the cornering, about its
// own pivot; the neck follows half the look.
void TurnHead(Car& car, BodyPose& pose) {
  if (pose.bones.empty()) return;
  const float look = car.cameraFilters[3][0];
  float lean = std::clamp(car.gForces.x, -1.5f, 1.5f);
  const float leanUnits = car.carClass == 0 ? -lean * 2607.5f : lean * 1303.75f;
  FixedMatrix turn, leanMatrix, both;
  turn.SetRotationZ(Angle(look));
  leanMatrix.SetRotationY(static_cast<uint32_t>(SafeRound(leanUnits)) & 0xFFFF);
  FixedMatrix::Multiply(turn, leanMatrix, both);
  FixedTransform& head = pose.bones[0];
  FixedMatrix kept = head.matrix;
  FixedMatrix::Multiply(both, kept, head.matrix);
  if (pose.bones.size() > 1) {
    FixedMatrix neck;
    neck.SetRotationZ(static_cast<uint32_t>(SafeRound(look * 5215.0f)) & 0xFFFF);
    kept = pose.bones[1].matrix;
    FixedMatrix::Multiply(neck, kept, pose.bones[1].matrix);
  }
}

// Kept for the mesh-group draw of the body: the helmet's world matrix and
// level, or level -1 when no helmet waits.
struct WaitingHelmet {
  const Car* car = nullptr;
  Matrix4 world;
  LightingEnvironment lighting;  // the car's, given in the helmet's axes
  int level = -1;
};
WaitingHelmet waiting;

}  // namespace

void DrawCarParts(Car& car, int mode, int32_t detail, bool fullDetail) {
  MeshObject* body = car.meshes[0].get();
  if (!body) return;
  const int64_t L = std::max<int64_t>(detail, 1);
  for (const auto& child : body->children) {
    Object3D& part = *child;
    if ((int64_t{part.radius} << 16) / L <= PART_SIZE_LIMIT) continue;
    bool shown = false;
    switch (part.type) {
      case PART_BODY:
      case PART_PLAIN:
        shown = mode != CAR_DRAW_HIDDEN;
        break;
      case PART_STEERING_WHEEL:
        shown = SteeringWheelShown(mode, fullDetail);
        break;
      case PART_INTERIOR:
        shown = fullDetail || mode == CAR_DRAW_INSIDE;
        break;
      case PART_MIRROR:
        shown = fullDetail || mode == CAR_DRAW_INSIDE;
        break;
      default:
        break;
    }
    if (!shown) continue;
    const FixedTransform kept = part.rest;
    if (part.type == PART_STEERING_WHEEL) PlaceSteeringWheel(car, part);
    if (part.type == PART_MIRROR && (mode == CAR_DRAW_INSIDE || mode == CAR_DRAW_CUSTOM_INSIDE)) {
      const float lateral = car.driverLeft ? -CustomView.mirrorLateral : CustomView.mirrorLateral;
      part.rest.position.x = Low32(int64_t{part.rest.position.x} + FixedOfMetres(lateral));
      part.rest.position.z = Low32(int64_t{part.rest.position.z} - FixedOfMetres(CustomView.mirrorVertical));
    }
    part.Draw(1, car.drawTransform);
    part.rest = kept;
  }
}

bool DrawCarDriver(Car& car, int mode, int32_t detail, bool fullDetail, bool groupPath) {
  if (waiting.car == &car) waiting.level = -1;
  const HumanModelSystem& system = HumanModels;
  if (!system.loaded || car.driverModel < 0 || car.driverModel >= static_cast<int>(system.entries.size())) {
    return false;
  }
  if (!((mode == CAR_DRAW_INSIDE && InternalShow == 0) || fullDetail || GarageForceView)) return false;
  car.UpdateDriverAnimation();
  if (!car.driver || !car.driver->ready) return false;
  FixedTransform place;
  place.matrix = car.drawTransform.matrix;
  FixedTransform::Apply(car.drawTransform, Fixed(car.EyeOffset()), place.position);
  if (TestSphereInView(place.position, DRIVER_RADIUS) == 256) return false;
  const DriverModelEntry& entry = system.entries[static_cast<size_t>(car.driverModel)];
  const ModelNode& node = *entry.node;
  int level = 0;
  const int count = std::min<int>(node.lodCount, BODY_LEVELS);
  while (level < count && detail > node.lodDistance[level]) ++level;
  if (level >= count || !entry.meshes[level]) return false;
  const bool seenFromInside = mode == CAR_DRAW_INSIDE;
  if (seenFromInside && InternalShow != 0) return false;
  car.PoseDriver();
  BodyPose& pose = car.driver->pose;
  if (fullDetail && level < 2) TurnHead(car, pose);
  entry.meshes[level]->DrawPosed(place, pose.bones.data(), pose.boneCount);
  // The visible driver of the in-car view wears no helmet: it would fill
  // the view.
  if (seenFromInside || !Helmet.loaded || pose.bones.empty()) return true;
  FixedTransform onHead, helmet, flip;
  FixedTransform::Combine(place, pose.bones[0], onHead);
  flip.matrix.SetRotationX(HALF_TURN);
  FixedTransform::Combine(onHead, flip, helmet);
  const int helmetLevel = std::min(level, Helmet.levelCount - 1);
  if (groupPath && mode != CAR_DRAW_HIDDEN) {
    // Drawn with the body's group: in world axes.
    FixedTransform local, world;
    local.matrix.SetScale(FIXED_ONE);
    local.position = Fixed(car.EyeOffset());
    FixedTransform head, flipped;
    FixedTransform::Combine(local, pose.bones[0], head);
    FixedTransform::Combine(head, flip, flipped);
    FixedTransform::Combine(car.worldTransform, flipped, world);
    waiting.car = &car;
    waiting.world = ToMatrix4(world);
    waiting.lighting = car.lighting;
    waiting.lighting.lightTransform.Identity();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) waiting.lighting.lightTransform.m[r][c] = world.matrix.m[r][c] / FIXED;
    }
    waiting.level = helmetLevel;
  } else {
    DrawHelmetMesh(helmetLevel, helmet, car.helmetMaterials[1]);
  }
  return true;
}

void DrawDriverHelmetGroup(Car& car) {
  if (waiting.car != &car || waiting.level < 0) return;
  DrawHelmetGroup(waiting.level, waiting.world, &waiting.lighting, car.helmetMaterials[0]);
  waiting.level = -1;
}

}  // namespace qov
