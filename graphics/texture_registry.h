// The texture registry: every picture the program draws is one Texture,
// found by a name compared without regard to case, loaded from the data
// folder on first use and handed out again on every later request. A load
// that fails leaves an entry without a picture and hands out the default
// texture. Without a graphics device (a host without graphics, or before
// the device exists) an entry holds the name and the file it comes from,
// and nothing is read.
#pragma once
#include <cstdint>

#include "platform/gfx_api.h"

namespace qov {

// Texture formats, by the numbers the device layer uses for them.
enum TextureFormat : int32_t {
  TEXTURE_FORMAT_UNKNOWN = FMT_UNKNOWN,
  TEXTURE_FORMAT_A8R8G8B8 = FMT_A8R8G8B8,
  TEXTURE_FORMAT_R5G6B5 = FMT_R5G6B5,
  TEXTURE_FORMAT_A1R5G5B5 = FMT_A1R5G5B5,
  TEXTURE_FORMAT_A4R4G4B4 = FMT_A4R4G4B4,
  TEXTURE_FORMAT_DXT1 = FMT_DXT1,
  TEXTURE_FORMAT_DXT3 = FMT_DXT3,
};

enum TexturePool : int32_t { TEXTURE_POOL_DEFAULT = POOL_DEFAULT, TEXTURE_POOL_MANAGED = POOL_MANAGED };

struct Texture {
  GfxHandle picture = 0;                   // the device texture (plain or cube); 0 without a picture
  int32_t format = TEXTURE_FORMAT_UNKNOWN;
  int32_t pool = TEXTURE_POOL_MANAGED;
  int32_t width = 0, height = 0;           // pixels of the source image; 0 without a picture
  uint8_t averageColour[4] = {};           // red, green, blue, 0: of a .raw picture at full size
  uint8_t alphaRef = 0;                    // alpha-test reference, 0 for none
  uint8_t tooBig = 0;
  uint8_t needsRecreate = 0;               // a default-pool picture dropped for a Reset
  uint8_t spare = 0;
  int32_t isRenderTarget = 0;
  int32_t isCube = 0;
  int32_t mipLevels = -1;                  // -1: a full chain
  float lodBias = 0.0f;                    // added to the global mip-map bias when bound
  int32_t useCount = 1;
  char sourceFile[64] = {};
  char name[32] = {};                      // the registry key

  void Bind(int stage);
  void Release();
  uint32_t ByteSize() const;
};

// Where named textures are looked for: 0 pictures (data\pic), 1 skins
// (data\skins, then data\skins_x), 2 lesson pictures.
extern int TextureFolderMode;
// The device texture bound on each stage.
extern GfxHandle BoundTextures[TEXTURE_STAGES];
// The two 2 x 2 R5G6B5 render targets of the tiny off-screen render.
extern GfxHandle BlockSurf[2];

// Clears the bindings, makes the default texture (empty name, no picture)
// and the block surfaces; safe to call again.
void InitTextures();
// Releases every texture; with `recreate` the default texture is made again.
void ReleaseAllTextures(bool recreate);
void ReleaseDefaultPoolTextures();
// 0, or the first failure's code.
int RestoreDefaultPoolTextures();
// The default texture, standing for a picture that did not load.
Texture* DefaultTexture();

// The registered texture of that name (its use count raised), or null.
Texture* FindTexture(const char* name);
// FindTexture, else LoadNamedTexture. Never null.
Texture* GetTexture(const char* name, int32_t format);
// 0 with the loaded texture, or the code of LoadTextureFile with the
// default texture.
int LoadNamedTexture(const char* name, int32_t format, Texture** out);
// 0; -1 empty path, or a .raw file missing or not a square power of two;
// -2 the file cannot be opened; -3 it cannot be decoded, or the picture is
// refused as too big; -4 the texture cannot be made.
int LoadTextureFile(const char* name, const char* path, int32_t format, Texture** out);
// Reads the picture file of a texture again into the same entry (after
// "Half Tex Res " changed); the code of LoadTextureFile. On failure the
// entry keeps no picture.
int ReloadTexturePicture(Texture* texture);
// Every texture read from a .raw picture is read again at the sizes the
// settings give now. The entries stay, so the materials, meshes and cars
// that hold them stay valid.
void ReloadRawTexturePictures();
// Finds or makes the entry of a texture the program makes itself (render
// targets, fonts); width or height 0 makes an entry without a picture.
// Null when the device cannot make the picture.
Texture* CreateTexture(const char* name, int32_t width, int32_t height, int32_t format, bool renderTarget,
                       int32_t mipLevels, bool cube);
// Fills every level of a texture from a 4-byte RGBA image of its size
// (halving between levels); false when a level cannot be written.
bool UploadTexturePixels(Texture* texture, const uint8_t* rgba, int width, int height, bool alphaWeighted);

void BindTexture(int stage, Texture* texture);
void UnbindTextureStage(int stage);
// Every stage that holds the texture (every stage for null) is unbound.
void UnbindTexture(Texture* texture);
// Leaves the registry (the entry stays allocated until the registry goes).
void UnregisterTexture(Texture* texture);
void DeleteTexture(Texture* texture);

uint32_t GetTextureMemory();
void CreateBlockSurfaces();
void ReleaseBlockSurfaces();

// The file a named texture is loaded from in the current folder mode
// (empty for an empty name). Names that come from models and worlds are
// cleaned first: they never reach outside the picture folders.
void NamedTexturePath(const char* name, char* out, int outSize);
// Registered textures, the default one included.
int TextureCount();

}  // namespace qov
