// seeds: data/pic/*.raw data/skins/HEL_DEFAULT.jpg
// ci-runs: 500
// A texture file loaded into a device texture as the program loads it, on
// the recording device: the first byte chooses what the rest of the input
// is and the settings of the load (its bits: 0-1 the file, 2 DXT textures
// supported, 3 half resolution, 4 no mip maps), the rest is the file.
//   0: the DDS cache copy (data\dds\fz.dds) of a good .raw picture, current;
//   1: the .raw picture itself, with the cache on: it is uploaded, written
//      to the cache as DDS and read back from there;
//   2: a .dds cube map;   3: a .jpg picture.
// What the loader promises: a refused file gives the default texture and a
// negative result; an accepted one a device texture of a real size with its
// levels, every level locked and unlocked within its bytes; and a cache copy
// it wrote reads back as a DDS file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/dds_file.h"
#include "core/device_caps.h"
#include "graphics/gfx_device.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "core/config.h"
#include "core/data_file.h"
#include "platform/files.h"
#include "platform/gfx_recording.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

bool Prepare() {
  fuzz::EnterWorkFolder();
  GfxBackendFactory = [] { return std::unique_ptr<GfxApi>(new RecordingGfxApi()); };
  QOV_FUZZ_CHECK(GfxInit(1, -1, 0, 0, 0) == 0);
  QOV_FUZZ_CHECK(GfxCreateDevice(nullptr, 0, 0) == 0);
  return true;
}

std::vector<uint8_t> ReadBack(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = OpenFile(path, "rb");
  if (!f) return bytes;
  for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Prepare();
  (void)ready;
  if (size < 1) return 0;
  const int mode = data[0] & 3;
  TextureDxtSupported = (data[0] >> 2) & 1;
  HalfTexRes = (data[0] >> 3) & 1;
  TextureNoMipMaps = (data[0] >> 4) & 1;
  TextureCompress = 1;
  MaxTextureSize = 1024;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  RemoveFile("data/dds/fz.dds");
  const char* path = "data\\pic\\fz.raw";
  if (mode == 0) {
    // A 16 x 16 picture, then its cache copy after it.
    fuzz::WriteInput(path, std::vector<uint8_t>(16 * 16 * 3, 90).data(), 16 * 16 * 3);
    fuzz::WriteInput("data\\dds\\fz.dds", file, length);
  } else if (mode == 1) {
    fuzz::WriteInput(path, file, length);
  } else if (mode == 2) {
    path = "data\\pic\\fz.dds";
    fuzz::WriteInput(path, file, length);
  } else {
    path = "data\\pic\\fz.jpg";
    fuzz::WriteInput(path, file, length);
  }
  Texture* texture = nullptr;
  const int result = LoadTextureFile("fz", path, FMT_X8R8G8B8, &texture);
  QOV_FUZZ_CHECK(texture != nullptr);
  if (result == 0) {
    QOV_FUZZ_CHECK(texture != DefaultTexture() && texture->picture != 0);
    QOV_FUZZ_CHECK(texture->width >= 1 && texture->height >= 1 && texture->width <= 8192 && texture->height <= 8192);
    const int levels = GfxDevice->TextureLevelCount(texture->picture);
    QOV_FUZZ_CHECK(levels >= 1 && texture->mipLevels == levels);
    for (int face = 0; face < (texture->isCube ? 6 : 1); ++face) {
      for (int level = 0; level < levels; ++level) {
        GfxLockedRect rect;
        if (GfxDevice->LockTexture(texture->picture, face, level, &rect)) {
          QOV_FUZZ_CHECK(rect.bits != nullptr && rect.pitch > 0);
          GfxDevice->UnlockTexture(texture->picture, face, level);
        }
      }
    }
    if (mode == 1 && FileExists("data\\dds\\fz.dds")) {
      std::vector<uint8_t> cache = ReadBack("data\\dds\\fz.dds");
      DdsImage image;
      QOV_FUZZ_CHECK(DecodeDds(cache.data(), cache.size(), &image));
    }
  } else {
    QOV_FUZZ_CHECK(result < 0 && texture == DefaultTexture());
  }
  ReleaseAllTextures(false);
  return 0;
}
