// The pictures of the sample tracks: the ground's surfaces (asphalt, kerb,
// grass, gravel, concrete), the objects' materials (tyre walls, fences,
// cones, huts, the start light gantry, the wind turbine, flag cloth), the
// four leaf pictures of the trees, and the skies of the three light
// schemes with their reflections, all drawn here from simple rules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// A square picture of side n, 3 bytes a pixel, first row first.
struct RgbPicture {
  int side = 0;
  std::vector<uint8_t> rgb;
};

// The sky of a light scheme as the dome maps it: the zenith in the middle,
// the horizon on the circle of radius side / 2. `zenith` and `horizon` are
// the colours at both ends, `sun` the colour of the corners outside the
// horizon (never seen; the world's sunlight is the picture's mean), `cloud`
// the share of cloud (0..1).
RgbPicture SkyPicture(int side, const uint8_t zenith[3], const uint8_t horizon[3], const uint8_t sun[3], float cloud,
                      uint32_t seed);

bool WriteTrackPictures(const std::string& dataDir, std::string& error);

}  // namespace qov::content
