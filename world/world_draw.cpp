// The world's lighting and its draw pass: the light scheme sets the
// camera's light, the sky and reflection textures and the light texture;
// each frame the world draws the objects of its configuration (all, or
// those the viewer's visibility table marks), the merged mesh groups, the
// transparent objects far to near, the rubber and the skid marks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/maths.h"
#include "core/safe_round.h"
#include "core/start_options.h"
#include "graphics/background_sky.h"
#include "graphics/camera.h"
#include "graphics/card_config.h"
#include "graphics/colours.h"
#include "graphics/gfx_device.h"
#include "graphics/light_texture.h"
#include "graphics/lighting.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/mesh_lit_batch.h"
#include "graphics/mesh_object.h"
#include "graphics/render_states.h"
#include "graphics/shared_textures.h"
#include "graphics/sort_tree.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "graphics/tyre_marks.h"
#include "platform/files.h"
#include "world/crowd_start_grid.h"
#include "world/figure_area.h"
#include "world/human_model_system.h"
#include "world/mesh_world_object.h"
#include "world/model_instance.h"
#include "world/step_effects.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/tree_object.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_meshes.h"
#include "world/world_scene.h"

namespace qov {

// Called with a car's payload when the sorted walk reaches it. While it is null, queued cars are
// passed over.
SortedCarFinisher FinishSortedCar = nullptr;

namespace {

// The sort tree's full capacity, which Draw compares with the count for its message.
constexpr int MAX_ALPHA_NODES = SORT_TREE_NODES;

// Channel k of a colour.
int Byte(const Colour& c, int k) { return k == 0 ? c.red : k == 1 ? c.green : c.blue; }

// The scheme's light in the camera, the vertex lighting and the shaders.
void ApplySchemeToCamera(const TrackWorld& world, FixedCamera& camera) {
  const LightScheme& s = world.GetLightScheme();
  camera.ambientColour = s.ambientColour;
  // A level from the world file is held where a channel times it stays
  // within 64 bits; any light the file can mean is far inside that.
  constexpr int64_t LEVEL_LIMIT = int64_t{1} << 47;
  // The level becomes 16.16 so that the channels below can be scaled with integers.
  const int64_t ambientLevel =
      std::clamp(SafeRound64(static_cast<double>(s.ambientLevel) * 65536.0), -LEVEL_LIMIT, LEVEL_LIMIT);
  const int64_t sunLevel = std::clamp(SafeRound64(static_cast<double>(s.sunLevel) * 65536.0), -LEVEL_LIMIT, LEVEL_LIMIT);
  int32_t ambient[3], sun[3];
  for (int k = 0; k < 3; ++k) {
    // A channel of 200 at level 0.5 gives 100. Levels above 1 can take the result past 255, and
    // nothing clamps it here.
    ambient[k] = Low32((Byte(s.ambientColour, k) * ambientLevel) >> 16);
    sun[k] = Low32((Byte(s.sunColour, k) * sunLevel) >> 16);
    // Words 0 to 2 hold the ambient light, and words 3 to 5, filled further down, the base light
    // that PrepareVertexLighting reads.
    camera.lightingWords[k] = ambient[k];
  }
  camera.sunColour = s.sunColour;
  camera.sunRed = sun[0];
  camera.sunGreen = sun[1];
  camera.sunBlue = sun[2];
  camera.secondColour = s.secondColour;
  camera.secondRed = s.secondColour.red;
  camera.secondGreen = s.secondColour.green;
  camera.secondBlue = s.secondColour.blue;
  camera.lightFactor = s.lightValue;
  const float ch = Cos(s.sunHeading), sh = Sin(s.sunHeading);
  const float cp = Cos(s.sunPitch), sp = Sin(s.sunPitch);
  EnvironmentMapA = ch;
  EnvironmentMapB = sh;
  // A zero divisor from the world leaves the height at 0.
  EnvironmentMapHeight = world.lightRatioB != 0 ? world.lightRatioA / world.lightRatioB : 0.0f;
  // A unit vector: heading 0 with pitch 0 is the y axis, and pitch raises it towards z.
  const float direction[3] = {-(sh * cp), ch * cp, sp};
  camera.lightDirection = {SafeRound(direction[0] * 65536.0), SafeRound(direction[1] * 65536.0),
                           SafeRound(direction[2] * 65536.0)};
  // The base light: the world's first material under the sun from the sky
  // and the ambient light.
  const Colour m = world.materials.entries.empty() ? Colour{255, 255, 255, 0} : world.materials.entries[0].materialColour;
  // The height of the light in 16.16, which weights the ambient part below.
  const int64_t z = camera.lightDirection.z;
  for (int k = 0; k < 3; ++k) {
    const int64_t mk = Byte(m, k);
    // With a material channel of 255, sun 100, ambient 80 and z at one half, the sun part is 255 *
    // 127 = 32385 and the ambient part 10200; their sum over 256 is 166.
    const int64_t value = (mk * (int64_t{sun[k]} * 255 / 200) + z * (int64_t{ambient[k]} * mk) / 65536) / 256;
    camera.lightingWords[3 + k] = static_cast<int32_t>(std::clamp<int64_t>(value, 0, 255));
  }
  // World objects and shaders do not read the camera's fields here, so the same sun is copied to
  // WorldSun and, as floats where 255 is 1.0, to the shader environment. All three must change
  // together.
  WorldSun.direction = camera.lightDirection;
  WorldSun.colour[0] = sun[0];
  WorldSun.colour[1] = sun[1];
  WorldSun.colour[2] = sun[2];
  // The shaders' light: the cars and the merged groups.
  LightingEnvironment& e = DefaultLightingEnvironment;
  for (int k = 0; k < 3; ++k) {
    e.sunDirection[k] = direction[k];
    e.skyAmbient[k] = static_cast<float>(ambient[k]) / 255.0f;
    e.sunColour[k] = static_cast<float>(sun[k]) / 255.0f;
  }
}

// Lightmaps are matched to schemes by index. The pixel count is compared with the width and height
// because CreateLightTexture hands over a bare pointer with those sizes.
bool SchemeHasLightmap(const TrackWorld& world) {
  const TrackPath* path = world.pathWithNodes;
  if (!path || world.lightSchemeIndex < 0 || world.lightSchemeIndex >= static_cast<int>(path->lightmaps.size())) {
    return false;
  }
  const PathLightmap& map = path->lightmaps[static_cast<size_t>(world.lightSchemeIndex)];
  return map.width > 0 && map.height > 0 && map.pixels.size() >= static_cast<size_t>(map.width) * map.height;
}


}  // namespace

// Turns the camera's light into the two terms of vertex shading. It reads what ApplySchemeToCamera
// stored, so that must come first; without a camera the old values stay.
void PrepareVertexLighting() {
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return;
  const int32_t sun[3] = {camera->sunRed, camera->sunGreen, camera->sunBlue};
  for (int k = 0; k < 3; ++k) {
    // A base light of 100 gives 100 * 255 / 200 = 127. With a sun of 200 the full light is 255,
    // and skyFactor gets the 128 that remain.
    const int ambient = std::min(255, camera->lightingWords[3 + k] * 255 / 200);
    Shading.ambient[k] = static_cast<uint8_t>(std::max(0, ambient));
    Shading.skyFactor[k] = sun[k] * 255 / 200 - ambient;
  }
}

// Must run before the light goes to the camera, since a loaded sky picture also sets the scheme's
// sun colour.
void TrackWorld::LoadSkyMaterials() {
  // Cleared first, so a scheme without a sky does not keep the last one's materials.
  skyMaterial = skyMaterialAlt = nullptr;
  if (lightSchemeCount > 0 && !lightSchemes.empty() && WorldRunMode() < 2) {
    // The index is held inside the list, because the entry is written to below.
    LightScheme& s = lightSchemes[static_cast<size_t>(std::clamp(lightSchemeIndex, 0, lightSchemeCount - 1))];
    if (s.skyName[0]) {
      // The sky is read from its picture, never from the compressed cache.
      const int keptCompress = TextureCompress;
      // The switch is global, so it is off just for these two loads and gets its old value back
      // straight after.
      TextureCompress = 0;
      skyMaterial = GetMaterial(s.skyName, 0, 0, 1, 0);
      CheckTextureLoaded(skyMaterial, s.skyName);
      skyMaterialAlt = GetMaterial(s.skyName, 0, 0, 0, 0);
      TextureCompress = keptCompress;
      // The colour is taken from a picture that really loaded. The default materials have their
      // own textures, whose average would give a wrong sun. The flags of the old colour stay.
      if (skyMaterial && skyMaterial != DefaultMaterial && skyMaterial != StandardMaterials.defaultMaterial &&
          skyMaterial->texture && skyMaterial->texture->width > 0) {
        const uint8_t* a = skyMaterial->texture->averageColour;
        s.sunColour = {a[0], a[1], a[2], s.sunColour.flags};
      }
    }
  }
  // Called even when no sky was loaded, so that the reflection of the previous scheme is cleared
  // too.
  LoadReflectionTexture();
}

// The reflection picture is the sky's name with _E added. It counts as present as a raw file or,
// while compressed textures are in use, as a dds file.
void TrackWorld::LoadReflectionTexture() {
  reflectionMaterial = nullptr;
  if (lightSchemeCount > 0 && !lightSchemes.empty()) {
    const LightScheme& s = GetLightScheme();
    if (s.skyName[0]) {
      char name[40], raw[96], dds[96];
      snprintf(name, sizeof name, "%s_E", s.skyName);
      snprintf(raw, sizeof raw, "data/pic/%s.raw", name);
      snprintf(dds, sizeof dds, "data/dds/%s.dds", name);
      if (FileExists(raw) || (TextureCompress && FileExists(dds))) {
        // A picture that exists but is not wanted in this run mode gives no message; the message
        // is for a missing file.
        if (WorldRunMode() < 2) reflectionMaterial = GetMaterial(name, 0, 0, 1, 0);
      } else {
        char text[80];
        snprintf(text, sizeof text, "Can't open : %s", name);
        WorldShowMessage(text, WORLD_MSG_PASTEL_RED);
      }
    }
  }
  // Reached on all paths: a null texture tells the reflections that there is none.
  RefreshReflections(reflectionMaterial ? reflectionMaterial->texture : nullptr);
}

// Brings textures back without touching the camera's light, which ApplyLightScheme does.
void TrackWorld::RestoreLighting() {
  LoadSkyMaterials();
  materials.LoadTextures();
  ForgetStripMaterials();
}

// The sky comes first because its average colour may replace the sun colour that is then sent to
// the camera. Without schemes or a camera the sky step still runs and the rest is left out.
void TrackWorld::ApplyLightScheme(int makeTexture) {
  LoadSkyMaterials();
  if (lightSchemeCount <= 0 || lightSchemes.empty() || !CurrentCamera) return;
  ApplySchemeToCamera(*this, *CurrentCamera);
  // A scheme with its own lightmap is passed over here; that texture is made by a direct call to
  // CreateLightTexture, as in RefreshWorldLighting.
  if (makeTexture && WorldRunMode() < 2 && !SchemeHasLightmap(*this)) CreateLightTexture();
}

void CreateLightTexture() {
  if (WorldRunMode() >= 2) return;
  // The old texture is released before either kind is made, so two are not held at once.
  ReleaseLightTexture();
  const TrackWorld* world = CurrentWorld;
  // The lightmap of the current scheme wins; a world without a fitting one, or no world, gets the
  // flat texture.
  if (world && SchemeHasLightmap(*world)) {
    const PathLightmap& map = world->pathWithNodes->lightmaps[static_cast<size_t>(world->lightSchemeIndex)];
    CreateLightTextureFrom(reinterpret_cast<const uint8_t*>(map.pixels.data()), map.width, map.height);
    return;
  }
  CreateFlatLightTexture();
}

// Goes through the objects in list order. The crowds draw from WorldRandom, so the same seed and
// order give the same crowd.
void TrackWorld::BuildFigures() {
  if (!HumanModels.loaded) return;
  for (int i = 0; i < objectCount; ++i) {
    const int type = objects[i]->GetType();
    if (type == WOT_CROWD_ROW) static_cast<CrowdRowObject*>(objects[i])->BuildFigures(crowdDensity);
    if (type == WOT_FIGURE) static_cast<FigureObject*>(objects[i])->BuildPose();
  }
}

// The counterpart of BuildFigures. It does not ask whether the human models are loaded, so figures
// can be freed in either case.
void TrackWorld::FreeFigures() {
  for (int i = 0; i < objectCount; ++i) {
    const int type = objects[i]->GetType();
    if (type == WOT_CROWD_ROW) static_cast<CrowdRowObject*>(objects[i])->FreeFigures();
    if (type == WOT_FIGURE) static_cast<FigureObject*>(objects[i])->FreePose();
  }
}

void TrackWorld::ReleaseMeshes() {
  for (int i = 0; i < objectCount; ++i) {
    WorldObject* o = objects[i];
    if (o->IsMesh()) static_cast<MeshWorldObject*>(o)->ReleaseLitMesh();
    if (o->GetType() == WOT_MODEL) {
      auto* placed = static_cast<ModelInstanceObject*>(o);
      // FreeTree is handed the root by reference and the root itself is deleted after it. The null
      // then keeps a second call from freeing it again.
      if (placed->builtMesh) {
        Object3D::FreeTree(*placed->builtMesh);
        delete placed->builtMesh;
        placed->builtMesh = nullptr;
      }
    }
  }
}

void TrackWorld::FreeModelRenderables() {
  for (WorldModel& model : models) {
    // Models without a renderable are passed over, which also makes a repeated call do nothing.
    if (!model.renderable) continue;
    Object3D::FreeTree(*model.renderable);
    delete model.renderable;
    model.renderable = nullptr;
  }
}

// Callbacks into the race code. RefreshWorldLighting tests each one before the call, so they may
// stay unset.
WorldLightingHooks WorldLighting;

// Rebuilds what depends on the light after it changes. In a running session that is the car
// models, the figures and the light texture with its lightmap; otherwise the camera's light and a
// flat texture.
void RefreshWorldLighting() {
  TrackWorld* world = CurrentWorld;
  if (WorldSessionRunning()) {
    if (WorldLighting.rebuildCarModels) WorldLighting.rebuildCarModels();
    if (world) {
      world->FreeFigures();
      // The figures are rebuilt from the race's seed so that the same crowd comes back. The
      // running generator is then restored, since its later draws must not depend on this refresh.
      const uint16_t kept = WorldRandom;
      WorldRandom = WorldLighting.raceSeed ? WorldLighting.raceSeed() : kept;
      world->BuildFigures();
      WorldRandom = kept;
      // The argument 0 leaves out the light texture, which is made once below.
      world->ApplyLightScheme(0);
    }
    CreateLightTexture();
  } else {
    if (world) world->ApplyLightScheme(0);
    CreateFlatLightTexture();
  }
  ResetRenderTextures();
}

// Draw walks the tree without emptying it, so this must run before the next frame's objects are
// queued; otherwise the old ones would be drawn again.
void ResetAlphaObjects() { RenderSortTree.Reset(); }

// Queues an object for the sorted part of Draw. The tree keeps a bare pointer, so the object must
// live until the walk is over.
void TrackWorld::AddSortedMesh(MeshWorldObject* object, int32_t key) {
  SortNode* node = RenderSortTree.Insert(key);
  // Without a node the object is simply not drawn this frame.
  if (!node) return;
  node->payload = object;
  // The payload is a void pointer; this mark tells the walk which type to cast it to.
  node->kind = SORT_WORLD_OBJECT;
}

// Cars share the tree with the transparent meshes, so both come out in one order of depth.
void TrackWorld::AddSortedCar(void* car, int32_t key) {
  SortNode* node = RenderSortTree.Insert(key);
  if (!node) return;
  node->payload = car;
  node->kind = SORT_CAR;
}

// The order is fixed by blending and by shared state: tree directions and vertex lighting first,
// then objects and merged groups, then the sorted ones over them, and last rubber and skid marks.
// Sorted objects must have been queued before the walk below begins.
void TrackWorld::Draw(const uint8_t* table, int bit, int shadowArgument, int firstNode, int lastNode) {
  // A world that is still loading draws nothing.
  if (loadStage != 0) return;
  // The trees read these shared values from their own Draw, so they must be ready before the
  // object loop.
  if (!(NoTrees & 6)) TreeObject::PrepareView();
  PrepareVertexLighting();
  // Configuration 3 tests bit 3, the value 8. The mask keeps the shift inside 32 bits.
  const uint32_t cfgBit = 1u << (configIndex & 31);
  if (!table) {
    // Bit 0 stands for the normal direction and bit 1 for the reversed one. With no configuration
    // chosen, 3 lets both through.
    const uint32_t dirBits = GetConfig() ? 1u << (reversed ? 1 : 0) : 3u;
    for (int i = 0; i < objectCount; ++i) {
      WorldObject* o = objects[i];
      if ((o->configMask & cfgBit) && (o->directionMask & dirBits)) o->Draw();
    }
  } else {
    // The table holds one byte per object, in the order of the object list, and each viewer place
    // owns one bit in it. This branch does not test the direction mask.
    const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    for (int i = 0; i < objectCount; ++i) {
      if ((table[i] & mask) && (objects[i]->configMask & cfgBit)) objects[i]->Draw();
    }
  }
  // Groups made under another generation than the present one are passed over until they are built
  // again.
  if (meshGroupGeneration == MeshGroupGeneration) {
    for (int i = 0; i < meshGroupCount; ++i) {
      meshGroups[i]->Draw(nullptr, nullptr, 0);
      if (ShadowMode > 0) meshGroups[i]->DrawShadowed(shadowArgument, nullptr, nullptr);
    }
  }
  if (RenderSortTree.count > 0) {
    RenderSortTree.Walk([shadowArgument](const SortNode& node) {
      // Set again for each node, because the draw before it may have left another blend mode.
      GfxSetBlendMode(1, 1, 1, 1);
      if (node.kind == SORT_CAR) {
        if (FinishSortedCar) FinishSortedCar(node.payload);
      } else {
        // The key is handed back as the distance, so the object is drawn for the depth it was
        // sorted by.
        static_cast<MeshWorldObject*>(node.payload)->DrawAtDistance(node.key, 1, shadowArgument, 0);
      }
    });
    GfxSetBlendMode(0, 1, 1, 0);
    // A full tree may have turned objects away, and the message makes that visible.
    if (RenderSortTree.count >= MAX_ALPHA_NODES) WorldShowMessage("MAX ALPHA OBS", WORLD_MSG_PASTEL_RED);
  }
  if (!(NoRubber & 6)) {
    // aiPath is set for a closed driving path with nodes; other configurations have no strip to
    // draw.
    if (aiPath) aiPath->DrawStrip(firstNode, lastNode);
    DrawSkidMarks(firstNode, lastNode);
  }
}

void DrawTrackSky() {
  const TrackWorld* world = CurrentWorld;
  const FixedCamera* camera = CurrentCamera;
  // Without a running device there is no frame to begin (as for the race
  // scene drawn after it).
  if (!world || !camera || GfxState != 2) return;
  // The camera's light is set first because the dome's colour below may come from its ambient
  // colour.
  ApplyWorldLighting();
  const LightScheme& s = world->GetLightScheme();
  const bool haze = CardConfig.useHaze > 0;
  // Bit 1 of keptInt selects the scheme's last colour, and then just while haze is on; otherwise
  // the ambient colour tints the dome.
  const Colour& c = (s.keptInt & 2) && haze ? s.lastColour : camera->ambientColour;
  // Inside the far plane, which clips the dome however it is drawn.
  const float far = static_cast<float>(FarDistance) / 65536.0f;
  // Sizes from the world are used if they are above zero. Otherwise a far plane of 1000 m gives a
  // radius of 700 m and a height of 175 m.
  const float radius = world->skyRadius > 0 ? world->skyRadius : 0.7f * far;
  const float height = world->skyHeight > 0 ? world->skyHeight : 0.25f * radius;
  DrawSkyDome(world->skyMaterial, s.keptFloats[0], radius, height, PackColour(c.red, c.green, c.blue));
}

// Sends the scheme's light to the current camera without loading a sky or making a texture, so it
// can be repeated for each sky drawn.
void ApplyWorldLighting() {
  const TrackWorld* world = CurrentWorld;
  if (!CurrentCamera || !world || world->lightSchemes.empty()) return;
  ApplySchemeToCamera(*world, *CurrentCamera);
}

bool WorldAllowsShadows() { return true; }

void AddShadowReceivers(WorldObject* const* objects, int count, int projector) {
  // Each projector owns one bit of a 32-bit mask, so a number outside 0 to 31 has no place in it.
  if (!objects || projector < 0 || projector >= 32) return;
  for (int i = 0; i < count; ++i) {
    WorldObject* o = objects[i];
    // Projector 3 sets the value 8. The bits are added to those already there, so one mesh can
    // receive the shadows of several projectors.
    if (o && o->IsMesh()) static_cast<MeshWorldObject*>(o)->shadowRequest |= static_cast<int32_t>(1u << projector);
  }
}

// The sort tree is global, so a car can be queued without a world. DrawWorldScene then finds it
// there.
void QueueSortedCar(void* car, int32_t key) {
  if (CurrentWorld) {
    CurrentWorld->AddSortedCar(car, key);
    return;
  }
  SortNode* node = RenderSortTree.Insert(key);
  if (!node) return;
  node->payload = car;
  node->kind = SORT_CAR;
}

// Draws through the world once it is fully loaded. Before that, or with no world, the skid marks
// and the queued cars are still drawn.
void DrawWorldScene(const uint8_t* visibility, int bit, int shadowCount, int firstNode, int endNode) {
  TrackWorld* world = CurrentWorld;
  if (world && world->loadStage == 0) {
    world->Draw(visibility, bit, shadowCount, firstNode, endNode);
    return;
  }
  // Without a world only the cars in the sort tree remain.
  DrawSkidMarks(firstNode, endNode);
  // Nodes of other kinds are left out here, since their objects belong to a world that is not
  // ready to draw.
  RenderSortTree.Walk([](const SortNode& node) {
    if (node.kind == SORT_CAR && FinishSortedCar) FinishSortedCar(node.payload);
  });
}

}  // namespace qov
