// Resolving the texture names of a model's materials into materials of the
// registry, before meshes are built from it.
#include <strings.h>

#include <vector>

#include "graphics/material_registry.h"
#include "graphics/model_node.h"
#include "graphics/render_textures.h"
#include "graphics/texture_registry.h"

namespace qov {

Material* ResolveModelTexture(const char* name, int mode, bool withReflection, int, uint8_t* special) {
  if (!DefaultMaterial) InitMaterials();
  if (!name || !*name) return DefaultMaterial;
  if (strcasecmp(name, "s_sky") == 0) {
    // The world gives its sky to such materials; until one does, the
    // default material stands in.
    if (mode == 0 && special) *special = 1;
    return DefaultMaterial;
  }
  if (mode == 0) return GetMaterial(name, MaterialDoubleBrightness, 0, 1, 0, nullptr);
  // The mirror and the clock faces are render targets, drawn each frame.
  bool isTarget = false;
  Material* target = SpecialRenderTexture(name, &isTarget);
  if (isTarget) return target ? target : DefaultMaterial;
  // The reflection texture comes with the current world; none yet.
  (void)withReflection;
  return GetMaterial(name, MaterialDoubleBrightness, mode == 2, 0, 0, nullptr);
}

void ModelNode::ResolveTextures(bool trackObject, bool carRoot, int plateSlot, uint32_t partMask) {
  ResolveTexturesInMode(trackObject ? 0 : carRoot ? 2 : 1, plateSlot, partMask);
}

void ModelNode::ResolveTexturesInMode(int mode, int plateSlot, uint32_t partMask) {
  std::vector<bool> colourUsed(colours.columns, false);
  for (const ModelTriangle& t : triangles) {
    if (t.lod >= 0 && ((partMask >> t.Part()) & 1) && t.colour < colours.columns) colourUsed[t.colour] = true;
  }
  std::vector<bool> materialUsed(materials.size(), false);
  for (size_t c = 0; c < colourUsed.size(); ++c) {
    if (!colourUsed[c] || colours.rows == 0) continue;
    size_t mapping = colours.Entry(0, static_cast<int>(c))->mapping & 0xFF;
    if (mapping >= mappings.size()) continue;
    for (int32_t m : mappings[mapping].material) {
      if (m >= 0 && static_cast<size_t>(m) < materials.size()) materialUsed[static_cast<size_t>(m)] = true;
    }
  }
  for (size_t i = 0; i < materials.size(); ++i) {
    ModelMaterial& m = materials[i];
    if (!materialUsed[i] || m.texture >= textures.size()) {
      m.handle = nullptr;
      continue;
    }
    const ModelTexture& texture = textures[m.texture];
    bool skin = texture.flags & TEXTURE_SKIN;
    m.flags &= 0x01;
    if (skin) m.flags |= 0x80;
    if (mode == 1 && !(m.flags & 0x01)) m.flags |= 0x40;
    bool withReflection = mode == 2 && !(m.flags & 0x01);
    // A skin's picture is a JPEG of the skins folders, not a picture of
    // the model's folder.
    const int folderMode = TextureFolderMode;
    if (skin) TextureFolderMode = 1;
    m.handle = ResolveModelTexture(texture.name, mode, withReflection, plateSlot, &m.special);
    TextureFolderMode = folderMode;
  }
}

}  // namespace qov
