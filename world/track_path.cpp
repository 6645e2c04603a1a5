/*
 * Loads the paths of a track from a data file, blends and reverses their nodes, and measures them
 * against the loaded world. TrackPath::Read checks each count against the bytes left, fills the
 * nodes through PathNode::Read and then evens out their outer limits. IndexCheckpoints later walks
 * the nodes, has FindGround probe the world under a driving path, and stores the finish and split
 * nodes, the running distances and the extent. It needs CurrentWorld with its object grid and
 * highest check point ready, and must run again after ReversePathNodes, which changes the node
 * numbers that it stored.
 */
#include "world/track_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/config.h"
#include "core/data_file.h"
#include "core/safe_round.h"
#include "world/surface_table.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

// IndexCheckpoints holds this at 1 while it walks the nodes and probes the ground, and sets it
// back to 0 before it reports missing lines.
int ReportingCheckPoints = 0;

namespace {

// Visibility lists index the followers' tables of one byte per object.
bool ListIndicesFit(const CountedArray& list) {
  for (const CountedEntry& e : list.entries) {
    // The keys come from the file, and one beyond the limit would reach past the end of those
    // tables.
    if (e.key >= MAX_WORLD_OBJECTS) return false;
  }
  return true;
}

// A bad index is reported as an overrun of the file, so callers that test only the file's state
// also see the failure. The list is left freed.
bool ReadVisibilityList(DataFile& file, int version, CountedArray& list) {
  if (!list.Read(file, version)) return false;
  if (!ListIndicesFit(list)) {
    list.Free();
    file.SetOverrun();
    return false;
  }
  return true;
}

// Rounds first, then holds the result to a byte: -3 gives 0 and 300 gives 255, where a plain cast
// would wrap.
uint8_t ClampStep(double v) {
  int64_t r = SafeRound64(v);
  return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

}  // namespace

// The reads follow the order of the record in the file, so none may be moved. Without a table in
// the file, nodeTable keeps what it held.
bool PathNode::Read(DataFile& file, int version, bool withTable) {
  nodeFlags = static_cast<uint8_t>(file.ReadByte());
  // Three bytes of the record are passed over to reach the position.
  file.ReadByte();
  file.ReadByte();
  file.ReadByte();
  FixedVector::Read(position, file);
  direction.x = file.ReadFloat();
  direction.y = file.ReadFloat();
  direction.z = file.ReadFloat();
  leftLimit = file.ReadFloat();
  rightLimit = file.ReadFloat();
  outerLeft = file.ReadFloat();
  outerRight = file.ReadFloat();
  if (withTable) file.ReadBlock(nodeTable, PATH_NODE_TABLE_BYTES);
  nodeIndex = file.ReadInt();
  // The cross points are not in the file; they start at offsets -1, 0 and 1.
  for (int k = 0; k < 3; ++k) crossPoints[k].offset = static_cast<float>(k - 1);
  for (CountedArray& list : changeLists) {
    if (!ReadVisibilityList(file, version, list)) return false;
  }
  // The plain field reads above are not tested one by one; a record cut short shows up here.
  return !file.Overrun();
}

namespace {

// One byte of the node table blended at t, rounded as every blend is.
uint8_t BlendTableByte(uint8_t p, uint8_t q, float t) { return static_cast<uint8_t>(SafeRound(p + t * (q - p))); }

// The node table of a car's node is blended at every step of every car,
// byte by byte the dearest part of the blend. For t in [0, 1] each byte
// is worked four at a time with the same float operations in the same
// order as BlendTableByte, and packed lanes round exactly as the scalar
// forms do; the blend lies between the two bytes, well inside the range
// the lanes round. Rows that are alike in both nodes are copied.
void BlendTable(uint8_t* out, const uint8_t* a, const uint8_t* b, float t) {
#if defined(__SSE2__)
  // A t outside the range, or one that is not a number, takes the plain loop below, because
  // packing holds values to 0-255 while the scalar cast does not.
  if (t >= 0.0f && t <= 1.0f) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 tt = _mm_set1_ps(t);
    auto blend4 = [&](__m128i p, __m128i q) {
      return SafeRoundLanes(_mm_add_ps(_mm_cvtepi32_ps(p), _mm_mul_ps(tt, _mm_cvtepi32_ps(_mm_sub_epi32(q, p)))));
    };
    // Sixteen bytes are read and written per turn, so the table size must stay a multiple of 16.
    for (int row = 0; row < PATH_NODE_TABLE_BYTES; row += 16) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + row));
      const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + row));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(p, q)) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + row), p);
        continue;
      }
      // The bytes are widened with zeros to 16 and then 32 bits for the float work. Low and high
      // halves are packed again in the same order, so each byte returns to its own place.
      const __m128i p0 = _mm_unpacklo_epi8(p, zero), p1 = _mm_unpackhi_epi8(p, zero);
      const __m128i q0 = _mm_unpacklo_epi8(q, zero), q1 = _mm_unpackhi_epi8(q, zero);
      const __m128i r0 = _mm_packs_epi32(blend4(_mm_unpacklo_epi16(p0, zero), _mm_unpacklo_epi16(q0, zero)),
                                         blend4(_mm_unpackhi_epi16(p0, zero), _mm_unpackhi_epi16(q0, zero)));
      const __m128i r1 = _mm_packs_epi32(blend4(_mm_unpacklo_epi16(p1, zero), _mm_unpacklo_epi16(q1, zero)),
                                         blend4(_mm_unpackhi_epi16(p1, zero), _mm_unpackhi_epi16(q1, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + row), _mm_packus_epi16(r0, r1));
    }
    return;
  }
