// The light texture of the world: the lightmap of the current light scheme
// cut into pages, or a flat picture in the camera's ambient light when the
// track has none.
#pragma once
#include <cstdint>

namespace qov {

struct LightmapPageSet;

// The world's light texture; null when there is none.
extern LightmapPageSet* LightTexture;

// A lightmap of width x height pixels (4 bytes each: red, green, blue,
// unused) becomes the light texture (game and dedicated host with
// graphics only) in pages of 512 with a border of 32.
void CreateLightTextureFrom(const uint8_t* pixels, int width, int height);
// An 8 x 8 picture of the current camera's ambient light, halved (255 from
// 510 on).
void CreateFlatLightTexture();
// Frees the light texture.
void ReleaseLightTexture();
// The device was reset: the texture is gone without being released.
void ForgetLightTexture();

}  // namespace qov
