// The path knowledge of a track configuration, data\knw\<short name>.trs,
// magic "KWTRST": where the rubber lies across the AI path. For every node
// the lateral offset and rubber amount of its three cross points.
#include <cmath>
#include <cstdio>

#include "ai/ai.h"
#include "core/data_file.h"
#include "ui/message_lines.h"
#include "world/track_world.h"

namespace qov {

namespace {

constexpr int PATH_KNOWLEDGE_VERSION = 246;  // every version up to it reads the same way
constexpr int NODE_BYTES = 24;               // three cross points of two floats

// The configuration's path, or null when the world has none to keep
// knowledge of.
TrackPath* KnowledgePath(const TrackWorld& world) {
  if (world.configIndex == 0 || !world.aiPath) return nullptr;
  return world.aiPath;
}

// The cross points of a path without rubber.
void ResetCrossPoints(TrackPath& path) {
  for (PathNode& node : path.nodes) {
    for (int k = 0; k < 3; ++k) {
      node.crossPoints[k].offset = static_cast<float>(k - 1);
      node.crossPoints[k].weight = 0;
    }
  }
}

}  // namespace

bool ReadPathKnowledge(DataFile& file, TrackPath& path) {
  const int32_t count = file.ReadInt();
  if (file.Overrun() || count != path.nodeCount ||
      static_cast<uint64_t>(count) * NODE_BYTES > file.Remaining()) {
    return false;
  }
  std::vector<float> values(static_cast<size_t>(count) * 6);
  for (float& v : values) {
    v = file.ReadFloat();
    if (!std::isfinite(v)) return false;
  }
  if (file.Overrun()) return false;
  for (int i = 0; i < count; ++i) {
    PathNode& node = path.nodes[static_cast<size_t>(i)];
    for (int k = 0; k < 3; ++k) {
      node.crossPoints[k].offset = values[static_cast<size_t>(i) * 6 + k * 2];
      node.crossPoints[k].weight = values[static_cast<size_t>(i) * 6 + k * 2 + 1];
    }
  }
  return true;
}

void PathKnowledgeFileName(const TrackWorld& world, char* out, size_t size) {
  char track[24];
  FormatTrackShortName(world, track, sizeof track);
  snprintf(out, size, "data\\knw\\%s.trs", track);
}

void LoadPathKnowledge(TrackWorld& world) {
  TrackPath* path = KnowledgePath(world);
  if (!path) return;
  char name[64];
  PathKnowledgeFileName(world, name, sizeof name);
  DataFile file;
  // A missing file leaves the cross points as the path loader made them.
  if (!file.Open(nullptr, name, "KWTRST", nullptr, nullptr, PATH_KNOWLEDGE_VERSION)) return;
  if (ReadPathKnowledge(file, *path)) return;
  // Another node count (or a damaged file): the rubber starts again, and
  // the file is written anew at the next save.
  ShowMessage("Path info changed", &NamedColours[COLOUR_LIGHT_GREY], -1);
  file.Close();
  ResetCrossPoints(*path);
}

bool SavePathKnowledge(const TrackWorld& world) {
  const TrackPath* path = KnowledgePath(world);
  if (!path) return false;
  char name[64];
  PathKnowledgeFileName(world, name, sizeof name);
  DataFile file;
  bool ok = file.Create(nullptr, name, "KWTRST", 0, PATH_KNOWLEDGE_VERSION);
  if (ok) {
    file.WriteInt(path->nodeCount);
    for (const PathNode& node : path->nodes) {
      for (const CrossPoint& c : node.crossPoints) {
        file.WriteFloat(c.offset);
        file.WriteFloat(c.weight);
      }
    }
    ok = file.Close();
  }
  if (!ok) ShowAiFileNotWritten(name);
  return ok;
}

}  // namespace qov
