/*
 * Creates the materials that models and screens share and keeps them in globals.
 * CreateStandardTextures drops the old pointers, makes the plain pictures in memory and then
 * requests the named ones; plates use its black picture as their reflection, so it comes before
 * them. For number plates, GetPlateHandle counts the users of a text slot and marks its page, and
 * DrawNumberPlates later paints marked pages with the software filler and uploads them. Slot n is
 * row n % 4 of page n / 4. Without graphics the slots are still counted, but no plate is made or
 * drawn.
 */
#include "graphics/shared_textures.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/debug_log.h"
#include "core/device_caps.h"
#include "core/start_options.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/graphics_links.h"
#include "graphics/material_registry.h"
#include "graphics/soft_fill.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"

namespace qov {

StandardMaterialSet StandardMaterials;
PlateSlot PlateSlots[PLATE_SLOTS];
PlatePage PlatePages[PLATE_PAGES];
Material* ReflectiveMaterials[MAX_REFLECTIVE_MATERIALS] = {};
int ReflectiveMaterialCount = 0;
PlateTextDrawer PlateText;

namespace {

constexpr int PLAIN_SIDE = 16;
constexpr int PLATE_PICTURE = 512;
// Four plates of 128 rows fill the 512 rows of a page picture.
constexpr int PLATE_HEIGHT = 128;
constexpr int PLATE_TEXTURE_LIMIT = 128;
constexpr float PLATE_SIZE = 0.453125f;
constexpr float PLATE_WIDEST = 1.9f;

bool Graphics() { return RunMode < RUN_NOGFX; }

int Doubled() { return MaterialDoubleBrightness; }

void ShowCantOpen(const char* name) {
  char text[96];
  snprintf(text, sizeof text, "Can't open : %s", name ? name : "");
  if (GfxAbove.showMessage) GfxAbove.showMessage(text, 250, 140, 120);
}

// A picture of one colour made in memory.
Texture* MakePlain(const char* name, uint8_t value, uint8_t alpha, int32_t format, const char* fileName,
                   int side = PLAIN_SIDE) {
  Texture* t = CreateTexture(name, side, side, format, false, -1, false);
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, value);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
  // A texture that refuses its pixels is still returned, so the result is null only when
  // CreateTexture gave null.
  if (!t || !UploadTexturePixels(t, rgba.data(), side, side, false)) {
    WriteDebugLogf("Failed to create : %s", fileName);
    return t;
  }
  return t;
}

Material* Named(const char* name, int doubled) {
  Material* m = GetMaterial(name, doubled, 0, 1, 0);
  CheckTextureLoaded(m, name);
  return m;
}

// Five, six and five bits, red highest: (250, 140, 120) becomes 31, 35, 15, which is 0xFC6F.
uint16_t PlatePack(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Repeats each channel's top bits in its low ones so that a full channel comes back as 255, not
// 248: 0xFC6F gives 255, 142, 123.
void PlateUnpack(uint16_t v, uint8_t* out) {
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
  out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
  out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}


}  // namespace

Texture* CheckTextureLoaded(Material* material, const char* name) {
  if (material && material->texture && material->texture->width > 0) return material->texture;
  ShowCantOpen(name);
  return nullptr;
}

Material* LoadLogoTexture() {
  // TextureCompress is global, so it is switched off for this one request and put back before
  // anything else loads.
  const int kept = TextureCompress;
  TextureCompress = 0;
  Material* logo = GetMaterial("NPlenwickALP24", 0, 0, 1, 0);
  TextureCompress = kept;
  CheckTextureLoaded(logo, "NPlenwickALP24");
  return logo;
}

void ReleaseTexture(Material** holder) {
  if (!holder || !*holder) return;
  // The material stays registered without a picture; a later request of
  // the same name loads the picture again.
  if (Texture* t = (*holder)->texture) t->Release();
  *holder = nullptr;
}

// Only drops pointers and releases nothing. The plate counts go too, so a plate handle taken
// earlier no longer holds its slot and has to be asked for again.
void ForgetStandardTextures() {
  for (PlateSlot& s : PlateSlots) s = PlateSlot{};
  for (PlatePage& p : PlatePages) p = PlatePage{};
  ReflectiveMaterialCount = 0;
  for (Material*& m : ReflectiveMaterials) m = nullptr;
  StandardMaterialSet& s = StandardMaterials;
  char keptBackground[sizeof s.backgroundName];
  memcpy(keptBackground, s.backgroundName, sizeof keptBackground);
  s = StandardMaterialSet{};
  memcpy(s.backgroundName, keptBackground, sizeof keptBackground);
  LargeBoxMaterial = SmallBoxMaterial = nullptr;
}

int CreateStandardTextures() {
  // Read before the forgetting below, which clears the logo pointer as well.
  Material* keptLogo = StandardMaterials.logo;
  ForgetStandardTextures();
  StandardMaterialSet& s = StandardMaterials;
  if (!Graphics()) {
    ForgetRenderTextures();
    return 1;
  }
  if (GfxAbove.buildFontTextures) GfxAbove.buildFontTextures();
  s.plainWhite = MakePlain("PLAIN~W", 255, 255, FMT_R5G6B5, "PLAIN~W.raw");
  s.plainBlack = MakePlain("PLAIN~B", 0, 255, FMT_R5G6B5, "PLAIN~B.raw");
  s.blackMaterial = CreateMaterial(s.plainBlack, Doubled(), 0, 1, 0);
  s.defaultMaterial = CreateMaterial(s.plainWhite, Doubled(), 0, 1, 0);
  s.defaultMode2 = CreateMaterial(s.plainWhite, Doubled(), 1, 0, 0);
  s.defaultReflective = CreateMaterial(nullptr, Doubled(), 1, 0, 0, s.plainBlack);
  for (int k = 0; k < 4; ++k) {
    char name[16];
    snprintf(name, sizeof name, "LEAF%dATEST", k);
    s.leaves[k] = Named(name, Doubled());
  }
  s.raceLine = Named("RACELINEALPHA", 0);
  s.tyre = Named("TYRE", 0);
  s.dust = Named("DUSTALPHA", 0);
  LargeBoxMaterial = Named("BUTTALPHA", 0);
  SmallBoxMaterial = Named("SMLBALPHA", 0);
  s.logo = keptLogo ? keptLogo : LoadLogoTexture();
  // The name outlived the forgetting, so the picture chosen earlier comes back here.
  LoadBackgroundPicture();
  CreateRenderTextures();
  return 1;
}

Material* FindSpecialTexture(const char* name) {
  if (!name) return nullptr;
  // Only the first page has a screen name; the answer is null until a plate has created that page.
  if (strcasecmp(name, "s_plate") == 0) return PlatePages[0].colour;
  if (strcasecmp(name, "s_plate_atest") == 0) return PlatePages[0].alphaTest;
  // Tells a render texture's name whose material is null from a name that is no render texture;
  // only the latter is requested as a picture.
  bool found = false;
  Material* target = SpecialRenderTexture(name, &found);
  if (found) return target;
  return Named(name, 0);
}

void ResetRenderTextures() {
  ClearMirror();
  ClearClockTextures();
  GfxBeginScene();
}

void RefreshReflections(Texture* reflection) {
  Material*& m = StandardMaterials.defaultReflective;
  if (!m) return;
  Texture* second = reflection ? reflection : StandardMaterials.plainBlack;
  if (m->secondTexture == second) return;
  // The slot is looked up while m is still the old material, then given the new one, so the index
  // stays the same. If the list is full the new material is used but not listed.
  const int slot = AddTextureSlot(m);
  m = CreateMaterial(nullptr, Doubled(), 1, 0, 0, second);
  if (slot >= 0 && slot < ReflectiveMaterialCount) ReflectiveMaterials[slot] = m;
}

int AddTextureSlot(Material* material) {
  for (int i = 0; i < ReflectiveMaterialCount; ++i) {
    if (ReflectiveMaterials[i] == material) return i;
  }
  if (ReflectiveMaterialCount >= MAX_REFLECTIVE_MATERIALS) {
    // A ninth material would share slot 0's reflection: it gets none.
    if (GfxAbove.showMessage) GfxAbove.showMessage("Too many reflective materials", 250, 140, 120);
    return -1;
  }
  ReflectiveMaterials[ReflectiveMaterialCount] = material;
  return ReflectiveMaterialCount++;
}

// Compares all 8 bytes with zero padding, so longer texts match on their first 8 characters:
// "ABCDEFGHIJ" finds "ABCDEFGH". The count is checked because a released slot keeps its text.
int FindPlateSlot(const char* text) {
  if (!text) return -1;
  char padded[PLATE_TEXT_LENGTH] = {};
  memcpy(padded, text, strnlen(text, PLATE_TEXT_LENGTH));
  for (int i = 0; i < PLATE_SLOTS; ++i) {
    if (memcmp(PlateSlots[i].text, padded, PLATE_TEXT_LENGTH) == 0 && PlateSlots[i].count > 0) return i;
  }
  return -1;
}

// Each call adds one user, to be matched by one ReleasePlateHandle. A null text never matches a
// slot, so it takes a free one, whose plate stays blank.
int GetPlateHandle(const char* text) {
  const int same = FindPlateSlot(text);
  if (same >= 0) {
    CreatePlateTextures(same / 4);
    ++PlateSlots[same].count;
    return same;
  }
  for (int i = 0; i < PLATE_SLOTS; ++i) {
    if (PlateSlots[i].count != 0) continue;
    CreatePlateTextures(i / 4);
    // Only a newly taken slot marks its page; a shared one has its text there already. Slot 9
    // marks page 2, where it is row 1.
    PlatePages[i / 4].redraw = true;
    memset(PlateSlots[i].text, 0, PLATE_TEXT_LENGTH);
    if (text) memcpy(PlateSlots[i].text, text, strnlen(text, PLATE_TEXT_LENGTH));
    PlateSlots[i].count = 1;
    return i;
  }
  if (GfxAbove.showMessage) GfxAbove.showMessage("GetPlateHandle failed", 255, 80, 80);
  CreatePlateTextures(0);
  // Counted even as a fallback, so that the caller's later release balances.
  ++PlateSlots[0].count;
  return 0;
}

// At a count of 0 the slot is free for GetPlateHandle, but its text and the drawn page stay as
// they are until the slot is taken again.
void ReleasePlateHandle(int slot) {
  if (slot < 0 || slot >= PLATE_SLOTS || PlateSlots[slot].count <= 0) {
    if (GfxAbove.showMessage) GfxAbove.showMessage("ReleasePlateHandle failed", 255, 80, 80);
    return;
  }
  --PlateSlots[slot].count;
}

void CreatePlateTextures(int page) {
  if (page < 0 || page >= PLATE_PAGES || !Graphics()) return;
  PlatePage& p = PlatePages[page];
  // Makes repeated calls cheap, and keeps the materials already handed out for the page.
  if (p.colour && p.alphaTest) return;
  char name[24];
  snprintf(name, sizeof name, "PLATE~%d", page);
  // Made at the size the drawn plates are uploaded at.
  Texture* colour = MakePlain(name, 255, 255, FMT_R5G6B5, name, PLATE_TEXTURE_LIMIT);
  snprintf(name, sizeof name, "PLATE~%dATEST", page);
  // Starts with alpha 0 throughout, so nothing is covered until the page is drawn.
  Texture* alpha = MakePlain(name, 255, 0, FMT_A1R5G5B5, name, PLATE_TEXTURE_LIMIT);
  Texture* reflection = StandardMaterials.plainBlack;
  p.colour = CreateMaterial(colour, Doubled(), 1, 0, 0, reflection);
  p.alphaTest = CreateMaterial(alpha, Doubled(), 1, 0, 0, reflection);
}

void DrawNumberPlates() {
  if (!Graphics()) return;
  std::vector<uint16_t> colours, cover;
  std::vector<uint8_t> rgba;
  for (int page = 0; page < PLATE_PAGES; ++page) {
    PlatePage& p = PlatePages[page];
    // A page still lacking its materials keeps its mark and is tried on a later call.
    if (!p.redraw || !p.colour || !p.alphaTest) continue;
    p.redraw = false;
    // The work pictures are allocated for the first marked page and reused for the rest, so a call
    // with nothing to redraw allocates nothing.
    if (colours.empty()) {
      colours.assign(PLATE_PICTURE * PLATE_PICTURE, 0);
      cover.assign(PLATE_PICTURE * PLATE_PICTURE, 0);
      rgba.assign(PLATE_PICTURE * PLATE_PICTURE * 4, 0);
    }
    std::fill(colours.begin(), colours.end(), PlatePack(255, 255, 255));
    std::fill(cover.begin(), cover.end(), 0);
    for (int i = 0; i < 4; ++i) {
      const PlateSlot& slot = PlateSlots[page * 4 + i];
      // One byte longer than the slot's text, which has no terminator when all 8 characters are
      // used.
      char text[PLATE_TEXT_LENGTH + 1] = {};
      memcpy(text, slot.text, PLATE_TEXT_LENGTH);
      if (!text[0] || !PlateText.width || !PlateText.draw) continue;
      float size = PLATE_SIZE;
      float width = PlateText.width(text, size);
      if (width > PLATE_WIDEST) {
        // 0.8609375 is PLATE_WIDEST x PLATE_SIZE, so the character size shrinks in proportion: a
        // text 2.375 wide gets size 0.3625, which is 0.8 of the normal one, and 0.8 x 2.375 = 1.9.
        size = 0.8609375f / width;
        width = PLATE_WIDEST;
      }
      const float x = -width / 2, y = -0.93f + 0.5f * static_cast<float>(i);
      // The colours and, drawn again over a clear picture, the glyphs'
      // cover: a glyph in any colour is opaque on the alpha-tested plate.
      for (int pass = 0; pass < 2; ++pass) {
        SetFillSurface(pass == 0 ? colours.data() : cover.data(), PLATE_PICTURE * 2, PLATE_PICTURE, PLATE_PICTURE);
        // Set after SetFillSurface, which opens the clip rows to the whole picture; the limits
        // keep a glyph from spilling into the neighbouring plate. Plate 2 starts at row 256.
        FillClipTop = PLATE_HEIGHT * i;
        FillClipBottom = PLATE_HEIGHT * i + PLATE_HEIGHT - 1;
        PlateText.draw(text, x, y, size, pass == 1, 0xFFFF, PlatePack);
      }
    }
    // The page at the plates' texture size: 4 x 4 pixels each; a pixel is
    // covered when half its pixels are.
    constexpr int F = PLATE_PICTURE / PLATE_TEXTURE_LIMIT;
    for (int y = 0; y < PLATE_TEXTURE_LIMIT; ++y) {
      for (int x = 0; x < PLATE_TEXTURE_LIMIT; ++x) {
        int sum[3] = {}, covered = 0;
        for (int j = 0; j < F; ++j) {
          for (int i = 0; i < F; ++i) {
            const size_t k = static_cast<size_t>(y * F + j) * PLATE_PICTURE + static_cast<size_t>(x * F + i);
            uint8_t c[3];
            PlateUnpack(colours[k], c);
            for (int n = 0; n < 3; ++n) sum[n] += c[n];
            covered += cover[k] ? 1 : 0;
          }
        }
        uint8_t* out = &rgba[4 * (static_cast<size_t>(y) * PLATE_TEXTURE_LIMIT + x)];
        for (int n = 0; n < 3; ++n) out[n] = static_cast<uint8_t>(sum[n] / (F * F));
        // The alpha-tested texture has a single alpha bit, so cover is all or nothing: 8 of the 16
        // pixels give 255, 7 give 0.
        out[3] = static_cast<uint8_t>(covered * 2 >= F * F ? 255 : 0);
      }
    }
    const int side = PLATE_TEXTURE_LIMIT;
    // Copied before the colours in rgba are overwritten with white below. Only the first 128 x 128
    // x 4 bytes of rgba are in use; it was sized for the large picture.
    std::vector<uint8_t> opaque(rgba.begin(), rgba.begin() + side * side * 4);
    for (size_t k = 3; k < opaque.size(); k += 4) opaque[k] = 255;
    if (!UploadTexturePixels(p.colour->texture, opaque.data(), side, side, false)) {
      WriteDebugLogf("Failed to create : PLATE~%d", page);
    }
    for (size_t k = 0; k < static_cast<size_t>(side) * side; ++k) rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = 255;
    if (!UploadTexturePixels(p.alphaTest->texture, rgba.data(), side, side, false)) {
      WriteDebugLogf("Failed to create : PLATE~%dATEST", page);
    }
  }
}

int SetBackgroundPicture(const char* name) {
  StandardMaterialSet& s = StandardMaterials;
  if (!Graphics()) return TopBackgroundMode();
  // The same name keeps a picture that is already loaded; if its earlier load found no file, the
  // name is tried again.
  if (!name || strcasecmp(name, s.backgroundName) != 0) {
    s.background = nullptr;
    s.backgroundName[0] = 0;
  }
  if (!name) return TopBackgroundMode();
  if (s.background) return TopBackgroundMode();
  snprintf(s.backgroundName, sizeof s.backgroundName, "%s", name);
  LoadBackgroundPicture();
  return TopBackgroundMode();
}

int LoadBackgroundPicture() {
  StandardMaterialSet& s = StandardMaterials;
  s.background = nullptr;
  if (!s.backgroundName[0] || !Graphics()) return 0;
  char file[96], path[128];
  snprintf(file, sizeof file, "bkg_%s.jpg", s.backgroundName);
  snprintf(path, sizeof path, "data/pic/%s", file);
  // Opened only to see whether the file exists, so a missing background answers 0 without the
  // "Can't open" message.
  FILE* f = OpenFile(path, "rb");
  if (!f) return 0;
  fclose(f);
  const int keptCompress = TextureCompress, keptMips = TextureNoMipMaps;
  TextureCompress = 0;
  TextureNoMipMaps = 1;
  s.background = GetMaterial(file, 0, 0, 1, 0);
  TextureCompress = keptCompress;
  TextureNoMipMaps = keptMips;
  CheckTextureLoaded(s.background, file);
  // Also 1 when the file exists but gave no picture; CheckTextureLoaded has then shown the
  // message.
  return 1;
}

}  // namespace qov
