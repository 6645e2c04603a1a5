// A car's progress along the track's driving path at the end of each of
// its steps: the node it is at, check points and layout check lines
// crossed, the wrong way, a car far off the road put back on it, rubber on
// the path, the camera's smoothed view of the car, and the recorder.
#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_race_links.h"
#include "car/raf_recorder.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/maths.h"
#include "world/path_follower.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
// Camera follower slots: value, target, rate, acceleration, plan time,
// plan length, value and rate at the plan's start, plan coefficients.
enum FilterSlot { F_VALUE, F_TARGET, F_RATE, F_ACCEL, F_TIME, F_LENGTH, F_START, F_START_RATE, F_A, F_B, F_C };
constexpr float LOOK_DELAY = 0.15f;  // s
// Plans shorter than this are not solved (the plan matrix's determinant
// goes as T^6): the follower then sits on its target.
constexpr float SHORTEST_PLAN = 0.01f;
// How far (m) past the end of an open path, behind its first node or off
// the drivable area a car is put back on the path.
constexpr float PUT_BACK_DISTANCE = 20.0f;
constexpr float LANES = 8.0f;

// One follower's new plan towards `target` (value, rate, no acceleration)
// over `length` seconds, then `dt` along it.
void FollowTarget(float* f, float target, float targetRate, float length, float dt) {
  f[F_TARGET] = target;
  f[F_START] = f[F_VALUE];
  f[F_START_RATE] = f[F_RATE];
  f[F_TIME] = 0;
  f[F_LENGTH] = length;
  f[F_A] = f[F_B] = f[F_C] = 0;
  const float T = length;
  bool planned = false;
  if (T > SHORTEST_PLAN) {
    // a T^2/2 + b T^3/6 + c T^4/24 = p - f - r T, a T + b T^2/2 + c T^3/6 =
    // v - r, a + b T + c T^2/2 = 0: reach the target value and rate with
    // no acceleration left.
    const float T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    Matrix3 m;
    m.m[0][0] = T2 / 2, m.m[0][1] = T3 / 6, m.m[0][2] = T4 / 24;
    m.m[1][0] = T, m.m[1][1] = T2 / 2, m.m[1][2] = T3 / 6;
    m.m[2][0] = 1, m.m[2][1] = T, m.m[2][2] = T2 / 2;
    Matrix3 inverse;
    if (InvertByCofactors(m, inverse)) {
      const FloatVector rhs{target - f[F_VALUE] - f[F_RATE] * T, targetRate - f[F_RATE], 0};
      const FloatVector abc = Rotate(inverse, rhs);
      f[F_A] = abc.x, f[F_B] = abc.y, f[F_C] = abc.z;
      planned = true;
    }
  }
  f[F_TIME] += dt;
  if (planned && f[F_TIME] < T) {
    const float t = f[F_TIME], t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    f[F_VALUE] = f[F_START] + f[F_START_RATE] * t + f[F_A] * t2 / 2 + f[F_B] * t3 / 6 + f[F_C] * t4 / 24;
    f[F_RATE] = f[F_START_RATE] + f[F_A] * t + f[F_B] * t2 / 2 + f[F_C] * t3 / 6;
    f[F_ACCEL] = f[F_A] + f[F_B] * t + f[F_C] * t2 / 2;
  } else {
    f[F_VALUE] = target;
    f[F_RATE] = f[F_ACCEL] = 0;
    f[F_TIME] = T;
  }
}

float LookTarget(int look) {
  switch (look) {
    case 4:
      return PI / 4;
    case 5:
      return PI / 2;
    case 6:
      return -PI / 4;
    case 7:
      return -PI / 2;
    default:
      return 0;
  }
}

// The camera's filtered place and look direction follow the car.
void UpdateCameraFilters(Car& car, float dt) {
  float delay = CameraDelay;
  if (ViewMode == 0) delay *= 0.5f;
  const FloatVector p = MetresOf(car.position);
  const float targets[3] = {p.x + delay * car.velocity.x, p.y + delay * car.velocity.y,
                            p.z + delay * car.velocity.z + car.centreOfMass.z};
  const float rates[3] = {car.velocity.x, car.velocity.y, car.velocity.z};
  for (int k = 0; k < 3; ++k) FollowTarget(car.cameraFilters[k], targets[k], rates[k], delay, dt);
  FollowTarget(car.cameraFilters[3], LookTarget(car.controls[CTL_LOOK]), 0, LOOK_DELAY, dt);
}

