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
#include "net/host_settings.h"
#include "net/join_client.h"
#include "net/joiner_handshake.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/net_socket.h"
#include "screens/connect_window.h"
#include "screens/entry_menu.h"
#include "screens/file_selector.h"
#include "screens/help_screen.h"
#include "screens/host_list_screen.h"
#include "screens/host_rows.h"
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

// The Screen has to stay the first member: the callbacks get a Screen pointer and cast it back to
// the whole struct. The same holds for the two structs below. closing stays set over several
// updates, until no connect slot is busy.
struct MultiplayerMenuScreen {
  Screen screen;
  int closing = 0;
  char title[32] = "";
};

struct HostSetupScreen {
  Screen screen;
  int step = 0;  // 0 form, 1 opening the server socket, 2 waiting for the master
  int help = 0;  // H shows what the rows mean
};

struct JoinScreen {
  Screen screen;
  int running = 0;
  int userSearch = 0;  // "User Search": the form asks for a user name
};

// ---- Host setup ----

enum HostGoKind { HOST_GO_BACK = 0, HOST_GO_START = 1, HOST_GO_ASK = 2 };
// The step moves forward in HostSetupGo, OpenServerSocket and WaitForMaster; a failure in the last
// two puts it back to the form.
enum HostStep { HOST_STEP_FORM = 0, HOST_STEP_SOCKET = 1, HOST_STEP_MASTER = 2 };

const char* VISIBILITY_TEXTS[3] = {"local", "internet", "hidden"};
// The row stores the index in ConnToMaster: 0 local, 1 internet, 2 hidden. So any non-zero value
// asks for the master server.
const char** const VISIBILITY_NAMES[3] = {&VISIBILITY_TEXTS[0], &VISIBILITY_TEXTS[1], &VISIBILITY_TEXTS[2]};

void HostSetupGo(HostSetupScreen* s, int kind);

// The yes answer goes back through HostSetupGo as a plain start, so the checks on name, cars and
// players are still made.
void ProceedAnyway(Screen* parent, int, int) { HostSetupGo(reinterpret_cast<HostSetupScreen*>(parent), HOST_GO_START); }

// Serves the form's buttons and the start option. A start only checks the settings, trims the
// limits and sets the step; UpdateHostSetupScreen opens the socket when it sees that step.
void HostSetupGo(HostSetupScreen* s, int kind) {
  if (kind == HOST_GO_BACK) {
    Screen::Close(&s->screen);
    return;
  }
  if (kind == HOST_GO_ASK) {
    OpenYesNoBox(&s->screen, ProceedAnyway, "Maximum bandwidth may be exceeded", "Are you sure you wish to proceed?", 0,
                 0, 0);
    return;
  }
  if (!GameName[0]) return ShowMessageBox(&s->screen, "Game name must not be empty");
  // 0x3FFFF is the low 18 bits, one for each car model; other bits of MpRules do not count here.
  if ((MpRules & 0x3FFFF) == 0) return ShowMessageBox(&s->screen, "At least one car model must be allowed");
  // Cars on either side are enough: a dedicated host with no cars of its own passes as long as
  // guests may bring one.
  if (HostCarsCounted() == 0 && CarsPerGuest == 0) {
    return ShowMessageBox(&s->screen, "Host or guest players must be allowed");
  }
  RacePlayerLimit = MAX_USERS;
  // The counts may have been set against another limit, so they are cut to MAX_USERS here; cars in
  // race end at the smaller of that and 20.
  if (MaxGuests > MAX_USERS) MaxGuests = MAX_USERS;
  if (CarsInRace > MAX_USERS) CarsInRace = MAX_USERS;
  if (CarsInRace > 20) CarsInRace = 20;
  s->step = HOST_STEP_SOCKET;
}

void HostGoButton(Screen* screen, ControlWord, ControlWord kind) {
  HostSetupGo(reinterpret_cast<HostSetupScreen*>(screen), kind.Int());
}

