/*
 * Creates, clears and looks up the textures the mirror and the clock faces are drawn into.
 * CreateRenderTextures fills the two shared globals and clears what it made; the clearing and
 * lookup functions then work from those pointers, which are null before creation and after
 * ForgetRenderTextures.
 */
#include "graphics/render_textures.h"

#include <strings.h>

#include "core/debug_log.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"

namespace qov {

Material* MirrorMaterial = nullptr;
Material* ClockMaterials[CLOCK_FACE_COUNT] = {};

namespace {

constexpr const char* MIRROR_NAME = "MIRROR~T";
constexpr const char* CLOCK_NAMES[CLOCK_FACE_COUNT] = {"CLOCKS~B", "CLOCKS~W", "CLOCKS~F"};
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u, OPAQUE_WHITE = 0xFFFFFFFFu;

int32_t TargetFormat() {
  const int32_t format = GfxPresentParams.backBufferFormat;
  return format != FMT_UNKNOWN ? format : FMT_A8R8G8B8;
}

}  // namespace

Material* GetRenderTargetTexture(const char* name) {
  if (GfxState != 2) return nullptr;
  Texture* texture = FindTexture(name);
  // A texture found under this name is reused only if it has a picture and can be rendered to.
  if (!texture || !texture->picture || !texture->isRenderTarget) {
    texture = CreateTexture(name, RENDER_TEXTURE_SIZE, RENDER_TEXTURE_SIZE, TargetFormat(), true, 1, false);
  }
  if (!texture || !texture->picture) return nullptr;
  return CreateMaterial(texture, 0, 0, 1, 0);
}

void CreateRenderTextures() {
  // Old pointers are dropped before the device check, so without a ready device they all end up
  // null.
  ForgetRenderTextures();
  if (GfxState != 2) return;
  MirrorMaterial = GetRenderTargetTexture(MIRROR_NAME);
  if (MirrorMaterial) {
    ClearMirror();
  } else {
    WriteDebugLog("TEX : could not create mirror");
  }
  for (int i = 0; i < CLOCK_FACE_COUNT; ++i) ClockMaterials[i] = GetRenderTargetTexture(CLOCK_NAMES[i]);
  ClearClockTextures();
}

void ForgetRenderTextures() {
  MirrorMaterial = nullptr;
  for (Material*& m : ClockMaterials) m = nullptr;
}

void ClearRenderTexture(Material* material, uint32_t colour) {
  if (GfxState != 2 || !material || !material->texture || !material->texture->picture) return;
  // Read before the target changes, so that a scene already open can be begun again on the back
  // buffer.
  const int open = GfxSceneOpen;
  GfxSetRenderTargetTexture(material->texture, 1);
  GfxClear(colour, 1, 1);
  GfxRestoreBackBuffer();
  if (open) GfxBeginScene();
}

void ClearMirrorTarget(uint32_t colour) { ClearRenderTexture(MirrorMaterial, colour); }

void ClearMirror() { ClearMirrorTarget(OPAQUE_BLACK); }

void ClearClockTextures() {
  ClearRenderTexture(ClockMaterials[CLOCK_BLACK], OPAQUE_BLACK);
  ClearRenderTexture(ClockMaterials[CLOCK_WHITE], OPAQUE_WHITE);
  ClearRenderTexture(ClockMaterials[CLOCK_FORMULA], OPAQUE_WHITE);
}

Material* SpecialRenderTexture(const char* name, bool* found) {
  static const char* const names[] = {"s_mirr", "s_clock", "s_clock_white", "s_clock_formula"};
  for (int i = 0; i < 4; ++i) {
    if (name && strcasecmp(name, names[i]) == 0) {
      if (found) *found = true;
      // Entries 1 to 3 must stay in ClockFace order: "s_clock_white" is entry 2 and gives face 1.
      return i == 0 ? MirrorMaterial : ClockMaterials[i - 1];
    }
  }
  if (found) *found = false;
  return nullptr;
}

int ClockFaceOf(const Material* material) {
  // Without this check a null material would match a face that could not be made.
  if (!material) return -1;
  for (int i = 0; i < CLOCK_FACE_COUNT; ++i) {
    if (material == ClockMaterials[i]) return i;
  }
  return -1;
}

}  // namespace qov
