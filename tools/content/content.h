// The sample data folder: every file the program needs to start and race,
// made here from our own descriptions.
#pragma once
#include <string>

namespace qov::content {

// Writes DIR/data (creating DIR), and DIR/interface_cfg.txt when DIR has
// none. Returns false with a reason in `error`.
bool BuildSampleData(const std::string& dir, std::string& error);

// The data sub-folders, writable ones included.
extern const char* const DATA_FOLDERS[];
extern const int DATA_FOLDER_COUNT;

}  // namespace qov::content
