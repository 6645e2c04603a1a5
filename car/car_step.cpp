// The car step: one race step of 0.01 s of a car, from its controls
// through gears, clutch, pedals and steering to 20 sub-steps of the
// drivetrain and the rigid body (one step with reduced physics), then the
// tyres' heat, marks and smoke, the messages a car sends and its progress
// along the track.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_class.h"
#include "car/car_race_links.h"
#include "net/net_services.h"
#include "session/race.h"
#include "world/path_follower.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

constexpr int SUB_STEPS = 20;
// Litres of fuel per joule the engine gives.
constexpr float FUEL_PER_JOULE = 3.3333333f * 3.3333333e-08f;
// The world box a car must stay in (16.16 heights).
constexpr int32_t LOWEST_HEIGHT = -0x140000;   // -20 m
constexpr int32_t HIGHEST_HEIGHT = 0x500000;   // 80 m

FloatVector Column(const Matrix3& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

void TakeSurface(WheelContact& c) {
  c.stepSurfacePoint = c.surfacePoint;
  c.stepNormal = c.normal;
  c.stepGrip = c.grip;
}

}  // namespace

float Car::GearRatio(int position) const {
  return gearRatios[std::clamp(position, 0, CAR_GEAR_POSITIONS - 1)] * finalDrive;
}

int Car::CountFlatTyres() const {
  int n = 0;
  for (const Wheel& w : wheels) n += w.flat != 0;
  return n;
}

void Car::StartStep(float dt, float /*gravity*/) {
  stepStage = STEP_STOPS;
  // The car's timing display runs down.
  if (timeDisplay > 0) timeDisplay -= 10;
  // A remote car waits for its first position and coasts without news.
  RacePlayer* player = nullptr;
  if (drivenElsewhere) {
    if (!StepRemoteLink(dt)) return;
  } else {
    player = FindRacePlayer();
  }
  stepPlayer = player;
  // The gear's ratio and whether the car stands still (the indicators
  // blink with the other lights, after the pedals).
  engine.gearRatio = GearRatio(gear);
  const int changed = UpdateStoppedState();
  const CarClass& row = GetCarClass(carClass);
  // What a local car does only on a track.
  if (!drivenElsewhere && CurrentWorld) {
    NetworkDuties(changed, player);
    areaUnder = CurrentWorld->FindAreaAt(position.x, position.y);
    ApplyPitLaneRules(areaUnder, changed);
    GearsFromControls(row);
  }
  // The clutch the shifts ask for, the start's hold, the handbrake's
  // latch, then the one-shot commands.
  float clutch = ClutchTarget(dt);
  const bool held = StartHeld();
  if (handbrake != 0.0f && stopped && gear == 1) {
    handbrake = 1.0f;
  } else {
    handbrake = held ? 1.0f : static_cast<float>(controls[CTL_HANDBRAKE]) / 65535.0f;
  }
  RunCommands();
  // A car out of play keeps only its lights.
  if (outOfPlay == 1) {
    UpdateLights();
    return;
  }
  // Pedals and helps, then the lights they may switch.
  Pedals(dt, clutch, held);
  UpdateLights();
  // In a multiplayer race: the activity budget, and the flat tyres
  // before the motion (a new flat is reported at the finish).
  stepFlatsBefore = 0;
  if (!drivenElsewhere && MultiplayerGameOn) {
    StepActivityBudget();
    stepFlatsBefore = CountFlatTyres();
  }
  // An empty tank stops the engine.
  if (fuel == 0.0f && engine.running) engine.Stop();
  stepClutch = clutch;
  stepStage = STEP_MOVES;
}

