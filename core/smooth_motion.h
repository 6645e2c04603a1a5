// One float quantity (a coordinate, an angle) moved from where it is, at
// the rate it already has, to a target within a given time, arriving with
// a chosen rate and no acceleration: its position is a polynomial of
// degree four in time. Camera channels, the look channels of the in-car
// views and an outside program's view moves use one channel each.
#pragma once

namespace qov {

struct SmoothMotion {
  float value = 0;     // the output
  float target = 0;    // value at the end of the move
  float rate = 0;      // per second: the output's derivative
  float elapsed = 0;   // s since the move started
  float duration = 0;  // s
  float startValue = 0;
  float startRate = 0;
  float a = 0;         // acceleration coefficient
  float b = 0;         // jerk coefficient
  float c = 0;         // fourth-order coefficient

  // Plans a move from the present value and rate; value and rate stay.
  // A duration of 0 or below (or not a number) ends the move at once: the
  // value is the target, the rate 0.
  void Start(float targetValue, float finalRate, float seconds);
  // Advances by dt seconds; past the end the channel rests at the target
  // with rate 0.
  void Step(float dt);
  // Stands still at `at`: value and target `at`, no rate, the move over.
  void Hold(float at);
};

}  // namespace qov
