// A scripted driver for the tests that lap a track: it follows the track's
// driving path by pure pursuit and drives at the speed the path's bends
// allow, braking for them in time. It knows nothing of the car's physics
// beyond the grip it assumes.
#pragma once
#include <vector>

#include "car/car.h"
#include "world/track_path.h"

namespace qov::testing {

class PathDriver {
 public:
  // `grip` the sideways and braking acceleration it drives to (m/s^2).
  PathDriver(const TrackPath& path, float grip);
  // The node nearest the car, searched from where it was.
  void Locate(const Car& car);
  // Sets the car's steering, throttle and brake for this step.
  void Drive(Car& car);
  int node() const { return node_; }
  // Nodes passed in all, forwards (a lap is nodeCount of them).
  int progress() const { return progress_; }
  // Metres from the car to the centre line.
  float offLine() const { return offLine_; }
  float allowedAt(int i) const { return points_[static_cast<size_t>(i)].allowed; }

 private:
  struct Point {
    double x, y;
    float allowed;  // m/s through this node
    double along;   // m from node 0
    double next;    // m to the next node
  };
  std::vector<Point> points_;
  double length_ = 0;
  float grip_;
  int node_ = -1;
  int progress_ = 0;
  float offLine_ = 0;
  float throttleCap_ = 1, brakeCap_ = 1;
};

}  // namespace qov::testing
