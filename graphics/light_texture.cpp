/*
 * Owns the global light texture, replacing it from a lightmap or from the camera's lighting words.
 * A lightmap that cannot be built falls back to the flat picture, and if that fails too the
 * pointer stays null. ReleaseLightTexture deletes the pages, while ForgetLightTexture drops their
 * pointers after a device reset.
 */
#include "graphics/light_texture.h"

#include <algorithm>
#include <vector>

#include "core/device_caps.h"
#include "core/start_options.h"
#include "graphics/camera.h"
#include "graphics/lightmap_pages.h"

namespace qov {

LightmapPageSet* LightTexture = nullptr;

namespace {

constexpr int PAGE_SIZE = 512;
constexpr int PAGE_BORDER = 32;

bool Allowed() { return RunMode == RUN_GAME || RunMode == RUN_DEDICATED; }

// Devices that cannot modulate by two get the doubling in the picture.
bool Bright() { return !(DeviceCaps.modulate2x && Modulate2xOption); }

}  // namespace

void ReleaseLightTexture() {
  if (!LightTexture) return;
  LightTexture->Free();
  delete LightTexture;
  LightTexture = nullptr;
}

void ForgetLightTexture() {
  // The device freed the pages with every other texture.
  if (LightTexture) LightTexture->pages.clear();
  delete LightTexture;
  LightTexture = nullptr;
}

void CreateLightTextureFrom(const uint8_t* pixels, int width, int height) {
  if (!Allowed()) return;
  ReleaseLightTexture();
  auto* set = new LightmapPageSet;
  if (!pixels || !set->Build(Bright(), width, height, pixels, PAGE_SIZE, PAGE_BORDER)) {
    // The failed set is not in LightTexture yet, so it has to be deleted here before the fallback.
    delete set;
    CreateFlatLightTexture();
    return;
  }
  LightTexture = set;
}

void CreateFlatLightTexture() {
  if (!Allowed()) return;
  ReleaseLightTexture();
  const FixedCamera* camera = CurrentCamera ? CurrentCamera : &DefaultCamera;
  const int channel[3] = {camera->lightingWords[0], camera->lightingWords[1], camera->lightingWords[2]};
  std::vector<uint8_t> pixels(8 * 8 * 4, 0);
  for (size_t i = 0; i < 64; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Halved and held to a byte: 300 gives 150, 600 gives 255 and -20 gives 0; the fourth byte
      // stays 0.
      pixels[4 * i + static_cast<size_t>(k)] = static_cast<uint8_t>(channel[k] >= 510 ? 255 : std::max(0, channel[k] / 2));
    }
  }
  auto* set = new LightmapPageSet;
  if (!set->Build(Bright(), 8, 8, pixels.data(), PAGE_SIZE, PAGE_BORDER)) {
    delete set;
    return;
  }
  LightTexture = set;
}

}  // namespace qov
