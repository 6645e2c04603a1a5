// The project's own font: data\abc\abc.abc built from the Hershey vector
// fonts of Debian's hershey-fonts-data (read where the package installs
// them) and shapes composed here, with the seven code pages.
#pragma once
#include <string>

#include "tools/content/font_writer.h"

namespace qov::content {

// Where hershey-fonts-data puts its .jhf files.
extern const char* const HERSHEY_FOLDER;

// The whole font: 416 glyphs and the code pages Latin 1, Central Europe,
// Turkish, Baltic, Japanese, Cyrillic and Greek.
bool BuildFontImage(const std::string& hersheyFolder, FontFileImage& image, std::string& error);
// Writes DIR/data/abc/abc.abc.
bool WriteSampleFont(const std::string& dataDir, std::string& error);

// The console bitmap of an outline: 11 rows of min(round(9 x width / 7), 9)
// intensities.
void MakeConsoleBitmap(FontGlyphRecord& glyph);

}  // namespace qov::content
