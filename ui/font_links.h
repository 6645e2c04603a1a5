// What the font reads from the subsystems around it. The graphics engine
// points these at its texture upload and display size when it starts. Until
// then the defaults below apply, which suit a program without a display.
// The rest go straight to their owners unless a test points them elsewhere.
#pragma once
#include <cstdint>

namespace qov {

struct FontLinks {
  float (*textAspectScale)() = nullptr;           // default: TextAspectScale
  uint32_t (*gameClockMs)() = nullptr;            // default: GameClockMs
  bool (*allowDrop)() = nullptr;                  // default: "Allow Drop " of cfg.txt
  uint32_t (*packColour)(int r, int g, int b) = nullptr;  // default: PackColour
  float (*displayAspect)() = nullptr;             // width / height; default 4/3
  // The texture size limit of the graphics options, lowered to 512 while the
  // font pages are made.
  int* textureSizeLimit = nullptr;
  // Uploads a 32-bit page image (0xAARRGGBB, size x size) as a texture;
  // false when it cannot be made. Default: keeps it in FontPageImages.
  bool (*createTexture)(const char* name, const uint32_t* pixels, int size) = nullptr;
  // A message line in a colour. Default: ShowMessage in the named colour.
  void (*showMessage)(const char* text, int red, int green, int blue) = nullptr;
  // The current text of a text key. Default: the text table.
  const char* (*translate)(const char* key) = nullptr;
};

extern FontLinks FontLink;

// The defaults applied.
float FontAspectScale();
uint32_t FontClockMs();
bool FontAllowDrop();
uint32_t FontPackColour(int r, int g, int b);
float FontDisplayAspect();
void FontMessage(const char* text, int red, int green, int blue);
const char* FontText(const char* key, const char* english);

}  // namespace qov
