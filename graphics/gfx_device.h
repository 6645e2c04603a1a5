// The program's one graphics device: the choice of adapter and display mode,
// the device with its initial states, mode changes, recovery from a lost
// device, the scene bracket of every frame, clearing and presenting, render
// targets and the cache of depth surfaces. Every other graphics file draws
// through the device and the state cache set up here.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/device_caps.h"
#include "platform/gfx_api.h"

namespace qov {

constexpr int MAX_ADAPTERS = 8;

struct GfxDisplayMode {
  int32_t width = 0;          // pixels
  int32_t height = 0;         // pixels
  int32_t format = FMT_UNKNOWN;
  uint32_t behaviour = 0;     // CREATE_MIXED_VERTEXPROCESSING or CREATE_SOFTWARE_VERTEXPROCESSING
  int32_t depthFormat = FMT_UNKNOWN;
  uint8_t skip = 0;           // always 0 in an enumerated list; a chooser skips a mode that has it set
  uint8_t aspect = 0;         // 0 4:3, 1 three 4:3 screens side by side, 2 other
  uint8_t is16Bit = 0;        // R5G6B5, X1R5G5B5 and A1R5G5B5
  uint8_t refresh = 0;        // Hz, 0 the adapter's default rate
};
using DisplayModeEntry = GfxDisplayMode;

struct GfxAdapter {
  GfxAdapterIdentifier identifier;
  GfxMode desktop;
  GfxCaps caps;                 // of the hardware device
  uint8_t canRenderWindowed = 0;
  uint8_t hardwareVertexProcessing = 0;  // vertex shaders 1.1 and hardware transform and lighting
  int32_t ordinal = 0;          // the device layer's own adapter number
  int32_t modeCount = 0;
  std::vector<GfxDisplayMode> modes;
  int32_t modeIndex = 0;        // the current mode
};

// 0 nothing, 1 the adapters are known (GfxInit), 2 the device exists.
extern int GfxState;
// The backend: the adapters' source and, from state 2, the device.
extern GfxApi* GfxDevice;
extern int GfxScreenWidth, GfxScreenHeight;  // pixels of the current render target
extern int GfxWindowed;
extern int GfxFogInShader;  // the vertex shaders write the fog factor; -1 before it is decided
extern int UseHardwareVertexShaders;
extern int DepthFormatClass;  // -1..3: 0 D15S1, 1 D16, 2 the 24-bit formats, 3 D32
extern int GfxVerticalSync;
extern int GfxWantedAdapter;
extern uint8_t DepthClassAvailable[4];
extern GfxAdapter GfxAdapters[MAX_ADAPTERS];
extern int GfxAdapterCount;
extern int GfxCurrentAdapter;
extern GfxPresentParameters GfxPresentParams;
extern int LockableBackBuffer;
extern GfxCaps GfxDeviceCaps;  // of the current adapter, copied at device creation
extern int GfxSceneOpen;
// The window the device was made for; every refill of the present
// parameters names it, a Reset's as well as a mode change's.
extern void* GfxDeviceWindow;
extern GfxViewport GfxCurrentViewport;

// Makes the backend when GfxInit needs one (null when no device layer can
// start). Tests put the recording device here.
extern std::function<std::unique_ptr<GfxApi>()> GfxBackendFactory;

int GfxInit(int useHardwareVertexShaders, int depthFormatClass, int fogInShader, int verticalSync, int adapter);
int GfxEnumerateModes(int adapter);
bool PickDepthFormat(int adapterOrdinal, int32_t displayFormat, int32_t* depthFormat);
// The sort order of display modes: true when a comes first.
bool CompareModes(const GfxDisplayMode& a, const GfxDisplayMode& b);
void GfxFillPresentParameters(int lockableBackBuffer);
GfxAdapter& CurrentGfxAdapter();

int GfxCreateDevice(void* window, int lockableBackBuffer, int modeIndex);
// True when the device was reset for the change (false: nothing changed).
bool GfxChangeMode(int width, int height, int modeIndex, int windowed);
void GfxResetDevice();
bool GfxCheckDevice();
void GfxBeginScene();
void GfxEndScene();
void GfxClear(uint32_t colour, int clearDepth, int clearTarget);
void GfxPresent();
void GfxSetViewport(int x, int y, int width, int height);

struct Texture;
void GfxSetRenderTargetTexture(Texture* texture, int useDepth);
void GfxSetRenderTargetSurface(GfxHandle surface, int width, int height, int useDepth);
void GfxRestoreBackBuffer();
GfxHandle GetDepthSurface(int size);
void ReleaseDepthSurfaces();
int DepthSurfaceCount();

void ReleaseDefaultPoolObjects();
// 0, or -1 when a default-pool object could not be made again (the device
// then counts as lost and the next check tries again).
int RestoreDefaultPoolObjects();
void GfxReleaseResources(int recreate);
void GfxShutdown();

}  // namespace qov
