/*
 * Draws the live wheel displays: a front or rear view of one axle with its suspension, tyres and
 * alignment figures, and panels per wheel for tyre heat and wear or for suspension damage. Each
 * drawing function reads the wheel and tyre data, works out positions, temperatures or bar lengths
 * through the helpers, and hands over lines, boxes and text. Quads and triangles gather in one
 * batch, discs and characters in another, so the flushes between them decide what lies on top. The
 * drawing leaves the wheels as they are, except that the suspension panel marks a fresh bend as
 * seen.
 */
#include "session/force_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "car/car.h"
#include "car/tyre_tables.h"
#include "core/colour.h"
#include "core/fixed.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "core/input_state.h"
#include "core/vector2.h"
#include "graphics/colours.h"
#include "ui/font_draw.h"
#include "ui/interface_draw.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/track_queries.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES = 180.0f / PI;

constexpr uint32_t RED = 0xFFFF0000u, YELLOW = 0xFFFFFF00u, BLUE = 0xFF0000FFu, BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu, TEAL = 0xFF008080u, DARK_GREY = 0xFF404040u, GREY = 0xFF808080u;
constexpr uint32_t PROFILE_GREY = 0xFFD0D0D0u, ORANGE = 0xFFFF8000u, BROWN = 0xFFA06020u, LABEL = 0xFFE0E0E0u;
// The camber wedge: leaning out of the car, or into it.
constexpr uint32_t WEDGE_OUT = 0xFF7FF070u, WEDGE_IN = 0xFF708070u;

// The tyre section of the wheel panels.
constexpr float SECTION_UNIT = 0.003f, SECTION_SCALE = 0.4f;
constexpr float BAR_WIDTH = 0.031992f;
constexpr float PANEL_CHAR_W = 0.01725f, PANEL_CHAR_H = 0.03f;

// The diagram's mapping from a wheel's lateral and vertical coordinates
// (m, car axes) to the screen.
struct DiagramFrame {
  // (cx, cy) is the screen point of the car's origin, d the screen width of a metre and e the
  // screen height of one. e is negative, since the screen's y grows downwards, and holds the
  // aspect factor so that circles keep their shape.
  float cx, cy, d, e, aspect;
  float X(float lateral) const { return cx + d * lateral; }
  float Y(float vertical) const { return cy + e * vertical; }
};

void Dot(const DiagramFrame& f, float lateral, float vertical, float radius, uint32_t colour, int segments = 12) {
  // The text batch draws discs; the boxes and lines drawn before it go
  // first.
  FlushQuadBatch();
  DrawDisc(segments, f.X(lateral), f.Y(vertical), radius, colour, 1);
  // The disc goes out at once, so that lines added after it are drawn over it.
  FlushTextBatch();
}

void Line(const DiagramFrame& f, float half, float l1, float v1, float l2, float v2, uint32_t colour) {
  DrawThickLine(half, f.aspect, f.X(l1), f.Y(v1), f.X(l2), f.Y(v2), colour);
}

// With `right` set, x is the right edge of the text and its measured width is taken off first.
void Text(const char* text, float x, float y, float w, float h, uint32_t colour, bool right) {
  const int page = InterfaceCodePage();
  if (right) x -= TextWidth(text, w, page);
  DrawTextWithCursor(text, x, y, w, h, colour, CURSOR_NONE, page);
}

// The profile's lines, and their mirror image below the axle.
void DrawTyreProfileLines(const DiagramFrame& f, const TyreSpec& spec, float px, float pz, float e1x, float e1z,
                          float ux, float uz, float half) {
  for (int mirror = 0; mirror < 2; ++mirror) {
    const float sign = mirror ? -1.0f : 1.0f;
    for (int i = 0; i < spec.edgeCount; ++i) {
      const int a = spec.edges[i].points[0], b = spec.edges[i].points[1];
      // An edge naming a point outside the profile is skipped rather than read past the table.
      if (a < 0 || a >= spec.pointCount || b < 0 || b >= spec.pointCount) continue;
      const ProfilePoint& pa = spec.points[a];
      const ProfilePoint& pb = spec.points[b];
      const uint32_t colour = pa.kind[0] == PROFILE_RIM ? BLACK : PROFILE_GREY;
      // A profile point's x runs along the axle direction e1 and its y along the wheel's upward
      // direction u, both from the wheel centre (px, pz). The mirror pass flips only the u part,
      // which gives the lower half of the tyre.
      const float al = px + pa.x * e1x + sign * pa.y * ux, av = pz + pa.x * e1z + sign * pa.y * uz;
      const float bl = px + pb.x * e1x + sign * pb.y * ux, bv = pz + pb.x * e1z + sign * pb.y * uz;
      Line(f, half, al, av, bl, bv, colour);
      // Discs as wide as the line round off its ends, so that edges meeting at an angle leave no
      // notch.
      Dot(f, al, av, half, colour, 6);
      Dot(f, bl, bv, half, colour, 6);
    }
  }
}

