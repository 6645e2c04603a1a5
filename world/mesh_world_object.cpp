/*
 * Draws world objects that have up to four levels of detail and keeps their lighting records, one
 * per light scheme. Draw and DrawNow both go through DrawFromCamera, which drops objects out of
 * view and either queues a blended one for sorting or passes it to DrawAtDistance. That picks the
 * level and draws it as a part of a world mesh group, or from a lit mesh the object owns and
 * builds on demand. MergeInto copies such a lit mesh into a group and notes the part in the level,
 * where later draws find it.
 */
#include "world/mesh_world_object.h"

#include <algorithm>
#include <map>

#include "core/config.h"
#include "core/core.h"
#include "core/data_file.h"
#include "core/safe_round.h"
#include "graphics/camera.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/sort_tree.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// An int32 count, then that many 32-bit values.
bool ReadList(DataFile& file, std::vector<uint32_t>& list) {
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  // Checked before the resize, so a damaged count cannot ask for a huge list. The product is taken
  // in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
  if (count < 0 || static_cast<uint64_t>(count) * 4 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  list.resize(static_cast<size_t>(count));
  for (uint32_t& v : list) v = static_cast<uint32_t>(file.ReadInt());
  return !file.Overrun();
}

}  // namespace

// The record is the flags, then (with the in-file bit) four levels of list A, list B and list C,
// then the light value. List A comes first in the file although the struct declares list B first.
// On failure Free leaves no lists and no flags.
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
      // valueC is in the file only when the count is not zero. It is read before the size check,
      // so that Remaining covers the list entries alone. A negative count also enters here and is
      // refused.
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
  // File flags of 3 with four empty levels become 1 above and 0 here; with one filled list they
  // become 3 again. The light value is kept in both cases.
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

// While the world is being read the list stays empty here, and CurrentLighting answers null for
// it.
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
  // Both bits and all four entries are required before indexing. The pointer returned leads into
  // schemeLighting, so it holds only until that record is freed or the list is allocated anew.
  if ((s.lightFlags & both) != both || s.levelLighting.size() != MESH_DETAIL_LEVELS) return nullptr;
  return &s.levelLighting[static_cast<size_t>(level)];
}

// Empties the record but keeps its slot, so the other schemes keep their indices.
void MeshWorldObject::FreeSchemeLighting(int scheme) {
  if (scheme >= 0 && scheme < static_cast<int>(schemeLighting.size())) {
    schemeLighting[static_cast<size_t>(scheme)].Free();
  }
}

void MeshWorldObject::AllocateSchemeLighting(int schemeCount) {
  schemeLighting.assign(static_cast<size_t>(schemeCount > 0 ? schemeCount : 0), SchemeLighting{});
}

void MeshWorldObject::ReleaseLitMesh() {
  delete litMesh;
  litMesh = nullptr;
  litNear = 0;
  litFar = -1;
}

void MeshWorldObject::FreeMeshes() {
  ReleaseLitMesh();
  for (SchemeLighting& s : schemeLighting) s.Free();
  Build();
}

namespace {

// The sphere centre in camera axes (16.16).
FixedVector InCamera(const FixedVector& centre, const FixedCamera& camera) {
  // Subtracted in 64 bits, since the difference of two int32 coordinates may not fit in 32.
  FixedVector d = {Low32(int64_t{centre.x} - camera.position.x), Low32(int64_t{centre.y} - camera.position.y),
                   Low32(int64_t{centre.z} - camera.position.z)};
  FixedVector out;
  FixedMatrix::Rotate(CameraMatrix, d, out);
  return out;
}

// A lit mesh of level i covers the distances from 0.95 of the level before
// to 1.05 of its own, so that a level changes only after a move of a few
// per cent either way.
int32_t NearOf(const MeshWorldObject& o, int level) {
  return level <= 0 ? 0 : Low32(int64_t{o.levels[level - 1].levelDistance} * 95 / 100);
}
int32_t FarOf(const MeshWorldObject& o, int level) {
  return Low32(std::min<int64_t>(int64_t{o.levels[level].levelDistance} * 105 / 100, INT32_MAX));
}

// Relies on the level distances rising. With distances 100 and 200, d = 100 gives level 0, 150
// gives level 1 and 201 gives -1.
int FirstLevelFor(const MeshWorldObject& o, int32_t d) {
  for (int i = 0; i < o.levelCount && i < MESH_DETAIL_LEVELS; ++i) {
    if (d <= o.levels[i].levelDistance) return i;
  }
  return -1;
}

}  // namespace

void MeshWorldObject::Draw() { DrawFromCamera(false); }

void MeshWorldObject::DrawNow() { DrawFromCamera(true); }

void MeshWorldObject::DrawFromCamera(bool now) {
  if (knocked) return;
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  const FixedVector d = InCamera(sphereCentre, *camera);
  const int view = TestSphereInView(d, sphereRadius);
  if (view == 256) {
    // Cleared as a draw would clear it, so a request does not linger until the object comes back
    // into view.
    shadowRequest = 0;
    return;
  }
  const TrackWorld* world = CurrentWorld;
  int32_t distance = 0;
  const bool grouped = levels[0].groupIndex != -1;
  // A grouped object that needs no distance keeps 0, which selects its first level.
  if (now || sortedAlpha || UseTrackLod || !grouped) {
    const int32_t length = IntLength3D(d.x, d.y, d.z);
    // Measured to the near side of the sphere: a centre 50 away with radius 8 gives 42, and an eye
    // inside the sphere gives 0.
    distance = std::max<int32_t>(0, Low32(int64_t{length} - sphereRadius));
  }
  if (sortedAlpha && world && !now) {
    CurrentWorld->AddSortedMesh(this, distance);
  } else {
    DrawAtDistance(distance, now ? 1 : 0, 0, view);
  }
}

