// What the graphics engine asks of the parts above it, which install their
// answers at start-up; without them the device runs alone and asks nothing.
// The interface's font puts its glyph batches on the device once the device
// exists and takes them back before it goes, and its page textures are
// built anew with the standard textures; a refused display change is said
// on a message line; after a display mode change the loaded track world
// builds its graphics again (its textures, meshes and buffers went with the
// old mode).
#pragma once

namespace qov {

struct GfxLinks {
  void (*deviceStarted)() = nullptr;
  void (*deviceEnding)() = nullptr;
  void (*buildFontTextures)() = nullptr;
  void (*showRefusal)(const char* text) = nullptr;
  void (*reloadWorldGraphics)() = nullptr;
  // A message line in a colour (red, green, blue).
  void (*showMessage)(const char* text, int red, int green, int blue) = nullptr;
};
extern GfxLinks GfxAbove;

}  // namespace qov
