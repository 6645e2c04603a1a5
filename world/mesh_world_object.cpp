#include "world/mesh_world_object.h"

#include "core/data_file.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// An int32 count, then that many 32-bit values.
bool ReadList(DataFile& file, std::vector<uint32_t>& list) {
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  if (count < 0 || static_cast<uint64_t>(count) * 4 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  list.resize(static_cast<size_t>(count));
  for (uint32_t& v : list) v = static_cast<uint32_t>(file.ReadInt());
  return !file.Overrun();
}

}  // namespace

bool SchemeLighting::Read(DataFile& file) {
  Free();
  int32_t flags = file.ReadInt();
  bool hasData = false;
  if (flags & SCHEME_LIGHTING_IN_FILE) {
    levelLighting.resize(MESH_DETAIL_LEVELS);
    for (LevelLighting& level : levelLighting) {
      if (!ReadList(file, level.listA) || !ReadList(file, level.listB)) {
        Free();
        return false;
      }
      int32_t countC = file.ReadInt();
      if (countC != 0) {
        level.valueC = file.ReadInt();
        if (countC < 0 || static_cast<uint64_t>(countC) * 4 > file.Remaining()) {
          file.SetOverrun();
          Free();
          return false;
        }
        level.listC.resize(static_cast<size_t>(countC));
        for (uint32_t& v : level.listC) v = static_cast<uint32_t>(file.ReadInt());
      }
      if (!level.listA.empty() || !level.listB.empty() || !level.listC.empty()) hasData = true;
    }
  }
  lightValue = file.ReadFloat();
  if (file.Overrun()) {
    Free();
    return false;
  }
  // The has-data bit is this reader's own: a file that claims data it does
  // not hold must not lead the mesh builder to lists that do not exist.
  flags &= ~SCHEME_LIGHTING_HAS_DATA;
  if (hasData) {
    flags |= SCHEME_LIGHTING_HAS_DATA;
  } else if (flags & SCHEME_LIGHTING_IN_FILE) {
    flags = 0;
    levelLighting.clear();
  }
  lightFlags = flags;
  return true;
}

void SchemeLighting::Free() {
  levelLighting.clear();
  levelLighting.shrink_to_fit();
  lightFlags = 0;
}

MeshWorldObject::MeshWorldObject(int32_t px, int32_t py) : WorldObject(px, py) {
  if (!ReadingWorldObjects && CurrentWorld) AllocateSchemeLighting(CurrentWorld->lightSchemeCount);
}

void MeshWorldObject::Destroy() {
  ReleaseLitMesh();
  schemeLighting.clear();
}

bool MeshWorldObject::Load(DataFile&, int) { return true; }

const LevelLighting* MeshWorldObject::CurrentLighting(int level) const {
  if (!CurrentWorld || level < 0 || level >= MESH_DETAIL_LEVELS) return nullptr;
  int scheme = CurrentWorld->lightSchemeIndex;
  if (scheme < 0 || scheme >= static_cast<int>(schemeLighting.size())) return nullptr;
  const SchemeLighting& s = schemeLighting[static_cast<size_t>(scheme)];
  const int32_t both = SCHEME_LIGHTING_IN_FILE | SCHEME_LIGHTING_HAS_DATA;
  if ((s.lightFlags & both) != both || s.levelLighting.size() != MESH_DETAIL_LEVELS) return nullptr;
  return &s.levelLighting[static_cast<size_t>(level)];
}

void MeshWorldObject::FreeSchemeLighting(int scheme) {
  if (scheme >= 0 && scheme < static_cast<int>(schemeLighting.size())) {
    schemeLighting[static_cast<size_t>(scheme)].Free();
  }
}

void MeshWorldObject::AllocateSchemeLighting(int schemeCount) {
  schemeLighting.assign(static_cast<size_t>(schemeCount > 0 ? schemeCount : 0), SchemeLighting{});
}

void MeshWorldObject::ReleaseLitMesh() {
  // The lit mesh is made by the graphics engine's batch code when a level is
  // drawn; nothing builds one yet.
  litMesh = nullptr;
}

}  // namespace qov
