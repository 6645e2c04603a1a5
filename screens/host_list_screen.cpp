#include "screens/host_list_screen.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "core/user_list.h"
#include "net/connection.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "screens/file_selector.h"
#include "screens/help_screen.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"

namespace qov {

namespace {

enum ListState {
  LIST_START = 0,
  LIST_CONNECTING = 1,
  LIST_WAITING = 2,
  LIST_WAITING_MORE = 3,
  LIST_COMPLETE = 4,
  LIST_PINGING = 5,
  LIST_EMPTY_STATE = 6,
  LIST_FINAL = 7,
};
constexpr int SHOWN_ROWS = 20;
constexpr float ROW = 0.06f;
constexpr int MENU_FRAME_MS = 25;
constexpr int PING_FRAME_MS = 10;

struct HostListScreen {
  Screen screen;
  int state = LIST_START;
  uint32_t waitStart = 0;
  int endAfterBox = 0;
  HostPinger pinger;
  char status[160] = {};
  char texts[SHOWN_ROWS][4][40] = {};
};

HostListScreen* Of(Screen* s) { return reinterpret_cast<HostListScreen*>(s); }

void Fail(HostListScreen* s, const char* text) {
  CloseMasterLink();
  ShowMessageBox(&s->screen, text);
  s->endAfterBox = 1;
}

HostListScreen* packetScreen = nullptr;
void ListPacket(int, int length, const uint8_t* payload) {
  HostListScreen* s = packetScreen;
  if (!s) return;
  if (length != GAME_LIST_CHUNK_BYTES) return;
  if (s->state != LIST_WAITING && s->state != LIST_WAITING_MORE) return;
  const int step = TakeGameListChunk(payload, length, s->state == LIST_WAITING);
  s->waitStart = timeGetTime();
  if (step == LIST_EMPTY) {
    s->state = LIST_EMPTY_STATE;
  } else if (step == LIST_DONE) {
    s->state = LIST_COMPLETE;
  } else if (step == LIST_MORE) {
    uint8_t request[MASTER_REQUEST_BYTES];
    BuildMasterRequest(MASTER_GAME_LIST, request);
    if (!SendToMaster(request, MASTER_REQUEST_BYTES)) {
      Fail(s, "Error while waiting for reply");
      return;
    }
    s->state = LIST_WAITING_MORE;
  }
}

void Refresh(Screen* screen, ControlWord, ControlWord) {
  HostListScreen* s = Of(screen);
  FreeHostList();
  s->pinger = HostPinger();
  s->state = LIST_START;
}

void Step(HostListScreen* s) {
  const uint32_t now = timeGetTime();
  switch (s->state) {
    case LIST_START:
      Init(0, nullptr);
      snprintf(s->status, sizeof s->status, "Connecting to master server");
      RoomMode = 0;
      if (!StartMasterRequest(MASTER_GAME_LIST)) {
        Fail(s, "Could not create master thread");
        return;
      }
      s->state = LIST_CONNECTING;
      break;
    case LIST_CONNECTING:
      if (MasterRequestRunning.load()) break;
      JoinMasterThreads();
      if (MasterLinkStatus.load() != MLS_NONE || !MasterConnected.load()) {
        ConnectToMaster(&s->screen);
        s->endAfterBox = 1;
        return;
      }
      s->state = LIST_WAITING;
      s->waitStart = now;
      break;
    case LIST_WAITING:
    case LIST_WAITING_MORE:
      snprintf(s->status, sizeof s->status, "Waiting for list of games");
      packetScreen = s;
      if (!ReceiveMasterPackets(ListPacket) && (s->state == LIST_WAITING || s->state == LIST_WAITING_MORE)) {
        packetScreen = nullptr;
        if (!s->endAfterBox) Fail(s, "Error while waiting for reply");
        return;
      }
      packetScreen = nullptr;
      // A master that stops before the last chunk is given up on.
      if ((s->state == LIST_WAITING || s->state == LIST_WAITING_MORE) && now - s->waitStart > MASTER_LIST_SILENCE_MS) {
        Fail(s, "No reply from master server");
      }
      break;
    case LIST_COMPLETE:
      CloseMasterLink();
      s->pinger = HostPinger();
      MenuFrameLimit = PING_FRAME_MS;
      s->state = LIST_PINGING;
      break;
    case LIST_PINGING: {
      const bool done = s->pinger.Step(now);
      snprintf(s->status, sizeof s->status, "%s host %d of %d - Can join %d - [No reply %d] - [Wrong version %d]",
               s->pinger.next >= static_cast<int>(HostList.all.size()) ? "Waiting" : "Checking", s->pinger.next,
               static_cast<int>(HostList.all.size()), HostList.canJoin, HostList.noReply, HostList.wrongVersion);
      if (done) {
        MenuFrameLimit = MENU_FRAME_MS;
        s->state = LIST_FINAL;
      }
      break;
    }
    case LIST_EMPTY_STATE:
      CloseMasterLink();
      s->state = LIST_FINAL;
      break;
    default: break;
  }
  if (s->state == LIST_FINAL) {
    snprintf(s->status, sizeof s->status, "Hosts : Can join %d - [No reply %d] - [Wrong version %d] %s",
             HostList.canJoin, HostList.noReply, HostList.wrongVersion,
             HostList.canJoin ? " - CLICK name to join" : "");
  }
}

void Text(float x1, float y, float x2, const char* text, Colour* colour) {
  AddControlRaw(nullptr, x1, y, x2, y + ROW, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
}

void DrawRows(HostListScreen* s) {
  Colour* colour = &InterfaceColours.textUnselected;
  const float top = -0.7f;
  Text(-0.95f, top - ROW, -0.88f, "V", colour);
  Text(-0.85f, top - ROW, -0.4f, "Name", colour);
  Text(-0.4f, top - ROW, -0.25f, "Ping", colour);
  Text(-0.25f, top - ROW, 0.05f, "Track", colour);
  Text(0.05f, top - ROW, 0.25f, "Info", colour);
  Text(0.3f, top - ROW, 0.45f, "Conns", colour);
  const int n = static_cast<int>(HostList.shown.size()) < SHOWN_ROWS ? static_cast<int>(HostList.shown.size())
                                                                       : SHOWN_ROWS;
  for (int i = 0; i < n; ++i) {
    const HostRecord& h = HostList.shown[static_cast<size_t>(i)];
    const float y = top + ROW * static_cast<float>(i);
    char (*t)[40] = s->texts[i];
    if (h.state != HOST_COMPLETE) {
      snprintf(t[0], 40, "[%d]", h.port);
      Text(-0.85f, y, -0.25f, h.name, colour);
      Text(-0.25f, y, 0.05f, "Wrong version", colour);
      Text(0.05f, y, 0.25f, t[0], colour);
      continue;
    }
    Text(-0.95f, y, -0.88f, h.version, colour);
    Text(-0.85f, y, -0.4f, h.name, colour);
    snprintf(t[0], 40, "%d ms", h.ping);
    Text(-0.4f, y, -0.25f, t[0], colour);
    Text(-0.25f, y, 0.05f, h.track, colour);
    int k = 0;
    const char letters[5] = {'V', 'S', 'Q', 'M', 'P'};
    const int bits[5] = {0, 1, 2, 5, 6};
    for (int b = 0; b < 5; ++b) {
      if (h.hostFlags & (1 << bits[b])) t[1][k++] = letters[b];
    }
    t[1][k] = 0;
    Text(0.05f, y, 0.25f, t[1], colour);
    snprintf(t[2], 40, "%d/%d", h.users, h.maximum);
    Text(0.3f, y, 0.45f, t[2], colour);
  }
}

}  // namespace

Screen* OpenHostList(Screen* parent) {
  auto* s = new HostListScreen();
  s->state = HostList.all.empty() ? LIST_START : LIST_FINAL;
  Screen::Init(&s->screen, parent, UpdateHostListScreen, CloseOnEscapeEvent, "hostlist", 0);
  LoadUserList();
  // The car filter covers the 18 models; one that would exclude all is
  // dropped.
  const uint32_t models = (1u << FILTER_CAR_MODELS) - 1;
  CarsY = static_cast<int>(static_cast<uint32_t>(CarsY) & models);
  CarsN = static_cast<int>(static_cast<uint32_t>(CarsN) & models);
  if (static_cast<uint32_t>(CarsN) == models) CarsY = CarsN = 0;
  SetFocusScreen(&s->screen);
  return &s->screen;
}

const char* HostListStatusText(Screen* screen) { return Of(screen)->status; }

Screen* UpdateHostListScreen(Screen* screen) {
  HostListScreen* s = Of(screen);
  if (!screen->alive) {
    CloseMasterLink();
    for (HostPinger::Slot& slot : s->pinger.slots) {
      if (slot.inUse == 1) CancelConnectSlot(slot.connectSlot);
    }
    CloseNetwork();
    MenuFrameLimit = MENU_FRAME_MS;
    SaveUserList();
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (s->endAfterBox) {
    Screen::Close(screen);
    return screen;
  }
  Step(s);
  if (NoRender || s->endAfterBox) return screen;
  SetScreenTitle("List of Games", 6, 0.15f, 1);
  Text(-0.95f, -0.85f, 0.95f, s->status, &InterfaceColours.textUnselected);
  if (s->state == LIST_FINAL) {
    DrawRows(s);
    AddControlRaw(screen, 0.6f, 0.83f, 0.95f, 0.95f, 1, "refresh", 0, 0, ControlStyle::Button,
                  &InterfaceColours.bigText, Refresh);
  }
  AddBackButton(screen, 0, CloseOnIdZero, nullptr);
  return screen;
}

}  // namespace qov