// The last wheel of the axle on the side (j 0 left, 1 right).
const Wheel* AxleWheel(const Car& car, int axle, int j) {
  const Wheel* found = nullptr;
  for (const Wheel& w : car.wheels) {
    // Any axle value other than zero counts as 1, the front axle.
    if ((w.axle ? 1 : 0) != axle) continue;
    if ((j == 0) == (w.side == -1.0f)) found = &w;
  }
  return found;
}

// Height in metres of the axle's middle above the ground below it. The axle's offset along the car
// is turned into world directions first, so on a pitched car the front and rear heights differ.
// Positions are fixed point, 65536 to the metre.
float AxleHeight(const Car& car, int axle) {
  const FloatVector forward = Rotate(car.orientation, FloatVector{0, 1, 0});
  const float offset = car.axleY[axle ? 1 : 0];
  const int32_t x = car.position.x + FixedOfMetres(forward.x * offset);
  const int32_t y = car.position.y + FixedOfMetres(forward.y * offset);
  const int32_t z = car.position.z + FixedOfMetres(forward.z * offset);
  const int32_t ground = WorldHeightAt(x, y, z, false);
  return static_cast<float>(z - ground) / 65536.0f;
}

uint32_t Ramp(float t, float ideal) { return TyreTemperatureColour(t, ideal); }

float IdealKelvin(const TyreSpec& spec) {
  return TyreIdealTemperatureTable[CompoundIndex(spec.compound)].idealCelsius + 273.15f;
}

// The segment of the tread that touches the road now (0 for a remote
// car, which keeps one).
int ShownSegment(const Wheel& w, int remote) {
  if (remote) return 0;
  // Rounds the rotation to sixteenths of a turn and takes the segment half a turn away. The mask
  // wraps negative results as well: angle 0 gives -8 & 15 = 8, and half a turn gives 8 - 8 = 0.
  const int n = static_cast<int>(std::lround(16.0f * w.rotationAngle / (2.0f * PI)));
  return (n - 8) & 15;
}

// Temperature in kelvin: the stored energy over the heat capacity of the zone's rubber, area times
// thickness times heat per volume. A zone worn to nothing answers 0, which the colour ramp shows
// as black.
float ZoneTemperature(const TreadZone& z, const TyreSpec& spec) {
  const float capacity = spec.zoneArea * z.thickness * RUBBER_HEAT;
  return capacity > 0 ? z.treadEnergy / capacity : 0.0f;
}

float SurfaceTemperature(const TreadZone& z, const TyreSpec& spec) {
  // The surface layer is taken as a thousandth of the tyre radius thick, 0.3 mm at a radius of 0.3
  // m, whatever tread is left beneath it.
  const float capacity = spec.zoneArea * spec.radius * 0.001f * RUBBER_HEAT;
  return capacity > 0 ? z.surfaceEnergy / capacity : 0.0f;
}

float WallTemperature(float energy, const TyreSpec& spec) {
  // The wall is taken as 1.5% of the radius thick, 4.5 mm at 0.3 m.
  const float capacity = spec.radius * 0.015f * spec.sidewallArea * RUBBER_HEAT;
  return capacity > 0 ? energy / capacity : 0.0f;
}

