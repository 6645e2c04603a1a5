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

void AddWindowWhileConnectingRow(Screen* owner, float x1, float x2, float y) {
  // The row's own columns over x1..x2: the label, the value, the help.
  const RowLayout kept = CurrentRowLayout;
  const float w = x2 - x1;
  CurrentRowLayout = {x1, x1 + 0.62f * w, x1 + 0.64f * w, x1 + 0.88f * w, x1 + 0.9f * w, x2, 0.06f};
  AddToggleRow(owner, "Window while connecting :", y, &WindowedLink, 1, NoYesNames, nullptr, "con_wind");
  CurrentRowLayout = kept;
}

}  // namespace qov
