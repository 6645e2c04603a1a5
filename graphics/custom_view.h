// The driver's eye of the viewed car: the in-car view's pitch and heading,
// the mirror's offset and a free "custom" view with its own eye offset and
// style. One record for the program, held for one car model (the first two
// characters of its code) and kept in data\misc\<two characters>.cvw
// (magic QOVCVW, version 3).
#pragma once
#include <cstdint>

namespace qov {

// What the custom view draws of the viewed car.
enum CustomViewStyle {
  CUSTOM_NO_DRAW = 0,
  CUSTOM_WHEELS = 1,
  CUSTOM_EXTERNAL = 2,
  CUSTOM_EXTERNAL_AHEAD = 3,  // external while looking ahead, else as no draw
};

constexpr int CUSTOM_VIEW_VERSION = 3;

struct CustomViewRecord {
  int32_t style = CUSTOM_WHEELS;
  int32_t clocksMode = 2;        // instruments: 0 off, 1 real, 2 virtual
  float offsetX = 0;             // m: replaces the eye's x
  float offsetY = 0;             // m: added to the eye's forward position
  float offsetZ = 0;             // m: added to the eye's height
  float customPitch = 0;         // rad
  float customRotation = 0;      // rad
  float inCarPitch = 0;          // rad
  float inCarRotation = 0;       // rad
  float mirrorLateral = 0;       // m (negated for the other driving side)
  float mirrorVertical = 0;      // m down
  char heldName[3] = {};         // the car name held, empty for none
};

extern CustomViewRecord CustomView;

// The limits the view options page keeps the values in; a file's values
// are held to them as well.
struct CustomViewLimits {
  float low, high;
};
extern const CustomViewLimits CUSTOM_OFFSET_X, CUSTOM_OFFSET_Y, CUSTOM_OFFSET_Z, CUSTOM_PITCH, CUSTOM_ROTATION,
    IN_CAR_PITCH, IN_CAR_ROTATION, MIRROR_LATERAL, MIRROR_VERTICAL;

bool HasCustomViewName();
// The defaults; the held name stays.
void ResetCustomView();
// Holds the car name (the code's first two characters) and reads its
// file. A code shorter than two characters changes nothing. A missing file
// leaves the defaults; a file that is cut short, holds a value that is not
// a number or a style or clocks mode the view does not have is refused
// whole (the defaults stay) and named in deb.log; values beyond the
// options page's limits are held to them.
void LoadCustomView(const char* carCode);
// Writes the held car's file; nothing without a held name.
void SaveCustomView();
// The path of the held car's file ("data\misc\%s.cvw"); false without a
// held name.
bool CustomViewPath(char* out, int size);

// The driver's resting head heading (rad): the custom rotation in the
// custom view (4), the in-car rotation otherwise.
float InCarHeadAngle(int viewMode);

}  // namespace qov
