// Which picture a car's paint or a driver's helmet shows: the built-in
// DEFAULT picture, the player's own file in data\skins, or a downloaded
// copy in data\skins_x, asking the skin downloader for a missing or older
// one.
#pragma once
#include <cstdint>

namespace qov {

struct Material;

// The skin name to use for a car code: "DEFAULT" for the built-in picture
// (also for a name that is not a plain skin name, and until a download
// that was asked for arrives), else the skin's own name. `newerThan` is
// the date (minutes since 1601) the owner's copy carries; a downloaded
// copy older than it is asked for again when downloads may run.
const char* ResolveSkinName(const char* carCode, const char* skin, uint32_t newerThan);
// The date of the player's own skin file for a car code, 0 for DEFAULT or
// no file.
uint32_t GetSkinFileDate(const char* carCode, const char* skin);

// A driver's helmet pictures: with the world's reflection (the mesh
// groups) and plain (the world batch); none without graphics or without a
// helmet model.
struct HelmetTextures {
  Material* coloured = nullptr;
  Material* plain = nullptr;
  void Load(const char* skin, uint32_t newerThan);
};

}  // namespace qov
