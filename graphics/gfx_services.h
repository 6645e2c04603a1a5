// Services of the graphics engine that start-up, the main loop and the main
// window call. The graphics engine itself is not built yet: until it is,
// these do the least their callers need (no device, nothing drawn), and the
// display-mode list comes straight from the platform layer.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "graphics/colours.h"
#include "graphics/device_caps.h"

namespace qov {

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
