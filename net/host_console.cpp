// The dedicated host's console: a memory bitmap painted pixel by pixel
// with the status, the users, the command line and the message lines. With
// no display its message lines go to stdout and each line typed on stdin
// is run as its command line.
#include "net/host_console.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/start_options.h"
#include "core/text_codes.h"
#include "core/version.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "platform/console_input.h"
#include "ui/chat_line.h"
#include "ui/font_gdi.h"
#include "ui/message_lines.h"
#include "ui/text_entry.h"

namespace qov {

HostConsoleState HostConsole;

namespace {

constexpr int LINE_HEIGHT = 11;
constexpr int ROW = LINE_HEIGHT + 1;
constexpr uint32_t TEXT_COLOUR = GdiColour(220, 220, 220);
constexpr uint32_t TITLE_COLOUR = GdiColour(255, 255, 128);

TextEntryField commandLine;

void Row(int row, const char* text, uint32_t colour, int x = 4, int cursor = -1) {
  DrawTextGdi(HostConsole.bitmap, text, x, row * ROW, colour, HOST_CONSOLE_WIDTH - x, cursor, 0);
}

// The console runs a line at most once per HOST_CONSOLE_LINE_GAP_MS.
bool TakesLines(uint32_t now) {
  return !HostConsole.lastRunMs || now - HostConsole.lastRunMs >= HOST_CONSOLE_LINE_GAP_MS;
}

}  // namespace

void InitHostConsole() {
  HostConsole = HostConsoleState();
  HostConsole.bitmap = ConsoleBitmap(HOST_CONSOLE_WIDTH, HOST_CONSOLE_HEIGHT);
  for (int i = 0; i < 8; ++i) ShowMessage("?", &NamedColours[COLOUR_LIGHT_GREY], -1);
  commandLine.Init(64, "", 0, ENTRY_NORMAL);
  HostConsole.active = 1;
  TextEntryOpen = 1;
  SetConsoleTextDrawer(DrawConsoleText);
  // The service manager or the terminal reads what the console shows.
  if (RunMode == RUN_NOGFX) MessageLineSink = PrintMessageLine;
}

void HostConsoleRunLine(const char* typed) {
  char line[96];
  snprintf(line, sizeof line, "%s", typed);
  // Blanks at both ends go.
  char* start = line;
  while (*start == ' ') ++start;
  size_t n = strlen(start);
  while (n > 0 && start[n - 1] == ' ') start[--n] = 0;
  commandLine.Init(64, "", 0, ENTRY_NORMAL);
  HostConsole.commandChanged = 1;
  const uint32_t now = timeGetTime();
  if (!TakesLines(now)) return;
  if (!*start) return;
  HostConsole.lastRunMs = now;
  ProcessChatLine(start, CHAT_FROM_CONSOLE, 1);
}

void HostConsoleKey(int code) {
  if (!HostConsole.active) return;
  if (code == 13) {
    commandLine.Encode();
    char typed[96];
    StripColourCodes(typed, commandLine.text, sizeof typed);
    HostConsoleRunLine(typed);
  } else if (code == 27) {
    commandLine.Init(64, "", 0, ENTRY_NORMAL);
  } else {
    commandLine.HandleKey(code);
  }
  HostConsole.commandChanged = 1;
}

void RefreshHostConsole() {
  if (!HostConsole.active) return;
  if (RunMode == RUN_NOGFX) {
    // A line waits on the input until the console takes lines again: a
    // script's lines written at once run one by one, where typed lines
    // that come too fast are dropped.
    char line[96];
    while (TakesLines(timeGetTime())) {
      if (ReadInputLine(line, sizeof line) != 1) break;
      HostConsoleRunLine(line);
    }
  }
  const uint32_t now = timeGetTime();
  if (HostConsole.commandChanged || HostConsole.usersChanged || HostConsoleChanged) {
    HostConsole.commandChanged = HostConsole.usersChanged = 0;
    HostConsoleChanged = 0;
    HostConsole.repaintAt = now + 120;
    if (!HostConsole.repaintPending) HostConsole.repaintLatest = now + 240;
    HostConsole.repaintPending = 1;
  }
  if (HostConsole.repaintPending && (static_cast<int32_t>(now - HostConsole.repaintAt) >= 0 ||
                                     static_cast<int32_t>(now - HostConsole.repaintLatest) >= 0)) {
    PaintHostConsole();
  }
}

void PaintHostConsole() {
  ConsoleBitmap& b = HostConsole.bitmap;
  if (b.width == 0) b = ConsoleBitmap(HOST_CONSOLE_WIDTH, HOST_CONSOLE_HEIGHT);
  std::fill(b.pixels.begin(), b.pixels.end(), 0u);
  char text[128];
  snprintf(text, sizeof text, "%s %s dedicated host", PRODUCT_ABBREVIATION, VERSION_TEXT);
  Row(0, text, TITLE_COLOUR);
  Row(1, "Type a command and press Enter (/help)", TEXT_COLOUR);
  const SessionValues v = CurrentSessionValues();
  const char* status = !MultiplayerGameOn ? "OFF LINE" : v.sessionState == 2 ? "IN GAME" : "ON LINE";
  snprintf(text, sizeof text, "Status : %s   Track : %s", status, v.track);
  Row(3, text, TEXT_COLOUR);
  Row(5, GameName, TEXT_COLOUR);
  for (int i = 0; i < UserTableCount && i < 24; ++i) {
    const char* name = HostConsole.names ? UserTable[i].userName : UserTable[i].driverName;
    Row(7 + i % 12, name[0] ? name : "?", TEXT_COLOUR, 4 + (i / 12) * 100);
  }
  commandLine.Encode();
  Row(20, commandLine.text, GdiColour(255, 255, 255), 4, commandLine.codedCursor);
  DrawMessagesToBitmap(&b, 22 * ROW, 31 * ROW);
  HostConsole.repaintPending = 0;
}

}  // namespace qov
