#include "ui/font_links.h"

#include <cstdio>

#include "core/debug_log.h"

namespace qov {

FontLinks FontLink;

float FontAspectScale() { return FontLink.textAspectScale ? FontLink.textAspectScale() : 1.0f; }

uint32_t FontClockMs() { return FontLink.gameClockMs ? FontLink.gameClockMs() : 0; }

bool FontAllowDrop() { return FontLink.allowDrop ? FontLink.allowDrop() : true; }

uint32_t FontPackColour(int r, int g, int b) {
  if (FontLink.packColour) return FontLink.packColour(r, g, b);
  return 0xFF000000u | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

float FontDisplayAspect() { return FontLink.displayAspect ? FontLink.displayAspect() : 4.0f / 3.0f; }

void FontMessage(const char* text, int red, int green, int blue) {
  if (FontLink.showMessage) {
    FontLink.showMessage(text, red, green, blue);
  } else {
    WriteDebugLog(text);
  }
}

const char* FontText(const char* key, const char* english) {
  const char* text = FontLink.translate ? FontLink.translate(key) : nullptr;
  return text ? text : english;
}

}  // namespace qov
