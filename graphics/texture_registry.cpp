/*
 * Keeps the table of textures by name and the record of which picture each device stage holds.
 * GetTexture looks a name up and on a miss goes through LoadNamedTexture and the file loader,
 * which comes back to CreateTexture for the entry. Entries live in Owned until ReleaseAllTextures,
 * while Registry only points to them, so leaving the table frees no memory. Pictures come and go
 * separately, and each release first unbinds the picture from the stages.
 * ReleaseDefaultPoolTextures and RestoreDefaultPoolTextures work as a pair through needsRecreate.
 */
#include "graphics/texture_registry.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_file.h"
#include "core/debug_log.h"
#include "graphics/gfx_device.h"
#include "graphics/light_texture.h"
#include "graphics/skin_names.h"
#include "graphics/render_states.h"
#include "graphics/texture_files.h"
#include "platform/files.h"
#include "platform/gfx_recording.h"

namespace qov {

// 1 takes skins, 2 takes the lesson folder, and other values take data\pic.
int TextureFolderMode = 0;
// The handle last set for each stage. BindTexture trusts it to skip repeated calls, so stages must
// be changed through the functions here.
GfxHandle BoundTextures[TEXTURE_STAGES] = {};
GfxHandle BlockSurf[2] = {};

namespace {

// Ignores case, so "Wall" and "wall" are the same entry.
struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, Texture*, NameLess> Registry;
// Every texture ever made since the last ReleaseAllTextures: materials hold
// textures by pointer, so an entry that leaves the registry stays allocated
// until the registry itself goes.
std::vector<std::unique_ptr<Texture>> Owned;
// The entry with the empty name. It can be null after the entry was unregistered; DefaultTexture
// then makes a new one.
Texture* Default = nullptr;

// The registry key: the name as the 32-character field holds it.
std::string KeyOf(const char* name) { return std::string(name ? name : "").substr(0, sizeof(Texture::name) - 1); }

// Expects a key from KeyOf that is not in the table yet: an entry already there would be replaced,
// though it would stay in Owned.
Texture* Register(const std::string& key, int32_t format) {
  auto texture = std::make_unique<Texture>();
  snprintf(texture->name, sizeof texture->name, "%s", key.c_str());
  texture->format = format;
  Texture* raw = texture.get();
  Registry[key] = raw;
  Owned.push_back(std::move(texture));
  return raw;
}

bool DeviceReady() { return GfxDevice && GfxState == 2; }

// The stages are unbound while the handle is still known, since UnbindTexture skips a texture
// without one.
void ReleasePicture(Texture* t) {
  if (!t->picture) return;
  UnbindTexture(t);
  if (GfxDevice) GfxDevice->Release(t->picture);
  t->picture = 0;
}

GfxHandle MakePicture(const Texture& t) {
  if (!DeviceReady() || t.width <= 0 || t.height <= 0) return 0;
  uint32_t usage = t.isRenderTarget ? uint32_t{USAGE_RENDERTARGET} : 0u;
  // A negative count means that the caller left it open. After CreateTexture the field holds the
  // device's real count, so a rebuilt picture asks for the same number of levels.
  int levels = t.mipLevels < 0 ? 0 : t.mipLevels;
  return GfxDevice->CreateTexture(t.width, t.height, levels, usage, t.format, t.pool, t.isCube != 0);
}

}  // namespace

void InitTextures() {
  for (GfxHandle& b : BoundTextures) b = 0;
  if (!Default) Default = Register("", TEXTURE_FORMAT_R5G6B5);
  CreateBlockSurfaces();
}

// Every Texture pointer handed out before is invalid after this call, the default one included.
void ReleaseAllTextures(bool recreate) {
  // The light texture's pages go with every other texture.
  ForgetLightTexture();
  UnbindTexture(nullptr);
  // The handles are stored in the entries, so they are released before the entries go.
  for (auto& t : Owned) ReleasePicture(t.get());
  Registry.clear();
  Owned.clear();
  Default = nullptr;
  if (recreate) Default = Register("", TEXTURE_FORMAT_R5G6B5);
  ReleaseBlockSurfaces();
}

// Goes through Owned, so an entry that has left the table but still has a picture is reloaded too.
// The reload adds no entries, which keeps this loop valid.
void ReloadRawTexturePictures() {
  for (auto& t : Owned) {
    if (t->picture && !t->isRenderTarget && strstr(t->sourceFile, ".raw")) ReloadTexturePicture(t.get());
  }
}

Texture* DefaultTexture() {
  if (!Default) Default = Register("", TEXTURE_FORMAT_R5G6B5);
  return Default;
}

// Each hit raises the use count, also the lookup inside CreateTexture. A null name is looked up as
// the empty one.
Texture* FindTexture(const char* name) {
  auto it = Registry.find(KeyOf(name));
  if (it == Registry.end()) return nullptr;
  ++it->second->useCount;
  return it->second;
}

// Leaves an empty string for an empty name, which LoadTextureFile answers with -1.
void NamedTexturePath(const char* name, char* out, int outSize) {
  if (outSize <= 0) return;
  *out = 0;
  if (!name || !*name) return;
  // Names come from model and world files: keep them inside the folders.
  char clean[sizeof(Texture::name)];
  snprintf(clean, sizeof clean, "%s", name);
  CleanOutsideName(clean);
  if (!*clean) return;
  size_t n = static_cast<size_t>(outSize);
  if (TextureFolderMode == 1) {
    // A skin of the player's own, else a downloaded copy.
    snprintf(out, n, "data\\skins\\%s.jpg", clean);
    // Whether the second path exists is not checked; the load finds out.
    if (!FileExists(out)) snprintf(out, n, "data\\skins_x\\%s.jpg", clean);
  } else if (TextureFolderMode == 2) {
    snprintf(out, n, "data\\lesson\\%s.jpg", clean);
  } else if (strchr(clean, '.')) {
    snprintf(out, n, "data\\pic\\%s", clean);
  } else {
    snprintf(out, n, "data\\pic\\%s.raw", clean);
  }
}

// Does not return null: a failed load gives the default texture.
Texture* GetTexture(const char* name, int32_t format) {
  DefaultTexture();
  if (Texture* found = FindTexture(name)) return found;
  if (!DeviceReady()) {
    // Nothing can be drawn: keep the name and its file, read nothing.
    Texture* texture = Register(KeyOf(name), format);
    NamedTexturePath(texture->name, texture->sourceFile, sizeof texture->sourceFile);
    return texture;
  }
  Texture* loaded = nullptr;
  LoadNamedTexture(name, format, &loaded);
  return loaded;
}

int LoadNamedTexture(const char* name, int32_t format, Texture** out) {
  char path[96];
  // The path is built from the shortened key, so a long name leads to the same file as its
  // registry entry.
  NamedTexturePath(KeyOf(name).c_str(), path, sizeof path);
  int result;
  if (TextureFolderMode == 1) {
    // Held for the whole load, so code taking the same lock cannot change a skin file while it is
    // read.
    std::lock_guard<std::mutex> lock(SkinFileLock);
    result = LoadTextureFile(name, path, format, out);
  } else {
    result = LoadTextureFile(name, path, format, out);
  }
  if (result != 0) *out = DefaultTexture();
  return result;
}

// An existing entry is reused under its old address, so whoever holds the pointer sees the new
// picture.
Texture* CreateTexture(const char* name, int32_t width, int32_t height, int32_t format, bool renderTarget,
                       int32_t mipLevels, bool cube) {
  DefaultTexture();
  Texture* texture = FindTexture(name);
  if (!texture) texture = Register(KeyOf(name), format);
  ReleasePicture(texture);
  texture->pool = renderTarget ? TEXTURE_POOL_DEFAULT : TEXTURE_POOL_MANAGED;
  texture->sourceFile[0] = 0;
  texture->isCube = cube;
  texture->isRenderTarget = renderTarget;
  texture->mipLevels = mipLevels;
  // If either side is 0 both become 0, and the entry is set up without a picture.
  texture->width = width && height ? width : 0;
  texture->height = width && height ? height : 0;
  texture->format = format;
  texture->needsRecreate = 0;
  if (texture->width && DeviceReady()) {
    texture->picture = MakePicture(*texture);
    if (!texture->picture) {
      // The name becomes free again, but the entry stays allocated for those who still point to
      // it.
      UnregisterTexture(texture);
      return nullptr;
    }
    texture->mipLevels = GfxDevice->TextureLevelCount(texture->picture);
  }
  return texture;
}

// The source must hold width * height * 4 bytes and match the size of the largest level. A failed
// lock makes the result false, but the other levels are still filled.
bool UploadTexturePixels(Texture* texture, const uint8_t* rgba, int width, int height, bool alphaWeighted) {
  if (!texture || !texture->picture || !DeviceReady()) return false;
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(rgba, rgba + size_t(width) * height * 4);
  int levels = GfxDevice->TextureLevelCount(texture->picture);
  bool ok = true;
  for (int level = 0; level < levels; ++level) {
    GfxLockedRect rect;
    if (GfxDevice->LockTexture(texture->picture, 0, level, &rect)) {
      EncodeLevel(image, texture->format, rect.bits, rect.pitch);
      GfxDevice->UnlockTexture(texture->picture, 0, level);
    } else {
      ok = false;
    }
    HalveRgba(image, alphaWeighted);
  }
  return ok;
}

void BindTexture(int stage, Texture* texture) {
  if (stage < 0 || stage >= TEXTURE_STAGES) return;
  GfxHandle picture = texture ? texture->picture : 0;
  if (BoundTextures[stage] == picture) return;
  if (GfxDevice) GfxDevice->SetTexture(stage, picture);
  BoundTextures[stage] = picture;
  GfxSetTextureStageStateFloat(stage, TSS_MIPMAPLODBIAS, (texture ? texture->lodBias : 0.0f) + BiasMip);
}

void UnbindTextureStage(int stage) {
  if (stage < 0 || stage >= TEXTURE_STAGES) return;
  if (GfxDevice && DeviceReady()) GfxDevice->SetTexture(stage, 0);
  BoundTextures[stage] = 0;
  GfxSetTextureStageStateFloat(stage, TSS_MIPMAPLODBIAS, BiasMip);
}

// Alpha testing follows the texture at stage 0 alone; other stages leave it unchanged.
void Texture::Bind(int stage) {
  BindTexture(stage, this);
  if (stage != 0) return;
  if (alphaRef) {
    GfxSetRenderState(RS_ALPHATESTENABLE, 1);
    GfxSetRenderState(RS_ALPHAREF, alphaRef);
  } else {
    GfxSetRenderState(RS_ALPHATESTENABLE, 0);
  }
}

// Null clears every stage in use. A texture without a picture is skipped, because its handle of 0
// would match the empty stages.
void UnbindTexture(Texture* texture) {
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    if (texture && (!texture->picture || BoundTextures[stage] != texture->picture)) continue;
    if (!texture && !BoundTextures[stage]) continue;
    UnbindTextureStage(stage);
  }
}

