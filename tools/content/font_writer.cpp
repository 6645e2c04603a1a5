/*
 * Writes a finished font image to disk in one pass, front to back, so the order of the calls is
 * the file format. Each glyph becomes counted lists of points, edges, triangles and curves plus a
 * fixed console block. Code pages follow for newer versions.
 */
#include "tools/content/font_writer.h"

#include "core/data_file.h"

namespace qov::content {

bool WriteCharacterSet(const std::string& path, const FontFileImage& font, int version, std::string& error) {
  DataFile file;
  if (!file.Create(nullptr, path.c_str(), "KWCHAR", 0, version)) {
    error = "cannot create " + path;
    return false;
  }
  // The glyph count is not stored, so a reader must know it from elsewhere, such as the version.
  for (const FontGlyphRecord& glyph : font.glyphs) {
    file.WriteInt(static_cast<int32_t>(glyph.points.size()));
    for (const FontPoint& p : glyph.points) {
      file.WriteFloat(p.x);
      file.WriteFloat(p.y);
    }
    // Counts are pairs here and triples below; a list of another length would shift all that
    // follows.
    file.WriteInt(static_cast<int32_t>(glyph.edges.size() / 2));
    for (int32_t index : glyph.edges) file.WriteInt(index);
    file.WriteInt(static_cast<int32_t>(glyph.triangles.size() / 3));
    for (int32_t index : glyph.triangles) file.WriteInt(index);
    file.WriteInt(static_cast<int32_t>(glyph.curves.size()));
    for (const FontCurveRecord& curve : glyph.curves) {
      file.WriteInt(curve.edgeA);
      file.WriteInt(curve.edgeB);
      file.WriteInt(curve.flagA);
      file.WriteInt(curve.flagB);
      for (int k = 0; k < 2; ++k) {
        file.WriteInt(curve.tag[k]);
        file.WriteFloat(curve.startAngle[k]);
        file.WriteFloat(curve.endAngle[k]);
      }
    }
    file.WriteBytes(glyph.console, 100);
  }
  if (version >= 247) {
    file.WriteInt(static_cast<int32_t>(font.codePages.size()));
    for (const FontCodePageRecord& page : font.codePages) {
      file.WriteInt(page.number);
      for (const FontCodePageEntry& entry : page.entries) {
        file.WriteShort(entry.glyph);
        file.WriteByte(entry.accent);
        file.WriteByte(entry.raised);
      }
    }
  }
  // Closing comes before success is reported, so its failure also fails the call.
  if (!file.Close()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qov::content
