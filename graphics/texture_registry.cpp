#include "graphics/texture_registry.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/data_file.h"

namespace qov {

int TextureFolderMode = 0;

namespace {

struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, std::unique_ptr<Texture>, NameLess> Registry;
Texture* Default = nullptr;

// The registry key: the name as the 32-character field holds it.
std::string KeyOf(const char* name) { return std::string(name ? name : "").substr(0, sizeof(Texture::name) - 1); }

Texture* Register(const std::string& key, int32_t format) {
  auto texture = std::make_unique<Texture>();
  snprintf(texture->name, sizeof texture->name, "%s", key.c_str());
  texture->format = format;
  Texture* raw = texture.get();
  Registry[key] = std::move(texture);
  return raw;
}

}  // namespace

void InitTextures() {
  if (Default) return;
  Default = Register("", TEXTURE_FORMAT_R5G6B5);
}

void ReleaseAllTextures(bool recreate) {
  Registry.clear();
  Default = nullptr;
  if (recreate) InitTextures();
}

Texture* DefaultTexture() {
  InitTextures();
  return Default;
}

Texture* FindTexture(const char* name) {
  auto it = Registry.find(KeyOf(name));
  if (it == Registry.end()) return nullptr;
  ++it->second->useCount;
  return it->second.get();
}

void NamedTexturePath(const char* name, char* out, int outSize) {
  if (!name || !*name) {
    if (outSize > 0) *out = 0;
    return;
  }
  if (TextureFolderMode == 1) {
    // A skin of the player's own, else a downloaded copy.
    snprintf(out, static_cast<size_t>(outSize), "data\\skins\\%s.jpg", name);
    if (!FileExists(out)) snprintf(out, static_cast<size_t>(outSize), "data\\skins_x\\%s.jpg", name);
  } else if (TextureFolderMode == 2) {
    snprintf(out, static_cast<size_t>(outSize), "data\\lesson\\%s.jpg", name);
  } else if (strchr(name, '.')) {
    snprintf(out, static_cast<size_t>(outSize), "data\\pic\\%s", name);
  } else {
    snprintf(out, static_cast<size_t>(outSize), "data\\pic\\%s.raw", name);
  }
}

Texture* GetTexture(const char* name, int32_t format) {
  InitTextures();
  if (Texture* found = FindTexture(name)) return found;
  Texture* texture = Register(KeyOf(name), format);
  NamedTexturePath(texture->name, texture->sourceFile, sizeof texture->sourceFile);
  return texture;
}

Texture* CreateTexture(const char* name, int32_t width, int32_t height, int32_t format, bool renderTarget,
                       int32_t mipLevels, bool cube) {
  InitTextures();
  Texture* texture = FindTexture(name);
  if (!texture) texture = Register(KeyOf(name), format);
  texture->pool = renderTarget ? TEXTURE_POOL_DEFAULT : TEXTURE_POOL_MANAGED;
  texture->sourceFile[0] = 0;
  texture->isCube = cube;
  texture->isRenderTarget = renderTarget;
  texture->mipLevels = mipLevels;
  texture->width = width && height ? width : 0;
  texture->height = width && height ? height : 0;
  texture->format = format;
  return texture;
}

int TextureCount() { return static_cast<int>(Registry.size()); }

}  // namespace qov
