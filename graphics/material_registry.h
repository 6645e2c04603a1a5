// Materials: how a set of triangles is shaded (texture, optional second
// texture, and four settings). The registry keeps one object per distinct
// combination, so that materials compare by pointer and triangles sort by
// material.
#pragma once
#include <cstdint>

namespace qov {

struct Texture;

struct Material {
  uint8_t isSearchKey = 0;            // a temporary look-up key, never registered
  Texture* texture = nullptr;         // base pass, or null
  Texture* secondTexture = nullptr;   // reflection of the additive pass, or null
  int32_t sheetReflection = 0;
  int32_t preLit = 0;                 // vertices carry final colours
  int32_t doubleBrightness = 0;       // modulate twice
  int32_t environmentMapped = 0;
};

// The double-brightness option as materials and vertex lighting take it
// (set from the graphics options).
extern int MaterialDoubleBrightness;

// No textures, pre-lit, the other settings 0. Made by InitMaterials.
extern Material* DefaultMaterial;

// Makes DefaultMaterial; safe to call again.
void InitMaterials();
// Forgets every material; with `recreate` DefaultMaterial is made again.
void ReleaseAllMaterials(bool recreate);

// The registered material of a texture and settings, made when missing.
// With a non-empty name the texture is GetTexture (name). Never null.
Material* GetMaterial(const char* textureName, int doubleBrightness, int sheetReflection, int preLit,
                      int environmentMapped, Texture* secondTexture = nullptr);
// The same, loading nothing: null when the texture is not registered or no
// such material exists.
Material* LookupMaterial(const char* textureName, int doubleBrightness, int sheetReflection, int preLit,
                         int environmentMapped, Texture* secondTexture = nullptr);
Material* FindMaterial(Texture* texture, int doubleBrightness, int sheetReflection, int preLit,
                       int environmentMapped, Texture* secondTexture = nullptr);
// Registers a new material, or answers the registered equal one.
Material* CreateMaterial(Texture* texture, int doubleBrightness, int sheetReflection, int preLit,
                         int environmentMapped, Texture* secondTexture = nullptr);

// Vertex type of a material: 1 without texture coordinates, else 10 when
// pre-lit, else 4.
int MaterialVertexType(int preLit, int noTexCoords);
int MaterialVertexType(const Material& material);

int MaterialCount();

}  // namespace qov
