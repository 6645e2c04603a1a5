// Writers of the track world file (KWWORL) and its lighting file (KWLGHT).
// The program only reads these formats; the content builder and the tests
// write them from an in-memory TrackWorld filled with the records to store.
#pragma once
#include <string>

#include "world/mesh_world_object.h"
#include "world/track_world.h"

namespace qov::content {

struct WorldFileOptions {
  int version = WORLD_FILE_VERSION;
  // With a lighting file the paths and the lighting lists go there.
  bool separateLighting = true;
  int lightingVersion = WORLD_FILE_VERSION;
  // Values the reader skips or replaces; written so that a test can see
  // that they are not taken over.
  int32_t skippedSchemeInt = 0;
  int32_t fileLightDelay = 5000;
  int32_t fileLightInterval = 2000;
};

// Writes `wldPath` and, with separate lighting, `lghPath` (program paths).
// The world's configurations, materials, models, schemes, objects (with
// their per-scheme lighting lists), regions, start light colours and crowd
// density are written as they stand.
bool WriteWorldFiles(const TrackWorld& world, const std::string& wldPath, const std::string& lghPath,
                     const WorldFileOptions& options, std::string& error);

// The single records, for tests that build files of their own.
void WriteTrackPath(DataFile& file, const TrackPath& path);
void WriteWorldMaterial(DataFile& file, const WorldMaterial& material, int version);
void WriteWorldModel(DataFile& file, const WorldModel& model, int version);
void WriteLightScheme(DataFile& file, const LightScheme& scheme);
void WriteWorldObject(DataFile& file, const WorldObject& object, int version);
void WriteSchemeLighting(DataFile& file, const SchemeLighting& lighting);
void WriteColour(DataFile& file, const Colour& colour);

}  // namespace qov::content
