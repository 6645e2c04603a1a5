// What the graphics device asks of the interface above it: the font puts
// its glyph batches on the device once the device exists and takes them back
// before it goes, its page textures are built anew with the standard
// textures, and a refused display change is said on a message line.
// Start-up installs the interface's answers; until then the device runs
// alone and says nothing.
#pragma once

namespace qov {

struct GfxInterfaceLinks {
  void (*deviceStarted)() = nullptr;
  void (*deviceEnding)() = nullptr;
  void (*buildFontTextures)() = nullptr;
  void (*showRefusal)(const char* text) = nullptr;
};
extern GfxInterfaceLinks GfxInterface;

}  // namespace qov
