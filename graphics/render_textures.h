// The render targets every car model may show: the rear-view mirror
// ("MIRROR~T") and the three dashboard clock faces, black ("CLOCKS~B"),
// white ("CLOCKS~W") and formula ("CLOCKS~F"), each 256 x 256 in the
// device's render-target format with a material. They are made with the
// shared textures at start-up and after every display change, and given to
// the models that name "s_mirr", "s_clock", "s_clock_white" and
// "s_clock_formula".
#pragma once
#include <cstdint>

namespace qov {

struct Material;

constexpr int RENDER_TEXTURE_SIZE = 256;

enum ClockFace { CLOCK_BLACK = 0, CLOCK_WHITE = 1, CLOCK_FORMULA = 2, CLOCK_FACE_COUNT = 3 };

// Null while they do not exist (no graphics, or the device refused them).
extern Material* MirrorMaterial;
extern Material* ClockMaterials[CLOCK_FACE_COUNT];

// Finds the named texture or makes it a 256 x 256 render target; its
// material (pre-lit), or null when it cannot be made.
Material* GetRenderTargetTexture(const char* name);
// The mirror and the clock faces made (the mirror cleared to black, the
// clocks by ClearClockTextures); what cannot be made stays null.
void CreateRenderTextures();
// Forgets them (the registries free them).
void ForgetRenderTextures();
// The texture made the render target with a depth surface, cleared to the
// colour (0xAARRGGBB) and its depth, and the back buffer back; nothing
// without a device or texture.
void ClearRenderTexture(Material* material, uint32_t colour);
void ClearMirrorTarget(uint32_t colour);
// The mirror to opaque black.
void ClearMirror();
// The black face to opaque black, the white and formula faces to opaque
// white.
void ClearClockTextures();
// The material of a special model texture name ("s_mirr", "s_clock",
// "s_clock_white", "s_clock_formula", case ignored); `found` tells whether
// the name is one of them (the material may still be null).
Material* SpecialRenderTexture(const char* name, bool* found);
// The clock face of a clock material, -1 for any other.
int ClockFaceOf(const Material* material);

}  // namespace qov
