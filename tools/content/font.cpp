/*
 * Builds the sample font from Hershey stroke shapes and writes it as a character set file.
 * FontPlan gives each needed shape a glyph number and each code page a table of entries, where an
 * accented letter can be a base glyph plus a shared accent glyph. It walks the code pages twice:
 * first to learn which letters and accent positions are wanted, then, with the accents placed, to
 * make the final entries. The stroke shapes then become outlines, and each outline is rasterised
 * once more into a small console bitmap.
 */
#include "tools/content/font.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "graphics/soft_fill.h"
#include "tools/content/font_shapes.h"
#include "tools/content/font_tables.h"
#include "ui/code_page_unicode.h"
#include "ui/font.h"
#include "ui/code_page.h"
#include "ui/font_raster.h"

namespace qov::content {

const char* const HERSHEY_FOLDER = "/usr/share/hershey-fonts";

namespace {

constexpr int FIRST_ACCENT = 224;  // accent glyphs 224..255 (accent numbers are bytes)
constexpr int FIRST_EXTRA = 256;   // letters beyond the Latin 1 page
constexpr float SPACING_ANCHOR = 0.9f;  // a mark on its own, over the space
// Glyphs that accents may use: 224..255 and the Latin 1 page's unused bytes
// (which show the box like every character the font lacks).
const std::vector<int> ACCENT_SLOTS = [] {
  // With the 32 glyphs from 224 on, these five make 37 slots, the limit that PlaceAccents must
  // meet. A byte gives its glyph number by taking off 32, so 0x81 is glyph 97.
  std::vector<int> slots = {0x81 - 32, 0x8D - 32, 0x8F - 32, 0x90 - 32, 0x9D - 32};
  for (int n = 224; n < 256; ++n) slots.push_back(n);
  return slots;
}();

int UnicodeOf(int number, int byte) { return CodePageToUnicode(number, byte); }

const Decomposition* Decompose(int u) {
  for (int i = 0; i < DECOMPOSITION_COUNT; ++i) {
    if (DECOMPOSITIONS[i].letter == u) return &DECOMPOSITIONS[i];
  }
  return nullptr;
}

// Splits a mark that stands alone into one or two combining marks; `second` is 0 when there is
// just one. On false both outputs are left untouched.
bool IsSpacingMark(int u, int* mark, int* second) {
  static const int MARKS[][3] = {{0x02D8, 0x0306, 0}, {0x02C7, 0x030C, 0}, {0x02D9, 0x0307, 0},
                                 {0x02DB, 0x0328, 0}, {0x02DD, 0x030B, 0}, {0x0384, 0x0301, 0},
                                 {0x0385, 0x0308, 0x0301}};
  for (const auto& m : MARKS) {
    if (m[0] == u) {
      *mark = m[1];
      *second = m[2];
      return true;
    }
  }
  return false;
}

// Marks drawn differently on some letters: the cedilla as a comma below or
// a turned comma above, the caron as a stroke beside a tall stem.
int MarkVariant(int mark, int u) {
  if (mark == 0x0327) {
    if (u == 'g') return 1;
    // strchr looks at the low byte only, so U+014B would match 'K' (0x4B); the test for u below
    // 128 rules such letters out.
    return strchr("klnrKLNRG", u) && u < 128 ? 2 : 0;
  }
  if (mark == 0x030C) return u == 't' ? 3 : (u == 'd' || u == 'l' || u == 'L' ? 4 : 0);
  return 0;
}

// Greek and Cyrillic letters that look like a Latin letter (or one another)
// share its glyph.
int SharedLetter(int u) {
  // No target appears as a source in this table, so the recursive call in GlyphFor ends after one
  // step.
  static const int SHARED[][2] = {
      {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'}, {0x039A, 'K'},
      {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A1, 'P'}, {0x03A4, 'T'}, {0x03A5, 'Y'}, {0x03A7, 'X'},
      {0x03BF, 'o'}, {0x0410, 'A'}, {0x0412, 'B'}, {0x0415, 'E'}, {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'},
      {0x041E, 'O'}, {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'}, {0x0425, 'X'}, {0x0405, 'S'}, {0x0406, 'I'},
      {0x0408, 'J'}, {0x0430, 'a'}, {0x0435, 'e'}, {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'}, {0x0443, 'y'},
      {0x0445, 'x'}, {0x0455, 's'}, {0x0456, 'i'}, {0x0458, 'j'}, {0x0417, '3'}, {0x0413, 0x0393},
      {0x041F, 0x03A0}, {0x0424, 0x03A6},
  };
  for (const auto& pair : SHARED) {
    if (pair[0] == u) return pair[1];
  }
  return 0;
}

class FontPlan {
 public:
  // The set is kept by reference and must outlive the plan. The shapes get their full number at
  // once, so references to them stay valid while letters are added.
  explicit FontPlan(const HersheySet& set) : set_(set), shapes_(GLYPH_COUNT) {}

  // `error` must be empty on entry, because any text in it counts as a failure.
  bool Build(std::string& error) {
    // Fills the glyphs in page order, so 'A' (65) becomes glyph 33. Accented letters of this page
    // are drawn whole and need no accent glyph.
    for (int b = 32; b < 256; ++b) {
      int u = UnicodeOf(1252, b);
      if (u && Shape(u, shapes_[size_t(b - 32)])) glyphOf_[u] = b - 32;
    }
    // The first pass throws its pages away; what it leaves behind is the extra letters in shapes_
    // and the anchors in wanted_. Page 0 is left out because its entries use no accents.
    for (int page = 1; page < NAMED_CODE_PAGES; ++page) CodePageFor(page, error);
    if (!error.empty() || !PlaceAccents(error)) return false;
    gathering_ = false;
    for (int page = 0; page < NAMED_CODE_PAGES; ++page) {
      pages_.push_back(CodePageFor(page, error));
      if (!error.empty()) return false;
    }
    return true;
  }

  FontFileImage Image() const {
    FontFileImage image;
    // Every glyph is converted, unused ones included, so that the position in the image stays
    // equal to the glyph number.
    for (const StrokeGlyph& shape : shapes_) {
      image.glyphs.push_back(OutlineGlyph(shape));
      MakeConsoleBitmap(image.glyphs.back());
    }
    image.codePages = pages_;
    return image;
  }

 private:
  // Own shape or the base letter with its marks drawn in.
  bool Shape(int u, StrokeGlyph& shape) {
    if (ShapeOf(set_, u, shape)) return true;
    const Decomposition* d = Decompose(u);
    StrokeGlyph base;
    // The dotless i (U+0131) takes the place of 'i', or the dot would stay under the accent.
    if (!d || !ShapeOf(set_, d->base == 'i' ? 0x0131 : d->base, base)) return false;
    bool capital = TallLetter(d->base) && d->base < 'a';
    StrokeGlyph mark;
    if (!MarkShape(d->mark, d->secondMark, base, d->base, capital, MarkAnchor(d->mark, base, d->base), mark)) {
      return false;
    }
    shape = Joined(base, mark);
    return true;
  }

  // Returns -1 both when the letter has no shape of its own and when the glyphs run out; only the
  // second sets `error`. EntryFor relies on this to go on and try a base letter with an accent.
  int GlyphFor(int u, std::string& error) {
    auto found = glyphOf_.find(u);
    if (found != glyphOf_.end()) return found->second;
    if (int shared = SharedLetter(u)) return GlyphFor(shared, error);
    StrokeGlyph shape;
    if (!ShapeOf(set_, u, shape)) return -1;
    if (nextExtra_ >= GLYPH_COUNT) {
      error = "font: no glyph left for U+" + std::to_string(u);
      return -1;
    }
    shapes_[size_t(nextExtra_)] = shape;
    glyphOf_[u] = nextExtra_;
    return nextExtra_++;
  }

  // First pass: notes where each mark is wanted. Second pass: the accent
  // glyph of the nearest shared position.
  int AccentFor(int mark, int second, int baseU, const StrokeGlyph& base) {
    float anchor = baseU == ' ' ? SPACING_ANCHOR : MarkAnchor(mark, base, baseU);
    // The variant is part of the key because differently drawn forms of a mark cannot share one
    // glyph.
    auto key = std::make_tuple(mark, second, MarkVariant(mark, baseU));
    if (gathering_) {
      wanted_[key].push_back(anchor);
      return FIRST_ACCENT;
    }
    const std::vector<std::pair<float, int>>& spots = accents_[key];
    int best = -1;
    float distance = 1e9f;
    for (const auto& spot : spots) {
      if (std::fabs(spot.first - anchor) < distance) {
        distance = std::fabs(spot.first - anchor);
        best = spot.second;
      }
    }
    return best;
  }

  // Groups the wanted positions of each mark so that all accents fit the
  // accent glyph slots, each group no wider than needed.
  bool PlaceAccents(std::string& error) {
    // Starts with narrow groups for exact placing and widens them by 0.1 until the accents fit the
    // slots.
    for (float spread = 0.3f; spread < 3.0f; spread += 0.1f) {
      accents_.clear();
      size_t used = 0;
      for (auto& [key, anchors] : wanted_) {
        std::sort(anchors.begin(), anchors.end());
        // The sorted anchors are grouped from the left, measured from the first of each group.
        // With a spread of 0.3, anchors 0, 0.2 and 0.5 give a group centred on 0.1 and another at
        // 0.5. No anchor lies further than half the spread from its centre.
        for (size_t i = 0; i < anchors.size();) {
          size_t j = i;
          while (j + 1 < anchors.size() && anchors[j + 1] - anchors[i] <= spread) ++j;
          accents_[key].push_back({(anchors[i] + anchors[j]) / 2, 0});
          ++used;
          i = j + 1;
        }
      }
      if (used > ACCENT_SLOTS.size()) continue;
      size_t slot = 0;
      for (auto& [key, spots] : accents_) {
        for (auto& spot : spots) {
          int glyph = ACCENT_SLOTS[slot++];
          spot.second = glyph;
          StrokeGlyph base;
          // Picks a letter for which MarkVariant gives the variant in the key, so the mark is
          // drawn in that form.
          int u = std::get<2>(key) == 1 ? 'g' : (std::get<2>(key) == 2 ? 'k' : (std::get<2>(key) == 3 ? 't' : (std::get<2>(key) == 4 ? 'l' : 'a')));
          if (!MarkShape(std::get<0>(key), std::get<1>(key), base, u, false, spot.first, shapes_[size_t(glyph)])) {
            error = "font: unknown mark " + std::to_string(std::get<0>(key));
            return false;
          }
        }
      }
      return true;
    }
    error = "font: the accents do not fit";
    return false;
  }

  FontCodePageEntry EntryFor(int u, std::string& error) {
    FontCodePageEntry entry;
    // Set first, so that each early return below leaves the box.
    entry.glyph = 95;  // the box of characters the font lacks
    if (!u) return entry;
    if (u == 0x2015) u = 0x2014;
    int glyph = GlyphFor(u, error);
    if (glyph >= 0) {
      entry.glyph = uint16_t(glyph);
      return entry;
    }
    int mark = 0, second = 0, baseU = ' ';
    if (!IsSpacingMark(u, &mark, &second)) {
      const Decomposition* d = Decompose(u);
      if (!d) return entry;
      mark = d->mark;
      second = d->secondMark;
      baseU = d->base == 'i' ? 0x0131 : d->base;
    }
    int base = GlyphFor(baseU, error);
    if (base < 0) return entry;
    int accent = AccentFor(mark, second, baseU, shapes_[size_t(base)]);
    if (accent < 0) return entry;
    // A mark on its own goes over glyph 0, the space (32 - 32).
    entry.glyph = uint16_t(baseU == ' ' ? 0 : base);
    entry.accent = uint8_t(accent);
    // Tall letters lift the accent, except for marks below and for the caron that stands beside d,
    // l, t and L.
    entry.raised = TallLetter(baseU) && !MarkBelow(mark, baseU) && !(mark == 0x030C && (baseU == 'd' || baseU == 'l' || baseU == 't' || baseU == 'L'));
    return entry;
  }

  FontCodePageRecord CodePageFor(int index, std::string& error) {
    FontCodePageRecord page;
    page.number = CODE_PAGE_NUMBERS[index];
    for (int b = 32; b < 256; ++b) {
      FontCodePageEntry& entry = page.entries[b - 32];
      if (index == 0) {
        // The glyphs are laid out in Latin 1 order.
        entry.glyph = uint16_t(UnicodeOf(1252, b) ? b - 32 : 95);
      } else {
        entry = EntryFor(UnicodeOf(page.number, b), error);
      }
      // Leaves the page half filled; Build checks `error` before it uses the pages.
      if (!error.empty()) break;
    }
    return page;
  }

  const HersheySet& set_;
  std::vector<StrokeGlyph> shapes_;
  std::map<int, int> glyphOf_;
  bool gathering_ = true;
  // The key is first mark, second mark and variant; the values are the anchors asked for.
  std::map<std::tuple<int, int, int>, std::vector<float>> wanted_;
  // For each key, the centre of each group and the glyph that draws it.
  std::map<std::tuple<int, int, int>, std::vector<std::pair<float, int>>> accents_;
  std::vector<FontCodePageRecord> pages_;
  int nextExtra_ = FIRST_EXTRA;
};

// The reader's glyph record for an outline, prepared as a loaded font.
void ToGlyph(const FontGlyphRecord& in, Glyph& out) {
  for (const FontPoint& p : in.points) out.points.push_back({p.x, p.y});
  // The edges come as a flat list of point pairs; an odd last index would be ignored.
  for (size_t i = 0; i + 1 < in.edges.size(); i += 2) out.edges.push_back({in.edges[i], in.edges[i + 1], 0});
  out.edgeCount = uint16_t(out.edges.size());
  out.triangles = in.triangles;
  out.triangleCount = uint16_t(in.triangles.size() / 3);
  for (const FontCurveRecord& c : in.curves) {
    GlyphCurve curve;
    curve.edgeA = c.edgeA;
    curve.edgeB = c.edgeB;
    curve.flagA = c.flagA;
    curve.flagB = c.flagB;
    for (int k = 0; k < 2; ++k) curve.sides[k] = {c.tag[k], c.startAngle[k], c.endAngle[k]};
    out.curves.push_back(curve);
  }
  out.curveCount = uint16_t(out.curves.size());
  PrepareGlyph(out, 0, 1.0f);
}

}  // namespace

void MakeConsoleBitmap(FontGlyphRecord& record) {
  constexpr int SUB = 4;  // samples per console pixel each way
  Glyph glyph;
  ToGlyph(record, glyph);
  int width = glyph.consoleWidth;
  // Starts at zero, so samples the glyph does not cover add nothing to the sums below.
  std::vector<uint16_t> surface(size_t(width * SUB) * CONSOLE_LINE_HEIGHT * SUB);
  // The fill target is shared state. It is put back after drawing, as the surface here dies with
  // this function.
  FillSurface saved = FillTarget;
  SetFillSurface(surface.data(), width * SUB * 2, width * SUB, CONSOLE_LINE_HEIGHT * SUB);
  // 9 / 7 console pixels per design unit across, the 9 units over 11 rows.
  RasteriseGlyph(glyph, -1.0f, -1.0f, 2.0f * 9.0f / float(width), 2.0f, 1);
  FillTarget = saved;
  for (int row = 0; row < CONSOLE_LINE_HEIGHT; ++row) {
    for (int column = 0; column < width; ++column) {
      int covered = 0;
      for (int y = 0; y < SUB; ++y) {
        for (int x = 0; x < SUB; ++x) covered += surface[size_t((row * SUB + y) * width * SUB + column * SUB + x)];
      }
      // Turns 0 to 16 covered samples into 0 to 255: 8 gives 127 and 16 gives 255. Rows are packed
      // by the glyph's own width.
      record.console[row * width + column] = uint8_t(covered * 255 / (SUB * SUB));
    }
  }
}

// `image` is assigned only when everything has succeeded.
bool BuildFontImage(const std::string& hersheyFolder, FontFileImage& image, std::string& error) {
  HersheySet set;
  if (!LoadHersheySet(hersheyFolder, set, error)) return false;
  FontPlan plan(set);
  if (!plan.Build(error)) return false;
  image = plan.Image();
  return true;
}

bool WriteSampleFont(const std::string& dataDir, std::string& error) {
  FontFileImage image;
  if (!BuildFontImage(HERSHEY_FOLDER, image, error)) return false;
  return WriteCharacterSet(dataDir + "/abc/abc.abc", image, FONT_VERSION, error);
}

}  // namespace qov::content