#endif
  for (int i = 0; i < PATH_NODE_TABLE_BYTES; ++i) out[i] = BlendTableByte(a[i], b[i], t);
}

}  // namespace

// This node is cleared before the blend, so neither a nor b may be the node itself.
void PathNode::Interpolate(const PathNode& a, const PathNode& b, float t) {
  *this = PathNode{};
  // The difference is taken in double, since that of two far apart 32-bit positions could overflow
  // an int32_t.
  auto blendFixed = [t](int32_t p, int32_t q) { return Low32(p + SafeRound64(t * (static_cast<double>(q) - p))); };
  auto blend = [t](float p, float q) { return p + t * (q - p); };
  position = {blendFixed(a.position.x, b.position.x), blendFixed(a.position.y, b.position.y),
              blendFixed(a.position.z, b.position.z)};
  direction = {blend(a.direction.x, b.direction.x), blend(a.direction.y, b.direction.y),
               blend(a.direction.z, b.direction.z)};
  leftLimit = blend(a.leftLimit, b.leftLimit);
  rightLimit = blend(a.rightLimit, b.rightLimit);
  outerLeft = blend(a.outerLeft, b.outerLeft);
  outerRight = blend(a.outerRight, b.outerRight);
  chosenOffset = blend(a.chosenOffset, b.chosenOffset);
  // A surface kind is a code that cannot be blended, so the first node's is used.
  surfaceKind = a.surfaceKind;
  // The whole step from a to b, measured along the blended direction; t changes it only through
  // that direction. At five counts per metre, 6 m gives 30, and from 51 m up the byte stays at
  // 255.
  double along = (static_cast<double>(b.position.x) - a.position.x) * direction.x +
                 (static_cast<double>(b.position.y) - a.position.y) * direction.y +
                 (static_cast<double>(b.position.z) - a.position.z) * direction.z;
  // A step that runs backwards has no length rather than a wrapped one.
  stepLength = ClampStep(5.0 * along / 65536.0);
  for (int k = 0; k < 3; ++k) crossPoints[k].offset = static_cast<float>(k - 1);
  BlendTable(nodeTable, a.nodeTable, b.nodeTable, t);
  // A blended node has no place in the path's list, so it gets no valid number.
  nodeIndex = -1;
}

// The node is allocated with new and belongs to the caller, who has to delete it.
PathNode* PathNode::MakeBetween(const PathNode& a, const PathNode& b, float t) {
  PathNode* node = new PathNode;
  node->Interpolate(a, b, t);
  return node;
}

