#include "screens/startup_pages.h"

#include "controls/controllers.h"
#include "controls/controls_screen.h"
#include "core/frame_clock.h"
#include "screens/credits_exit.h"
#include "screens/entry_menu.h"
#include "screens/file_selector.h"
#include "screens/help_screen.h"
#include "screens/garage.h"
#include "screens/options_screen.h"
#include "screens/screen_links.h"
#include "sound/radio.h"
#include "ui/option_rows.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

ScreenLinks ScreenAbove;

namespace {

StartupPagesScreen* PagesOf(Screen* screen) { return reinterpret_cast<StartupPagesScreen*>(screen); }

Screen* OpenPage(Screen* screen, int page) {
  switch (page) {
    case PAGE_PLAYER: return OpenPlayerPage(screen, 1);
    case PAGE_AGREEMENT: return OpenHelpScreen(screen, "Agreement", "agreement", 1);
    case PAGE_GARAGE: return OpenGarageScreen(screen, 1);
    case PAGE_CONTROLS: return OpenControlsScreen(screen, 0);
    case PAGE_TIPS: return OpenHelpScreen(screen, TX_3a_fivetips, "first_tips", 1);
    default: return nullptr;
  }
}

// The pending step taken: a new page, or the end of the pages (the
// screen that replaces this one, which the caller then frees, or null to
// go on).
Screen* TakeStep(StartupPagesScreen* pages) {
  Screen* screen = &pages->screen;
  pages->page += pages->step;
  pages->step = 0;
  if (pages->page == PAGE_PLAYER) pages->page = PAGE_LEAVE;
  if (pages->page == PAGE_DONE) {
    Screen* menu = OpenEntryMenu(screen->parent);
    if (ScreenAbove.saveAllSettings) ScreenAbove.saveAllSettings();
    SaveCalibration();
    return menu;
  }
  if (pages->page == PAGE_LEAVE) {
    delete CurrentWorld;
    CurrentWorld = nullptr;
    return OpenCreditsScreen(screen->parent);
  }
  Screen::SetChild(screen, OpenPage(screen, pages->page));
  // A page that could not open leaves the sequence screen in charge.
  if (!screen->child) SetFocusScreen(screen);
  return nullptr;
}

}  // namespace

Screen* OpenStartupPages(Screen* parent) {
  auto* pages = new StartupPagesScreen();
  Screen::Init(&pages->screen, parent, UpdateStartupPages, CloseOnEscapeEvent, nullptr, 0);
  SetFocusScreen(&pages->screen);
  Screen::SetChild(&pages->screen, OpenPage(&pages->screen, PAGE_PLAYER));
  return &pages->screen;
}

Screen* UpdateStartupPages(Screen* screen) {
  StartupPagesScreen* pages = PagesOf(screen);
  if (pages->step != 0) {
    if (Screen* replacement = TakeStep(pages)) {
      delete pages;
      return replacement;
    }
  }
  if (!screen->alive) {
    delete pages;
    return nullptr;
  }
  Screen::RunChild(screen);
  // The buttons belong to the sequence, drawn over the page unless the
  // page has a dialog of its own open.
  const bool pageBusy = screen->child && screen->child->child;
  if (!NoRender && !pageBusy) {
    const int page = pages->page;
    AddBackButton(screen, 0, StartupPagesButton, page <= PAGE_AGREEMENT ? TX_3a_exit_btn : nullptr);
    const char* next = page == PAGE_AGREEMENT ? "i agree" : page == PAGE_TIPS ? nullptr : TX_3a_next_btn;
    AddGoButton(screen, 1, StartupPagesButton, next, 0.0f);
  }
  RadioNextTrack();
  return screen;
}

void StartupPagesButton(Screen* owner, ControlWord, ControlWord id) {
  StartupPagesScreen* pages = PagesOf(owner);
  if (owner->child && owner->child->child) return;
  pages->step = id.Int() == 0 ? -1 : 1;
  if (owner->child) {
    Screen::Close(owner->child);
    Screen::RunChild(owner);
  }
}

}  // namespace qov
