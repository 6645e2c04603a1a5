// One instrument of the dashboard over the race view: an analogue dial
// with marks and a needle, the digital speed readout or the clock. The
// session owns seven and sets their kind, place and value every frame;
// drawing them belongs to the in-race displays.
#pragma once
#include <cstdint>

namespace qov {

enum DialKind : uint8_t {
  DIAL_DIGITAL_SPEED = 1,
  DIAL_NUMBERED = 2,
  DIAL_HALF_STEP = 3,
  DIAL_DECIMAL = 4,
  DIAL_CLOCK = 5,
  DIAL_GAUGE = 6,
};

struct DashboardDial {
  int32_t scaleMaximum = 0;  // the value at the end of the scale
  int32_t scaleStep = 0;     // the value between two marks
  int32_t warningMark = -1;  // marks from this value on are red; -1 none
  float centreX = 0, centreY = 0;  // interface units
  uint8_t kind = 0;          // DialKind
  uint8_t needle = 0;        // 1 after Init
  uint8_t spare[2] = {};
  float radiusX = 0, radiusY = 0;  // interface units
  float startAngle = 0;      // rad: the angle of scale value 0
  float angleRange = 0;      // rad from 0 to the maximum; negative turns clockwise
  const char* label = nullptr;
  float value = 0;           // the reading; -1 hides the needle

  // A dial of `maximum` with marks every `step`, its needle sweeping from
  // `start` through `range` radians; radii 0.1, the needle on.
  void Init(int maximum, int step, float start, float range, const char* text) {
    scaleMaximum = maximum;
    scaleStep = step;
    warningMark = -1;
    needle = 1;
    radiusX = radiusY = 0.1f;
    startAngle = start;
    angleRange = range;
    label = text;
    value = 0;
  }
};

}  // namespace qov
