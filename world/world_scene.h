// The world's draw pass as the race scene calls it (TrackWorld::Draw of the
// current world): the track of the selected configuration for the current
// camera, then the transparent objects and the cars waiting in the render
// sort tree far to near, then the rubber and skid marks of a stretch of
// path; and the world's lighting around it.
#pragma once
#include <cstdint>

namespace qov {

// Draws the world. `visibility` (null: every object) is a visibility
// table of the world's objects and `bit` the bit of it that marks what
// this view sees; `shadowCount` the shadow projectors in use this frame
// (32 when none were chosen); the skid marks of path nodes firstNode up to
// endNode are drawn (both 0: every mark).
void DrawWorldScene(const uint8_t* visibility, int bit, int shadowCount, int firstNode, int endNode);
// A car waiting in the sort tree with its deferred parts and name tag;
// nothing when the tree is full.
void QueueSortedCar(void* car, int32_t key);
// The current light scheme's light into the current camera and the
// lighting environment, once a frame before anything is lit.
void ApplyWorldLighting();
// Whether the track lets cars cast projected shadows.
bool WorldAllowsShadows();
// The world objects near a car receive the shadow of projector n.
class WorldObject;
void AddShadowReceivers(WorldObject* const* objects, int count, int projector);
// Called for each car the sort tree reaches; installed by the car drawing.
using SortedCarFinisher = void (*)(void* car);
extern SortedCarFinisher FinishSortedCar;

// The vertex-lighting colours from the current camera's base light and
// sun, before lit meshes are built or drawn.
void PrepareVertexLighting();
// The light texture from the current world's lightmap of its scheme, or
// the flat one (game and dedicated host with graphics only).
void CreateLightTexture();
// After a display change: the cars, figures and lighting again (with the
// race's seed for the figures), then the light and render textures.
void RefreshWorldLighting();
// What the session gives RefreshWorldLighting; unset parts are skipped.
struct WorldLightingHooks {
  void (*rebuildCarModels)() = nullptr;
  uint16_t (*raceSeed)() = nullptr;
};
extern WorldLightingHooks WorldLighting;
// The sky of the current world round the current camera; the frame's
// first drawing.
void DrawTrackSky();
// Empties the render sort tree at the start of a frame.
void ResetAlphaObjects();

}  // namespace qov
