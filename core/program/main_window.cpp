/*
 * Keeps the window's message table and the program-wide reactions to window events.
 * InstallMessageHandlers fills the table, and MainWindowProc, which PumpMessages calls for the
 * messages it lets through, hands each one to its handler or to the platform's default. Quitting
 * is only a flag: RequestQuit sets it and RunFrame and PumpMessages read it, so a handler never
 * stops the loop itself. The remaining functions create and destroy the window, switch its display
 * mode and rebuild what the graphics device lost.
 */
#include "core/program/main_window.h"

#include <cstring>

#include "controls/controllers.h"
#include "core/core.h"
#include "core/program/display_mode.h"
#include "core/program/main_loop.h"
#include "graphics/gfx_services.h"
#include "graphics/helmet_model.h"
#include "graphics/light_texture.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "screens/garage.h"
#include "screens/race_setup.h"
#include "screens/training_screen.h"
#include "session/game_session.h"
#include "sound/sound_services.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/interface_sound.h"
#include "ui/ui.h"
#include "world/human_model_system.h"
#include "world/track_world.h"
#include "world/world_scene.h"

namespace qov {

MessageTableEntry MessageTable[MESSAGE_TABLE_SIZE];
int MessageCount = 0;
int QuitRequested = 0;

void RequestQuit() { QuitRequested = 1; }

// MainWindowProc stops at the first match, so a second handler added for the same message is never
// reached.
int AddMessageHandler(uint32_t message, MessageHandler handler) {
  if (MessageCount < MESSAGE_TABLE_SIZE) MessageTable[MessageCount++] = {message, handler};
  return 1;
}

namespace {

LResult OnDestroy(void*, uint32_t, WParam, LParam) {
  RequestQuit();
  return 0;
}

LResult OnInputLanguageChange(void*, uint32_t, WParam, LParam) {
  DetectKeyboardCodePage(1);
  return 1;
}

LResult OnSized(void*, uint32_t, WParam, LParam) { return OnWindowSized(); }

}  // namespace

// Takes 20 of the 64 slots. The table is appended to, not cleared first.
void InstallMessageHandlers() {
  AddMessageHandler(WM_ACTIVATE, OnActivate);
  AddMessageHandler(WM_PAINT, OnPaint);
  AddMessageHandler(WM_DESTROY, OnDestroy);
  AddMessageHandler(WM_INPUTLANGCHANGE, OnInputLanguageChange);
  AddMessageHandler(WM_KEYDOWN, OnKeyDown);
  // Windows reports keys pressed with Alt as system keys. Sharing the handler is what lets Alt
  // with a function key reach FunctionKey.
  AddMessageHandler(WM_SYSKEYDOWN, OnKeyDown);
  AddMessageHandler(WM_KEYUP, OnKeyUp);
  AddMessageHandler(WM_SYSKEYUP, OnKeyUp);
  AddMessageHandler(WM_CHAR, OnChar);
  AddMessageHandler(WM_SYSCHAR, OnChar);
  for (uint32_t m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP,
                     WM_MBUTTONUP, WM_MOUSEWHEEL}) {
    AddMessageHandler(m, OnMouse);
  }
  AddMessageHandler(WM_EXITSIZEMOVE, OnSized);
  AddMessageHandler(WM_SIZE, OnSized);
  Mouse.x = 0;
  Mouse.y = 0;
  ControlMouseX = 0;
  ControlMouseY = 0;
}

LResult MainWindowProc(void* window, uint32_t message, WParam wParam, LParam lParam) {
  for (int i = 0; i < MessageCount; ++i) {
    if (MessageTable[i].message == message) return MessageTable[i].handler(window, message, wParam, lParam);
  }
  return PlatformDefWindowProc(window, message, wParam, lParam);
}

int CreateMainWindow(void*, int, int consoleStyle) {
  // The title is the one the window has always carried.
  void* window = CreatePlatformWindow("Vantorel", 64, 32, consoleStyle ? 200 : 0, consoleStyle ? 400 : 0, true);
  if (!window) return 0;
  MainWindowHandle = window;
  if (!consoleStyle && StartWindowed) ApplyWindowStyle();
  ShowPlatformWindow(window);
  memset(KeyDown, 0, sizeof KeyDown);
  return 1;
}

void DestroyMainWindow() {
  DestroyPlatformWindow(MainWindowHandle);
  MainWindowHandle = nullptr;
}

// An index of -1 is what MatchMode leaves when no adapter mode fits the stored one. In full screen
// the current mode needs no switch, but from a window the same index still means a change to full
// screen.
void SwitchToStoredMode(int index) {
  if (index != -1 && (StartWindowed || index != DisplayModeIndex)) SetFullScreenMode(index);
}

void ResetAfterDisplayChange() {
  GfxBeginScene();
  CreateStandardTextures();
  SetTextClipRows(0, DisplayHeight);
  ForgetLightTexture();
  // The device's resources went with every material: what holds one is
  // built again, the helmets and driver bodies every car draws, and the
  // cars the screens show.
  RebuildHelmetModels();
  HumanModels.Rebuild();
  RebuildRaceSetupCarPreview();
  RebuildGarageCarPreview();
  ReloadCarPickerThumbnails();
  // The loaded track's figures, lighting and light texture come back on the
  // new device; a track still loading builds them when it gets there.
  if (CurrentWorld && !CurrentWorld->IsLoading()) RefreshWorldLighting();
  LessonReloadPicture();
  // RunFrame tests this flag again before drawing, ending and presenting, so a device reset in the
  // middle of a frame leaves the rest of that frame undrawn. The next frame sets it anew.
  NoRender = 1;
}

bool DisplayChangesAllowed() { return RunMode < RUN_NOGFX && !(CurrentWorld && CurrentWorld->IsLoading()); }

bool ReplayPlaying() { return SessionState == 3 || MultiplayerReplayPlaying; }

LResult OnActivate(void*, uint32_t, WParam wParam, LParam) {
  int state = LowWord(wParam);
  if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
    InitControllers();
  } else {
    // The release of a modifier held while switching away goes to another window. Without this,
    // Alt+Tab would leave AltHeld set and OnKeyDown would go on dropping ordinary keys.
    ShiftHeld = 0;
    CtrlHeld = 0;
    AltHeld = 0;
    CloseControllers();
  }
  return 0;
}

LResult OnPaint(void*, uint32_t, WParam, LParam) {
  if (RunMode == RUN_NOGFX) PaintHostConsole();
  return 0;
}

void ResetInputState() {
  memset(KeyDown, 0, sizeof KeyDown);
  ShiftHeld = CtrlHeld = AltHeld = 0;
  AltCodeLength = 0;
  AltCode[0] = 0;
  for (int& a : ArrowHeld) a = 0;
  TextEntryOpen = 0;
  PendingStoredMessage = 0;
  InfoPanel = 0;
  Mouse = MouseEvent{};
  ResetRepeatAction();
  ClearHeldKeyReleases();
  // RunFrame returns false at once while this is set, so no further frame could run without
  // clearing it.
  QuitRequested = 0;
}

}  // namespace qov
