// The program's one vector font: the character set file data\abc\abc.abc
// (magic KWCHAR) holds 416 glyph outlines on a 7 x 9 design grid and the code
// pages that map the characters 32..255 of a Windows code page to glyphs.
// Every text of the interface, the 3D view and the host console is drawn
// with it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/cubic_curve.h"
#include "graphics/point_list.h"
#include "ui/message_lines.h"

namespace qov {

class DataFile;

constexpr int GLYPH_COUNT = 416;
constexpr int CODE_PAGE_CHARS = 224;  // characters 32..255
constexpr int CODE_PAGE_BYTES = 900;  // number + 224 entries of 4 bytes
constexpr int CONSOLE_BITMAP_BYTES = 100;
// CONSOLE_LINE_HEIGHT (11 pixels) comes with the message lines.
constexpr int CURSOR_GLYPH = 92;
constexpr int FONT_PAGE_COUNT = 3;
constexpr int FONT_PAGE_SIZE = 1024;  // pixels
constexpr int FONT_VERSION = 247;
constexpr int FONT_OLDEST_VERSION = 246;
constexpr int NAMED_CODE_PAGES = 7;  // the ones caret letters select

struct GlyphEdge {
  int32_t a = 0, b = 0;   // point indices
  float direction = 0;    // rad, atan2(yb - ya, xb - xa)
};

// One side of a curve band: a cubic that leaves edge a and meets edge b.
struct GlyphCurveSide {
  int32_t tag = 0;         // kept as read; drawing does not use it
  float startAngle = 0;    // rad, against the side's chord
  float endAngle = 0;      // rad
};

// The band between two edges, bounded by two cubic sides.
struct GlyphCurve {
  int32_t edgeA = 0, edgeB = 0;
  int32_t flagA = 1, flagB = 1;  // 0 turns the edge's direction by pi
  GlyphCurveSide sides[2];
  // Worked out when the glyph is prepared: side k runs from start[k] (on
  // edge a) to end[k] (on edge b); offset[k] is its distance from the chord
  // (left of it positive) over t = 0..1.
  PointF start[2], end[2];
  CubicCurveF offset[2];
};

// A glyph's outline points (its PointList) are in design units: x 0..7 to
// the right, y 0..9 up.
class Glyph : public PointList {
 public:
  uint16_t edgeCount = 0, triangleCount = 0, curveCount = 0;
  std::vector<GlyphEdge> edges;
  std::vector<int32_t> triangles;  // three point indices each
  std::vector<GlyphCurve> curves;
  int consoleWidth = 0;  // pixels, min(round(9 x width / 7), 9)
  float width = 1.0f;    // design units: largest x of the points, at least 1
  int page = 0;          // font texture page
  float leftU = 0, rightU = 0, topV = 0, bottomV = 0;
  uint8_t console[CONSOLE_BITMAP_BYTES] = {};  // 11 rows of consoleWidth intensities
};

struct CodePageEntry {
  uint16_t glyph = 0;   // 0 draws nothing
  uint8_t accent = 0;   // glyph drawn over it, 0 none
  uint8_t raised = 0;   // 1: the accent sits at the top of the line
};

struct CodePage {
  int32_t number = 0;  // Windows code page number
  CodePageEntry entries[CODE_PAGE_CHARS];
};

struct CharacterSet {
  std::unique_ptr<Glyph[]> glyphs;  // GLYPH_COUNT while loaded
  std::vector<CodePage> codePages;
  const CodePage* current = nullptr;  // used by drawing and measuring
  int interfaceCodePage = 0;          // index of the translation's code page
  int keyboardCodePage = 0;           // index of the keyboard layout's code page
};

extern CharacterSet Font;

// 1 when the file was read, 0 when it cannot be opened, is older than 246,
// or holds a count or index that does not fit (the font is then unchanged).
int LoadCharacterSet(const char* path);
void FreeCharacterSet();

// The rows of the display that text may be drawn on, set after every display
// change.
extern int TextClipTop, TextClipBottom;
void SetTextClipRows(int top, int bottom);
bool CharacterSetLoaded();

// Works out a glyph's width, console width, edge directions and curve
// sides. `glyph95Width` is given to glyphs 96 and above without points.
void PrepareGlyph(Glyph& glyph, int index, float glyph95Width);

// Makes code page n current (0 when n is not below the count).
void SelectCodePage(int n);
// With `out` stores the clamped index there, else selects it.
void SetCodePageOrQuery(int n, int* out);
// The letter after a caret: "LETBJCG" select code pages 0..6 and give 0;
// "acdlqrstv" give * : \ < ? > / " |; anything else gives itself.
int DecodeEscape(int code, int* codePageOut = nullptr);

// The interface code page from the translation's tx_codepage number.
void SetInterfaceCodePage();
// The keyboard code page from the keyboard locale; announce 0 writes the
// result to deb.log, 1 shows it as a message line.
void DetectKeyboardCodePage(int announce);
// Index of the last code page with this Windows number, -1 when none.
int FindCodePage(int number);

// The glyph of the glyph table, never out of range (glyph 0 for a bad n).
const Glyph& GlyphAt(int n);

}  // namespace qov