void MeshWorldObject::DrawAtDistance(int32_t distance, int drawNow, int shadowArgument, int viewResult) {
  (void)viewResult;
  const FixedCamera* camera = CurrentCamera;
  TrackWorld* world = CurrentWorld;
  const double zoom = camera ? camera->zoom : 65536.0;
  // At zoom 65536 and LodScale 1 this halves the distance, so 200 is compared with the level
  // distances as 100. A larger zoom raises d and so moves towards the later levels.
  const int32_t d = Low32(SafeRound64(static_cast<double>(distance) * zoom / 131072.0 * LodScale));
  // Groups made before the device last freed every group are gone.
  const bool groups = world && world->meshGroupCount > 0 && world->meshGroupGeneration == MeshGroupGeneration;
  const bool ownMesh = levels[0].groupIndex == -1 || !groups;
  if (ownMesh) {
    // With level distances 100 and 200, the level 0 mesh serves up to 105 and the level 1 mesh
    // from 95 to 210. An object hovering about 100 therefore keeps the mesh it has instead of
    // rebuilding it on each draw.
    if (litMesh && (d < litNear || (litFar != -1 && d > litFar))) ReleaseLitMesh();
    if (!litMesh) {
      const int level = FirstLevelFor(*this, d);
      if (level >= 0) {
        litMesh = BuildMesh(level);
        litNear = NearOf(*this, level);
        litFar = FarOf(*this, level);
      }
      if (!litMesh) {
        // Past the last level (or a level with nothing in it): an empty
        // mesh, so that nothing is built again until the distance changes.
        litMesh = new DrawBatch;
        // Past a last level of 200 the empty mesh covers 200 onwards without end, and coming
        // nearer than 200 releases it. A level with nothing to draw keeps its usual range.
        litNear = level >= 0 ? NearOf(*this, level) : (levelCount > 0 ? levels[levelCount - 1].levelDistance : 0);
        litFar = level >= 0 ? FarOf(*this, level) : -1;
      }
    }
    litMesh->Draw();
    shadowRequest = 0;
    return;
  }
  const int level = FirstLevelFor(*this, d);
  // Only level 0 was tested for a group above, so the chosen level's own index is checked here. A
  // level without a group draws nothing.
  if (level >= 0 && levels[level].groupIndex >= 0 && levels[level].groupIndex < world->meshGroupCount) {
    MeshGroup* group = world->meshGroups[levels[level].groupIndex];
    if (group && levels[level].partIndex >= 0 && levels[level].partIndex < group->partCount) {
      group->MarkPart(levels[level].partIndex, static_cast<uint32_t>(shadowRequest));
      if (drawNow) {
        group->Draw(nullptr, nullptr, 0);
        if (shadowRequest) group->DrawShadowed(shadowArgument, nullptr, nullptr);
      }
    }
  }
  shadowRequest = 0;
}

// The lit mesh must already be that of `level`: nothing here compares the two. The kind is tested
// first because the cast below is unchecked.
void MeshWorldObject::MergeInto(MeshGroup& group, int groupNumber, int level) {
  if (level < 0 || level >= levelCount || !litMesh || litMesh->Kind() != LitVertexBatch::KIND) return;
  const LitVertexBatch& mesh = *static_cast<const LitVertexBatch*>(litMesh);
  levels[level].groupIndex = groupNumber;
  levels[level].partIndex = group.AddPart();
  size_t firstVertex = 0, firstTriangle = 0;
  for (const MaterialRange& range : mesh.ranges) {
    // Ranges are consecutive runs: counts of 4 and 6 give vertices 0-3 and 4-9. The ends are
    // clamped to the lists, and a range without a sub-group still advances them.
    const size_t vertexEnd = std::min(mesh.vertices.size(), firstVertex + static_cast<size_t>(std::max(range.vertexCount, 0)));
    const size_t triangleEnd =
        std::min(mesh.triangles.size(), firstTriangle + static_cast<size_t>(std::max(range.triangleCount, 0)));
    const int sub = group.SubGroupOf(range.material);
    if (sub >= 0) {
      // Vertex numbers of the part in that sub-group, by the mesh's own.
      std::map<size_t, int> numbers;
      for (size_t i = firstVertex; i < vertexEnd; ++i) {
        const LitVertex& v = mesh.vertices[i];
        const float position[3] = {v.position.x / 65536.0f, v.position.y / 65536.0f, v.position.z / 65536.0f};
        numbers[i] = group.AddVertex(sub, position, v.normal, v.u, v.v, v.colour, v.colour2);
      }
      for (size_t k = firstTriangle; k < triangleEnd; ++k) {
        const LitTriangle& t = mesh.triangles[k];
        int n[3];
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
          // Corners are numbered over the whole mesh, but the map holds this range's vertices
          // only. A triangle with a corner outside it, or one the group refused, is dropped.
          auto it = numbers.find(static_cast<size_t>(t.vertices[c]));
          ok = ok && it != numbers.end() && it->second >= 0;
          n[c] = ok ? it->second : 0;
        }
        // The lit batch draws its corners in reverse order.
        if (ok) group.subGroups[static_cast<size_t>(sub)].AddTriangle(n[0], n[2], n[1]);
      }
    }
    firstVertex = vertexEnd;
    firstTriangle = triangleEnd;
  }
  group.EndPart();
}

}  // namespace qov
