// seeds: data/pic/*.raw
// .raw pictures with their alpha planes: the input is split into a colour
// file and an alpha plane ("ALPHA.raw") in a scratch folder and read as a
// texture load reads them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/texture_files.h"

namespace {

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char name[] = "/tmp/qov_raw_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  // The first byte picks the split and whether an alpha plane is there.
  size_t split = size ? (size_t(data[0]) * size) / 256 : 0;
  bool alpha = size && (data[0] & 1);
  std::string colour = folder + "/pictureALPHA.raw";
  std::string colourFile = folder + "/picture.raw";
  Write(colourFile, data + (size ? 1 : 0), split > 0 ? split - 1 : 0);
  if (alpha) {
    Write(colour, data + split, size - split);
  } else {
    unlink(colour.c_str());
  }
  std::vector<uint8_t> pixels;
  int side = 0, bits = 0, test = 0, levels = -1;
  uint8_t average[4];
  const std::string& path = alpha ? colour : colourFile;
  if (qov::ReadRawImage(&pixels, path.c_str(), &side, &bits, &test, &levels, 64, data && size > 1 && (data[1] & 1),
                        average) == 0) {
    if (pixels.size() != size_t(side) * size_t(side) * 4 || side > 64) __builtin_trap();
  }
  return 0;
}
