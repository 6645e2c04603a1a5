/*
 * Keeps one Material per distinct mix of textures and settings, so equal requests get the same
 * pointer. Registry finds a material by its contents and Owned holds it in memory; CreateMaterial
 * adds to both and ReleaseAllMaterials empties both. GetMaterial and LookupMaterial turn a texture
 * name into a texture first, the former creating what is missing, the latter not.
 */
#include "graphics/material_registry.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "graphics/batches.h"
#include "graphics/lighting.h"
#include "graphics/texture_registry.h"

namespace qov {

int MaterialDoubleBrightness = 0;
Material* DefaultMaterial = nullptr;

namespace {

// Texture, second texture, then the settings; the first difference decides.
struct MaterialLess {
  // isSearchKey is left out of the order, so a temporary key matches the registered material with
  // the same contents.
  bool operator()(const Material* a, const Material* b) const {
    if (a->texture != b->texture) return std::less<const Texture*>()(a->texture, b->texture);
    if (a->secondTexture != b->secondTexture) return std::less<const Texture*>()(a->secondTexture, b->secondTexture);
    if (a->doubleBrightness != b->doubleBrightness) return a->doubleBrightness < b->doubleBrightness;
    if (a->sheetReflection != b->sheetReflection) return a->sheetReflection < b->sheetReflection;
    if (a->preLit != b->preLit) return a->preLit < b->preLit;
    return a->environmentMapped < b->environmentMapped;
  }
};

// Ordered by the fields behind the pointers, so the fields of a registered material must not
// change.
std::set<Material*, MaterialLess> Registry;
// Owns the registered materials (freed at exit too, should nothing release
// them first).
std::vector<std::unique_ptr<Material>> Owned;

Material MakeKey(Texture* texture, int doubleBrightness, int sheetReflection, int preLit, int environmentMapped,
                 Texture* secondTexture) {
  Material key;
  key.isSearchKey = 1;
  key.texture = texture;
  key.secondTexture = secondTexture;
  key.sheetReflection = sheetReflection;
  key.preLit = preLit;
  key.doubleBrightness = doubleBrightness;
  key.environmentMapped = environmentMapped;
  return key;
}

}  // namespace

void InitMaterials() {
  if (!DefaultMaterial) DefaultMaterial = CreateMaterial(nullptr, 0, 0, 1, 0, nullptr);
  ResetDefaultLighting();
}

void ReleaseAllMaterials(bool recreate) {
  // The batch and the texture binding are let go before the materials they may refer to are
  // destroyed.
  ForgetBatchMaterial();
  UnbindTexture(nullptr);
  Registry.clear();
  Owned.clear();
  DefaultMaterial = nullptr;
  if (recreate) DefaultMaterial = CreateMaterial(nullptr, 0, 0, 1, 0, nullptr);
}

Material* FindMaterial(Texture* texture, int doubleBrightness, int sheetReflection, int preLit,
                       int environmentMapped, Texture* secondTexture) {
  Material key = MakeKey(texture, doubleBrightness, sheetReflection, preLit, environmentMapped, secondTexture);
  auto it = Registry.find(&key);
  return it == Registry.end() ? nullptr : *it;
}

Material* CreateMaterial(Texture* texture, int doubleBrightness, int sheetReflection, int preLit,
                         int environmentMapped, Texture* secondTexture) {
  if (Material* found = FindMaterial(texture, doubleBrightness, sheetReflection, preLit, environmentMapped,
                                     secondTexture)) {
    return found;
  }
  auto material = std::make_unique<Material>(
      MakeKey(texture, doubleBrightness, sheetReflection, preLit, environmentMapped, secondTexture));
  material->isSearchKey = 0;
  // Taken before the move, which empties the unique_ptr; the object itself stays put when Owned
  // grows.
  Material* registered = material.get();
  Registry.insert(registered);
  Owned.push_back(std::move(material));
  return registered;
}

Material* GetMaterial(const char* textureName, int doubleBrightness, int sheetReflection, int preLit,
                      int environmentMapped, Texture* secondTexture) {
  // Makes the default on first use; InitMaterials goes through CreateMaterial, so it does not come
  // back here.
  if (!DefaultMaterial) InitMaterials();
  Texture* texture = textureName && *textureName ? GetTexture(textureName, TEXTURE_FORMAT_R5G6B5) : nullptr;
  return CreateMaterial(texture, doubleBrightness, sheetReflection, preLit, environmentMapped, secondTexture);
}

Material* LookupMaterial(const char* textureName, int doubleBrightness, int sheetReflection, int preLit,
                         int environmentMapped, Texture* secondTexture) {
  Texture* texture = nullptr;
  if (textureName && *textureName) {
    texture = FindTexture(textureName);
    // Going on with a null texture would look for an untextured material with these settings
    // instead.
    if (!texture) return nullptr;
  }
  return FindMaterial(texture, doubleBrightness, sheetReflection, preLit, environmentMapped, secondTexture);
}

// Missing texture coordinates win over pre-lit: (1, 1) gives 1, (1, 0) gives 10 and (0, 0) gives
// 4.
int MaterialVertexType(int preLit, int noTexCoords) { return noTexCoords ? 1 : preLit ? 10 : 4; }

int MaterialVertexType(const Material& material) {
  // An environment map without sheet reflection counts as having no texture coordinates, whatever
  // the textures are.
  return MaterialVertexType(material.preLit, material.sheetReflection == 0 && material.environmentMapped != 0);
}

int MaterialCount() { return static_cast<int>(Registry.size()); }

}  // namespace qov
