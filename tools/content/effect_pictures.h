// The pictures of the race's effects: the smoke and dust puff
// (DUSTALPHA), the skid marks (RACELINEALPHA) and the tyres' tread (TYRE).
#pragma once
#include <string>

namespace qov::content {

bool WriteEffectPictures(const std::string& dataDir, std::string& error);

}  // namespace qov::content