// Metres along a node's direction from the node to the car (two
// dimensions).
float AlongNode(const Car& car, const PathNode& node) {
  const FloatVector d = MetresBetween(car.position, node.position);
  return d.x * node.direction.x + d.y * node.direction.y;
}

float VelocityAlong(const Car& car, const PathNode& node) {
  return car.velocity.x * node.direction.x + car.velocity.y * node.direction.y;
}

// The pair of nodes the car is between and its distance past each.
struct NodePair {
  int i, j;
  float ai, aj;
};

// A check point node the follower reached.
void PassCheckPointNodes(Car& car, const TrackWorld& world, int node) {
  if (!world.drivingPath || LayoutCheckpointCount != 0) return;
  const TrackPath& path = *world.drivingPath;
  const int highest = std::min(world.highestCheckpoint, 4);
  for (int k = 0; k < highest; ++k) {
    const int checkNode = k == 0 ? path.finishNode : path.splitNodes[k - 1];
    if (checkNode >= 0 && checkNode == node) CarPassCheckPoint(car, k + 1, 1);
  }
}

// The car rolls back along the path; at the start of an open path the
// follower stays, and a car too far behind it is put back.
void FollowBackwards(Car& car, TrackWorld& world, PathFollower& follower, NodePair& n) {
  const TrackPath& path = *follower.followedPath;
  const PathNode& nodeI = path.nodes[static_cast<size_t>(n.i)];
  const FloatVector forward{car.orientation.m[0][1], car.orientation.m[1][1], 0};
  // Reversing while facing the right way is never the wrong way.
  if (forward.x * nodeI.direction.x + forward.y * nodeI.direction.y >= 0 || !world.drivingPath || LayoutStartSet) {
    car.ClearWrongWay();
  } else {
    ++car.wrongWayCount;
  }
  if (!(n.ai < 0)) return;
  if (AutoKickActive) {
    AwaitPhysicsMotions();
    car.WrongWayPenalty();
  }
  if (!path.IsClosed() && n.i == 0) {
    if (n.ai < -PUT_BACK_DISTANCE) car.PlaceAtPathNode(nodeI);
    return;
  }
  follower.ApplyNodeChanges(n.i);
  const int back = n.i == 0 ? path.nodeCount - 1 : n.i - 1;
  follower.currentNode = back;
  n.j = n.i;
  n.aj = n.ai;
  n.i = back;
  n.ai = AlongNode(car, path.nodes[static_cast<size_t>(back)]);
}

// The car moves on along the path.
void FollowForwards(Car& car, TrackWorld& world, PathFollower& follower, NodePair& n) {
  car.ClearWrongWay();
  if (!(n.aj > 0)) return;
  if (car.backwardsBudget != 0) --car.backwardsBudget;
  const TrackPath& path = *follower.followedPath;
  if (!path.IsClosed() && n.i == path.nodeCount - 2) {
    if (n.aj > PUT_BACK_DISTANCE) car.PlaceAtPathNode(path.nodes[static_cast<size_t>(n.j)]);
  } else {
    follower.currentNode = n.j;
    follower.ApplyNodeChanges(n.j);
    n.i = n.j;
    n.ai = n.aj;
    n.j = follower.NextNode();
    n.aj = AlongNode(car, path.nodes[static_cast<size_t>(n.j)]);
    PassCheckPointNodes(car, world, n.i);
  }
  if (car.laysRubber && !(n.aj > 0) && !car.finished) car.LayRubber();
}