// The host's own session on the track of the race setup.
void StartHosting(int onlineMode) {
  RemoveFile("data/misc/cfg.voz");
  if (!CurrentRace) {
    // The race settings the race setup shows are the race's: the guests
    // learn them from it.
    CurrentRace = new Race();
    CurrentRace->qualifyingMinutes = static_cast<uint8_t>(SetupQualifyingMinutes);
    CurrentRace->laps = static_cast<uint8_t>(SetupRaceLength);
    CurrentRace->wind = static_cast<uint8_t>(SetupWind);
  }
  StartLocalHostSession(NetLinks.newPlayerId ? NetLinks.newPlayerId() : 1);
  PositionPacketsPerSecond = PacksPerSec;
  // The host plays its frames as far behind as a joining guest starts;
  // the clock check moves it from there. No guest is joining yet: that
  // flag would refuse every guest and the host's own requests until one
  // had joined.
  FrameDelay = START_FRAME_DELAY;
  OnlineMode = onlineMode;
  if (RunMode >= RUN_NOGFX) {
    printf("%s host \"%s\": on port %s\n", "QOV", GameName, GamePort);
    // Flushed at once, since stdout to a pipe or file is buffered and a program waiting for this
    // line would not see it.
    fflush(stdout);
  }
}

// Without a master server set the game is on the local network alone.
bool HostsWithMaster() { return ConnToMaster != 0 && MasterAccount.serverAddress[0]; }

// One pass of the socket step: open the network, switch a dedicated host's run mode, then either
// host locally at once or start the master link and wait for it. A failure puts the step back to
// the form.
void OpenServerSocket(HostSetupScreen* s) {
  Screen* screen = &s->screen;
  Init(1, screen);
  if (!NetworkRunning) {
    s->step = HOST_STEP_FORM;
    return;
  }
  // Changed only once the network is up. UpdateHostSetupScreen sets RUN_GAME again if the screen
  // closes without a multiplayer game.
  if (DedicatedHost && RunMode == RUN_GAME) RunMode = RUN_DEDICATED;
  if (!HostsWithMaster()) {
    if (ConnToMaster) {
      ShowMessage("Master server : no address set, hosting on the local network", &NamedColours[COLOUR_PASTEL_YELLOW],
                  -1);
    }
    StartHosting(0);
    Screen::Close(screen);
    return;
  }
  MasterLinkOff = 0;
  if (!StartHostMasterLink()) {
    ShowMessageBox(screen, "Could not create master thread");
    CloseNetwork();
    s->step = HOST_STEP_FORM;
    return;
  }
  s->step = HOST_STEP_MASTER;
}

void WaitForMaster(HostSetupScreen* s) {
  Screen* screen = &s->screen;
  // The result is read only after the running flag has dropped, so a half-finished attempt is not
  // taken for a refusal. Both are atomics, as the master link works on its own thread.
  if (HostMasterRunning.load()) return;
  if (HostMasterAccepted.load()) {
    StartHosting(ConnToMaster);
    Screen::Close(screen);
    return;
  }
  ShowMasterFailure(screen);
  CloseNetwork();
  s->step = HOST_STEP_FORM;
}

void ProgressText(const char* text) {
  AddControl(nullptr, -0.8f, -0.1f, 0.8f, 0.0f, 0, text, 0, 0, ControlStyle::Label, &InterfaceColours.textUnselected,
             nullptr);
}

// H's help, under the rules.
const char* const HOST_HELP[] = {
    "Visibility : local - this network only,",
    "internet - listed on the master server,",
    "hidden - on the master, not listed",
    "Each car's packets go to every guest",
    "but its own: the upload must carry them",
    "Dedicated host : no graphics, no host cars",
    "H hides this help",
};

int HostSetupEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    const int code = *static_cast<int*>(data);
    if (code == 'H' || code == 'h') {
      auto* s = reinterpret_cast<HostSetupScreen*>(screen);
      s->help = !s->help;
      return type;
    }
  }
  return CloseOnEscapeEvent(screen, type, data);
}

// The form's two columns: the game and its counts on the left, the rules
// on the right.
constexpr RowLayout HOST_LEFT = {-0.98f, -0.4f, -0.38f, 0.1f, 0.1f, 0.1f, 0.065f};
constexpr RowLayout HOST_RIGHT = {0.18f, 0.74f, 0.76f, 0.98f, 0.98f, 0.98f, 0.065f};

