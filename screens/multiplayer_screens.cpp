// The multiplayer menu, the host setup screen "Start New Game" and the
// join screen "Join Specific Game": they start hosting (server socket, the
// host's own session) or run the join client, and open the race setup
// screen once multiplayer runs.
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/debug_log.h"
#include "core/frame_clock.h"
#include "core/player_profile.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/join_client.h"
#include "net/joiner_handshake.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/net_socket.h"
#include "screens/entry_menu.h"
#include "screens/file_selector.h"
#include "screens/help_screen.h"
#include "screens/host_list_screen.h"
#include "screens/multiplayer_screens.h"
#include "screens/race_setup.h"
#include "screens/screen_services.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov {

namespace {

// Rows of the full-width option layout.
constexpr int FORM_LAYOUT = 0;

struct MultiplayerMenuScreen {
  Screen screen;
  int closing = 0;
};

struct HostSetupScreen {
  Screen screen;
  int step = 0;  // 0 form, 1 opening the server socket
};

struct JoinScreen {
  Screen screen;
  int running = 0;
};

// ---- Host setup ----

// The texts "first" .. "first + 23" of a count row.
TextList NumberNames(int first) {
  static char texts[2][24][4];
  static const char* pointers[2][24];
  static const char** list[2][24];
  const int k = first ? 1 : 0;
  for (int i = 0; i < 24; ++i) {
    snprintf(texts[k][i], sizeof texts[k][i], "%d", first + i);
    pointers[k][i] = texts[k][i];
    list[k][i] = &pointers[k][i];
  }
  return list[k];
}

bool HostSetupGo(HostSetupScreen* s) {
  if (!GameName[0]) {
    ShowMessageBox(&s->screen, "Game name must not be empty");
    return false;
  }
  if ((MpRules & 0x3FFFF) == 0) {
    ShowMessageBox(&s->screen, "At least one car model must be allowed");
    return false;
  }
  const int hostCars = RunMode != RUN_GAME ? 0 : CarsPerHost;
  if (hostCars == 0 && CarsPerGuest == 0) {
    ShowMessageBox(&s->screen, "Host or guest players must be allowed");
    return false;
  }
  RacePlayerLimit = MAX_USERS;
  if (MaxGuests > MAX_USERS) MaxGuests = MAX_USERS;
  if (CarsInRace > 20) CarsInRace = 20;
  s->step = 1;
  return true;
}

void HostGoButton(Screen* screen, ControlWord, ControlWord) { HostSetupGo(reinterpret_cast<HostSetupScreen*>(screen)); }

// The host's own session on the track of the race setup.
void StartHosting() {
  RemoveFile("data/misc/cfg.voz");
  if (!CurrentRace) CurrentRace = new Race();
  StartLocalHostSession(NetLinks.newPlayerId ? NetLinks.newPlayerId() : 1);
  PositionPacketsPerSecond = PacksPerSec;
  OnlineMode = 0;
  if (RunMode >= RUN_NOGFX) {
    printf("%s host \"%s\": on port %s\n", "QOV", GameName, GamePort);
    fflush(stdout);
  }
}

Screen* UpdateHostSetupScreen(Screen* screen) {
  auto* s = reinterpret_cast<HostSetupScreen*>(screen);
  if (!screen->alive) {
    if (!MultiplayerGameOn && RunMode == RUN_DEDICATED) RunMode = RUN_GAME;
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (s->step == 1) {
    Init(1, screen);
    if (!NetworkRunning) {
      s->step = 0;
      return screen;
    }
    // The network frame registers the game with the master once it runs;
    // without a master address the game is on the local network alone.
    if (ConnToMaster && !MasterAccount.serverAddress[0]) {
      ShowMessage("Master server : no address set, hosting on the local network", &NamedColours[COLOUR_PASTEL_YELLOW], -1);
    }
    StartHosting();
    Screen::Close(screen);
    return screen;
  }
  if (NoRender) return screen;
  SetScreenTitle("Start New Game", FORM_LAYOUT, -0.3f, 0);
  const float ROW = CurrentRowLayout.height;
  float y = -0.72f;
  AddTextEntryRow(screen, "Game name :", y, GameName, sizeof GameName, nullptr);
  AddTextValueRow(screen, "Game password :", y += ROW, GamePass, sizeof GamePass, nullptr);
  AddTextValueRow(screen, "Admin password :", y += ROW, GameAdmin, sizeof GameAdmin, nullptr);
  AddTextEntryRow(screen, "IP Address :", y += ROW, GameIp, sizeof GameIp, nullptr);
  AddTextEntryRow(screen, "Port :", y += ROW, GamePort, sizeof GamePort, nullptr);
  int shown = MaxGuests - 2;
  AddCycleRow(screen, "Max guests :", y += ROW, &shown, 23, NumberNames(1), nullptr, nullptr, 0);
  MaxGuests = shown + 2;
  AddCycleRow(screen, "Max (real + AI) per guest pc :", y += ROW, &CarsPerGuest, 4, NumberNames(0), nullptr, nullptr, 0);
  AddCycleRow(screen, "Max (real + AI) on host pc :", y += ROW, &CarsPerHost, 4, NumberNames(0), nullptr, nullptr, 0);
  AddToggleRow(screen, "Allow vote kick / ban :", y += ROW, &MpFlags, 1, NoYesNames, nullptr, nullptr);
  AddToggleRow(screen, "Guest select tracks :", y += ROW, &MpFlags, 2, NoYesNames, nullptr, nullptr);
  AddToggleRow(screen, "Allow mid-race join :", y += ROW, &MpFlags, 32, NoYesNames, nullptr, nullptr);
  AddToggleRow(screen, "Pit stop required :", y += ROW, &MpFlags, 64, NoYesNames, nullptr, nullptr);
  AddBackButton(screen, 0, CloseOnIdZero, nullptr);
  AddGoButton(screen, 1, HostGoButton, nullptr, 0);
  return screen;
}

// ---- Join ----

void StartJoin(JoinScreen* s, const char* address, const char* port) {
  if (!StartJoinClient(address, port)) {
    ShowMessageBox(&s->screen, JoinClient.message);
    return;
  }
  s->running = 1;
}

void JoinGoButton(Screen* screen, ControlWord, ControlWord) {
  StartJoin(reinterpret_cast<JoinScreen*>(screen), ServerIp, ServerPort);
}

Screen* UpdateJoinScreen(Screen* screen) {
  auto* s = reinterpret_cast<JoinScreen*>(screen);
  if (!screen->alive) {
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (s->running) {
    const JoinResult r = UpdateJoinClient();
    switch (r) {
      case JOIN_DONE:
        RemoveFile("data/misc/cfg.voz");
        Screen::Close(screen);
        return screen;
      case JOIN_FAILED:
      case JOIN_BACK:
        // Without a display nobody reads the box: the reason is a message
        // line too, which a headless guest prints, and goes to its log.
        if (RunMode != RUN_GAME && JoinClient.message[0]) {
          WriteDebugLogf("Join ended : %s", JoinClient.message);
          ShowMessage(JoinClient.message, &NamedColours[COLOUR_PASTEL_RED], -1);
        }
        ShowMessageBox(screen, JoinClient.message);
        AbandonJoinClient();
        ResetMultiplayerState(1, 0);
        s->running = 0;
        return screen;
      default:
        break;
    }
  }
  if (NoRender) return screen;
  SetScreenTitle("Join Specific Game", FORM_LAYOUT, -0.2f, 0);
  const float ROW = CurrentRowLayout.height;
  float y = -0.6f;
  if (s->running) {
    AddControlRaw(nullptr, -0.8f, y, 0.8f, y + 0.06f, 0, JoinClient.progress, 0, 0, ControlStyle::Label,
                  &InterfaceColours.textUnselected, nullptr);
    return screen;
  }
  AddTextEntryRow(screen, "Host IP address :", y, ServerIp, sizeof ServerIp, nullptr);
  AddTextEntryRow(screen, "Host port :", y += ROW, ServerPort, sizeof ServerPort, nullptr);
  AddTextValueRow(screen, "Host password :", y += ROW, ServerPass, sizeof ServerPass, nullptr);
  AddBackButton(screen, 0, CloseOnIdZero, nullptr);
  AddGoButton(screen, 1, JoinGoButton, nullptr, 0);
  return screen;
}

// ---- The menu ----

enum MenuButton { MENU_BACK = 0, MENU_JOIN = 1, MENU_HOST = 2, MENU_LIST = 3, MENU_FIND = 4 };

void MenuButtonPressed(Screen* screen, ControlWord, ControlWord id) {
  auto* m = reinterpret_cast<MultiplayerMenuScreen*>(screen);
  switch (id.Int()) {
    case MENU_BACK: m->closing = 1; break;
    case MENU_JOIN: Screen::SetChild(screen, CreateJoinScreen(screen, 0)); break;
    case MENU_HOST: Screen::SetChild(screen, CreateHostSetupScreen(screen)); break;
    case MENU_LIST: Screen::SetChild(screen, OpenHostList(screen)); break;
    default:
      ShowMessage("Master server : not built yet", &NamedColours[COLOUR_PASTEL_YELLOW], -1);
      break;
  }
}

Screen* UpdateMultiplayerMenu(Screen* screen) {
  auto* m = reinterpret_cast<MultiplayerMenuScreen*>(screen);
  if (!screen->alive) {
    delete m;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  // "exit" and "reinit": the game ends here; the entry menu ends the
  // program or hosts again.
  if (HostEndRequest == HOST_END || HostEndRequest == HOST_RESTART) {
    SetMultiplayerOn(0);
    m->closing = 1;
  }
  if (MultiplayerGameOn) {
    Screen::SetChild(screen, OpenRaceSetupScreen(screen));
    return screen;
  }
  if (m->closing) {
    HostOptions = 0;
    OnlineMode = 0;
    if (NetworkRunning) CloseNetwork();
    Screen::Close(screen);
    return screen;
  }
  if (NoRender || RunMode != RUN_GAME) return screen;
  SetScreenTitle("Multiplayer", 1, 0.6f, 0);
  float y = -0.6f;
  AddRowButton(screen, "Display list of games", y, MENU_LIST, MenuButtonPressed);
  AddRowButton(screen, "Join specific game", y += 0.1f, MENU_JOIN, MenuButtonPressed);
  AddRowButton(screen, "Start new game", y += 0.1f, MENU_HOST, MenuButtonPressed);
  AddRowButton(screen, "Find user online", y += 0.1f, MENU_FIND, MenuButtonPressed);
  AddBackButton(screen, MENU_BACK, MenuButtonPressed, nullptr);
  return screen;
}

}  // namespace

Screen* CreateHostSetupScreen(Screen* owner) {
  auto* s = new HostSetupScreen();
  Screen::Init(&s->screen, owner, UpdateHostSetupScreen, CloseOnEscapeEvent, "host", 0);
  RacePlayerLimit = 12;
  SetAllowedCarsAndFlags(0x3FFFF, 0);
  SetFocusScreen(&s->screen);
  if (StartKind == START_HOST) HostSetupGo(s);
  return &s->screen;
}

Screen* CreateJoinScreen(Screen* owner, int now) {
  auto* s = new JoinScreen();
  Screen::Init(&s->screen, owner, UpdateJoinScreen, CloseOnEscapeEvent, "multi", 0);
  SetFocusScreen(&s->screen);
  // A guest without a display says on stdout what happens to its join.
  if (RunMode != RUN_GAME && !MessageLineSink) MessageLineSink = PrintMessageLine;
  if (now) {
    // The join option names the host's address; its port is the port option's.
    uint32_t address = 0;
    StartJoin(s, ParseIPv4(ServerName, address) ? ServerName : ServerIp, GamePort);
  }
  return &s->screen;
}

Screen* OpenJoinClient(Screen* owner, const char* address, const char* port) {
  Screen* screen = CreateJoinScreen(owner, 0);
  StartJoin(reinterpret_cast<JoinScreen*>(screen), address, port);
  return screen;
}

Screen* CreateMultiplayerMenu(Screen* owner) {
  auto* m = new MultiplayerMenuScreen();
  Screen::Init(&m->screen, owner, UpdateMultiplayerMenu, CloseOnEscapeEvent, "multi", 0);
  SetFocusScreen(&m->screen);
  if (StartKind == START_HOST) {
    Screen::SetChild(&m->screen, CreateHostSetupScreen(&m->screen));
  } else if (StartKind == START_JOIN) {
    Screen::SetChild(&m->screen, CreateJoinScreen(&m->screen, 1));
  }
  StartKind = START_NORMAL;
  return &m->screen;
}

}  // namespace qov
