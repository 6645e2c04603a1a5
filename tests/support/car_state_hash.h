// A hash of the whole state a car step carries from one step to the next:
// any change of a single bit of it changes the hash. The golden-value
// tests of the car step compare it.
#pragma once
#include <cstdint>
#include <cstring>

#include "car/car.h"

namespace qov::testing {

// FNV-1a over the bytes of each value.
struct StateHash {
  uint64_t h = 1469598103934665603ULL;
  template <typename T>
  void Add(const T& v) {
    unsigned char bytes[sizeof(T)];
    memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ULL;
  }
  void Add(const FloatVector& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
};

// A body's place and motion: position, orientation, velocity and
// angular momentum.
void HashBody(StateHash& s, const PhysicsObject& body);
// The car's motion, engine, wheels, tread and contact points.
void HashCar(StateHash& s, const Car& car);

}  // namespace qov::testing