void UnregisterTexture(Texture* texture) {
  if (!texture) return;
  UnbindTexture(texture);
  auto it = Registry.find(texture->name);
  // The name may belong to a newer entry by now, which must stay.
  if (it != Registry.end() && it->second == texture) Registry.erase(it);
  if (texture == Default) Default = nullptr;
}

void Texture::Release() {
  if (!picture) return;
  // Comes first because it still needs the handle to find the bound stages.
  UnregisterTexture(this);
  ReleasePicture(this);
}

void DeleteTexture(Texture* texture) {
  if (!texture) return;
  texture->Release();
  // Release does nothing for an entry without a picture, so the name is removed here. After a full
  // Release this second call changes nothing.
  UnregisterTexture(texture);
}

// Sides stop at 1: an 8 x 2 texture counts 8 x 2, 4 x 1, 2 x 1 and 1 x 1. A cube counts six times.
uint32_t Texture::ByteSize() const {
  if (!picture || width <= 0 || height <= 0) return 0;
  int levels = GfxDevice ? GfxDevice->TextureLevelCount(picture) : 1;
  uint32_t bytes = 0;
  for (int level = 0; level < levels; ++level) {
    bytes += TextureLevelBytes(format, std::max(width >> level, 1), std::max(height >> level, 1));
  }
  return bytes * (isCube ? 6 : 1);
}

