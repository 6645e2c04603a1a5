/*
 * Shows the name bans one page at a time and turns clicks on a row into changes of the list. The
 * update function rebuilds the controls from the list on each drawn pass, so the callbacks change
 * only the list or the first row shown and leave the drawing to the next pass. Each row's buttons
 * carry the ban's index in the whole list, not its place on the page. The remaining times are
 * formatted into buffers that belong to the screen object, which deletes itself once it is no
 * longer alive.
 */
#include "screens/ban_list_screen.h"

#include <cstdio>

#include "core/frame_clock.h"
#include "screens/file_selector.h"
#include "screens/help_screen.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {

namespace {

constexpr float ROW_HEIGHT = 0.06f;
constexpr int USER_NAME_SIZE = 24;

// Valid only while screen stays the first member of BanListScreen, so that both share one address.
BanListScreen* BanScreenOf(Screen* screen) { return reinterpret_cast<BanListScreen*>(screen); }

// A day with the left button, an hour with the right one.
int64_t HourStep(ControlWord press) { return press.Int() & PRESS_RIGHT ? 1 : 24; }

// Takes a signed 64-bit value so that a step below zero can be seen before the unsigned field is
// written: 5 hours less 24 arrives as -19 and is stored as 0. The upper end is 23999 hours.
void SetHours(NameBanRow& ban, int64_t hours) {
  if (hours < 0) hours = 0;
  if (hours > BAN_HOURS_LIMIT) hours = BAN_HOURS_LIMIT;
  ban.hours = static_cast<uint32_t>(hours);
}

// An index outside the list gives a null row and the click does nothing.
void BanHoursDown(Screen*, ControlWord press, ControlWord index) {
  if (NameBanRow* ban = NameBanAt(index.Int())) SetHours(*ban, int64_t{ban->hours} - HourStep(press));
}

void BanHoursUp(Screen*, ControlWord press, ControlWord index) {
  if (NameBanRow* ban = NameBanAt(index.Int())) SetHours(*ban, int64_t{ban->hours} + HourStep(press));
}

// A page left empty by the removal of its last ban gives way to the one
// before it.
void ClampFirstShown(BanListScreen* s) {
  while (s->first > 0 && s->first >= NameBanCount()) s->first -= BAN_ROWS_PER_PAGE;
  if (s->first < 0) s->first = 0;
}

// The page is clamped after the removal, since it depends on the new count: with 45 bans and first
// at 44, deleting the last leaves 44, and first goes back to 0.
void BanRemove(Screen* screen, ControlWord, ControlWord index) {
  RemoveNameBan(index.Int());
  ClampFirstShown(BanScreenOf(screen));
}

// Id 0 pages back, any other id forward. Forward needs at least one ban on the next page: with 88
// bans and first at 44, 44 + 44 is not below 88 and the page stays.
void BanListPage(Screen* screen, ControlWord, ControlWord id) {
  BanListScreen* s = BanScreenOf(screen);
  if (id.Int() == 0) {
    s->first = s->first >= BAN_ROWS_PER_PAGE ? s->first - BAN_ROWS_PER_PAGE : 0;
  } else if (s->first + BAN_ROWS_PER_PAGE < NameBanCount()) {
    s->first += BAN_ROWS_PER_PAGE;
  }
}

void BanNameEntered(Screen*, const char* text, int) {
  if (text && text[0]) AddNameBan(text);
}

void BanAddButton(Screen* screen, ControlWord, ControlWord) {
  OpenTextEntryBox(screen, BanNameEntered, TX_3a_user_ban, USER_NAME_SIZE, 0, "", 0, 0);
}

// The index must lie within the list, because the row is used without a null check; the loop in
// UpdateBanListScreen sees to that.
void AddBanRow(BanListScreen* s, int j, uint64_t now) {
  Screen* screen = &s->screen;
  const int index = s->first + j;
  const NameBanRow* ban = NameBanAt(index);
  // Rows fill the left column first: j = 25 falls in the right one, at its fourth row, y = -0.72 +
  // 3 * 0.06 = -0.54.
  const float x0 = j < BAN_ROWS_PER_COLUMN ? -0.8f : 0.05f;
  const float y = -0.72f + ROW_HEIGHT * static_cast<float>(j % BAN_ROWS_PER_COLUMN);
  const float y2 = y + ROW_HEIGHT;
  Colour* text = &InterfaceColours.textUnselected;
  FormatBanTime(s->times[j], sizeof s->times[j], ban->stamp, ban->hours, now);
  AddControlRaw(nullptr, x0, y, x0 + 0.35f, y2, 0, ban->name, 0, 0, ControlStyle::Button, text, nullptr);
  AddControlRaw(screen, x0 + 0.35f, y, x0 + 0.4f, y2, index, "\x8b", 0, 0, ControlStyle::PressButton, text,
                BanHoursDown);
  AddControl(nullptr, x0 + 0.4f, y, x0 + 0.6f, y2, 0, s->times[j], 0, 0, ControlStyle::Button, text, nullptr);
  AddControlRaw(screen, x0 + 0.6f, y, x0 + 0.65f, y2, index, "\x9b", 0, 0, ControlStyle::PressButton, text,
                BanHoursUp);
  AddControl(screen, x0 + 0.65f, y, x0 + 0.75f, y2, index, "del", 0, 0, ControlStyle::PressButton,
             &InterfaceColours.buttonRed, BanRemove);
}

}  // namespace

