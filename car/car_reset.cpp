// Repair, reset at a place on the track, and the race state of a new race.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "ui/message_lines.h"
#include "world/path_follower.h"
#include "world/track_queries.h"

namespace qov {

namespace {

constexpr float DEGREE = 3.14159265f / 180.0f;
// Rounds of the ground search before a reset gives up moving the car out
// of walls.
constexpr int RESET_ROUNDS = 12;


// Axes as the columns of an orientation: x right, y forward, z up.
Matrix3 FromAxes(const FloatVector& right, const FloatVector& forward, const FloatVector& up) {
  Matrix3 m;
  const FloatVector* axes[3] = {&right, &forward, &up};
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = axes[c]->x;
    m.m[1][c] = axes[c]->y;
    m.m[2][c] = axes[c]->z;
  }
  return m;
}

// Heading about the vertical, with the up axis along a ground normal: the
// forward axis lies in the ground and still points along the heading when
// seen from above.
Matrix3 OrientationOn(float heading, FloatVector up) {
  float fx = -Sin(heading), fy = Cos(heading);
  if (!(up.z > 0.05f)) up = FloatVector{0, 0, 1};
  FloatVector forward{fx, fy, -(fx * up.x + fy * up.y) / up.z};
  forward = forward * (1.0f / Length(forward));
  return FromAxes(Cross(forward, up), forward, up);
}

// The car `clearance` (16.16 m) above the ground under it, turned to its
// slope, and backed out of any wall its body's corners reach into, for a
// few rounds at most: each move out of one wall may put a corner into
// another.
void SettleOnGround(Car& car, float heading, int findGround, int32_t clearance) {
  FixedVector& position = car.position;
  Matrix3& orientation = car.orientation;
  const FloatVector& bodyCentre = car.bodyCentre;
  const float* contactBox = car.contactBox;
  for (int round = 0; round < RESET_ROUNDS; ++round) {
    position.z = WrapAdd(WorldHeightAt(position.x, position.y, position.z, findGround != 0), clearance);
    ContactTrace down;
    FixedVector point{position.x, position.y, WrapAdd(position.z, -2 * FIXED_ONE)}, probe{0, 0, -4 * FIXED_ONE};
    if (ProbeWorldObjects(point, probe, down)) {
      orientation = OrientationOn(heading, {down.normal[0], down.normal[1], down.normal[2]});
    }
    bool hit = false;
    FloatVector centre{0, 0, bodyCentre.z};
    const float xs[2] = {contactBox[BOX_MAX_X], contactBox[BOX_MIN_X]};
    const float ys[2] = {contactBox[BOX_MAX_Y], contactBox[BOX_MIN_Y]};
    for (float x : xs) {
      for (float y : ys) {
        FloatVector corner{x, y, bodyCentre.z};
        FixedVector cornerProbe = FixedOf(Rotate(orientation, corner - centre));
        FixedVector cornerPoint = position + FixedOf(Rotate(orientation, corner));
        ContactTrace wall;
        if (!ProbeWorldObjects(cornerPoint, cornerProbe, wall)) continue;
        float back = static_cast<float>(wall.fraction) / 65536.0f * 17.0f / 16.0f;
        position.x = WrapAdd(position.x, -int64_t{SafeRound(cornerProbe.x * back)});
        position.y = WrapAdd(position.y, -int64_t{SafeRound(cornerProbe.y * back)});
        position.z = WrapAdd(position.z, -int64_t{SafeRound(cornerProbe.z * back)});
        hit = true;
      }
    }
    if (!hit) break;
  }
}

}  // namespace

void Car::ClearSteering() {
  steerAngle = inputAngle = steerRate = inputRate = 0;
  oldInputAngle = newInputAngle = steerTarget = 0;
  // The column's first sub-step takes the tyres' aligning torque of the
  // sub-step before: a car put back must not feel the road it left.
  aligningTorque = aligningTorqueTotal = 0;
}

