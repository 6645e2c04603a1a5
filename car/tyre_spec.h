// The per-axle tyre record (index 0 the rear axle, 1 the front): the tyre,
// rim and suspension-arm dimensions of the car definition, the compound of
// the set-up, the physical values derived from them, and the cross-section
// profile of tyre and rim that the wheel model turns about the axle.
#pragma once
#include <cstdint>
#include <memory>

#include "core/fixed.h"

namespace qov {

class DataFile;
class MeshObject;
class RimOutline;
struct Wheel;

constexpr int TYRE_RECORD_SIZE = 64;
constexpr int PROFILE_MAX_POINTS = 64;
constexpr int PROFILE_MAX_EDGES = 32;
// Points and edges of every profile before the rim outline.
constexpr int PROFILE_FIXED_POINTS = 16;
constexpr int PROFILE_FIXED_EDGES = 11;

enum TyreKind { TYRE_ROAD = 0, TYRE_ROUND = 1 };
constexpr int RIM_PLAIN = 2;  // other rim kinds take the car's rim outline

enum ProfileKind { PROFILE_RIM = 0, PROFILE_BEAD = 1, PROFILE_WALL = 2, PROFILE_TREAD = 3 };

struct ProfilePoint {
  float x = 0;        // m across the tyre, from its centre plane
  float y = 0;        // m: radius
  float normal[2] = {0, 0};
  float v = 0;        // texture v
  uint32_t colour = 0;  // packed vertex colour
  uint8_t kind[4] = {};  // ProfileKind, 0, then the two neighbours that give a deformed wall point its normal
  float one = 1.0f;
};

struct ProfileEdge {
  int32_t points[2] = {0, 0};
  float normal[2] = {0, 0};
  // For edges from the tenth on that are not horizontal: x at y = 0 and the
  // slope, which decide from where along the axle the edge can be seen.
  float xAtAxle = 0;
  float slope = 0;
};

// The radii of a tyre's cross-section (m).
struct TyreShape {
  float radius;      // tread top of the unloaded tyre
  float crown;       // crown radius
  float flatHalf;    // half width of the flat tread
  float treadTop;    // t
  float treadEdge;   // e
  float shoulder;    // s
  float wallTop;     // h
  float bead;        // A
  float sidewall;    // S: sidewall height, shoulder to bead
};

class TyreSpec {
 public:
  TyreSpec();
  ~TyreSpec();
  TyreSpec(const TyreSpec&) = delete;
  TyreSpec& operator=(const TyreSpec&) = delete;

  // The 64-byte tyre record of the car definition. The spoke model is
  // dropped.
  void Read(DataFile& file);
  // Cross-section radii of a tyre of `tyreKind` with this record's sizes.
  TyreShape Shape(int tyreKind) const;
  // The tyre's physical values and its profile for the wheel model;
  // `offset` is the hub offset, `detail` a row of the outline's colours.
  // Profiles never hold more than 64 points and 32 edges: outline edges
  // beyond them are left out.
  void BuildProfile(float offset, int detail, const RimOutline& outline, int rimKind, int tyreKind);
  // Rim volume, air volume, zone and sidewall areas for 16 tread segments
  // (1 for a car driven elsewhere).
  void DeriveVolumes(bool drivenElsewhere);
  // Radius of the unloaded tyre (m).
  float TyreRadius() const { return aspectRatio * width + rimRadius; }

  uint8_t pairFlag = 0;   // the axle has both its wheels
  uint8_t solidAxle = 0;  // the axle's two wheels turn together
  uint8_t spare[2] = {};
  Wheel* left = nullptr;   // the wheel on side -1 (or the centre wheel)
  Wheel* right = nullptr;  // the wheel on side +1
  // The tyre record.
  float width = 0;          // m
  float aspectRatio = 0;    // sidewall height / width
  float rimRadius = 0;      // m
  float rimWidth = 0;       // m
  int32_t suspensionType = 0;  // 0..5
  float travel = 0;            // m: pivot height at the bump stop; bounds the ride height
  float uprightAngle = 0;      // rad (double wishbone); the caster of suspension types 1, 2, 3 and 5
  float kingpin = 0;           // rad: kingpin inclination
  float baseCamber = 0;        // rad, added to the set-up's camber
  float hubOffset = 0;         // m, from the pivot to the tyre's centre plane
  float trackOffset = 0;       // m: lateral placement of the wheel (half of it applied)
  float lowerArmLength = 0;    // m
  float upperArmLength = 0;    // m
  float hubHeight = 0;         // m: pivot distance along the steering axis
  float casterAngle = 0;       // rad: from the set-up for suspension types 0 and 4
  int32_t compound = 0;        // 0..7
  float brakeTorque = 0;       // N m
  FixedVector upperPivot;      // 16.16, car axes: upper arm inner pivot
  FixedVector lowerPivot;      // 16.16: lower arm inner pivot
  FixedVector strutTop;        // 16.16: strut top mount
  int32_t tyreKind = TYRE_ROAD;
  int32_t rimKind = RIM_PLAIN;
  float radius = 0;            // m
  float crownRadius = 0;       // m
  float flatWidth = 0;         // m
  int32_t boundingRadius = 0;  // 16.16
  int32_t detailDistance = 0;  // 16.16
  float rimVolume = 0;         // m3
  float airVolume = 0;         // m3
  float zoneArea = 0;          // m2: one tread zone of one segment
  float sidewallArea = 0;      // m2: one sidewall of one segment
  float stiffnessFactor = 0;   // radial stiffness per pascal
  float springFactor = 0;
  float damping = 0;           // N s/m
  std::unique_ptr<MeshObject> spokes;  // the spoke model
  int32_t pointCount = 0;
  int32_t edgeCount = 0;
  ProfilePoint points[PROFILE_MAX_POINTS];
  ProfileEdge edges[PROFILE_MAX_EDGES];
};

}  // namespace qov
