// seeds: none
// The knowledge file of an AI racing line (KWPINF): whatever it holds, a
// refused file leaves the line as it was, and a line that reads can be set
// up, given its speeds, timed and optimised on the route it was read for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "ai/racing_line.h"
#include "core/data_file.h"
#include "world/track_path.h"

using namespace qov;

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

// A closed route of 16 nodes round a circle of 40 m, 14 m wide.
TrackPath MakeRoute() {
  TrackPath route;
  route.pathFlags = PATH_CLOSED | PATH_DRIVING;
  route.nodeCount = 16;
  route.nodes.resize(16);
  for (int i = 0; i < 16; ++i) {
    const double a = i * 2 * M_PI / 16;
    PathNode& n = route.nodes[static_cast<size_t>(i)];
    n.position = {static_cast<int32_t>(std::lround(40 * 65536 * std::sin(a))),
                  static_cast<int32_t>(std::lround(40 * 65536 * std::cos(a))), i * 4096};
    n.direction = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)), 0};
    n.leftLimit = -7;
    n.rightLimit = 7;
    n.outerLeft = -9;
    n.outerRight = 9;
    n.surfaceKind = static_cast<uint8_t>(i * 17);
  }
  return route;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TrackPath shape = MakeRoute();
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWPINF", nullptr, &version, KNOWLEDGE_FILE_VERSION)) return 0;
  if (version < KNOWLEDGE_OLDEST_VERSION) return 0;
  PathInfo line;
  line.Allocate(shape);
  if (!line.Read(file, version)) {
    Check(line.NodeCount() == 16 && line.sections.empty());
    return 0;
  }
  Check(line.sections.size() <= MAX_PATH_SECTIONS);
  AiCarValues car;
  car.halfWidth = 0.9f;
  for (int s = 0; s < 256; ++s) car.surfaceGrip[s] = 0.5f + s / 256.0f;
  car.powerPerMass = 150;
  car.brakeCapacity = 9;
  car.dragPerMass = 0.0004f;
  TrackPath route = shape;
  if (!line.SetUp(route, car)) return 0;
  line.BuildLearnedSpeedProfile(route, car, 2);
  Check(std::isfinite(LineLapTime(route, line)));
  OptimiseRacingLine(route, line, car, 2);
  line.TakeOffsets(route);
  if (line.SetUp(route, car)) {
    line.BuildLearnedSpeedProfile(route, car, 2);
    Check(std::isfinite(LineLapTime(route, line)));
  }
  return 0;
}