void Car::PrefetchStepStart() const {
  // A field of each cache line StartStep reads of a car on a track (the
  // controls and the engine span more than one); a line that no longer
  // holds what StartStep reads is fetched for nothing, and nothing else
  // changes.
  const void* const lines[] = {&position, &drivenElsewhere, &stopped, &timeDisplay, &fuel, &shiftTimer, &controls,
                               &controls + 1, &cockpitCountdown, &gearRatios, &handbrake, &speed, &gear, &wheels,
                               &driveLayout, &autoGears, &stepStage};
  for (const void* p : lines) __builtin_prefetch(p);
  // The engine's settings and running state, before its curves.
  const char* const e = reinterpret_cast<const char*>(&engine);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(e + 64 * line);
  for (const Wheel& w : wheels) {
    __builtin_prefetch(&w.axle);
    __builtin_prefetch(&w.flat);
    __builtin_prefetch(&w.load);
    __builtin_prefetch(&w.groundContact);
  }
}

void Car::StepMotion(float dt, float gravity) {
  if (stepStage != STEP_MOVES) return;
  // The steering input moves from last step's angle to this one's over
  // the sub-steps, and the air forces of this step, with the wakes the
  // collisions gave: the car's own state alone, so they run here, beside
  // the other cars, and not with the start of the step on the world's
  // thread.
  inputAngle = SteeringAngleFromControl(controls[CTL_STEER]);
  oldInputAngle = newInputAngle;
  newInputAngle = inputAngle;
  StepAerodynamics();
  if (reducedPhysics) {
    MoveReduced(dt, gravity, stepClutch);
  } else {
    MoveFull(dt, gravity, stepClutch);
  }
  // The origin moves with the body; a remote car caught up on old packets
  // stops here.
  MoveOrigin();
  if (ExtrapolatingRemoteCar()) {
    stepStage = STEP_STOPS;
    return;
  }
  // The tyres' heat here; their marks and smoke at the finish.
  HeatTyres(dt);
  // The camera follows the car where its motion left it, here beside the
  // other cars, unless the end of the step puts it back in the world box
  // (it follows the car from there).
  stepCameraDone = drivenElsewhere || !OutsideWorldBox(Length(velocity));
  if (stepCameraDone) StepCameraFilters(dt);
  stepStage = STEP_MOVED;
}

void Car::FinishStep(float dt) {
  DoPendingWork();
  if (stepStage != STEP_MOVED) return;
  stepStage = STEP_STOPS;
  RacePlayer* player = stepPlayer;
  MarkAndSmoke();
  // Flats, speed and the filtered acceleration after the motion.
  const int flatsAfter = CountFlatTyres();
  speed = Length(velocity);
  filteredAcceleration = filteredAcceleration * 0.94f + force * (0.06f / mass);
  // Messages, the axes squared up, the world box and the condition report
  // (a remote car's own computer sends them).
  if (!drivenElsewhere) {
    FlagMessages(player);
    Reorthonormalise();
    LeaveWorldBox();
    ConditionReport(player, stepFlatsBefore, flatsAfter);
  }
  // The g forces felt in the car, from the filtered force.
  gForces = RotateBack(orientation, filteredForce) * (1.0f / (mass * 9.81f));
  // The place on the track, and the off-road check of a race without
  // cuts.
  UpdateTrackProgress(dt);
  if (CurrentRace && CurrentRace->znopOn && HasFewOffRoadWheels() == 0) CarReportZnopFailure(*CurrentRace, 0);
}

void Car::DoPendingWork() {
  if (pendingDamagePackets.empty() && !pendingDents && !pendingDistanceReport) return;
  AwaitPhysicsMotions();
  for (const auto& packet : pendingDamagePackets) QueueGamePacket(packet.data(), packet.size());
  pendingDamagePackets.clear();
  if (pendingDents) {
    pendingDents = 0;
    RebuildDentedBody();
  }
  if (pendingDistanceReport) {
    pendingDistanceReport = 0;
    SendToHost(pendingDistancePacket, sizeof pendingDistancePacket);
  }
}

bool Car::StepRemoteLink(float dt) {
  if (remoteState == -1) return false;
  FreezeWithoutNews();
  if (enabled) return true;
  // Dead reckoning on the last packet's velocity.
  if (remoteState == 0) DeadReckon();
  UpdateTrackProgress(dt);
  return false;
}