// Entries that have left the table are not counted.
uint32_t GetTextureMemory() {
  uint32_t total = 0;
  for (const auto& [name, t] : Registry) total += t->ByteSize();
  return total;
}

void CreateBlockSurfaces() {
  if (!DeviceReady()) return;
  for (int i = 0; i < 2; ++i) {
    // Surfaces that exist are kept, so the call can be repeated, and one that failed is tried
    // again.
    if (BlockSurf[i]) continue;
    BlockSurf[i] = GfxDevice->CreateRenderTarget(2, 2, FMT_R5G6B5, true);
    if (!BlockSurf[i]) WriteDebugLogf("Could not create BlockSurf[%d]", i);
  }
}

void ReleaseBlockSurfaces() {
  for (GfxHandle& s : BlockSurf) {
    if (s && GfxDevice) GfxDevice->Release(s);
    s = 0;
  }
}

// Marks each entry whose picture it releases, and clears the mark on those of the other pool.
void ReleaseDefaultPoolTextures() {
  UnbindTexture(nullptr);
  for (auto& [name, t] : Registry) {
    if (t->pool == TEXTURE_POOL_DEFAULT && t->picture) {
      GfxDevice->Release(t->picture);
      t->picture = 0;
      t->needsRecreate = 1;
    } else if (t->pool != TEXTURE_POOL_DEFAULT) {
      t->needsRecreate = 0;
    }
  }
  ReleaseBlockSurfaces();
}

int RestoreDefaultPoolTextures() {
  for (auto& [name, t] : Registry) {
    // Finished entries lose their mark, so a call after a failure goes on with the remaining ones.
    if (!t->needsRecreate) continue;
    int result = 0;
    if (t->sourceFile[0]) {
      Texture* out = nullptr;
      // Copied because CreateTexture empties sourceFile of this same entry during the load.
      std::string source = t->sourceFile;
      result = LoadTextureFile(t->name, source.c_str(), t->format, &out);
    } else {
      t->picture = MakePicture(*t);
      result = t->picture ? 0 : -1;
    }
    if (result != 0) return result;
    t->needsRecreate = 0;
  }
  // Reached only when every marked texture is back.
  CreateBlockSurfaces();
  return 0;
}

int TextureCount() { return static_cast<int>(Registry.size()); }

}  // namespace qov
