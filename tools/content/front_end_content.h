// What the front-end screens show of the data folder: the help texts of
// the help screens (data\language\help.txt) and the fourteen small
// pictures of the exit screen (data\pic\small_01.jpg .. small_14.jpg).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// The help file's text: sections "\<key>" followed by their lines.
std::string HelpText();
bool WriteHelpTexts(const std::string& dataDir, std::string& error);

constexpr int EXIT_PICTURES = 14;
constexpr int EXIT_PICTURE_SIDE = 256;
// Picture n (0..13): RGB rows, top first.
std::vector<uint8_t> ExitPicture(int n);
bool WriteExitPictures(const std::string& dataDir, std::string& error);

}  // namespace qov::content