void DrawTyreSection(const TyreSpec& spec, const Wheel& w, float unit, float aspect, float xs, float ys, float x,
                     float y, int remote) {
  const float ideal = IdealKelvin(spec);
  const float air = w.airMass > 0 ? w.airHeat / (w.airMass * AIR_HEAT) : 0.0f;
  const float rim = spec.rimVolume > 0 ? w.rimHeat / (spec.rimVolume * RIM_HEAT) : 0.0f;
  const uint32_t airColour = w.flat ? BLACK : Ramp(air, ideal);
  const uint32_t rimColour = Ramp(rim, ideal);
  const float side = w.side < 0 ? -1.0f : 1.0f;
  // Heights are measured from just inside the rim, so that the bottom of the section lands on y.
  const float base = spec.rimRadius - 0.005f;
  auto px = [&](int i) { return x + xs * side * spec.points[i].x; };
  auto py = [&](int i, float offset = 0.0f) { return y + ys * (spec.points[i].y - base) - offset; };
  // The tables below name points up to 13 and edges up to 10 directly, so a profile lacking the
  // fixed ones is not drawn.
  if (spec.pointCount < PROFILE_FIXED_POINTS || spec.edgeCount < PROFILE_FIXED_EDGES) return;
  // The air inside, between the rim and the tread.
  static const int strip[9][3] = {{12, 0, 13}, {0, 7, 13}, {0, 1, 7}, {1, 6, 7}, {1, 8, 6},
                                  {8, 9, 6},   {8, 2, 9},  {2, 5, 9}, {2, 4, 5}};
  // The left wheels' profile is mirrored: their triangles go round the
  // other way, and would be culled as faces turned away.
  for (const auto& t : strip) {
    const int b = side > 0 ? t[1] : t[2], c = side > 0 ? t[2] : t[1];
    AddFilledTriangle(px(t[0]), py(t[0]), px(b), py(b), px(c), py(c), airColour);
  }
  FlushQuadBatch();
  // One segment supplies the tread and sidewall colours; the air and the rim are common to the
  // whole wheel.
  const TreadSegment& seg = w.segments[ShownSegment(w, remote)];
  uint32_t zoneColour[3];
  float zoneFraction[3];
  for (int i = 0; i < 3; ++i) {
    zoneColour[i] = Ramp(ZoneTemperature(seg.zones[i], spec), ideal);
    // Tread left as a share of 3% of the radius: at 0.3 m the full measure is 9 mm, and 4.5 mm
    // gives 0.5.
    zoneFraction[i] = spec.radius > 0 ? seg.zones[i].thickness / (0.03f * spec.radius) : 0.0f;
  }
  const uint32_t wall0 = Ramp(WallTemperature(seg.sidewallEnergy[0], spec), ideal);
  const uint32_t wall1 = Ramp(WallTemperature(seg.sidewallEnergy[1], spec), ideal);
  const bool right = side > 0;
  // Drawing order of the edges. The first four have no discs; the later ones are drawn over them
  // with rounded ends, and the middle tread zone comes last.
  static const int order[11] = {2, 6, 9, 10, 0, 1, 3, 5, 7, 8, 4};
  for (int k = 0; k < 11; ++k) {
    const int line = order[k];
    float half = unit, raise = 0;
    uint32_t colour;
    if (line >= 3 && line <= 5) {
      // The left wheel's section is mirrored, so the outer zones change edges: zone 0 belongs to
      // edge 3 on a right wheel and to edge 5 on a left one. Edge 4 is the middle zone on both.
      const int zone = line == 4 ? 1 : (line == 3) == right ? 0 : 2;
      // Tread is drawn thicker the more rubber is left, and lifted by half its half width. A full
      // zone at unit 0.003 is raised by 0.003 and has a half width of 0.006; an empty zone has no
      // width.
      raise = unit * zoneFraction[zone];
      half = 2.0f * raise;
      colour = zoneColour[zone];
    } else if (line >= 6 && line <= 8) {
      colour = right ? wall1 : wall0;
    } else if (line <= 2) {
      colour = right ? wall0 : wall1;
    } else {
      colour = rimColour;
    }
    const int a = spec.edges[line].points[0], b = spec.edges[line].points[1];
    if (a < 0 || a >= spec.pointCount || b < 0 || b >= spec.pointCount) continue;
    DrawThickLine(half, aspect, px(a), py(a, raise), px(b), py(b, raise), colour);
    if (k >= 4) {
      FlushQuadBatch();
      DrawDisc(6, px(a), py(a, raise), half, colour, 1);
      DrawDisc(6, px(b), py(b, raise), half, colour, 1);
      FlushTextBatch();
    }
  }
  FlushQuadBatch();
}

