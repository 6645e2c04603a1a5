// "Replay Skins Download": the skins a multiplayer replay names that are
// not on this computer, fetched one by one when the player agrees.
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/net_services.h"
#include "net/skin_download.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "screens/connect_window.h"
#include "screens/file_selector.h"
#include "screens/skin_download_screen.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"

namespace qov {

namespace {

// Counted from the move to DOWNLOAD and not restarted there, so once 100 ms have passed the step
// polls the worker on each update.
constexpr uint32_t STEP_PAUSE_MS = 100;
// The steps only move forward: Agree leads from ASK to QUEUE, and the next update queues the skins
// and goes on to DOWNLOAD.
enum SkinScreenStep { ASK = 0, QUEUE = 1, DOWNLOAD = 2 };
enum SkinScreenButton { BUTTON_NO = 0, BUTTON_YES = 1 };

// The screen must stay the first member, because Of casts a Screen pointer back to the whole
// struct.
struct SkinDownloadScreen {
  Screen screen;
  int step = ASK;
  uint32_t stepTime = 0;
  SkinRequest skins[SKIN_QUEUE_MAX];
  int count = 0;
  // Set only after AcquireWinsock succeeds, so closing from the question releases nothing.
  int winsockTaken = 0;
  char status[96] = {};
};

SkinDownloadScreen* Of(Screen* screen) { return reinterpret_cast<SkinDownloadScreen*>(screen); }

void Label(float y, const char* text, Colour* colour) {
  AddControlRaw(nullptr, -0.9f, y, 0.9f, y + 0.06f, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
}

// Shared by the yes button and the Return key. The queueing itself waits for the next update.
void Agree(SkinDownloadScreen* s) {
  WindowWhileConnecting();
  s->step = QUEUE;
  s->stepTime = timeGetTime();
}

void SkinScreenButtonPressed(Screen* screen, ControlWord, ControlWord id) {
  if (id.Int() == BUTTON_YES) {
    Agree(Of(screen));
  } else {
    Screen::Close(screen);
  }
}

int SkinScreenEvent(Screen* screen, int type, void* data) {
  // Return means yes only while the question is up; later it goes to the common handler. The type
  // is tested first, since data is read as a key code only for key events.
  if (type == SCREEN_EVENT_KEY && Of(screen)->step == ASK && *static_cast<int*>(data) == VK_RETURN) {
    Agree(Of(screen));
    return type;
  }
  return CloseOnEscapeEvent(screen, type, data);
}

// Queues every listed skin whatever "Auto Get Skins " says: the player
// asked for these.
void QueueListed(SkinDownloadScreen* s) {
  // The setting is raised only around the loop and then put back, so the player's own choice
  // survives.
  const int autoGet = AutoGetSkins;
  AutoGetSkins = 1;
  for (int i = 0; i < s->count; ++i) QueueSkinDownload(s->skins[i].carCode, s->skins[i].skinName, 0);
  AutoGetSkins = autoGet;
}

void ShowWorkerNews() {
  char text[80];
  if (TakeSkinMessage(text, sizeof text)) ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
  // A skin reported as not found is taken and dropped, with no message from here.
  SkinRequest ignored;
  TakeSkinNotFound(ignored);
}

}  // namespace

Screen* CreateSkinDownloadScreen(Screen* owner) {
  auto* s = new SkinDownloadScreen();
  for (int i = 0; i < MissingSkinCount() && s->count < SKIN_QUEUE_MAX; ++i) {
    // The list holds "<car code>_<skin>".
    const char* name = MissingSkinName(i);
    // Only the first underscore splits the name, and it must follow exactly three characters:
    // ABC_my_skin gives car code ABC and skin my_skin.
    const char* bar = strchr(name, '_');
    if (!bar || bar - name != 3) continue;
    SkinRequest& r = s->skins[s->count];
    snprintf(r.carCode, sizeof r.carCode, "%.3s", name);
    snprintf(r.skinName, sizeof r.skinName, "%s", bar + 1);
    // The entry is already written in its slot but counts only when both names are allowed; the
    // next one overwrites a refused entry.
    if (IsSkinCarCodeAllowed(r.carCode) && IsSkinNameAllowed(r.skinName)) s->count++;
  }
  Screen::Init(&s->screen, owner, UpdateSkinDownloadScreen, SkinScreenEvent, "multi", 0);
  SetFocusScreen(&s->screen);
  return &s->screen;
}

Screen* UpdateSkinDownloadScreen(Screen* screen) {
  SkinDownloadScreen* s = Of(screen);
  // Closed screens are cleaned up here, whether the player declined or the downloads ended; null
  // tells the caller that the struct is freed.
  if (!screen->alive) {
    if (s->winsockTaken) ReleaseWinsock(WINSOCK_SKINS);
    ShowWorkerNews();
    RestoreAfterConnecting();
    delete s;
    return nullptr;
  }
  if (s->count == 0) {
    Screen::Close(screen);
    return screen;
  }
  if (s->step == QUEUE) {
    if (!AcquireWinsock(WINSOCK_SKINS)) {
      Screen::Close(screen);
      return screen;
    }
    s->winsockTaken = 1;
    QueueListed(s);
    s->step = DOWNLOAD;
    s->stepTime = timeGetTime();
  } else if (s->step == DOWNLOAD && timeGetTime() - s->stepTime >= STEP_PAUSE_MS) {
    ShowWorkerNews();
    const int queued = SkinQueueCount();
    if (SkinWorkerBusy()) {
      SkinRequest now;
      if (CurrentSkinDownload(now)) {
        // With 5 skins listed and a queue count of 3 this shows 5 - 3 + 1, so 3/5.
        snprintf(s->status, sizeof s->status, "Downloading Skin : %s_%s (%d/%d)", now.carCode, now.skinName,
                 s->count - queued + 1, s->count);
      }
    } else if (queued > 0) {
      StartSkinDownloads();
    } else {
      Screen::Close(screen);
      return screen;
    }
  }
  // The steps above come before this test, so downloads advance even when nothing is drawn.
  if (NoRender) return screen;
  SetScreenTitle("Replay Skins Download", 6, 0.15f, 1);
  Colour* text = &InterfaceColours.textUnselected;
  if (s->step == ASK) {
    const bool one = s->count == 1;
    Label(-0.3f, one ? "One of the skins in the replay has not been found on your computer"
                     : "Some of the skins in the replay have not been found on your computer",
          text);
    Label(-0.2f, one ? "Would you like to download the missing skin?" : "Would you like to download the missing skins?",
          text);
    AddWindowWhileConnectingRow(screen, -0.5f, 0.5f, -0.1f);
    AddControlRaw(screen, -0.3f, 0.0f, -0.05f, 0.08f, BUTTON_YES, "yes", 0, 0, ControlStyle::Button,
                  &InterfaceColours.bigText, SkinScreenButtonPressed);
    AddControlRaw(screen, 0.05f, 0.0f, 0.3f, 0.08f, BUTTON_NO, "no", 0, 0, ControlStyle::Button,
                  &InterfaceColours.bigText, SkinScreenButtonPressed);
    Label(0.3f, "SHIFT + F4 toggles between full screen and window", text);
  } else {
    Label(-0.1f, s->status, text);
  }
  return screen;
}

}  // namespace qov
