// TEMPORARY STAND-IN: see light_texture_pending.h.
#include "graphics/light_texture_pending.h"

namespace qov {

void CreateFlatLightTexture() {}
void ReleaseLightTexture() {}
void ForgetLightTexture() {}

}  // namespace qov