// Sideways is the direction turned a quarter in the ground plane. Heading (0, 1), an offset of 3
// adds 3 * 65536 = 196608 to x and leaves y alone. The height stays that of the node.
FixedVector PathNode::LateralPoint(float offset) const {
  return {Low32(position.x + SafeRound64(static_cast<double>(offset) * direction.y * 65536.0)),
          Low32(position.y - SafeRound64(static_cast<double>(offset) * direction.x * 65536.0)), position.z};
}

// Keeps a body of the given half width 0.85 inside the outer limits. With outerLeft -5 and half
// width 1 the margin is 1.85, so a wanted -4 becomes -3.15. The offset used is also stored in
// chosenOffset.
FixedVector PathNode::PointAtOffset(float wanted, float halfWidth) {
  float margin = halfWidth + 0.85f;
  if (wanted < outerLeft + margin) {
    wanted = outerLeft + margin;
  } else if (wanted > outerRight - margin) {
    wanted = outerRight - margin;
  }
  chosenOffset = wanted;
  return LateralPoint(wanted);
}

// Returns the check point number under the node, or 0 for none. That probe is made only when
// onRoad is given; without it the call still places and shades the cross points, and returns 0.
int PathNode::FindGround(int* onRoad) {
  int number = 0;
  if (onRoad) {
    *onRoad = 1;
    ContactTrace trace;
    FixedVector point = {position.x, position.y, Low32(int64_t{position.z} - 2 * 65536)};
    if (ProbeWorldObjects(point, {0, 0, -3 * 65536}, trace)) number = trace.checkPoint;
  }
  float width = crossPoints[2].offset - crossPoints[0].offset;
  // The shade thins as the cross points spread: a width of 2 or less keeps it full, a width of 4
  // halves it.
  float darkness = std::min(1.0f, 2.0f / width);
  for (CrossPoint& c : crossPoints) {
    c.point = LateralPoint(c.offset);
    float v = darkness * c.weight;
    if (!(v > 0)) v = 0;  // also a weight that is not a number
    if (v > 1) v = 1;
    int32_t shade = std::clamp(SafeRound(v * 255.0f * RubberDark), 0, 255);
    // The shade goes into the top byte. The shift is done unsigned, because 128 and above would
    // reach the sign bit.
    c.shade = static_cast<int32_t>(static_cast<uint32_t>(shade) << 24);
  }
  // Without a world the cross points stay at the node's own height.
  if (!CurrentWorld) return number;
  for (int k = 0; k < 3; ++k) {
    CrossPoint& c = crossPoints[k];
    ContactTrace trace;
    FixedVector point = {c.point.x, c.point.y, Low32(int64_t{c.point.z} - 4 * 65536)};
    if (ProbeWorldObjects(point, {0, 0, -6 * 65536}, trace)) {
      // The point is set 2048 / 65536 = 1/32 m off the hit in z.
      c.point.z = Low32(int64_t{trace.hit.z} + 2048);
      // Only the middle cross point decides the node's surface kind and whether it is on the road.
      if (k == 1) {
        int kind = trace.material ? trace.material->surfaceKind : 0;
        surfaceKind = static_cast<uint8_t>(kind);
        if (onRoad && !SurfaceOnRoad(kind)) *onRoad = 0;
      }
    } else {
      // No ground was found: the point keeps the node's height but loses its shade.
      c.shade = 0;
      if (k == 1) surfaceKind = 0;
    }
  }
  return number;
}

TrackPath::TrackPath() = default;

// Clearing alone would keep the capacity, so the vectors are also asked to give their memory back.
void TrackPath::Free() {
  nodes.clear();
  nodes.shrink_to_fit();
  nodeCount = 0;
  lightmaps.clear();
  lightmaps.shrink_to_fit();
  lightmapCount = 0;
  for (CountedArray& list : startLists) list.Free();
}

