// Driving along the racing line: the line set up at the first drive step,
// the stuck and damage checks, cars alongside and ahead, the predicted
// place on the line, the pedals and the steering for it, and learning the
// grip found at each node.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_driver.h"
#include "ai/racing_line.h"
#include "car/car.h"
#include "car/car_class.h"
#include "core/game_mode.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr int32_t PATH_NO_TRAFFIC = 2;  // the route's flag: no handling of other cars
constexpr float FREE_LIMIT = 256.0f;    // m: a lateral limit no car narrowed

int Wrap(int node, int count) { return node < 0 ? node + count : node >= count ? node - count : node; }

FloatVector Column(const Matrix3& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

// The car's own node on the path, -1 while it has none.
int CarNode(const Car& car) { return car.pathFollower ? car.pathFollower->currentNode : -1; }

float HorizontalMetres(const FixedVector& a, const FixedVector& b) {
  const FloatVector d = MetresBetween(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// (p - point) . the lateral normal (dy, -dx) of a direction, in metres:
// positive to the right of the travel direction.
float LateralOf(const FixedVector& p, const FixedVector& point, float dx, float dy) {
  const FloatVector d = MetresBetween(p, point);
  return d.x * dy - d.y * dx;
}

float AlongOf(const FixedVector& p, const FixedVector& point, const PathDirection& dir) {
  const FloatVector d = MetresBetween(p, point);
  return d.x * dir.x + d.y * dir.y;
}

float AsinOrZero(float x) { return x >= -1.0f && x <= 1.0f ? std::asin(x) : 0.0f; }

}  // namespace

bool AiDriver::RebuildLine(TrackPath& route) {
  const TrackWorld& world = *CurrentWorld;
  line.Clear();
  line.configuration = world.configIndex;
  line.direction = world.reversed;
  if (route.HasNodes()) line.Allocate(route);
  const bool lesson = LessonPhase != 0;
  if (!lesson) {
    char path[160];
    KnowledgeFileName(path, sizeof path);
    const bool read = line.Load(path);
    if (read && line.SetUp(route, carValues)) return true;
    ShowMessage(read ? "AI driver will learn with new path" : "AI driver's first time", &NamedColours[COLOUR_LIGHT_GREY],
                -1);
    // A file that read but did not fit leaves its values behind: start
    // from a clean line of the route's nodes.
    line.Clear();
    line.configuration = world.configIndex;
    line.direction = world.reversed;
    if (route.HasNodes()) line.Allocate(route);
  }
  BuildRacingLine(route, line, carValues.halfWidth);
  line.TakeOffsets(route);
  line.TakeDirections(route);
  if (!line.SetUp(route, carValues)) {
    ShowErrorMessage("PATH ERROR : Could not set up AI PathInfo");
    line.Clear();
    state = AIS_STOP;
    stateCounter = 0;
    return false;
  }
  line.BuildSpeedProfile(route, carValues, skill);
  return true;
}

bool AiDriver::SetUpLine(TrackPath* route) {
  Car& c = *car;
  if (!route) {
    ShowMessage("AI driver : No route", &NamedColours[COLOUR_PASTEL_RED], -1);
    follower.lost = 1;
    state = AIS_STOP;
    stateCounter = 0;
    return false;
  }
  const TrackWorld& world = *CurrentWorld;
  if (line.configuration != world.configIndex || line.direction != world.reversed ||
      line.NodeCount() != route->nodeCount) {
    if (!RebuildLine(*route)) return false;
  }
  if (follower.IsLost(c.position)) return false;
  const int n = AiNode();
  if (n < 0 || n >= line.NodeCount()) return false;
  const PathInfoNode& l = line.nodes[static_cast<size_t>(n)];
  desiredOffset = currentOffset = LateralOf(c.position, l.point, l.direction.x, l.direction.y);
  return true;
}

bool AiDriver::CheckStuckAndDamage() {
  Car& c = *car;
  if (IsStuck(c.position.x, c.position.y)) {
    follower.currentNode = CarNode(c);
    if (c.controls[CTL_RESET]) return false;
    if (c.orientation.m[2][2] >= 0.5f && !GetCarClass(c.carClass).noReverse) {
      BeginRejoin();
    } else {
      c.controls[CTL_RESET] = 1;
    }
    return false;
  }
  if (NetworkGame || state == AIS_STOP_RESET) return true;
  for (const Wheel& w : c.wheels) {
    const TyreSpec& t = c.SpecOf(w);
    const bool damaged = w.strutBend > 0.03f * 0.125f * t.radius ||
                         w.upperArmDamage > 0.333f * 0.125f * t.upperArmLength ||
                         w.lowerArmDamage > 0.333f * 0.125f * t.lowerArmLength || std::fabs(w.toe) > PI / 64.0f;
    if (damaged) {
      ShowMessage("AI REPAIR", &NamedColours[COLOUR_LIGHT_GREY], -1);
      state = AIS_STOP_RESET;
      stateCounter = 0;
      Stop();
      return false;
    }
  }
  return true;
}

bool AiDriver::LeaveNeutral() {
  Car& c = *car;
  c.controls[CTL_SHIFT_UP] = 0;
  // The selected gear, not the engaged one: an automatic gearbox passes
  // through neutral on every shift, and a press then would shift again.
  if (c.targetGear >= 2) return true;
  if (GetCarClass(c.carClass).noReverse) {
    c.controls[CTL_SHIFT_DOWN] = c.shiftDownLatch ? 0 : 1;
  } else {
    c.controls[CTL_SHIFT_UP] = c.shiftUpLatch ? 0 : 1;
  }
  return false;
}

void AiDriver::WatchOtherCars(const TrackPath& route) {
  Car& c = *car;
  avoid = blocked = 0;
  speedCap = AI_FREE_SPEED;
  float leftA = -FREE_LIMIT, rightA = FREE_LIMIT, leftB = -FREE_LIMIT, rightB = FREE_LIMIT;
  const int own = CarNode(c);
  const int count = route.nodeCount;
  const int aiNode = AiNode();
  const float lineOffset = aiNode >= 0 && aiNode < line.NodeCount() ? line.nodes[static_cast<size_t>(aiNode)].offset : 0;
  const FloatVector forward = Column(c.orientation, 1);
  Race* race = CurrentRace;
  const int slots = race ? std::min(race->playerCount, AI_OPPONENTS) : 0;
  for (int i = 0; i < slots; i++) {
    const Car* other = race->players[i].car.get();
    if (!other || other == &c) continue;
    // Alongside: the lateral room left beside it.
    const int its = CarNode(*other);
    if (own >= 0 && its >= 0 && (its == own || its == Wrap(own - 1, count) || its == Wrap(own + 1, count))) {
      const FloatVector d = MetresBetween(other->position, c.position);
      const float f = d.x * forward.x + d.y * forward.y;
      const float itsFront = other->contactBox[0], itsRear = other->contactBox[1];
      if (f < frontExtent - itsRear) {
        const float l = 1.4f * (c.halfWidth + other->halfWidth);
        const float r = other->lateralPosition - lineOffset;
        const bool right = other->lateralPosition > c.lateralPosition;
        if (-f < itsFront) {
          if (right) rightA = std::min(rightA, r - l); else leftA = std::max(leftA, r + l);
        }
        if (-f < itsFront - rearExtent) {
          if (right) rightB = std::min(rightB, r - l); else leftB = std::max(leftB, r + l);
        }
      }
    }
    // Ahead: assessed when its countdown runs out.
    AiOpponent& o = opponents[i];
    if (--o.countdown > 0) continue;
    const FloatVector d = MetresBetween(other->position, c.position);
    const float distance = Length(d);
    if (distance >= AI_OPPONENT_RANGE) {
      o.passActive = 0;
      o.passOffset = 0;
      o.countdown = 100;
    } else {
      AssessOpponent(*other, i, d, distance);
    }
  }
  // The road's room for a step aside at the AI node: the car's band, its
  // half width and the line's margin either side, stays within the road
  // edges, as the line itself does.
  float roadLeft = 0, roadRight = 0;
  if (aiNode >= 0 && aiNode < count) {
    const PathNode& n = route.nodes[static_cast<size_t>(aiNode)];
    const float margin = c.halfWidth + AI_EDGE_MARGIN;
    roadLeft = std::min(0.0f, n.leftLimit + margin - lineOffset);
    roadRight = std::max(0.0f, n.rightLimit - margin - lineOffset);
  }
  ChooseOffset(leftA, rightA, leftB, rightB, roadLeft, roadRight);
}

void AiDriver::ChooseOffset(float leftA, float rightA, float leftB, float rightB, float roadLeft, float roadRight) {
  // The pass records agree on a side, or the driver must hold back.
  bool fromPass = false;
  if (!avoid) {
    bool any = false, conflict = false;
    float chosen = 0;
    for (const AiOpponent& o : opponents) {
      if (!o.passActive) continue;
      if (!any) {
        chosen = o.passOffset;
        any = true;
      } else if (chosen * o.passOffset <= 0) {
        conflict = true;
      } else if (std::fabs(o.passOffset) > std::fabs(chosen)) {
        chosen = o.passOffset;
      }
    }
    if (conflict) {
      avoid = 1;
    } else if (any) {
      desiredOffset = chosen;
      fromPass = true;
    }
  }
  // A side whose path runs off the road blocks the pass; one that only
  // leaves the line's limits is given up for a pull-in.
  if (desiredOffset != 0) {
    const int check = CheckOffsetPath(CarNode(*car), desiredOffset, 2.0f);
    if (check == 1) {
      blocked = 1;
      for (AiOpponent& o : opponents) {
        if (o.passActive) avoid = 1;
        o.passActive = 0;
      }
      fromPass = false;
    } else if (check == 2) {
      pullIn = 1;
      for (AiOpponent& o : opponents) o.passActive = 0;
      fromPass = false;
    }
  }
  // Without a car to avoid, the cap stays as the assessments left it: 200
  // from the start of the watch, or the follow cap of a car just ahead
  // that is no slower, which keeps the gap behind it.
  float rate = 0.01f;
  if (blocked) {
    rate = 0.08f;
    desiredOffset = leftA > 0 ? leftA : rightA < 0 ? rightA : 0.0f;
    if (desiredOffset != 0) {
      avoid = 1;
      speedCap = 0;
    }
  } else if (fromPass) {
    rate = 0.08f;
  } else {
    desiredOffset = 0;
    if (pullIn) rate = 0.03f;
    if (leftB > 0) {
      desiredOffset = leftB;
      rate = 0.08f;
    } else if (rightB < 0) {
      desiredOffset = rightB;
      rate = 0.08f;
    }
  }
  // A car alongside never pushes the driver off the road: it steps aside
  // as far as the road goes and no further. Nor does the line running
  // towards an edge while the driver is still aside of it.
  desiredOffset = std::clamp(desiredOffset, roadLeft, roadRight);
  currentOffset += std::clamp(desiredOffset - currentOffset, -rate, rate);
  currentOffset = std::clamp(currentOffset, roadLeft, roadRight);
  // Back on the line the pull-in is done.
  if (pullIn && currentOffset == 0 && desiredOffset == 0) pullIn = 0;
}

void AiDriver::AssessOpponent(const Car& other, int slot, const FloatVector& d, float distance) {
  const Car& c = *car;
  AiOpponent& o = opponents[slot];
  auto clear = [&o](int countdown) {
    o.passActive = 0;
    o.passOffset = 0;
    o.countdown = countdown;
  };
  const TrackPath* route = CurrentWorld ? CurrentWorld->aiPath : nullptr;
  const int count = route ? route->nodeCount : 0;
  const int own = CarNode(c), its = CarNode(other);
  if (count <= 0 || own < 0 || its < 0) {
    clear(100);
    return;
  }
  // Only a car ahead within the pass range, that the driver moves towards,
  // is assessed.
  int n = its - own;
  if (n > count / 2) n -= count;
  if (n < -count / 2) n += count;
  if (n < 0 || Dot(c.velocity, d) <= 0 || n >= AI_PASS_NODES) {
    clear(100);
    return;
  }
  // Not closing: the driver keeps the safe gap behind it.
  if (other.speed + 0.001f >= c.speed) {
    clear(10);
    if (distance < AI_SAFE_GAP) {
      speedCap = std::min(speedCap, other.speed - AI_SPEED_MARGIN);
      o.countdown = 0;
    }
    return;
  }
  // A car far enough aside is no obstacle.
  const float closing = c.speed - other.speed;
  const float gap = distance - AI_SAFE_GAP;
  const float room = 1.4f * (c.halfWidth + other.halfWidth);
  if (std::fabs(other.lateralPosition - c.lateralPosition) > room) {
    o.countdown = 10;
    return;
  }
  // Can it brake in time?
  const float cap = other.speed - AI_SPEED_MARGIN;
  if (gap >= 0) {
    const float b = (c.speed * c.speed * downforce + AI_BRAKE_G) * AI_GRAVITY;
    float t = closing / b;
    const float m = closing - t * other.gForces.y * AI_GRAVITY;
    float tg;
    if (std::fabs(m) > 0.001f) {
      tg = gap / m;
      t = m / b;
    } else {
      tg = gap / closing;
    }
    if (t < tg) {
      o.countdown = 10;
      return;
    }
  }
  // A side to pass on, the driver's own side of the other car first.
  const float time = std::min(distance / closing, 12.0f);
  const float look = std::max(time, 2.0f);
  const float lineOffset = own < line.NodeCount() ? line.nodes[static_cast<size_t>(own)].offset : 0;
  const float left = (other.lateralPosition - lineOffset) - room;
  const float right = (other.lateralPosition - lineOffset) + room;
  const bool leftFirst = other.lateralPosition > c.lateralPosition;
  const float order[2] = {leftFirst ? left : right, leftFirst ? right : left};
  for (float offset : order) {
    if (SideIsClear(own, offset, look) == 2) {
      o.passActive = 1;
      o.passOffset = offset;
      o.countdown = 0;
      return;
    }
  }
  // No side is clear: the driver holds back at the other car's speed.
  clear(0);
  avoid = 1;
  speedCap = std::min(speedCap, cap);
}

// Both walks stop after one lap of the route: on a ring whose line is fast
// everywhere the time sum might otherwise never reach the look time.
int AiDriver::SideIsClear(int node, float offset, float look) const {
  const TrackPath* route = CurrentWorld ? CurrentWorld->aiPath : nullptr;
  if (!route || node < 0 || node >= route->nodeCount || line.NodeCount() != route->nodeCount) return 1;
  const int count = route->nodeCount;
  const float half = car->halfWidth + AI_EDGE_MARGIN;
  float time = 0;
  int previous = node;
  for (int step = 1; step <= count; step++) {
    const int k = node + step;
    if (k >= count && !route->IsClosed()) return 2;
    const int at = k % count;
    const PathNode& r = route->nodes[static_cast<size_t>(at)];
    const PathInfoNode& l = line.nodes[static_cast<size_t>(at)];
    const float centre = l.offset + offset;
    if (centre - half < r.leftLimit || centre + half > r.rightLimit) return 1;
    time += HorizontalMetres(route->nodes[static_cast<size_t>(previous)].position, r.position) /
            std::max(l.targetSpeed, AI_MIN_LINE_SPEED);
    if (time > look) return 2;
    previous = at;
  }
  return 2;
}

int AiDriver::CheckOffsetPath(int node, float offset, float look) const {
  const TrackPath* route = CurrentWorld ? CurrentWorld->aiPath : nullptr;
  if (!route || node < 0 || node >= route->nodeCount || line.NodeCount() != route->nodeCount) return 1;
  const int count = route->nodeCount;
  const float half = car->halfWidth + AI_EDGE_MARGIN;
  float time = 0;
  int previous = node;
  bool leftLimits = false;
  for (int step = 1; step <= count; step++) {
    const int k = node + step;
    if (k >= count && !route->IsClosed()) break;
    const int at = k % count;
    const PathNode& r = route->nodes[static_cast<size_t>(at)];
    const PathInfoNode& l = line.nodes[static_cast<size_t>(at)];
    const float centre = l.offset + offset;
    if (centre - half < r.outerLeft || centre + half > r.outerRight) return 1;
    if (centre - half < r.leftLimit || centre + half > r.rightLimit) leftLimits = true;
    time += HorizontalMetres(route->nodes[static_cast<size_t>(previous)].position, r.position) /
            std::max(l.targetSpeed, AI_MIN_LINE_SPEED);
    if (time > look) break;
    previous = at;
  }
  return leftLimits ? 2 : 3;
}

bool AiDriver::Predict(const TrackPath& route, PathInfoNode& r, float& slope, FloatVector& h, FixedVector& p) {
  Car& c = *car;
  const int count = route.nodeCount;
  const bool closed = route.IsClosed();
  const float t = lookAhead;
  const FloatVector motion = c.velocity + (t * 0.5f) * c.filteredAcceleration;
  const FloatVector d = t * motion;
  p = c.position;
  p.x += Rounded(d.x * 65536.0f);
  p.y += Rounded(d.y * 65536.0f);
  auto stopAtEnd = [&] {
    state = AIS_STOP;
    stateCounter = 0;
    Stop();
    return false;
  };
  auto nodeAt = [&](int k) -> const PathNode& { return route.nodes[static_cast<size_t>(k)]; };
  int next = follower.NextNode();
  if (next < 0 || next >= count) return stopAtEnd();
  float dn = AlongOf(p, nodeAt(next).position, nodeAt(next).direction);
  if (dn > 0) {
    int ahead = AiNode() + 1;
    if (ahead >= count) {
      if (!closed) return stopAtEnd();
      ahead = 0;
    }
    follower.currentNode = ahead;
    next = follower.NextNode();
    if (next < 0 || next >= count) return stopAtEnd();
    dn = AlongOf(p, nodeAt(next).position, nodeAt(next).direction);
  }
  float dc = AlongOf(p, nodeAt(AiNode()).position, nodeAt(AiNode()).direction);
  // Still past the next node: this step keeps the last targets.
  if (dn > 0) return false;
  if (dc < 0) {
    int back = AiNode() - 1;
    if (back < 0) {
      if (!closed) return stopAtEnd();
      back = count - 1;
    }
    follower.currentNode = back;
    next = follower.NextNode();
    dn = dc;
    dc = AlongOf(p, nodeAt(AiNode()).position, nodeAt(AiNode()).direction);
  }
  float q = 0;
  if (std::fabs(dc - dn) > 0.001f) {
    const float ratio = dc / (dc - dn);
    if (ratio >= 0) q = std::min(ratio, 1.0f);
  }
  const float length = Length(motion);
  h = length > 0.001f ? motion * (1.0f / length) : Column(c.orientation, 1);
  const PathInfoNode& a = line.nodes[static_cast<size_t>(AiNode())];
  const PathInfoNode& b = line.nodes[static_cast<size_t>(next)];
  r = PathInfo::Interpolate(a, b, q);
  const float run = HorizontalMetres(a.point, b.point);
  slope = run > 0 ? static_cast<float>(int64_t{b.point.z} - a.point.z) / 65536.0f / run : 0.0f;
  return true;
}

void AiDriver::SetPedals(const PathInfoNode& r, float slope) {
  Car& c = *car;
  const float t = lookAhead;
  const float mass = c.mass > 0 ? c.mass : 1.0f;
  const float drag = carValues.dragPerMass * mass;
  const float vt = std::min(speedCap, r.targetSpeed);
  const float w = (vt - c.speed) + slope * t * AI_GRAVITY + c.speed * c.speed * drag * t / mass;
  if (w > 0) {
    brakeTarget = 0;
    const float wanted = w * mass / t;
    const float e = c.engine.speed;
    const float available = (c.engine.TorqueAt(e) * (1.0f + c.engine.boostRatio) + c.engine.FrictionAt(e)) *
                            c.efficiency * e / std::max(c.speed, 1.0f);
    throttleTarget = available < 0.001f ? 1.0f : std::min(wanted / available, 1.0f);
  } else {
    throttleTarget = 0;
    brakeTarget = brakeCapacity > 0 ? std::min((-w / t) / brakeCapacity, 1.0f) : 1.0f;
  }
  c.LimitWheelSlip(AI_SKILL_FACTOR[skill], &brakeTarget, &throttleTarget, {r.direction.x, r.direction.y, 0});
}

void AiDriver::Steer(const PathInfoNode& r, const FloatVector& h, const FixedVector& p) {
  Car& c = *car;
  const FloatVector right = Column(c.orientation, 0);
  const FloatVector forward = Column(c.orientation, 1);
  const float dx = r.direction.x, dy = r.direction.y;
  const float e = LateralOf(p, r.point, dx, dy) - currentOffset;
  const float b = (h.x * dy - h.y * dx) * AI_HEADING_GAIN;
  // The front axle's slip angle.
  const float k = (c.axleY[1] - c.centreOfMass.y) * c.angularVelocity.z;
  float ux = c.velocity.x - k * right.x, uy = c.velocity.y - k * right.y;
  const float u2 = ux * ux + uy * uy;
  if (u2 < 0.01f) {
    steeringTarget = 0;
    return;
  }
  const float ul = std::sqrt(u2);
  ux /= ul;
  uy /= ul;
  const float alpha = AsinOrZero(uy * forward.x - ux * forward.y);
  float frontPeak = 0, rearPeak = 0;
  for (const Wheel& w : c.wheels) (w.axle ? frontPeak : rearPeak) = std::max(w.axle ? frontPeak : rearPeak, w.peakSlip);
  const float beta = std::atan(frontPeak);
  // Where the car will point after T at its present turn.
  FloatVector turned = forward;
  const FloatVector spin = lookAhead * c.angularVelocity;
  const float angle = Length(spin);
  if (angle > 0.00001f) {
    Matrix3 m;
    m.SetAxisRotation(spin.x / angle, spin.y / angle, spin.z / angle, angle);
    turned = Rotate(m, forward);
  }
  const float psi = AsinOrZero(h.y * turned.x - h.x * turned.y);
  lookAhead = std::max(AI_LOOKAHEAD_GAIN * c.speed, 0.1f);
  const float a = (h.x * dx + h.y * dy) * AI_LATERAL_GAIN * e;
  const float grip = r.lateralGrip * AI_GRAVITY;
  const float phi = grip > 0 ? -(r.curvature * r.targetSpeed * r.targetSpeed / grip) * rearPeak : 0.0f;
  const float cp = std::cos(phi), sp = std::sin(phi);
  const float rx = cp * dx - sp * dy, ry = sp * dx + cp * dy;
  const float body = -AI_BODY_GAIN * (rx * right.x + ry * right.y);
  const float lock = c.setup ? static_cast<float>(c.setup->steerLock) * PI / 180.0f : 0.0f;
  float angleWanted;
  if (c.wheelCount == 2) {
    angleWanted = std::clamp(b + a, -0.05f, 0.05f);
  } else {
    angleWanted = std::clamp(body + b + a + psi, alpha - beta, alpha + beta);
  }
  steeringTarget = lock > 0 ? std::clamp(-angleWanted / lock, -1.0f, 1.0f) : 0.0f;
}

void AiDriver::GatherSamples(float targetSpeed) {
  const Car& c = *car;
  const float mass = c.mass > 0 ? c.mass : 1.0f;
  // A tyre sliding past its peak slip carries its load at the share of
  // the peak it still reaches: peak slip over its slip.
  float grip = 0;
  for (const Wheel& w : c.wheels) {
    const float sliding = w.peakSlip > 0 ? std::min(1.0f, w.peakSlip / std::max(w.combinedSlip, w.peakSlip)) : 1.0f;
    grip += w.combinedSlip > w.peakSlip ? w.load * sliding : w.load;
  }
  gripSum += grip / mass;
  gripCount++;
  if (!(0.5f * targetSpeed < c.speed)) return;
  float largest = 0;
  bool touched = false;
  for (int axle = 0; axle < 2; axle++) {
    float sum = 0, weight = 0;
    for (const Wheel& w : c.wheels) {
      if ((w.axle ? 1 : 0) != axle) continue;
      float ratio = 1.0f;
      if (w.groundContact) {
        touched = true;
        ratio = w.peakSlip > 0 ? std::clamp(w.combinedSlip / w.peakSlip, 0.5f, 1.5f) : 1.0f;
      }
      sum += w.load * ratio;
      weight += w.load;
    }
    if (weight > 0.001f) largest = std::max(largest, sum / weight);
  }
  if (touched) {
    slipSum += largest;
    slipCount++;
  }
}

void AiDriver::LearnNode(int node) {
  const Car& c = *car;
  const int count = line.NodeCount();
  if (gripCount != 0 && learningNode >= 0 && learningNode < count && node >= 0 && node < count) {
    PathInfoNode& e = line.nodes[static_cast<size_t>(learningNode)];
    PathInfoNode& o = line.nodes[static_cast<size_t>(node)];
    const float factor = AI_SKILL_FACTOR[skill];
    const float g = gripSum / static_cast<float>(gripCount) * AI_LEARN_SCALE * factor;
    if (c.wheelCount == 4 && c.wheels.size() == 4) {
      const FloatVector n0 = Cross(c.wheels[2].contactPosition - c.wheels[1].contactPosition,
                                   c.wheels[3].contactPosition - c.wheels[0].contactPosition);
      const float length = Length(n0);
      if (length > 0) {
        const FloatVector n = n0 * (1.0f / length);
        e.bank = 0.8f * e.bank + 0.2f * (n.x * e.direction.y - n.y * e.direction.x);
      }
    }
    for (PathInfoNode* p : {&e, &o}) {
      const float rate = g > p->lateralGrip ? AI_LEARN_UP : AI_LEARN_DOWN;
      p->lateralGrip = p->lateralGrip * (1.0f - rate) + g * rate;
    }
    const float s = slipCount != 0 ? slipSum / static_cast<float>(slipCount) : 0.0f;
    if (slipCount != 0 && s > 0.001f) {
      float change;
      if (brakeTarget == 1.0f) {
        change = 0.925f;
      } else {
        const float m = factor / s;
        change = m > 1.0f ? 1.0f + 0.05f * (std::min(m, 1.5f) - 1.0f) : 1.0f + 0.15f * (std::max(m, 0.5f) - 1.0f);
      }
      for (PathInfoNode* p : {&e, &o}) {
        const float grown = change * p->longitudinalGrip;
        p->longitudinalGrip = grown >= 0.1f ? std::min(grown, p->lateralGrip) : 0.1f;
      }
    }
  }
  learningNode = node;
  gripCount = slipCount = 0;
  gripSum = slipSum = 0;
}

void AiDriver::Drive() {
  Car& c = *car;
  TrackPath* route = CurrentWorld ? CurrentWorld->aiPath : nullptr;
  // Without a place on the route the line is set up first.
  if (AiNode() == -1 && !SetUpLine(route)) return;
  // A lost driver, or a line of another route, does nothing; a finished
  // one stops.
  if (follower.lost || !route || line.NodeCount() != route->nodeCount) return;
  if (c.finished) {
    state = AIS_STOP;
    stateCounter = 0;
    Stop();
    return;
  }
  // Stuck and damage checks come once in 128 steps.
  const Race* race = CurrentRace;
  if (race && race->stepCounter % 128 == 0 && !CheckStuckAndDamage()) return;
  if (!LeaveNeutral()) return;
  // A route marked without traffic ignores the other cars.
  if (!(route->pathFlags & PATH_NO_TRAFFIC)) WatchOtherCars(*route);
  // The handbrake comes off; the targets stay as they were until the
  // prediction gives new ones.
  c.controls[CTL_HANDBRAKE] = 0;
  PathInfoNode r;
  float slope = 0;
  FloatVector h;
  FixedVector p;
  if (!Predict(*route, r, slope, h, p)) return;
  // Off the route, or stopping: full brake.
  if (CarNode(c) == -1 || state == AIS_STOP) {
    brakeTarget = 1;
    throttleTarget = steeringTarget = 0;
    return;
  }
  SetPedals(r, slope);
  Steer(r, h, p);
  // What the car did at this node teaches the path knowledge.
  GatherSamples(r.targetSpeed);
  if (learningNode != CarNode(c)) LearnNode(CarNode(c));
}

}  // namespace qov
