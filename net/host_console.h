// The dedicated host's console (no-graphics dedicated host): its state,
// the bitmap it paints, and its command line. The start-up, the main loop
// and the window call it through net/net_services.h.
#pragma once
#include <cstdint>

#include "ui/font_gdi.h"

namespace qov {

constexpr int HOST_CONSOLE_WIDTH = 400;
constexpr int HOST_CONSOLE_HEIGHT = 31 * 12;
// A second command line this soon after the last one is dropped.
constexpr uint32_t HOST_CONSOLE_LINE_GAP_MS = 600;

struct HostConsoleState {
  int active = 0;
  int names = 0;  // users shown by user name instead of driver name
  int commandChanged = 0, usersChanged = 0;
  int repaintPending = 0;
  uint32_t repaintAt = 0, repaintLatest = 0;
  uint32_t lastRunMs = 0;
  ConsoleBitmap bitmap;
};
extern HostConsoleState HostConsole;

// Runs a typed line (trimmed) through the chat line as the host's own.
void HostConsoleRunLine(const char* line);

}  // namespace qov
