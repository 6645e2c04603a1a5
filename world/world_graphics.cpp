// The world's graphics stage (load stage 17): the static meshes of the
// world file's objects merged level by level into shared mesh groups, the
// level-0 meshes of the rest built, and the textures the track uses
// touched once so that the device loads them before the race.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "graphics/batches.h"
#include "graphics/card_config.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/model_node.h"
#include "platform/clock.h"
#include "world/layout_object.h"
#include "world/mesh_world_object.h"
#include "world/track_world.h"
#include "world/tree_object.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_meshes.h"
#include "world/world_scene.h"

namespace qov {

namespace {

// The unsigned difference is read as signed, so the test holds when the millisecond clock wraps to
// 0: at 0xFFFFFFFB with deadline 5 it gives 0xFFFFFFF6, or -10, still before. The two times must
// lie less than 2^31 ms apart.
bool BeforeDeadline(uint32_t deadline) { return static_cast<int32_t>(timeGetTime() - deadline) < 0; }

const char* const LEVEL_TEXTS[MESH_DETAIL_LEVELS] = {"3a_gener_hi", "3a_gener_me", "3a_gener_lo", "3a_gener_lt"};

// Counts on the layout's objects standing at the end of the array: with 500 objects, 20 of them
// the layout's, indices 0 to 479 are the file's.
int FileObjectCount(const TrackWorld& w) { return std::max(0, w.objectCount - w.layoutObjectCount); }

MeshWorldObject* FileMesh(TrackWorld& w, int i) {
  WorldObject* o = w.objects[i];
  if (!o || !o->IsMesh() || o->sphereRadius == 0) return nullptr;
  return static_cast<MeshWorldObject*>(o);
}

}  // namespace

// Pointers are deleted only while the generation stored with them still matches the global one.
// Recording the current generation at the end ties the groups built next to it.
void TrackWorld::ClearMeshGroups() {
  // Groups made before the device last freed every group are gone already.
  if (meshGroupGeneration == MeshGroupGeneration) {
    for (int i = 0; i < meshGroupCount; ++i) DeleteMeshGroup(meshGroups[i]);
  }
  for (MeshGroup*& g : meshGroups) g = nullptr;
  meshGroupCount = 0;
  meshGroupGeneration = MeshGroupGeneration;
}

// Name n occupies a fixed slot starting at n * PRELOAD_NAME_LENGTH. Duplicates are found without
// regard to case, over just the characters a slot can hold, so long names that differ beyond that
// count as one.
void TrackWorld::AddTextureName(const char* name) {
  if (!name || !name[0]) return;
  for (int i = 0; i < preloadNameCount; ++i) {
    if (strncasecmp(&preloadNames[static_cast<size_t>(i) * PRELOAD_NAME_LENGTH], name, PRELOAD_NAME_LENGTH - 1) == 0) {
      return;
    }
  }
  if (preloadNameCount >= PRELOAD_TEXTURE_NAMES) {
    WorldShowMessage("Too many textures", WORLD_MSG_PASTEL_RED);
    return;
  }
  // The first name gives the buffer its full size; for later names this changes nothing.
  preloadNames.resize(static_cast<size_t>(PRELOAD_TEXTURE_NAMES) * PRELOAD_NAME_LENGTH);
  snprintf(&preloadNames[static_cast<size_t>(preloadNameCount) * PRELOAD_NAME_LENGTH], PRELOAD_NAME_LENGTH, "%s", name);
  ++preloadNameCount;
}

// Arms stage 17: LoadStep then calls BuildGraphics until graphicsSubState is back at 0. The option
// is kept for the light scheme applied in sub-state 1.
void TrackWorld::StartGraphicsLoad(int option) {
  graphicsOption = option;
  graphicsSubState = 1;
  SetLoadingText(WorldText("3a_prgrebld"));
  loadStage = 17;
  ClearMeshGroups();
  ForgetStripMaterials();
  for (int i = 0; i < FileObjectCount(*this); ++i) {
    MeshWorldObject* m = FileMesh(*this, i);
    if (!m) continue;
    // -1 means the level is in no shared group. An index left from an earlier load would make
    // sub-state 4 pass over the object.
    for (DetailLevel& level : m->levels) level.groupIndex = -1;
  }
}

// Fills at most one group per call from objects of graphicsLevel. Pass 0 takes layout objects,
// pass 1 curve surfaces, and graphicsPass 2 tells the caller that the level is finished. Pass and
// stagePosition survive between calls, so the next group starts where this one stopped, and one
// group may hold objects of both passes.
void TrackWorld::BuildMeshGroup() {
  const bool simple = CardConfig.simpleTrack != 0;
  const int files = FileObjectCount(*this);
  std::vector<MeshWorldObject*> taken;
  int vertices = 0, indices = 0;
  // The limits are tested before the next object is fetched, so the last one taken may carry the
  // totals past them.
  while (graphicsPass < 2 && taken.size() < static_cast<size_t>(MESH_GROUP_MAX_OBJECTS) &&
         vertices < MESH_GROUP_MAX_ELEMENTS && indices < MESH_GROUP_MAX_ELEMENTS) {
    if (graphicsPass == 0 && (modelCount == 0 || simple)) {
      graphicsPass = 1;
      stagePosition = 0;
      continue;
    }
    if (stagePosition >= files) {
      // The layout pass goes on with the surface pieces; they end the level.
      ++graphicsPass;
      stagePosition = 0;
      continue;
    }
    MeshWorldObject* m = FileMesh(*this, stagePosition++);
    if (!m || m->levelCount <= graphicsLevel) continue;
    const int type = m->GetType();
    if (graphicsPass == 0) {
      // Start lights stay out of the groups; with level 0 unmerged they get a mesh of their own in
      // sub-state 4.
      if (type != WOT_LAYOUT || (static_cast<LayoutObject*>(m)->objectFlags & LAYOUT_START_LIGHT)) continue;
    } else if (type != WOT_CURVE_SURFACE || (simple && !m->InTrackArea())) {
      continue;
    }
    m->ReleaseLitMesh();
    m->litMesh = m->BuildMesh(graphicsLevel);
    // The casts below rely on this check of the kind.
    if (!m->litMesh || m->litMesh->Kind() != LitVertexBatch::KIND || (simple && m->sortedAlpha) || m->sortedAlpha) {
      // Transparent objects are drawn through the sort tree, never merged.
      m->ReleaseLitMesh();
      continue;
    }
    const auto* batch = static_cast<const LitVertexBatch*>(m->litMesh);
    vertices += static_cast<int>(batch->vertices.size());
    indices += static_cast<int>(batch->triangles.size()) * 3;
    taken.push_back(m);
  }
  // Nothing taken means that both passes ran out, so graphicsPass is 2 and the caller moves to the
  // next level.
  if (taken.empty()) return;
  // The group's materials: one sub-group each, a range with flag bit 1 at
  // the front.
  std::vector<Material*> materials;
  for (MeshWorldObject* m : taken) {
    for (const MaterialRange& r : static_cast<const LitVertexBatch*>(m->litMesh)->ranges) {
      if (std::find(materials.begin(), materials.end(), r.material) != materials.end()) continue;
      // Front insertion reverses the flagged ones: P, Q flagged, R, S flagged end as S, Q, P, R.
      // The first range met with a material decides its place.
      if (r.flags & 2) {
        materials.insert(materials.begin(), r.material);
      } else {
        materials.push_back(r.material);
      }
    }
  }
  // The position is already past these objects, so they are not tried again at this level; their
  // temporary meshes must go here.
  if (materials.empty() || meshGroupCount >= MAX_WORLD_MESH_GROUPS) {
    for (MeshWorldObject* m : taken) m->ReleaseLitMesh();
    return;
  }
  char name[32];
  snprintf(name, sizeof name, "World%d", meshGroupCount);
  MeshGroup* group = GetMeshGroup(name);
  group->Begin(static_cast<int>(materials.size()));
  for (size_t i = 0; i < materials.size(); ++i) {
    group->SetSubGroup(static_cast<int>(i), materials[i], VERTEX_TYPE_OF_MATERIAL);
  }
  for (MeshWorldObject* m : taken) {
    // The group number passed is the slot that the group takes after End.
    m->MergeInto(*group, meshGroupCount, graphicsLevel);
    m->ReleaseLitMesh();
  }
  group->End();
  meshGroups[meshGroupCount++] = group;
}

// Does a slice of one sub-state per call and returns; stagePosition carries the progress over.
// Leaving the switch by break instead ends the stage.
void TrackWorld::BuildGraphics() {
  const uint32_t deadline = timeGetTime() + static_cast<uint32_t>(WorldLoadBudget);
  const int files = FileObjectCount(*this);
  switch (graphicsSubState) {
    case 1:
      ApplyLightScheme(graphicsOption);
      stagePosition = 0;
      graphicsSubState = 2;
      return;
    case 2:
      // Without merging, sub-state 4 builds a separate level-0 mesh for the file's objects.
      if (CardConfig.simpleTrack == 2 || files == 0) {
        SetLoadingText(WorldText("3a_prgprelo"));
        stagePosition = 0;
        graphicsSubState = 4;
        return;
      }
      while (stagePosition < files && BeforeDeadline(deadline)) {
        if (MeshWorldObject* m = FileMesh(*this, stagePosition)) m->ReleaseLitMesh();
        ++stagePosition;
      }
      if (stagePosition < files) return;
      graphicsLevel = 0;
      graphicsPass = 0;
      stagePosition = 0;
      graphicsSubState = 3;
      // The merged meshes are lit as they are built.
      PrepareVertexLighting();
      SetLoadingText(WorldText(LEVEL_TEXTS[0]));
      return;
    case 3:
      // The time is tested between groups, so a group once begun is completed even past the
      // deadline.
      while (graphicsSubState == 3 && BeforeDeadline(deadline)) {
        BuildMeshGroup();
        if (graphicsPass < 2) continue;
        ++graphicsLevel;
        graphicsPass = 0;
        stagePosition = 0;
        if (graphicsLevel >= MESH_DETAIL_LEVELS) {
          SetLoadingText(WorldText("3a_prgprelo"));
          stagePosition = 0;
          graphicsSubState = 4;
        } else {
          SetLoadingText(WorldText(LEVEL_TEXTS[graphicsLevel]));
        }
      }
      return;
    case 4:
      // Needed here too, since the shortcut out of sub-state 2 skips the preparation there.
      PrepareVertexLighting();
      while (stagePosition < files && BeforeDeadline(deadline)) {
        MeshWorldObject* m = FileMesh(*this, stagePosition++);
        if (!m || m->levels[0].groupIndex != -1 || m->litMesh || m->levelCount == 0) continue;
        m->litMesh = m->BuildMesh(0);
        if (m->litMesh) {
          m->litNear = 0;
          // Level 0's distance plus five per cent, so 1000 gives 1050. The product is formed in 64
          // bits because a large distance times 105 would overflow 32.
          m->litFar = Low32(std::min<int64_t>(int64_t{m->levels[0].levelDistance} * 105 / 100, INT32_MAX));
        }
      }
      if (stagePosition < files) return;
      graphicsSubState = 5;
      return;
    case 5: {
      preloadNameCount = 0;
      preloadNames.clear();
      // Must come before the loop, which selects by the used flag.
      materials.MarkUsed(*this);
      for (const WorldMaterial& m : materials.entries) {
        if ((m.flags & MATERIAL_USED_BY_OBJECTS) && !m.sky) AddTextureName(m.textureName);
      }
      for (const WorldModel& model : models) {
        if (model.kind != WORLD_MODEL_OBJECT || !model.node) continue;
        for (const ModelTexture& t : model.node->textures) {
          if (strcasecmp(t.name, "s_sky") != 0) AddTextureName(t.name);
        }
      }
      bool leaves[4] = {};
      for (int i = 0; i < objectCount; ++i) {
        if (objects[i]->GetType() != WOT_TREE) continue;
        leaves[std::clamp<int>(static_cast<TreeObject*>(objects[i])->leafKind, 0, 3)] = true;
      }
      for (int k = 0; k < 4; ++k) {
        if (!leaves[k]) continue;
        char name[16];
        snprintf(name, sizeof name, "LEAF%dATEST", k);
        AddTextureName(name);
      }
      if (preloadNameCount == 0) break;
      stagePosition = 0;
      graphicsSubState = 6;
      return;
    }
    case 6:
      while (stagePosition < preloadNameCount && BeforeDeadline(deadline)) {
        const char* name = &preloadNames[static_cast<size_t>(stagePosition++) * PRELOAD_NAME_LENGTH];
        // Without graphics the names are merely counted through.
        if (WorldRunMode() >= 2) continue;
        Material* material = LookupMaterial(name, 0, 0, 1, 0);
        if (!material) continue;
        // One tiny triangle in the bottom right corner makes the device
        // load the texture now rather than in the first frame of the race.
        SetScreenBatchMaterial(material);
        const int a = BatchScreenVertexUnit(0.97f, 1.0f, 0, 0, 0xFF404040u);
        const int b = BatchScreenVertexUnit(1.0f, 0.97f, 0, 0, 0xFF404040u);
        const int c = BatchScreenVertexUnit(1.0f, 1.0f, 0, 0, 0xFF404040u);
        BatchTriangle(a, b, c);
        FlushScreenBatch();
      }
      if (stagePosition < preloadNameCount) return;
      preloadNames.clear();
      preloadNames.shrink_to_fit();
      break;
    default:
      break;
  }
  // Reached from sub-state 5 with no names, from 6 when done, and from an unknown sub-state. The 0
  // is what LoadStep waits for.
  preloadNameCount = 0;
  graphicsSubState = 0;
  SetLoadingText("FINISHED");
}

}  // namespace qov
