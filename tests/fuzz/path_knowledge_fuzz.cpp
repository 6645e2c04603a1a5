// seeds: none
// The path knowledge of a track (KWTRST): whatever it holds, the path's
// cross points are either the file's finite values, one record per node,
// or as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/ai.h"
#include "core/data_file.h"
#include "world/track_path.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile file;
  if (!file.OpenImage(data, size, "KWTRST", nullptr, nullptr, 246)) return 0;
  TrackPath path;
  path.pathFlags = PATH_CLOSED | PATH_DRIVING;
  path.nodeCount = 5;
  path.nodes.resize(5);
  for (PathNode& n : path.nodes) {
    for (int k = 0; k < 3; ++k) n.crossPoints[k] = {static_cast<float>(k - 1), 0.25f, {}, 0};
  }
  const bool read = ReadPathKnowledge(file, path);
  for (const PathNode& n : path.nodes) {
    for (int k = 0; k < 3; ++k) {
      const CrossPoint& c = n.crossPoints[k];
      if (read) {
        if (!std::isfinite(c.offset) || !std::isfinite(c.weight)) abort();
      } else if (c.offset != static_cast<float>(k - 1) || c.weight != 0.25f) {
        abort();
      }
    }
  }
  return 0;
}
