// TEMPORARY STAND-IN: the flat light texture of the race scene. Nothing is
// created until the race scene draws with it. Deleted when it lands.
#pragma once

namespace qov {

void CreateFlatLightTexture();
void ReleaseLightTexture();
// The device was reset: the texture is gone without being released.
void ForgetLightTexture();

}  // namespace qov