// The panel is 0.24 by 0.16 around its centre. The bars and the tyre section are placed by offsets
// from that same centre, so a change of size here has to be matched there.
void PanelBox(float cx, float cy) {
  static const Colour black = {0, 0, 0, 0};
  DrawButtonBoxBlended(&black, 0, cx - 0.12f, cy - 0.08f, cx + 0.12f, cy + 0.08f, 0, 0);
}

}  // namespace

bool ThickLineCorners(float halfWidth, float aspect, float x1, float y1, float x2, float y2, float xs[4],
                      float ys[4]) {
  // A vector at right angles to the line, set to the half width and then scaled in y by the
  // aspect. From (0, 0) to (1, 0) with half width 0.1 and aspect 1 it is (0, 0.1), which gives
  // corners at y 0.1 and -0.1 on each end.
  Vector2 n{y1 - y2, x2 - x1};
  // A line without length has no direction to stand at right angles to. The negated test also
  // turns away coordinates that are not numbers; the corners are then left unwritten.
  if (!(n.LengthSquared() > 0.0f)) return false;
  n.SetLength(halfWidth);
  n.y *= aspect;
  xs[0] = x1 + n.x, ys[0] = y1 + n.y;
  xs[1] = x1 - n.x, ys[1] = y1 - n.y;
  xs[2] = x2 - n.x, ys[2] = y2 - n.y;
  xs[3] = x2 + n.x, ys[3] = y2 + n.y;
  return true;
}

void DrawThickLine(float halfWidth, float aspect, float x1, float y1, float x2, float y2, uint32_t colour) {
  float xs[4], ys[4];
  if (ThickLineCorners(halfWidth, aspect, x1, y1, x2, y2, xs, ys)) AddFilledQuad(xs, ys, colour);
}

// Colours by the distance from the ideal in bands of 25 degrees: black up to 50 below, rising to
// blue at 25 below, to green at the ideal and to red at 25 above. At 12.5 below, f is 0.5, so
// green and blue are both 128. Only the difference counts, so both temperatures need the same
// unit.
uint32_t TyreTemperatureColour(float temperature, float ideal) {
  const float d = temperature - ideal;
  auto channel = [](float f) { return std::clamp(static_cast<int>(std::lround(f * 255.0f)), 0, 255); };
  if (!(d > -50.0f)) return BLACK;  // also a temperature that is not a number
  if (d < -25.0f) return PackColourXRGB(0, 0, channel((d + 50.0f) * 0.04f));
  if (d < 0.0f) {
    const float f = (d + 25.0f) * 0.04f;
    return PackColourXRGB(0, channel(f), channel(1.0f - f));
  }
  if (d < 25.0f) {
    const float f = d * 0.04f;
    return PackColourXRGB(channel(f), channel(1.0f - f), 0);
  }
  return RED;
}

const char* SuspensionTypeName(int type) {
  switch (type) {
    case 0: return TX_3g_susrigid;
    case 1: return TX_3g_sustrail;
    case 2: return TX_3g_susffork;
    case 3: return TX_3g_susmacph;
    case 4: return TX_3g_susdwish;
    case 5: return TX_3g_sustrail;
    default: return "";
  }
}

