#include "screens/connect_window.h"

#include "core/config.h"
#include "core/core.h"
#include "core/start_options.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "ui/option_rows.h"

namespace qov {

namespace {

// The full-screen mode to come back to; -1 while none was left.
int leftMode = -1;

}  // namespace

void WindowWhileConnecting() {
  if (!WindowedLink || StartWindowed || RunMode != RUN_GAME || GfxState != 2 || leftMode >= 0) return;
  const int mode = DisplayModeIndex;
  if (SetWindowedMode()) leftMode = mode;
}

void RestoreAfterConnecting() {
  if (leftMode < 0) return;
  const int mode = leftMode;
  leftMode = -1;
  if (StartWindowed && GfxState == 2) SetFullScreenMode(mode);
}

void AddWindowWhileConnectingRow(Screen* owner, float y) {
  AddToggleRow(owner, "Window while connecting :", y, &WindowedLink, 1, NoYesNames, nullptr, "con_wind");
}

}  // namespace qov
