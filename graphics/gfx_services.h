// Services of the graphics engine that start-up, the main loop and the main
// window call. The graphics engine itself is not built yet: until it is,
// these do the least their callers need (no device, nothing drawn), and the
// display-mode list comes straight from the platform layer.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"

namespace qov {

// A colour record: red, green, blue, flags. Controls, message lines and
// models keep pointers to such records, so changing one recolours its users.
struct Colour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
};
// Fills a colour record with flags 0.
void MakeColour(Colour* colour, int red, int green, int blue);

// The 23 named text colours; the first eight are the caret colours ^0..^7.
enum TextColourIndex {
  TC_BLACK, TC_RED, TC_GREEN, TC_YELLOW, TC_BLUE, TC_MAGENTA, TC_CYAN, TC_WHITE,
  TC_GREY, TC_PASTEL_RED, TC_PASTEL_GREEN, TC_PASTEL_YELLOW, TC_PASTEL_BLUE, TC_PASTEL_MAGENTA,
  TC_PASTEL_CYAN, TC_ORANGE, TC_LIGHT_ORANGE, TC_AMBER, TC_LIGHT_GREY, TC_DARK_GREY, TC_MUTED_RED,
  TC_MUTED_GREEN, TC_MUTED_BLUE, TEXT_COLOUR_COUNT
};
extern Colour TextColours[TEXT_COLOUR_COUNT];
void InitTextColours();

// One entry of an adapter's display-mode list.
struct DisplayModeEntry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;   // pixel format code (16 or 32 bits per pixel here)
  int32_t value1 = 0;
  int32_t value2 = 0;
  uint8_t skip = 0;     // 1: mode not usable
  uint8_t aspect = 0;   // aspect class
  uint8_t is16Bit = 0;  // 1 for the 16-bit formats
  uint8_t refresh = 0;  // Hz; 0 for "the adapter's default rate"
};
struct GfxAdapter {
  int modeCount = 0;
  std::vector<DisplayModeEntry> modes;
};
// The adapter chosen by GfxInit.
extern GfxAdapter CurrentAdapter;

// card_cfg.txt: the adapter choice and hardware switches.
struct CardSettings {
  int adapterSelect = 0;
  int useHvs = 1;
  int zbdSelect = -1;
  int simpleTrack = 0;
  int useHaze = -1;
};
extern CardSettings CardConfig;
void LoadCardConfig();
void SaveCardConfig();

// Pre-initialises the graphics layer and lists the chosen adapter's modes: 0
// on success, -1 when no display can be used, -2 when no mode is usable.
int GfxInit(CardSettings* settings, int verticalSync);
int RefuseWindowedMode();
int InitialiseGraphics();
void ShutdownGraphics();
int CreateStandardTextures();
void BuildArrowTables();
void ClearSmoke();
void GfxSetFogEnable(int on);
void GfxSetFogRange(int colour, float start, float end);
void ClearBackgroundStack();
void SetBackgroundPicture(const char* name);
int SetFullScreenMode(int modeIndex);
int SetWindowedMode();
int OnWindowSized();
void GfxBeginScene();
// 1 when the display spans three screens side by side.
extern int GfxTripleScreen;

// The frame: DrawBackground begins it and draws the scene background
// (setting BackgroundDrawn); ClearScreen clears it when no background was
// drawn. Any of them may set NoRender when the device is lost.
extern int BackgroundDrawn;
void DrawBackground();
void ClearScreen();
void EndFrame();
int PresentFrame();

struct HumanModelSystem {
  static int Load();
  static void Free();
};
int LoadHelmetModel();
void FreeHelmetModel();

// The camera record, as far as start-up sets it up.
struct FixedCamera {
  FixedVector position;        // 16.16 m
  FixedVector direction;       // unit, 16.16
  float zoom[2] = {1.0f, 1.0f};
  FixedVector lightDirection;  // unit, 16.16
  Colour colours[3];           // ground, sky high, sky low
  static void Init(FixedCamera* camera, const FixedVector& position, const FixedVector& direction, float zoom,
                   float farZoom, const FixedVector& lightDirection);
};
extern FixedCamera DefaultCamera;
extern FixedCamera* CurrentCamera;

}  // namespace qov
