// NOT YET: the graphics engine. These stand for it until it is built: there
// is no device, nothing is drawn, and the services report success where
// start-up would otherwise end (a window without a picture is still a
// running program).
#include "graphics/gfx_services.h"

#include "core/display_mode.h"
#include "core/main_loop.h"
#include "core/main_window.h"
#include "platform/window.h"

namespace qov {

GfxAdapter CurrentAdapter;
CardSettings CardConfig;
int BackgroundDrawn = 0;
FixedCamera DefaultCamera;
FixedCamera* CurrentCamera = nullptr;

void LoadCardConfig() { CardConfig = CardSettings(); }
void SaveCardConfig() {}

int GfxInit(CardSettings*, int) {
  if (!StartVideo()) return -1;
  CurrentAdapter.modes = BuildDisplayModeList(ListPlatformDisplayModes());
  CurrentAdapter.modeCount = static_cast<int>(CurrentAdapter.modes.size());
  return CurrentAdapter.modeCount > 0 ? 0 : -2;
}

int RefuseWindowedMode() { return 0; }
int InitialiseGraphics() {
  // No device yet; the window still takes the size and style of the mode.
  ApplyWindowStyle();
  return 1;
}
void ShutdownGraphics() {}
int CreateStandardTextures() { return 1; }
void BuildArrowTables() {}
void ClearSmoke() {}
void GfxSetFogEnable(int) {}
void GfxSetFogRange(int, float, float) {}
void ClearBackgroundStack() {}
void SetBackgroundPicture(const char*) {}
int SetFullScreenMode(int) { return 1; }
int SetWindowedMode() { return 1; }
int OnWindowSized() {
  UpdateCursorClip();
  return 0;
}
void GfxBeginScene() {}
void DrawBackground() {}
void ClearScreen() {}
void EndFrame() {}
int PresentFrame() { return 1; }

int HumanModelSystem::Load() { return 1; }
void HumanModelSystem::Free() {}
int LoadHelmetModel() { return 1; }
void FreeHelmetModel() {}

void FixedCamera::Init(FixedCamera* camera, const FixedVector& position, const FixedVector& direction, float zoom,
                       float farZoom, const FixedVector& lightDirection) {
  camera->position = position;
  FixedVector::NormaliseTo(direction, camera->direction);
  camera->zoom[0] = zoom;
  camera->zoom[1] = farZoom;
  FixedVector::NormaliseTo(lightDirection, camera->lightDirection);
}

}  // namespace qov