Screen* UpdateHostSetupScreen(Screen* screen) {
  auto* s = reinterpret_cast<HostSetupScreen*>(screen);
  // A closed screen deletes itself on its next update and returns null; nothing may use s after
  // that. The run mode is put back only when no game came of the setup.
  if (!screen->alive) {
    if (!MultiplayerGameOn && RunMode == RUN_DEDICATED) RunMode = RUN_GAME;
    HostMasterNoIds = 0;
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (s->step == HOST_STEP_SOCKET) {
    OpenServerSocket(s);
    if (NoRender || !screen->alive) return screen;
  } else if (s->step == HOST_STEP_MASTER) {
    WaitForMaster(s);
  }
  // The step may have closed the screen, and with NoRender nothing is drawn; the steps above still
  // run, so hosting works without a display.
  if (NoRender || !screen->alive) return screen;
  SetScreenTitle("Start New Game", FORM_LAYOUT, -0.3f, 0);
  if (s->step == HOST_STEP_SOCKET) {
    ProgressText("Opening server socket");
    return screen;
  }
  if (s->step == HOST_STEP_MASTER) {
    ProgressText("Connecting to master server");
    return screen;
  }
  CurrentRowLayout = HOST_LEFT;
  // Read from the left layout and used for the right column too, which holds while both have the
  // same height.
  const float ROW = CurrentRowLayout.height;
  float y = -0.78f;
  AddChoiceRow(screen, "Visibility :", y, &ConnToMaster, 3, VISIBILITY_NAMES, nullptr, nullptr, 0);
  y = AddHostNameRows(screen, y + ROW, ROW);
  AddTextEntryRow(screen, "IP Address :", y, GameIp, sizeof GameIp, nullptr);
  AddTextEntryRow(screen, "Port :", y += ROW, GamePort, sizeof GamePort, nullptr);
  // Starts at 0 so that Go asks first unless AddHostSettingsRows finds that the upload fits.
  int bandwidthOk = 0;
  y = AddHostSettingsRows(screen, y + ROW, bandwidthOk, false);
  AddToggleRow(screen, "Dedicated host (no graphics) :", y + 0.02f, &DedicatedHost, 1, NoYesNames, nullptr, nullptr);
  CurrentRowLayout = HOST_RIGHT;
  y = AddHostRulesRows(screen, -0.78f, ROW, false);
  if (s->help) {
    y += 0.05f;
    for (const char* line : HOST_HELP) {
      AddControl(nullptr, HOST_RIGHT.labelX1, y, HOST_RIGHT.valueX2, y + 0.05f, 0, line, 0, 0, ControlStyle::Label,
                 &InterfaceColours.bigText, nullptr);
      y += 0.05f;
    }
  }
  AddBackButton(screen, HOST_GO_BACK, HostGoButton, nullptr);
  AddGoButton(screen, bandwidthOk ? HOST_GO_START : HOST_GO_ASK, HostGoButton, nullptr, 0);
  return screen;
}

// ---- Join ----

void StartJoin(JoinScreen* s, const char* address, const char* port) {
  // running is set only when the client has started; otherwise the form stays and the box tells
  // why.
  if (!StartJoinClient(address, port)) {
    ShowMessageBox(&s->screen, JoinClient.message);
    return;
  }
  s->running = 1;
}

// Three ways to join: search for a user, ask the master by host name (AddressName 1), or connect
// to the typed address and port. An empty user or host name does nothing.
void JoinGoButton(Screen* screen, ControlWord, ControlWord) {
  auto* s = reinterpret_cast<JoinScreen*>(screen);
  if (s->userSearch) {
    if (!FindUserName[0]) return;
    StartUserSearch(FindUserName);
    s->running = 1;
  } else if (AddressName == 1) {
    // By name: the master server says where the game is.
    if (!ServerName[0]) return;
    StartJoinByName(ServerName);
    s->running = 1;
  } else {
    StartJoin(s, ServerIp, ServerPort);
  }
}

// A user search found the user on a host; yes joins that host by its name.
void JoinFoundHost(Screen* screen, int, int) {
  auto* s = reinterpret_cast<JoinScreen*>(screen);
  // Cleared so that, should this join fail, the screen returns to the join form and its title
  // instead of the search.
  s->userSearch = 0;
  StartJoinByName(JoinClient.hostGameName);
  s->running = 1;
}

const char* addressKindTexts[2] = {"local network", "internet"};
const char** addressKindList[2] = {&addressKindTexts[0], &addressKindTexts[1]};

Screen* UpdateJoinScreen(Screen* screen) {
  auto* s = reinterpret_cast<JoinScreen*>(screen);
  if (!screen->alive) {
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (s->running) {
    // One step of the join per update. Any result other than done, failed or back keeps it
    // running, and the progress text is drawn below.
    const JoinResult r = UpdateJoinClient();
    switch (r) {
      case JOIN_DONE:
        RemoveFile("data/misc/cfg.voz");
        // When the multiplayer menu is the owner, it gets control back and opens the race setup
        // once MultiplayerGameOn is set.
        Screen::Close(screen);
        return screen;
      case JOIN_FAILED:
      case JOIN_BACK: {
        // Without a display nobody reads the box: the reason is a message
        // line too, which a headless guest prints, and goes to its log.
        if (RunMode != RUN_GAME && JoinClient.message[0]) {
          WriteDebugLogf("Join ended : %s", JoinClient.message);
          ShowMessage(JoinClient.message, &NamedColours[COLOUR_PASTEL_RED], -1);
        }
        const int offer = JoinClient.offerJoin;
        if (offer) {
          // Static because the box is still on screen after this function has returned.
          static char question[96];
          snprintf(question, sizeof question, "Join %s^8 at this host?", FindUserName);
          OpenYesNoBox(screen, JoinFoundHost, question, JoinClient.hostGameName, 0, 0, 0);
        } else {
          ShowMessageBox(screen, JoinClient.message);
        }
        AbandonJoinClient();
        // The join and the multiplayer state are cleared before the form comes back, so a second
        // attempt starts afresh.
        ResetMultiplayerState(1, 0);
        s->running = 0;
        return screen;
      }
      default:
        break;
    }
  }
  if (NoRender) return screen;
  SetScreenTitle(s->userSearch ? "User Search" : "Join Specific Game", FORM_LAYOUT, -0.2f, 0);
  const float ROW = CurrentRowLayout.height;
  float y = -0.6f;
  if (s->running) {
    AddControlRaw(nullptr, -0.8f, y, 0.8f, y + 0.06f, 0, JoinClient.progress, 0, 0, ControlStyle::Label,
                  &InterfaceColours.textUnselected, nullptr);
    return screen;
  }
  if (s->userSearch) {
    AddTextEntryRow(screen, "User name :", y, FindUserName, sizeof FindUserName, nullptr);
    y += ROW;
  } else {
    AddCycleRow(screen, "Join game on :", y, &AddressName, 2, addressKindList, nullptr, nullptr, 0);
    if (AddressName == 1) {
      AddTextEntryRow(screen, "Host name :", y += ROW, ServerName, sizeof ServerName, nullptr);
    } else {
      AddTextEntryRow(screen, "Host IP address :", y += ROW, ServerIp, sizeof ServerIp, nullptr);
      AddTextEntryRow(screen, "Host port :", y += ROW, ServerPort, sizeof ServerPort, nullptr);
    }
  }
  AddTextValueRow(screen, "Host password :", y += ROW, ServerPass, sizeof ServerPass, nullptr);
  AddBackButton(screen, 0, CloseOnIdZero, nullptr);
  AddGoButton(screen, 1, JoinGoButton, nullptr, 0);
  return screen;
}

// ---- The menu ----

enum MenuButton { MENU_BACK = 0, MENU_JOIN = 1, MENU_HOST = 2, MENU_LIST = 3, MENU_FIND = 4 };

// Each opening button first calls WindowWhileConnecting; UpdateMultiplayerMenu undoes it when no
// child is left. Back only sets closing, since the menu may have to wait for connect threads.
void MenuButtonPressed(Screen* screen, ControlWord, ControlWord id) {
  auto* m = reinterpret_cast<MultiplayerMenuScreen*>(screen);
  switch (id.Int()) {
    case MENU_BACK: m->closing = 1; break;
    case MENU_JOIN:
      WindowWhileConnecting();
      Screen::SetChild(screen, CreateJoinScreen(screen, 0));
      break;
    case MENU_HOST:
      WindowWhileConnecting();
      Screen::SetChild(screen, CreateHostSetupScreen(screen));
      break;
    case MENU_LIST:
      WindowWhileConnecting();
      Screen::SetChild(screen, OpenHostList(screen));
      break;
    case MENU_FIND: {
      WindowWhileConnecting();
      Screen* search = CreateJoinScreen(screen, 0);
      // The cast is valid because CreateJoinScreen allocates a JoinScreen with the Screen first.
      // The flag is set before the screen's first update, so the form opens as a search.
      reinterpret_cast<JoinScreen*>(search)->userSearch = 1;
      Screen::SetChild(screen, search);
      break;
    }
    default:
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
  RestoreAfterConnecting();
  // "exit" and "reinit": the game ends here; the entry menu ends the
  // program or hosts again.
  if (HostEndRequest == HOST_END || HostEndRequest == HOST_RESTART) {
    // Multiplayer is switched off before the test below, which would otherwise open the race setup
    // again.
    SetMultiplayerOn(0);
    m->closing = 1;
  }
  if (MultiplayerGameOn) {
    Screen::SetChild(screen, OpenRaceSetupScreen(screen));
    return screen;
  }
  // Runs on each update until no slot is busy: with three busy the title reads "Closing 3
  // connects", and the count falls as the slots become free.
  if (m->closing) {
    HostOptions = 0;
    OnlineMode = 0;
    if (NetworkRunning) CloseNetwork();
    // A connect thread still running would hand its socket to a network
    // that has gone: the menu waits for it.
    int running = 0;
    for (const ConnectSlot& slot : ConnectSlots) running += slot.state.load() != SLOT_FREE ? 1 : 0;
    if (running == 0) {
      Screen::Close(screen);
      return screen;
    }
    if (running == 1) {
      snprintf(m->title, sizeof m->title, "Closing 1 connect");
    } else {
      snprintf(m->title, sizeof m->title, "Closing %d connects", running);
    }
    if (!NoRender) SetScreenTitle(m->title, 1, 0.6f, 0);
    return screen;
  }
  if (NoRender || RunMode != RUN_GAME) return screen;
  SetScreenTitle("Multiplayer", 1, 0.6f, 0);
  float y = -0.6f;
  AddWindowWhileConnectingRow(screen, 0.1f, 0.85f, y - 0.12f);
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
  Screen::Init(&s->screen, owner, UpdateHostSetupScreen, HostSetupEvent, "host", 0);
  // 12 applies while the form is open; Go replaces it with MAX_USERS. All 18 car models start
  // allowed, with no option flags.
  RacePlayerLimit = 12;
  SetAllowedCarsAndFlags(0x3FFFF, 0);
  SetFocusScreen(&s->screen);
  HostMasterNoIds = 1;
  // The start option skips the form and the bandwidth question but not the checks; with an empty
  // game name the box appears over the form.
  if (StartKind == START_HOST) HostSetupGo(s, HOST_GO_START);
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
    // Only whether ServerName reads as an IPv4 address matters; the number itself is dropped. Any
    // other text there makes the join use ServerIp.
    StartJoin(s, ParseIPv4(ServerName, address) ? ServerName : ServerIp, GamePort);
  }
  return &s->screen;
}

// The screen is returned even when the start fails; it then shows the form with the reason in a
// box.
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
    WindowWhileConnecting();
    Screen::SetChild(&m->screen, CreateHostSetupScreen(&m->screen));
  } else if (StartKind == START_JOIN) {
    WindowWhileConnecting();
    Screen::SetChild(&m->screen, CreateJoinScreen(&m->screen, 1));
  }
  // Reset only after the children are made, because CreateHostSetupScreen reads StartKind to start
  // at once. Left set, it would make a later "Start new game" skip the form.
  StartKind = START_NORMAL;
  return &m->screen;
}

}  // namespace qov
