// The in-game host options: opened from the race setup screen of a host,
// titled with the game's name. They show the master link and let the host
// close or reopen it, edit the names while the game is not on the master,
// the counts and rules (each change goes to the guests as it is made), and
// open the ban list.
#include <cstdio>

#include "core/config.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/join_client.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "screens/ban_list_screen.h"
#include "screens/file_selector.h"
#include "screens/host_rows.h"
#include "screens/multiplayer_screens.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov {

namespace {

// OPTIONS_CONNECTING lasts from a started link until WaitForRegistration sees the attempt end.
// Meanwhile the frame draws only a notice, so no setting can be edited.
enum HostOptionsStep { OPTIONS_SHOWN = 0, OPTIONS_CONNECTING = 1 };

// The functions here cast between Screen* and this type, so the Screen part must stay the first
// member.
struct HostOptionsScreen {
  Screen screen;
  int step = OPTIONS_SHOWN;
  // Kept in the screen rather than on the stack, because the controls of a frame point to their
  // text after the update has returned.
  char banText[64] = "";
};

const char* const VISIBILITY[3] = {"local", "internet", "hidden"};

constexpr RowLayout OPTIONS_LEFT = {-0.98f, -0.4f, -0.38f, 0.1f, 0.1f, 0.1f, 0.065f};
constexpr RowLayout OPTIONS_RIGHT = {0.18f, 0.74f, 0.76f, 0.98f, 0.98f, 0.98f, 0.065f};

Colour* Unselected() { return &InterfaceColours.textUnselected; }

bool LinkOpen() { return MasterLink.socket != NO_SOCKET; }

void ToggleButton(Screen* screen, ControlWord, ControlWord) { ToggleMasterLink(screen); }

void RemoveBansButton(Screen* screen, ControlWord, ControlWord) {
  Screen::SetChild(screen, OpenBanListScreen(screen));
}

void CloseButton(Screen* screen, ControlWord, ControlWord) { Screen::Close(screen); }

// Polled once per update while connecting. Success and failure both bring the rows back; a failure
// also shows its reason and then closes the link.
void WaitForRegistration(HostOptionsScreen* s) {
  if (HostMasterRunning.load()) return;
  s->step = OPTIONS_SHOWN;
  if (HostMasterAccepted.load()) return;
  ShowMasterFailure(&s->screen);
  CloseMasterLink();
}

Screen* UpdateHostOptionsScreen(Screen* screen) {
  auto* s = reinterpret_cast<HostOptionsScreen*>(screen);
  // The object was made as a HostOptionsScreen, so it is deleted through that type, and null tells
  // the caller that the pointer is gone.
  if (!screen->alive) {
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  // Stands before the NoRender test so that the end of a registration is also handled in frames
  // that draw nothing.
  if (s->step == OPTIONS_CONNECTING) WaitForRegistration(s);
  if (NoRender) return screen;
  SetScreenTitle(GameName, 0, 0.4f, 1);
  if (s->step == OPTIONS_CONNECTING) {
    AddControl(nullptr, -0.8f, -0.1f, 0.8f, 0.0f, 0, "Connecting to master server", 0, 0, ControlStyle::Label,
               Unselected(), nullptr);
    return screen;
  }
  CurrentRowLayout = OPTIONS_LEFT;
  const float ROW = CurrentRowLayout.height;
  // A reference to the global layout, not a copy: once OPTIONS_RIGHT is set below, r reads the
  // right column, so left-hand rows must be added before that.
  const RowLayout& r = CurrentRowLayout;
  float y = -0.78f;
  auto label = [&](const char* text, float x1, float x2) {
    AddControl(nullptr, x1, y, x2, y + ROW, 0, text, 0, 0, ControlStyle::Label, Unselected(), nullptr);
  };
  // The connecting step has returned above, so this is an attempt that this screen is not waiting
  // for; the settings stay open during it.
  if (HostMasterRunning.load()) {
    label("Auto reconnecting to master", r.labelX1, r.labelX2);
  } else {
    // A click on the open link's line closes it by hand.
    AddControl(LinkOpen() && IsMultiplayerHost() ? screen : nullptr, r.labelX1, y, r.labelX2, y + ROW, 0,
               LinkOpen() ? "Connected to master" : "Not connected to master", 0, 0, ControlStyle::Label,
               Unselected(), LinkOpen() ? ToggleButton : nullptr);
    if (IsMultiplayerHost() && ConnToMaster != 0 && !LinkOpen()) {
      AddControl(screen, r.valueX1, y, r.valueX2, y + ROW, 0, "connect", 0, 0, ControlStyle::Button,
                 &InterfaceColours.bigText, ToggleButton);
    }
  }
  y += ROW;
  label("Visibility :", r.labelX1, r.labelX2);
  // A mode outside 0..2 is shown as "local" instead of reading past the table. Without a callback
  // the value can't be changed here.
  AddControl(nullptr, r.valueX1, y, r.valueX2, y + ROW, 0, VISIBILITY[OnlineMode >= 0 && OnlineMode < 3 ? OnlineMode : 0],
             0, 0, ControlStyle::Button, &InterfaceColours.textUnavailable, nullptr);
  y += ROW;
  // The master lists the game under its name: it stays while the game is
  // registered.
  if (LinkOpen()) {
    // Matches the three rows of AddHostNameRows, so the settings below keep their place when the
    // link opens or closes.
    y += 3 * ROW;
  } else {
    y = AddHostNameRows(screen, y, ROW);
  }
  // The call needs this result variable, but nothing on this screen depends on it.
  int bandwidthOk = 0;
  y = AddHostSettingsRows(screen, y + 0.02f, bandwidthOk, true);
  y += 0.02f;
  // Must run before the count is read, so that bans which have run out don't show in it.
  ExpireBans();
  if (Bans.nameCount > 0) {
    snprintf(s->banText, sizeof s->banText, "%d banned", Bans.nameCount);
  } else {
    snprintf(s->banText, sizeof s->banText, "No bans");
  }
  label(s->banText, r.labelX1, r.labelX2);
  AddControl(screen, r.valueX1, y, r.valueX2, y + ROW, 0, "remove bans", 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, RemoveBansButton);
  CurrentRowLayout = OPTIONS_RIGHT;
  AddHostRulesRows(screen, -0.78f, ROW, true);
  AddBackButton(screen, 0, CloseButton, nullptr);
  return screen;
}

}  // namespace

// The screen must come from CreateHostOptionsScreen, as step lies beyond the Screen part. Returns
// 0 only when the link could not be started; 1 means closed or connecting, not yet registered.
int ToggleMasterLink(Screen* screen) {
  auto* s = reinterpret_cast<HostOptionsScreen*>(screen);
  if (LinkOpen()) {
    MasterLinkOff = 1;
    CloseMasterLink();
    return 1;
  }
  MasterLinkOff = 0;
  MasterTries = 0;
  MasterKeepAliveSent = 0;
  if (!StartHostMasterLink()) {
    ShowMessageBox(screen, "Could not create master thread");
    CloseMasterLink();
    return 0;
  }
  // Set only after a successful start; from here the updates follow the attempt through
  // WaitForRegistration.
  s->step = OPTIONS_CONNECTING;
  return 1;
}

// The screen frees itself in its update once alive is cleared, so callers must not delete it.
Screen* CreateHostOptionsScreen(Screen* owner) {
  auto* s = new HostOptionsScreen();
  Screen::Init(&s->screen, owner, UpdateHostOptionsScreen, CloseOnEscapeEvent, nullptr, 0);
  SetFocusScreen(&s->screen);
  return &s->screen;
}

}  // namespace qov
