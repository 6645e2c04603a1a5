// The surface materials of a track world: their records in the world file,
// their textures and the colours the world's lighting uses.
#pragma once
#include <cstdint>
#include <vector>

#include "world/world_colour.h"

namespace qov {

class DataFile;
struct Material;
class TrackWorld;

// Format versions that add fields to a material record.
constexpr int MATERIAL_NAME_VERSION = 132;       // the name, from this version on
constexpr int MATERIAL_TEXTURE_VERSION = 133;    // the texture name
constexpr int MATERIAL_TILING_VERSION = 136;     // the second tiling value (8 before)
constexpr int MATERIAL_PICTURE_VERSION = 138;    // the picture colour (white before)
constexpr int MATERIAL_REGION_VERSION = 224;     // the four picture-region bytes

// A pattern row per row of its picture at most: pictures are at most 4096
// pixels high.
constexpr int32_t MAX_PATTERN_ROWS = 4096;

// The flags value that marks a material used by track objects.
constexpr int32_t MATERIAL_USED_BY_OBJECTS = 4;

struct WorldMaterial {
  char name[16] = {};
  char textureName[16] = {};        // "s_sky" names the sky
  Colour patternColour;        // flags bit 0: the pattern holds a fixed colour
  Colour pictureColour;
  Colour materialColour;       // flags bit 0: fixed colour, not lit
  int32_t surfaceKind = 0;          // 0-16; also picks the world's texture bias value
  int32_t textureOrientation = 0;   // 0-7
  int32_t flags = 0;
  int32_t bumpWord = 0;             // bump kind, amplitude, shift and a byte
  uint8_t alphaBlend = 0;
  uint8_t alphaTest = 0;
  uint8_t sky = 0;
  uint8_t spare = 0;
  int32_t patternRows = 0;
  int32_t tilingValue = 8;
  uint8_t textureBytes[4] = {};     // picture region width, height, x, y in 1/64
  std::vector<Colour> palette;
  std::vector<int32_t> columnEdges;   // 16.16 across the pattern
  std::vector<uint8_t> cellIndices;   // rows x columns x 4 palette indices, 255 none
  Material* material = nullptr;       // null without graphics
  uint8_t averageDone = 0;            // LoadAverageColours has set the picture colour

  // False (file marked) when a count is larger than the data left.
  bool Load(DataFile& file, int version);
  void LoadTexture();
  void MixColour();
  // The texture's mip-map bias becomes the current world's bias value of
  // surfaceKind (nothing without a texture, a world or a value there).
  void ApplyTextureBias();
  // Picture colour from a picture 64 pixels wide (null: white).
  void AverageColour(const uint8_t* pixels, int width, int height);
  int ColumnCount() const { return static_cast<int>(columnEdges.size()); }
};

class WorldMaterialList {
 public:
  bool Read(DataFile& file, int version);
  void LoadTextures();
  void LoadAverageColours();
  void ComputePatternColours();
  // Pattern colours, then every material's mixed colour.
  void InitColours();
  void MarkUsed(const TrackWorld& world);
  void Free();
  int Count() const { return static_cast<int>(entries.size()); }

  std::vector<WorldMaterial> entries;
};

// True when a texture name marks alpha blending ("ALPHA", "ALP15", "ALP24")
// or alpha testing ("ATEST") at its end; names of 5 characters or fewer
// never do.
bool TextureNameEndsWith(const char* name, const char* ending);

}  // namespace qov