// `s` is -1 for the left wheel and 1 for the right, so that a lean towards the car's middle has
// the same sign on both. The wheel's axes and pivot have to be up to date, which
// DrawCarForceDiagram sees to with UpdateGeometry.
WheelGeometryValues WheelGeometry(const Wheel& w, const TyreSpec& spec, int s) {
  WheelGeometryValues v;
  const float sp = w.side < 0 ? -1.0f : 1.0f;
  const FloatVector& a = w.steeringAxis;
  v.camber = WheelCamberDegrees(w);
  // Keeps the divisions finite when the steering axis lies almost flat.
  const float vertical = std::fabs(a.z) > 1e-6f ? a.z : 1e-6f;
  // Positive when the top of the axis leans inwards: on the right wheel a.x = -0.2 with a.z = 1
  // gives about 11.3 degrees, as does a.x = 0.2 on the left.
  const float theta = Atan(-static_cast<float>(s) * a.x / vertical);
  v.inclination = theta * DEGREES;
  v.caster = Atan(-a.y / vertical) * DEGREES;
  // The contact point below the wheel centre, the centre beside the
  // upright by the stub axle.
  const float px = w.pivot.x + sp * spec.hubOffset * w.camberAxis.x;
  const float pz = w.pivot.z + sp * spec.hubOffset * w.camberAxis.z;
  const float r = spec.TyreRadius();
  const float ux = -w.camberAxis.z * sp, uz = w.camberAxis.x * sp;
  const float cx = px - r * ux, cz = pz - r * uz;
  // The contact point's outward distance from the pivot, less what the axis's inclination accounts
  // for over the drop to the ground. At 0.10 m outwards, a sine of 0.2 and a drop of 0.3 m leave
  // 0.04 m.
  v.scrub = (cx - w.pivot.x) * sp - Sin(theta) * (w.pivot.z - cz);
  return v;
}

