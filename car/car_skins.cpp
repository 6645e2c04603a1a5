/*
 * Settles which skin name can be shown now and turns a helmet's into textures. ResolveSkinName
 * tries the player's folder, then the downloaded one, then the downloader; HelmetTextures::Load
 * looks up its answer twice, and Car::LoadHelmetSkin keeps both results.
 */
#include "car/car_skins.h"

#include <strings.h>

#include <cstdio>

#include "car/car.h"
#include "core/data_file.h"
#include "core/start_options.h"
#include "graphics/helmet_model.h"
#include "graphics/model_node.h"
#include "graphics/skin_names.h"
#include "graphics/texture_registry.h"
#include "net/net_services.h"
#include "net/skin_download.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

namespace {

constexpr char HELMET_CODE[] = "HEL";

void SkinPath(char* out, size_t size, const char* folder, const char* carCode, const char* skin) {
  snprintf(out, size, "data\\%s\\%s_%s.jpg", folder, carCode, skin);
}

}  // namespace

// Returns a literal or the caller's own pointer, so the result lasts no longer than `skin`.
const char* ResolveSkinName(const char* carCode, const char* skin, uint32_t newerThan) {
  if (!IsSkinNameAllowed(skin) || strcasecmp(skin, "DEFAULT") == 0) return "DEFAULT";
  char path[64];
  SkinPath(path, sizeof path, "skins", carCode, skin);
  if (FileExists(path)) return skin;
  SkinPath(path, sizeof path, "skins_x", carCode, skin);
  const uint32_t date = FileTimeMinutes(path);
  // In a game, a copy dated 1000 against a newerThan of 1200 is requested again, and DEFAULT is
  // returned once that is queued; other run modes accept a copy of any age.
  if (date != 0 && (date >= newerThan || RunMode != RUN_GAME)) return skin;
  if (!QueueSkinDownload(carCode, skin, 1)) {
    // Without downloads an older copy is better than none.
    if (date != 0) return skin;
    ShowMessageF("%s %s_%s", TX_3a_noloadsk, carCode, skin);
  }
  return "DEFAULT";
}

// Ignores data\skins_x, so a skin held only as a download gives 0.
uint32_t GetSkinFileDate(const char* carCode, const char* skin) {
  if (!IsSkinNameAllowed(skin) || strcasecmp(skin, "DEFAULT") == 0) return 0;
  char path[64];
  SkinPath(path, sizeof path, "skins", carCode, skin);
  return FileTimeMinutes(path);
}

void HelmetTextures::Load(const char* skin, uint32_t newerThan) {
  // Cleared first, so the early return leaves no earlier textures behind.
  coloured = plain = nullptr;
  if (RunMode >= RUN_NOGFX || !Helmet.loaded) return;
  char name[24];
  snprintf(name, sizeof name, "HEL_%s", ResolveSkinName(HELMET_CODE, skin, newerThan));
  // The mode is global, so it is restored after both lookups.
  const int folderMode = TextureFolderMode;
  TextureFolderMode = 1;
  coloured = ResolveModelTexture(name, 2, true, 0, nullptr);
  plain = ResolveModelTexture(name, 1, false, 0, nullptr);
  TextureFolderMode = folderMode;
}

void Car::LoadHelmetSkin() {
  HelmetTextures t;
  t.Load(helmetSkin[0] ? helmetSkin : "DEFAULT", helmetSkinTime);
  helmetMaterials[0] = t.coloured;
  helmetMaterials[1] = t.plain;
}

}  // namespace qov
