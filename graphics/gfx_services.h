// Services of the graphics engine that start-up, the main loop and the main
// window call: the device starts, resets and ends behind them, and the
// display mode changes; the frame's background and the shared textures
// (their own headers, included here for those callers).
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
#include "graphics/background_sky.h"
#include "graphics/helmet_model.h"
#include "graphics/render_states.h"
#include "graphics/shared_textures.h"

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
// The button-box materials of the interface ("BUTTALPHA" for boxes, the
// small "SMLBALPHA" for boxes below 0.099 units), made by
// CreateStandardTextures; null while none exist.
extern Material* LargeBoxMaterial;
extern Material* SmallBoxMaterial;
int SetFullScreenMode(int modeIndex);
int SetWindowedMode();
int OnWindowSized();
// The frame bracket: 1 when the frame must not be drawn (device lost).
int BeginFrame();
void ApplyTextureFilters();
bool IsTripleScreenMode();

void EndFrame();
int PresentFrame();

}  // namespace qov