void DrawCarForceDiagram(const Car& car, int axle, float x0, float y0, float w, float h) {
  static const Colour boxGrey = {148, 148, 148, 0};
  DrawButtonBoxBlended(&boxGrey, 0, x0, y0, x0 + w, y0 + h, 0, 0);
  const float aspect = ScreenAspectFactor();
  // A car with no usable size is drawn as if it measured 2 m, which keeps the scale below finite.
  const float size = car.sizeValue > 0.1f ? car.sizeValue : 2.0f;
  DiagramFrame f;
  f.aspect = aspect;
  // The car's size takes up 45% of the box's width: a size of 1.8 m in a box 0.8 wide gives 0.2
  // per metre.
  f.d = 0.45f * w / size;
  f.e = -f.d * aspect;
  f.cx = x0 + 0.5f * w;
  // Puts the ground at 85% of the box's height. As e is negative, adding e times the axle height
  // lifts the car's origin above that line.
  f.cy = y0 + 0.85f * h + f.e * AxleHeight(car, axle);
  const float W1 = 0.004f * w, W2 = 0.006f * w, W3 = 0.003f * w, jointRadius = 0.012f * w;
  const float charW = 0.02f * w, charH = 0.04f * h;
  const TyreSpec& spec = car.tyreSpecs[axle ? 1 : 0];
  float contactLateral[2] = {}, contactVertical[2] = {};
  int drawn = 0;
  for (int j = 0; j < 2; ++j) {
    const Wheel* source = AxleWheel(car, axle, j);
    if (!source) continue;
    const int s = j == 0 ? -1 : 1;
    // The geometry is worked out on a copy, so drawing doesn't change the car's own wheel.
    Wheel wheel = *source;
    wheel.UpdateGeometry(spec);
    const float sp = wheel.side < 0 ? -1.0f : 1.0f;
    const float L = spec.hubHeight;
    const FloatVector& A = wheel.steeringAxis;
    const FloatVector& U = wheel.pivot;
    // The two ends of the upright, hubHeight from the pivot each way along the steering axis; the
    // arms and struts below are joined to them.
    const float topL = U.x + L * A.x, topV = U.z + L * A.z;
    const float lowL = U.x - L * A.x, lowV = U.z - L * A.z;
    if (wheel.suspensionType == SUSPENSION_SWING_ARM) {
      Line(f, W2, wheel.strutTop.x, wheel.strutTop.z, topL, topV, RED);
      Line(f, W2, wheel.lowerPivot.x, wheel.lowerPivot.z, lowL, lowV, YELLOW);
      Line(f, W2, lowL, lowV, topL, topV, BLUE);
      Dot(f, wheel.strutTop.x, wheel.strutTop.z, jointRadius, BLACK);
      Dot(f, wheel.lowerPivot.x, wheel.lowerPivot.z, jointRadius, BLACK);
      Dot(f, lowL, lowV, jointRadius, BLACK);
    } else if (wheel.suspensionType == SUSPENSION_WISHBONE) {
      // Here the strut stands on the lower end of the upright and the upper arm holds the top; on
      // a swing arm the strut goes to the top. Other suspension types get no arms.
      Line(f, W2, wheel.strutTop.x, wheel.strutTop.z, lowL, lowV, RED);
      Line(f, W2, wheel.lowerPivot.x, wheel.lowerPivot.z, lowL, lowV, YELLOW);
      Line(f, W2, wheel.upperPivot.x, wheel.upperPivot.z, topL, topV, YELLOW);
      Line(f, W2, lowL, lowV, topL, topV, BLUE);
      Dot(f, wheel.strutTop.x, wheel.strutTop.z, jointRadius, BLACK);
      Dot(f, wheel.lowerPivot.x, wheel.lowerPivot.z, jointRadius, BLACK);
      Dot(f, wheel.upperPivot.x, wheel.upperPivot.z, jointRadius, BLACK);
      Dot(f, lowL, lowV, jointRadius, BLACK);
      Dot(f, topL, topV, jointRadius, BLACK);
    }
    // The stub axle to the wheel centre, the wedge and the tyre there.
    const float S = spec.hubOffset;
    const float axL = wheel.camberAxis.x, axV = wheel.camberAxis.z;
    const float pL = U.x + sp * S * axL, pV = U.z + sp * S * axV;
    if (S != 0.0f) Line(f, W2, U.x, U.z, pL, pV, BLUE);
    const float r = spec.TyreRadius();
    // The wheel plane's upward direction and the axle outwards.
    const float uL = -axV * sp, uV = axL * sp;
    const float e1L = axL * sp, e1V = axV * sp;
    {
      // The wedge runs from the contact point up the wheel plane for 2.2 radii, then level to the
      // point straight above the contact, so its width shows the lean. An upright wheel leaves it
      // no width.
      const float aL = pL - r * uL, aV = pV - r * uV;
      const float bL = pL + 1.2f * r * uL, bV = pV + 1.2f * r * uV;
      // Leaning out means the top goes left on the left wheel (uL below 0) or right on the right
      // wheel.
      const uint32_t colour = (uL < 0) != (j == 1) ? WEDGE_OUT : WEDGE_IN;
      AddFilledTriangle(f.X(aL), f.Y(aV), f.X(bL), f.Y(bV), f.X(aL), f.Y(bV), colour);
    }
    DrawTyreProfileLines(f, spec, pL, pV, e1L, e1V, uL, uV, W1);
    const float cL = pL - r * uL, cV = pV - r * uV;
    Line(f, W3, cL, cV, cL + 0.5f * r * wheel.suspensionAxis.x, cV + 0.5f * r * wheel.suspensionAxis.z, TEAL);
    if (wheel.groundContact) {
      const float reach = 0.75f * spec.width;
      Line(f, W3, cL - reach * axL, cV - reach * axV, cL + reach * axL, cV + reach * axV, DARK_GREY);
    }
    FlushQuadBatch();
    const WheelGeometryValues v = WheelGeometry(wheel, spec, s);
    char line[48];
    const bool right = j == 1;
    const float tx = right ? x0 + w - 0.02f * w : x0 + 0.02f * w;
    float ty = y0 + 0.02f * h;
    // The table's text is itself the format, so every translation of it has to keep exactly one
    // conversion fitting the value passed.
    snprintf(line, sizeof line, TX_3g_live_cmb, ShownWithoutMinusZero(v.camber, 2));
    Text(line, tx, ty, charW, charH, WHITE, right);
    ty += charH;
    snprintf(line, sizeof line, TX_3g_live_inc, ShownWithoutMinusZero(v.inclination, 2));
    Text(line, tx, ty, charW, charH, WHITE, right);
    ty += charH;
    snprintf(line, sizeof line, TX_3g_live_cst, ShownWithoutMinusZero(v.caster, 2));
    Text(line, tx, ty, charW, charH, WHITE, right);
    ty += charH;
    snprintf(line, sizeof line, TX_3g_live_scr, ShownWithoutMinusZero(v.scrub, 3));
    Text(line, tx, ty, charW, charH, WHITE, right);
    contactLateral[drawn < 2 ? drawn : 1] = cL;
    contactVertical[drawn < 2 ? drawn : 1] = cV;
    ++drawn;
  }
  char title[64];
  snprintf(title, sizeof title, "%s : %s", axle ? TX_3g_capsfrnt : TX_3g_capsrear, SuspensionTypeName(spec.suspensionType));
  const int page = InterfaceCodePage();
  Text(title, x0 + 0.5f * w - TextWidth(title, charW, page) / 2, y0 + 0.02f * h, charW, charH, WHITE, false);
  // The track is the straight distance between the two contact points, so it needs both wheels.
  if (drawn == 2) {
    const float dl = contactLateral[1] - contactLateral[0], dv = contactVertical[1] - contactVertical[0];
    snprintf(title, sizeof title, TX_3g_live_trk, std::sqrt(dl * dl + dv * dv));
    Text(title, x0 + 0.5f * w - TextWidth(title, charW, page) / 2, y0 + 0.10f * h, charW, charH, WHITE, false);
  }
  FlushTextBatch();
}