// On failure the path is left empty and the file marked as overrun, so no half-read path remains.
bool TrackPath::Read(DataFile& file, int version) {
  Free();
  pathFlags = file.ReadInt();
  file.ReadBytes(pathBytes, 4);
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  bool withTable = (pathFlags & PATH_NODE_TABLES) != 0;
  uint64_t nodeBytes = PATH_NODE_RECORD_MIN + (withTable ? PATH_NODE_TABLE_BYTES : 0);
  // The count is checked against the smallest possible record size before the resize, so a damaged
  // count cannot ask for a huge allocation. The product is taken in 64 bits and cannot wrap.
  if (count < 0 || static_cast<uint64_t>(count) * nodeBytes > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  nodes.resize(static_cast<size_t>(count));
  nodeCount = count;
  bool ok = true;
  for (PathNode& node : nodes) {
    if (!node.Read(file, version, withTable)) {
      ok = false;
      break;
    }
  }
  for (CountedArray& list : startLists) {
    if (!ok) break;
    ok = ReadVisibilityList(file, version, list);
  }
  int32_t maps = ok ? file.ReadInt() : 0;
  // Each map needs at least 8 bytes for its width and height.
  if (ok && (maps < 0 || static_cast<uint64_t>(maps) * 8 > file.Remaining())) ok = false;
  if (ok) {
    lightmaps.resize(static_cast<size_t>(maps));
    lightmapCount = maps;
    for (PathLightmap& map : lightmaps) {
      map.width = file.ReadInt();
      map.height = file.ReadInt();
      int64_t n = int64_t{map.width} * map.height;
      // Each pixel takes 12 bytes of the file; a size that overflows or
      // outruns the file is refused before anything is allocated.
      if (map.width < 0 || map.height < 0 || n > INT32_MAX || static_cast<uint64_t>(n) * 12 > file.Remaining()) {
        ok = false;
        break;
      }
      map.pixels.resize(static_cast<size_t>(n));
      map.pixelData.resize(static_cast<size_t>(n));
      for (uint32_t& p : map.pixels) p = static_cast<uint32_t>(file.ReadInt());
      for (uint64_t& d : map.pixelData) {
        // The low word comes first. Going through uint32_t keeps a negative low word from filling
        // the upper half with ones.
        uint64_t lo = static_cast<uint32_t>(file.ReadInt());
        uint64_t hi = static_cast<uint32_t>(file.ReadInt());
        d = lo | hi << 32;
      }
    }
  }
  if (!ok || file.Overrun()) {
    file.SetOverrun();
    Free();
    return false;
  }
  SmoothLimits(nodes.data(), nodeCount, 0.8f);
  return true;
}

// Lets the outer limits widen by at most about one step from node to node, in both directions.
// Limits are only pulled inwards, and passes repeat until nothing changes. The list is treated as
// a ring, so the first and last nodes are neighbours even on an open path.
void TrackPath::SmoothLimits(PathNode* list, int count, float step) {
  if (count <= 0) return;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 1; i <= count; ++i) {
      PathNode& node = list[i % count];
      PathNode* neighbours[2] = {&list[(i - 1) % count], &list[(i + 1) % count]};
      for (PathNode* n : neighbours) {
        if (n->outerLeft < node.outerLeft - step) {
          // With step 0.8, a node at -5 pulls a neighbour at -9 in to -5.799. The extra 0.001
          // keeps float rounding from setting off the same test again.
          n->outerLeft = node.outerLeft - step + 0.001f;
          changed = true;
        }
        if (n->outerRight > node.outerRight + step) {
          n->outerRight = node.outerRight + step - 0.001f;
          changed = true;
        }
      }
    }
  }
}

