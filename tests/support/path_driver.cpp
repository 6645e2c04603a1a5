#include "tests/support/path_driver.h"

#include <algorithm>
#include <cmath>

namespace qov::testing {

namespace {

// Of the `count` nodes from `first` on (an index that may lie past either
// end of the path: it wraps round), the one nearest (x, y) by std::hypot;
// of equally near ones, `first + preferred` when it is one of them, else
// the first. That is the choice of a loop that starts from the preferred
// node and keeps each strictly nearer one in turn, and the driver's
// controls depend on those very bits. Answers first + k (unwrapped) and
// its hypot in `distance`.
// hypot is the dearest part of the driver, so the squared distance rules
// nodes out first. Both ends of each difference are 16.16 values, so dx
// and dy are exact; dx^2 + dy^2 then lies within 2^-51 of the true square
// and hypot within 2^-52 of the true distance. A node whose square exceeds
// the smallest square by more than a part in 10^9 is therefore farther by
// hypot than the node of that smallest square, and can be neither the
// nearest nor one of several equally near. The index wraps by a step and
// a compare, not a division, which costs more than the rest of the loop.
template <typename Point>
int FirstNearest(const std::vector<Point>& points, double x, double y, int first, int count, int preferred,
                 double& distance) {
  const int n = static_cast<int>(points.size());
  const int start = (first % n + n) % n;
  auto square = [&](int i) {
    const Point& p = points[static_cast<size_t>(i)];
    const double dx = p.x - x, dy = p.y - y;
    return dx * dx + dy * dy;
  };
  double smallest = 0;
  for (int k = 0, i = start; k < count; ++k, i = i + 1 == n ? 0 : i + 1) {
    const double s = square(i);
    if (k == 0 || s < smallest) smallest = s;
  }
  const double limit = smallest * (1.0 + 1e-9);
  int best = -1;
  double bestDistance = 0;
  for (int k = 0, i = start; k < count; ++k, i = i + 1 == n ? 0 : i + 1) {
    if (!(square(i) <= limit)) continue;
    const Point& p = points[static_cast<size_t>(i)];
    const double d = std::hypot(p.x - x, p.y - y);
    if (best < 0 || d < bestDistance || (d == bestDistance && k == preferred)) {
      best = k;
      bestDistance = d;
    }
  }
  distance = bestDistance;
  return first + best;
}

}  // namespace

PathDriver::PathDriver(const TrackPath& path, float grip) : grip_(grip) {
  const int n = path.nodeCount;
  for (int i = 0; i < n; ++i) {
    const FixedVector& p = path.nodes[static_cast<size_t>(i)].position;
    points_.push_back({p.x / 65536.0, p.y / 65536.0, 0, 0, 0});
  }
  for (int i = 1; i <= n; ++i) {
    const Point& a = points_[static_cast<size_t>(i - 1)];
    const Point& b = points_[static_cast<size_t>(i % n)];
    points_[static_cast<size_t>(i - 1)].next = std::hypot(b.x - a.x, b.y - a.y);
    length_ += points_[static_cast<size_t>(i - 1)].next;
    if (i < n) points_[static_cast<size_t>(i)].along = length_;
  }
  // The bend's radius from the turn of the line over a few nodes either
  // side; the speed a car takes it at with the grip assumed.
  for (int i = 0; i < n; ++i) {
    const Point& a = points_[static_cast<size_t>((i - 3 + n) % n)];
    const Point& b = points_[static_cast<size_t>(i)];
    const Point& c = points_[static_cast<size_t>((i + 3) % n)];
    double h1 = std::atan2(b.y - a.y, b.x - a.x), h2 = std::atan2(c.y - b.y, c.x - b.x);
    double turn = std::fabs(std::remainder(h2 - h1, 2 * M_PI));
    double span = std::hypot(c.x - a.x, c.y - a.y);
    double radius = turn > 1e-4 ? 0.5 * span / turn : 1e6;
    points_[static_cast<size_t>(i)].allowed = static_cast<float>(std::min(90.0, std::sqrt(grip_ * radius)));
  }
}

void PathDriver::Locate(const Car& car) {
  const double x = car.position.x / 65536.0, y = car.position.y / 65536.0;
  const int n = static_cast<int>(points_.size());
  // Lost (the car was put back somewhere): a search of the whole path.
  if (node_ >= 0 && offLine_ > 50.0f) node_ = -1;
  double distance = 0;
  if (node_ < 0) {
    node_ = FirstNearest(points_, x, y, 0, n, 0, distance);
    return;
  }
  // Near where it was: from 5 behind to 20 ahead, this node first among
  // equals.
  const int best = FirstNearest(points_, x, y, node_ - 5, 26, 5, distance);
  progress_ += best - node_;
  node_ = (best % n + n) % n;
  offLine_ = static_cast<float>(distance);
}

void PathDriver::Drive(Car& car) {
  Locate(car);
  const int n = static_cast<int>(points_.size());
  const double x = car.position.x / 65536.0, y = car.position.y / 65536.0;
  const float v = car.speed;
  // Pure pursuit of the point a lookahead ahead on the line.
  const double look = std::max(8.0, v * 0.7);
  int target = node_;  // wrapped as it goes
  double ahead = 0;
  while (ahead < look) {
    ahead += points_[static_cast<size_t>(target)].next;
    target = target + 1 == n ? 0 : target + 1;
  }
  const Point& t = points_[static_cast<size_t>(target)];
  const FloatVector local = RotateBack(car.orientation, {static_cast<float>(t.x - x), static_cast<float>(t.y - y), 0});
  const float l2 = local.x * local.x + local.y * local.y;
  // The turn wanted (1/m, positive to the left) and a counter to a yaw
  // beyond it, as a driver catches a sliding tail.
  const float wanted = 2.0f * -local.x / std::max(l2, 1.0f);
  const float yaw = car.angularVelocity.z, speed = std::max(v, 5.0f);
  const float angle = std::atan(car.wheelbase * (wanted - 1.5f * (yaw - speed * wanted) / speed));
  const float lock = car.setup ? car.setup->steerLock * 3.14159265f / 180.0f : 0.5f;
  // Positive angle: to the left; the steering control runs the other way.
  const float steer = std::clamp(angle / lock, -1.0f, 1.0f);
  // The fastest speed from which every bend ahead can still be braked for.
  // The root and its rounding to float never turn a smaller square into a
  // larger speed, so the root of the smallest square is the smallest of
  // the roots, to the bit, at the cost of one root.
  float allowed = 1e9f;
  double dist = 0, square = 0;
  bool any = false;
  for (int k = 0, i = node_; k < n && dist < v * v / grip_ + 40.0; ++k, i = i + 1 == n ? 0 : i + 1) {
    const Point& a = points_[static_cast<size_t>(i)];
    const Point& b = points_[static_cast<size_t>(i + 1 == n ? 0 : i + 1)];
    const double s = b.allowed * b.allowed + 2.0 * grip_ * 0.55 * dist;
    if (!any || s < square) square = s;
    any = true;
    dist += a.next;
  }
  if (any) allowed = std::min(allowed, static_cast<float>(std::sqrt(square)));
  // Off the line it slows down to find its way back.
  if (offLine_ > 3.0f) allowed = std::min(allowed, 15.0f);
  float throttle = 0, brake = 0;
  if (v < allowed - 1.0f) {
    throttle = std::clamp((allowed - v) * 0.3f, 0.2f, 1.0f);
  } else if (v > allowed + 0.5f) {
    brake = std::clamp(0.3f + (v - allowed) * 0.8f, 0.3f, 1.0f);
  } else {
    throttle = 0.25f;
  }
  // A light foot: less throttle while the driven tyres spin, less brake
  // while any tyre slides.
  float spin = 0, slide = 0;
  for (const Wheel& w : car.wheels) {
    const float over = w.peakSlip > 0.0f ? w.combinedSlip / w.peakSlip : 0.0f;
    if (w.driven) spin = std::max(spin, over);
    slide = std::max(slide, over);
  }
  // (Not from standstill: a tyre that holds a standing car slides at once.)
  throttleCap_ = std::clamp(throttleCap_ + (spin > 1.3f && v > 3.0f ? -0.08f : 0.02f), 0.1f, 1.0f);
  brakeCap_ = std::clamp(brakeCap_ + (slide > 1.5f ? -0.1f : 0.05f), 0.2f, 1.0f);
  throttle = std::min(throttle, throttleCap_);
  brake = std::min(brake, brakeCap_);
  auto pedal = [](float p) { return static_cast<uint16_t>(std::clamp(p, 0.0f, 1.0f) * 65535.0f + 0.5f); };
  car.controls[CTL_THROTTLE] = pedal(throttle);
  car.controls[CTL_BRAKE] = pedal(brake);
  car.controls[CTL_STEER] = static_cast<uint16_t>(std::clamp(32768.0f - steer * 32767.0f, 0.0f, 65535.0f));
  // The automatic gearbox never leaves neutral by itself (a car put back
  // on the road stands in neutral): a tap of the shift-up input, released
  // between taps, as a driver would.
  const bool inNeutral = car.gear == 1 && car.targetGear == 1;
  car.controls[CTL_SHIFT_UP] = inNeutral && !car.controls[CTL_SHIFT_UP] ? 1 : 0;
}

}  // namespace qov::testing