void Car::MoveFull(float dt, float gravity, float clutch) {
  // Twenty sub-steps; the steering input and the clutch move on in
  // equal parts, the surfaces found once this step are blended.
  const float h = dt / static_cast<float>(SUB_STEPS);
  const float steerStep = (newInputAngle - oldInputAngle) * 0.05f;
  inputRate = steerStep / h;
  steerTarget = oldInputAngle;
  aligningTorqueTotal = 0;
  const float clutchStep = std::clamp(clutch - engine.clutchEngagement, -0.1f, 0.1f) * 0.05f;
  float fuelUsed = 0;
  ListTouchingPoints();
  for (int k = 0; k < SUB_STEPS; ++k) {
    // Column, engine and its reaction on the body.
    engine.clutchEngagement += clutchStep;
    steerTarget += steerStep;
    StepSteering(h);
    engine.LimitClutchTorque();
    engine.Step(h, enginePower, engineNetTorque);
    torque = Rotate(orientation, engineAxis) * engineNetTorque + aeroTorque;
    fuelUsed += h * enginePower * FUEL_PER_JOULE;
    // A slow bike is held upright.
    FloatVector side = Column(orientation, 0), ahead = Column(orientation, 1);
    if (carClass == CLASS_BIKE && speed < 4.0f && std::fabs(side.z) < 0.5f) {
      float upright = (1.0f - speed / 4.0f) * (2500.0f * side.z - 500.0f * Dot(ahead, angularVelocity));
      torque += ahead * upright;
    }
    // The body moves; the wheels and touching points meet the ground
    // blended from the step's start towards its end.
    IntegrateMotion(h, &angularVelocity);
    const float s = static_cast<float>(k) * 0.05f, r = 1.0f - s;
    for (Wheel& w : wheels) {
      if (w.groundContact) BlendContactSurface(w.ground, r, s);
      if (w.hubContactActive) BlendContactSurface(w.hub, r, s);
    }
    StepDriveline(h, 0, gravity);
    for (uint32_t n : touchingPoints) BlendContactSurface(contacts[n], r, s);
    ApplyContactForces(h, k, SUB_STEPS);
    // The wheels' pivots and the orientation are as the driveline
    // left them.
    SumForces(gravity, true);
    velocity += force * (h / mass);
    angularMomentum += (torque - Cross(Rotate(orientation, centreOfMass), force)) * h;
    filteredForce = filteredForce * 0.98f + force * 0.02f;
    filteredAngularVelocity = filteredAngularVelocity * 0.98f + angularVelocity * 0.02f;
  }
  if (!drivenElsewhere) ApplyDamageImpacts();
  fuel = std::max(0.0f, fuel - fuelUsed);
  fuelUsedStep = fuelUsed;
  engine.filteredLoad = std::max(0.0f, engine.filteredLoad * 0.95f + engine.load * 0.05f);
  aligningTorqueTotal *= 0.05f;
}

void Car::MoveReduced(float dt, float gravity, float clutch) {
  // One step: the steering at its target, the engine free or locked
  // to the wheels, the surfaces as found.
  engine.clutchEngagement = clutch;
  inputRate = (newInputAngle - oldInputAngle) / dt;
  steerTarget = newInputAngle;
  aligningTorqueTotal = 0;
  SetSteeringDirect();
  torque = aeroTorque;
  engine.LimitClutchTorque();
  if (gear == 1 || engine.clutchEngagement <= 0.5f) {
    engine.Step(dt, enginePower, engineNetTorque);
    engine.clutchAngle = engine.crankAngle;
  } else {
    engine.StepLocked(enginePower, engineNetTorque);
  }
  IntegrateMotion(dt, &angularVelocity);
  for (Wheel& w : wheels) {
    if (w.groundContact) TakeSurface(w.ground);
    if (w.hubContactActive) TakeSurface(w.hub);
  }
  StepDriveline(dt, 1, gravity);
  ListTouchingPoints();
  for (uint32_t n : touchingPoints) {
    ContactPoint& c = contacts[n];
    c.stepSurfacePoint = c.surfacePoint;
    c.stepNormal = c.normal;
    c.stepGrip = c.grip;
  }
  ApplyContactForces(dt);
  // The reduced contact step moves the pivots with the travel.
  SumForces(gravity, false);
  velocity += force * (dt / mass);
  angularMomentum += (torque - Cross(Rotate(orientation, centreOfMass), force)) * dt;
  filteredForce = filteredForce * 0.9f + force * 0.1f;
  filteredAngularVelocity = filteredAngularVelocity * 0.9f + angularVelocity * 0.1f;
  engine.filteredLoad = std::max(0.0f, engine.load);
}

