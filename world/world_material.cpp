/*
 * Reads world material records, binds each to a drawing material and reduces its picture and
 * pattern to single colours. A record goes through Load and then LoadTexture, which works out
 * again the sky and alpha marks that Load zeroed. The averaging code fills pictureColour,
 * ComputePatternColours fills patternColour, and MixColour multiplies the two into materialColour,
 * so it has to run again after either one changes. LoadAverageColours leaves that step to a later
 * call such as InitColours. The list owns its records, but freeing them does not release the
 * Material objects they point to.
 */
#include "world/world_material.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_builder.h"
#include "graphics/texture_registry.h"
#include "world/attach_point.h"
#include "world/curve_surface.h"
#include "world/flag_object.h"
#include "world/point_set_shape.h"
#include "world/track_world.h"
#include "world/world_links.h"

namespace qov {

// Case is ignored, and the length stops at 16 because a name that fills its field has no
// terminator. "ROADALPHA" has 9 characters, so "ALPHA" is compared from index 4. The test n < e
// must come first, since n - e is unsigned and would wrap.
bool TextureNameEndsWith(const char* name, const char* ending) {
  size_t n = strnlen(name, 16), e = strlen(ending);
  if (n <= 5 || n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    if (toupper(static_cast<unsigned char>(name[n - e + i])) != toupper(static_cast<unsigned char>(ending[i]))) {
      return false;
    }
  }
  return true;
}

namespace {

// Ignores case and accepts full 16-byte fields without a terminator. Stopping at a shared zero, or
// at the first difference, also keeps a short literal such as "s_sky" from being read past its
// end.
bool SameTextureName(const char* a, const char* b) {
  for (int i = 0; i < 16; ++i) {
    int ca = toupper(static_cast<unsigned char>(a[i])), cb = toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  return true;
}

bool IsSkyName(const char* name) { return SameTextureName(name, "s_sky"); }

// A non-negative count whose items of `size` bytes fit in the data left.
bool CountFits(DataFile& file, int32_t count, uint64_t size) {
  if (file.Overrun()) return false;
  // The sign is tested before the cast, which would turn -1 into a huge number. The product is
  // taken in 64 bits, where a 32-bit count times a small item size cannot wrap. A count of zero
  // passes.
  if (count < 0 || static_cast<uint64_t>(count) * size > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  return true;
}

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

bool WorldMaterial::Load(DataFile& file, int version) {
  alphaBlend = alphaTest = sky = spare = 0;
  // The reads follow the record's layout. A field the version lacks must be skipped, not read, or
  // every later field would be taken from the wrong place. Skipped names and region bytes keep the
  // values they had.
  if (version >= MATERIAL_NAME_VERSION) file.ReadBytes(name, 16);
  if (version >= MATERIAL_TEXTURE_VERSION) file.ReadBytes(textureName, 16);
  if (version >= MATERIAL_PICTURE_VERSION) {
    ReadColour(pictureColour, file);
  } else {
    pictureColour = ColourWithFlags(255, 255, 255);
  }
  patternRows = file.ReadInt();
  tilingValue = version >= MATERIAL_TILING_VERSION ? file.ReadInt() : 8;
  if (version >= MATERIAL_REGION_VERSION) file.ReadBytes(textureBytes, 4);
  int32_t n = file.ReadInt();
  // Checked before the resize, so a damaged count cannot ask for a huge allocation.
  if (!CountFits(file, n, 4)) return false;
  palette.resize(static_cast<size_t>(n));
  for (Colour& c : palette) ReadColour(c, file);
  int32_t m = file.ReadInt();
  if (!CountFits(file, m, 4)) return false;
  columnEdges.resize(static_cast<size_t>(m));
  for (int32_t& e : columnEdges) e = file.ReadInt();
  // The row count was read earlier but can only be checked now that the column count is known.
  // Each cell takes four bytes, so 2 rows of 3 columns need 24. With rows limited to 4096 the
  // product stays far inside 64 bits.
  if (patternRows < 0 || patternRows > MAX_PATTERN_ROWS ||
      static_cast<uint64_t>(patternRows) * static_cast<uint64_t>(m) * 4 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  cellIndices.resize(static_cast<size_t>(patternRows) * static_cast<size_t>(m) * 4);
  if (!cellIndices.empty()) file.ReadBlock(cellIndices.data(), static_cast<int>(cellIndices.size()));
  surfaceKind = file.ReadInt();
  textureOrientation = file.ReadInt();
  flags = file.ReadInt();
  bumpWord = file.ReadInt();
  // The last four integers have no check of their own; a record cut short there is caught here.
  return !file.Overrun();
}

void WorldMaterial::LoadTexture() {
  sky = alphaTest = alphaBlend = 0;
  // Without graphics, blank and ordinary names get a null material, but the alpha marks are still
  // set from the name.
  bool graphics = WorldRunMode() < 2;
  if (!textureName[0]) {
    material = graphics ? WorldGetMaterial("") : nullptr;
    pictureColour = ColourWithFlags(255, 255, 255);
  } else if (IsSkyName(textureName)) {
    sky = 1;
    material = CurrentWorld && CurrentWorld->skyMaterial ? CurrentWorld->skyMaterial : DefaultMaterial;
    pictureColour = ColourWithFlags(255, 255, 255);
  } else {
    if (TextureNameEndsWith(textureName, "ALPHA") || TextureNameEndsWith(textureName, "ALP15") ||
        TextureNameEndsWith(textureName, "ALP24")) {
      alphaBlend = 1;
    } else if (TextureNameEndsWith(textureName, "ATEST")) {
      alphaTest = 1;
    }
    // One byte longer than the field, so a name of 16 characters still ends in a zero.
    char texture[17] = {};
    memcpy(texture, textureName, 16);
    material = graphics ? WorldGetMaterial(texture) : nullptr;
  }
  // Comes after the branches because two of them reset pictureColour, which the mix reads. The
  // bias likewise needs the material they chose.
  MixColour();
  ApplyTextureBias();
}

void WorldMaterial::ApplyTextureBias() {
  const TrackWorld* world = CurrentWorld;
  if (!material || !material->texture || !world) return;
  const int values = static_cast<int>(sizeof world->materialValues / sizeof world->materialValues[0]);
  if (surfaceKind < 0 || surfaceKind >= values) return;
  // The bias is stored in the texture, not in the material, so among materials that share a
  // texture the last one applied decides.
  material->texture->lodBias = world->materialValues[surfaceKind];
}

void WorldMaterial::MixColour() {
  // The shift divides by 256, not 255, so white times white gives 65025 >> 8 = 254, and a white
  // picture darkens a non-zero pattern value by one.
  materialColour.red = static_cast<uint8_t>((pictureColour.red * patternColour.red) >> 8);
  materialColour.green = static_cast<uint8_t>((pictureColour.green * patternColour.green) >> 8);
  materialColour.blue = static_cast<uint8_t>((pictureColour.blue * patternColour.blue) >> 8);
  materialColour.flags = (patternColour.flags & 1) ? 1 : 0;
}

void WorldMaterial::AverageColour(const uint8_t* pixels, int width, int height) {
  if (!pixels || width < 64 || height <= 0) {
    pictureColour = ColourWithFlags(255, 255, 255);
    return;
  }
  const float* t = TextureTransform(textureOrientation);
  // Region bytes count in 64ths, and v runs opposite to the y byte. Width and height 32 at x and y
  // 0 give corners (0, 1) and (0.5, 0.5).
  float u0 = textureBytes[2] / 64.0f, v0 = 1.0f - textureBytes[3] / 64.0f;
  float u1 = (textureBytes[2] + textureBytes[0]) / 64.0f, v1 = 1.0f - (textureBytes[3] + textureBytes[1]) / 64.0f;
  float au = t[0] * u0 + t[1] * v0 + t[4], av = t[2] * u0 + t[3] * v0 + t[5];
  float bu = t[0] * u1 + t[1] * v1 + t[4], bv = t[2] * u1 + t[3] * v1 + t[5];
  // The orientation and the reversed v can swap the corners, so each axis is sorted. With an
  // unchanged orientation the example above becomes columns 0 to 32 and rows 32 to 64, ends
  // excluded.
  int c0 = SafeRound(std::min(au, bu) * 64.0f), c1 = SafeRound(std::max(au, bu) * 64.0f);
  int r0 = SafeRound(std::min(av, bv) * 64.0f), r1 = SafeRound(std::max(av, bv) * 64.0f);
  // The region is kept inside the picture.
  c0 = std::clamp(c0, 0, 64);
  c1 = std::clamp(c1, 0, 64);
  r0 = std::clamp(r0, 0, height);
  r1 = std::clamp(r1, 0, height);
  int64_t count = int64_t{c1 - c0} * (r1 - r0);
  // An empty region leaves pictureColour as it was; it also avoids dividing by zero.
  if (count <= 0) return;
  int64_t sum[3] = {0, 0, 0};
  for (int r = r0; r < r1; ++r) {
    for (int c = c0; c < c1; ++c) {
      const uint8_t* p = pixels + (static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)) * 4;
      for (int k = 0; k < 3; ++k) sum[k] += p[k];
    }
  }
  pictureColour.red = ClampByte(sum[0] / count);
  pictureColour.green = ClampByte(sum[1] / count);
  pictureColour.blue = ClampByte(sum[2] / count);
}

bool WorldMaterialList::Read(DataFile& file, int version) {
  Free();
  int32_t count = file.ReadInt();
  // A material record is at least its pattern counts and four ints.
  if (!CountFits(file, count, 28)) return false;
  entries.resize(static_cast<size_t>(count));
  for (WorldMaterial& m : entries) {
    if (!m.Load(file, version)) {
      // A failed record discards the whole list, so callers never see a partly read one.
      Free();
      return false;
    }
  }
  return true;
}

void WorldMaterialList::LoadTextures() {
  for (WorldMaterial& m : entries) m.LoadTexture();
}

void WorldMaterialList::LoadAverageColours() {
  // Cleared for the whole list first, because the inner loop below marks later entries ahead of
  // their turn.
  for (WorldMaterial& m : entries) m.averageDone = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    WorldMaterial& m = entries[i];
    if (m.averageDone) continue;
    m.averageDone = 1;
    if (!m.textureName[0] || IsSkyName(m.textureName)) {
      m.pictureColour = ColourWithFlags(255, 255, 255);
      continue;
    }
    char texture[17] = {};
    memcpy(texture, m.textureName, 16);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // The buffer must hold every row the header size claims, since AverageColour indexes it by
    // width and height without knowing its length.
    bool read = WorldLoadPicture(texture, pixels, width, height) && width >= 64 &&
                pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height > 0 ? height : 0) * 4;
    if (read) {
      m.AverageColour(pixels.data(), width, height);
    } else {
      // The material keeps its colour; the others of this name are done
      // too (white, as without a picture), so the picture is tried once.
      std::string line = std::string("Texture error : ") + texture;
      WorldShowErrorMessage(line.c_str());
    }
    // One loaded picture serves all later materials of that name, but each averages its own region
    // and orientation.
    for (size_t j = i + 1; j < entries.size(); ++j) {
      if (!entries[j].averageDone && SameTextureName(entries[j].textureName, m.textureName)) {
        entries[j].AverageColour(read ? pixels.data() : nullptr, width, height);
        entries[j].averageDone = 1;
      }
    }
  }
}

void WorldMaterialList::ComputePatternColours() {
  for (WorldMaterial& m : entries) {
    bool fixed = false;
    for (const Colour& c : m.palette) {
      if (c.flags & 1) fixed = true;
    }
    int m2 = m.ColumnCount();
    // patternColour keeps its earlier value here. Rows without columns go on instead and end up
    // black, because their sums stay zero.
    if (m.patternRows <= 0) continue;  // no pattern: nothing to average
    int64_t sum[3] = {0, 0, 0};
    // Without columns the rows hold no cells: nothing to add, and the work
    // stays in proportion to the cells the file holds.
    for (int row = 0; m2 > 0 && row < m.patternRows; ++row) {
      int64_t previous = 0;
      for (int l = 0; l < m2; ++l) {
        int64_t edge = m.columnEdges[static_cast<size_t>(l)];
        const uint8_t* cell = &m.cellIndices[(static_cast<size_t>(row) * static_cast<size_t>(m2) + l) * 4];
        for (int k = 0; k < 4; ++k) {
          // 255 marks an unused slot; an index beyond the palette is skipped the same way.
          if (cell[k] == 255 || cell[k] >= m.palette.size()) continue;
          const Colour& p = m.palette[cell[k]];
          // Each colour is weighted by its column's width, the distance from the previous edge.
          // Edges 16384 and 65536 give weights of a quarter and three quarters.
          sum[0] += (p.red * (edge - previous)) >> 16;
          sum[1] += (p.green * (edge - previous)) >> 16;
          sum[2] += (p.blue * (edge - previous)) >> 16;
        }
        previous = edge;
      }
    }
    // Each full-width row counts as two filled slots. One row with slots of 200 and 100 gives 300
    // / 2 = 150, while four slots of 200 give 400, which ClampByte cuts to 255.
    int64_t divisor = 2 * int64_t{m.patternRows};
    m.patternColour = ColourWithFlags(ClampByte(sum[0] / divisor), ClampByte(sum[1] / divisor),
                                      ClampByte(sum[2] / divisor), fixed ? 1 : 0);
  }
}

void WorldMaterialList::InitColours() {
  ComputePatternColours();
  for (WorldMaterial& m : entries) m.MixColour();
}

void WorldMaterialList::MarkUsed(const TrackWorld& world) {
  // Old marks go first, so a repeated call reflects the present objects; the other flag bits stay.
  for (WorldMaterial& m : entries) m.flags &= ~MATERIAL_USED_BY_OBJECTS;
  auto mark = [this](int index) {
    if (index >= 0 && index < Count()) entries[static_cast<size_t>(index)].flags |= MATERIAL_USED_BY_OBJECTS;
  };
  for (int i = 0; i < world.objectCount; ++i) {
    const WorldObject* o = world.objects[i];
    switch (o->GetType()) {
      case WOT_ATTACH_POINT:
        mark(static_cast<const AttachPointObject*>(o)->material);
        break;
      case WOT_FLAG:
        mark(static_cast<const FlagObject*>(o)->materialIndex);
        break;
      case WOT_CURVE_SURFACE:
        for (const SurfaceStrip& s : static_cast<const CurveSurfaceObject*>(o)->strips) mark(s.material);
        break;
      default:
        break;
    }
  }
  // Models are marked whether or not an object in the world refers to them.
  for (const WorldModel& model : world.models) {
    if (model.kind == 1 && model.shape) {
      for (const SurfaceStrip& s : model.shape->strips) mark(s.material);
    }
  }
}

void WorldMaterialList::Free() {
  entries.clear();
  entries.shrink_to_fit();
}

}  // namespace qov
