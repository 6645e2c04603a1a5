// The program's logo: the name in bold leaning letters of polished metal
// with a dark rim, a soft shadow, red speed streaks and an underline,
// written into data\pic as the picture NPlenwick with its 8-bit alpha plane
// NPlenwickALP24 in the program's square .raw format.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// The picture is square; the screens show only its top LOGO_BAND_ROWS rows
// (0.32 of its height), so everything below is fully clear.
constexpr int LOGO_SIDE = 1024;
constexpr int LOGO_BAND_ROWS = 327;

struct LogoPlanes {
  std::vector<uint8_t> rgb;    // 3 bytes a pixel, rows top first
  std::vector<uint8_t> alpha;  // 1 byte a pixel
};
LogoPlanes LogoPicture();

// Writes DATA/pic/NPlenwick.raw and DATA/pic/NPlenwickALP24.raw.
bool WriteLogoPicture(const std::string& dataDir, std::string& error);

}  // namespace qov::content
