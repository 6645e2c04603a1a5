// Textures shared by every model and screen rather than loaded by name:
// the plain white and black pictures, the leaf, race-line, tyre, dust and
// button pictures, the logo, the mirror and clock render targets (their own
// file, graphics/render_textures.h), the front-end background picture, the number plates drawn from each car's
// plate text, and the list of materials that carry the world's reflection.
#pragma once
#include <cstdint>

#include "graphics/render_textures.h"

namespace qov {

struct Material;
struct Texture;

constexpr int PLATE_SLOTS = 24;
constexpr int PLATE_PAGES = PLATE_SLOTS / 4;
constexpr int PLATE_TEXT_LENGTH = 8;
constexpr int MAX_REFLECTIVE_MATERIALS = 8;

struct PlateSlot {
  int32_t count = 0;
  char text[PLATE_TEXT_LENGTH] = {};  // not terminated
};

struct PlatePage {
  Material* colour = nullptr;     // "PLATE~%d"
  Material* alphaTest = nullptr;  // "PLATE~%dATEST"
  bool redraw = false;
};

struct StandardMaterialSet {
  Texture* plainWhite = nullptr;           // "PLAIN~W"
  Texture* plainBlack = nullptr;           // "PLAIN~B"
  Material* blackMaterial = nullptr;       // also the reflection of a world without one
  Material* defaultMaterial = nullptr;     // models in modes 0 and 1
  Material* defaultMode2 = nullptr;        // sheet reflection, not pre-lit
  Material* defaultReflective = nullptr;   // no texture, sheet reflection, the reflection second
  Material* leaves[4] = {};                // "LEAF%dATEST"
  Material* raceLine = nullptr;            // "RACELINEALPHA"
  Material* tyre = nullptr;
  Material* dust = nullptr;
  Material* logo = nullptr;                // "NPlenwickALP24", kept across reloads
  Material* background = nullptr;
  char backgroundName[64] = {};
};
extern StandardMaterialSet StandardMaterials;

extern PlateSlot PlateSlots[PLATE_SLOTS];
extern PlatePage PlatePages[PLATE_PAGES];
extern Material* ReflectiveMaterials[MAX_REFLECTIVE_MATERIALS];
extern int ReflectiveMaterialCount;

// At start-up and after every display change: 1.
int CreateStandardTextures();
// Every material was released with the device: the shared ones are
// forgotten (the background picture's name is kept).
void ForgetStandardTextures();
// The material's texture when it holds a picture; otherwise "Can't open :"
// with the name on the message line, and null.
Texture* CheckTextureLoaded(Material* material, const char* name);
Material* LoadLogoTexture();
// Releases the material a pointer holds and the material's texture, and
// clears the pointer; nothing for a null pointer.
void ReleaseTexture(Material** holder);
// The front-end and lesson screens' names: the plate, mirror and clock
// textures, or any other picture.
Material* FindSpecialTexture(const char* name);
// The mirror and clocks cleared and the scene begun again, after a mode
// change or a device reset.
void ResetRenderTextures();
// The world's reflection (null: the black picture) into the reflective
// default material.
void RefreshReflections(Texture* reflection);
// The index of a material in ReflectiveMaterials, appended when absent. A
// ninth material is refused: -1, and the message says so.
int AddTextureSlot(Material* material);

int FindPlateSlot(const char* text);
// A plate slot for the text: shared with a car of the same text, else the
// first free one; all taken: "GetPlateHandle failed" and slot 0.
int GetPlateHandle(const char* text);
void ReleasePlateHandle(int slot);
void CreatePlateTextures(int page);
// Redraws the pages marked for it.
void DrawNumberPlates();

// The number plate text as the interface's font draws it into the
// software filler's surface: `text` (at most 8 characters) at (x, y) in
// screen units of the picture, character width `size` and height 0.453125.
// With `mask` every glyph is drawn in `maskValue` whatever its colour
// (the plate's cover); otherwise in the caret codes' colours, packed by
// `pack`. Installed by the interface; without it plates stay blank.
struct PlateTextDrawer {
  float (*width)(const char* text, float size) = nullptr;
  void (*draw)(const char* text, float x, float y, float size, bool mask, uint16_t maskValue,
               uint16_t (*pack)(int red, int green, int blue)) = nullptr;
};
extern PlateTextDrawer PlateText;

// The front-end background: a different name (case aside) or null
// releases the current one; null ends there. Answers the top mode.
int SetBackgroundPicture(const char* name);
// "data\pic\bkg_<name>.jpg": 0 when it does not exist, else 1.
int LoadBackgroundPicture();

}  // namespace qov
