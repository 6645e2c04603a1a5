/*
 * Fetches the list of hosts from the master server, pings them, and lets the player filter the
 * list, join a host or chat in a room. An update runs Step, which moves the screen from state to
 * state, and then draws what the new state allows; clicks and keys mostly leave a state, flag or
 * line for the next Step. List and room share one master link: outside a room it is closed once
 * the list is in, inside one it stays open and ServiceRoom looks after it. RoomMode, the link, the
 * host list and the filter settings are globals, not fields of the screen.
 */
#include "screens/host_list_screen.h"

#include <cstdio>
#include <cstring>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/core.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/player_profile.h"
#include "core/user_list.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "net/room_chat.h"
#include "platform/clock.h"
#include "screens/connect_window.h"
#include "screens/file_selector.h"
#include "screens/help_screen.h"
#include "screens/host_rows.h"
#include "screens/multiplayer_screens.h"
#include "screens/track_names.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/text_entry.h"
#include "ui/text_table.h"
#include "world/human_model_system.h"

namespace qov {

namespace {

// The usual path is start, connecting, waiting, waiting for more, complete, pinging, final; an
// empty list goes from its own state straight to final. Leaving a room is entered from a join and
// also ends in final. The order of the values counts: the meeting room button is drawn by
// comparing the state with LIST_COMPLETE.
enum ListState {
  LIST_START = 0,
  LIST_CONNECTING = 1,
  LIST_WAITING = 2,
  LIST_WAITING_MORE = 3,
  LIST_COMPLETE = 4,
  LIST_PINGING = 5,
  LIST_EMPTY_STATE = 6,
  LIST_FINAL = 7,
  LIST_LEAVING_ROOM = 8,
};
// Rows of hosts outside a room, in the meeting room and in a host's room.
constexpr int SHOWN_ROWS = 20;
constexpr int MEETING_ROOM_ROWS = 16;
constexpr int HOST_ROOM_ROWS = 10;
constexpr float ROW = 0.06f;
constexpr float ROOM_ROW = 0.04f;
// The first host row, below the status lines, the two lines of car toggles
// and the headings.
constexpr float LIST_TOP = -0.56f;
// Rows are 0.04 high here, so the headings and the two toggle lines above reach up to -0.76, just
// below the status line, which ends at -0.79.
constexpr float ROOM_LIST_TOP = -0.64f;
// The pinger advances once per frame, so the frame limit is lowered while hosts are checked and
// put back when the check ends or the screen is deleted.
constexpr int MENU_FRAME_MS = 25;
constexpr int PING_FRAME_MS = 10;
constexpr uint32_t ROOM_KEEP_ALIVE_MS = 60000;
constexpr uint32_t CHAT_LINE_EVERY_MS = 1000;
constexpr uint32_t ASK_EVERY_MS = 1000;
// A master that keeps the room link open after a join notice is left
// after this long: the join goes on without it.
constexpr uint32_t LEAVE_ROOM_WAIT_MS = 5000;
constexpr int MEETING_ROOM = 1;
constexpr int ROOM_USER_BUTTONS = ROOM_USERS;

// Entering a room beside the list's own states, for example while hosts are still being pinged.
// EnterRoom requests it, Step starts it, and code 10 from the master clears it.
enum RefreshFlag { REFRESH_NONE = 0, REFRESH_REQUESTED = 1, REFRESH_STARTED = 2 };

// The text arrays are members so that what a drawing function formats still exists after it
// returns, with separate buffers for each visible row.
struct HostListScreen {
  // Must stay the first member, because Of() casts a Screen pointer straight back to this struct.
  Screen screen;
  int state = LIST_START;
  uint32_t waitStart = 0;
  // Set together with an error box: the first update that finds no child screen then closes this
  // one. Until then arriving packets are ignored.
  int endAfterBox = 0;
  HostPinger pinger;
  int refresh = REFRESH_NONE;
  // A "who is at that host" question waiting for the room's first data.
  int pendingShow = 0;
  uint32_t pendingAddress = 0;
  uint16_t pendingPort = 0;
  // The last chat line or keep-alive, and the last question about a host.
  uint32_t lastSent = 0;
  uint32_t lastAsk = 0;
  RoomChat chat;
  TextEntryField entry;
  char waitingLine[ROOM_TEXT + 1] = {};  // typed, sent once the line limit allows
  int listScroll = 0;
  // An index into HostList.shown, kept while the room is being left so that the join can be taken
  // up again afterwards.
  int joinIndex = -1;
  uint32_t leaveStart = 0;
  int closeLink = 0;  // the master asked to close the link
  int helpShown = 0;
  // The host last asked about. A host whose answer is already on show is not asked about again.
  char shownHost[32] = {};
  char status[160] = {};
  char masterText[160] = {};
  // For each visible row: 0 the ping or the port, 1 the info letters, 2 the connections, 4 the row
  // number.
  char texts[SHOWN_ROWS][5][40] = {};
  char filterTexts[4][24] = {};
  char meetingRoomText[32] = {};
  char userTexts[ROOM_USER_BUTTONS][28] = {};
};

HostListScreen* Of(Screen* s) { return reinterpret_cast<HostListScreen*>(s); }

// The names of the hosts' tracks, from this computer's worlds.
ConfigurationCodeTable configurationNames;
const char* NameOfConfiguration(const char* code) { return configurationNames.Find(code); }

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

// Needs both the socket and the connected flag. EnterRoom looks at the socket alone, so a link
// that has a socket but is not yet connected already keeps it from starting another.
bool LinkOpen() { return MasterLink.socket != NO_SOCKET && MasterConnected.load(); }
bool InRoom() { return RoomMode != 0; }
bool InHostRoom() { return RoomMode != 0 && RoomMode != MEETING_ROOM; }

// Closes the link, shows the text and marks the screen to end. Callers return at once, so that
// nothing more is done with the closed link.
void Fail(HostListScreen* s, const char* text) {
  CloseMasterLink();
  ShowMessageBox(&s->screen, text);
  s->endAfterBox = 1;
}

// Decides where keys go: while true they edit the chat line, otherwise Escape, space and H act as
// commands of the screen.
bool TypingPossible(const HostListScreen* s) {
  return LinkOpen() && InRoom() && s->refresh == REFRESH_NONE && s->state != LIST_WAITING &&
         s->state != LIST_WAITING_MORE;
}

// Eight bytes: the code, the kind, the port in bytes 2 and 3, and the address in bytes 4 to 7,
// copied as it is stored. Code 5 announces a join and carries the body kind; code 8 asks who is at
// the host.
void SendAddressNotice(uint8_t code, uint8_t kind, const HostRecord& h) {
  uint8_t notice[8] = {code, kind};
  PutU16(notice + 2, h.port);
  memcpy(notice + 4, &h.address, 4);
  SendToMaster(notice, sizeof notice);
}

void EnterRoom(HostListScreen* s, int room) {
  // One link and one request at a time: with either present the call changes nothing, not even
  // RoomMode.
  if (MasterLink.socket != NO_SOCKET || MasterRequestRunning.load()) return;
  s->waitStart = timeGetTime();
  RoomMode = room;
  s->chat.Init();
  s->shownHost[0] = 0;
  if (s->state == LIST_WAITING || s->state == LIST_WAITING_MORE) return;
  // From the final state nothing is running, so the whole sequence starts again, this time with a
  // request for the room. In the other states the list's work goes on and the room link is opened
  // beside it by the refresh flag.
  if (s->state == LIST_FINAL) {
    s->state = LIST_START;
  } else {
    s->refresh = REFRESH_REQUESTED;
  }
}

// The 116-byte game list chunk of states 2 and 3.
void TakeListChunk(HostListScreen* s, const uint8_t* payload, int length) {
  if (s->state != LIST_WAITING && s->state != LIST_WAITING_MORE) {
    Debug("Unexpected server packet");
    return;
  }
  // The last argument tells the first chunk from a continuation, which is why the state must
  // change to LIST_WAITING_MORE after the first.
  const int step = TakeGameListChunk(payload, length, s->state == LIST_WAITING);
  // The silence limit counts from the latest chunk, not from the start of the list, so a long list
  // may take longer than the limit in all.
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

// Code 10: the room's first data is complete.
void RoomDataComplete(HostListScreen* s) {
  // During a refresh the state belongs to the list, perhaps in the middle of its pings, and is
  // left as it is. Only a screen that was itself waiting moves on to final.
  if (s->refresh != REFRESH_NONE) {
    s->refresh = REFRESH_NONE;
  } else if (s->state == LIST_WAITING || s->state == LIST_WAITING_MORE) {
    // A room without a list of its own shows the list this screen has.
    s->state = LIST_FINAL;
  }
  // The question that caused the room to be entered could not be sent before now; it goes out once
  // and is then forgotten.
  if (s->pendingShow && LinkOpen()) {
    HostRecord h;
    h.address = s->pendingAddress;
    h.port = s->pendingPort;
    SendAddressNotice(8, 0, h);
    s->pendingShow = 0;
  }
}

// The packet callback is given no screen, so ReceiveRoom stores it here for the length of the
// call. It is null at other times, and the callback then ignores the packet.
HostListScreen* packetScreen = nullptr;
void RoomPacket(int, int length, const uint8_t* payload) {
  HostListScreen* s = packetScreen;
  if (!s || s->endAfterBox) return;
  // Packets are told apart by length first and by their first byte only after that.
  if (length == GAME_LIST_CHUNK_BYTES) {
    TakeListChunk(s, payload, length);
    return;
  }
  if (length == 4) {
    // Only noted here, since this runs inside ReceiveMasterPackets, which is still using the link;
    // Step closes it in the next frame.
    if (payload[0] == 4) s->closeLink = 1;
    if (payload[0] == 10) RoomDataComplete(s);
    return;
  }
  const bool roomLength = length == 8 || length == 12 || length == 28 || length == 68 || length == 100 ||
                          length == 132 || length == 196 || length == 32;
  if (!roomLength) {
    Debug("Unexpected size packet");
    return;
  }
  // The chat sees the packet first. A 32-byte packet it does not take, or one that arrives outside
  // a room, is read as the master's text below.
  if (InRoom() && HandleRoomChatPacket(s->chat, payload, length)) return;
  if (length == 32) {
    // A refusal text of the master, ended within its field.
    char text[33];
    memcpy(text, payload, 32);
    text[32] = 0;
    for (char* c = text; *c; ++c) {
      // The comparison is unsigned so that only control characters become spaces; where char is
      // signed, a byte such as 0xE9 would otherwise count as below 32 and be lost.
      if (static_cast<unsigned char>(*c) < 32) *c = ' ';
    }
    snprintf(s->masterText, sizeof s->masterText, "%s", TranslateMessageText(text));
    return;
  }
  Debug("Unexpected meeting packet");
}

bool ReceiveRoom(HostListScreen* s) {
  packetScreen = s;
  const int ok = ReceiveMasterPackets(RoomPacket);
  packetScreen = nullptr;
  return ok != 0;
}

// The room's share of every frame while its link is open: its packets,
// the typed line and the keep-alive.
void ServiceRoom(HostListScreen* s, uint32_t now) {
  if (!InRoom() || !LinkOpen() || MasterRequestRunning.load()) return;
  // While the list is awaited, Step receives the packets itself and treats a failure as the end of
  // the screen, which is stricter than here.
  if (s->state == LIST_WAITING || s->state == LIST_WAITING_MORE) return;
  if (!ReceiveRoom(s)) {
    CloseMasterLink();
    // When a room is being left, the master closing the link is the expected answer and is not
    // reported.
    if (s->state != LIST_LEAVING_ROOM) {
      ShowMessage("Master server closed the connection", &NamedColours[COLOUR_PASTEL_RED], -1);
    }
    return;
  }
  // The unsigned difference stays right when the millisecond clock wraps: a line sent at
  // 0xFFFFFFF0 and a clock of 5 give 21 ms.
  if (s->waitingLine[0] && now - s->lastSent >= CHAT_LINE_EVERY_MS) {
    uint8_t line[100];
    const int length = BuildRoomChatLine(s->waitingLine, line);
    // Cleared before the send, so a line that cannot be built or sent is dropped and not tried
    // again every frame.
    s->waitingLine[0] = 0;
    if (length && SendToMaster(line, length)) {
      s->lastSent = now;
      s->chat.scroll = ROOM_SCROLL_END;
    }
  }
  // Chat lines push the keep-alive back, since both set lastSent. As lastSent is then put one
  // second into the past, a silent room sends the next one after a little over 59 seconds, not 60.
  if (LinkOpen() && now - s->lastSent > ROOM_KEEP_ALIVE_MS) {
    const uint8_t alive[4] = {11, 0, 0, 0};
    SendToMaster(alive, sizeof alive);
    // A line typed now need not wait for the keep-alive.
    s->lastSent = now - CHAT_LINE_EVERY_MS;
  }
}

// An index outside the loaded models gives 0, so the join notice can be sent without a valid
// driver model.
int BodyKind() {
  const int model = PlayerProfile.driverModel;
  if (model < 0 || model >= static_cast<int>(HumanModels.entries.size())) return 0;
  return HumanModelSystem::SkeletonOf(model);
}

// Runs twice for a join from a room. The first pass finds the link open, sends the notice and
// waits in LIST_LEAVING_ROOM; Step calls again once the link is closed, and that pass opens the
// connection. Without a link the first pass connects directly. Hosts that did not complete their
// check are ignored.
void JoinListedHost(HostListScreen* s, int index) {
  if (index < 0 || index >= static_cast<int>(HostList.shown.size())) return;
  const HostRecord& h = HostList.shown[static_cast<size_t>(index)];
  if (h.state != HOST_COMPLETE) return;
  if (MasterLink.socket == NO_SOCKET) {
    ResetMultiplayerState(1, 0);
    char address[ADDRESS_TEXT_SIZE];
    FormatIPv4(h.address, address);
    char port[8];
    snprintf(port, sizeof port, "%u", h.port);
    snprintf(ServerName, sizeof ServerName, "%s", h.name);
    WindowWhileConnecting();
    Screen::SetChild(&s->screen, OpenJoinClient(&s->screen, address, port));
    return;
  }
  if (InRoom()) {
    SendAddressNotice(5, static_cast<uint8_t>(BodyKind()), h);
    s->joinIndex = index;
    s->leaveStart = timeGetTime();
    s->state = LIST_LEAVING_ROOM;
    return;
  }
  ShowFlashingMessage("Connected to master but not in a room");
}

void AskWhoIsAt(HostListScreen* s, int index) {
  const uint32_t now = timeGetTime();
  if (index < 0 || index >= static_cast<int>(HostList.shown.size())) return;
  // At most one question a second, and none while a room is being entered or an earlier question
  // still waits for one.
  if (now - s->lastAsk < ASK_EVERY_MS || s->refresh != REFRESH_NONE || s->pendingShow) return;
  const HostRecord& h = HostList.shown[static_cast<size_t>(index)];
  if (h.state != HOST_COMPLETE) return;
  s->lastAsk = now;
  if (InRoom()) {
    if (s->chat.answerReceived && strcmp(s->shownHost, h.name) == 0) return;
    snprintf(s->shownHost, sizeof s->shownHost, "%s", h.name);
    snprintf(s->chat.answerHost, sizeof s->chat.answerHost, "%s", h.name);
    SendAddressNotice(8, 0, h);
    return;
  }
  // Outside a room the question is put aside and a room entered first; RoomDataComplete sends it
  // when the room is ready.
  s->pendingShow = 1;
  s->pendingAddress = h.address;
  s->pendingPort = h.port;
  EnterRoom(s, 3);
  // Filled in only after EnterRoom, which clears shownHost and sets up the chat anew.
  snprintf(s->shownHost, sizeof s->shownHost, "%s", h.name);
  snprintf(s->chat.answerHost, sizeof s->chat.answerHost, "%s", h.name);
}

void Refresh(Screen* screen, ControlWord, ControlWord) {
  HostListScreen* s = Of(screen);
  FreeHostList();
  // The pinger's position counts hosts of the list just freed, so it starts over with the new one.
  s->pinger = HostPinger();
  s->listScroll = 0;
  // Without a link the sequence starts from the beginning. An open link, as in a room, is used
  // again and only the list request is sent.
  if (MasterLink.socket == NO_SOCKET) {
    s->state = LIST_START;
    return;
  }
  uint8_t request[MASTER_REQUEST_BYTES];
  BuildMasterRequest(MASTER_GAME_LIST, request);
  if (!SendToMaster(request, MASTER_REQUEST_BYTES)) {
    s->state = LIST_START;
    return;
  }
  s->state = LIST_WAITING;
  s->waitStart = timeGetTime();
}

// Once a master request's thread has ended: whether its link came up; when
// not, the link's status is reported and the screen ends after the box.
bool LinkCameUp(HostListScreen* s) {
  // The thread is joined before its results are read.
  JoinMasterThreads();
  if (MasterLinkStatus.load() == MLS_NONE && MasterConnected.load()) return true;
  CloseMasterLink();
  ConnectToMaster(&s->screen);
  s->endAfterBox = 1;
  return false;
}

// One step per update. After the switch come the room entry beside the list, the room's packets
// and the final status line; the early returns after a failure or a finished wait skip these on
// purpose, as the screen is ending or a join has begun.
void Step(HostListScreen* s) {
  const uint32_t now = timeGetTime();
  // The master asked for the link to close (in the frame after its packet).
  if (s->closeLink) {
    s->closeLink = 0;
    CloseMasterLink();
  }
  switch (s->state) {
    case LIST_START:
      Init(0, nullptr);
      snprintf(s->status, sizeof s->status, "Connecting to master server");
      // The same connection sequence serves both uses; RoomMode, set before by EnterRoom, picks
      // the request.
      if (!StartMasterRequest(InRoom() ? MASTER_ENTER_ROOM : MASTER_GAME_LIST)) {
        Fail(s, "Could not create master thread");
        return;
      }
      s->state = LIST_CONNECTING;
      break;
    case LIST_CONNECTING:
      // The request runs on its own thread and is only polled here, so the screen keeps drawing.
      if (MasterRequestRunning.load()) break;
      if (!LinkCameUp(s)) return;
      s->state = LIST_WAITING;
      s->waitStart = now;
      // The keep-alive counts from here; the first line need not wait.
      s->lastSent = now - CHAT_LINE_EVERY_MS;
      break;
    case LIST_WAITING:
    case LIST_WAITING_MORE:
      snprintf(s->status, sizeof s->status, "%s",
               InRoom() ? "Waiting for reply from master server" : "Waiting for list of games");
      // The state is tested again after receiving: a link that ends once the last chunk has moved
      // the state on is no error. If a chunk already failed and showed its box, no second one is
      // opened.
      if (!ReceiveRoom(s) && (s->state == LIST_WAITING || s->state == LIST_WAITING_MORE)) {
        if (!s->endAfterBox) Fail(s, "Error while waiting for reply");
        return;
      }
      // A master that stops before the last chunk is given up on. A chunk
      // of this frame moved the wait's start past the frame's time: the
      // clock is read again.
      if ((s->state == LIST_WAITING || s->state == LIST_WAITING_MORE) &&
          timeGetTime() - s->waitStart > MASTER_LIST_SILENCE_MS) {
        Fail(s, "No reply from master server");
      }
      break;
    case LIST_COMPLETE:
      // The ping check does not need the master, and a closed link lets a click on a host connect
      // at once. In a room the chat still needs it.
      if (!InRoom()) CloseMasterLink();
      s->pinger = HostPinger();
      MenuFrameLimit = PING_FRAME_MS;
      s->state = LIST_PINGING;
      break;
    case LIST_PINGING: {
      // Once the last host has been started the status says "Waiting", as replies may still be
      // outstanding.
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
      if (!InRoom()) CloseMasterLink();
      s->state = LIST_FINAL;
      break;
    case LIST_LEAVING_ROOM:
      // Normally the master closes the link after the join notice, and this only covers one that
      // does not.
      if (LinkOpen() && now - s->leaveStart > LEAVE_ROOM_WAIT_MS) CloseMasterLink();
      if (!LinkOpen()) {
        CloseMasterLink();
        // Set before the join, so that the list is usable again if the connection fails and the
        // player returns.
        s->state = LIST_FINAL;
        JoinListedHost(s, s->joinIndex);
        return;
      }
      break;
    default: break;
  }
  // Runs beside the switch above, so pings continue while the room link comes up. The started flag
  // lasts until code 10, so a link lost before that is reported here too.
  if (s->refresh == REFRESH_REQUESTED) {
    Init(0, nullptr);
    if (!StartMasterRequest(MASTER_ENTER_ROOM)) {
      Fail(s, "Could not create master thread");
      return;
    }
    s->refresh = REFRESH_STARTED;
  } else if (s->refresh == REFRESH_STARTED && !MasterRequestRunning.load() && !LinkOpen()) {
    if (!LinkCameUp(s)) return;
  }
  if (s->refresh == REFRESH_STARTED && !MasterRequestRunning.load()) JoinMasterThreads();
  ServiceRoom(s, now);
  if (s->state == LIST_FINAL) {
    snprintf(s->status, sizeof s->status, "Hosts : Can join %d - [No reply %d] - [Wrong version %d] %s",
             HostList.canJoin, HostList.noReply, HostList.wrongVersion,
             HostList.canJoin ? " - CLICK name to join" : "");
  }
}

// ---- Drawing ----

void Text(float x1, float y, float x2, float height, const char* text, Colour* colour) {
  AddControlRaw(nullptr, x1, y, x2, y + height, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
}

void JoinClicked(Screen* screen, ControlWord, ControlWord index) {
  HostListScreen* s = Of(screen);
  // The rows are also drawn while a room is being left; a second click in that time must not
  // replace the join in progress.
  if (s->state == LIST_FINAL) JoinListedHost(s, index.Int());
}

void AskClicked(Screen* screen, ControlWord, ControlWord index) { AskWhoIsAt(Of(screen), index.Int()); }

void MeetingRoomClicked(Screen* screen, ControlWord, ControlWord) { EnterRoom(Of(screen), MEETING_ROOM); }

int VisibleRows() { return !InRoom() ? SHOWN_ROWS : InHostRoom() ? HOST_ROOM_ROWS : MEETING_ROOM_ROWS; }

// The rows drawn: the visible rows that hold a host.
int DrawnRows(const HostListScreen* s, int visible) {
  // Depends on the scroll position that DrawRows has just clamped, so it is called after it. Seven
  // hosts in ten visible rows give 7, and the room's area moves up to follow them.
  const int left = static_cast<int>(HostList.shown.size()) - s->listScroll;
  return left < visible ? (left > 0 ? left : 0) : visible;
}

// The filters that hide hosts ("Search Flags " bits), as their toggles
// name them: "[yes]" shows such hosts, "[no]" hides them.
struct ShownFilter {
  const char* name;
  int bit;
};
constexpr ShownFilter SHOWN_FILTERS[4] = {{"Private", 4}, {"Public", 8}, {"Empty", 16}, {"Full", 32}};

// The cars column: one slot per car model, in the host setup's order.
constexpr float CARS_X = 0.0f;
constexpr float CAR_SLOT = 0.03f;
constexpr uint32_t ALLOWED_CAR_MARK = 0xFFA8C8A8u;

// Slot 0 is centred at 0.015 and slot 17 at 0.525. With toggles reaching one slot width to each
// side, the column spans -0.015 to 0.555 and ends just before "Info" at 0.56.
float CarSlotCentre(int slot) { return CARS_X + CAR_SLOT * (static_cast<float>(slot) + 0.5f); }

// Every change of the filter shows its hosts from the top of the list.
void FilterChanged(HostListScreen* s) {
  RefilterHostList();
  s->listScroll = 0;
}

void ShownFilterClicked(Screen* screen, ControlWord, ControlWord bit) {
  // A set bit hides, so flipping 4 in flags of 20 leaves 16: private hosts are shown again and
  // empty ones stay hidden.
  SearchFlags ^= bit.Int();
  FilterChanged(Of(screen));
}

void PresetClicked(Screen* screen, ControlWord, ControlWord index) {
  const int i = index.Int();
  if (i < 0 || i >= 7) return;
  CarsY = static_cast<int>(CAR_FILTER_PRESETS[i].required);
  CarsN = static_cast<int>(CAR_FILTER_PRESETS[i].excluded);
  FilterChanged(Of(screen));
}

// A left click cycles none, required, excluded; a right click goes back.
void CarToggleClicked(Screen* screen, ControlWord press, ControlWord model) {
  // The settings are signed integers but the cycle works on unsigned bit masks by reference, so
  // copies are passed and written back.
  uint32_t required = static_cast<uint32_t>(CarsY), excluded = static_cast<uint32_t>(CarsN);
  CycleCarFilter(model.Int(), (press.Int() & 3) == 2, required, excluded);
  CarsY = static_cast<int>(required);
  CarsN = static_cast<int>(excluded);
  FilterChanged(Of(screen));
}

// The car toggles, two lines above the column headings: neighbours sit on
// alternate lines so that each code has two slots of room.
void DrawCarToggles(HostListScreen* s, float top, float row) {
  for (int slot = 0; slot < FILTER_CAR_MODELS; ++slot) {
    const int model = HostCarGridOrder[slot];
    // The slot only decides the place. The model number is the bit in the masks and the control's
    // id, so the click handler needs no look-up.
    const uint32_t bit = 1u << model;
    Colour* colour = (static_cast<uint32_t>(CarsY) & bit)   ? &InterfaceColours.buttonGreen
                     : (static_cast<uint32_t>(CarsN) & bit) ? &NamedColours[COLOUR_MUTED_RED]
                                                            : &InterfaceColours.bigText;
    // Even slots take the upper line, three rows above the list, odd ones the lower, two rows
    // above; the headings fill the row between. With a top of -0.56 and rows of 0.06 that is
    // -0.74, -0.68 and -0.62.
    const float y = top - row * static_cast<float>(3 - slot % 2);
    const float x = CarSlotCentre(slot);
    AddControlRaw(&s->screen, x - CAR_SLOT, y, x + CAR_SLOT, y + row, model, CarCodes[model], 0, 0,
                  ControlStyle::PressButton, colour, CarToggleClicked);
  }
}

// Each allowed car gets a small mark at the centre of its slot, so it stands below that car's
// toggle; a mark is 0.018 wide in a slot of 0.03.
void DrawAllowedCars(uint32_t cars, float y, float row) {
  for (int slot = 0; slot < FILTER_CAR_MODELS; ++slot) {
    if (!(cars & (1u << HostCarGridOrder[slot]))) continue;
    const float x = CarSlotCentre(slot);
    AddControlRaw(nullptr, x - CAR_SLOT * 0.3f, y + row * 0.3f, x + CAR_SLOT * 0.3f, y + row * 0.7f,
                  ALLOWED_CAR_MARK, nullptr, 0, 0, ControlStyle::FlatRect, nullptr, nullptr);
  }
}

// Below the list: "Cars" and the seven presets (the one equal to the
// filter highlighted), then the four toggles of the hidden hosts.
void DrawFilters(HostListScreen* s, float y) {
  Text(-0.95f, y, -0.82f, ROW, "Cars", &InterfaceColours.titleGrey);
  const int matching = MatchingCarFilterPreset(static_cast<uint32_t>(CarsY), static_cast<uint32_t>(CarsN));
  for (int i = 0; i < 7; ++i) {
    const float x = -0.8f + 0.11f * static_cast<float>(i);
    AddControlRaw(&s->screen, x, y, x + 0.1f, y + ROW, i, CAR_FILTER_PRESETS[i].name, 0, 0, ControlStyle::Button,
                  i == matching ? &InterfaceColours.textSelected : &InterfaceColours.bigText, PresetClicked);
  }
  y += ROW + 0.01f;
  for (int i = 0; i < 4; ++i) {
    const ShownFilter& f = SHOWN_FILTERS[i];
    snprintf(s->filterTexts[i], sizeof s->filterTexts[i], "%s %s", f.name, (SearchFlags & f.bit) ? "[no]" : "[yes]");
    const float x = -0.95f + 0.37f * static_cast<float>(i);
    AddControlRaw(&s->screen, x, y, x + 0.35f, y + ROW, f.bit, s->filterTexts[i], 0, 0, ControlStyle::Button,
                  &InterfaceColours.bigText, ShownFilterClicked);
  }
}

// Compares the settings with the filter recorded in the host list; while they differ the refresh
// button is highlighted.
bool FilterDiffersFromList() {
  return HostList.filterFlags != static_cast<uint32_t>(SearchFlags) ||
         HostList.filterCarsY != static_cast<uint32_t>(CarsY) || HostList.filterCarsN != static_cast<uint32_t>(CarsN);
}

void DrawRows(HostListScreen* s, float top, float row) {
  Colour* colour = &NamedColours[COLOUR_LIGHT_GREY];
  Colour* heading = &InterfaceColours.titleGrey;
  DrawCarToggles(s, top, row);
  Text(-0.95f, top - row, -0.88f, row, "V", heading);
  Text(-0.87f, top - row, -0.55f, row, "Name", heading);
  Text(-0.45f, top - row, -0.33f, row, "Ping", heading);
  Text(-0.33f, top - row, -0.02f, row, "Track", heading);
  Text(0.56f, top - row, 0.7f, row, "Info", heading);
  Text(0.72f, top - row, 0.77f, row, "?", heading);
  Text(0.79f, top - row, 0.93f, row, "Conns", heading);
  const int total = static_cast<int>(HostList.shown.size());
  const int visible = VisibleRows();
  // The list can shrink under the scroll position through a filter, and the visible rows change
  // with the room. With 25 hosts and 20 rows the last valid position is 5; with 8 hosts it is 0.
  if (s->listScroll > total - visible) s->listScroll = total - visible > 0 ? total - visible : 0;
  if (s->listScroll < 0) s->listScroll = 0;
  for (int r = 0; r < visible && s->listScroll + r < total; ++r) {
    const int i = s->listScroll + r;
    const HostRecord& h = HostList.shown[static_cast<size_t>(i)];
    const float y = top + row * static_cast<float>(r);
    // Chosen by the row on the screen, not by the host, so the index stays below SHOWN_ROWS
    // however long the list is.
    char (*t)[40] = s->texts[r];
    snprintf(t[4], 40, "%d", i + 1);
    Text(-1.0f, y, -0.95f, row, t[4], colour);
    // Such a host shows its port in place of the info letters, and its name is a plain text that
    // cannot be clicked.
    if (h.state != HOST_COMPLETE) {
      snprintf(t[0], 40, "[%d]", h.port);
      Text(-0.87f, y, -0.45f, row, h.name, colour);
      Text(-0.45f, y, -0.1f, row, "Wrong version", colour);
      Text(0.56f, y, 0.7f, row, t[0], colour);
      continue;
    }
    Text(-0.95f, y, -0.88f, row, h.version, colour);
    // The id is the index into HostList.shown, scroll included, which is what JoinListedHost
    // expects.
    AddControlRaw(&s->screen, -0.87f, y, -0.55f, y + row, i, h.name, 0, 0, ControlStyle::Label,
                  &InterfaceColours.bigText, JoinClicked);
    if (h.listFlags & 1) Text(-0.55f, y, -0.45f, row, "private", &NamedColours[COLOUR_PASTEL_RED]);
    snprintf(t[0], 40, "%d ms", h.ping);
    Text(-0.45f, y, -0.33f, row, t[0], colour);
    Text(-0.33f, y, -0.02f, row, h.track, colour);
    DrawAllowedCars(h.cars, y, row);
    int k = 0;
    const char letters[5] = {'V', 'S', 'Q', 'M', 'P'};
    const int bits[5] = {0, 1, 2, 5, 6};
    for (int b = 0; b < 5; ++b) {
      // Bits without a letter are skipped and the letters close up: flags of 0x23, bits 0, 1 and
      // 5, give "VSM".
      if (h.hostFlags & (1 << bits[b])) t[1][k++] = letters[b];
    }
    t[1][k] = 0;
    Text(0.56f, y, 0.7f, row, t[1], colour);
    if (InRoom()) {
      AddControlRaw(&s->screen, 0.72f, y, 0.77f, y + row, i, "?", 0, 0, ControlStyle::Button, &InterfaceColours.bigText,
                    AskClicked);
    } else {
      Text(0.72f, y, 0.77f, row, "-", colour);
    }
    snprintf(t[2], 40, "%d/%d", h.users, h.maximum);
    Text(0.79f, y, 0.93f, row, t[2], colour);
  }
  if (total > visible) {
    AddScrollBar(&s->screen, -0.95f, 0.94f, top, 0.99f, top + row * static_cast<float>(visible), &s->listScroll,
                 visible, total);
  }
}

void UserClicked(Screen* screen, ControlWord, ControlWord index) {
  HostListScreen* s = Of(screen);
  const int i = index.Int();
  if (i < 0 || i >= s->chat.userCount) return;
  char text[ENTRY_MAX_LENGTH];
  snprintf(text, sizeof text, "^3%s^7 - ^8", s->chat.users[i].name);
  // Replaces whatever was typed, leaving the cursor line ready for the message to that user.
  s->entry.Init(ENTRY_MAX_LENGTH, text, 0, ENTRY_NORMAL);
}

enum RoomButton { ROOM_FIND = 0, ROOM_LEAVE = 1, ROOM_SOUND = 2 };

void RoomButtonClicked(Screen* screen, ControlWord, ControlWord id) {
  HostListScreen* s = Of(screen);
  switch (id.Int()) {
    // Only prepares the command; the player adds to it and sends it with Enter like any chat line.
    case ROOM_FIND: s->entry.Init(ENTRY_MAX_LENGTH, "/find ", 0, ENTRY_NORMAL); break;
    case ROOM_LEAVE: CloseMasterLink(); break;
    case ROOM_SOUND: {
      RoomSoundsOff = !RoomSoundsOff;
      char line[32];
      snprintf(line, sizeof line, "%s : %s", "Sound", RoomSoundsOff ? "[off]" : "[on]");
      s->chat.AddLine(0, ROOM_SERVER_LINE, line);
      break;
    }
    default: break;
  }
}

void DrawRoom(HostListScreen* s, float top) {
  const float row = ROOM_ROW;
  s->chat.Draw(&s->screen, -0.95f, top, 0.45f, row, InHostRoom());
  int answerRows = 0, perRow = 0;
  if (s->chat.answerReceived) HostAnswerRows(s->chat.entryCount, answerRows, perRow);
  // The chat takes a varying number of lines, and an answer about a host adds one line and its
  // rows. The typing line and the buttons are placed below the sum.
  const int lines = s->chat.ShownLines(InHostRoom()) + (s->chat.answerReceived ? 1 + answerRows : 0);
  const float entryY = top + row * static_cast<float>(lines) + 0.01f;
  AddControlRaw(nullptr, -0.95f, entryY, 0.45f, entryY + 0.055f, 0, s->entry.text, s->entry.codedCursor, 0,
                ControlStyle::CursorLabel, &NamedColours[COLOUR_GREEN], nullptr);
  // The room's users, a click puts the name into the chat line.
  const float y = top + row;
  Text(0.5f, top, 0.95f, row, "Racers in the room", &InterfaceColours.titleGrey);
  const int columns = s->chat.userCount > 16 ? 2 : 1;
  for (int i = 0; i < s->chat.userCount; ++i) {
    // Sixteen users fill a column: user 20 falls into column 1, row 4, at x 0.73.
    const float x = 0.5f + 0.23f * static_cast<float>(i / 16 % columns);
    const float uy = y + row * static_cast<float>(i % 16);
    snprintf(s->userTexts[i], sizeof s->userTexts[i], "%s", s->chat.users[i].name[0] ? s->chat.users[i].name : "?");
    AddControlRaw(&s->screen, x, uy, x + 0.22f, uy + row, i, s->userTexts[i], 0, 0, ControlStyle::Label,
                  &InterfaceColours.bigText, UserClicked);
  }
  const float by = entryY;
  AddControlRaw(&s->screen, 0.5f, by, 0.64f, by + 0.055f, ROOM_FIND, "Find", 0, 0, ControlStyle::Button,
                &InterfaceColours.bigText, RoomButtonClicked);
  AddControlRaw(&s->screen, 0.66f, by, 0.8f, by + 0.055f, ROOM_LEAVE, "Leave", 0, 0, ControlStyle::Button,
                &InterfaceColours.bigText, RoomButtonClicked);
  AddControlRaw(&s->screen, 0.82f, by, 0.95f, by + 0.055f, ROOM_SOUND, "Sound", 0, 0, ControlStyle::Button,
                &InterfaceColours.bigText, RoomButtonClicked);
}

// Keys have two meanings, chosen by TypingPossible. The data pointer is a MouseEvent for mouse
// events and an int for keys, so the type must be tested before it is cast.
int HostListEvent(Screen* screen, int type, void* data) {
  HostListScreen* s = Of(screen);
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  const int code = *static_cast<int*>(data);
  if (TypingPossible(s)) {
    if (code == 13) {
      s->entry.Trim();
      if (s->entry.text[0]) {
        // Only handed over here; ServiceRoom sends it when a second has passed since the last
        // line.
        snprintf(s->waitingLine, sizeof s->waitingLine, "%s", s->entry.text);
        s->entry.Init(ENTRY_MAX_LENGTH, nullptr, 0, ENTRY_NORMAL);
      }
    } else if (code == 27) {
      // While typing is possible Escape clears the line and does not close the screen.
      s->entry.Init(ENTRY_MAX_LENGTH, nullptr, 0, ENTRY_NORMAL);
    } else if (!(code == ' ' && s->entry.Length() == 0)) {
      // A space is not accepted as the first character of a line.
      s->entry.HandleKey(code);
    }
    return type;
  }
  if (code == 27) {
    // The first Escape ends the check and keeps the hosts found so far; another in the final state
    // closes the screen.
    if (s->state == LIST_PINGING) {
      s->pinger.stop = true;
    } else if (s->state == LIST_FINAL) {
      Screen::Close(screen);
    }
  } else if (code == ' ' && s->state == LIST_PINGING) {
    s->pinger.stop = true;
  } else if (code == 'h' || code == 'H') {
    s->helpShown = !s->helpShown;
  }
  return type;
}

}  // namespace

Screen* OpenHostList(Screen* parent) {
  auto* s = new HostListScreen();
  // The host list outlives the screen, so one that was fetched before is shown at once without
  // asking the master.
  s->state = HostList.all.empty() ? LIST_START : LIST_FINAL;
  RoomMode = 0;
  Screen::Init(&s->screen, parent, UpdateHostListScreen, HostListEvent, "hostlist", 0);
  s->entry.Init(ENTRY_MAX_LENGTH, nullptr, 0, ENTRY_NORMAL);
  s->chat.Init();
  LoadUserList();
  configurationNames.Build();
  ConfigurationName = NameOfConfiguration;
  // The car filter covers the 18 models; one that would exclude all is
  // dropped.
  const uint32_t models = (1u << FILTER_CAR_MODELS) - 1;
  // Bits above model 17 are cleared first, so that the comparison with the full mask of 0x3FFFF
  // below is exact.
  CarsY = static_cast<int>(static_cast<uint32_t>(CarsY) & models);
  CarsN = static_cast<int>(static_cast<uint32_t>(CarsN) & models);
  if (static_cast<uint32_t>(CarsN) == models) CarsY = CarsN = 0;
  SetFocusScreen(&s->screen);
  return &s->screen;
}

// This and the accessors below cast without a check, so they may only be given a screen made by
// OpenHostList.
const char* HostListStatusText(Screen* screen) { return Of(screen)->status; }

const RoomChat* HostListRoom(Screen* screen) { return &Of(screen)->chat; }

int HostListState(Screen* screen) { return Of(screen)->state; }

void HostListEnterRoom(Screen* screen, int room) { EnterRoom(Of(screen), room); }

// The order matters: a dead screen is cleaned up first, then a child runs, then an ending screen
// closes, and only after that come the step and the drawing. While a child is open neither pings
// nor the room are served.
Screen* UpdateHostListScreen(Screen* screen) {
  HostListScreen* s = Of(screen);
  if (!screen->alive) {
    CloseMasterLink();
    // Connections still being tried belong to the pinger's slots and must be cancelled before the
    // screen that holds them is deleted.
    for (HostPinger::Slot& slot : s->pinger.slots) {
      if (slot.inUse == 1) CancelConnectSlot(slot.connectSlot);
    }
    // A join made from the list keeps its network.
    if (!MultiplayerGameOn) CloseNetwork();
    // The screen may be closed in the middle of a ping check, with the shorter frame time still
    // set.
    MenuFrameLimit = MENU_FRAME_MS;
    SaveUserList();
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (s->endAfterBox || MultiplayerGameOn) {
    Screen::Close(screen);
    return screen;
  }
  Step(s);
  // Tested again because Step itself can open an error box or start a join as a child.
  if (NoRender || s->endAfterBox || screen->child) return screen;
  SetScreenTitle("List of Games", 6, 0.15f, 1);
  Text(-0.95f, -0.85f, 0.95f, ROW, s->status, &NamedColours[COLOUR_LIGHT_GREY]);
  // The master's text keeps clear of the car toggles.
  if (s->masterText[0]) Text(-0.95f, -0.79f, CARS_X - 0.02f, ROW, s->masterText, &NamedColours[COLOUR_PASTEL_YELLOW]);
  const bool listShown = s->state == LIST_FINAL || s->state == LIST_LEAVING_ROOM;
  if (InRoom()) {
    // The room's area follows the hosts' rows.
    const float row = ROOM_ROW;
    const float top = ROOM_LIST_TOP;
    int rows = 0;
    if (listShown) {
      // With seven hosts the room's area starts eight rows down, at -0.64 + 0.32 = -0.32; while
      // the list is not yet shown it starts one row below the top.
      DrawRows(s, top, row);
      rows = DrawnRows(s, VisibleRows());
    }
    DrawRoom(s, top + row * static_cast<float>(rows + 1));
  } else if (listShown) {
    DrawRows(s, LIST_TOP, ROW);
    // With 20 rows the two filter lines run from 0.65 to 0.78 and stay above the buttons at 0.83.
    if (s->state == LIST_FINAL) DrawFilters(s, LIST_TOP + ROW * static_cast<float>(SHOWN_ROWS) + 0.01f);
  }
  if (s->state == LIST_PINGING) {
    Text(-0.5f, 0.76f, 0.5f, ROW, s->pinger.stop ? "Stopping host check" : "Press SPACE to stop host check",
         &InterfaceColours.bigText);
  }
  // Holds for pinging, the empty list and final. Before that the link is in use for the list, and
  // EnterRoom would refuse.
  if (!InRoom() && s->state > LIST_COMPLETE && s->state != LIST_LEAVING_ROOM) {
    if (HostList.meetingRoomRacers > 0) {
      snprintf(s->meetingRoomText, sizeof s->meetingRoomText, "Meeting room (%d)", HostList.meetingRoomRacers);
    } else {
      snprintf(s->meetingRoomText, sizeof s->meetingRoomText, "Meeting room");
    }
    AddControlRaw(screen, -0.3f, 0.83f, 0.3f, 0.95f, 0, s->meetingRoomText, 0, 0, ControlStyle::Button,
                  &InterfaceColours.bigText, MeetingRoomClicked);
  }
  if (s->state == LIST_FINAL) {
    // A filter other than the list's asks the master anew.
    AddControlRaw(screen, 0.6f, 0.83f, 0.95f, 0.95f, 1, "refresh", 0, 0, ControlStyle::Button,
                  FilterDiffersFromList() ? &InterfaceColours.textSelected : &InterfaceColours.bigText, Refresh);
  }
  if (s->helpShown) {
    static const char* const HELP[] = {
        "CLICK a host's name to join it",
        "SPACE stops the host check",
        "Meeting room : chat with the racers on the master server",
        "? asks the meeting room who races on that host",
        "H hides this help",
    };
    float y = 0.5f;
    for (const char* line : HELP) {
      Text(-0.95f, y, 0.5f, ROW, line, &NamedColours[COLOUR_PASTEL_YELLOW]);
      y += ROW * 0.8f;
    }
  }
  AddBackButton(screen, 0, CloseOnIdZero, nullptr);
  return screen;
}

}  // namespace qov