void WheelPanelCentre(const Wheel& w, int compact, float* x, float* y) {
  const float side = w.side < 0 ? -1.0f : 1.0f;
  *x = side * (compact ? 0.48f : 0.83f);
  *y = w.axle ? 0.66f : 0.87f;
}

void DrawBarLabel(float x, const char* text, int side, float y) {
  const int page = InterfaceCodePage();
  const float left = side == 1 ? x + 0.01f : x - 0.01f - TextWidth(text, PANEL_CHAR_W, page);
  DrawTextWithCursor(text, left, y - 0.005f, PANEL_CHAR_W, PANEL_CHAR_H, LABEL, CURSOR_NONE, page);
}

void DrawTyreInfo(const Wheel& w, const TyreSpec& spec, int compact, int remote) {
  float cx, cy;
  WheelPanelCentre(w, compact, &cx, &cy);
  PanelBox(cx, cy);
  const float aspect = ScreenAspectFactor();
  // The negative vertical scale turns the section upright on a screen whose y grows downwards.
  DrawTyreSection(spec, w, SECTION_UNIT, aspect, SECTION_SCALE, -SECTION_SCALE * aspect, cx, cy + 0.08f, remote);
  const int shown = ShownSegment(w, remote);
  if (!remote) {
    // Bar height per metre of tread, measured against the tyre's section height: width 0.2 m and
    // ratio 0.5 give 1.2, so 8 mm of tread makes a bar of 0.0096. The cap of 0.04 keeps the bar
    // within the panel.
    const float depthScale = spec.width * spec.aspectRatio > 0 ? 0.12f / (spec.width * spec.aspectRatio) : 0.0f;
    for (int z = 0; z < 3; ++z) {
      float thickness = 0;
      // Wear is the mean over the whole circumference, while the temperatures below belong to the
      // shown segment alone.
      for (const TreadSegment& s : w.segments) thickness += s.zones[z].thickness;
      const float height = std::min(thickness / TREAD_SEGMENTS * depthScale, 0.04f);
      const float x = cx - 0.048f + BAR_WIDTH * static_cast<float>(z);
      AddFilledRect(x, cy - 0.04f - height, x + BAR_WIDTH, cy - 0.04f, GREY);
    }
  }
  const float dirt = w.segments[shown].dirt;
  // The dirt bar stands in the middle zone's column and grows upwards from the panel's lower edge.
  if (dirt != 0.0f) AddFilledRect(cx - 0.016008f, cy + 0.08f - dirt * 0.1f, cx - 0.016008f + BAR_WIDTH, cy + 0.08f, BROWN);
  FlushQuadBatch();
  if (remote) return;
  const int page = InterfaceCodePage();
  // Holding Shift and Ctrl together shows the thin surface layer's temperatures in place of the
  // tread's.
  const bool inner = ShiftHeld && CtrlHeld;
  for (int z = 0; z < 3; ++z) {
    const TreadZone& zone = w.segments[shown].zones[z];
    const float kelvin = inner ? SurfaceTemperature(zone, spec) : ZoneTemperature(zone, spec);
    float celsius = kelvin - 273.15f;
    // Clamping lets a value that is not a number through, so that is caught first. The limits keep
    // the text to three characters.
    celsius = std::isnan(celsius) ? -99.0f : std::clamp(celsius, -99.0f, 999.0f);
    char text[16];
    snprintf(text, sizeof text, "%.0f", celsius);
    const float x = cx + BAR_WIDTH * static_cast<float>(z - 1) - TextWidth(text, PANEL_CHAR_W, page) / 2;
    DrawTextWithCursor(text, x, cy - 0.04f, PANEL_CHAR_W, PANEL_CHAR_H, WHITE, CURSOR_NONE, page);
  }
  FlushTextBatch();
}

