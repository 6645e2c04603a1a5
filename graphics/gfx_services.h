// Services of the graphics engine that start-up, the main loop and the main
// window call: the device starts, resets and ends behind them, and the
// display mode changes. The parts of the engine not built yet (the
// background picture and sky, the shared textures) are stand-ins that do
// the least their callers need.
#pragma once
#include <cstdint>
#include <vector>

#include "core/device_caps.h"
#include "core/fixed.h"
#include "graphics/camera.h"
#include "graphics/card_config.h"
#include "graphics/colours.h"
#include "graphics/gfx_device.h"
#include "graphics/arm_drawing.h"
#include "graphics/helmet_model.h"
#include "graphics/render_states.h"

namespace qov {

struct Material;

// Pre-initialises the graphics layer with the card settings and lists the
// adapters' modes: 0 on success, -1 when no device layer can start, -2 when
// no mode is usable. The resolved depth class, hardware vertex shader
// switch and fog switch go back into the settings.
int GfxInit(CardSettings* settings, int verticalSync);
int RefuseWindowedMode();
// Creates the device for the chosen display mode: 1, or 0 on failure.
int InitialiseGraphics();
// Safe to call when the device was never fully started.
void ShutdownGraphics();
int CreateStandardTextures();
// The button-box materials of the interface ("BUTTALPHA" for boxes, the
// small "SMLBALPHA" for boxes below 0.099 units), made by
// CreateStandardTextures; null while none exist.
extern Material* LargeBoxMaterial;
extern Material* SmallBoxMaterial;
void ClearBackgroundStack();
// The screen background stack: 0 picture, 1 picture over the race modes,
// 2 race, 3 in-car views. The top mode (0 while the stack is empty)
// decides what a frame draws behind the interface.
int TopBackgroundMode();
void PushBackgroundMode(int mode);
void PopBackgroundMode();
void InsertBackgroundMode(int mode);
void RemoveBackgroundMode();
void SetBackgroundPicture(const char* name);
// The mirror and clock render textures cleared and the scene begun again,
// after a mode change or a device reset.
void ResetRenderTextures();
int SetFullScreenMode(int modeIndex);
int SetWindowedMode();
int OnWindowSized();
// The frame bracket: 1 when the frame must not be drawn (device lost).
int BeginFrame();
void ApplyTextureFilters();
bool IsTripleScreenMode();

// The frame: DrawBackground begins it and draws the scene background
// (setting BackgroundDrawn); ClearScreen clears it when no background was
// drawn. Any of them may set NoRender when the device is lost.
extern int BackgroundDrawn;
void DrawBackground();
void ClearScreen();
void EndFrame();
int PresentFrame();

}  // namespace qov
