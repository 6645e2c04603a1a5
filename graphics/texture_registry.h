// The texture registry: every picture the program draws is one Texture,
// found by a name compared without regard to case, registered once and
// handed out again on every later request. Until the graphics device
// exists an entry holds the name, the file it comes from and its settings;
// the device layer adds the picture itself.
#pragma once
#include <cstdint>

namespace qov {

// Texture formats, by the numbers the device layer uses for them.
enum TextureFormat : int32_t {
  TEXTURE_FORMAT_UNKNOWN = 0,
  TEXTURE_FORMAT_A8R8G8B8 = 21,
  TEXTURE_FORMAT_R5G6B5 = 23,
  TEXTURE_FORMAT_A1R5G5B5 = 25,
  TEXTURE_FORMAT_A4R4G4B4 = 26,
  TEXTURE_FORMAT_DXT1 = 0x31545844,
  TEXTURE_FORMAT_DXT3 = 0x33545844,
};

enum TexturePool : int32_t { TEXTURE_POOL_DEFAULT = 0, TEXTURE_POOL_MANAGED = 1 };

struct Texture {
  int32_t format = TEXTURE_FORMAT_UNKNOWN;
  int32_t pool = TEXTURE_POOL_MANAGED;
  int32_t width = 0, height = 0;           // pixels of the source image; 0 without a picture
  uint8_t averageColour[4] = {};           // red, green, blue, 0
  uint8_t alphaRef = 0;                    // alpha-test reference, 0 for none
  uint8_t tooBig = 0;
  uint8_t needsRecreate = 0;
  uint8_t spare = 0;
  int32_t isRenderTarget = 0;
  int32_t isCube = 0;
  int32_t mipLevels = -1;                  // -1: a full chain
  float lodBias = 0.0f;                    // added to the global mip-map bias when bound
  int32_t useCount = 1;
  char sourceFile[64] = {};
  char name[32] = {};                      // the registry key
};

// Where named textures are looked for: 0 pictures (data\pic), 1 skins
// (data\skins, then data\skins_x), 2 lesson pictures.
extern int TextureFolderMode;

// Makes the default texture (empty name, no picture); safe to call again.
void InitTextures();
// Forgets every texture; with `recreate` the default texture is made again.
void ReleaseAllTextures(bool recreate);
// The default texture, standing for a picture that did not load.
Texture* DefaultTexture();

// The registered texture of that name (its use count raised), or null.
Texture* FindTexture(const char* name);
// FindTexture, else a new entry for the name, recorded with the file it is
// loaded from. Never null; an empty name gives the default texture.
Texture* GetTexture(const char* name, int32_t format);
// Finds or makes the entry of a texture the program makes itself (render
// targets, fonts); width or height 0 makes an entry without a picture.
Texture* CreateTexture(const char* name, int32_t width, int32_t height, int32_t format, bool renderTarget,
                       int32_t mipLevels, bool cube);

// The file a named texture is loaded from in the current folder mode
// (empty for an empty name).
void NamedTexturePath(const char* name, char* out, int outSize);
// Registered textures, the default one included.
int TextureCount();

}  // namespace qov
