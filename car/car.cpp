#include "car/car.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car_class.h"
#include "car/car_driver.h"
#include "car/car_packets.h"
#include "car/car_race_links.h"
#include "car/raf_recorder.h"
#include "core/frame_clock.h"
#include "core/safe_round.h"
#include "graphics/mesh_object.h"
#include "net/net_services.h"
#include "session/race.h"
#include "sound/car_sound.h"
#include "world/path_follower.h"
#include "world/rim_outline.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_material.h"
#include "world/world_object.h"

namespace qov {

namespace {


// A wheel's contact record takes this step's crossing: the previous values
// keep the last step's while the wheel was touching, else the new ones.
void TakeSurface(WheelContact& c, bool wasTouching, const FixedVector& position) {
  if (wasTouching) {
    c.prevSurfacePoint = c.surfacePoint;
    c.prevNormal = c.normal;
  }
  c.surfacePoint = MetresOf(c.trace.hit - position);
  c.normal = {c.trace.normal[0], c.trace.normal[1], c.trace.normal[2]};
  if (!wasTouching) {
    c.prevSurfacePoint = c.surfacePoint;
    c.prevNormal = c.normal;
  }
}

}  // namespace

Car::Car() {
  // The parts with defaults of their own.
  engine.SetDefaults();
  controls.Clear();
  ClearWrongWay();
  wrongWay[0] = 68;
  // A movable body that is always awake, owned by no layout object.
  Init(1, 1, nullptr);
  // Body, timing and drive defaults until the definition says otherwise.
  mass = 1200.0f;
  ClearSteering();
  ClearAeroTotals();
  gear = targetGear = 1;
  driveLayout = DRIVE_BOTH;
  rimOutline = std::make_unique<RimOutline>();
  sound = CreateCarSound();
  friction = 0.5f;
  stiffness = damping = 0.0f;
  InitContacts();
  orientation = predictedOrientation = IdentityMatrix3();
  // The mass model's places are in the member defaults; a full tyre limit
  // until the race sets one.
  ResetRaceState(100.0f);
  ClearRaceResult();
  pathFollower = std::make_unique<PathFollower>();
  ClearLightMeshes();
}

Car::~Car() {
  StopRecorder();
  DestroyCarSound(sound);
  ReleaseModel(1);
  FreeContacts();
  model.Free();
  rimModel.Free();
  FreePartLists();
}

void Car::ClearAeroTotals() { dragTotal = liftTotal = dragAreaTotal = liftAreaTotal = 0; }

void Car::ClearRaceResult() {
  memset(resultText, 0, sizeof resultText);
  memset(resultDetail, 0, sizeof resultDetail);
}

void Car::FreePartLists() {
  parts = {};
  links = {};
}

const CarSetup& Car::ReferenceSetup() const {
  static const CarSetup none;
  return setups.empty() ? none : setups[0].setup;
}

void Car::TestWorldObject(WorldObject* object, int upper, int front, int rear) {
  // With reduced physics an upright car on the road tests its body only
  // where a wheel has given way; upside down only its body.
  float up = orientation.m[2][2];
  bool testBody = true, testWheels = true;
  if (reducedPhysics && up > 0.7071f && lane >= 1 && lane <= 6) {
    int f[3] = {0, 0, 0};
    for (const Wheel& w : wheels) {
      if (w.damage[PART_STRUT] == DAMAGE_BROKEN || w.travel > w.maxTravel) (w.axle ? f[1] : f[2]) = 1;
    }
    testBody = f[1] || f[2];
    upper = f[0];
    front = front && f[1];
    rear = rear && f[2];
  } else if (up < -0.7071f) {
    testWheels = false;
  }
  if (testBody) PhysicsObject::TestWorldObject(object, upper, front, rear);
  if (!testWheels) return;
  for (Wheel& w : wheels) {
    w.hitTimer = std::max(0, w.hitTimer - stepDistance);
    object->TestContact(w.ground.trace.point, w.ground.trace.probe, w.ground.trace, nullptr, nullptr, nullptr);
    if (testBody && w.side != 0.0f) {
      object->TestContact(w.hub.trace.point, w.hub.trace.probe, w.hub.trace, nullptr, nullptr, nullptr);
    }
  }
}

void Car::CollideBody(PhysicsObject* other, const FixedVector& toOther) {
  PhysicsObject::CollideBody(other, toOther);
  for (Wheel& w : wheels) {
    if (!(other->movable && w.ground.trace.fraction != 0)) {
      other->TestHullContacts(w.ground.trace.point, w.ground.trace.probe, w.ground.trace);
    }
    const FixedVector& p = w.hub.trace.probe;
    if (w.side != 0.0f && FixedDot3(p.x, toOther.x, p.y, toOther.y, p.z, toOther.z) > 0) {
      other->TestHullContacts(w.hub.trace.point, w.hub.trace.probe, w.hub.trace);
    }
  }
}

void Car::ClearContacts() {
  PhysicsObject::ClearContacts();
  for (Wheel& w : wheels) {
    ContactPoint::HitGroundPlane(w.ground.trace);
    if (w.side != 0.0f) ContactPoint::HitGroundPlane(w.hub.trace);
  }
}

void Car::EndContacts() {
  PhysicsObject::EndContacts();
  for (Wheel& w : wheels) {
    // Ground contact: the grip of the axle's compound on the surface.
    if (w.ground.trace.fraction == 0) {
      w.groundContact = 0;
    } else {
      const WorldMaterial* m = w.ground.trace.material;
      int kind = m ? m->surfaceKind : SURFACE_KIND_NONE;
      // The kind comes from the world file: it indexes the grip and
      // surface tables.
      w.surfaceType = kind >= 0 && kind < SURFACE_KIND_COUNT ? kind : SURFACE_KIND_NONE;
      TakeSurface(w.ground, w.groundContact != 0, position);
      w.ground.prevGrip = w.ground.grip;
      w.ground.grip = CompoundGrip(SpecOf(w).compound, w.surfaceType);
      w.groundContact = 1;
    }
    // Hub contact: a side wheel's hub against a wall or a body.
    if (w.hub.trace.fraction == 0) {
      w.hubContactActive = 0;
      continue;
    }
    TakeSurface(w.hub, w.hubContactActive != 0, position);
    w.hub.prevGrip = w.hub.grip;
    w.hub.grip = 1.0f;
    const WorldMaterial* m = w.hub.trace.material;
    w.hubContactActive = m && !w.hub.trace.body ? static_cast<uint8_t>(1 + (m->flags & 1)) : 1;
    if (w.hub.trace.body && w.hub.trace.body->movable) w.hub.trace.body->woken = 1;
  }
}

void Car::CollideFixed(float dt) {
  if (!enabled) return;
  // A damaged body is rebuilt before it is tested.
  if (meshRebuild) {
    meshRebuild = 0;
    ReleaseLightMeshes();
    DeformMeshes();
  }
  // The fuel burnt changes the mass.
  if (!drivenElsewhere) UpdateMassProperties();
  PhysicsObject::CollideFixed(dt);
  // Each wheel's probes: down from the wheel centre lifted by the axle's
  // detail distance, and out from the hub of a side wheel.
  const Matrix3& r = predictedOrientation;
  FloatVector up{r.m[0][2], r.m[1][2], r.m[2][2]};
  // Every wheel probes straight down the car's up axis.
  const FixedVector down = FixedOf(-up);
  for (Wheel& w : wheels) {
    const TyreSpec& tyre = SpecOf(w);
    FixedVector p = predictedPosition + FixedOf(Rotate(r, w.pivot));
    const Matrix3& steer = w.SteerRotation();
    w.ground.trace = ContactTrace();
    FloatVector lift = up * (static_cast<float>(tyre.detailDistance) / 65536.0f);
    w.ground.trace.point = p + FixedOf(Rotate(r, Rotate(steer, w.centreOffset)) - lift);
    w.ground.trace.probe = down;
    if (w.side != 0.0f) {
      FloatVector a = Rotate(r, w.camberAxis);
      w.hub.trace = ContactTrace();
      w.hub.trace.point = p + FixedOf(a * ((0.5f * tyre.width + tyre.hubOffset) * w.side));
      w.hub.trace.probe = FixedOf(a * w.side);
    }
  }
  // The air at the car, and the wake it leaves for the cars behind.
  wind = CurrentWorld ? FloatVector{CurrentWorld->windX, CurrentWorld->windY, 0.0f} : FloatVector{};
  wakeWeight = 0;
  if (ExtrapolatingRemoteCar) return;
  wakeVelocity = velocity;
  FloatVector d = wind - velocity;
  float d2 = LengthSquared(d);
  if (d2 < 0.0001f) {
    wakeDirection = {};
    wakeHalfWidth = wakeFrontReach = wakeRearReach = 0;
    return;
  }
  float length = std::sqrt(d2);
  wakeDirection = d * (1.0f / length);
  wakeHalfWidth = radius;
  wakeFrontReach = length * 0.24f + radius;
  wakeRearReach = -radius;
}

void Car::MoveOrigin() {
  if (outOfPlay == 1) return;
  // Distance and fuel gathered for the statistics.
  float d = Length(displacement);
  stepDistance = SafeRound(d * 65536.0f);
  if (!drivenElsewhere) {
    if (beforeFirstLine == 0) odometer += d;
    distanceToReport = WrapAdd(distanceToReport, stepDistance);
    fuelToReport = WrapAdd(fuelToReport, SafeRound(fuelUsedStep * 6553600.0f));
    // A count that ran past its range starts again.
    if (distanceToReport < 0) distanceToReport = 0;
    if (fuelToReport < 0) fuelToReport = 0;
  }
  // A report every 2048 m or 1.92 litres; a count that ran away is dropped.
  if (distanceToReport >= 0x8000000 || fuelToReport >= 0xC00000) {
    if (distanceToReport >= 0x10000000) distanceToReport = 0;
    if (fuelToReport >= 0x1800000) fuelToReport = 0;
    int fuelSent = std::min(fuelToReport >> 16, MAX_REPORT_FUEL);
    int metresSent = std::min(distanceToReport >> 16, MAX_REPORT_METRES);
    uint8_t packet[DISTANCE_REPORT_SIZE];
    WriteDistanceReport(packet, metresSent, fuelSent);
    distanceToReport -= metresSent * 65536;
    fuelToReport -= fuelSent * 65536;
    RacePlayer* player = FindRacePlayer();
    if (StatisticsReporting && MultiplayerGameOn && !MultiplayerReplayPlaying && player &&
        player->info.kind == PLAYER_LOCAL) {
      SendToHost(packet, sizeof packet);
    }
  }
  // The wheels' points relative to the position move with it.
  PhysicsObject::MoveOrigin();
  for (Wheel& w : wheels) {
    w.previousCentre -= displacement;
    w.contactPosition -= displacement;
    w.dragAnchor -= displacement;
    w.ground.surfacePoint -= displacement;
    w.hubAnchor -= displacement;
    w.hub.surfacePoint -= displacement;
  }
}

void Car::AddNearObject(WorldObject* object) {
  if (nearObjectCount >= CAR_NEAR_OBJECTS) return;
  // The bottom of the object's sphere.
  int64_t height = int64_t{object->sphereCentre.z} - object->sphereRadius;
  if (height >= int64_t{predictedPosition.z} + FixedOfMetres(radius)) return;
  nearObjects[nearObjectCount++] = object;
}

void Car::UpdateMassProperties() {
  // The fuel's mass at the tank joins the body's.
  float mf = fuel * FUEL_DENSITY;
  mass = bodyMass + mf;
  centreOfMass = (bodyCentre * bodyMass + tankPosition * mf) * (1.0f / mass);
  sprungCentreWithFuel = (sprungCentre * sprungMass + tankPosition * mf) * (1.0f / (sprungMass + mf));
  // Inertia about the car origin: the body's, and the fuel as a solid box
  // at the tank.
  const FloatVector& h = tankHalfSize;
  const FloatVector& p = tankPosition;
  Matrix3 t = bodyInertia;
  t.m[0][0] += mf / 3.0f * (h.y * h.y + h.z * h.z) + mf * (p.y * p.y + p.z * p.z);
  t.m[1][1] += mf / 3.0f * (h.x * h.x + h.z * h.z) + mf * (p.x * p.x + p.z * p.z);
  t.m[2][2] += mf / 3.0f * (h.x * h.x + h.y * h.y) + mf * (p.x * p.x + p.y * p.y);
  t.m[0][1] -= mf * p.x * p.y;
  t.m[1][0] -= mf * p.x * p.y;
  t.m[0][2] -= mf * p.x * p.z;
  t.m[2][0] -= mf * p.x * p.z;
  t.m[1][2] -= mf * p.y * p.z;
  t.m[2][1] -= mf * p.y * p.z;
  // Moved to the centre of mass.
  const FloatVector& c = centreOfMass;
  t.m[0][0] -= mass * (c.y * c.y + c.z * c.z);
  t.m[1][1] -= mass * (c.x * c.x + c.z * c.z);
  t.m[2][2] -= mass * (c.x * c.x + c.y * c.y);
  t.m[0][1] += mass * c.x * c.y;
  t.m[1][0] += mass * c.x * c.y;
  t.m[0][2] += mass * c.x * c.z;
  t.m[2][0] += mass * c.x * c.z;
  t.m[1][2] += mass * c.y * c.z;
  t.m[2][1] += mass * c.y * c.z;
  inertia = t;
  // A car's inertia is never singular: its mass model has volume.
  InvertByCofactors(t, inverseInertia);
}

int Car::UpdateStoppedState() {
  float threshold = stopped ? 1.2f : 0.8f;
  uint8_t below = speed < threshold ? 1 : 0;
  if (below == stopped) return 0;
  stopped = below;
  if (below) stoppedStep = stepCounter;
  return 1;
}

RacePlayer* Car::FindRacePlayer() const { return CarFindPlayerOfCar(*this); }

float Car::WantedFuel(const RacePlayer* player) const {
  if (!player) return tankCapacity;
  return tankCapacity * static_cast<float>(player->info.fuelPit) * 0.01f;
}

void Car::SetPosition(int32_t x, int32_t y, int32_t z) { position = predictedPosition = {x, y, z}; }

void Car::RunToTime() {
  frameClock += FrameGameMs;
  // At most 100 ms are caught up.
  doneClock = std::max(doneClock, frameClock - 100);
  float gravity = CurrentWorld ? CurrentWorld->gravity : -9.81f;
  while (doneClock < frameClock) {
    CollideFixed(0.01f);
    Collide(0.01f, 0);
    Integrate(0.01f, gravity);
    doneClock += 10;
    ++stepCounter;
  }
}

int Car::AddDamageImpact(const DamageImpact& impact) {
  if (impactCount >= MAX_DAMAGE_IMPACTS) {
    int weakest = 0;
    for (int i = 1; i < impactCount; ++i) {
      if (impacts[i].strength < impacts[weakest].strength) weakest = i;
    }
    if (impact.strength <= impacts[weakest].strength) return 0;
    for (int i = weakest; i + 1 < impactCount; ++i) impacts[i] = impacts[i + 1];
    --impactCount;
  }
  impacts[impactCount++] = impact;
  return 1;
}

int EffectiveDriveLayout(const Car& car) {
  int row = GetCarClass(car.carClass).driveLayout;
  return row == CLASS_KEEPS_DRIVE_LAYOUT ? car.driveLayout : row;
}

}  // namespace qov
