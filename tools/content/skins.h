// The default skins: one picture per car model and the helmet's, written as
// JPEG files into data\skins.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// Writes DATA/skins/HEL_DEFAULT.jpg, and <car code>_DEFAULT.jpg and
// <car code>_<colour set>.jpg for every colour set of every sample car.
bool WriteDefaultSkins(const std::string& dataDir, std::string& error);

// Encodes width x height RGB pixels (rows top first) as a baseline JPEG file.
bool WriteJpegFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, int quality);

}  // namespace qov::content
