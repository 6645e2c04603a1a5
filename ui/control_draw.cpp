// The interface layer of a frame: the controls in two passes (every box,
// marker and tint first, then every text, so that boxes and glyphs each go
// to the device in few draws), then the message lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/game_mode.h"
#include "core/rounding.h"
#include "graphics/batches.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "graphics/render_states.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/font_draw.h"
#include "ui/interface_colours.h"
#include "ui/interface_draw.h"
#include "ui/message_lines.h"
#include "ui/text_entry.h"
#include "ui/text_helpers.h"

namespace qov {

namespace {

using S = ControlStyle;

// VerticalText below takes a glyph index as the character code less 32; by that count 117 is
// character 149, the one in BULLET.
constexpr int TICK_GLYPH = 117;
constexpr int LAST_GLYPH = GLYPH_COUNT - 1;
constexpr char BULLET = '\x95';  // character 149
// The spin and scroll marks, characters of code page 0.
const char MARK_UP[] = "\x9b", MARK_DOWN[] = "\x8b", MARK_SCROLL_UP[] = "\x8f", MARK_SCROLL_DOWN[] = "\x90";
const char HELP_MARK[] = "?";
constexpr float DEGREES_PER_RADIAN = 180.0f / 3.1415927f;
constexpr float MARKER_INSET = 0.01f;       // markers and thumbs keep this far inside their bar
constexpr float MARKER_HALF_WIDTH = 0.005f;
constexpr float LABEL_INSET = 0.005f;
constexpr uint32_t MESSAGE_SHADE = 0x70000000;  // black at alpha 0x70 under each message line
// The cell order of a BitRow with the alternative bit order.
constexpr int BIT_ROW_ORDER[18] = {8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 12, 13, 11, 14, 15, 16, 17};
constexpr int BIT_ROW_CELLS = 18;
constexpr int TEXT_BUFFER = 256;

struct DrawContext {
  float mouseX, mouseY;  // screen units
  bool labelBoxes;       // a screen over a live 3D view: labels get boxes behind them
};

// The styles drawn as left or right aligned texts (the heading besides).
bool IsLabelStyle(S style) {
  switch (style) {
    case S::Label:
    case S::CursorLabel:
    case S::RightLabel:
    case S::FloatText:
    case S::MilliText:
    case S::AngleText:
    case S::IntText:
    case S::TimeText: return true;
    default: return false;
  }
}

// Compares the address, not the channel values: a control is big only when it points at this very
// entry.
bool IsBigText(const InterfaceControl& c) { return c.colour == &InterfaceColours.bigText; }

Colour* BoxColourOf(const InterfaceControl& c) {
  return IsBigText(c) ? &InterfaceColours.bigCol : &InterfaceColours.buttonCol;
}

// Needs an owned control that holds both the stored press point and the mouse's present position,
// so dragging off it gives the normal look back.
bool LooksPressed(const InterfaceControl& c, const DrawContext& d) {
  return ControlPress.code && c.owner && ControlContains(c, ControlPress.x, ControlPress.y) &&
         ControlContains(c, d.mouseX, d.mouseY);
}

uint32_t TextColour(const Colour* colour, bool pressed) {
  static const Colour white = {255, 255, 255, 0};
  const Colour& c = colour ? *colour : white;
  // The same step as PRESSED_DARKER in box_draw.cpp, so a pressed box and its text darken alike. A
  // channel of 10 stops at 0 and does not go negative.
  int lower = pressed ? 24 : 0;
  auto channel = [&](int v) { return v > lower ? v - lower : 0; };
  return PackColour(channel(c.red), channel(c.green), channel(c.blue));
}

// Where a value lies across its range, 0..1; 0 for a range of no width.
float Fraction(float v, float lo, float hi) {
  // Not clamped here: a value outside the range gives less than 0 or more than 1, and Marker
  // limits it. A reversed range works too: 7.5 between 10 and 0 gives 0.25. The finite test turns
  // a NaN value into 0.
  float f = hi != lo ? (v - lo) / (hi - lo) : 0.0f;
  return std::isfinite(f) ? f : 0.0f;
}

// Unlike std::clamp, this has a defined result when lo is above hi, as happens for a bar narrower
// than twice MARKER_INSET.
float ClampTo(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

void Marker(const InterfaceControl& c, float fraction) {
  // The inset limits the marker's centre, so at fraction 0 on a bar starting at 0 the marker spans
  // 0.005 to 0.015. Mode 3 makes it opaque over the bar.
  float x = ClampTo(c.x1 + (c.x2 - c.x1) * fraction, c.x1 + MARKER_INSET, c.x2 - MARKER_INSET);
  DrawButtonBox(&InterfaceColours.bigText, 0, x - MARKER_HALF_WIDTH, c.y1 + MARKER_INSET, x + MARKER_HALF_WIDTH,
                c.y2 - MARKER_INSET, 3, 0);
}

// The tinted panels of PanelText and BitRow: -6..-3, others none.
bool TintColour(int code, uint32_t* argb) {
  static const uint32_t TINTS[4] = {0xff504040, 0xff705050, 0xff404050, 0xff505070};
  // On false, argb is left unwritten, so callers must test the result before using it.
  if (code < -6 || code > -3) return false;
  *argb = TINTS[code + 6];
  return true;
}

// Here `text` and `param1` are the first and end positions shown and `param2` the total. With 10,
// 30 and 40 on a track from 0 to 0.4, the thumb runs from 0.1 to 0.3. A total of 0 or less draws
// no thumb and avoids the division.
void ScrollThumb(const InterfaceControl& c) {
  int total = c.param2.Int();
  if (total <= 0) return;
  float h = c.y2 - c.y1, lo = c.y1 + MARKER_INSET, hi = c.y2 - MARKER_INSET;
  float top = ClampTo(c.y1 + h * static_cast<float>(c.text.Int()) / static_cast<float>(total), lo, hi);
  float bottom = ClampTo(c.y1 + h * static_cast<float>(c.param1.Int()) / static_cast<float>(total), lo, hi);
  DrawButtonBox(&InterfaceColours.textUnselected, 0, c.x1 + MARKER_INSET, top, c.x2 - MARKER_INSET, bottom, 3, 0);
}

void BitRowCells(const InterfaceControl& c) {
  int code = c.param1.Int();
  float w = (c.x2 - c.x1) / BIT_ROW_CELLS;
  for (int i = 0; i < BIT_ROW_CELLS; ++i) {
    // The flip comes before the lookup, so a code of -6 gives the first cell the tint of -5. Each
    // pair stays closed under the flip, so a code outside -6..-3 returns at the first cell with
    // nothing drawn.
    code ^= 1;  // -6 and -5, or -4 and -3, alternate
    uint32_t argb;
    if (!TintColour(code, &argb)) return;
    float x = c.x1 + w * static_cast<float>(i);
    AddFilledRect(x, c.y1, x + w, c.y2, argb);
  }
}

void HeadingTab(const InterfaceControl& c) {
  const char* text = c.text.Text();
  // The 0.6 and 0.125 must match the heading's factors in DrawLabel, or the tab no longer fits its
  // text. For a height of 0.1, s is 0.06, k is 0.0075 and the tab's slant comes to 0.01.
  float s = 0.6f * (c.y2 - c.y1);
  float k = 0.125f * s;
  float w = (text ? TextWidth(text, s / 2, c.codePage) : 0.0f) + k;
  float room = c.x2 - c.x1;
  if (w > room && w > 0) {
    k *= room / w;
    w = room;
  }
  // DrawHeadingTab starts at the screen's top left corner itself, so x1 and y1 count only through
  // the sizes worked out above.
  DrawHeadingTab(w, 4.0f / 3.0f * k, c.y2);
}

// The box, marker or tint of one control.
void DrawBoxes(const InterfaceControl& c, const DrawContext& d) {
  int pressed = LooksPressed(c, d) ? 1 : 0;
  auto box = [&](const Colour* colour, int mode, int big) { DrawButtonBox(colour, pressed, c.x1, c.y1, c.x2, c.y2, mode, big); };
  switch (c.style) {
    case S::PressButton:
    case S::Button:
    case S::TextField:
    case S::ByteUp:
    case S::ByteDown:
    case S::ShortUp:
    case S::ShortDown:
    case S::FloatUp:
    case S::FloatDown:
    // The big flag selects BigAlpha in place of ButtonAlpha. The next group passes 0, so there a
    // big-text control takes the bigCol colour but keeps ButtonAlpha.
    case S::TimeButton: box(BoxColourOf(c), 0, IsBigText(c)); break;
    case S::HiddenTextField:
    case S::CycleButton:
    case S::ToggleButton:
    case S::ChoiceButton:
    case S::HelpButton:
    case S::ScrollUp:
    case S::ScrollDown:
    case S::IntButton:
    case S::GlyphButton: box(BoxColourOf(c), 0, 0); break;
    case S::CheckBox:
    // The control's own colour is the fill here, made opaque by a mode of 2 or more; a null colour
    // gives white.
    case S::ColourSwatch: box(c.colour, 2, 0); break;
    case S::CornerButton: box(c.colour, 3, 0); break;
    case S::FloatBar:
    case S::MilliBar:
    case S::AngleBar:
      box(BoxColourOf(c), 0, IsBigText(c));
      // For the bars, `text` and `param1` hold the ends of the range instead of a caption, and
      // `value` must point at the live variable, which is read anew at each draw.
      Marker(c, Fraction(*c.value.Ptr<float>(), c.text.Float(), c.param1.Float()));
      break;
    case S::ColourChannelBar:
      box(c.colour, 0, 0);
      Marker(c, Fraction(*c.value.Ptr<uint8_t>(), float(c.text.Int()), float(c.param1.Int())));
      break;
    case S::ByteSlider:
      box(BoxColourOf(c), 0, 0);
      Marker(c, Fraction(*c.value.Ptr<uint8_t>(), c.byteMin, c.byteMax));
      break;
    case S::ShortSlider: {
      box(BoxColourOf(c), 0, 0);
      // A scaled slider spans 0..65534 whatever its own limits are, so 32767 puts the marker
      // exactly in the middle. A value of 65535 lands just past 1 and Marker holds it in.
      float lo = c.scaled ? 0.0f : float(Rounded(c.text.Float()));
      float hi = c.scaled ? 65534.0f : float(Rounded(c.param1.Float()));
      Marker(c, Fraction(*c.value.Ptr<uint16_t>(), lo, hi));
      break;
    }
    case S::ScrollTrack:
      box(BoxColourOf(c), 0, 0);
      ScrollThumb(c);
      break;
    case S::PanelText: {
      uint32_t argb;
      // `param1` has two uses in this style: -6..-3 picks a tint, while 0 or more is a cursor
      // position for BoxText. One panel therefore has a tint or a cursor, not both.
      if (TintColour(c.param1.Int(), &argb)) AddFilledRect(c.x1, c.y1, c.x2, c.y2, argb);
      break;
    }
    case S::FlatRect: AddFilledRect(c.x1, c.y1, c.x2, c.y2, c.value.Colour()); break;
    case S::BitRow: BitRowCells(c); break;
    case S::Heading: HeadingTab(c); break;
    default:
      // Equal x1 and x2 mark a label without a set width: it gets no box here, and DrawLabel does
      // not squeeze its text.
      if (IsLabelStyle(c.style) && d.labelBoxes && c.x1 != c.x2) box(&InterfaceColours.bigCol, 0, 0);
      break;
  }
}

// The text of a label style, formatted into `buffer` where it has to be.
const char* LabelText(const InterfaceControl& c, char* buffer) {
  // The result is either the control's own string or `buffer`, so it must be used while the
  // caller's buffer lives. The format has to match the type its style passes, and longer output is
  // cut at 255 characters.
  const char* format = c.text.Text();
  switch (c.style) {
    case S::FloatText:
      if (!format) return nullptr;
      // A `param2` of 2 says that the format has a second conversion, filled from `param1`.
      if (c.param2.Int() == 2) {
        snprintf(buffer, TEXT_BUFFER, format, double(c.value.Float()), double(c.param1.Float()));
      } else {
        snprintf(buffer, TEXT_BUFFER, format, double(c.value.Float()));
      }
      return buffer;
    case S::MilliText:
      if (!format) return nullptr;
      // The value is in thousandths: 2500 is shown as 2.5.
      snprintf(buffer, TEXT_BUFFER, format, double(c.value.Float() * 0.001f));
      return buffer;
    case S::AngleText:
      if (!format) return nullptr;
      snprintf(buffer, TEXT_BUFFER, format, double(c.value.Float() * DEGREES_PER_RADIAN));
      return buffer;
    case S::IntText:
      if (!format) return nullptr;
      snprintf(buffer, TEXT_BUFFER, format, c.value.Int());
      return buffer;
    case S::TimeText:
      // A null format is allowed here, unlike in the styles above; the flag passed tells whether
      // there is a non-empty one.
      FormatLapTime(buffer, TEXT_BUFFER, format, format && *format, c.value.Int());
      return buffer;
    default: return format;
  }
}

void DrawLabel(const InterfaceControl& c, const DrawContext& d) {
  char buffer[TEXT_BUFFER];
  const char* text = LabelText(c, buffer);
  if (!text || !*text) return;
  bool heading = c.style == S::Heading;
  float size = (heading ? 0.6f : 0.85f) * (c.y2 - c.y1);
  float slant = heading ? 0.125f * size : 0.0f;
  const Colour* colour = c.colour;
  // Over a live view the text changes to the colour that goes with its box. A `param2` of 1 or the
  // title grey keeps the control's own colour, though the box is still drawn.
  if (d.labelBoxes && c.param2.Int() != 1 && c.x1 != c.x2 && colour != &InterfaceColours.titleGrey) {
    colour = &InterfaceColours.bigText;
  }
  float w = size / 2;
  float room = c.x2 - c.x1 - 2 * LABEL_INSET;
  if (room < 0) room = 0;
  float width = TextWidth(text, w, c.codePage);
  // The slant counts as width, because a leaning heading reaches that much further to the right.
  if (c.x1 != c.x2 && width + slant > room && width + slant > 0) {
    // Narrower characters, the height kept.
    float k = room / (width + slant);
    // All three shrink by one factor so that they still add up to the room: width 0.38 and slant
    // 0.02 in a room of 0.3 give k = 0.75, hence 0.285 and 0.015.
    w *= k;
    slant *= k;
    width *= k;
  }
  float x = c.style == S::RightLabel ? c.x2 - LABEL_INSET - width : c.x1 + LABEL_INSET;
  float y = (c.y1 + c.y2) / 2 - size / 2;
  // Only CursorLabel keeps a cursor in `param1`; FloatText, for one, may hold its second number
  // there.
  int cursor = c.style == S::CursorLabel ? c.param1.Int() : CURSOR_NONE;
  // GlyphSlant is shared by all text drawing, so it goes back to 0 after this text; otherwise
  // later texts would lean too.
  GlyphSlant = slant;
  DrawText(text, x, y, w, size, TextColour(colour, false), cursor, c.codePage);
  GlyphSlant = 0;
}

// One bullet per character of a masked text; `cursor` (a byte position in
// the coded text) becomes the bullet before which it stands.
const char* Bullets(const char* text, int* cursor, char* buffer) {
  char plain[ENTRY_CELLS + 1];
  // Counting decoded characters rather than bytes keeps the codes inside the text from showing as
  // extra bullets. The bullets and their terminator must fit the caller's TEXT_BUFFER bytes.
  int n = DecodeCodedText(nullptr, plain, ENTRY_CELLS, text, 0);
  memset(buffer, BULLET, size_t(n));
  buffer[n] = 0;
  if (*cursor >= 0 && text) {
    char before[ENTRY_CELLS + 1];
    // Decodes only the part before the cursor and takes its character count as the new position: 5
    // bytes that decode to 3 characters put the cursor at bullet index 3. A cursor past the end is
    // taken as the end.
    size_t bytes = strlen(text);
    size_t upTo = size_t(*cursor) < bytes ? size_t(*cursor) : bytes;
    if (upTo > ENTRY_CELLS) upTo = ENTRY_CELLS;
    memcpy(before, text, upTo);
    before[upTo] = 0;
    *cursor = DecodeCodedText(nullptr, plain, ENTRY_CELLS, before, 0);
  }
  return buffer;
}

// The text of a box style, and the code page it is drawn in.
const char* BoxText(const InterfaceControl& c, char* buffer, int* codePage, int* cursor) {
  *codePage = c.codePage;
  *cursor = CURSOR_NONE;
  switch (c.style) {
    case S::PressButton:
    case S::CornerButton:
    case S::Button:
    case S::TextField: return c.text.Text();
    case S::PanelText:
      if (c.param1.Int() >= 0) *cursor = c.param1.Int();
      return c.text.Text();
    case S::HiddenTextField: return Bullets(c.text.Text(), cursor, buffer);
    case S::HiddenPanelText:
      *cursor = c.param1.Int() >= 0 ? c.param1.Int() : CURSOR_NONE;
      return Bullets(c.text.Text(), cursor, buffer);
    case S::CycleButton:
    case S::ToggleButton: {
      // The list holds addresses of string variables, not the strings, so a variable given another
      // text shows it at the next draw.
      const char** const* list = c.text.Ptr<const char** const>();
      const int* v = c.value.Ptr<int>();
      if (!list || !v) return nullptr;
      int index = *v;
      if (c.style == S::ToggleButton) {
        // For a toggle, `param1` is a bit mask and the list needs two entries: value 6 with mask 4
        // picks entry 1. For a cycle button it is the length of the list.
        index = (*v & c.param1.Int()) ? 1 : 0;
      } else if (index < 0 || index >= c.param1.Int()) {
        return nullptr;  // a value outside the list shows nothing
      }
      return list[index] ? *list[index] : nullptr;
    }
    case S::ChoiceButton: {
      const char** variable = c.text.Ptr<const char*>();
      return variable ? *variable : nullptr;
    }
    case S::HelpButton: return HELP_MARK;
    case S::ByteUp:
    case S::ShortUp:
    // The marks are fixed to page 0 whatever page the control has, since the same byte can be
    // another character elsewhere.
    case S::FloatUp: *codePage = 0; return MARK_UP;
    case S::ByteDown:
    case S::ShortDown:
    case S::FloatDown: *codePage = 0; return MARK_DOWN;
    case S::ScrollUp: *codePage = 0; return MARK_SCROLL_UP;
    case S::ScrollDown: *codePage = 0; return MARK_SCROLL_DOWN;
    case S::IntButton:
      if (!c.text.Text()) return nullptr;
      snprintf(buffer, TEXT_BUFFER, c.text.Text(), c.value.Int());
      return buffer;
    case S::TimeButton:
      FormatLapTime(buffer, TEXT_BUFFER, c.text.Text(), c.text.Text() && *c.text.Text(), c.value.Int());
      return buffer;
    // Bars, sliders and other styles without text end here, and the null makes DrawBoxText stop.
    default: return nullptr;
  }
}

void DrawBoxText(const InterfaceControl& c, const DrawContext& d) {
  char buffer[TEXT_BUFFER];
  int codePage, cursor;
  const char* text = BoxText(c, buffer, &codePage, &cursor);
  // An empty text still goes on when it has a cursor, so that an empty entry field shows where
  // typing will go.
  if (!text || (!*text && cursor < 0)) return;
  float h = c.y2 - c.y1;
  // The 0.099 is also the limit at which DrawButtonBox, for a wide enough box, changes to the
  // wider bevel, so the text takes a smaller share there: height 0.1 gives 0.07, height 0.08 gives
  // 0.068.
  float size = c.style == S::CornerButton ? 0.55f * h : h >= 0.099f ? 0.7f * h : 0.85f * h;
  float w = size / 2;
  float room = c.x2 - c.x1 - 0.02f;
  float width = TextWidth(text, w, codePage);
  if (width > room && width > 0) {
    // Only the character width shrinks. With no room left it becomes 0, never negative, which
    // would mirror the text.
    w *= (room > 0 ? room : 0) / width;
    width = room > 0 ? room : 0;
  }
  // A corner button is filled with its own colour, so text in that colour would vanish.
  const Colour* colour = c.style == S::CornerButton ? &NamedColours[COLOUR_BLACK] : c.colour;
  DrawText(text, (c.x1 + c.x2) / 2 - width / 2, (c.y1 + c.y2) / 2 - size / 2, w, size,
           TextColour(colour, LooksPressed(c, d)), cursor, codePage);
}

// A glyph of the glyph table centred on x.
void CentredGlyph(int glyph, float cx, float top, float w, float h, uint32_t colour) {
  // A glyph's width counts in sevenths of w: width 5 at w = 0.07 covers 0.05, so it starts 0.025
  // left of cx.
  DrawGlyph(glyph, cx - w * GlyphAt(glyph).width / 7.0f / 2.0f, top, w, h, colour);
}

void DrawGlyphs(const InterfaceControl& c) {
  float h = c.y2 - c.y1, cx = (c.x1 + c.x2) / 2, cy = (c.y1 + c.y2) / 2;
  uint32_t colour = TextColour(c.colour, false);
  switch (c.style) {
    case S::CheckBox:
    case S::ColourSwatch:
      // `text` is the on/off flag here. The tick is white because the control's colour already
      // fills the box.
      if (c.text.Int()) CentredGlyph(TICK_GLYPH, cx, c.y1, h / 2, h, TextColour(nullptr, false));
      break;
    case S::VerticalText: {
      const char* text = c.text.Text();
      float size = 0.25f * h;
      // At most three characters, each a quarter of the height, stacked around the middle. Bytes
      // go straight to glyph indices without code page decoding; one below 32 draws nothing but
      // keeps its row.
      for (int i = 0; text && i < 3 && text[i]; ++i) {
        int glyph = static_cast<unsigned char>(text[i]) - 32;
        if (glyph >= 0) CentredGlyph(glyph, cx, cy - 1.5f * size + size * static_cast<float>(i), size, size, colour);
      }
      break;
    }
    case S::BitRow: {
      int mask = c.text.Int();
      float w = (c.x2 - c.x1) / BIT_ROW_CELLS, size = 0.75f * h;
      for (int i = 0; i < BIT_ROW_CELLS; ++i) {
        // The alternative order only moves bits between cells, each of the 18 appearing once: cell
        // 0 shows bit 8, cell 1 bit 0 and cell 10 bit 7.
        int bit = c.param2.Int() == 2 ? BIT_ROW_ORDER[i] : i;
        if ((mask >> bit) & 1) CentredGlyph(TICK_GLYPH, c.x1 + w * (float(i) + 0.5f), cy - size / 2, size / 2, size, colour);
      }
      break;
    }
    case S::GlyphButton: {
      int glyph = c.text.Int(), accent = c.param1.Int();
      // The two factors are 3/23 and 20/23 and add up to 1, so the glyph reaches the lower edge
      // and leaves a strip on top. A nonzero `param2` raises the accent into that strip.
      float top = c.y1 + 0.1304348f * h, height = 0.86956525f * h;
      if (glyph < 0 || glyph > LAST_GLYPH) break;
      CentredGlyph(glyph, cx, top, h / 2, height, colour);
      // An accent outside the table, such as -1, means none. An invalid main glyph has already
      // left the case, so an accent is not drawn alone.
      if (accent >= 0 && accent <= LAST_GLYPH) {
        CentredGlyph(accent, cx, c.param2.Int() ? c.y1 : top, h / 2, height, colour);
      }
      break;
    }
    default: break;
  }
}

// The text or glyphs of one control.
void DrawTexts(const InterfaceControl& c, const DrawContext& d) {
  if (c.style == S::Heading || IsLabelStyle(c.style)) {
    DrawLabel(c, d);
    return;
  }
  switch (c.style) {
    case S::CheckBox:
    case S::ColourSwatch:
    case S::VerticalText:
    case S::BitRow:
    case S::GlyphButton: DrawGlyphs(c); break;
    default: DrawBoxText(c, d); break;
  }
}

bool DrawsMessageLine(const MessageLine& line) { return line.text[0] && !line.hidden; }

// Each visible line from the top edge down, the history first when shown.
template <typename Visit>
void ForEachShownLine(Visit visit) {
  // Only drawn lines move y on, so hidden and empty ones leave no gap. Both passes of
  // DrawMessageLines use this walk, which keeps each shade under its text.
  float y = -1.0f, h = MsgTextSize;
  if (ShowMessageHistory) {
    for (const MessageLine& line : MessageLines.history) {
      if (!DrawsMessageLine(line)) continue;
      visit(line, y);
      y += h;
    }
  }
  for (const MessageLine& line : MessageLines.lines) {
    if (!DrawsMessageLine(line)) continue;
    visit(line, y);
    y += h;
  }
}

void DrawMessageLines() {
  float h = MsgTextSize;
  ForEachShownLine([&](const MessageLine& line, float y) {
    AddFilledRect(-1.0f, y, -1.0f + TextWidth(line.text, h / 2, line.codePage) + 0.1f * h, y + h, MESSAGE_SHADE);
  });
  // The shades must reach the device before the text, since both use the screen batch; the reset
  // makes the font bind its page again.
  FlushQuadBatch();
  ResetTextBatch();
  ForEachShownLine([&](const MessageLine& line, float y) {
    DrawText(line.text, -1.0f, y, h / 2, h, 0xFF000000u | TextColour(line.colour, false), CURSOR_NONE,
             line.codePage);
  });
  FlushTextBatch();
}

}  // namespace

void DrawControls() {
  GfxSetBlendMode(1, 1, 1, 0);
  int top = TopBackgroundMode();
  DrawContext d{MouseUnitX(ControlMouseX), MouseUnitY(ControlMouseY),
                (LessonPhase == 0 || LessonPhase == 1) && top != 0 && top != 1};
  // The screens' controls, then a popup's over them, each boxes first.
  const int first = std::clamp(Controls.raisedFirst, 0, Controls.count);
  // Clamping `end` from `first` turns a bad range into an empty one: with 10 controls and
  // raisedFirst 12, both become 10 and everything is drawn in the lower layer.
  const int end = std::clamp(Controls.raisedEnd, first, Controls.count);
  for (int layer = 0; layer < 2; ++layer) {
    // Layer 0 takes the controls outside the raised range, layer 1 those inside. The lower layer's
    // texts are flushed before the popup's boxes, so they cannot show through on top of it.
    auto drawn = [&](int i) { return (i >= first && i < end) == (layer == 1); };
    if (layer == 1 && first == end) break;
    for (int i = 0; i < Controls.count; ++i) {
      if (drawn(i)) DrawBoxes(Controls.controls[i], d);
    }
    FlushQuadBatch();
    // The boxes took the screen batch: the font binds its page anew.
    ResetTextBatch();
    for (int i = 0; i < Controls.count; ++i) {
      if (drawn(i)) DrawTexts(Controls.controls[i], d);
    }
    FlushTextBatch();
  }
  GfxSetBlendMode(0, 1, 1, 0);
}

void DrawInterface() {
  // Fog is not switched on again in this function.
  if (FogEnabled) GfxSetFogEnable(0);
  // Interface textures are drawn sharp.
  float bias = BiasMip;
  BiasMip = -1.0f;
  DrawControls();
  // Runs before both passes over the lines, so the shades and the texts are drawn from the same
  // set.
  ExpireMessageLines();
  // DrawControls left the blend mode reset, so the message shades need it set again.
  GfxSetBlendMode(1, 1, 1, 0);
  DrawMessageLines();
  GfxSetBlendMode(0, 1, 1, 0);
  BiasMip = bias;
}

}  // namespace qov
