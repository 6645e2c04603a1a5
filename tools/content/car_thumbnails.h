// The car picker's thumbnails, drawn from the sample body models.
#pragma once
#include <string>

namespace qov::content {

// Writes DATA/pic/x_<car code>.jpg for every car model.
bool WriteCarThumbnails(const std::string& dataDir, std::string& error);

}  // namespace qov::content
