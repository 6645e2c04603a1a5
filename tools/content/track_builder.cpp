/*
 * Turns a list of straights and arcs into a drivable track: the centre line is traced into points,
 * and the same points then shape both the path nodes and the road surface. Everything placed in
 * the world goes into one growing object array, and objects refer to each other by their index in
 * it, so the order of adding matters and an index must not shift later. Visibility is worked out
 * from the finished objects and the filled path, and lighting from the finished objects, so both
 * passes come after the placing. Positions are worked out in metres as doubles and stored as
 * fixed-point values. The remaining helpers make simple models, turned shapes and materials for
 * the objects and strips to use.
 */
#include "tools/content/track_builder.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "graphics/model_node.h"
#include "world/attach_point.h"
#include "world/curve_surface.h"
#include "world/mesh_world_object.h"
#include "world/point_set_shape.h"

namespace qov::content {

// Walks the segments from the start pose, adding a point at the end of each step. Heading 0 points
// along +y and grows towards +x, so positive degrees turn right; a radius of 0 marks a straight.
// Only position, heading, segment and distance along the segment are set here. Height, grade and
// bank keep their defaults, and a caller who wants hills fills them in before FillPath and
// AddRoadSurface read them.
std::vector<CentrePoint> TraceCentreLine(double x, double y, double heading, const std::vector<Segment>& segments,
                                         double step, bool closed) {
  std::vector<CentrePoint> points = {{x, y, heading}};
  for (size_t k = 0; k < segments.size(); ++k) {
    const Segment& s = segments[k];
    CentrePoint p;
    p.segment = static_cast<int>(k);
    if (s.radius == 0) {
      // The step is adjusted so that a whole number of them fills the segment exactly: 100 m at a
      // step of 8 gives 13 steps of about 7.69 m. At least one step is taken, so a very short
      // segment still gets its end point.
      int n = std::max(1, static_cast<int>(std::lround(s.length / step)));
      for (int i = 0; i < n; ++i) {
        x += std::sin(heading) * s.length / n;
        y += std::cos(heading) * s.length / n;
        p.x = x;
        p.y = y;
        p.heading = heading;
        p.along = s.length * (i + 1) / n;
        points.push_back(p);
      }
    } else {
      double turn = s.degrees * M_PI / 180.0;
      int n = std::max(1, static_cast<int>(std::lround(s.radius * std::fabs(turn) / step)));
      // Each step follows the chord, in the direction halfway between the old and new headings,
      // which keeps the points exactly on the circle however coarse the step. A 90 degree turn of
      // radius 50 at step 10 has an arc of 78.5 m, so 8 steps of 11.25 degrees with chords of
      // about 9.80 m.
      double chord = 2 * s.radius * std::sin(std::fabs(turn / n) / 2);
      for (int i = 0; i < n; ++i) {
        double middle = heading + turn / n / 2;
        heading += turn / n;
        x += std::sin(middle) * chord;
        y += std::cos(middle) * chord;
        p.x = x;
        p.y = y;
        p.heading = heading;
        p.along = s.radius * std::fabs(turn) * (i + 1) / n;
        points.push_back(p);
      }
    }
  }
  if (closed && points.size() > 1) {
    // A loop that comes back to its start would hold that place twice and give the closing leg no
    // length. The last point is dropped when it lies within 1 cm of the first; the heading is not
    // compared.
    const CentrePoint& a = points.front();
    const CentrePoint& b = points.back();
    if (std::hypot(a.x - b.x, a.y - b.y) < 0.01) points.pop_back();
  }
  return points;
}

// Sums the straight legs between points in the ground plane, so climbs add nothing and arcs count
// slightly short. A closed line needs the extra leg from last to first because TraceCentreLine
// drops the repeated end point.
double CentreLineLength(const std::vector<CentrePoint>& points, bool closed) {
  double sum = 0;
  for (size_t i = 1; i < points.size(); ++i) sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  if (closed && points.size() > 1) sum += std::hypot(points.front().x - points.back().x, points.front().y - points.back().y);
  return sum;
}

// Rebuilds the path from nothing, with one node per point in the same order, so a point index is
// also a node index. Each lightmap gets one row per node and lightmapWidth columns across the
// road.
void FillPath(TrackPath& path, const std::vector<CentrePoint>& points, int32_t flags, const RoadShape& road,
              int lightmaps, int lightmapWidth) {
  path.Free();
  path.pathFlags = flags;
  path.nodes.resize(points.size());
  path.nodeCount = static_cast<int32_t>(points.size());
  float outer = road.halfWidth + road.kerb + road.runOff;
  for (size_t i = 0; i < points.size(); ++i) {
    PathNode& node = path.nodes[i];
    const CentrePoint& p = points[i];
    node.position = {Fixed(p.x), Fixed(p.y), Fixed(p.z)};
    // Dividing by this makes the direction a unit vector with the slope included. At a grade of
    // 0.75 it is 1.25, which leaves 0.8 for the horizontal part and 0.6 for the vertical.
    const double rise = std::sqrt(1 + p.grade * p.grade);
    node.direction = {static_cast<float>(std::sin(p.heading) / rise), static_cast<float>(std::cos(p.heading) / rise),
                      static_cast<float>(p.grade / rise)};
    // Limits are signed distances from the centre line, negative to the left. The inner pair
    // bounds the road itself, the outer pair also takes in kerb and run-off.
    node.leftLimit = -road.halfWidth;
    node.rightLimit = road.halfWidth;
    node.outerLeft = -outer;
    node.outerRight = outer;
    node.nodeIndex = static_cast<int32_t>(i);
    // The node tables (echoes) stay silent until the track's walls are
    // placed (FillEchoTables).
  }
  path.lightmaps.resize(static_cast<size_t>(lightmaps));
  path.lightmapCount = lightmaps;
  static const int SCHEME_LIGHT[3] = {230, 170, 120};
  for (int s = 0; s < lightmaps; ++s) {
    PathLightmap& map = path.lightmaps[static_cast<size_t>(s)];
    map.width = lightmapWidth;
    map.height = path.nodeCount;
    size_t n = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
    map.pixels.resize(n);
    map.pixelData.assign(n, 0);
    for (int row = 0; row < map.height; ++row) {
      for (int column = 0; column < map.width; ++column) {
        // The edges of the road lie a little in the shade of the verges.
        int edge = std::min(column, map.width - 1 - column);
        // Schemes past the third reuse the three brightness levels in turn, and each sixteenth row
        // is a little darker. For scheme 1, an edge pixel in row 16 gets 170 - 30 - 10 = 130,
        // stored as 0xFF828282. The lowest possible value is 80, so the multiplication by 0x010101
        // never carries between channels.
        int light = SCHEME_LIGHT[s % 3] - (edge == 0 ? 30 : 0) - (row % 16 == 0 ? 10 : 0);
        map.pixels[static_cast<size_t>(row) * static_cast<size_t>(map.width) + static_cast<size_t>(column)] =
            0xFF000000u | static_cast<uint32_t>(light) * 0x010101u;
      }
    }
  }
}

// Appends the object and returns its index, which other objects use to refer to it. The world
// keeps the pointer itself, so the object must stay alive as long as the world uses it.
int AddObject(TrackWorld& world, WorldObject* object, uint16_t configMask, uint8_t directionMask) {
  object->configMask = configMask;
  object->directionMask = directionMask;
  world.objects[world.objectCount] = object;
  return world.objectCount++;
}

// Adds all the profiles first, in consecutive slots, then the road pieces and then the walls; the
// pieces find profile k at first + k, so nothing else may be added between the profiles. Returns
// the index of the first profile. The stride must be at least 1 and the points must not be empty.
int AddRoadSurface(TrackWorld& world, const std::vector<CentrePoint>& points, bool closed, const RoadSurface& surface) {
  const RoadShape& road = surface.road;
  std::vector<int> at;  // point index of each profile
  for (size_t i = 0; i < points.size(); i += static_cast<size_t>(surface.stride)) at.push_back(static_cast<int>(i));
  // An open road must reach its last point even when the stride steps over it: 11 points at stride
  // 4 give profiles at 0, 4, 8 and 10. On a closed road the last piece covers the remainder by
  // running back to the first profile.
  if (!closed && at.back() != static_cast<int>(points.size()) - 1) at.push_back(static_cast<int>(points.size()) - 1);
  const float edge = road.halfWidth + road.kerb, outer = edge + road.runOff;
  const SurfaceMaterials& m = surface.materials;
  const bool walls = surface.wallHeight > 0 && m.wall >= 0;
  // Across the road from left to right; with barriers the tops of the walls
  // above the outer edges follow (points 6 and 7).
  const float offsets[8] = {-outer, -edge, -road.halfWidth, road.halfWidth, edge, outer, -outer, outer};
  const int pointCount = walls ? 8 : 6;
  const int stripMaterials[5] = {m.grass, m.kerb, m.road, m.kerb, m.grass};

  int first = world.objectCount;
  for (int index : at) {
    const CentrePoint& p = points[static_cast<size_t>(index)];
    AttachPointObject* profile = new AttachPointObject(Fixed(p.x), Fixed(p.y));
    // The profile's lateral axis is the road's right-hand direction.
    profile->heading = static_cast<float>(-p.heading);
    for (int i = 0; i < pointCount; ++i) {
      AttachPoint point;
      point.offset = Fixed(offsets[i]);
      // A positive bank lowers the right side and raises the left: at 0.1 radians, a point 5 m to
      // the right drops by about 0.5 m. The wall tops share the offsets of the outer edges, so the
      // walls stand upright.
      point.height = Fixed(p.z - offsets[i] * std::tan(p.bank) + (i >= 6 ? surface.wallHeight : 0.0f));
      point.slope = static_cast<float>(p.grade);
      profile->points.push_back(point);
    }
    AddObject(world, profile, surface.configMask);
  }
  int pieces = static_cast<int>(at.size()) - (closed ? 0 : 1);
  // The profile a piece from profile k ends at (the first, on a closed road's last piece).
  auto nextOf = [&](int k) { return (k + 1) % static_cast<int>(at.size()); };
  // A piece between profiles k and k + 1 over the given points of theirs,
  // from left to right.
  auto newPiece = [&](int k, std::initializer_list<int> pointIndices) {
    // Builds a piece with its curves but without strips, and does not add it to the world; the
    // caller does both. The pointIndices are points of the start profile.
    const int next = nextOf(k);
    CurveSurfaceObject* piece = new CurveSurfaceObject();
    piece->flags = CURVE_TRACK_AREA;
    piece->profileIndexA = first + k;
    piece->sideA = 1;
    // The piece sees its end profile from behind.
    piece->profileIndexB = first + next;
    piece->sideB = 2;
    for (int j : pointIndices) {
      SurfaceCurve curve;
      curve.indexA = j;
      // Mirrored because the end profile is seen from behind. The result depends on the full
      // number of points, wall tops included: point 1 pairs with 4 among six points but with 6
      // among eight.
      curve.indexB = pointCount - 1 - j;
      piece->curves.push_back(curve);
    }
    piece->rowLength = 4.0f;
    piece->textureLength = 10.0f;
    piece->detailDistance = 200.0f;
    piece->checkpointDirectionMask = 3;
    return piece;
  };
  // Gives the centre points at the two ends of piece k, going through `at` because profiles are
  // numbered by stride and not by point. The pair is spelt out as references so that the points
  // are not copied.
  auto ends = [&](int k) {
    const int next = nextOf(k);
    return std::pair<const CentrePoint&, const CentrePoint&>(points[static_cast<size_t>(at[static_cast<size_t>(k)])],
                                                             points[static_cast<size_t>(at[static_cast<size_t>(next)])]);
  };
  for (int k = 0; k < pieces; ++k) {
    CurveSurfaceObject* piece = newPiece(k, {0, 1, 2, 3, 4, 5});
    const auto [from, to] = ends(k);
    const bool bare = surface.bareLeftVerge && surface.bareLeftVerge(from, to);
    for (int j = 0; j < 5; ++j) {
      SurfaceStrip strip;
      strip.a = j;
      strip.b = j + 1;
      strip.material = static_cast<uint16_t>(stripMaterials[j]);
      // Strips 0 and 1 are the grass and kerb left of the road. On a bare stretch they keep their
      // material but take no part in collisions.
      strip.collision = bare && j < 2 ? 0 : 1;
      piece->strips.push_back(strip);
    }
    const int next = nextOf(k);
    // A piece owns the points from its start up to but not including its end, so a check point on
    // a shared profile goes to the later piece only. With 10 points, closed, at stride 4, the last
    // piece runs from 8 up to 10 and takes point 9. If two check points fall in one piece, the
    // later entry wins.
    int start = at[static_cast<size_t>(k)], end = next == 0 ? static_cast<int>(points.size()) : at[static_cast<size_t>(next)];
    for (const auto& [point, number] : surface.checkPoints) {
      if (point >= start && point < end) {
        piece->checkpointIndex = static_cast<uint8_t>(number);
        piece->checkpointConfigMask = surface.checkpointConfigMask;
      }
    }
    AddObject(world, piece, surface.configMask);
  }
  // The walls are pieces of their own, after the road's so that the road is
  // met first where both are: a car on the road is only tested against
  // them when it comes near (a piece's box holds its own curves), and the
  // road's pieces keep their heights. Each faces the road: the left one
  // runs from its top down to the ground, the right one up.
  for (int k = 0; walls && k < pieces; ++k) {
    const auto [from, to] = ends(k);
    for (int side = 0; side < 2; ++side) {
      const auto& open = side == 0 ? surface.openLeft : surface.openRight;
      // Where the callback reports an opening, that side simply gets no wall piece; the ground
      // beneath is unaffected.
      if (open && open(from, to)) continue;
      CurveSurfaceObject* piece = side == 0 ? newPiece(k, {6, 0}) : newPiece(k, {5, 7});
      SurfaceStrip strip;
      // Strip ends count the piece's own curves, not the profile's points: 0 and 1 here mean
      // points 6 and 0 on the left wall, 5 and 7 on the right.
      strip.a = 0;
      strip.b = 1;
      strip.material = static_cast<uint16_t>(m.wall);
      strip.collision = 1;
      piece->strips.push_back(strip);
      AddObject(world, piece, surface.configMask);
    }
  }
  return first;
}

// Gives a circle in the ground plane, in metres, that covers the object. The bounding sphere is
// used when its radius is set, otherwise the origin with whatever radius is stored. A curve
// surface takes its circle from its two profiles, but keeps the first answer if either index does
// not lead to an attach point object.
void ObjectReach(const TrackWorld& world, const WorldObject& o, double& cx, double& cy, double& r) {
  cx = o.x / static_cast<double>(METRE);
  cy = o.y / static_cast<double>(METRE);
  r = o.sphereRadius / static_cast<double>(METRE);
  if (o.sphereRadius > 0) {
    cx = o.sphereCentre.x / static_cast<double>(METRE);
    cy = o.sphereCentre.y / static_cast<double>(METRE);
  }
  if (o.GetType() != WOT_CURVE_SURFACE) return;
  // A piece of ground spans from one profile to the next, as wide as its
  // profiles reach.
  const auto& piece = static_cast<const CurveSurfaceObject&>(o);
  const WorldObject* ends[2] = {nullptr, nullptr};
  const int32_t indices[2] = {piece.profileIndexA, piece.profileIndexB};
  for (int e = 0; e < 2; ++e) {
    if (indices[e] >= 0 && indices[e] < world.objectCount && world.objects[indices[e]]->GetType() == WOT_ATTACH_POINT) {
      ends[e] = world.objects[indices[e]];
    }
  }
  if (!ends[0] || !ends[1]) return;
  double widest = 0;
  for (const WorldObject* end : ends) {
    for (const AttachPoint& p : static_cast<const AttachPointObject*>(end)->points) {
      widest = std::max(widest, std::abs(p.offset / static_cast<double>(METRE)));
    }
  }
  const double ax = ends[0]->x / static_cast<double>(METRE), ay = ends[0]->y / static_cast<double>(METRE);
  const double bx = ends[1]->x / static_cast<double>(METRE), by = ends[1]->y / static_cast<double>(METRE);
  cx = (ax + bx) / 2;
  cy = (ay + by) / 2;
  // Half the distance between the profiles plus the widest offset reaches every corner. Profiles
  // at (0, 0) and (30, 40) with a widest offset of 12 give the centre (15, 20) and a radius of 25
  // + 12 = 37.
  r = std::hypot(bx - ax, by - ay) / 2 + widest;
}

// Stores visibility as differences, separately for each of the three radii (in metres): a start
// list of what is seen before the first node, then at each node only the objects that appear or
// vanish. Run it once all objects are placed, as later ones would be in no list. Entries hold
// 16-bit object indices.
void BuildVisibility(const TrackWorld& world, TrackPath& path, const double radii[3]) {
  if (path.nodeCount == 0) return;
  std::vector<int> shown;
  for (int i = 0; i < world.objectCount; ++i) {
    int type = world.objects[i]->GetType();
    if (type != WOT_AREA && type != WOT_ATTACH_POINT && type != WOT_CAMERA && type != WOT_START_GRID) shown.push_back(i);
  }
  bool closed = path.IsClosed();
  for (int k = 0; k < 3; ++k) {
    auto seen = [&](const PathNode& node) {
      std::vector<uint8_t> s(shown.size());
      for (size_t j = 0; j < shown.size(); ++j) {
        // Seen when any part of the object's sphere is within reach: long
        // pieces of road and ground have their origin far from most of
        // what they cover.
        double cx, cy, r;
        ObjectReach(world, *world.objects[shown[j]], cx, cy, r);
        const double dx = cx - node.position.x / static_cast<double>(METRE);
        const double dy = cy - node.position.y / static_cast<double>(METRE);
        // Compared squared, in the ground plane only. With a radius of 200 and an object reach of
        // 37, the object is seen from less than 237 m away.
        const double reach = radii[k] + r;
        s[j] = dx * dx + dy * dy < reach * reach ? 0xFF : 0;
      }
      return s;
    };
    // On a closed path the state before node 0 is that of the last node, so the changes of a full
    // lap lead back to the start list. On an open path it is node 0's own state, which leaves that
    // node's change lists empty.
    std::vector<uint8_t> previous = seen(path.nodes[closed ? static_cast<size_t>(path.nodeCount - 1) : 0]);
    path.startLists[k].entries.clear();
    for (size_t j = 0; j < shown.size(); ++j) {
      if (previous[j]) path.startLists[k].entries.push_back({static_cast<uint16_t>(shown[j]), previous[j], 0});
    }
    for (PathNode& node : path.nodes) {
      std::vector<uint8_t> now = seen(node);
      node.changeLists[k].entries.clear();
      for (size_t j = 0; j < shown.size(); ++j) {
        // The exclusive or is 0xFF when the object appears or vanishes and 0 when nothing changed,
        // so applying the same change to the previous state gives the new one.
        uint8_t change = static_cast<uint8_t>(now[j] ^ previous[j]);
        if (change) node.changeLists[k].entries.push_back({static_cast<uint16_t>(shown[j]), change, 0});
      }
      previous = now;
    }
  }
}

// Replaces the lighting of every mesh with one entry per light scheme, so the meshes must be in
// the world and lightSchemeCount set beforehand. Other objects are passed over.
void AddSchemeLighting(TrackWorld& world) {
  for (int i = 0; i < world.objectCount; ++i) {
    if (!world.objects[i]->IsMesh()) continue;
    MeshWorldObject& mesh = *static_cast<MeshWorldObject*>(world.objects[i]);
    mesh.schemeLighting.assign(static_cast<size_t>(world.lightSchemeCount), SchemeLighting{});
    for (int s = 0; s < world.lightSchemeCount; ++s) {
      SchemeLighting& lighting = mesh.schemeLighting[static_cast<size_t>(s)];
      lighting.lightFlags = SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA;
      lighting.lightValue = 1.0f - 0.2f * static_cast<float>(s);
      lighting.levelLighting.resize(MESH_DETAIL_LEVELS);
      // Each scheme is 40 darker, and the object index varies the grey in five small steps so that
      // neighbours differ. Scheme 2 with object 4 gives 220 - 80 - 16 = 124, and 104 for the
      // darkest entry. The values stay within a byte for up to five schemes.
      uint32_t grey = static_cast<uint32_t>(220 - 40 * s - (i % 5) * 4);
      lighting.levelLighting[0].listA = {0xFF000000u | grey * 0x010101u, 0xFF000000u | (grey - 10) * 0x010101u,
                                         0xFF000000u | grey * 0x010101u, 0xFF000000u | (grey - 20) * 0x010101u};
      lighting.levelLighting[0].listB = {static_cast<uint32_t>(s), static_cast<uint32_t>(i)};
    }
  }
}

// Makes a box centred on its origin in x and y and standing on it, from height 0 to 2 x halfZ.
// Each name yields a texture, material, mapping and colour at the same index m, which is how they
// refer to each other. At least one name is needed, since faces are shared out by a remainder. The
// caller receives the new node.
ModelNode* MakeBoxModel(const char* name, float halfX, float halfY, float halfZ,
                        const std::vector<const char*>& materials) {
  ModelNode* node = new ModelNode;
  node->Clear();
  snprintf(node->name, sizeof node->name, "%s", name);
  snprintf(node->partNames[0], sizeof node->partNames[0], "main");
  node->lodCount = 1;
  node->lodDistance[0] = 400 * METRE;
  node->groupCount = 1;
  node->groupValues = {0};
  node->colours.rows = 1;
  for (size_t m = 0; m < materials.size(); ++m) {
    ModelTexture texture;
    snprintf(texture.name, sizeof texture.name, "%s", materials[m]);
    node->textures.push_back(texture);
    ModelMaterial material;
    snprintf(material.name, sizeof material.name, "%s", materials[m]);
    material.texture = static_cast<uint8_t>(m);
    material.width = material.height = 64;
    node->materials.push_back(material);
    TextureMapping mapping;
    snprintf(mapping.name, sizeof mapping.name, "map%d", static_cast<int>(m));
    mapping.type = MAPPING_X_Z;
    mapping.u1 = mapping.v1 = METRE;
    mapping.material[0] = mapping.material[1] = static_cast<int32_t>(m);
    node->mappings.push_back(mapping);
    ModelColourEntry entry;
    entry.colour = {200, 200, 200, 0};
    snprintf(entry.name, sizeof entry.name, "B%dface", static_cast<int>(m % 10));
    entry.mapping = static_cast<uint16_t>(m);
    node->colours.entries.push_back(entry);
    node->colours.columns++;
  }
  // The bits of the corner number choose the side: bit 0 for x, bit 1 for y, bit 2 for the top.
  // Corner 5 is therefore +x, -y, top, and FACES relies on this numbering.
  for (int corner = 0; corner < 8; ++corner) {
    ModelPoint p;
    p.position = {Fixed((corner & 1) ? halfX : -halfX), Fixed((corner & 2) ? halfY : -halfY),
                  Fixed((corner & 4) ? 2 * halfZ : 0)};
    node->points.push_back(p);
  }
  // Two triangles per face, wound outwards.
  static const uint16_t FACES[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (int f = 0; f < 6; ++f) {
    for (int half = 0; half < 2; ++half) {
      ModelTriangle t;
      t.weight = 1;
      // Faces take the colours in turn: with two materials, faces 0, 2 and 4 get the first and 1,
      // 3 and 5 the second.
      t.colour = static_cast<uint8_t>(static_cast<size_t>(f) % materials.size());
      // Both triangles start at the face's first corner, splitting it along one diagonal: {0, 2,
      // 3, 1} becomes 0-2-3 and 0-3-1. Reordering a row of FACES can turn its winding inwards.
      t.points[0] = FACES[f][0];
      t.points[1] = FACES[f][half ? 2 : 1];
      t.points[2] = FACES[f][half ? 3 : 2];
      node->triangles.push_back(t);
    }
  }
  return node;
}

// Describes a turned shape by its outline of (radius, height) pairs, joined by one strip between
// each two neighbours: four pairs give three strips, and a single pair gives none. The caller
// receives the new shape.
PointSetShape* MakeLatheShape(const char* name, const std::vector<std::pair<float, float>>& profile, int material,
                              int segments) {
  PointSetShape* shape = new PointSetShape;
  // snprintf writes nothing past the terminator, so clearing first gives the rest of the name
  // field a fixed content.
  memset(shape->name, 0, sizeof shape->name);
  snprintf(shape->name, sizeof shape->name, "%s", name);
  shape->segmentCount = segments;
  shape->detailDistance = 150.0f;
  for (const auto& [radius, height] : profile) shape->points.push_back({radius, height});
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    SurfaceStrip strip;
    strip.a = static_cast<int32_t>(i);
    strip.b = static_cast<int32_t>(i + 1);
    strip.material = static_cast<uint16_t>(material);
    strip.collision = 1;
    shape->strips.push_back(strip);
  }
  return shape;
}

// Appends a material and returns its index, the number that surface strips carry as their
// material.
int AddMaterial(TrackWorld& world, const char* name, const char* texture, int surfaceKind, Colour colour) {
  WorldMaterial m;
  snprintf(m.name, sizeof m.name, "%s", name);
  // Copied by length, so a name that fills the field has no terminating zero and a longer one is
  // cut; readers must go by the field's size.
  memcpy(m.textureName, texture, std::min(strlen(texture), sizeof m.textureName));
  m.pictureColour = {255, 255, 255, 0};
  m.surfaceKind = surfaceKind;
  m.patternRows = 1;
  m.tilingValue = 8;
  m.textureBytes[0] = m.textureBytes[1] = 64;
  // The second shade is three quarters of the first, rounded down: 255 becomes 191 and 100 becomes
  // 75.
  m.palette = {colour, {static_cast<uint8_t>(colour.red * 3 / 4), static_cast<uint8_t>(colour.green * 3 / 4),
                        static_cast<uint8_t>(colour.blue * 3 / 4), 0}};
  m.columnEdges = {METRE / 2, METRE};
  // Each column's quad as two triangles (shapes 0 and 2, across the
  // diagonal from its first corner), the columns in the two shades in
  // turn.
  m.cellIndices = {0, 255, 1, 255, 1, 255, 0, 255};
  world.materials.entries.push_back(m);
  return world.materials.Count() - 1;
}

}  // namespace qov::content
