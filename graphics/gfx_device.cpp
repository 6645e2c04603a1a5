/*
 * Runs the graphics device from creation to shutdown: scenes, clearing, viewport, render targets,
 * and the release and restore of device objects around a Reset. GfxState steers it: 0 has no
 * backend, 1 a backend without a device, 2 a running device. A frame goes through GfxCheckDevice,
 * GfxBeginScene, the drawing and GfxPresent, which ends the scene itself. A render target override
 * replaces GfxScreenWidth and GfxScreenHeight until GfxRestoreBackBuffer puts the saved size back,
 * so code that reads them sees the size of the current target.
 */
#include "graphics/gfx_device.h"

#include <algorithm>

#include "core/debug_log.h"
#include "graphics/batches.h"
#include "graphics/lighting.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/projectors.h"
#include "graphics/render_states.h"
#include "graphics/shared_textures.h"
#include "graphics/render_textures.h"
#include "graphics/texture_registry.h"
#include "graphics/transforms.h"
#include "graphics/vertex_buffers.h"
#include "graphics/vertex_shaders.h"
#include "platform/clock.h"

namespace qov {

// Owns the backend object. GfxDevice is a plain pointer to the same object, so the two are cleared
// together.
extern std::unique_ptr<GfxApi> GfxBackend;

int GfxSceneOpen = 0;
void* GfxDeviceWindow = nullptr;
GfxViewport GfxCurrentViewport;

namespace {

// Counted references to the device's own surfaces. They have to be released before a Reset, which
// fails while they are held, and are taken again after it.
GfxHandle backBuffer = 0;
GfxHandle backDepth = 0;
// The render-target override and the back buffer's size while it is active.
GfxHandle overrideTarget = 0;
int savedScreenWidth = 0, savedScreenHeight = 0;
std::map<int, GfxHandle> depthSurfaces;  // side in pixels -> D16 surface
// A Reset that failed: its restore has not run, and the next check tries
// the Reset again.
bool resetPending = false;

void TakeBackBufferReferences() {
  backBuffer = GfxDevice->BackBuffer();
  backDepth = GfxDevice->DepthStencilSurface();
}

void ReleaseBackBufferReferences() {
  if (backBuffer) GfxDevice->Release(backBuffer);
  if (backDepth) GfxDevice->Release(backDepth);
  // Zeroed so that a further release, as when a failed Reset is tried again, finds nothing to give
  // back.
  backBuffer = backDepth = 0;
}

// Runs at creation and again in the restore, because a Reset loses the shader constants.
void SetStartConstants() {
  const float c93[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const float c95[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float c92[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  GfxDevice->SetVertexShaderConstant(93, c93, 1);
  GfxDevice->SetVertexShaderConstant(95, c95, 1);
  GfxDevice->SetVertexShaderConstant(92, c92, 1);
}

// Step 5 of device creation: the initial states, through the cache.
void SetInitialStates() {
  GfxCaptureStates();
  GfxSetTextureStageStateFloat(0, TSS_MIPMAPLODBIAS, 0.0f);
  GfxSetTextureStageStateFloat(1, TSS_MIPMAPLODBIAS, 0.0f);
  static const uint32_t STATES[][2] = {
      {RS_SPECULARENABLE, 0},  {RS_CULLMODE, CULL_CCW},     {RS_ZFUNC, CMP_LESSEQUAL},
      {RS_LIGHTING, 0},        {RS_STENCILENABLE, 0},       {RS_CLIPPING, 1},
      {RS_EDGEANTIALIAS, 0},   {RS_CLIPPLANEENABLE, 0},     {RS_VERTEXBLEND, 0},
      {RS_INDEXEDVERTEXBLENDENABLE, 0}, {RS_FOGENABLE, 0},  {RS_LIGHTING, 0},
      {RS_ALPHABLENDENABLE, 0}, {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA},
      {RS_ALPHATESTENABLE, 0}, {RS_ALPHAREF, 128},          {RS_ALPHAFUNC, CMP_GREATEREQUAL},
      {RS_FILLMODE, FILL_SOLID}, {RS_ZENABLE, 1},           {RS_STENCILENABLE, 0},
      {RS_CLIPPING, 1},        {RS_EDGEANTIALIAS, 0},       {RS_CLIPPLANEENABLE, 0},
      {RS_VERTEXBLEND, 0},     {RS_INDEXEDVERTEXBLENDENABLE, 0}, {RS_FOGENABLE, 0},
      {RS_DITHERENABLE, 1},    {RS_TEXTUREFACTOR, 0xFFFFFFFFu},
  };
  for (const auto& s : STATES) GfxSetRenderState(s[0], s[1]);
  if (GfxFogInShader) GfxSetFogMode(1);
  GfxSetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
  GfxSetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  GfxSetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
  GfxSetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
  GfxSetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
  GfxSetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
  for (int stage = 0; stage < 4; ++stage) {
    GfxSetTextureStageState(stage, TSS_MINFILTER, TEXF_LINEAR);
    GfxSetTextureStageState(stage, TSS_MAGFILTER, TEXF_LINEAR);
    GfxSetTextureStageState(stage, TSS_MIPFILTER, TEXF_POINT);
    GfxSetTextureStageState(stage, TSS_TEXCOORDINDEX, static_cast<uint32_t>(stage));
    // Stage 0 keeps the texture times diffuse set above; stages 1 to 3 start switched off.
    if (stage > 0) {
      GfxSetTextureStageState(stage, TSS_COLOROP, TOP_DISABLE);
      GfxSetTextureStageState(stage, TSS_ALPHAOP, TOP_DISABLE);
    }
  }
  GfxFlushStates();
}

// Step 3 of the Reset sequence; false when the device stays lost.
bool ResetDevice() {
  int32_t result = GfxDevice->Reset(GfxPresentParams);
  if (result != GFX_OK) {
    WriteDebugLogf("Reset failed : 0x%08x", static_cast<unsigned>(result));
    // Remembered so that GfxCheckDevice tries again even when the device itself reports GFX_OK.
    resetPending = true;
    return false;
  }
  resetPending = false;
  return true;
}

// The Reset sequence: release, (new parameters), Reset, restore.
void RunReset(bool fillParameters) {
  // The release comes first because a Reset fails while default-pool objects exist. If the Reset
  // fails, the restore is skipped and those objects stay released until a later try succeeds.
  ReleaseDefaultPoolObjects();
  if (fillParameters) GfxFillPresentParameters(LockableBackBuffer);
  if (!ResetDevice()) return;
  if (RestoreDefaultPoolObjects() != 0) {
    // Something could not be made again: drop it all and try once more at
    // the next check, as after a failed Reset.
    WriteDebugLog("Could not restore device objects");
    resetPending = true;
  }
}

}  // namespace

// Returns 0 with a running device and -1 on failure. If a device already runs, the arguments are
// ignored. A failed creation also destroys the backend and sets GfxState to 0, so the next call
// starts again from the factory.
int GfxCreateDevice(void* window, int lockable, int modeIndex) {
  if (GfxState == 0) {
    GfxBackend = GfxBackendFactory ? GfxBackendFactory() : nullptr;
    if (!GfxBackend) return -1;
    GfxDevice = GfxBackend.get();
    GfxState = 1;
  }
  if (GfxState == 2) return 0;
  GfxDeviceWindow = window;
  GfxAdapter& adapter = CurrentGfxAdapter();
  // -1 keeps the adapter's present mode. With no modes the upper bound is max(-1, 0) = 0, which
  // keeps the clamp range valid.
  if (modeIndex != -1) adapter.modeIndex = std::clamp(modeIndex, 0, std::max(adapter.modeCount - 1, 0));
  GfxFillPresentParameters(lockable);
  uint32_t behaviour = CREATE_SOFTWARE_VERTEXPROCESSING;
  // The software default stands when the index has no entry in the mode list, as with an empty
  // list.
  if (adapter.modeIndex < static_cast<int>(adapter.modes.size())) {
    behaviour = adapter.modes[static_cast<size_t>(adapter.modeIndex)].behaviour;
  }
  if (GfxDevice->CreateDevice(adapter.ordinal, window, behaviour, GfxPresentParams) != GFX_OK) {
    WriteDebugLog("Can't Create Device");
    GfxDevice = nullptr;
    GfxBackend.reset();
    GfxState = 0;
    return -1;
  }
  TakeBackBufferReferences();
  overrideTarget = 0;
  GfxDeviceCaps = adapter.caps;
  // Set before the calls below, since GfxSetViewport reaches the device only in state 2.
  GfxState = 2;
  SetInitialStates();
  SetStartConstants();
  GfxSceneOpen = 0;
  resetPending = false;
  InitTextures();
  InitMaterials();
  GfxSetProjection(0.7853975f, 10.0f, 1000.0f);
  GfxResetTransforms();
  GfxSetViewport(0, 0, 0, 0);
  CreateBatchBuffers();
  return 0;
}

// The scene ends first, so waiting batches are drawn while their buffers still exist. The override
// is undone next, because that needs the back buffer reference released right after it.
void ReleaseDefaultPoolObjects() {
  GfxEndScene();
  GfxRestoreBackBuffer();
  ReleaseBackBufferReferences();
  ReleaseDepthSurfaces();
  ReleaseDynamicIndexBuffers();
  ReleaseDynamicVertexBuffers();
  ReleaseDefaultPoolTextures();
  DeleteVertexShaders();
}

// Puts back what a Reset loses: states, buffers, textures and shader constants. Returns 0, or -1
// when a buffer or texture could not be made. Textures are skipped after a buffer failure, but the
// remaining steps still run, so the back buffer references are held again either way.
int RestoreDefaultPoolObjects() {
  GfxReapplyStates();
  int result = 0;
  if (RestoreDynamicIndexBuffers() != 0 || RestoreDynamicVertexBuffers() != 0) result = -1;
  if (result == 0 && RestoreDefaultPoolTextures() != 0) result = -1;
  ForgetVertexShader();
  SetStartConstants();
  GfxResetTransforms();
  GfxDevice->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0);
  GfxDevice->Present();
  TakeBackBufferReferences();
  overrideTarget = 0;
  return result;
}

void GfxResetDevice() {
  if (GfxState != 2) return;
  RunReset(true);
  GfxSetViewport(0, 0, 0, 0);
}

// False means that nothing had to change or no device runs. True means the change was tried, even
// if the Reset failed; resetPending then leaves the retry to GfxCheckDevice.
bool GfxChangeMode(int width, int height, int modeIndex, int windowed) {
  if (GfxState != 2) return false;
  GfxAdapter& adapter = CurrentGfxAdapter();
  // The size and window mode are compared only when the index is -1 or the current one; a
  // different index goes straight on to the Reset.
  if (modeIndex != -1 && modeIndex != adapter.modeIndex) {
    adapter.modeIndex = std::clamp(modeIndex, 0, std::max(adapter.modeCount - 1, 0));
  } else if (width == GfxScreenWidth && height == GfxScreenHeight && windowed == GfxWindowed) {
    return false;
  }
  // Must come before the new size is stored: undoing a render target override writes the saved old
  // size into GfxScreenWidth and GfxScreenHeight.
  ReleaseDefaultPoolObjects();
  GfxScreenWidth = width;
  GfxScreenHeight = height;
  GfxWindowed = windowed;
  GfxFillPresentParameters(LockableBackBuffer);
  if (ResetDevice() && RestoreDefaultPoolObjects() != 0) resetPending = true;
  GfxSetViewport(0, 0, 0, 0);
  return true;
}

// True only when the device is usable and no Reset is outstanding. A Reset done here still returns
// false, so the following check is the one that lets drawing go on.
bool GfxCheckDevice() {
  if (GfxState != 2) return false;
  int32_t level = GfxDevice->TestCooperativeLevel();
  if (level == GFX_OK && !resetPending) return true;
  if (level == GFXERR_DEVICELOST) {
    // Keeps a caller that polls a lost device from spinning.
    Sleep(50);
    return false;
  }
  // The present parameters are not filled again here; the last ones are used. GFX_OK with
  // resetPending is a Reset or restore that failed although the device reports no loss.
  if (level == GFXERR_DEVICENOTRESET || (level == GFX_OK && resetPending)) RunReset(false);
  return false;
}

void GfxBeginScene() {
  if (GfxSceneOpen || GfxState != 2) return;
  GfxSceneOpen = 1;
  GfxDevice->BeginScene();
  // Bindings, stage states, material, world matrix and lighting left by the previous scene are
  // replaced, so each scene starts from the same point.
  UnbindTextureStage(0);
  UnbindTextureStage(1);
  RestoreDefaultStageStates();
  SelectBatchMaterial(DefaultMaterial);
  GfxSetWorldMatrix(nullptr);
  DefaultLightingEnvironment.Apply();
}

void GfxEndScene() {
  if (!GfxSceneOpen) return;
  // Waiting batches have to be drawn before EndScene, while the scene is still open.
  FlushBatches();
  GfxFlushStates();
  GfxDevice->EndScene();
  GfxSceneOpen = 0;
}

void GfxClear(uint32_t colour, int clearDepth, int clearTarget) {
  if ((!clearDepth && !clearTarget) || GfxState != 2) return;
  uint32_t flags = (clearTarget ? uint32_t{CLEAR_TARGET} : 0u) | (clearDepth ? uint32_t{CLEAR_ZBUFFER} : 0u);
  GfxDevice->Clear(flags, colour, 1.0f, 0);
}

void GfxPresent() {
  if (GfxState != 2) return;
  // Present has to be called outside a scene.
  GfxEndScene();
  GfxDevice->Present();
}

// A width or height of 0 stands for the screen's. During an override that is the target's size, so
// four zeros cover the whole current target.
void GfxSetViewport(int x, int y, int width, int height) {
  GfxCurrentViewport.x = x;
  GfxCurrentViewport.y = y;
  GfxCurrentViewport.width = width ? width : GfxScreenWidth;
  GfxCurrentViewport.height = height ? height : GfxScreenHeight;
  GfxCurrentViewport.minZ = 0.0f;
  GfxCurrentViewport.maxZ = 1.0f;
  if (GfxDevice && GfxState == 2) GfxDevice->SetViewport(GfxCurrentViewport);
}

void GfxSetRenderTargetSurface(GfxHandle surface, int width, int height, int useDepth) {
  if (GfxState != 2) return;
  // Only the first override saves the size. Going from a 1024 x 768 screen to a 256 target and
  // then a 512 one keeps 1024 x 768 saved.
  if (!overrideTarget) {
    savedScreenWidth = GfxScreenWidth;
    savedScreenHeight = GfxScreenHeight;
  }
  overrideTarget = surface;
  GfxScreenWidth = width;
  GfxScreenHeight = height;
  GfxHandle depth = useDepth ? GetDepthSurface(width) : 0;
  GfxDevice->SetRenderTarget(surface, depth);
  GfxSetViewport(0, 0, 0, 0);
  // Depth testing is off without a depth surface, also when one was asked for but could not be
  // made. GfxRestoreBackBuffer turns it on again.
  GfxSetRenderState(RS_ZENABLE, useDepth && depth ? 1 : 0);
  GfxFlushStates();
  ForgetBatchMaterial();
}

void GfxSetRenderTargetTexture(Texture* texture, int useDepth) {
  if (GfxState != 2) return;
  // Ends the scene before the switch, so that waiting batches land in the old target.
  GfxEndScene();
  if (texture && texture->picture) {
    GfxHandle surface = GfxDevice->TextureSurface(texture->picture, 0);
    if (surface) {
      GfxSetRenderTargetSurface(surface, texture->width, texture->height, useDepth);
      // The device keeps the target while it is set; the reference goes.
      GfxDevice->Release(surface);
      return;
    }
  }
  // Reached with a null texture, one without a picture, or one whose surface could not be had.
  GfxRestoreBackBuffer();
}

void GfxRestoreBackBuffer() {
  if (GfxState != 2) return;
  // Without an override only the viewport, the depth test and the batch material are reset.
  if (overrideTarget) {
    GfxEndScene();
    GfxScreenWidth = savedScreenWidth;
    GfxScreenHeight = savedScreenHeight;
    if (backBuffer) GfxDevice->SetRenderTarget(backBuffer, backDepth);
    overrideTarget = 0;
  }
  GfxSetViewport(0, 0, 0, 0);
  GfxSetRenderState(RS_ZENABLE, 1);
  GfxFlushStates();
  ForgetBatchMaterial();
}

GfxHandle GetDepthSurface(int size) {
  // Size 0 asks for the back buffer's depth surface, which is not kept in the map.
  if (size == 0) return backDepth;
  auto it = depthSurfaces.find(size);
  if (it != depthSurfaces.end()) return it->second;
  GfxHandle surface = GfxDevice ? GfxDevice->CreateDepthStencilSurface(size, size, FMT_D16) : 0;
  // The map owns what it holds, so callers must not release it. A failed creation is not stored,
  // and the next call for that size tries again.
  if (surface) depthSurfaces[size] = surface;
  return surface;
}

void ReleaseDepthSurfaces() {
  for (auto& [size, surface] : depthSurfaces) {
    if (GfxDevice) GfxDevice->Release(surface);
  }
  depthSurfaces.clear();
}

int DepthSurfaceCount() { return static_cast<int>(depthSurfaces.size()); }

void GfxReleaseResources(int recreate) {
  if (GfxState != 2) return;
  // Ended first, so that waiting batches are drawn while their materials, textures and buffers
  // still exist.
  GfxEndScene();
  ReleaseBatchBuffers();
  DeleteAllMeshGroups();
  ForgetShadowTextures();
  ForgetRenderTextures();
  ReleaseAllMaterials(recreate != 0);
  // Also when the resources are made again: the logo kept across a reload
  // of the shared textures would be a released material.
  ForgetStandardTextures();
  ReleaseAllTextures(recreate != 0);
  ReleaseAllVertexBuffers();
  ReleaseAllIndexBuffers();
  // Not made again below even with `recreate`; GetDepthSurface makes them on demand.
  ReleaseDepthSurfaces();
  if (recreate) CreateBatchBuffers();
}

void GfxShutdown() {
  if (GfxState == 0) return;
  for (GfxAdapter& adapter : GfxAdapters) adapter = GfxAdapter();
  // With the count at 0, SaveCardConfig writes CardAdapterName instead of asking for the current
  // adapter.
  GfxAdapterCount = 0;
  if (GfxState == 2) {
    GfxReleaseResources(0);
    GfxEndScene();
    GfxRestoreBackBuffer();
    DeleteVertexShaders();
    GfxReleaseStateCache();
    // Comes after GfxRestoreBackBuffer, which sets the back buffer through this reference, and
    // before the device goes.
    ReleaseBackBufferReferences();
    GfxDevice->ReleaseDevice();
  }
  // Cleared before the backend it points to is destroyed.
  GfxDevice = nullptr;
  GfxBackend.reset();
  depthSurfaces.clear();
  resetPending = false;
  GfxSceneOpen = 0;
  GfxDeviceWindow = nullptr;
  GfxState = 0;
}

}  // namespace qov
