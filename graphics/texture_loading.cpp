// Loading a texture file into a registry entry: .raw pictures through the
// DDS cache of compressed copies, DDS cube maps, and JPEG pictures.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/device_caps.h"
#include "graphics/dds_file.h"
#include "graphics/gfx_device.h"
#include "graphics/jpeg_image.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "platform/gfx_recording.h"

namespace qov {

namespace {

// Stored as alphaRef for names whose suffix asks for the test. A value other than 0 makes
// Texture::Bind switch alpha testing on at stage 0.
constexpr int ALPHA_TEST_REFERENCE = 128;

// True means that the file could be opened; an empty file gives true and an empty vector.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  out->clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  fclose(f);
  return true;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
  // Written beside the cache file and moved over it, so a reader never
  // sees half a file.
  std::string temporary = std::string(path) + ".tmp";
  FILE* f = OpenFile(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the condition so that it also happens after a failed write. Its
  // result counts because buffered bytes may only reach the disk then.
  ok = fclose(f) == 0 && ok;
  // On failure the temporary file is removed and false is returned, so no partial copy stays
  // behind under that name.
  if (!ok || !ReplaceFile(temporary.c_str(), path)) {
    RemoveFile(temporary.c_str());
    return false;
  }
  return true;
}

// Counts the levels down to 1 x 1 along the longer side: 256 x 64 gives 9.
int FullChain(int width, int height) {
  int levels = 1;
  for (int s = std::max(width, height); s > 1; s /= 2) ++levels;
  return levels;
}

// A device texture of the image's size, filled level by level from the
// image (halved between levels); 0 when it cannot be made.
GfxHandle MakeTextureFromImage(RgbaImage image, int levels, int32_t format, bool alphaWeighted) {
  // The image is taken by value because the loop shrinks it while filling the levels.
  if (levels <= 0) levels = FullChain(image.width, image.height);
  GfxHandle picture = GfxDevice->CreateTexture(image.width, image.height, levels, 0, format, POOL_MANAGED, false);
  if (!picture) return 0;
  int made = GfxDevice->TextureLevelCount(picture);
  for (int level = 0; level < made; ++level) {
    GfxLockedRect rect;
    // A level that cannot be locked stays unfilled, but the halving below still runs, so the
    // following levels get an image of the right size.
    if (GfxDevice->LockTexture(picture, 0, level, &rect)) {
      EncodeLevel(image, format, rect.bits, rect.pitch);
      GfxDevice->UnlockTexture(picture, 0, level);
    }
    HalveRgba(image, alphaWeighted);
  }
  return picture;
}

// A texture from a DDS file: at `side` (0 the file's size), with `levels`
// (0 a full chain) in `format`. The cache's own format at its own size is
// copied as it is; anything else goes through RGBA.
GfxHandle LoadDdsTexture(const std::vector<uint8_t>& bytes, int side, int levels, int32_t format, DdsImage* dds) {
  // Cube maps are refused here; LoadOther handles them. The decoded header stays in dds for the
  // caller, which reads the file's size and format from it.
  if (!DecodeDds(bytes.data(), bytes.size(), dds) || dds->cube) return 0;
  int width = side ? side : dds->width, height = side ? side : dds->height;
  int wanted = levels > 0 ? levels : FullChain(width, height);
  // The direct copy needs every requested level in the file. A 256 x 256 file with one level,
  // asked for a full chain of 9, takes the longer way below.
  if (dds->format == format && width == dds->width && height == dds->height && wanted <= dds->levels) {
    GfxHandle picture = GfxDevice->CreateTexture(width, height, wanted, 0, format, POOL_MANAGED, false);
    if (!picture) return 0;
    for (int level = 0; level < GfxDevice->TextureLevelCount(picture); ++level) {
      GfxLockedRect rect;
      if (!GfxDevice->LockTexture(picture, 0, level, &rect)) continue;
      const std::vector<uint8_t>& data = dds->data[static_cast<size_t>(level)];
      memcpy(rect.bits, data.data(), data.size());
      GfxDevice->UnlockTexture(picture, 0, level);
    }
    return picture;
  }
  RgbaImage image;
  image.width = dds->width;
  image.height = dds->height;
  // Only the largest level is decoded. The smaller ones are made again by halving, even if the
  // file has them.
  DecodeLevel(dds->data[0].data(), TextureLevelPitch(dds->format, dds->width), dds->format, image);
  while (image.width > width || image.height > height) HalveRgba(image, true);
  return MakeTextureFromImage(std::move(image), wanted, format, true);
}

// A texture's levels as a DDS image, read back from the device.
bool SaveTextureAsDds(GfxHandle picture, int32_t format, int side, const char* path) {
  DdsImage image;
  image.format = format;
  image.width = image.height = side;
  image.levels = GfxDevice->TextureLevelCount(picture);
  for (int level = 0; level < image.levels; ++level) {
    GfxLockedRect rect;
    // Nothing has been written yet at this point, so a failed lock leaves an existing cache file
    // untouched.
    if (!GfxDevice->LockTexture(picture, 0, level, &rect)) return false;
    // Shifting past the last bit would give 0, so small levels stay at 1.
    int s = std::max(side >> level, 1);
    uint32_t bytes = TextureLevelBytes(format, s, s);
    image.data.emplace_back(rect.bits, rect.bits + bytes);
    GfxDevice->UnlockTexture(picture, 0, level);
  }
  return WriteWholeFile(path, EncodeDds(image));
}

// Hands the picture to the entry, which keeps the handle until it is released or replaced. An
// older handle is not released here, so the entry must not hold one any more. The level count
// comes from the device, not from the request.
void Record(Texture* t, GfxHandle picture, int width, int height, int32_t format) {
  t->picture = picture;
  t->mipLevels = GfxDevice->TextureLevelCount(picture);
  t->isRenderTarget = 0;
  t->pool = TEXTURE_POOL_MANAGED;
  t->width = width;
  t->height = height;
  t->format = format;
}

// The cache is out of date when its picture files changed after it.
bool CacheIsCurrent(const char* cachePath, const char* path) {
  uint64_t cached = FileLastWriteTime(cachePath);
  // A time of 0 is taken as no cache file.
  if (cached == 0) return false;
  uint64_t source = FileLastWriteTime(path);
  std::string colour(path);
  int bits, test, single;
  ParseAlphaSuffix(path, &bits, &test, &single);
  // Such a texture depends on two files, for example "wallALPHA.raw" and "wall.raw", and the newer
  // of the two decides. Equal times count as current.
  if (bits && colour.size() >= 9) {
    colour.replace(colour.size() - 9, 9, ".raw");
    source = std::max(source, FileLastWriteTime(colour.c_str()));
  }
  return source <= cached;
}

// The cached copy, when there is a current one.
bool LoadFromCache(Texture* t, const char* path, const char* cachePath) {
  // Every false from here sends LoadPicture on to LoadRaw, and the entry is changed only after the
  // picture exists.
  if (!CacheIsCurrent(cachePath, path)) return false;
  int bits, test, single;
  ParseAlphaSuffix(path, &bits, &test, &single);
  // The condition covers both names: either of them gives one level, otherwise 0 asks for the full
  // chain.
  int levels = TextureNoMipMaps || single ? 1 : 0;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(cachePath, &bytes)) return false;
  int side = 0;
  // The header is read first because the wanted side depends on the stored one: 256 asks for 128,
  // while 16 stays 16. A copy that is not square or lies outside the limits is not used.
  if (HalfTexRes) {
    int headerSize = 0, width = 0, height = 0;
    if (bytes.size() < 4 || !ReadDdsHeader(bytes.data(), bytes.size(), &headerSize, &width, &height)) return false;
    if (headerSize != DDS_HEADER_SIZE || width < 16 || width > DDS_MAX_SIDE || width != height) return false;
    side = width == 16 ? 16 : width / 2;
  }
  // Without DXT support the cached blocks are decoded into the uncompressed format for the same
  // alpha depth.
  int32_t format = TextureDxtSupported ? CompressedTextureFormat(bits) : RawTextureFormat(bits);
  DdsImage dds;
  GfxHandle picture = LoadDdsTexture(bytes, side, levels, format, &dds);
  if (!picture) return false;
  Record(t, picture, side ? side : dds.width, side ? side : dds.height, dds.format);
  t->alphaRef = test ? ALPHA_TEST_REFERENCE : 0;
  return true;
}

// The picture files themselves, and a new cache copy.
int LoadRaw(Texture* t, const char* path, const char* cachePath, bool rebuildCache) {
  bool writeCache = rebuildCache && !PreloadedImage.side && TextureCompress;
  // While the cache is rebuilt one level is enough, since SaveTextureAsDds stores what the device
  // texture holds and LoadDdsTexture makes the missing levels from the largest one. Otherwise -1
  // stands for a full chain and becomes 0 for the device below.
  int levels = TextureNoMipMaps || rebuildCache ? 1 : -1;
  std::vector<uint8_t> pixels;
  int side = 0, bits = 0, test = 0;
  // Halving for HalfTexRes is left out when a cache file will be written, so the file keeps the
  // larger size and LoadFromCache can halve it on later loads. The limit of MaxTextureSize applies
  // in both cases.
  int result = ReadRawImage(&pixels, path, &side, &bits, &test, &levels, MaxTextureSize,
                            HalfTexRes && !writeCache, t->averageColour);
  if (result != 0) return result;
  t->alphaRef = test ? ALPHA_TEST_REFERENCE : 0;
  int32_t format = RawTextureFormat(bits);
  int deviceLevels = levels < 0 ? 0 : levels;
  GfxHandle picture = GfxDevice->CreateTexture(side, side, deviceLevels, 0, format, POOL_MANAGED, false);
  // A device that refuses 8-bit alpha gets a second try with 4 bits. The depth is changed along
  // with the format, so the later steps agree with the texture really made.
  if (!picture && bits == 8) {
    format = FMT_A4R4G4B4;
    bits = 4;
    picture = GfxDevice->CreateTexture(side, side, deviceLevels, 0, format, POOL_MANAGED, false);
  }
  if (!picture) return -4;
  RgbaImage image;
  image.width = image.height = side;
  image.pixels = std::move(pixels);
  int made = GfxDevice->TextureLevelCount(picture);
  for (int level = 0; level < made; ++level) {
    GfxLockedRect rect;
    if (GfxDevice->LockTexture(picture, 0, level, &rect)) {
      EncodeLevel(image, format, rect.bits, rect.pitch);
      GfxDevice->UnlockTexture(picture, 0, level);
    }
    HalveRgba(image, bits != 0);
  }
  Record(t, picture, side, side, format);
  // The entry is complete by now, so trouble with the cache still counts as a successful load.
  // This first copy holds the uncompressed level and serves as the input of the compression below.
  if (!writeCache || !SaveTextureAsDds(picture, format, side, cachePath)) return 0;
  std::vector<uint8_t> bytes;
  DdsImage dds;
  GfxHandle compressed = 0;
  if (ReadWholeFile(cachePath, &bytes)) compressed = LoadDdsTexture(bytes, 0, 1, CompressedTextureFormat(bits), &dds);
  // If the compressed texture cannot be made, the entry keeps the uncompressed picture and the
  // cache file stays uncompressed too.
  if (!compressed) return 0;
  // Released only now that its replacement exists, so the entry is never left without a picture.
  GfxDevice->Release(picture);
  t->picture = compressed;
  t->mipLevels = GfxDevice->TextureLevelCount(compressed);
  // Overwrites the first copy with the compressed one; only this second write is counted.
  if (SaveTextureAsDds(compressed, CompressedTextureFormat(bits), side, cachePath)) ++DdsFilesWritten;
  return 0;
}

// Cube maps and JPEG pictures.
int LoadOther(Texture* t, const char* path, int32_t format) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return -2;
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The name decides, in any case of letters: with ".dds" in it the file must be a cube map, and
  // everything else is read as JPEG.
  if (lower.find(".dds") != std::string::npos) {
    DdsImage dds;
    if (!DecodeDds(bytes.data(), bytes.size(), &dds) || !dds.cube) return -3;
    GfxHandle picture = GfxDevice->CreateTexture(dds.width, dds.width, 0, 0, format, POOL_MANAGED, true);
    if (!picture) return -3;
    int made = GfxDevice->TextureLevelCount(picture);
    for (int face = 0; face < 6; ++face) {
      RgbaImage image;
      image.width = image.height = dds.width;
      // The levels of a face lie together, face after face: with 3 levels per face, face 2 starts
      // at index 6. Only that largest level is decoded, and the rest come from halving.
      DecodeLevel(dds.data[static_cast<size_t>(face * dds.levels)].data(), TextureLevelPitch(dds.format, dds.width),
                  dds.format, image);
      for (int level = 0; level < made; ++level) {
        GfxLockedRect rect;
        if (GfxDevice->LockTexture(picture, face, level, &rect)) {
          EncodeLevel(image, format, rect.bits, rect.pitch);
          GfxDevice->UnlockTexture(picture, face, level);
        }
        HalveRgba(image, false);
      }
    }
    Record(t, picture, dds.width, dds.width, dds.format);
    t->isCube = 1;
    return 0;
  }
  RgbaImage image;
  if (!DecodeJpeg(bytes.data(), bytes.size(), &image)) return -3;
  // Remembered before the reduction, because the entry records the size of the picture in the
  // file, not of the smaller device copy.
  int sourceWidth = image.width, sourceHeight = image.height;
  // Only the width is compared here. The tooBig mark lets a caller tell a refusal from the other
  // causes of -3.
  if (TextureFolderMode == 0 && RefuseBigPictures && image.width > MaxTextureSize) {
    t->tooBig = 1;
    ++RefusedPictureCount;
    return -3;
  }
  // The device takes no side above its limit.
  while (image.width > MaxTextureSize || image.height > MaxTextureSize) HalveRgba(image, false);
  int32_t made = TextureCompress ? FMT_DXT1 : format;
  GfxHandle picture = MakeTextureFromImage(std::move(image), TextureNoMipMaps ? 1 : 0, made, false);
  if (!picture) return -3;
  Record(t, picture, sourceWidth, sourceHeight, FMT_X8R8G8B8);
  return 0;
}

}  // namespace

