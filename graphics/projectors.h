// Shadow projectors: cars and objects cast their shadows on the track and
// on each other through up to 32 projectors. Each frame the race scene
// fills the projectors in use with their casters (parts of mesh groups),
// and RenderShadowTextures draws every caster in its projector's shadow
// colour on white, all together into one atlas, optionally through a
// half-size copy that softens the edges, then into one small texture per
// projector. Receivers (mesh groups) multiply the scene by these textures,
// looked up through each projector's texture matrix.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/transforms.h"

namespace qov {

class MeshGroup;
struct Texture;

constexpr int PROJECTOR_COUNT = 32;
// The atlas has at most 4 x 4 cells: projectors beyond the sixteenth
// non-spot one cast no shadow.
constexpr int MAX_ATLAS_PROJECTORS = 16;

struct ShadowCaster {
  MeshGroup* group = nullptr;
  int part = 0;
  Matrix4 world;  // where this caster stands (a shared wheel group is several casters)
};

struct Projector {
  float position[3] = {};  // m: the light the casters are seen from
  float height = 0;        // m: the ground height the shadows fall on
  std::vector<ShadowCaster> casters;
  uint8_t shadowColour[3] = {};
  uint8_t isSpot = 0;      // a fixed picture (spotTexture) in place of a rendered one
  Matrix4 placement;       // a spot's position and orientation
  Texture* spotTexture = nullptr;
  float angle = 0;         // rad: a spot's half angle
  float casterBoundsMin[3] = {}, casterBoundsMax[3] = {};  // projector space
  Matrix4 projection;      // world to projector space: draws the casters
  Matrix4 textureMatrix;   // world to shadow-texture coordinates: for the receivers
  Texture* texture = nullptr;  // this frame's shadow texture

  void ClearCasters() { casters.clear(); }
  void AddCaster(MeshGroup* group, int part, const Matrix4& world);
  // projection and textureMatrix of a spot from placement and angle; the
  // spot's picture becomes the projector's texture.
  void SetSpotMatrix();
  // projection and textureMatrix that frame every caster in a texture of
  // `size` pixels.
  void FitCasters(int size);
  void DrawCasters();
};

extern Projector Projectors[PROJECTOR_COUNT];
// Projectors in use this frame.
extern int ProjectorCount;
// Set when a shadow render target could not be made: no further attempt
// until the textures are released.
extern int ShadowTexturesFailed;

// Once per frame after the projectors are filled: `count` projectors,
// through a half-size softening copy with blurCopy, textures of `size`
// pixels a side.
void RenderShadowTextures(int count, int blurCopy, int size);
// Null for n outside 0..ProjectorCount-1 or without a texture.
Texture* GetProjectorTexture(int n);
// The textures went with the texture registry: forget them and try again.
void ForgetShadowTextures();

}  // namespace qov
