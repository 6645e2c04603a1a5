// Engineering displays of one car's wheels, drawn straight into the screen
// batch over whatever the screen shows: the force diagram of one axle seen
// from behind (linkage, stub axle, camber wedge, tyre cross-section, the
// contact point's travel and the contact line, with camber, kingpin
// inclination, caster, scrub and track as text), and the small per-wheel
// panels of tyre temperatures, wear and dirt, and of suspension damage.
// Positions are screen units (-1..1, y down).
#pragma once
#include <cstdint>

namespace qov {

class Car;
class TyreSpec;
struct Wheel;

// The corners of a thick line between two points: the perpendicular
// (y1 - y2, x2 - x1) scaled to `halfWidth`, its vertical part times
// `aspect`, added to and taken from each end. False (and nothing written)
// for two points that coincide: such a line has no direction and draws
// nothing.
bool ThickLineCorners(float halfWidth, float aspect, float x1, float y1, float x2, float y2, float xs[4],
                      float ys[4]);
// The quad of ThickLineCorners in the screen batch.
void DrawThickLine(float halfWidth, float aspect, float x1, float y1, float x2, float y2, uint32_t colour);

// The colour ramp of a tyre temperature against the ideal one (both K):
// black 50 K or more below, through blue and green to red 25 K or more
// above.
uint32_t TyreTemperatureColour(float temperature, float ideal);

// "Rigid", "Trailing Arm", "Front Fork", "MacPherson Strut", "Double
// Wishbone", "Trailing Arm" by suspension type 0..5.
const char* SuspensionTypeName(int type);

// The geometry texts of one wheel of the diagram, in degrees and metres.
struct WheelGeometryValues {
  float camber = 0;       // deg, signed as seen on its side of the car
  float inclination = 0;  // deg: kingpin inclination
  float caster = 0;       // deg
  float scrub = 0;        // m: the contact point's lateral offset from the steering axis at the ground
};
// `s` is -1 for the left side, +1 for the right; the wheel's geometry is
// taken as it stands.
WheelGeometryValues WheelGeometry(const Wheel& wheel, const TyreSpec& spec, int s);

// One axle's diagram (axle 0 rear, 1 front) in the box at (x, y) of
// width w and height h.
void DrawCarForceDiagram(const Car& car, int axle, float x, float y, float w, float h);
// One wheel's panel; `compact` places it for the cockpit views, `remote`
// for a car driven elsewhere (no wear and no temperatures). The bars'
// newly-damaged bytes (2) become 1 once drawn: the yellow shows for one
// frame per new damage.
void DrawTyreInfo(const Wheel& wheel, const TyreSpec& spec, int compact, int remote);
void DrawSuspensionBars(Wheel& wheel, const TyreSpec& spec, int compact);
// The centre of a wheel's panel.
void WheelPanelCentre(const Wheel& wheel, int compact, float* x, float* y);
// A label beside a bar: right of x for side +1, else ending left of it.
void DrawBarLabel(float x, const char* text, int side, float y);

}  // namespace qov
