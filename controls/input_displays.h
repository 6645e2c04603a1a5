// The input displays of the controls screen: the steering gauge and the
// four pedal bars. The front-end screens draw the race overlay's own.
#pragma once

namespace qov {

struct SteeringGauge {
  float value = 0;               // -1..1, positive to the right
  float halfRange = 0.7853982f;  // rad of needle swing at full lock (pi / 4)
};

void DrawSteeringGauge(const SteeringGauge& gauge, float scale);
// Each 0..1.
void DrawPedalBars(float throttle, float brake, float clutch, float handbrake, float scale, float alpha);

}  // namespace qov
