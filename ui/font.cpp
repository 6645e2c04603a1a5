/*
 * Reads the character set file into the shared Font, checking counts and indices as they arrive,
 * and keeps the choice of code page that drawing and measuring follow. Widths, edge directions and
 * curve sides are worked out once, at load. A load puts the interface and keyboard pages back to
 * 0, so SetInterfaceCodePage and DetectKeyboardCodePage have to run after LoadCharacterSet.
 * Loading hooks up the code page queries and the console text drawer, keyboard detection the text
 * input converter, and FreeCharacterSet unhooks all three.
 */
#include "ui/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/data_file.h"
#include "core/debug_log.h"
#include "core/rounding.h"
#include "platform/events.h"
#include "platform/keyboard_locale.h"
#include "ui/code_page.h"
#include "ui/code_page_unicode.h"
#include "ui/font_gdi.h"
#include "ui/font_links.h"

namespace qov {

CharacterSet Font;

namespace {

constexpr float PI = 3.14159265358979f;
// What the caret-code helpers ask of the loaded font.
int InterfacePageIndex() { return Font.interfaceCodePage; }
int KeyboardPageIndex() { return Font.keyboardCodePage; }
int PageForNumber(int number) { return std::max(FindCodePage(number), 0); }
const CodePageQueries FONT_CODE_PAGES = {InterfacePageIndex, KeyboardPageIndex, PageForNumber};

bool Finite(float v) { return std::isfinite(v); }

// A count of records of `size` bytes that must fit what is left of the file
// and, for the 16-bit counts of the glyph, below 65536.
bool ReadCount(DataFile& file, int size, int32_t limit, int32_t* count) {
  *count = file.ReadInt();
  // Dividing the bytes left avoids the overflow that multiplying the count could bring: with 100
  // bytes left and records of 8, at most 12 fit. Callers resize their vectors only after this
  // test.
  if (*count < 0 || *count > limit || static_cast<size_t>(*count) > file.Remaining() / static_cast<size_t>(size)) {
    file.SetOverrun();
    return false;
  }
  return true;
}

bool ReadIndex(DataFile& file, int32_t count, int32_t* index) {
  *index = file.ReadInt();
  return *index >= 0 && *index < count;
}

// One glyph record; false on a count or index out of range.
bool ReadGlyph(DataFile& file, Glyph& glyph) {
  if (!glyph.Read(file)) return false;
  int32_t points = glyph.Count();
  int32_t n;
  if (!ReadCount(file, 8, 65535, &n)) return false;
  glyph.edgeCount = static_cast<uint16_t>(n);
  glyph.edges.resize(static_cast<size_t>(n));
  for (GlyphEdge& edge : glyph.edges) {
    if (!ReadIndex(file, points, &edge.a) || !ReadIndex(file, points, &edge.b)) return false;
  }
  if (!ReadCount(file, 12, 65535, &n)) return false;
  glyph.triangleCount = static_cast<uint16_t>(n);
  glyph.triangles.resize(static_cast<size_t>(n) * 3);
  for (int32_t& corner : glyph.triangles) {
    if (!ReadIndex(file, points, &corner)) return false;
  }
  if (!ReadCount(file, 40, 65535, &n)) return false;
  glyph.curveCount = static_cast<uint16_t>(n);
  glyph.curves.resize(static_cast<size_t>(n));
  for (GlyphCurve& curve : glyph.curves) {
    if (!ReadIndex(file, glyph.edgeCount, &curve.edgeA) || !ReadIndex(file, glyph.edgeCount, &curve.edgeB)) {
      return false;
    }
    curve.flagA = file.ReadInt();
    curve.flagB = file.ReadInt();
    for (GlyphCurveSide& side : curve.sides) {
      side.tag = file.ReadInt();
      side.startAngle = file.ReadFloat();
      side.endAngle = file.ReadFloat();
      if (!Finite(side.startAngle) || !Finite(side.endAngle)) return false;
    }
  }
  file.ReadBytes(glyph.console, CONSOLE_BITMAP_BYTES);
  return !file.Overrun();
}

// The code page that old files get: characters 32..191 on glyphs 0..159,
// the rest on glyph 95.
CodePage DefaultCodePage() {
  CodePage page;
  page.number = 1252;
  for (int c = 32; c < 256; ++c) {
    page.entries[c - 32].glyph = static_cast<uint16_t>(c < 192 ? c - 32 : 95);
  }
  return page;
}

bool ReadCodePages(DataFile& file, std::vector<CodePage>& pages) {
  int32_t count;
  // At least one page is required, because LoadCharacterSet takes the address of page 0 without
  // asking.
  if (!ReadCount(file, CODE_PAGE_BYTES, INT32_MAX, &count) || count < 1) return false;
  pages.resize(static_cast<size_t>(count));
  for (CodePage& page : pages) {
    page.number = file.ReadInt();
    for (CodePageEntry& entry : page.entries) {
      // The mask undoes a sign extension, so 0xFFFF counts as 65535 and is refused. The accent is
      // one byte, at most 255, and needs no such check.
      int glyph = file.ReadShort() & 0xFFFF;
      if (glyph >= GLYPH_COUNT) return false;
      entry.glyph = static_cast<uint16_t>(glyph);
      entry.accent = static_cast<uint8_t>(file.ReadByte());
      entry.raised = static_cast<uint8_t>(file.ReadByte());
    }
  }
  return !file.Overrun();
}

// Goes from the middle of the edge half its length along edge.direction, which must be set
// already. With turn 0, sign 1 gives point b and sign -1 point a; a turn of pi swaps them. For a =
// (0, 0) and b = (4, 0), sign 1 goes from (2, 0) to (4, 0).
PointF EdgeEnd(const Glyph& glyph, const GlyphEdge& edge, float turn, float sign) {
  PointF a = glyph.points[static_cast<size_t>(edge.a)];
  PointF b = glyph.points[static_cast<size_t>(edge.b)];
  float half = std::hypot(b.x - a.x, b.y - a.y) / 2;
  float angle = edge.direction + turn;
  return {(a.x + b.x) / 2 + sign * half * std::cos(angle), (a.y + b.y) / 2 + sign * half * std::sin(angle)};
}

// With both flags nonzero, side 0 runs from point b of edgeA to point a of edgeB, and side 1 from
// point a of edgeA to point b of edgeB.
void PrepareCurve(const Glyph& glyph, GlyphCurve& curve) {
  const GlyphEdge& a = glyph.edges[static_cast<size_t>(curve.edgeA)];
  const GlyphEdge& b = glyph.edges[static_cast<size_t>(curve.edgeB)];
  float turnA = curve.flagA == 0 ? PI : 0;
  float turnB = (curve.flagB == 0 ? PI : 0) + PI;  // the far edge is walked back
  for (int k = 0; k < 2; ++k) {
    float sign = k == 0 ? 1.0f : -1.0f;
    curve.start[k] = EdgeEnd(glyph, a, turnA, sign);
    curve.end[k] = EdgeEnd(glyph, b, turnB, sign);
    float chord = std::hypot(curve.end[k].x - curve.start[k].x, curve.end[k].y - curve.start[k].y);
    // The offset is 0 at both ends. The slopes are scaled by the chord because t covers its whole
    // length in 0..1: an angle of pi / 4 on a chord of 4 gives 4 per unit of t.
    curve.offset[k].SetHermite(0, 0, std::tan(curve.sides[k].startAngle) * chord,
                               std::tan(curve.sides[k].endAngle) * chord);
  }
}

void Announce(int announce, const char* name) {
  char text[96];
  if (announce) {
    snprintf(text, sizeof text, "%s : %s", FontText("3a_heyb_hdr", "Keyboard"),
             name ? name : FontText("3a_unkntype", "unknown"));
    FontMessage(text, 148, 148, 148);
  } else {
    snprintf(text, sizeof text, "%s : %s", "kb", name ? name : "?");
    WriteDebugLog(text);
  }
}

}  // namespace


void PrepareGlyph(Glyph& glyph, int index, float glyph95Width) {
  float width = 1.0f;
  for (const PointF& p : glyph.points) width = std::max(width, p.x);
  if (index >= 96 && glyph.points.empty()) width = glyph95Width;
  glyph.width = width;
  float console = 9.0f * width / 7.0f;
  // A width of 3 gives 3.86 and so 4 pixels. The limit of 9 keeps 11 rows within the 100 bytes of
  // the bitmap.
  glyph.consoleWidth = console >= 9.0f ? 9 : Rounded(console);
  for (GlyphEdge& edge : glyph.edges) {
    PointF a = glyph.points[static_cast<size_t>(edge.a)];
    PointF b = glyph.points[static_cast<size_t>(edge.b)];
    edge.direction = std::atan2(b.y - a.y, b.x - a.x);
  }
  // Curve sides are built from edge.direction, so this has to follow the loop above.
  for (GlyphCurve& curve : glyph.curves) PrepareCurve(glyph, curve);
}

int LoadCharacterSet(const char* path) {
  DataFile file;
  int header = 0, version = 0;
  if (!file.Open(nullptr, path, "KWCHAR", &header, &version, FONT_VERSION)) return 0;
  if (version < FONT_OLDEST_VERSION) return 0;
  auto glyphs = std::make_unique<Glyph[]>(GLYPH_COUNT);
  int records = version >= FONT_VERSION ? GLYPH_COUNT : 224;
  for (int i = 0; i < records; ++i) {
    if (!ReadGlyph(file, glyphs[i])) {
      WriteDebugLogf("Bad glyph %d in %s", i, path);
      return 0;
    }
  }
  // Ascending order matters: glyph 95 has its width before glyphs 96 and up borrow it. Glyphs 224
  // and up of an old file have no points and borrow it too.
  for (int i = 0; i < GLYPH_COUNT; ++i) PrepareGlyph(glyphs[i], i, glyphs[95].width);
  std::vector<CodePage> pages;
  if (version >= FONT_VERSION) {
    if (!ReadCodePages(file, pages)) {
      WriteDebugLogf("Bad code page table in %s", path);
      return 0;
    }
  } else {
    pages.push_back(DefaultCodePage());
  }
  // Font is replaced only after both tables have passed, so a failed load leaves the old font in
  // use. The current pointer must be set again, since the pages it pointed into are gone.
  Font.glyphs = std::move(glyphs);
  Font.codePages = std::move(pages);
  Font.current = &Font.codePages[0];
  Font.interfaceCodePage = 0;
  Font.keyboardCodePage = 0;
  SetCodePageQueries(&FONT_CODE_PAGES);
  SetConsoleTextDrawer(DrawConsoleText);
  if (version < FONT_VERSION) FontMessage("Warning : created default codepage", 250, 140, 120);
  return 1;
}

int TextClipTop = 0, TextClipBottom = 0;

void SetTextClipRows(int top, int bottom) {
  TextClipTop = top;
  TextClipBottom = bottom;
}

void FreeCharacterSet() {
  SetCodePageQueries(nullptr);
  SetConsoleTextDrawer(nullptr);
  SetTextInputConverter(nullptr);
  Font.glyphs.reset();
  Font.codePages.clear();
  Font.current = nullptr;
  Font.interfaceCodePage = 0;
  Font.keyboardCodePage = 0;
}

bool CharacterSetLoaded() { return Font.glyphs != nullptr; }

const Glyph& GlyphAt(int n) {
  static const Glyph empty;
  if (!Font.glyphs) return empty;
  return Font.glyphs[n >= 0 && n < GLYPH_COUNT ? n : 0];
}

void SelectCodePage(int n) { SetCodePageOrQuery(n, nullptr); }

void SetCodePageOrQuery(int n, int* out) {
  int count = static_cast<int>(Font.codePages.size());
  // With no pages loaded the index becomes 0 and the current page null.
  if (n < 0 || n >= count) n = 0;
  if (out) {
    *out = n;
  } else {
    Font.current = count ? &Font.codePages[static_cast<size_t>(n)] : nullptr;
  }
}

int DecodeEscape(int code, int* codePageOut) {
  // Without codePageOut a page letter changes Font.current itself. A page the font lacks falls
  // back to 0: with one page loaded, E asks for page 1 and gets page 0.
  int page = CodePageOfLetter(code);
  if (page >= 0) {
    SetCodePageOrQuery(page, codePageOut);
    return 0;
  }
  // The characters that file names cannot hold, by their escape letters.
  if (code > 0 && code < 128) {
    // The range is tested before the cast, as 0x161 would otherwise shrink to 0x61, the letter a.
    if (const char escaped = FileNameEscapedCharacter(static_cast<char>(code))) return escaped;
  }
  return code;
}

int FindCodePage(int number) {
  int found = -1;
  for (size_t i = 0; i < Font.codePages.size(); ++i) {
    if (Font.codePages[i].number == number) found = static_cast<int>(i);
  }
  return found;
}

void SetInterfaceCodePage() {
  int index = FindCodePage(atoi(FontText("tx_codepage", "1252")));
  if (index < 0) {
    index = 0;
    FontMessage("Warning : translation uses an unknown codepage", 250, 140, 120);
  }
  Font.interfaceCodePage = index;
  SelectCodePage(index);
}

namespace {
// Typed characters become bytes of the keyboard's code page.
int KeyboardTextConverter(uint32_t codePoint) {
  // The number is looked up on each call, so a change of keyboard page takes effect without
  // installing the converter again.
  int number = Font.codePages.empty() ? 1252 : Font.codePages[static_cast<size_t>(Font.keyboardCodePage)].number;
  return UnicodeToCodePage(number, codePoint);
}
}  // namespace

void DetectKeyboardCodePage(int announce) {
  int index = FindCodePage(KeyboardAnsiCodePage());
  // A layout whose code page the font lacks uses page 0 and is announced without a name.
  Font.keyboardCodePage = index < 0 ? 0 : index;
  SetTextInputConverter(KeyboardTextConverter);
  Announce(announce, index < 0 ? nullptr : CodePageName(index));
}

}  // namespace qov