// The wheel is not const because showing a fresh bend uses it up: `background` paints it yellow
// once and changes the mark to received, so the next draw has a grey background.
void DrawSuspensionBars(Wheel& w, const TyreSpec& spec, int compact) {
  float cx, cy;
  WheelPanelCentre(w, compact, &cx, &cy);
  PanelBox(cx, cy);
  const int s = w.side < 0 ? -1 : 1;
  const float sp = static_cast<float>(s);
  auto background = [&](int part) {
    const bool fresh = w.damage[part] == DAMAGE_BENT;
    if (fresh) w.damage[part] = DAMAGE_RECEIVED;
    return fresh ? YELLOW : GREY;
  };
  auto fill = [&](int part) { return w.damage[part] == DAMAGE_BROKEN ? RED : ORANGE; };
  // The spring.
  {
    const float x = cx - sp * 0.1f;
    const uint32_t back = background(PART_STRUT);
    AddFilledRect(x - 0.008f, cy - 0.06f, x + 0.008f, cy + 0.06f, back);
    const float r = spec.TyreRadius();
    // Fills from the bottom and is full at a bend of 3% of the tyre radius: at 0.3 m that is 9 mm,
    // and 4.5 mm fills half of the 0.12.
    const float height = r > 0 ? std::clamp(w.strutBend / (0.03f * r), 0.0f, 1.0f) * 0.12f : 0.0f;
    if (height > 0) AddFilledRect(x - 0.008f, cy + 0.06f - height, x + 0.008f, cy + 0.06f, fill(PART_STRUT));
    FlushQuadBatch();
    const char symbol[2] = {static_cast<char>(0x90), 0};
    DrawBarLabel(x + sp * 0.008f, symbol, s, cy - 0.06f);
  }
  // Toe.
  {
    AddFilledRect(cx - 0.06f, cy + 0.04f, cx + 0.06f, cy + 0.06f, background(PART_STEERING));
    if (w.damage[PART_STEERING] != DAMAGE_NONE) {
      // The bar starts at the middle and is full at an eighth of pi, 22.5 degrees. Positive toe
      // points to the screen centre on both sides, so the end may lie either side of cx and the
      // corners are sorted below.
      const float end = cx - std::clamp(w.toe / (PI / 8.0f), -1.0f, 1.0f) * sp * 0.06f;
      AddFilledRect(std::min(cx, end), cy + 0.04f, std::max(cx, end), cy + 0.06f, fill(PART_STEERING));
    }
    FlushQuadBatch();
    DrawBarLabel(cx + sp * 0.06f, "TOE", s, cy + 0.04f);
  }
  // The arms, each filled from the end nearer the screen centre.
  auto arm = [&](int part, float damage, float length, float y, const char* label) {
    AddFilledRect(cx - 0.06f, y, cx + 0.06f, y + 0.02f, background(part));
    // Full at about a third of the arm's length: 0.05 of damage on a 0.3 m arm fills half the bar.
    // An arm without length stays empty.
    const float extent = length > 0 ? std::clamp(damage / (0.333f * length), 0.0f, 1.0f) * 0.12f : 0.0f;
    if (extent > 0) {
      // The right-hand panels stand right of the centre: their inner end is the left one.
      const float inner = cx - sp * 0.06f;
      const float outer = inner + sp * extent;
      AddFilledRect(std::min(inner, outer), y, std::max(inner, outer), y + 0.02f, fill(part));
    }
    FlushQuadBatch();
    DrawBarLabel(cx + sp * 0.06f, label, s, y);
  };
  // Suspension types without these arms show only the spring and toe bars.
  if (w.suspensionType == SUSPENSION_SWING_ARM || w.suspensionType == SUSPENSION_WISHBONE) {
    arm(PART_LOWER_ARM, w.lowerArmDamage, spec.lowerArmLength, cy, "LWR");
  }
  if (w.suspensionType == SUSPENSION_WISHBONE) arm(PART_UPPER_ARM, w.upperArmDamage, spec.upperArmLength, cy - 0.04f, "UPR");
  FlushTextBatch();
}

}  // namespace qov