// The layout's own check lines.
void WatchLayoutLine(Car& car) {
  const int n = LayoutCheckpointCount;
  if (n == 0) return;
  const int line = car.nextCheckPoint == n + 1 ? 0 : car.nextCheckPoint - 1;
  if (line < 0 || line >= LAYOUT_CHECK_LINES) return;
  const LayoutCheckLine& l = LayoutCheckLines[line];
  if (line == 0 && l.width == 0) {
    // A finish box, not a line: the car stops in it.
    if (car.stopped) CarPassCheckPoint(car, 1, 0);
    return;
  }
  const int64_t dx = int64_t{car.position.x} - l.x, dy = int64_t{car.position.y} - l.y;
  const int64_t along = (dx * l.alongX + dy * l.alongY) >> 16;
  const int64_t across = (dx * l.sideX + dy * l.sideY) >> 16;
  if (along < 1) {
    car.lineArmed = 1;
  } else if (car.lineArmed) {
    car.lineArmed = 0;
    if (along < l.width && std::llabs(across) < l.width) {
      CarPassCheckPoint(car, line + 1, 0);
      car.speedAtLine = car.speed;
    }
  }
}

// The car's place between nodes i and j.
void PlaceBetweenNodes(Car& car, const TrackPath& path, const NodePair& n) {
  const PathNode& a = path.nodes[static_cast<size_t>(n.i)];
  const PathNode& b = path.nodes[static_cast<size_t>(n.j)];
  const float span = n.ai - n.aj;
  const float t = std::fabs(span) <= 0.001f ? 0.0f : std::clamp(n.ai / span, 0.0f, 1.0f);
  car.pathDistance = n.i == path.finishNode ? t * b.distance : a.distance + t * (b.distance - a.distance);
  car.nodeCopy.Interpolate(a, b, t);
  const PathNode& c = car.nodeCopy;
  const FloatVector d = MetresBetween(car.position, c.position);
  car.lateralPosition = d.x * c.direction.y - d.y * c.direction.x;
  // A node without width puts the car in the outer lane.
  const float width = c.outerRight - c.outerLeft;
  const float lane = width > 0.0f ? LANES * (car.lateralPosition - c.outerLeft) / width : 0.0f;
  car.lane = static_cast<int32_t>(std::clamp(lane, 0.0f, LANES - 1));
  if (car.lateralPosition < c.outerLeft - PUT_BACK_DISTANCE || car.lateralPosition > c.outerRight + PUT_BACK_DISTANCE) {
    car.backwardsBudget = 0;
    if (!car.drivenElsewhere) car.PlaceAtPathNode(c);
  }
}

}  // namespace

void Car::StartCameraFilters() {
  const FloatVector p = MetresOf(position);
  for (auto& filter : cameraFilters) {
    for (float& v : filter) v = 0;
  }
  const float at[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; ++k) cameraFilters[k][F_VALUE] = cameraFilters[k][F_TARGET] = cameraFilters[k][F_START] = at[k];
}

void Car::StepCameraFilters(float dt) { UpdateCameraFilters(*this, dt); }

void Car::UpdateTrackProgress(float dt) {
  if (!stepCameraDone) StepCameraFilters(dt);
  stepCameraDone = 0;
  TrackWorld* world = CurrentWorld;
  PathFollower& follower = *pathFollower;
  // A car off every node's span (one that starts in a pit box beside the
  // road, or a reset car that stood off it) looks for the path again once
  // a second, so that it is timed once it has driven onto the road.
  if (world && follower.lost && stepCounter % 100 == 0 && follower.CouldFindPosition(position)) {
    follower.FindPosition(position, true);
  }
  if (world && !follower.IsLost(position) && follower.followedPath && follower.currentNode >= 0 &&
      follower.currentNode < follower.followedPath->nodeCount) {
    // The car's distance past the node it is at and the next.
    const TrackPath& path = *follower.followedPath;
    NodePair n{follower.currentNode, follower.NextNode(), 0, 0};
    n.ai = AlongNode(*this, path.nodes[static_cast<size_t>(n.i)]);
    n.aj = AlongNode(*this, path.nodes[static_cast<size_t>(n.j)]);
    if (!(VelocityAlong(*this, path.nodes[static_cast<size_t>(n.j)]) > 0)) {
      if (VelocityAlong(*this, path.nodes[static_cast<size_t>(n.i)]) < 0) FollowBackwards(*this, *world, follower, n);
    } else {
      FollowForwards(*this, *world, follower, n);
    }
    WatchLayoutLine(*this);
    if (n.aj > 0 || n.ai < 0) {
      backwardsBudget = 0;
    } else {
      PlaceBetweenNodes(*this, path, n);
    }
  }
  // A lap of car data being written takes this step.
  if (recorderState == 2) {
    AwaitPhysicsMotions();
    RafRecorder::WriteStep(*this);
  }
}

