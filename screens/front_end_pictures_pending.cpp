// NOT YET: the shared textures. Until they are built the logo and the exit
// screen's pictures are looked up in the texture registry by name and the
// logo is never released.
#include <cstddef>

#include "core/start_options.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "screens/front_end_pictures.h"

namespace qov {

namespace {

bool logoHeld = false;

Material* Picture(const char* name) {
  if (RunMode >= RUN_NOGFX) return nullptr;
  Material* material = GetMaterial(name, 0, 0, 1, 0);
  return material && material->texture && material->texture->picture ? material : nullptr;
}

}  // namespace

Material* FrontEndLogo() { return logoHeld ? nullptr : Picture("NPlenwickALP24"); }

void HoldLogoReleased(bool held) { logoHeld = held; }

Material* LoadFrontEndPicture(const char* name) { return Picture(name); }

void ReleaseFrontEndPicture(Material** holder) {
  if (holder) *holder = nullptr;
}

}  // namespace qov
