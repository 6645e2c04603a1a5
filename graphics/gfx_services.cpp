// The graphics engine's services to start-up, the main loop and the main
// window: the device's start, frame bracket, mode changes and end.
#include "graphics/gfx_services.h"

#include <cmath>
#include <cstdio>

#include "core/config.h"
#include "core/core.h"
#include "core/debug_log.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "graphics/graphics_links.h"
#include "graphics/material_registry.h"
#include "graphics/shared_textures.h"
#include "graphics/texture_registry.h"
#include "platform/window.h"

namespace qov {

// Connects start-up, the main loop and the window's messages to the device layer.
// InitialiseGraphics copies the chosen display settings into the device globals and creates the
// device; the mode functions later resize the window, reset the device through GfxChangeMode and
// rebuild what depended on the old mode. Each frame runs BeginFrame, EndFrame and PresentFrame.
// The modeChanging flag and GfxState decide whether a request touches the device or is only noted
// for later. Parts above are reached through the optional links in GfxAbove, each tested before it
// is called.
Material* LargeBoxMaterial = nullptr;
Material* SmallBoxMaterial = nullptr;

namespace {

// Set while a mode change or the start or end of the engine runs, so that
// the window messages it causes change nothing.
bool modeChanging = false;

// Fills the capabilities that LogDeviceCaps reads.
void ReadDeviceCaps() {
  const GfxCaps& caps = GfxDeviceCaps;
  DeviceCaps.maxTextureWidth = caps.maxTextureWidth;
  DeviceCaps.maxTextureHeight = caps.maxTextureHeight;
  DeviceCaps.sourceBlendDestColour = caps.sourceBlendDestColour;
  DeviceCaps.destBlendSourceColour = caps.destBlendSourceColour;
  DeviceCaps.textureClamp = caps.textureClamp;
  DeviceCaps.modulate2x = caps.modulate2x;
  DeviceCaps.maxSimultaneousTextures = caps.maxSimultaneousTextures;
  DeviceCaps.dynamicTextures = caps.dynamicTextures;
  const GfxAdapter& adapter = CurrentGfxAdapter();
  // Texture support is asked against the format really on display: the desktop's in a window, the
  // back buffer's in full screen.
  int32_t display = GfxWindowed ? adapter.desktop.format : GfxPresentParams.backBufferFormat;
  DeviceCaps.dxt1 = GfxDevice->CheckDeviceFormat(adapter.ordinal, display, 0, RTYPE_TEXTURE, FMT_DXT1);
  DeviceCaps.dxt3 = GfxDevice->CheckDeviceFormat(adapter.ordinal, display, 0, RTYPE_TEXTURE, FMT_DXT3);
}

}  // namespace

// Passes the card settings to the device layer and writes back what it settled on, so an undecided
// -1 or an unsupported wish is replaced by the value in use. On failure the settings stay as they
// were.
int GfxInit(CardSettings* settings, int verticalSync) {
  int result = GfxInit(settings->useHvs, settings->zbdSelect, settings->useHaze, verticalSync, settings->adapterSelect);
  if (result == 0) {
    snprintf(CardAdapterName, sizeof CardAdapterName, "%s", CurrentGfxAdapter().identifier.description);
    settings->useHvs = UseHardwareVertexShaders;
    settings->zbdSelect = DepthFormatClass;
    settings->useHaze = GfxFogInShader;
  }
  return result;
}

// Three 4:3 screens side by side are four times as wide as high: 3840 / 4 = 960, so 3840 x 960
// counts. The width test keeps an unset 0 x 0 from matching.
bool IsTripleScreenMode() { return DisplayWidth > 0 && DisplayHeight == DisplayWidth / 4; }

// Returns 1 when a window is impossible, after passing the reason to the message link if one is
// installed, and 0 when it is allowed.
int RefuseWindowedMode() {
  const GfxAdapter& adapter = CurrentGfxAdapter();
  const char* refusal = nullptr;
  if (adapter.ordinal != 0) {
    refusal = "Can't go to window - not using the primary adapter";
  } else if (!adapter.canRenderWindowed) {
    refusal = "This adapter can't render in windowed mode";
  }
  if (!refusal) return 0;
  if (GfxAbove.showRefusal) GfxAbove.showRefusal(refusal);
  return 1;
}

int InitialiseGraphics() {
  modeChanging = true;
  GfxScreenWidth = DisplayWidth;
  GfxScreenHeight = DisplayHeight;
  GfxWindowed = StartWindowed;
  GfxTripleScreen = IsTripleScreenMode() && !GfxWindowed;
  SetFieldOfViewFactor();
  ApplyWindowStyle();
  if (GfxCreateDevice(MainWindowHandle, 0, DisplayModeIndex) != 0) {
    WriteDebugLog("Could not initialise QOVE");
    modeChanging = false;
    return 0;
  }
  ReadDeviceCaps();
  // Told only now, when the device exists and its capabilities have been read.
  if (GfxAbove.deviceStarted) GfxAbove.deviceStarted();
  modeChanging = false;
  return 1;
}

void ShutdownGraphics() {
  modeChanging = true;
  // The parts above must give back their objects while the device still exists, so this comes
  // before GfxShutdown.
  if (GfxAbove.deviceEnding) GfxAbove.deviceEnding();
  LargeBoxMaterial = SmallBoxMaterial = nullptr;
  ForgetRenderTextures();
  GfxShutdown();
  modeChanging = false;
}

namespace {

// After the device took a new mode: the render textures start clear and a
// loaded world builds its graphics again.
void RebuildAfterModeChange() {
  ResetRenderTextures();
  if (GfxAbove.reloadWorldGraphics) GfxAbove.reloadWorldGraphics();
}

}  // namespace

// An index outside the list changes nothing, yet the result is still 1. Without a device, or
// during another change, the choice is only recorded.
int SetFullScreenMode(int modeIndex) {
  GfxAdapter& adapter = CurrentGfxAdapter();
  if (modeIndex < 0 || modeIndex >= adapter.modeCount) return 1;
  DisplayModeIndex = modeIndex;
  const GfxDisplayMode& mode = adapter.modes[static_cast<size_t>(modeIndex)];
  ScreenInfo.width = mode.width;
  ScreenInfo.height = mode.height;
  ScreenInfo.refresh = mode.refresh;
  ScreenInfo.sixteenBit = mode.is16Bit;
  StartWindowed = 0;
  if (!modeChanging && GfxState == 2) {
    modeChanging = true;
    DisplayWidth = mode.width;
    DisplayHeight = mode.height;
    ApplyWindowStyle();
    // GfxChangeMode returns false when nothing had to change; the costly rebuild is then skipped.
    if (GfxChangeMode(DisplayWidth, DisplayHeight, modeIndex, 0)) RebuildAfterModeChange();
    modeChanging = false;
  }
  GfxTripleScreen = IsTripleScreenMode();
  SetFieldOfViewFactor();
  UpdateCursorClip();
  return 1;
}

// Returns 0 and leaves everything as it was when the adapter refuses; otherwise 1.
int SetWindowedMode() {
  if (RefuseWindowedMode()) return 0;
  StartWindowed = 1;
  if (!modeChanging && GfxState == 2) {
    modeChanging = true;
    LimitWindowedSize();
    ApplyWindowStyle();
    int x, y, w, h;
    // The size is read back after the style was applied, since the window may differ from what was
    // asked for. An empty rectangle keeps the earlier size.
    GetPlatformWindowRect(MainWindowHandle, &x, &y, &w, &h);
    if (w > 0 && h > 0) {
      DisplayWidth = w;
      DisplayHeight = h;
    }
    if (GfxChangeMode(DisplayWidth, DisplayHeight, -1, 1)) RebuildAfterModeChange();
    modeChanging = false;
  }
  GfxTripleScreen = 0;
  SetFieldOfViewFactor();
  UpdateCursorClip();
  return 1;
}

// In a window the back buffer follows the new size; in full screen the window is put back instead.
// Messages that arrive while modeChanging is set only renew the cursor clip.
int OnWindowSized() {
  if (!modeChanging && GfxState == 2) {
    int x, y, w, h;
    GetPlatformWindowRect(MainWindowHandle, &x, &y, &w, &h);
    if (GfxWindowed) {
      if (w != 0 || h != 0) {
        DisplayWidth = w;
        DisplayHeight = h;
        if (GfxChangeMode(w, h, -1, GfxWindowed)) RebuildAfterModeChange();
      }
    } else if (w != 0 && h != 0 && (w != DisplayWidth || h != DisplayHeight)) {
      // Only a window that lost its full-screen size is put back: putting
      // it back sizes it, and that comes here again.
      ApplyWindowStyle();
    }
  }
  UpdateCursorClip();
  return 0;
}

int BeginFrame() {
  // The scene is not opened on a lost device, so after a 1 the caller has to skip the drawing.
  if (!GfxCheckDevice()) return 1;
  GfxBeginScene();
  ApplyTextureFilters();
  return 0;
}

// Runs at the start of each drawn frame, so a changed option takes effect with the next one. With
// the mip filter off, levels are still used but switched rather than blended.
void ApplyTextureFilters() {
  GfxSetRenderState(RS_DITHERENABLE, EnableDither ? 1 : 0);
  GfxSetTextureStageStateFloat(0, TSS_MIPMAPLODBIAS, BiasMip);
  GfxSetTextureStageState(0, TSS_MIPFILTER, EnableMipFilter ? TEXF_LINEAR : TEXF_POINT);
  GfxFlushStates();
}

void EndFrame() { GfxEndScene(); }

int PresentFrame() {
  GfxPresent();
  return 1;
}

}  // namespace qov
