// An AI driver's racing line: one record per node of the route with the
// line's offset, point, direction and curvature, the grip the car can use
// there and the target speed, and the sections that shape it. Kept between
// races in the knowledge file "data\knw\<track>_<driver>_<car>_<skill>.knw".
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/path_section.h"
#include "core/fixed.h"
#include "world/track_path.h"

namespace qov {

struct AiCarValues;

// Knowledge file formats: 246 is written; from 226 to 228 no bank was kept;
// 225 and older are obsolete.
constexpr int KNOWLEDGE_FILE_VERSION = 246;
constexpr int KNOWLEDGE_OLDEST_VERSION = 226;
constexpr int KNOWLEDGE_BANK_VERSION = 229;

struct PathInfoNode {
  float offset = 0;            // m from the path centre, positive to the right of the node direction
  float targetSpeed = 0;       // m/s; 200 on straights, 0 at the two ends of an open route
  float lateralGrip = 0;       // m/s2 of sideways acceleration the car can use here (learned)
  float longitudinalGrip = 0;  // m/s2 for braking and accelerating (learned)
  float curvature = 0;         // 1/m, signed, of the line (positive turns right)
  float surfaceGrip = 0;       // grip factor of the surface under the node for the car's tyres
  float bank = 0;              // sideways tilt of the ground along the line (learned)
  PathDirection direction;     // unit direction of the line, z 0
  FixedVector point;           // 16.16 world position of the line
};

class PathInfo {
 public:
  int32_t configuration = 0;  // of the world the line was made for
  int32_t direction = 0;      // 1 reversed
  std::vector<PathInfoNode> nodes;
  std::vector<PathSection> sections;

  int NodeCount() const { return static_cast<int>(nodes.size()); }
  void Clear();
  // One zeroed node per route node.
  void Allocate(const TrackPath& route);
  // Each node's offset becomes the route node's chosen offset, its target
  // speed 0.
  void TakeOffsets(const TrackPath& route);
  void TakeDirections(const TrackPath& route);
  // Whether the line fits the route for the car: every offset within the
  // road narrowed by half width + 0.8 m. Then places the points, finds each
  // node's surface grip, the line's directions and curvatures, and fits the
  // sections again.
  bool SetUp(TrackPath& route, const AiCarValues& car);
  // The line between nodes a and b at fraction q.
  static PathInfoNode Interpolate(const PathInfoNode& a, const PathInfoNode& b, float q);

  // Target speeds from the curvature and the tyres' grip (the first
  // profile), or from the grip learned while driving.
  void BuildSpeedProfile(const TrackPath& route, const AiCarValues& car, int skill);
  void BuildLearnedSpeedProfile(const TrackPath& route, const AiCarValues& car, int skill);

  // The knowledge file: false when it cannot be written.
  bool Save(const char* path) const;
  // False, with the line as it was, when the file is missing, obsolete
  // ("Obsolete info"), made for another node count ("Wrong number of
  // nodes") or damaged ("Damaged info").
  bool Load(const char* path);
  // The body of a knowledge file of `version` (after its header): false,
  // with the line as it was and the file marked, when it is damaged or its
  // node count differs. `nodeCountDiffers` tells the two apart.
  bool Read(DataFile& file, int version, bool* nodeCountDiffers = nullptr);
  void Write(DataFile& file) const;
};

// "data\knw\<track>_<driver>_<car>_<skill label>.knw", the first three
// reduced to letters and digits.
void KnowledgeFileName(const char* trackText, const char* driverName, const char* carCode, int skill, char* out,
                       size_t size);

}  // namespace qov
