// A vector of the plane: screen offsets and the two components of a
// direction that the in-race displays draw with.
#pragma once
#include <cmath>

namespace qov {

struct Vector2 {
  float x = 0, y = 0;

  float Length() const { return std::sqrt(x * x + y * y); }
  float LengthSquared() const { return x * x + y * y; }
  // Scales to `length`; a zero vector stays zero (it has no direction to
  // keep) rather than becoming not-a-number.
  void SetLength(float length) {
    const float l = Length();
    if (l > 0.0f) {
      x *= length / l;
      y *= length / l;
    }
  }
  // Scales to length 1 and answers the former length (0 for a zero vector,
  // which stays as it is).
  float Normalise() {
    const float l = Length();
    if (l > 0.0f) {
      x /= l;
      y /= l;
    }
    return l;
  }
};

}  // namespace qov
