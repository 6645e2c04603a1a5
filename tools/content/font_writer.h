// Writer of the character set file data\abc\abc.abc (magic KWCHAR): the
// outlines of the font's glyphs and its code pages, field by field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

struct FontPoint {
  float x = 0, y = 0;  // design units: x 0..7 right, y 0..9 up
};

struct FontCurveRecord {
  int32_t edgeA = 0, edgeB = 0, flagA = 1, flagB = 1;
  int32_t tag[2] = {0, 0};
  float startAngle[2] = {0, 0};  // rad, against each side's chord
  float endAngle[2] = {0, 0};
};

struct FontGlyphRecord {
  std::vector<FontPoint> points;
  std::vector<int32_t> edges;      // two point indices each
  std::vector<int32_t> triangles;  // three point indices each
  std::vector<FontCurveRecord> curves;
  uint8_t console[100] = {};
};

struct FontCodePageEntry {
  uint16_t glyph = 0;
  uint8_t accent = 0;
  uint8_t raised = 0;
};

struct FontCodePageRecord {
  int32_t number = 0;
  FontCodePageEntry entries[224];
};

struct FontFileImage {
  std::vector<FontGlyphRecord> glyphs;  // 416 for version 247, 224 for 246
  std::vector<FontCodePageRecord> codePages;
};

// Writes the file (code pages only for version 247 and above). False with a
// reason when it cannot be written.
bool WriteCharacterSet(const std::string& path, const FontFileImage& font, int version, std::string& error);

}  // namespace qov::content