void FormatBanTime(char* out, int size, uint64_t stamp, uint32_t hours, uint64_t now) {
  const uint64_t end = stamp + uint64_t{hours} * FILETIME_PER_HOUR;
  // The comparison comes first because the unsigned difference would wrap to a huge time for a ban
  // already past.
  const uint64_t remaining = end > now ? end - now : 0;
  uint64_t days = remaining / FILETIME_PER_DAY;
  const uint64_t rest = remaining % FILETIME_PER_DAY;
  // Only the day count is capped, after the rest was split off: 1000 days and 5 hours reads as 999
  // days and 5 hours.
  if (days > 999) days = 999;
  const int h = static_cast<int>(rest / FILETIME_PER_HOUR);
  // Minutes are rounded down, so 25 hours 30 minutes 50 seconds gives 1 day 1:30, and the last 59
  // seconds show 0:00.
  const int m = static_cast<int>(rest % FILETIME_PER_HOUR / (FILETIME_PER_HOUR / 60));
  const size_t n = static_cast<size_t>(size);
  if (days == 0) {
    snprintf(out, n, "%d:%.2d", h, m);
  } else if (days == 1) {
    snprintf(out, n, TX_3a_time1day, h, m);
  } else {
    snprintf(out, n, TX_3a_timexday, static_cast<int>(days), h, m);
  }
}

Screen* OpenBanListScreen(Screen* owner) {
  auto* s = new BanListScreen();
  Screen::Init(&s->screen, owner, UpdateBanListScreen, CloseOnEscapeEvent, nullptr, 0);
  SetFocusScreen(&s->screen);
  return &s->screen;
}

Screen* UpdateBanListScreen(Screen* screen) {
  BanListScreen* s = BanScreenOf(screen);
  if (!screen->alive) {
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  // While a child such as the name entry box is open, this screen adds no controls of its own.
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_bans, 6, 0.15f, 0);
  ClampFirstShown(s);
  // Read once, so that all rows of a pass count down from the same moment.
  const uint64_t now = BanClockNow();
  for (int j = 0; j < BAN_ROWS_PER_PAGE && s->first + j < NameBanCount(); ++j) AddBanRow(s, j, now);
  if (NameBanCount() > BAN_ROWS_PER_PAGE) AddPageButtons(screen, BanListPage);
  AddBackButton(screen, 0, CloseOnIdZero, nullptr);
  AddControl(screen, 0.6f, 0.83f, 0.95f, 0.95f, 1, TX_3a_goaddban, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, BanAddButton);
  return screen;
}

}  // namespace qov
