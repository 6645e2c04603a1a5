/*
 * Turns a tyre's dimensions from a data file into a cross-section profile for drawing and into the
 * sizes and factors of its physics. Read fills the dimensions, Shape works out the section's radii
 * from them, and BuildProfile stores the values taken from that shape, then lays out points, edges
 * and normals. DeriveVolumes comes last, because it uses the radius and flatWidth that
 * BuildProfile sets. BuildProfile also reads compound, so that must be set by then.
 */
#include "car/tyre_spec.h"

#include <cmath>
#include <map>
#include <tuple>

#include "car/tyre_tables.h"
#include "core/data_file.h"
#include "core/safe_round.h"
#include "graphics/colours.h"
#include "graphics/mesh_object.h"
#include "world/rim_outline.h"

namespace qov {

namespace {

constexpr float TWO_PI = 6.2831853f;
// Unlit colours of the rubber and of a plain rim.
const uint32_t TYRE_COLOUR = PackColourXRGB(36, 36, 38);
const uint32_t RIM_COLOUR = PackColourXRGB(170, 170, 175);

// One row of BuildProfile's table: kind, link0 and link1 go to elements 0, 2 and 3 of the point's
// kind array, and rim picks the colour.
struct FixedPoint {
  float x, y, v;
  uint8_t kind, link0, link1;
  bool rim;
};

// A zero vector is left as it is, so a point without edges or an edge of no length causes no
// division by zero.
void Normalise2(float n[2]) {
  float length = std::sqrt(n[0] * n[0] + n[1] * n[1]);
  if (length > 0.0f) {
    n[0] /= length;
    n[1] /= length;
  }
}

}  // namespace

TyreSpec::TyreSpec() = default;
TyreSpec::~TyreSpec() = default;

// The order of the reads is the file's layout. The two values read and dropped keep the later
// fields in step.
void TyreSpec::Read(DataFile& file) {
  width = file.ReadFloat();
  aspectRatio = file.ReadFloat();
  rimRadius = file.ReadFloat();
  rimWidth = file.ReadFloat();
  suspensionType = file.ReadInt();
  travel = file.ReadFloat();
  uprightAngle = file.ReadFloat();
  file.ReadFloat();
  kingpin = file.ReadFloat();
  baseCamber = file.ReadFloat();
  hubOffset = file.ReadFloat();
  trackOffset = file.ReadFloat();
  file.ReadFloat();
  lowerArmLength = file.ReadFloat();
  upperArmLength = file.ReadFloat();
  hubHeight = file.ReadFloat();
  casterAngle = uprightAngle;
  spokes.reset();
}

// Heights are measured from the axle, and half widths from the middle of the tyre.
TyreShape TyreSpec::Shape(int kind) const {
  TyreShape s{};
  float r = TyreRadius();
  float hw = width * 0.5f;
  s.radius = r;
  s.bead = rimRadius + 0.015f;
  if (kind == TYRE_ROAD) {
    // A flat tread with rounded shoulders.
    float a = 0.02f * width;
    s.treadEdge = r - a;
    float g = 0.3f * (s.treadEdge - s.bead);
    s.wallTop = s.bead + g;
    s.shoulder = s.treadEdge - g;
    s.flatHalf = hw - g;
    // Radius of the arc that peaks at r and has dropped by g + a at half width hw, which is the
    // shoulder's height. With hw 0.1, g 0.0288 and a 0.004 it is (0.01 + 0.00108) / 0.0656, about
    // 0.169 m.
    s.crown = g + a > 0.0f ? (hw * hw + (g + a) * (g + a)) / (2.0f * (g + a)) : 0.0f;
    s.treadTop = r;
  } else {
    // A round section, as a motorcycle's.
    float c = 1.4142f * hw;
    // The section is a circle of radius c that meets the shoulder at 45 degrees, where x is hw and
    // the drop is 0.2929 c. The tread edge lies on the same circle: 0.4539 c out, 0.109 c down.
    s.crown = c;
    s.treadTop = r - 0.0123f * c;
    s.flatHalf = 0.4539f * c;
    s.shoulder = r - 0.2929f * c;
    s.treadEdge = r - 0.109f * c;
  }
  s.sidewall = s.shoulder - s.bead;
  // This waits for the sidewall height, as a round tyre's wall point sits halfway up it.
  if (kind != TYRE_ROAD) s.wallTop = s.bead + s.sidewall * 0.5f;
  return s;
}

void TyreSpec::BuildProfile(float offset, int detail, const RimOutline& outline, int rim, int kind) {
  // 1-3: the shape and the tyre's physical values.
  tyreKind = kind;
  rimKind = rim;
  // The upper clamp comes first, so an empty colour table gives -1 and then 0. The row check at
  // the colour lookup then keeps the plain colour.
  if (detail > outline.colourKeys.rows - 1) detail = outline.colourKeys.rows - 1;
  if (detail < 0) detail = 0;
  TyreShape s = Shape(kind);
  float hw = width * 0.5f, hr = rimWidth * 0.5f;
  float rimEdge = rimRadius - 0.005f;
  radius = s.radius;
  crownRadius = s.crown;
  stiffnessFactor = 1.8f * width / std::sqrt(s.sidewall) *
                    TyreIdealTemperatureTable[CompoundIndex(compound)].stiffnessFactor;
  springFactor = std::sqrt(s.radius) * std::sqrt(s.crown) * TWO_PI;
  flatWidth = 2.0f * s.flatHalf;
  damping = std::sqrt(s.radius * width) * 3000.0f;

  // 4-5: the fixed points; the road compounds have their own texture bands.
  float o = compound >= 4 && compound <= 7 ? static_cast<float>(compound) * 0.125f : 0.0f;
  // Points 8 and 14, and 9 and 15, are the same shoulder seen from the wall and from the tread. On
  // a road tyre each links across to both neighbours; on a round one the link across the seam
  // points back to the point itself.
  bool round = kind != TYRE_ROAD;
  float f = s.flatHalf;
  const FixedPoint fixed[PROFILE_FIXED_POINTS] = {
      {-hr, s.bead, 0.125f, PROFILE_BEAD, 0, 0, false},
      {-hw, s.wallTop, 0.125f, PROFILE_WALL, 0, 8, false},
      {-f, s.treadEdge, o + 0.0125f, PROFILE_TREAD, 0, 0, false},
      {-f / 3.0f, s.treadTop, o + 0.045f, PROFILE_TREAD, 0, 0, false},
      {f / 3.0f, s.treadTop, o + 0.08f, PROFILE_TREAD, 0, 0, false},
      {f, s.treadEdge, o + 0.1125f, PROFILE_TREAD, 0, 0, false},
      {hw, s.wallTop, 0.125f, PROFILE_WALL, 9, 7, false},
      {hr, s.bead, 0.125f, PROFILE_BEAD, 0, 0, false},
      {-hw, s.shoulder, 0.125f, PROFILE_WALL, 1, static_cast<uint8_t>(round ? 8 : 2), false},
      {hw, s.shoulder, 0.125f, PROFILE_WALL, static_cast<uint8_t>(round ? 9 : 5), 6, false},
      {-hr, s.bead, 0.125f, PROFILE_RIM, 0, 0, true},
      {hr, s.bead, 0.125f, PROFILE_RIM, 0, 0, true},
      {-hr, rimEdge, 0.125f, PROFILE_RIM, 0, 0, true},
      {hr, rimEdge, 0.125f, PROFILE_RIM, 0, 0, true},
      {-hw, s.shoulder, o, PROFILE_WALL, static_cast<uint8_t>(round ? 14 : 1), 2, false},
      {hw, s.shoulder, o + 0.125f, PROFILE_WALL, 5, static_cast<uint8_t>(round ? 15 : 6), false},
  };
  for (int i = 0; i < PROFILE_FIXED_POINTS; ++i) {
    ProfilePoint& p = points[i];
    p = ProfilePoint();
    p.x = fixed[i].x;
    p.y = fixed[i].y;
    p.v = fixed[i].v;
    p.colour = fixed[i].rim ? RIM_COLOUR : TYRE_COLOUR;
    p.kind[0] = fixed[i].kind;
    p.kind[2] = fixed[i].link0;
    p.kind[3] = fixed[i].link1;
  }
  pointCount = PROFILE_FIXED_POINTS;

  // 6: the fixed edges, then the rim: plain, or the car's rim outline.
  static const int32_t fixedEdges[PROFILE_FIXED_EDGES][2] = {{0, 1}, {1, 8},  {14, 2},  {2, 3},  {3, 4},  {4, 5},
                                                             {5, 15}, {9, 6}, {6, 7}, {12, 10}, {11, 13}};
  // The fixed edges must stay first and in this order: 0 to 8 are rubber, 9 and 10 the rim's
  // sides, and the normals' loop tells them apart by index. Edges run left to right over the tyre
  // and back along the rim, so the normals face out of the section.
  edgeCount = 0;
  for (const auto& e : fixedEdges) {
    edges[edgeCount] = ProfileEdge();
    edges[edgeCount].points[0] = e[0];
    edges[edgeCount].points[1] = e[1];
    ++edgeCount;
  }
  const auto& op = outline.points;
  float c = op.size() >= 4 ? (op[2].x + op[3].x) * 0.5f : 0.0f;
  bool useOutline = rim != RIM_PLAIN && op.size() >= 4 && op[3].x - c != 0.0f;
  if (!useOutline) {
    edges[edgeCount] = ProfileEdge();
    edges[edgeCount].points[0] = 13;
    edges[edgeCount].points[1] = 12;
    ++edgeCount;
  } else {
    // Outline points 2 and 3 land on the rim's two edges, and a height of 4 lands on rimEdge. With
    // x of -2 and 4, c is 1 and scaleX is hr / 3, giving -hr and hr.
    float scaleX = hr / (op[3].x - c), scaleY = rimEdge / 4.0f;
    // Outline points met with one pair of material values are shared.
    std::map<std::tuple<int, int, int>, int> made;
    for (const RimEdge& re : outline.edges) {
      if (edgeCount >= PROFILE_MAX_EDGES) break;
      int ends[2];
      bool fits = true;
      for (int k = 0; k < 2 && fits; ++k) {
        int src = re.points[k];
        bool plain = re.materials[0] == 0 && re.materials[1] == 0;
        // With both materials 0, outline points 2 and 3 are the fixed points 12 and 13. With other
        // materials each use gets a new point at the same place, never shared through the map.
        if ((src == 2 || src == 3) && plain) {
          ends[k] = src == 2 ? 12 : 13;
          continue;
        }
        auto key = std::make_tuple(src, re.materials[0], re.materials[1]);
        auto found = made.find(key);
        if (src != 2 && src != 3 && found != made.end()) {
          ends[k] = found->second;
          continue;
        }
        // When the points run out the rest of the outline is dropped, so no edge is stored with
        // only one valid end.
        if (pointCount >= PROFILE_MAX_POINTS) {
          fits = false;
          break;
        }
        ProfilePoint& p = points[pointCount];
        p = ProfilePoint();
        if (src == 2 || src == 3) {
          p.x = points[src == 2 ? 12 : 13].x;
          p.y = points[src == 2 ? 12 : 13].y;
        } else {
          p.x = (op[static_cast<size_t>(src)].x - c) * scaleX;
          p.y = op[static_cast<size_t>(src)].y * scaleY;
        }
        p.v = 0.125f;
        int column = re.materials[1];
        p.colour = RIM_COLOUR;
        // The detail level picks the row and the edge's second material the column; outside the
        // table the plain rim colour stays.
        if (detail < outline.colourKeys.rows && column >= 0 && column < outline.colourKeys.columns) {
          const Colour& k = outline.colourKeys.Entry(detail, column)->colour;
          p.colour = PackColourXRGB(k.red, k.green, k.blue);
        }
        if (src != 2 && src != 3) made[key] = pointCount;
        ends[k] = pointCount++;
      }
      if (!fits) break;
      edges[edgeCount] = ProfileEdge();
      edges[edgeCount].points[0] = ends[0];
      edges[edgeCount].points[1] = ends[1];
      ++edgeCount;
    }
  }

  // 7-8: edge normals, the point normals from them, and the visibility
  // line of the rim edges.
  for (int i = 0; i < edgeCount; ++i) {
    ProfileEdge& e = edges[i];
    ProfilePoint& a = points[e.points[0]];
    ProfilePoint& b = points[e.points[1]];
    // The edge's direction turned a quarter turn: a tread edge running towards +x gets a normal
    // pointing away from the axle.
    e.normal[0] = -(b.y - a.y);
    e.normal[1] = b.x - a.x;
    Normalise2(e.normal);
    // Unit normals are summed, so each edge counts equally whatever its length. The sums are
    // normalised only after the last edge has been added.
    for (ProfilePoint* p : {&a, &b}) {
      p->normal[0] += e.normal[0];
      p->normal[1] += e.normal[1];
    }
    e.xAtAxle = e.slope = 0.0f;
    float dy = b.y - a.y;
    // Only rim edges get a line, and level ones keep zeros because they never reach the axle's
    // height.
    if (i >= 9 && std::fabs(dy) > 0.0001f) {
      float dx = b.x - a.x;
      // An upright edge would divide by zero, so dx keeps its sign but is at least 0.0001 in size;
      // a dx of 0 becomes -0.0001.
      dx = dx > 0.0f ? std::fmax(dx, 0.0001f) : std::fmin(dx, -0.0001f);
      float m = dy / dx;
      e.xAtAxle = a.x - a.y / m;
      // The slope takes the sign of dy whichever way the edge runs. From (0.1, 0.3) to (0.05,
      // 0.2), m is 2, xAtAxle is -0.05 and the slope is -2.
      e.slope = dx > 0.0f ? m : -m;
    }
  }
  for (int i = 0; i < pointCount; ++i) Normalise2(points[i].normal);
  if (kind == TYRE_ROAD) {
    // The shoulder points come in pairs at one place with two texture
    // bands: they share one normal.
    for (auto pair : {std::pair{8, 14}, std::pair{9, 15}}) {
      float n[2] = {points[pair.first].normal[0] + points[pair.second].normal[0],
                    points[pair.first].normal[1] + points[pair.second].normal[1]};
      Normalise2(n);
      for (int i : {pair.first, pair.second}) {
        points[i].normal[0] = n[0];
        points[i].normal[1] = n[1];
      }
    }
  }

  // 9: the bounding radius about the axle centre and the distance within
  // which the profile is drawn in full detail.
  boundingRadius = FixedOfMetres(std::sqrt((hw + offset) * (hw + offset) + s.radius * s.radius));
  // The distance at which the tyre's width fills 60 degrees of view, about 0.87 times the width.
  detailDistance = FixedOfMetres(width * 0.5f / std::tan(3.14159265f / 6.0f));
}

void TyreSpec::DeriveVolumes(bool drivenElsewhere) {
  // The rim is taken as a band around its circumference, rimWidth wide and 2% of the tyre's radius
  // thick.
  rimVolume = radius * 0.02f * rimWidth * rimRadius * TWO_PI;
  airVolume = (radius * radius - rimRadius * rimRadius) * 3.14159265f * flatWidth;
  // The areas cover a sixteenth of the circumference, or all of it when drivenElsewhere is set.
  // With radius 0.3 and flatWidth 0.15 the arc is 0.118 m, and each of the three tread zones gets
  // 0.0059 m2.
  float n = drivenElsewhere ? 1.0f : 16.0f;
  float arc = TWO_PI * radius / n;
  zoneArea = flatWidth / 3.0f * arc;
  sidewallArea = arc * (radius - rimRadius);
}

}  // namespace qov
