// Building blocks of the sample tracks: centre lines made of straights and
// arcs, driving paths along them with their visibility lists and
// lightmaps, the cross-section profiles and surface pieces of the road, and
// a few simple models.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "world/track_world.h"

namespace qov::content {

constexpr int32_t METRE = 65536;

// A straight (radius 0) or an arc turning `degrees` (positive: right).
struct Segment {
  double length = 0;   // m, straights
  double radius = 0;   // m, arcs
  double degrees = 0;  // arcs
};
inline Segment Straight(double length) { return {length, 0, 0}; }
inline Segment Arc(double radius, double degrees) { return {0, radius, degrees}; }

// A point of a centre line: x east, y north (m), compass heading (rad,
// clockwise from north), the height of the centre (m) with its grade (rise
// per metre) and the bank across the road (rad; positive raises the left
// side). `segment` is the segment the point ends a step of, `along` its
// distance from that segment's start (m).
struct CentrePoint {
  double x = 0, y = 0, heading = 0;
  double z = 0, grade = 0, bank = 0;
  int segment = 0;
  double along = 0;
};

// Points about `step` metres apart along the segments from the start. The
// last point of a loop that closes equals the first and is left out when
// `closed`.
std::vector<CentrePoint> TraceCentreLine(double x, double y, double heading, const std::vector<Segment>& segments,
                                         double step, bool closed);

// Sum of the distances between consecutive points (and back to the first
// when closed), m.
double CentreLineLength(const std::vector<CentrePoint>& points, bool closed);

struct RoadShape {
  float halfWidth = 6.0f;   // m, road edges at -halfWidth and +halfWidth
  float kerb = 1.0f;        // m of kerb outside each edge
  float runOff = 10.0f;     // m of drivable area beyond the kerbs
};

// The path nodes along the points, `lightmaps` lightmaps of `width`
// pixels across and one row per node, with pixel values that differ per
// light scheme.
void FillPath(TrackPath& path, const std::vector<CentrePoint>& points, int32_t flags, const RoadShape& road,
              int lightmaps, int lightmapWidth);

struct SurfaceMaterials {
  int grass = 0, kerb = 0, road = 0;
  int wall = -1;  // the barriers' material; none without one
};

struct RoadSurface {
  uint16_t configMask = 0xFFFF;
  RoadShape road;
  SurfaceMaterials materials;
  int stride = 4;  // path points between profiles
  // Point index -> check point number of the piece that holds the point.
  std::map<int, int> checkPoints;
  uint16_t checkpointConfigMask = 0;
  // Pieces (by their two end points) whose left kerb and verge take no part
  // in contacts: where the road joins another whose surface lies there.
  std::function<bool(const CentrePoint&, const CentrePoint&)> bareLeftVerge;
  // A barrier this high (m) stands at the outer edge of each verge, so that
  // a car that runs off stays on the ground (beside a road nothing else
  // holds a car up); 0 for none. Pieces for which `openRight` (or
  // `openLeft`) answers yes have none on that side: where the road meets
  // another.
  float wallHeight = 0;
  std::function<bool(const CentrePoint&, const CentrePoint&)> openLeft, openRight;
};

// Profiles every `stride` points and the surface pieces between them,
// appended to the world's objects: the profile points lie across the road
// at the verge, kerb and road edges, at the centre's height tilted by the
// bank, with the centre's grade, and with barriers the tops of the walls
// above the verges' edges; the pieces of road, then those of the walls.
// Answers the object index of the first profile.
int AddRoadSurface(TrackWorld& world, const std::vector<CentrePoint>& points, bool closed, const RoadSurface& surface);

// Start lists and node change lists of the three visibility tables: an
// object is seen from a node within radii[k] metres (all lateral slots).
void BuildVisibility(const TrackWorld& world, TrackPath& path, const double radii[3]);
// The circle (m) that holds an object for the visibility lists: its
// sphere, or for a piece of ground the stretch between its profiles.
void ObjectReach(const TrackWorld& world, const WorldObject& object, double& cx, double& cy, double& r);

// Each mesh object's per-scheme lighting records (a few light values for
// its first level).
void AddSchemeLighting(TrackWorld& world);

// Appends an object and answers its index.
int AddObject(TrackWorld& world, WorldObject* object, uint16_t configMask = 0xFFFF, uint8_t directionMask = 3);

// An object model: a box of the given half sizes (m) whose six faces take
// the materials in turn (each material a texture of its own name).
ModelNode* MakeBoxModel(const char* name, float halfX, float halfY, float halfZ,
                        const std::vector<const char*>& materials);
// A point-set shape from a profile of (radius, height) points joined in
// order by collision strips of one material.
PointSetShape* MakeLatheShape(const char* name, const std::vector<std::pair<float, float>>& profile, int material,
                              int segments);

// A material of the world's list; answers its index.
int AddMaterial(TrackWorld& world, const char* name, const char* texture, int surfaceKind, Colour colour);

// Fixed-point of metres.
inline int32_t Fixed(double metres) { return static_cast<int32_t>(metres * METRE + (metres < 0 ? -0.5 : 0.5)); }

}  // namespace qov::content
