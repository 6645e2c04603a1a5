#include "tools/content/effect_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/content/interface_pictures.h"

namespace qov::content {

namespace {

constexpr int SIDE = 32;

// A picture and its alpha plane: `colour` and `alpha` give each pixel's
// grey and cover from its place (u, v in 0..1).
template <class Colour, class Alpha>
bool WritePicture(const std::string& dir, const char* name, Colour colour, Alpha alpha, bool withAlpha,
                  std::string& error) {
  std::vector<uint8_t> rgb(SIDE * SIDE * 3), cover(SIDE * SIDE);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / SIDE, v = (static_cast<float>(y) + 0.5f) / SIDE;
      const uint8_t grey = static_cast<uint8_t>(std::clamp(colour(u, v), 0.0f, 255.0f));
      const size_t i = static_cast<size_t>(y) * SIDE + x;
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey;
      cover[i] = static_cast<uint8_t>(std::clamp(alpha(u, v), 0.0f, 255.0f));
    }
  }
  if (!WritePictureBytes(dir + "/" + name + ".raw", rgb, error)) return false;
  return !withAlpha || WritePictureBytes(dir + "/" + name + "ALPHA.raw", cover, error);
}

}  // namespace

bool WriteEffectPictures(const std::string& dataDir, std::string& error) {
  const std::string pic = dataDir + "/pic";
  // A round puff, thick in the middle, gone at the rim.
  auto white = [](float, float) { return 255.0f; };
  auto puff = [](float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
    return 255.0f * std::max(0.0f, 1.0f - d * d);
  };
  // A mark across the strip (u runs across it), soft at its edges.
  auto black = [](float, float) { return 0.0f; };
  auto band = [](float u, float) { return 255.0f * std::min(1.0f, std::sin(u * 3.14159265f) * 1.6f); };
  // The tread: dark rubber with lighter grooves along the tyre.
  auto tread = [](float u, float v) {
    const bool groove = std::fmod(v * 8.0f, 1.0f) < 0.18f || std::fmod(u * 16.0f + v * 4.0f, 1.0f) < 0.1f;
    return groove ? 70.0f : 150.0f;
  };
  return WritePicture(pic, "DUST", white, puff, true, error) &&
         WritePicture(pic, "RACELINE", black, band, true, error) &&
         WritePicture(pic, "TYRE", tread, white, false, error);
}

}  // namespace qov::content
