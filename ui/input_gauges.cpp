/*
 * Draws the steering gauge and the pedal bars as filled quads in screen units. DrawSteeringGauge
 * builds its arc and both needles from GaugeWedge, with SteeringGaugeAngle turning steering values
 * into needle angles. DrawPedalBars adds plain rectangles. Both end by flushing the quad batch,
 * which also holds whatever was added to it before.
 */
#include "ui/input_gauges.h"

#include <algorithm>
#include <cmath>

#include "core/colour.h"
#include "core/config.h"
#include "core/maths.h"
#include "graphics/colours.h"
#include "ui/interface_draw.h"

namespace qov {

namespace {

// The gauge's reach either side of straight up (rad) and its needles' half
// width (rad).
constexpr float GAUGE_REACH = 0.35f;
constexpr float NEEDLE_HALF = 0.006f;
constexpr int GAUGE_SEGMENTS = 12;

// Adds the piece of a ring between two angles, measured from straight up. The corners go round the
// outline, inner to outer at a0 and back at a1, so the quad does not cross itself. Separate x and
// y radii carry the aspect correction.
void GaugeWedge(float a0, float a1, float r0x, float r0y, float r1x, float r1y, float cy, uint32_t colour) {
  const float xs[4] = {r0x * Sin(a0), r1x * Sin(a0), r1x * Sin(a1), r0x * Sin(a1)};
  const float ys[4] = {cy - r0y * Cos(a0), cy - r1y * Cos(a0), cy - r1y * Cos(a1), cy - r0y * Cos(a1)};
  AddFilledQuad(xs, ys, colour);
}

}  // namespace

float SteeringGaugeRadiusX() { return 1.716f / ScreenAspectFactor(); }

float SteeringGaugeAngle(float value, float maximumAngle) {
  // Catches a lock of zero, a negative one and one that is not a number.
  if (!(maximumAngle > 0.0f)) return 0.0f;
  // A positive value swings the needle left: full lock gives -0.35. Nothing is clamped, so a value
  // beyond the lock leaves the arc.
  return -(GAUGE_REACH * value / maximumAngle);
}

void DrawSteeringGauge(const SteeringGaugeValues& g, float height) {
  // Every horizontal extent of the gauge is divided by the aspect factor
  // (a third of the display's in the three-screen mode), as the rest of
  // the interface does, so the arc keeps its shape on every display.
  const float aspect = ScreenAspectFactor();
  // The outer radius must stay equal to SteeringGaugeRadiusX.
  const float outerX = 1.716f / aspect, innerX = 1.704f / aspect;
  const float cy = 1.5f + height;
  const uint32_t text = PackColourXRGB(ClockTextColour.red, ClockTextColour.green, ClockTextColour.blue);
  const float start = -GAUGE_REACH, range = 2.0f * GAUGE_REACH;
  // Twelve wedges of about 0.058 rad; the end of one and the start of the next come from the same
  // expression, so they meet.
  for (int i = 0; i < GAUGE_SEGMENTS; ++i) {
    const float a0 = start + range * static_cast<float>(i) / GAUGE_SEGMENTS;
    const float a1 = start + range * static_cast<float>(i + 1) / GAUGE_SEGMENTS;
    GaugeWedge(a0, a1, innerX, 1.704f, outerX, 1.716f, cy, text);
  }
  // Needles reach 0.002 beyond the arc on both sides.
  const float needleInX = 1.702f / aspect, needleOutX = 1.718f / aspect;
  const float input = SteeringGaugeAngle(g.inputAngle, g.maximumAngle);
  GaugeWedge(input - NEEDLE_HALF, input + NEEDLE_HALF, needleInX, 1.702f, needleOutX, 1.718f, cy, 0xFF000000u);
  const float wheel = SteeringGaugeAngle(g.wheelAngle, g.maximumAngle);
  GaugeWedge(wheel - NEEDLE_HALF, wheel + NEEDLE_HALF, needleInX, 1.702f, needleOutX, 1.718f, cy,
             PackColourXRGB(ClockNeedleColour.red, ClockNeedleColour.green, ClockNeedleColour.blue));
  FlushQuadBatch();
}

void DrawPedalBars(float handbrake, float clutch, float brake, float throttle, float x, float y, float scale) {
  const float width = 0.03f * scale, height = 0.2f * scale;
  auto bar = [&](float value, float right, const Colour& c) {
    // Clamping passes on a value that is not a number, so that is turned into 0 first.
    const float v = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    // y runs down, so the bar grows by lowering its top: 0.5 at scale 1 is 0.1 high.
    AddFilledRect(right - width, y - height * v, right, y, PackColourXRGB(c.red, c.green, c.blue));
  };
  // The right edges step left by one bar width: from x 0.90 at scale 1 they are 0.90, 0.87, 0.84
  // and 0.81.
  bar(throttle, x, NamedColours[COLOUR_PASTEL_GREEN]);
  bar(brake, x - width, NamedColours[COLOUR_PASTEL_RED]);
  bar(clutch, x - 2 * width, NamedColours[COLOUR_PASTEL_BLUE]);
  bar(handbrake, x - 3 * width, NamedColours[COLOUR_GREY]);
  FlushQuadBatch();
}

}  // namespace qov