void Car::PlaceAtPathNode(const PathNode& node) {
  AwaitPhysicsMotions();
  const float h = halfWidth;
  float lateral = lateralPosition;
  int moved = 0;
  if (lateral < node.outerLeft + h || lateral > node.outerRight - h) {
    lateral = std::clamp(lateral, node.leftLimit + h, std::max(node.leftLimit + h, node.rightLimit - h));
    lateralPosition = lateral;
    moved = 1;
  }
  // The car goes to the node even when it keeps its place across the road:
  // left where it was, a car past the end of an open path or below the
  // world would be stopped there again at every step.
  position = node.LateralPoint(lateral);
  // Turned back towards the road: up to 45 degrees at the road's edge, up
  // to 90 at the edge of the drivable area.
  float heading = Atan2(-node.direction.x, node.direction.y);
  const bool right = lateral > 0;
  const float road = right ? node.rightLimit : node.leftLimit;
  const float outer = right ? node.outerRight : node.outerLeft;
  float turn = 0;
  if (std::fabs(lateral) <= std::fabs(road)) {
    turn = road != 0.0f ? lateral / road : 0.0f;
  } else {
    turn = outer != road ? (lateral - road) / (outer - road) + 1.0f : 1.0f;
  }
  heading += (right ? 1.0f : -1.0f) * std::min(turn, 2.0f) * PI / 4;
  ResetAtPosition(heading, 1, moved);
  engine.Start();
}

void Car::LayRubber() {
  AwaitPhysicsMotions();
  PathFollower& follower = *pathFollower;
  if (!follower.followedPath || !follower.followedPath->IsClosed()) {
    laysRubber = 0;
    return;
  }
  if (follower.currentNode < 0 || follower.currentNode >= follower.followedPath->nodeCount) return;
  PathNode& node = follower.followedPath->nodes[static_cast<size_t>(follower.currentNode)];
  // How much of its grip each side uses, by the load it carries.
  float use[2] = {0, 0};
  for (const Wheel& w : wheels) {
    if (w.side == 0.0f || !(w.referenceSlip > 0.0f) || !(mass > 0.0f)) continue;
    use[w.side > 0.0f ? 1 : 0] += std::min(w.slipUsed / w.referenceSlip, 1.0f) * w.load / (mass * 9.81f);
  }
  for (float& u : use) u = std::clamp(u, 0.0f, 1.0f);
  const float D = use[1] - use[0];
  const float h = halfWidth * 1.5f;
  auto clampOuter = [&](float x) { return std::clamp(x, node.outerLeft, std::max(node.outerLeft, node.outerRight)); };
  const float centre = clampOuter(lateralPosition + h * D);
  const float edges[2] = {clampOuter(centre - h * (1.0f + std::max(0.0f, -D))),
                          clampOuter(centre + h * (1.0f + std::max(0.0f, D)))};
  const float R = RubberLay;
  const float mean = (use[0] + use[1]) * 0.5f;
  const float usage[3] = {use[0] * use[0], mean * mean, use[1] * use[1]};
  for (int k = 0; k < 3; ++k) node.crossPoints[k].weight += (usage[k] - node.crossPoints[k].weight) * R * 0.05f;
  node.crossPoints[1].offset += (centre - node.crossPoints[1].offset) * R * 0.05f;
  for (int side = 0; side < 2; ++side) {
    CrossPoint& c = node.crossPoints[side * 2];
    const bool outwards = side == 0 ? edges[0] < c.offset : edges[1] > c.offset;
    c.offset += (edges[side] - c.offset) * R * (outwards ? 0.1f : 0.025f);
  }
  node.FindGround(nullptr);
}

}  // namespace qov
