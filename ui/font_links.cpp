/*
 * Answers the font's questions about clock, colours, display shape, messages and translations. A
 * function uses its FontLink pointer when one is set and otherwise the program's own globals,
 * tables or calls. The pointers are tested at every call, so a link takes effect as soon as it is
 * set.
 */
#include "ui/font_links.h"

#include <cstdio>

#include "core/config.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

FontLinks FontLink;

float FontAspectScale() { return FontLink.textAspectScale ? FontLink.textAspectScale() : TextAspectScale; }

uint32_t FontClockMs() { return FontLink.gameClockMs ? FontLink.gameClockMs() : GameClockMs; }

bool FontAllowDrop() { return FontLink.allowDrop ? FontLink.allowDrop() : AllowDrop != 0; }

uint32_t FontPackColour(int r, int g, int b) {
  return FontLink.packColour ? FontLink.packColour(r, g, b) : PackColour(r, g, b);
}

float FontDisplayAspect() {
  if (FontLink.displayAspect) return FontLink.displayAspect();
  // Both sizes must be positive, which also keeps the division away from zero.
  return DisplayWidth > 0 && DisplayHeight > 0 ? float(DisplayWidth) / float(DisplayHeight) : 4.0f / 3.0f;
}

void FontMessage(const char* text, int red, int green, int blue) {
  if (FontLink.showMessage) {
    FontLink.showMessage(text, red, green, blue);
    return;
  }
  // Message lines keep a pointer to their colour: use the named record.
  for (Colour& colour : NamedColours) {
    if (colour.red == red && colour.green == green && colour.blue == blue) {
      ShowMessage(text, &colour, -1);
      return;
    }
  }
  // A colour equal to no named record is shown in pastel red.
  ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
}

const char* FontText(const char* key, const char* english) {
  const char* text = nullptr;
  if (FontLink.translate) {
    text = FontLink.translate(key);
  } else if (const TextTableEntry* entry = FindTextEntry(key)) {
    // The entry holds the address of the text pointer, so the text current at this call is read; a
    // null one gives the English text.
    text = *entry->variable;
  }
  return text ? text : english;
}

}  // namespace qov