namespace {

int LoadPicture(Texture* t, const char* path, int32_t format) {
  // CreateTexture has emptied this field, and ReloadTexturePicture later finds the file through
  // it.
  snprintf(t->sourceFile, sizeof t->sourceFile, "%s", path);
  memset(t->averageColour, 0, sizeof t->averageColour);
  if (!strstr(path, ".raw")) return LoadOther(t, path, format);
  char cachePath[96];
  // The cache file is named after the texture, not after its path. The name is cleaned in a copy,
  // so the registry key stays unchanged.
  char clean[sizeof(Texture::name)];
  snprintf(clean, sizeof clean, "%s", t->name);
  CleanOutsideName(clean);
  snprintf(cachePath, sizeof cachePath, "data\\dds\\%s.dds", clean);
  // An installed image must neither be replaced by a cached copy nor be written into one.
  bool useCache = !PreloadedImage.side && TextureCompress;
  bool cached = useCache && LoadFromCache(t, path, cachePath);
  return cached ? 0 : LoadRaw(t, path, cachePath, useCache);
}

}  // namespace

int LoadTextureFile(const char* name, const char* path, int32_t format, Texture** out) {
  *out = DefaultTexture();
  if (!path || !*path) return -1;
  if (!GfxDevice || GfxState != 2) return -4;
  // A size of 0 makes no picture. The call finds or adds the entry, releases its old picture and
  // clears its source, and LoadPicture then fills it in.
  Texture* t = CreateTexture(name, 0, 0, format, false, -1, false);
  if (!t) return -4;
  int result = LoadPicture(t, path, format);
  // The entry stays registered without a picture, while the caller's pointer still holds the
  // default texture set at the start.
  if (result != 0) return result;
  *out = t;
  return 0;
}

// Loads the picture again into the same entry, so pointers to it stay valid. If the load fails,
// the entry has no picture.
int ReloadTexturePicture(Texture* t) {
  if (!t || !t->sourceFile[0]) return -1;
  if (!GfxDevice || GfxState != 2) return -4;
  if (t->picture) {
    // Has to come before the handle is cleared, since the bound stages are found by comparing
    // handles.
    UnbindTexture(t);
    GfxDevice->Release(t->picture);
    t->picture = 0;
  }
  // LoadPicture prints the path into sourceFile, so passing that field itself would make source
  // and target overlap.
  char path[sizeof t->sourceFile];
  snprintf(path, sizeof path, "%s", t->sourceFile);
  return LoadPicture(t, path, t->format);
}

}  // namespace qov