void Car::SumForces(float gravity, bool armsCurrent) {
  // Air, wheels and body points, each with its torque about the
  // origin; the weight of the sprung part at its centre (the wheels carry
  // their own).
  force = aeroForce;
  float wheelMasses = 0;
  for (const Wheel& w : wheels) {
    force += w.force;
    torque += Cross(armsCurrent ? w.pivotArm : Rotate(orientation, w.pivot), w.force);
    wheelMasses += w.mass;
  }
  // Only a touching point can press (ListTouchingPoints ran this step).
  for (uint32_t n : touchingPoints) {
    const ContactPoint& c = contacts[n];
    if (c.pressState == 0) continue;
    force += c.force;
    torque += Cross(c.anchor - displacement, c.force);
  }
  const float weight = (mass - wheelMasses) * gravity;
  force.z += weight;
  torque += Cross(Rotate(orientation, sprungCentreWithFuel), FloatVector(0, 0, weight));
}

void Car::HeatTyres(float dt) {
  // Heat, then (MarkAndSmoke) the marks and smoke each tyre leaves.
  const float air = std::sqrt(airSpeed + 1.0f);
  for (Wheel& w : wheels) w.StepThermal(SpecOf(w), dt, air, drivenElsewhere != 0);
}

void Car::MarkAndSmoke() {
  for (Wheel& w : wheels) {
    LayTyreMark(w);
    if (w.contactWidth != 0.0f) MakeTyreSmoke(w);
  }
}

void Car::Reorthonormalise() {
  // The sub-steps' rotations leave the axes a little out of square.
  FloatVector side = Column(orientation, 0), ahead = Column(orientation, 1);
  ahead = ahead * (1.0f / Length(ahead));
  FloatVector up = Cross(side, ahead);
  up = up * (1.0f / Length(up));
  side = Cross(ahead, up);
  const FloatVector* axes[3] = {&side, &ahead, &up};
  for (int c = 0; c < 3; ++c) {
    orientation.m[0][c] = axes[c]->x;
    orientation.m[1][c] = axes[c]->y;
    orientation.m[2][c] = axes[c]->z;
  }
}

void Car::LeaveWorldBox() {
  // A car that fell out of the world or flew off is put back on its
  // path at the next node, or leaves the race without one.
  if (!OutsideWorldBox(speed)) return;
  AwaitPhysicsMotions();
  TrackPath* path = pathFollower->followedPath;
  if (!CurrentWorld || !path || !path->HasNodes() || pathFollower->currentNode < 0) {
    outOfPlay = 1;
    return;
  }
  int next = pathFollower->NextNode();
  if (next < 0 || next >= path->nodeCount) next = 0;
  PlaceAtPathNode(path->nodes[static_cast<size_t>(next)]);
}

bool Car::OutsideWorldBox(float carSpeed) const {
  return !(position.z >= LOWEST_HEIGHT && position.z <= HIGHEST_HEIGHT && !(carSpeed > CAR_TOP_SPEED));
}

float Car::GetSlowSpeedThreshold() const {
  // The path nodes carry no speed of their own: the car's speed cap alone.
  return 0.5f * speedCap;
}

int Car::HasFewOffRoadWheels() const {
  int off = 0;
  for (const Wheel& w : wheels) off += w.surfaceType == 3 || w.surfaceType == 4;
  return off < 3 ? 1 : 0;
}

}  // namespace qov