void TrackPath::IndexCheckpoints() {
  TrackWorld* world = CurrentWorld;
  bool driving = world && world->drivingPath;
  // On a driving path the share grows by 1 / nodeCount for each node on the road; any other path
  // counts as all road.
  roadShare = driving ? 0.0f : 1.0f;
  finishNode = -1;
  for (int32_t& s : splitNodes) s = -1;
  if (nodeCount <= 0) {
    centre = {0, 0, 0};
    radius = 0;
    return;
  }
  int highest = world ? world->highestCheckpoint : 0;
  int last = 0;
  int32_t minX = nodes[0].position.x, maxX = minX, minY = nodes[0].position.y, maxY = minY;
  ReportingCheckPoints = 1;
  for (int i = 0; i < nodeCount; ++i) {
    PathNode& node = nodes[static_cast<size_t>(i)];
    if (driving) {
      int onRoad = 0;
      int n = node.FindGround(&onRoad);
      if (onRoad) roadShare += 1.0f / static_cast<float>(nodeCount);
      // Several nodes in a row can lie over one check point, and only the first of the run is
      // stored. If the number turns up again further on, the later node replaces it.
      if (n != 0 && n != last) {
        if (n == 1) {
          finishNode = i;
        } else {
          // Splits are numbered in driving order. With four check points, number 4 is split 3
          // forwards and split 1 in reverse. The finish keeps number 1 both ways.
          int split = world->reversed ? highest - n + 1 : n - 1;
          if (split >= 1 && split <= 3) splitNodes[split - 1] = i;
        }
      }
      last = n;
    }
    minX = std::min(minX, node.position.x);
    maxX = std::max(maxX, node.position.x);
    minY = std::min(minY, node.position.y);
    maxY = std::max(maxY, node.position.y);
  }
  ReportingCheckPoints = 0;

  if (driving && highest > 0) {
    bool missing = false;
    for (int k = 1; k <= highest; ++k) {
      // Numbers above 4 have no line to be filed in: they are missing too.
      int node = k == 1 ? finishNode : (k <= 4 ? splitNodes[k - 2] : -1);
      if (node == -1) {
        char line[64];
        snprintf(line, sizeof line, "Checkpoint %d path node not found", k);
        WorldShowMessage(line, WORLD_MSG_PASTEL_RED);
        missing = true;
      }
    }
    if (missing) WorldShowFlashingMessage("Lap timing error");
  }

  if (IsClosed()) {
    int start = finishNode >= 0 ? finishNode : 0;
    float sum = 0;
    int i = start;
    // Distances run from the finish line, or from node 0 if none was found. The start node is
    // reached last, so it holds the full lap length and not 0.
    do {
      int next = (i + 1) % nodeCount;
      sum += FixedDistance(nodes[static_cast<size_t>(i)].position, nodes[static_cast<size_t>(next)].position);
      nodes[static_cast<size_t>(next)].distance = sum;
      i = next;
    } while (i != start);
  } else {
    float sum = 0;
    nodes[0].distance = 0;
    for (int i = 1; i < nodeCount; ++i) {
      sum += FixedDistance(nodes[static_cast<size_t>(i - 1)].position, nodes[static_cast<size_t>(i)].position);
      nodes[static_cast<size_t>(i)].distance = sum;
    }
  }

  centre = {Low32((int64_t{minX} + maxX) / 2), Low32((int64_t{minY} + maxY) / 2), 0};
  // Half the longer side plus 0x200000, which is 32 m: a path of 1000 m by 600 m gets a radius of
  // 532 m.
  int64_t extent = std::max(int64_t{maxX} - minX, int64_t{maxY} - minY);
  radius = Low32(extent / 2 + 0x200000);
}

void ReversePathNodes(PathNode* list, int count) {
  if (count <= 0) return;
  std::reverse(list, list + count);
  for (int i = 0; i < count; ++i) {
    PathNode& n = list[i];
    // Turning the direction round also flips the sign of every sideways offset, so the limits
    // change places with their signs changed: -4 and 6 become -6 and 4. LateralPoint then still
    // gives the same places in the world.
    n.direction = {-n.direction.x, -n.direction.y, -n.direction.z};
    float left = n.leftLimit;
    n.leftLimit = -n.rightLimit;
    n.rightLimit = -left;
    float outer = n.outerLeft;
    n.outerLeft = -n.outerRight;
    n.outerRight = -outer;
    n.chosenOffset = -n.chosenOffset;
    // Rows and row halves change places, so the new table is built aside; writing in place would
    // overwrite rows still to be read.
    uint8_t table[PATH_NODE_TABLE_BYTES];
    for (int row = 0; row < 8; ++row) {
      const uint8_t* from = &n.nodeTable[(7 - row) * 16];
      for (int b = 0; b < 8; ++b) {
        // Row 0 takes row 7 with its two halves of eight bytes swapped, so a second reversal
        // restores the table.
        table[row * 16 + b] = from[8 + b];
        table[row * 16 + 8 + b] = from[b];
      }
    }
    std::copy(table, table + PATH_NODE_TABLE_BYTES, n.nodeTable);
    for (CountedArray& list : n.changeLists) list.ReverseByteBits();
  }
}

}  // namespace qov
