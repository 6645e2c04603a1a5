// The target speeds of a racing line. Each node first gets the speed its
// corner allows; then a braking pass, backwards along the line, lowers the
// nodes before each slow one to what the car can brake from, and an
// acceleration pass, forwards, to what it can accelerate to.
#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "world/track_path.h"

namespace qov {

namespace {

// A node whose |curvature| is at most the grip share / 40000 (1/m) is a
// straight: nothing but the passes limits its speed.
constexpr float STRAIGHT_DIVISOR = 40000.0f;
// Rounds of the fixed-point iteration that finds the corner speed with
// downforce (the grip grows with the speed it allows).
constexpr int DOWNFORCE_ROUNDS = 5;
// 1 / 9.81: a deceleration in m/s2 as a share of gravity.
constexpr float PER_G = 0.101936795f;

// Horizontal distance (m) between two line points.
float HorizontalDistance(const FixedVector& a, const FixedVector& b) {
  float dx = static_cast<float>(int64_t{b.x} - a.x) / 65536.0f;
  float dy = static_cast<float>(int64_t{b.y} - a.y) / 65536.0f;
  return std::sqrt(dx * dx + dy * dy);
}

// Rise (m per m) from one point to another over their horizontal distance.
float Slope(const FixedVector& from, const FixedVector& to, float distance) {
  if (!(distance > 0)) return 0;
  return static_cast<float>(int64_t{to.z} - from.z) / 65536.0f / distance;
}

// A speed the passes can divide by: a value that is not a number, or one
// below the slowest line speed, becomes that speed.
float Drivable(float v) { return v >= AI_MIN_LINE_SPEED ? v : AI_MIN_LINE_SPEED; }

// The end of each pass's step: a new speed for node t. At or above t's
// target the carried speed becomes that target and t is unchanged
// (false); below, both take the new speed.
bool Lower(PathInfoNode& t, float reached, float& carried) {
  if (reached >= t.targetSpeed) {
    carried = t.targetSpeed;
    return false;
  }
  t.targetSpeed = carried = reached;
  return true;
}

// One pass over the line, backwards (braking) or forwards (accelerating):
// `step(from, to, carried)` works out node `to` from the node it is reached
// from. An open route runs from one end to the other; a closed one sweeps
// the whole ring and goes on round until a node keeps its speed, which
// happens within one more lap (a bound that also stops a line whose values
// are not numbers).
template <typename Step>
void RunPass(std::vector<PathInfoNode>& nodes, bool closed, bool backwards, Step step) {
  const int n = static_cast<int>(nodes.size());
  if (n <= 0) return;
  const int first = backwards ? (closed ? 0 : n - 1) : (closed ? n - 1 : 0);
  float carried = Drivable(nodes[static_cast<size_t>(first)].targetSpeed);
  auto from = [&](int t) { return backwards ? (t + 1) % n : (t + n - 1) % n; };
  auto next = [&](int t) { return backwards ? (t + n - 1) % n : (t + 1) % n; };
  if (!closed) {
    if (backwards) {
      for (int t = n - 2; t >= 0; --t) step(from(t), t, carried);
    } else {
      for (int t = 1; t < n; ++t) step(from(t), t, carried);
    }
    return;
  }
  int t = backwards ? n - 1 : 0;
  for (int i = 0; i < n; ++i, t = next(t)) step(from(t), t, carried);
  for (int i = 0; i < n; ++i, t = next(t)) {
    if (!step(from(t), t, carried)) break;
  }
}

// The speed of a corner the car holds with `grip` (m/s2 at rest) and
// `downforce`: v = sqrt((k + c v^2) grip g / |curvature|), from the speed
// without downforce on.
float CornerSpeed(float share, float surfaceGrip, float downforce, float curvature) {
  const float turn = std::fabs(curvature);
  float v = std::sqrt(share * surfaceGrip * AI_GRAVITY / turn);
  if (downforce > 0.0001f) {
    for (int i = 0; i < DOWNFORCE_ROUNDS; ++i) v = std::sqrt((share + downforce * v * v) * surfaceGrip * AI_GRAVITY / turn);
  }
  return v;
}

}  // namespace

void PathInfo::BuildSpeedProfile(const TrackPath& route, const AiCarValues& car, int skill) {
  const float k = 0.8f * AI_SKILL_FACTOR[ClampAiSkill(skill)] * AI_SPEED_SCALE;
  const float c = car.downforce;
  const int n = NodeCount();
  const bool closed = route.IsClosed();

  // Corner speeds.
  for (int i = 0; i < n; ++i) {
    PathInfoNode& p = nodes[static_cast<size_t>(i)];
    if (!closed && (i == 0 || i == n - 1)) {
      p.targetSpeed = 0;
    } else if (std::fabs(p.curvature) > k / STRAIGHT_DIVISOR) {
      p.targetSpeed = Drivable(CornerSpeed(k, p.surfaceGrip, c, p.curvature));
    } else {
      p.targetSpeed = AI_FREE_SPEED;
    }
  }

  // The step of both passes: the grip the tyres leave for braking or
  // accelerating at node t, after what its corner needs sideways at the
  // carried speed, becomes t's longitudinal grip; its lateral grip is what
  // the tyres give there.
  auto speedStep = [&](int from, int to, float& carried, float share) {
    PathInfoNode& t = nodes[static_cast<size_t>(to)];
    const float v = Drivable(carried);
    const float lateral = t.surfaceGrip * (c > 0.001f ? k + c * v * v : k) * AI_GRAVITY;
    const float need = v * v * std::fabs(t.curvature);
    float longitudinal = 0;
    if (need < lateral) {
      float r = need / lateral;
      longitudinal = share * std::sqrt(1.0f - r * r) * lateral;
    }
    t.lateralGrip = lateral;
    t.longitudinalGrip = longitudinal;
    const float d = HorizontalDistance(nodes[static_cast<size_t>(from)].point, t.point);
    const float reached = v + longitudinal * d / (v + longitudinal * d / v * 0.5f);
    return Lower(t, Drivable(reached), carried);
  };

  // Braking, backwards.
  const float brakeShare = std::min(k, car.brakeCapacity * PER_G);
  RunPass(nodes, closed, true, [&](int from, int to, float& carried) { return speedStep(from, to, carried, brakeShare); });
  // Acceleration, forwards: the engine's share falls with the speed.
  RunPass(nodes, closed, false, [&](int from, int to, float& carried) {
    return speedStep(from, to, carried, std::min(k, car.powerPerMass / Drivable(carried)));
  });
}

void PathInfo::BuildLearnedSpeedProfile(const TrackPath& route, const AiCarValues& car, int skill) {
  const float k = AI_SKILL_FACTOR[ClampAiSkill(skill)] * AI_LEARN_SCALE;
  const int n = NodeCount();
  const bool closed = route.IsClosed();
  auto grip = [&](int j) { return nodes[static_cast<size_t>(((j % n) + n) % n)].lateralGrip; };

  // Corner speeds from the learned grip, smoothed over seven nodes, and the
  // bank: leaning into the corner adds to the grip, away from it takes from
  // it. A corner whose grip cannot hold the bank's lean gets the slowest
  // line speed.
  for (int j = 0; j < n; ++j) {
    PathInfoNode& p = nodes[static_cast<size_t>(j)];
    if (!closed && (j == 0 || j == n - 1)) {
      p.targetSpeed = 0;
      continue;
    }
    p.targetSpeed = AI_FREE_SPEED;
    if (std::fabs(p.curvature) > k / STRAIGHT_DIVISOR) {
      float g = (grip(j - 3) + 2 * grip(j - 2) + 3 * grip(j - 1) + 4 * grip(j) + 3 * grip(j + 1) + 2 * grip(j + 2) +
                 grip(j + 3)) /
                16.0f;
      float u = std::fabs(p.bank * AI_GRAVITY);
      float held = p.curvature * p.bank > 0 ? g + u : g - u;
      p.targetSpeed = held > 0 ? Drivable(std::sqrt(held / std::fabs(p.curvature))) : AI_MIN_LINE_SPEED;
    }
  }

  // Braking, backwards from the node `from` that follows `to`: brakes, drag,
  // and the climb from `to` up to `from` slow the car; a descent takes from
  // the braking.
  const float drag = car.dragPerMass;
  RunPass(nodes, closed, true, [&](int from, int to, float& carried) {
    PathInfoNode& t = nodes[static_cast<size_t>(to)];
    const FixedVector& next = nodes[static_cast<size_t>(from)].point;
    const float v = Drivable(carried);
    const float d = HorizontalDistance(t.point, next);
    const float f = t.longitudinalGrip;
    const float vm = v + f * (d / v) * 0.5f;
    const float climb = Slope(t.point, next, d);
    const float reached = v + d / vm * (vm * vm * drag + climb * AI_GRAVITY + std::min(f, car.brakeCapacity));
    return Lower(t, Drivable(reached), carried);
  });
  // Acceleration, forwards: the engine (or the tyres, whichever gives less)
  // against the climb and the drag.
  RunPass(nodes, closed, false, [&](int from, int to, float& carried) {
    PathInfoNode& t = nodes[static_cast<size_t>(to)];
    const FixedVector& previous = nodes[static_cast<size_t>(from)].point;
    const float v = Drivable(carried);
    const float d = HorizontalDistance(previous, t.point);
    const float f = t.longitudinalGrip;
    const float vm = v + f * (d / v) * 0.5f;
    const float climb = Slope(previous, t.point, d);
    const float reached = v + d / vm * (std::min(f, car.powerPerMass / vm) - climb * AI_GRAVITY - vm * vm * drag);
    return Lower(t, Drivable(reached), carried);
  });
}

}  // namespace qov
