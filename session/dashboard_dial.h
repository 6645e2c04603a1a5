// One instrument of the dashboard over the race view: an analogue dial
// with marks and a needle, the digital speed readout or the clock. The
// session owns seven and sets their kind, place and value every frame,
// then draws each through the screen batch.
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

  // Draws the dial: `textSize` and `markSize` scale its numbers and marks;
  // `dim` halves every colour.
  void Draw(float textSize, float markSize, int dim) const;
  // One needle quad at `angle` (rad) with its tip (tipX, tipY) from the
  // centre and its widths.
  void DrawNeedle(float angle, float tipX, float tipY, float widthX, float widthY, int dim) const;
};

// ---- What a dial shows, worked out apart from the drawing ----

// One scale mark: its value, its angle (rad), long or short, red from the
// warning mark on, and its number ("" for none).
struct DialMark {
  float value = 0;
  float angle = 0;
  bool isLong = false;
  bool red = false;
  char text[16] = {};
};
constexpr int DIAL_MAX_MARKS = 256;
// The marks of an analogue dial (kinds 2 to 6) from value 0 upwards; the
// count written, at most `capacity` (0 for the digital readout).
int DialMarks(const DashboardDial& dial, DialMark* marks, int capacity);
// The needle's angle (rad) for the dial's value (kinds 2, 3, 4 and 6).
float DialNeedleAngle(const DashboardDial& dial);
// The clock's hands (rad) at a local time.
void ClockHandAngles(const DashboardDial& dial, int hour, int minute, float* hourAngle, float* minuteAngle);
// The digital readout of a speed (m/s): the whole speed in km/h
// (`milesKm` 1) or mph, and its digits as drawn, hundreds, tens and units
// ("" for a digit left out). False from 1000 on: nothing is drawn.
bool DigitalSpeedDigits(float speed, int milesKm, int* shown, char digits[3][2]);

// The local time the clock shows: read at most once a minute of the game
// clock, through the reader in place (ReadComputerTime unless another is
// put in place, as tests do to show a time of their own).
using LocalTimeReader = void (*)(int* hour, int* minute);
void UseDialTimeReader(LocalTimeReader reader);
void ReadComputerTime(int* hour, int* minute);
// The clock reads the time again at its next draw.
void ResetDialClock();

}  // namespace qov
