// The input gauges the race overlay and the controls screen share: the
// steering gauge (an arc with the input's and the wheel's needles) and the
// four pedal bars.
#pragma once

namespace qov {

// The wheel's angle and the input (rad) against the steering lock: a
// needle at either end of the arc is full lock.
struct SteeringGaugeValues {
  float wheelAngle = 0;
  float inputAngle = 0;
  float maximumAngle = 0.7853982f;  // pi / 4 until a car's lock is known
};

// The arc's centre lies 1.5 + `height` down the screen, so the gauge stands
// `height` below its place in the race.
void DrawSteeringGauge(const SteeringGaugeValues& gauge, float height);
// The needle's angle (rad from straight up) of a steering value.
float SteeringGaugeAngle(float value, float maximumAngle);
// The horizontal radius (screen units) of the gauge's outer arc.
float SteeringGaugeRadiusX();

// Four bars of the pedal values (0..1) standing on `bottomY`, leftwards
// from `rightX`: throttle, brake, clutch, handbrake; each 0.03 wide and
// 0.2 high at full travel, both times `scale`.
void DrawPedalBars(float handbrake, float clutch, float brake, float throttle, float rightX, float bottomY,
                   float scale = 1.0f);

}  // namespace qov
