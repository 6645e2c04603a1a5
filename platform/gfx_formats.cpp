/*
 * Works out the memory layout of texture levels and turns a vertex format code into the tokens of
 * a vertex declaration. For uncompressed formats TextureLevelBytes multiplies TextureLevelPitch by
 * the height, so the two agree. For DXT both count blocks.
 */
#include <algorithm>

#include "platform/gfx_api.h"

namespace qov {

uint32_t TextureLevelBytes(int32_t format, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  switch (format) {
    // Sides round up to whole 4x4 blocks of 8 bytes: a 5x5 level takes 2 x 2 blocks, 32 bytes, and
    // a 1x1 level still takes 8.
    case FMT_DXT1: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case FMT_DXT3: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    default: return static_cast<uint32_t>(TextureLevelPitch(format, width)) * h;
  }
}

int TextureLevelPitch(int32_t format, int width) {
  width = std::max(width, 1);
  switch (format) {
    case FMT_DXT1: return (width + 3) / 4 * 8;
    case FMT_DXT3: return (width + 3) / 4 * 16;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_D16:
    case FMT_D15S1: return width * 2;
    case FMT_R8G8B8: return width * 3;
    default: return width * 4;
  }
}

std::vector<uint32_t> FvfDeclaration(uint32_t fvf) {
  std::vector<uint32_t> d{DECL_STREAM | 0};
  if (fvf & FVF_XYZRHW) {
    d.push_back(DeclRegister(0, DECL_FLOAT4));
  } else if (fvf & FVF_XYZ) {
    d.push_back(DeclRegister(0, DECL_FLOAT3));
  }
  if (fvf & FVF_NORMAL) d.push_back(DeclRegister(3, DECL_FLOAT3));
  if (fvf & FVF_DIFFUSE) d.push_back(DeclRegister(5, DECL_COLOUR));
  if (fvf & FVF_SPECULAR) d.push_back(DeclRegister(6, DECL_COLOUR));
  // Bits 8 and 9 count the texture pairs the layouts use (0 to 3).
  int pairs = static_cast<int>((fvf >> FVF_TEXCOUNT_SHIFT) & 3);
  // Pairs take registers from 8 upwards, so two pairs fill 8 and 9. The end token has to follow
  // them.
  for (int i = 0; i < pairs; ++i) d.push_back(DeclRegister(8 + i, DECL_FLOAT2));
  d.push_back(DECL_END);
  return d;
}

uint32_t DeclarationTypeBytes(uint32_t type) {
  switch (type) {
    case DECL_FLOAT2: return 8;
    case DECL_FLOAT3: return 12;
    case DECL_FLOAT4: return 16;
    case DECL_COLOUR: return 4;
    default: return 0;
  }
}

}  // namespace qov