void Car::Repair(float tyreLimit) {
  // The undamaged body.
  meshRebuild = 0;
  if (savedModel && impactCount > 0) {
    if (NetDebugMessages) ShowMessage("Repaired Mesh", &NamedColours[COLOUR_PASTEL_YELLOW], -1);
    impactCount = 0;
    ReleaseLightMeshes();
    DeformMeshes();
  }
  impactCount = 0;
  // The body's contact points back at rest, and a healthy engine.
  for (size_t i = 0; i < contacts.size() && i < restPoints.size(); ++i) contacts[i].bodyPoint = restPoints[i];
  engine.RestoreHealth();
  // New tyres where the old ones are worn to the player's limit.
  for (Wheel& w : wheels) {
    bool tyres = w.NeedsTyres(tyreLimit);
    w.ClearWear();
    if (tyres) w.ResetTemperatures(SpecOf(w), drivenElsewhere != 0);
    if (setup) w.toe = (setup->axles[w.axle].toe - 9) * 0.1f * DEGREE;
  }
  ApplyRideHeights();
}

void Car::ResetAtPosition(float heading, int findGround, int moved) {
  // At rest, in neutral, nothing pending.
  horn = 0;
  outOfPlay = 0;
  drawValues[0] = 0;
  drawValues[1] = -1;
  enabled = 1;
  activationRequest = 0;
  filteredForce = filteredAngularVelocity = {};
  wind = {};
  airSpeed = 0;
  stepDistance = 0;
  stopped = 1;
  pitWorkItem = 0;
  stoppedStep = pitWorkEndStep = 0;
  ClearWrongWay();
  timeDisplay = 0;
  shiftTimer = upShiftCutTimer = downShiftBlipTimer = shiftLockout = brakeHelpTimer = 0;
  shiftUpLatch = shiftDownLatch = aiLaunchLatch = 0;
  angularVelocity = filteredAcceleration = gForces = {};
  gear = targetGear = 1;
  frameClock = doneClock = 0;
  speed = 0;
  orientation = OrientationOn(heading, {0, 0, 1});
  ResetMotion();
  engine.Reset();
  // High enough that no tyre starts in the ground.
  float lift = 0.0f;
  for (const Wheel& w : wheels) lift = std::max(lift, SpecOf(w).radius - w.restHeight);
  SettleOnGround(*this, heading, findGround, FixedOfMetres(0.05f + lift));
  // The predicted state, the steering, the wake and the controls start from
  // the new place.
  predictedOrientation = orientation;
  predictedPosition = position;
  StartCameraFilters();
  ClearSteering();
  enginePower = engineNetTorque = 0;
  wakeVelocity = wakeDirection = {};
  wakeHalfWidth = wakeFrontReach = wakeRearReach = wakeWeight = 0;
  brake = handbrake = 0;
  controls.Clear();
  LightsOff();
  // Wheels at rest; a car only moved keeps its tyres' temperatures.
  for (Wheel& w : wheels) {
    w.Reset();
    w.UpdateGeometry(SpecOf(w));
    if (!moved) w.ResetTemperatures(SpecOf(w), drivenElsewhere != 0);
  }
  for (AeroElement& a : aero) a.force = a.verticalPart = {};
  nodeCopy = PathNode();
  lateralPosition = 0;
  reducedPhysics = static_cast<uint8_t>(drivenElsewhere ? 1 : 0);
  lane = 0;
  lastPacketStep = 0;
  // A remote car that never had a position stays out of the physics.
  if (remoteState == -1) {
    enabled = 0;
  } else {
    remoteState = 0;
  }
  activityCountdown = activityRate = 0;
  for (uint8_t& b : lastPacket) b = 0;
  ClearNearObjects();
}

void Car::ResetRaceState(float tyreLimit) {
  bestLap = -1;
  beforeFirstLine = 1;
  recorderState = 0;
  nextCheckPoint = 1;
  timingFlag = 1;
  sessionActive = 1;
  lastTime = penaltyTime = lapStartStep = raceStartStep = 0;
  finished = resultFinal = pitLaneState = penaltyState = newPenalty = pitLimiterKmh = pitStopCount = lapDone = 0;
  packetByte = blueFlags = yellowFlags = remotePitHold = pitRequestSent = 0;
  raceSpare[0] = raceSpare[1] = 0;
  ClearTakeOverRequests();
  publishedTotalTime = totalTime = 0;
  lapsKnown = lapsDone = 0;
  remoteState = drivenElsewhere ? -1 : 0;
  timingDisplayState = drivenElsewhere ? 0 : 2;
  raceTimeAtLine = 0;
  for (int32_t& s : splitTimes) s = 0;
  sectorTime = 0;
  speedAtLine = 0;
  stopDuration = 0;
  Repair(tyreLimit);
  fuel = 0;
  fuelLaps = 0;
  fuelUsedOverLaps = fuelAtLapStart = 0;
  backwardsBudget = 0;
}

}  // namespace qov
